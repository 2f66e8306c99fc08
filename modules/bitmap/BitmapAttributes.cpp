/*
 * Checks the attributes of a bitmap resource and brings their values into a normal form.
 * VerifyResource asks that the required attributes are there at all; VerifyAttribute takes one
 * value, trims it, fills in a default where it is empty, checks it and writes it back. Problems
 * are logged to the environment with a locator. A refused value ends in 0, while a direct access
 * mode the environment doesn't support only gives a warning and a replacement.
 */
#include "BitmapAttributes.h"

#include <initializer_list>

#include "BitmapTexts.h"
#include "build/VEnvironment.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "operators/VConvert.h"

namespace BitmapAttributes {

namespace {

bool OneOf(const VString& value, std::initializer_list<const char16_t*> allowed) {
  for (const char16_t* text : allowed)
    if (value == text) return true;
  return false;
}

// Extensions compare without case, A to Z only.
bool IsImageExtension(const VString& extension) {
  // "PNG" becomes "png": P is 80, and 80 + 32 = 112 is p. Units outside A to Z stay as they are,
  // and an empty extension matches nothing.
  VString lower;
  for (int i = 0; i < extension.Length(); ++i) {
    const char16_t unit = extension[i];
    lower = lower + VString(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit, 1);
  }
  return OneOf(lower, {u"bmp", u"png", u"gif", u"jpg", u"jpeg", u"avi", u"mjpeg"});
}

}  // namespace

int VerifyResource(VEnvironment* environment, VEntity* resource) {
  // Stops at the first missing name, so a resource gets at most one such error. FrameSize and
  // FrameDelay are not demanded here.
  for (const char16_t* name : {u"FileName", u"Format", u"Dithering", u"Mode"}) {
    if (environment->GetValueOf(resource, name, AttrDefault)) continue;
    environment->LogError(BitmapTexts::MissingAttribute.Format(resource->GetPath(), name),
                          VPathLocator::New(resource->GetPath()));
    return 0;
  }
  return 1;
}

int VerifyAttribute(VEnvironment* environment, VEntity* resource, const VString& name, VString& value,
                    const VPath& path) {
  const VString resourcePath = resource->GetPath();
  // The work is done on a trimmed copy, so an early return can't leave a half-changed value
  // behind.
  VString text = value.SimpleTrim();
  // Returns 0 so that a branch can log and fail in one return statement.
  auto error = [&](const VString& message) {
    environment->LogError(message, VPathLocator::New(path));
    return 0;
  };
  // An empty file name skips the checks and is stored empty. Otherwise existence is tested before
  // the extension, so a missing file with a wrong extension is reported as not found.
  if (name == u"FileName" && text.Length()) {
    const VFile file = environment->GetFile(VFile(text), resource);
    if (!file.Exists() || file.IsDirectory())
      return error(BitmapTexts::FileNotFound.Format(resourcePath, name, text));
    if (!IsImageExtension(file.GetExtension()))
      return error(BitmapTexts::UnexpectedExtension.Format(resourcePath, name, text, file.GetExtension()));
    // From here on the value is the path of the file the environment resolved, not the text as
    // typed.
    text = file.GetPath();
  } else if (name == u"FrameSize" || name == u"FrameDelay") {
    const bool size = name == u"FrameSize";
    if (text.Length() == 0) text = size ? u"<0,0>" : u"0";
    try {
      if (size) {
        int width = 0, height = 0;
        // Parsing and formatting again gives the value its normal spelling. Text that can't be
        // parsed throws and ends in the handler below; negative numbers parse and are refused
        // here, while zero passes.
        ToPoint(text, &width, &height);
        if (width < 0 || height < 0) return error(BitmapTexts::InvalidFrameSize.Format(resourcePath, text));
        text = FromPoint(width, height);
      } else {
        const int32_t delay = ToInt32(text);
        if (delay < 0) return error(BitmapTexts::InvalidFrameDelay.Format(resourcePath, text));
        text = FromInt32(delay);
      }
    } catch (const VConvertError& conversion) {
      const VString& message = size ? BitmapTexts::FrameSizeSyntax : BitmapTexts::FrameDelaySyntax;
      // Unlike the other errors, this one carries the position the conversion reported, through a
      // cursor locator.
      environment->LogError(message.Format(resourcePath, conversion),
                            VCursorLocator::New(path, VStringCursor(0, conversion.GetPosition(), conversion.GetPosition())));
      return 0;
    }
  } else if (name == u"Format") {
    if (text.Length() == 0) text = u"Native";
    if (!OneOf(text, {u"Native", u"Alpha8", u"Index8", u"RGB565"}))
      return error(BitmapTexts::InvalidFormat.Format(resourcePath, text));
  } else if (name == u"Dithering") {
    if (text.Length() == 0) text = u"Auto";
    if (!OneOf(text, {u"Auto", u"None", u"ErrorDiffusion", u"OrderedDithering"}))
      return error(BitmapTexts::InvalidDithering.Format(resourcePath, text));
  } else if (name == u"Mode") {
    // The replacement comes before the list check, and the call still succeeds: "DirectAccess"
    // without support is stored as "Compressed".
    if (text == u"DirectAccess" && !environment->IsValidBitmapMode(text)) {
      environment->LogWarning(BitmapTexts::UnsupportedMode.Format(resourcePath), VPathLocator::New(path));
      text = u"Compressed";
    }
    if (text.Length() == 0) text = u"Default";
    if (!OneOf(text, {u"Default", u"Compressed", u"DirectAccess"}))
      return error(BitmapTexts::InvalidMode.Format(resourcePath, text));
  }
  // Names that no branch handles arrive here too and are stored trimmed, without a check.
  value = text;
  return 1;
}

}  // namespace BitmapAttributes
