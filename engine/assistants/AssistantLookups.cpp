/*
 * Reads attribute values out of the project model and shapes them into the texts shown for font
 * and bitmap resources. GetResourceEntryTexts chooses by class name: fonts go through
 * GetFontCaption and GetFontPreview, bitmaps through ResolveResourceFile. Both routes read
 * attributes with DefaultValue, which rests on GetAttributeValue, so a missing attribute ends as
 * an empty text and not as an error. The functions share no state but the constant names below.
 */
#include "assistants/AssistantLookups.h"

#include "foundation/VGeometry.h"
#include "foundation/VModule.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"

namespace {

const VString kFontName(u"FontName");
const VString kHeight(u"Height");
const VString kBold(u"Bold");
const VString kItalic(u"Italic");
const VString kAspectRatio(u"AspectRatio");
const VString kFileName(u"FileName");
const VString kFormat(u"Format");
const VString kFrameSize(u"FrameSize");
const VString kTrue(u"true");
const VString kBitmapClass(u"Resources::Bitmap");
const VString kFontClass(u"Resources::Font");

// The file when it exists and is no folder.
bool IsFile(const VFile& file) { return file.Exists() && !file.IsDirectory(); }

// A missing attribute may pass as null, since GetAttributeValue answers that with the fallback;
// the resource itself is dereferenced and must not be null.
VString DefaultValue(const VTag* resource, const VString& attribute) {
  return GetAttributeValue(resource->Find(attribute), AttrDefault, VString::Empty);
}

// The file relative to the folder, when there is a folder and the file is one.
bool FindBeside(const VFile& file, const VString& folder, VFile* found) {
  // Returns with *found untouched; after a failed file check it holds the rejected candidate, so
  // callers use it only on true.
  if (folder.Length() == 0) return false;
  *found = file.AbsoluteTo(VFile(folder));
  return IsFile(*found);
}

}  // namespace

VEntity* GetEntityAtPath(VStorage* storage, const VString& path) {
  return dynamic_cast<VEntity*>(storage->FindTag(VPath(path.Trim())));
}

VString GetAttributeValue(const VTag* attribute, const VString& name, const VString& fallback) {
  if (!attribute) return fallback;
  auto* value = dynamic_cast<VValue*>(attribute->Find(name));
  if (!value) value = dynamic_cast<VValue*>(attribute->Find(AttrDefault));
  if (!value) return fallback;
  VString text = value->GetValue().SimpleTrim();
  if (text[0] == u'$' && (text.Find(u'/') >= 0 || text.Find(u'\\') >= 0)) {
    // "$Icons/a.png" loses its "$" and is looked for as Icons/a.png below the program folder. When
    // no such file exists, the text is returned with its "$" still on.
    VFile file = VFile(text.Remove(0, 1)).AbsoluteTo(VModule::GetExePath());
    if (IsFile(file)) return file.GetPath();
  }
  return text;
}

VFile ResolveResourceFile(const VFile& file, const VTag* unit, VStorage* storage) {
  // An empty name would resolve to the folder itself.
  if (file.IsFullPath() || file.GetPath().Length() == 0) return file;
  VFile found;
  // The unit's folder is tried first, so a file of the same name beside the project file does not
  // hide it. A null unit skips this step.
  if (unit && FindBeside(file, storage->GetUnitFile(unit->GetPath(0)).GetDirectory(), &found)) return found;
  if (FindBeside(file, storage->GetProjectFile().GetDirectory(), &found)) return found;
  return file;
}

VString GetFontPreview(const VTag* font) {
  const VString lines[] = {kFontName, kHeight, kBold, kItalic, kAspectRatio};
  VString preview;
  for (const VString& attribute : lines) {
    // Comparing addresses finds the first element, which works only while the loop variable is a
    // reference. Five attributes give four line breaks, and an empty one keeps its line, so a
    // line's position tells which attribute it is.
    if (&attribute != lines) preview += u"\n";
    preview += DefaultValue(font, attribute);
  }
  return preview;
}

VString GetFontCaption(const VTag* font) {
  VString caption = DefaultValue(font, kFontName);
  if (DefaultValue(font, kBold) == kTrue) caption += u" Bold";
  if (DefaultValue(font, kItalic) == kTrue) caption += u" Italic";
  VString height = DefaultValue(font, kHeight);
  if (height.Length() > 0) caption += VString(u" ") + height + u" pixel";
  return caption;
}

void GetResourceEntryTexts(VStorage* storage, const VTag* resource, const VTag* unit,
                           const VString& resourceClass, VString* description, VString* preview) {
  *description = VString::Empty;
  *preview = VString::Empty;
  if (resourceClass == kBitmapClass) {
    VString fileName = DefaultValue(resource, kFileName);
    VString format = DefaultValue(resource, kFormat);
    VString frameSize = DefaultValue(resource, kFrameSize);
    *description = fileName;
    // The description keeps the name as the attribute gives it, while the preview shows the
    // resolved path.
    VFile file = ResolveResourceFile(VFile(fileName), unit, storage);
    if (frameSize.Length() > 0) {
      try {
        // Converting to a point and back gives the size one uniform spelling. Text that is no
        // point throws, and the preview's third line is then left empty instead of the whole
        // lookup failing.
        frameSize = FromPoint(ToPoint(frameSize));
      } catch (const VException&) {
        frameSize = VString::Empty;
      }
    }
    *preview = format + u"\n" + file.GetPath() + u"\n" + frameSize;
  } else if (resourceClass == kFontClass) {
    *description = GetFontCaption(resource);
    *preview = GetFontPreview(resource);
  }
}
