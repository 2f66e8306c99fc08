// The profile loader and the copies of the profile's attributes.
#include <algorithm>

#include "build/VClass.h"
#include "build/VEnvironment.h"
#include "foundation/VFile.h"
#include "foundation/VProcess.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"

// Builds the checked copy of a profile. LoadProfile fills it inside the AddCopy callback by
// running the Copy methods one after another and then loading the profile's macros. The Copy
// methods fetch the stored attribute through SourceAttribute or SourceTypedAttribute, trim its
// text, test it where a rule exists and add the result to the copy. A missing node, an empty value
// and an invalid value are told apart by separate messages. CopyPlatform also sets platform_, and
// CopyDescription serves the loaders of other entities as well.
constinit const VString VEnvironment::MsgMissingNode{
    u"Missing node '%0'. Possibly this is an internal problem of the Korvane."};
// %0 is the attribute's name and %1 the text found; the boolean settings share this one message
// and differ only in the message for an empty value.
constinit const VString VEnvironment::MsgInvalidBool{
    u"Invalid expression '%1' in the attribute '%0'. The attribute expects a valid Tulan 'bool' literal (e.g. "
    u"'true', 'false')."};
constinit const VString VEnvironment::MsgNoPlatform{
    u"The profile '%0' expects a valid platform package name (e.g. 'Ombrel.Win32.RGBA32'."};
constinit const VString VEnvironment::MsgNoVerbose{
    u"The profile '%0' expects a valid verbose mode. The verbose mode controls the amount of comments included into "
    u"the generated code."};
constinit const VString VEnvironment::MsgNoObfuscation{
    u"The profile '%0' expects a valid obfuscation mode. The obfuscation mode controls the compression and the "
    u"obfuscation of the generated code."};
constinit const VString VEnvironment::MsgNoScreenSize{
    u"The profile '%0' expects a valid screen size. The screen size determines the visible area of the entire GUI "
    u"application."};
constinit const VString VEnvironment::MsgInvalidScreenSize{
    u"Invalid expression '%0' in the attribute 'ScreenSize'. The attribute expects a valid Tulan 'point' literal "
    u"(e.g. <720,576>)."};
constinit const VString VEnvironment::MsgScreenSizeLimited{
    u"Screen size '%1' specified in the profile '%0' exceeds the max. supported range. Korvane will limit the screen "
    u"size to %2 pixel."};
constinit const VString VEnvironment::MsgNoOrientation{
    u"The profile '%0' expects a valid screen orientation setting. The setting determines amongst others the "
    u"rotation of bitmap resources in the generated code."};
constinit const VString VEnvironment::MsgInvalidOrientation{
    u"Invalid expression '%0' in the attribute 'ScreenOrientation'. The attribute expects a valid setting for the "
    u"screen orientation in the device (Normal, Rotated_90, Rotated_180 or Rotated_270)."};
constinit const VString VEnvironment::MsgNoBitmapsMode{
    u"The profile '%0' expects a valid bitmap resources mode. The mode determines how bitmap resources are stored in "
    u"the generated code and later accessed at the runtime."};
constinit const VString VEnvironment::MsgInvalidBitmapsMode{
    u"Invalid expression '%0' in the attribute 'ModeOfBitmapResources'. The attribute expects a valid mode how "
    u"bitmap resources are stored and accessed (Compressed or DirectAccess)."};
constinit const VString VEnvironment::MsgNoStringsMode{
    u"The profile '%0' expects a valid string constants mode. The mode determines how string constants are stored "
    u"in the generated code and later accessed at the runtime."};
constinit const VString VEnvironment::MsgInvalidStringsMode{
    u"Invalid expression '%0' in the attribute 'ModeOfStringConstants'. The attribute expects a valid mode how "
    u"string constants are stored and accessed (Compressed or DirectAccess)."};
constinit const VString VEnvironment::MsgNoPremultAlpha{
    u"The profile '%0' expects a valid color mode. The mode controls whether the target system calculates with "
    u"color channels premultiplied with the corresponding alpha value."};
constinit const VString VEnvironment::MsgNoChannelsOrder{
    u"The profile '%0' expects a valid color mode. The mode controls the order in which the target system stores "
    u"color channels."};
// Serves both the RGBA8888 and the RGBA4444 rows of ChannelFormats.
constinit const VString VEnvironment::MsgInvalidRGBA{
    u"Invalid expression '%0' in the attribute 'ColorChannelsOrder'. The attribute expects a valid mode how the "
    u"target system stores the color channels. The mode is composed of the keywords 'Red', 'Green', 'Blue' and "
    u"'Alpha' separated by comma signs (e.g. 'Blue,Green,Red,Alpha')."};
constinit const VString VEnvironment::MsgInvalidYUVA{
    u"Invalid expression '%0' in the attribute 'ColorChannelsOrder'. The attribute expects a valid mode how the "
    u"target system stores the color channels. The mode is composed of the keywords 'Y', 'U', 'V' and 'Alpha' "
    u"separated by comma signs (e.g. 'U,Y,V,Alpha')."};
constinit const VString VEnvironment::MsgInvalidRGB565A8{
    u"Invalid expression '%0' in the attribute 'ColorChannelsOrder'. The attribute expects a valid mode how the "
    u"target system stores the color channels. The only valid values are 'Red,Green,Blue' and 'Blue,Green,Red'."};
constinit const VString VEnvironment::MsgInvalidRGB555A8{
    u"Invalid expression '%0' in the attribute 'ColorChannelsOrder'. The attribute expects a valid mode how the "
    u"target system stores the color channels. The mode is composed of the keywords 'Red', 'Green' and 'Blue' "
    u"followed by one of the keywords 'Alpha_8', 'Const_0' or 'Const_1'. All keywords are separated by comma signs "
    u"(e.g. 'Blue,Green,Red,Const_0')."};
constinit const VString VEnvironment::MsgInvalidLumA44{
    u"Invalid expression '%0' in the attribute 'ColorChannelsOrder'. The attribute expects a valid mode how the "
    u"target system stores the color channels. The only valid values are 'Lum,Alpha' and 'Alpha,Lum'."};
constinit const VString VEnvironment::MsgInvalidRGB565{
    u"Invalid expression '%0' in the attribute 'ColorChannelsOrderOfRGB565'. The attribute expects a valid mode how "
    u"the target system stores the color channels of RGB565 bitmaps. The only valid values are 'Red,Green,Blue' and "
    u"'Blue,Green,Red'."};
constinit const VString VEnvironment::MsgInvalidPrefix{
    u"Invalid file name prefix '%0' specified in the attribute '%1'. Ruvavede expects that the prefix must start "
    u"with a character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits and the '_' underscore "
    u"signs."};
constinit const VString VEnvironment::MsgNoCleanOutput{
    u"The profile '%0' expects a valid 'CleanOutputDirectories' mode. This mode controls whether outdated files "
    u"should be deleted after the code generation is finished."};
// %0 is the text as it was written, before CopySrcFilesExtension strips a star and a dot.
constinit const VString VEnvironment::MsgInvalidExtension{
    u"Invalid output file extention '%0' specified in the attribute '%1'. Ruvavede expects the extension to consist "
    u"of characters ('a'..'z'), digits ('0'..'9'), '-', '+' and '_' undescore signs only. The length of the "
    u"extension is limited to 10 signs."};
constinit const VString VEnvironment::MsgNoAppClass{
    u"The profile '%0' expects a valid application class name. This class determines the root of the GUI "
    u"application and will be instantiated at the startup of your application automatically. Please provide your "
    u"application class name in the profile attribute 'ApplicationClass'."};
constinit const VString VEnvironment::MsgInvalidAppClass{
    u"Invalid expression '%0' in the attribute 'ApplicationClass' of the profile. A valid application class name "
    u"expected. Application classes are derived from the 'Core::Root' class."};
constinit const VString VEnvironment::MsgNotDerivedAppClass{
    u"The class '%0' specified in the 'ApplicationClass' attribute of the current profile is not derived from the "
    u"'Core::Root' class. Therefore this class can't serve as an application class."};
constinit const VString VEnvironment::MsgInvalidAppName{
    u"Invalid application name '%0' specified in the attribute 'ApplicationName'. Ruvavede expects that the name "
    u"must start with a character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits and the '_' "
    u"underscore signs."};
constinit const VString VEnvironment::MsgReservedAppName{
    u"The application name '%0' specified in the attribute 'ApplicationName' is a reserved identifier. Please use "
    u"other name."};
constinit const VString VEnvironment::MsgNo64BitCPU{
    u"The profile '%0' expects a valid 'Is64BitCPU' mode. The mode helps Korvane to estimate the memory usage of the "
    u"application."};

namespace {

// Stands in for an empty AttrClut, so the copy names a file in either case.
const VString kDefaultClut(u"DefaultClut.txt");
const VString kCompressed(u"Compressed");
const VString kDirectAccess(u"DirectAccess");
const VString kDefaultExtension(u"c");
// The null entry ends the list; IsToken gets no length and has to find the end by it.
const char16_t* const kOrientations[] = {u"Normal", u"Rotated_90", u"Rotated_180", u"Rotated_270", nullptr};

// Every ordering of the words, joined by commas, each followed by one of the tails.
std::vector<VString> Orderings(std::vector<VString> words, const std::vector<VString>& tails = {VString()}) {
  std::vector<VString> result;
  // next_permutation stops after the highest order, so the words must start out sorted or
  // orderings would be missed. Both calls need the same comparison for that. Four different words
  // give 24 orderings.
  std::sort(words.begin(), words.end(), [](const VString& a, const VString& b) { return a.View() < b.View(); });
  do {
    VString joined;
    for (const VString& word : words) joined += (joined.Length() ? VString(u",") : VString()) + word;
    // An empty tail, the default, adds the joined words alone with no trailing comma. With three
    // words and three tails the result has 6 * 3 = 18 entries, among them Blue,Green,Red,Const_0.
    for (const VString& tail : tails) result.push_back(tail.Length() ? joined + u"," + tail : joined);
  } while (std::next_permutation(words.begin(), words.end(),
                                 [](const VString& a, const VString& b) { return a.View() < b.View(); }));
  return result;
}

// One row of the table: a type the stored attribute may carry, the spellings allowed for it and
// the message for any other. message points to a constant with static storage, so the row need not
// own it.
struct VChannelFormat {
  const char16_t* type;
  std::vector<VString> accepted;
  const VString* message;
};

const std::vector<VChannelFormat>& ChannelFormats() {
  // Built on the first call and kept, so the orderings are generated once; later calls return the
  // same table.
  static const std::vector<VChannelFormat> formats = {
      {u"ColorChannelsOrder_RGBA8888", Orderings({u"Red", u"Green", u"Blue", u"Alpha"}), &VEnvironment::MsgInvalidRGBA},
      {u"ColorChannelsOrder_RGBA4444", Orderings({u"Red", u"Green", u"Blue", u"Alpha"}), &VEnvironment::MsgInvalidRGBA},
      {u"ColorChannelsOrder_YUVA8888", Orderings({u"Y", u"U", u"V", u"Alpha"}), &VEnvironment::MsgInvalidYUVA},
      {u"ColorChannelsOrder_RGB565A8", {u"Red,Green,Blue", u"Blue,Green,Red"}, &VEnvironment::MsgInvalidRGB565A8},
      {u"ColorChannelsOrder_RGB555A8", Orderings({u"Red", u"Green", u"Blue"}, {u"Const_0", u"Const_1", u"Alpha_8"}),
       &VEnvironment::MsgInvalidRGB555A8},
      {u"ColorChannelsOrder_LumA44", {u"Alpha,Lum", u"Lum,Alpha"}, &VEnvironment::MsgInvalidLumA44},
  };
  return formats;
}

}  // namespace

// platform_ is already set when the remaining attributes are copied, and it keeps the new value
// even if one of them fails. Macros come last and are loaded with the copy as their owner.
VEntity* VEnvironment::LoadProfile(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* profile) {
    CopyPlatform(profile, stored);
    CopyDescription(profile, stored);
    CopyVerbose(profile, stored);
    CopyObfuscation(profile, stored);
    CopyScreenSize(profile, stored);
    CopyClut(profile, stored);
    CopyScreenOrientation(profile, stored);
    CopyBitmapsMode(profile, stored);
    CopyStringsMode(profile, stored);
    CopyColorPremultAlpha(profile, stored);
    CopyColorChannelsOrder(profile, stored);
    CopyColorChannelsOrderRGB565(profile, stored);
    CopyOutputDirectory(profile, stored);
    CopyOutputSrcDirectory(profile, stored);
    CopyOutputIncDirectory(profile, stored);
    CopyOutputResDirectory(profile, stored);
    CopyOutputPrefix(profile, stored);
    CopyCleanOutputDirectories(profile, stored);
    CopySrcFilesExtension(profile, stored);
    CopyPostProcess(profile, stored);
    CopyApplicationClass(profile, stored);
    CopyApplicationTitle(profile, stored);
    CopyApplicationName(profile, stored);
    CopyIs64BitCPU(profile, stored);
    for (VEntity* macro = VEntity::FindNext(stored, IdMACR, nullptr); macro;
         macro = VEntity::FindNext(stored, IdMACR, macro))
      LoadMacro(macro, profile);
  });
}

// A node of the right name but another type also counts as missing. Callers use the result without
// a check, so this relies on FatalError not returning.
VAttribute* VEnvironment::SourceAttribute(VEntity* source, const VString& name) {
  auto* attribute = dynamic_cast<VAttribute*>(source->Find(name));
  if (!attribute) FatalError(MsgMissingNode.Format(name), source);
  return attribute;
}

// The dynamic_cast proves the type here, which is what makes the static_cast back to
// VTypedAttribute valid in CopyColorPremultAlpha and CopyColorChannelsOrder.
VAttribute* VEnvironment::SourceTypedAttribute(VEntity* source, const VString& name) {
  auto* attribute = dynamic_cast<VTypedAttribute*>(source->Find(name));
  if (!attribute) FatalError(MsgMissingNode.Format(name), source);
  return attribute;
}

VAttribute* VEnvironment::AddAttribute(VEntity* target, const VString& name, const VString& value) {
  auto* attribute = new VAttribute(name, value);
  target->Add(attribute, nullptr);
  return attribute;
}

// Shared by the settings that must be given and must be boolean. ToBool runs only for the
// exception it throws on bad text; the trimmed text itself is stored, not the parsed result.
VAttribute* VEnvironment::CopyBoolSetting(VEntity* target, VEntity* source, const VString& name,
                                          const VString& emptyMessage) {
  VAttribute* attribute = SourceAttribute(source, name);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) Error(emptyMessage.Format(source->GetPath()), attribute);
  try {
    ToBool(value);
  } catch (const VException&) {
    Error(MsgInvalidBool.Format(name, value), attribute);
  }
  return AddAttribute(target, name, value);
}

// Accepts only Compressed or DirectAccess and returns the trimmed text. Storing it is left to
// CopyBitmapsMode and CopyStringsMode, which can add different kinds of attributes.
VString VEnvironment::CheckMode(VEntity* source, VAttribute* attribute, const VString& emptyMessage,
                                const VString& invalidMessage) {
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) Error(emptyMessage.Format(source->GetPath()), attribute);
  if (value != kCompressed && value != kDirectAccess) Error(invalidMessage.Format(value), attribute);
  return value;
}

VAttribute* VEnvironment::CopyPlatform(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrPlatform);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) Error(MsgNoPlatform.Format(source->GetPath()), attribute);
  // Kept beyond the copy: LoadResource puts it into its message when no converter is found.
  platform_ = value;
  return AddAttribute(target, AttrPlatform, value);
}

// Outside builder mode the source is not even searched, so a missing description raises no error
// there. The result is then null, which the loaders here ignore.
VAttribute* VEnvironment::CopyDescription(VEntity* target, VEntity* source) {
  if (!builderMode_) return nullptr;
  return AddAttribute(target, AttrDescription, SourceAttribute(source, AttrDescription)->GetValue().SimpleTrim());
}

VAttribute* VEnvironment::CopyVerbose(VEntity* target, VEntity* source) {
  return CopyBoolSetting(target, source, AttrVerbose, MsgNoVerbose);
}

VAttribute* VEnvironment::CopyObfuscation(VEntity* target, VEntity* source) {
  return CopyBoolSetting(target, source, AttrObfuscation, MsgNoObfuscation);
}

// Stores the size forced into the range MinScreenSize to MaxScreenSize, each axis by itself. A
// size that is too large draws a warning and the profile still loads; one that is too small is
// raised silently.
VAttribute* VEnvironment::CopyScreenSize(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrScreenSize);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) Error(MsgNoScreenSize.Format(source->GetPath()), attribute);
  int x = 0;
  int y = 0;
  try {
    ToPoint(value, &x, &y);
  } catch (const VException&) {
    Error(MsgInvalidScreenSize.Format(value), attribute);
  }
  const int cx = std::min(std::max(x, MinScreenSize.x), MaxScreenSize.x);
  const int cy = std::min(std::max(y, MinScreenSize.y), MaxScreenSize.y);
  // The text is rebuilt from the two numbers even when nothing was clamped, so the copy holds
  // FromPoint's spelling and not the written one.
  const VString clamped = FromPoint(cx, cy);
  if (x > MaxScreenSize.x || y > MaxScreenSize.y)
    Warning(MsgScreenSizeLimited.Format(source->GetPath(), value, clamped), attribute);
  return AddAttribute(target, AttrScreenSize, clamped);
}

VAttribute* VEnvironment::CopyClut(VEntity* target, VEntity* source) {
  const VString value = SourceAttribute(source, AttrClut)->GetValue().SimpleTrim();
  return AddAttribute(target, AttrClut, value.Length() ? value : kDefaultClut);
}

// IsToken gives a negative result for text not in the list; empty text is caught before it to get
// its own message.
VAttribute* VEnvironment::CopyScreenOrientation(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrScreenOrientation);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) Error(MsgNoOrientation.Format(source->GetPath()), attribute);
  if (value.IsToken(kOrientations) < 0) Error(MsgInvalidOrientation.Format(value), attribute);
  return AddAttribute(target, AttrScreenOrientation, value);
}

VAttribute* VEnvironment::CopyBitmapsMode(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrBitmapsMode);
  const VString value = CheckMode(source, attribute, MsgNoBitmapsMode, MsgInvalidBitmapsMode);
  // A type on the stored attribute is carried over, so that readers of the copy can still ask for
  // it. A plain attribute yields a plain copy.
  if (auto* typed = dynamic_cast<VTypedAttribute*>(attribute)) {
    auto* copy = new VTypedAttribute(AttrBitmapsMode, value, typed->GetType());
    target->Add(copy, nullptr);
    return copy;
  }
  return AddAttribute(target, AttrBitmapsMode, value);
}

// Unlike the bitmaps mode, the copy is plain even if the stored attribute has a type.
VAttribute* VEnvironment::CopyStringsMode(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrStringsMode);
  return AddAttribute(target, AttrStringsMode, CheckMode(source, attribute, MsgNoStringsMode, MsgInvalidStringsMode));
}

// Whether a value is required depends on the attribute's type: empty with a type is an error,
// empty without one is stored as it is. Text that is given must be boolean in both cases.
VAttribute* VEnvironment::CopyColorPremultAlpha(VEntity* target, VEntity* source) {
  auto* attribute = static_cast<VTypedAttribute*>(SourceTypedAttribute(source, AttrColorPremultAlpha));
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) {
    if (attribute->GetType().Length()) Error(MsgNoPremultAlpha.Format(source->GetPath()), attribute);
  } else {
    try {
      ToBool(value);
    } catch (const VException&) {
      Error(MsgInvalidBool.Format(AttrColorPremultAlpha, value), attribute);
    }
  }
  return AddAttribute(target, AttrColorPremultAlpha, value);
}

// An attribute with neither type nor value passes through and stays empty. Otherwise a value is
// required and, if the type has a row in ChannelFormats, must match one of its spellings.
VAttribute* VEnvironment::CopyColorChannelsOrder(VEntity* target, VEntity* source) {
  auto* attribute = static_cast<VTypedAttribute*>(SourceTypedAttribute(source, AttrColorChannels));
  const VString value = attribute->GetValue().Trim();
  const VString& type = attribute->GetType();
  if (type.Length() || value.Length()) {
    if (value.Length() == 0) Error(MsgNoChannelsOrder.Format(source->GetPath()), attribute);
    for (const VChannelFormat& format : ChannelFormats()) {
      // Only the row for this type applies. For ColorChannelsOrder_RGB565A8, Blue,Green,Red is
      // accepted and Green,Red,Blue is reported; a type without a row puts no limit on the value.
      if (type != VString(format.type)) continue;
      if (std::find(format.accepted.begin(), format.accepted.end(), value) == format.accepted.end())
        Error(format.message->Format(value), attribute);
    }
  }
  return AddAttribute(target, AttrColorChannels, value);
}

// Empty is allowed here whatever the attribute's type. Of the six orders of three channels only
// the two with Green in the middle pass.
VAttribute* VEnvironment::CopyColorChannelsOrderRGB565(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrColorChannelsRGB565);
  const VString value = attribute->GetValue().Trim();
  if (value.Length() && value != u"Red,Green,Blue" && value != u"Blue,Green,Red")
    Error(MsgInvalidRGB565.Format(value), attribute);
  return AddAttribute(target, AttrColorChannelsRGB565, value);
}

// Variables are expanded first, so the test for $ and the test for empty see the expanded text. A
// path that expands to nothing therefore gets emptyValue too.
VAttribute* VEnvironment::CopyDirectoryRule(VEntity* target, VEntity* source, const VString& name,
                                            const VString& emptyValue) {
  VString value = SourceAttribute(source, name)->GetValue().SimpleTrim();
  if (value.Find(u'%') >= 0) value = VProcess::ExpandVariables(value);
  // A leading $ stands for the program folder: $out/gen has 8 characters, Right(7) leaves out/gen,
  // and that is made absolute against GetProgramPath().
  if (value[0] == u'$') value = VFile(value.Right(value.Length() - 1)).AbsoluteTo(VFile(GetProgramPath())).GetPath();
  return AddAttribute(target, name, value.Length() ? value : emptyValue);
}

// An empty attribute falls back to the profile's own name, which is stored as it is and not made
// absolute.
VAttribute* VEnvironment::CopyOutputDirectory(VEntity* target, VEntity* source) {
  return CopyDirectoryRule(target, source, AttrOutputDirectory, source->GetName());
}

// Here and for the next two directories no name is made up; an attribute left empty is passed on
// with VString::Empty.
VAttribute* VEnvironment::CopyOutputSrcDirectory(VEntity* target, VEntity* source) {
  return CopyDirectoryRule(target, source, AttrOutputSrcDirectory, VString::Empty);
}

VAttribute* VEnvironment::CopyOutputIncDirectory(VEntity* target, VEntity* source) {
  return CopyDirectoryRule(target, source, AttrOutputIncDirectory, VString::Empty);
}

VAttribute* VEnvironment::CopyOutputResDirectory(VEntity* target, VEntity* source) {
  return CopyDirectoryRule(target, source, AttrOutputResDirectory, VString::Empty);
}

// The prefix is optional; only text that is present has to be a valid identifier.
VAttribute* VEnvironment::CopyOutputPrefix(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrOutputPrefix);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() && !IsValidIdentifier(value)) Error(MsgInvalidPrefix.Format(value, AttrOutputPrefix), attribute);
  return AddAttribute(target, AttrOutputPrefix, value);
}

VAttribute* VEnvironment::CopyCleanOutputDirectories(VEntity* target, VEntity* source) {
  return CopyBoolSetting(target, source, AttrCleanOutputDirectories, MsgNoCleanOutput);
}

VAttribute* VEnvironment::CopySrcFilesExtension(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrSrcFilesExtension);
  const VString written = attribute->GetValue().SimpleTrim();
  // Strips what a file pattern puts before the extension: *.cpp becomes .cpp and then cpp. The
  // star has to go first, as the dot is only looked for at the front. A lone * or . leaves nothing
  // and yields c.
  VString value = written;
  if (value[0] == u'*') value = value.Right(value.Length() - 1);
  if (value[0] == u'.') value = value.Right(value.Length() - 1);
  if (value.Length() == 0) value = kDefaultExtension;
  // The default goes through the same test as written text, and the message quotes the text before
  // stripping.
  if (!VFile::IsValidExtension(value)) Error(MsgInvalidExtension.Format(written, AttrSrcFilesExtension), attribute);
  return AddAttribute(target, AttrSrcFilesExtension, value);
}

// Only variables marked with % are expanded; a leading $ has no special meaning here, unlike in
// CopyDirectoryRule, and an empty value is allowed.
VAttribute* VEnvironment::CopyPostProcess(VEntity* target, VEntity* source) {
  VString value = SourceAttribute(source, AttrPostProcess)->GetValue().SimpleTrim();
  if (value.Find(u'%') >= 0) value = VProcess::ExpandVariables(value);
  return AddAttribute(target, AttrPostProcess, value);
}

// An empty class name is an error only in builder mode; otherwise the profile loads without one
// and nothing is looked up.
VAttribute* VEnvironment::CopyApplicationClass(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrApplicationClass);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) {
    if (builderMode_) Error(MsgNoAppClass.Format(profile_), attribute);
    return AddAttribute(target, AttrApplicationClass, value);
  }
  // The class is searched in storage_, not through the loaders of this environment. storage_ is
  // used without a test and must be set once a class name is given.
  auto* cls = dynamic_cast<VEntity*>(storage_->FindTag(VPath(value)));
  if (!cls || cls->GetEntityID() != IdCLAS) Error(MsgInvalidAppClass.Format(value), attribute);
  VClass view(storage_, nullptr, source->GetName(), nullptr);
  // The comparison with ClassRoot shuts out the root class itself, whatever IsDerivedFrom answers
  // for it: an application class must lie below it.
  if (!view.IsDerivedFrom(cls, ClassRoot) || value == ClassRoot) Error(MsgNotDerivedAppClass.Format(value), attribute);
  return AddAttribute(target, AttrApplicationClass, value);
}

// Free text: nothing but trimming is applied, and an empty title is accepted.
VAttribute* VEnvironment::CopyApplicationTitle(VEntity* target, VEntity* source) {
  return AddAttribute(target, AttrApplicationTitle, SourceAttribute(source, AttrApplicationTitle)->GetValue().SimpleTrim());
}

// Optional, but a given name must pass two tests: it has to be an identifier and must not be a
// reserved one. The order decides the message for a name that fails both.
VAttribute* VEnvironment::CopyApplicationName(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrApplicationName);
  const VString value = attribute->GetValue().SimpleTrim();
  if (value.Length()) {
    if (!IsValidIdentifier(value)) Error(MsgInvalidAppName.Format(value), attribute);
    if (IsReservedIdentifier(value)) Error(MsgReservedAppName.Format(value), attribute);
  }
  return AddAttribute(target, AttrApplicationName, value);
}

// As with the other boolean settings, leaving it empty is an error and does not mean false.
VAttribute* VEnvironment::CopyIs64BitCPU(VEntity* target, VEntity* source) {
  return CopyBoolSetting(target, source, AttrIs64BitCPU, MsgNo64BitCPU);
}
