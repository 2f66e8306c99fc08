#pragma once

#include <functional>

#include <QString>
#include <QUrl>

#include "foundation/VString.h"

class VFile;
class VLogSink;

// Opens a generated document with a program installed on the desktop and
// returns that program's name, or an empty text when no installed program
// takes such a document. Tests put their own opener in place.
using VDocumentOpener = std::function<QString(const QUrl&)>;
// Returns the opener it replaces; an empty opener restores the desktop's.
VDocumentOpener SetDocumentOpener(VDocumentOpener opener);

// The texts with which OpenDocumentation reports what it did.
struct VDocumentOpenerTexts {
  static const VString MsgOpenedHelp, MsgOpenedStartPage, MsgNoViewer, MsgNoStartPage, MsgNoProgram;
};
// Opens the document with the installed program for its type; false after
// a warning in the log (and nothing opened) when no such program is set up.
bool OpenDocumentFile(const VFile& file, VLogSink* sink);

// The compiled help file with an installed viewer, or else the start page
// that the help project in the destination folder names; says in the log
// which it opened and with what, or that nothing could open them. False when
// nothing opened.
bool OpenDocumentation(const VFile& helpFile, const VFile& destination, VLogSink* sink);
