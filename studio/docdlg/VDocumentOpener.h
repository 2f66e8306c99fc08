#pragma once

#include <functional>

#include <QUrl>

class VFile;

// Opens a generated document with the desktop's viewer. Tests put their own
// opener in place; it returns false when nothing could open the address.
using VDocumentOpener = std::function<bool(const QUrl&)>;
// Returns the opener it replaces; an empty opener restores the desktop's.
VDocumentOpener SetDocumentOpener(VDocumentOpener opener);

// The compiled help file, or, when no viewer takes it, the start page that
// the help project in the destination folder names; false when neither opened.
bool OpenDocumentation(const VFile& helpFile, const VFile& destination);
