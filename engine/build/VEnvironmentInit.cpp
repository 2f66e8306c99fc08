// Initialisation for a profile, dispatch of loads and the simple loaders.
#include <memory>

#include "build/VBuilderModule.h"
#include "build/VEnvironment.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"

constinit const VString VEnvironment::MsgNoProfile{
    u"Can not create the prototyping environment. The required profile '%0' does not exist or it is possibly "
    u"wrong."};
constinit const VString VEnvironment::MsgSlashInPlatform{
    u"Unexpected character '/' found in the 'PlatformPackage' attribute of the profile '%0'. Korvane expects here a "
    u"valid platform package name (e.g. 'Ombrel.Win32.RGBA8888')."};
constinit const VString VEnvironment::MsgBackslashInPlatform{
    u"Unexpected character '\\' found in the 'PlatformPackage' attribute of the profile '%0'. Korvane expects here "
    u"a valid platform package name (e.g. 'Ombrel.Win32.RGBA8888')."};
constinit const VString VEnvironment::MsgTooManyStyles{
    u"Too many styles defined within this project. The number of styles is limited to 32."};
constinit const VString VEnvironment::MsgNoDefaultLanguage{
    u"Can not create the prototyping environment. No definition for the language 'Default' could be found in the "
    u"project. Make sure your project contains the language called 'Default'."};
// %0 takes the class whose load began the run of dependencies, %1 the queued class that could not
// be found.
constinit const VString VEnvironment::MsgDependencyFailed{
    u"Can not load the class '%0' into the prototyping environment because the loading of the dependent class '%1' "
    u"is failed."};

namespace {

const VString kDefault(u"Default");
const VString kFalse(u"false");
constexpr int kMaxStyles = 32;

// A missing attribute and an empty one look the same to the caller: both give an empty string. The
// tag passed in must not be null.
VString Setting(VTag* profile, const VString& name) {
  auto* attribute = dynamic_cast<VAttribute*>(profile->Find(name));
  return attribute ? attribute->GetValue() : VString();
}

}  // namespace

// Returns 1 on success and 0 at the first failure; what was set or loaded up to that point stays
// in place. The steps build on each other: the settings come from the profile, the style table
// needs the dropped styles gone, and the feature macros need the builder modules.
int VEnvironment::Init() {
  auto* profile = dynamic_cast<VEntity*>(FindTag(VPath(profile_)));
  // Another kind of entity may bear the name, so the ID is tested as well as the type.
  if (!profile || profile->GetEntityID() != IdPROF) {
    LogFatalError(MsgNoProfile.Format(profile_), nullptr);
    return 0;
  }

  platform_ = Setting(profile, AttrPlatform);
  // The slash is tested first, so a name with both characters reports only that one. For
  // "Ombrel/Win32" the search gives 6, and the cursor in the error marks column 6 of the
  // attribute's value.
  for (const auto& [bad, message] : {std::pair{u'/', &MsgSlashInPlatform}, {u'\\', &MsgBackslashInPlatform}}) {
    const int at = platform_.Find(bad);
    if (at < 0) continue;
    VPath where = profile->GetPath();
    where.Ascend(AttrPlatform);
    LogFatalError(message->Format(profile_), VCursorLocator::New(where, VStringCursor(0, at, at)));
    return 0;
  }

  // The profile loader has validated every setting already.
  verbose_ = ToBool(Setting(profile, AttrVerbose));
  obfuscation_ = ToBool(Setting(profile, AttrObfuscation));
  is64Bit_ = ToBool(Setting(profile, AttrIs64BitCPU));
  screenSize_ = ToPoint(Setting(profile, AttrScreenSize));
  clut_ = Setting(profile, AttrClut);
  orientation_ = Setting(profile, AttrScreenOrientation);
  bitmapsMode_ = Setting(profile, AttrBitmapsMode);
  stringsMode_ = Setting(profile, AttrStringsMode);
  premultAlpha_ = Setting(profile, AttrColorPremultAlpha);
  channelsOrder_ = Setting(profile, AttrColorChannels);
  channelsOrderRGB565_ = Setting(profile, AttrColorChannelsRGB565);

  // Either the attribute's type or its plain value can ask for direct access. The flag is only
  // raised here, so in any other case it keeps the value it had before.
  if (auto* typed = dynamic_cast<VTypedAttribute*>(profile->Find(AttrBitmapsMode)))
    if (typed->GetType() == AttrBitmapsMode || typed->GetValue() == u"DirectAccess") directAccess_ = 1;

  // Languages and styles that the profile does not generate are dropped.
  int styles = 0;
  VTag* project = storage_ ? storage_->GetTree() : nullptr;
  // The walk follows the storage tree while the delete below acts on the entity found in the
  // environment, so dropping one does not disturb the iteration. Without a storage there is no
  // project and the loop is skipped.
  for (VTag* tag = project ? project->GetFirst() : nullptr; tag; tag = tag->GetNext()) {
    auto* stored = dynamic_cast<VEntity*>(tag);
    if (!stored || (stored->GetEntityID() != IdLANG && stored->GetEntityID() != IdSTYL)) continue;
    auto* loaded = dynamic_cast<VEntity*>(FindTag(stored->GetPath()));
    // A language or style that cannot be found ends the initialisation, with no message logged at
    // this place.
    if (!loaded) return 0;
    auto* generator = dynamic_cast<VAttribute*>(loaded->Find(AttrGenerator));
    // Only the value "false" drops the entity; one without a generator attribute is kept. Dropped
    // styles do not count towards the limit.
    if (generator && generator->GetValue() == kFalse)
      delete loaded;
    else if (loaded->GetEntityID() == IdSTYL)
      ++styles;
  }
  // Exactly 32 styles still pass; the 33rd fails.
  if (styles > kMaxStyles) {
    LogError(MsgTooManyStyles, nullptr);
    return 0;
  }
  // The count sizes the vector, then restarts at 0 as the write index. A style's slot is thus its
  // position in the walk under root_, and that walk must not meet more styles than were counted.
  styles_ = VStringVector(styles);
  styles = 0;
  for (VEntity* style = VEntity::FindNext(root_, IdSTYL, nullptr); style;
       style = VEntity::FindNext(root_, IdSTYL, style))
    styles_.Set(styles++, style->GetName());

  // A unit or other entity could also be called Default, hence the check that it is a language.
  auto* language = GetEntity(VPath(kDefault));
  if (!language || language->GetEntityID() != IdLANG) {
    LogFatalError(MsgNoDefaultLanguage, nullptr);
    return 0;
  }

  // Variants of every profile are entered; their conditions count when a member loads.
  for (VTag* tag = project ? project->GetFirst() : nullptr; tag; tag = tag->GetNext()) {
    // Variants are looked for only as direct members of units, and read from storage, so this pass
    // loads none of them.
    if (!dynamic_cast<VUnitEntity*>(tag)) continue;
    for (VTag* member = tag->GetFirst(); member; member = member->GetNext()) {
      auto* variant = dynamic_cast<VEntity*>(member);
      if (!variant) continue;
      const int id = variant->GetEntityID();
      if (id != IdVCON && id != IdVRES && id != IdVCLA && id != IdVAUO) continue;
      // The key is the trimmed name of the member being varied, the value the path of the variant.
      variants_.Add(Setting(variant, AttrVariantOf).Trim(), variant->GetPath());
    }
  }

  // Has to come before the features are read, since they are asked from modules_.
  LoadBuilderModules();

  const VStringVector features(modules_->GetFeatures(), -1);
  for (int i = 0; i < features.GetSize(); ++i) {
    const VString& feature = features.Get(i);
    // Each usable feature becomes a macro with the value "true". Names that are no identifier, or
    // are reserved, are passed over silently.
    if (IsValidIdentifier(feature) && !IsReservedIdentifier(feature)) DefineMacro(feature, u"true");
  }
  return 1;
}

// Picks the loader by the kind of the stored entity. Null comes back without a storage, for an
// unknown path, and for kinds with no case here, such as the variant kinds that Init enters in
// variants_.
VEntity* VEnvironment::Load(const VPath& path, VTag* owner) {
  auto* stored = dynamic_cast<VEntity*>(storage_ ? storage_->FindTag(path) : nullptr);
  if (!stored) return nullptr;
  switch (stored->GetEntityID()) {
    case IdAUOB: return LoadAutoObject(stored, owner);
    case IdCLAS: return LoadClass(stored, owner, 1);
    case IdCONS: return LoadConst(stored, owner);
    case IdENUM: return LoadEnum(stored, owner);
    case IdINLI: return LoadInline(stored, owner);
    case IdLANG: return LoadLanguage(stored, owner);
    case IdPROF: return LoadProfile(stored, owner);
    case IdRESO: return LoadResource(stored, owner);
    case IdSET: return LoadSet(stored, owner);
    case IdSTYL: return LoadStyle(stored, owner);
    case IdUNIT: return LoadUnit(stored, owner);
    default: return nullptr;
  }
}

// The callback takes over the directory and the description; it copies none of the unit's members.
VEntity* VEnvironment::LoadUnit(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* unit) {
    CopyDirectory(unit, stored);
    CopyDescription(unit, stored);
  });
}

VEntity* VEnvironment::LoadLanguage(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* language) {
    CopyDescription(language, stored);
    // Init tests the generator on the loaded entity, not on the stored one, so without this copy a
    // language or style set to "false" would stay in.
    CopyGenerator(language, stored);
  });
}

VEntity* VEnvironment::LoadStyle(VEntity* stored, VTag* owner) { return LoadLanguage(stored, owner); }

VEntity* VEnvironment::LoadMacro(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* macro) {
    CopyDescription(macro, stored);
    CopyValue(macro, stored);
  });
}

VEntity* VEnvironment::LoadInline(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* code) {
    CopyDescription(code, stored);
    CopyGenerator(code, stored);
    CopyLogic(code, stored);
  });
}

// Empties the queue, including what is added meanwhile. With B and D queued, B is taken first; if
// its load queues C, then C comes next and D last.
void VEnvironment::LoadDependencies(const VPath& path) {
  // Taken in sorted order; a load may queue further classes.
  while (pendingClasses_.GetCount()) {
    const VString next = pendingClasses_.GetString(0);
    // The entry leaves the queue before its load starts, because that load may insert a name ahead
    // of it and index 0 would then be another class.
    pendingClasses_.Remove(0);
    if (!FindEntity(VPath(next))) FatalError(MsgDependencyFailed.Format(path, next), nullptr);
  }
}
