#pragma once

#include "foundation/VFile.h"
#include "foundation/VString.h"

class VEntity;
class VStorage;
class VTag;

// Model lookups shared by the value providers. They change nothing, report
// nothing and keep no state: what is missing gives null, the fallback or an
// empty text.

// The entity that the path names, every blank of the text removed; null for
// the root, an attribute, a value or nothing.
VEntity* GetEntityAtPath(VStorage* storage, const VString& path);

// The text of the attribute's value of that name, else of its "Default"
// value, trimmed at the ends; the fallback when there is neither. A "$" text
// that holds a folder separator becomes the full path of that file below the
// program folder when the file exists there.
VString GetAttributeValue(const VTag* attribute, const VString& name, const VString& fallback);

// A resource's file: a full path as it is; a relative one beside the unit's
// file, then beside the project file, the first existing file winning; else
// the name as given.
VFile ResolveResourceFile(const VFile& file, const VTag* unit, VStorage* storage);

// Five lines of a font resource: name, height, bold, italic, aspect ratio.
VString GetFontPreview(const VTag* font);
// "Arial Bold Italic 16 pixel", the words present as the resource says.
VString GetFontCaption(const VTag* font);

// The second line and the preview data of a resource row: for a bitmap its
// file name, and format, resolved file and frame size as three lines; for a
// font its caption and preview; for other classes both empty.
void GetResourceEntryTexts(VStorage* storage, const VTag* resource, const VTag* unit,
                           const VString& resourceClass, VString* description, VString* preview);
