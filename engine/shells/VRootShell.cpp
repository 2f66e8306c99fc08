/*
 * Holds the session's current profile, language and styles, and ties the project's profiles to the
 * configuration of the package they name. The constructor validates the profiles, picks defaults
 * and then attaches the main shell. Later changes of a value arrive through OnChangeValue and
 * OnRestoreValue in AfterProfileChange, which validates, switches the cleaning off where output
 * folders may have moved, and keeps notes that an undo finds again by id. Member events keep the
 * selection on living entities, with pointers and identities replaced together. The member methods
 * extend those of VMembersEnum, mainly for profiles and units.
 */
#include "shells/VRootShell.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VConfigReader.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "shells/VCourier.h"
#include "shells/VEntityShell.h"
#include "shells/VMemberCmds.h"

const VString VRootShell::MsgOutputAttrModified =
    u"The modification of the attribute '%0' may affect the names of output directories for the generated files. To "
    u"avoid that during the next code generation the files existing eventually within the directories are "
    u"unintentionally deleted Korvane has automatically reset the attribute 'CleanOutputDirectories' to the value "
    u"'false'. Before re-enabling this attribute again please verify that there is no important file in the output "
    u"directories. The output directories are determined (depending on the Platform Package) by attributes "
    u"'OutputDirectory', 'OutputSrcDirectory', 'OutputIncDirectory' and/or 'OutputResDirectory'.";
const VString VRootShell::MsgProfileRenamed =
    u"The renaming of the profile '%0' may affect the names of output directories for the generated files. To avoid "
    u"that during the next code generation the files existing eventually within the directories are unintentionally "
    u"deleted Korvane has automatically reset the attribute 'CleanOutputDirectories' to the value 'false'. Before "
    u"re-enabling this attribute again please verify that there is no important file in the output directories. The "
    u"output directories are determined (depending on the Platform Package) by attributes 'OutputDirectory', "
    u"'OutputSrcDirectory', 'OutputIncDirectory' and/or 'OutputResDirectory'.";
const VString VRootShell::MsgUnitExists = u"The project contains already the unit '%0'.";
const VString VRootShell::MsgUnitNameTooLong =
    u"Can not add the unit '%0': its name is too long for a unit, the backup copy of its file would have a name "
    u"longer than the file system allows. Rename the file first.";

namespace {

const VString True = u"true";
const VString False = u"false";

// With ownType set, an added attribute gets its own name as type, otherwise an empty one. In
// ValidateProfile this decides whose value wins: under a type, a profile's typed value that is not
// blank stays; under an empty type, the package's value replaces a different one.
struct Setting {
  const char16_t* name;
  const char16_t* value;
  bool ownType;
};

// The settings every profile has, with the defaults a platform package
// that does not declare them gets.
const Setting defaults[] = {
    {u"Obfuscation", u"true", false},
    {u"ScreenOrientation", u"Normal", false},
    {u"Clut", u"", false},
    {u"OutputPrefix", u"", false},
    {u"ModeOfBitmapResources", u"Compressed", false},
    {u"ModeOfStringConstants", u"Compressed", false},
    {u"ColorPremultipliedAlpha", u"", false},
    {u"ColorChannelsOrder", u"", false},
    {u"ColorChannelsOrderOfRGB565", u"", false},
    {u"Is64BitCPU", u"false", false},
    {u"ScreenSize", u"<720, 576>", true},
    {u"OutputDirectory", u"", true},
    {u"OutputSrcDirectory", u"", false},
    {u"OutputIncDirectory", u"", false},
    {u"OutputResDirectory", u"", false},
    {u"CleanOutputDirectories", u"false", true},
    {u"OutputFileNameExtension", u"c", true},
    {u"PostProcess", u"", true},
    {u"ApplicationClass", u"", true},
    {u"ApplicationTitle", u"", true},
    {u"ApplicationName", u"", true},
    {u"Verbose", u"false", true},
};

// AfterProfileChange compares these before and after a validation with an array and loops of
// exactly four, so a name added here needs those counts raised too.
const char16_t* const outputAttrs[] = {u"OutputSrcDirectory", u"OutputIncDirectory", u"OutputResDirectory",
                                       u"OutputDirectory"};

bool IsOutputAttr(const VString& name) {
  for (const char16_t* attr : outputAttrs)
    if (name == attr) return true;
  return false;
}

VTypedAttribute* FindTyped(const VTag* owner, const VString& name) {
  for (VTypedAttribute* a = VTypedAttribute::FindNext(owner, nullptr); a; a = VTypedAttribute::FindNext(owner, a))
    if (a->GetName() == name) return a;
  return nullptr;
}

VAttribute* FindAttr(const VTag* owner, const VString& name) {
  for (VAttribute* a = VAttribute::FindNext(owner, nullptr); a; a = VAttribute::FindNext(owner, a))
    if (a->GetName() == name) return a;
  return nullptr;
}

VString ValueOf(const VTag* owner, const VString& name) {
  VAttribute* a = FindAttr(owner, name);
  return a ? a->GetValue() : VString();
}

// The end of the text counts as a closing dot, so the last part is tested like the others. For
// "a..b" the dot at 1 sets start to 2, and the dot at 2 finds i equal to start: an empty part. An
// empty text and a trailing dot are caught the same way.
bool HasEmptyPart(const VString& package) {
  int start = 0;
  for (int i = 0; i <= package.Length(); ++i) {
    if (i == package.Length() || package[i] == u'.') {
      if (i == start) return true;
      start = i + 1;
    }
  }
  return false;
}

bool IsKind(const VEntity* entity, int kind) { return entity && entity->GetEntityID() == kind; }

// A typed attribute of a profile and its place among the profile's children.
struct SavedAttr {
  int index;
  VString name;
  VString value;
  VString type;
  bool operator==(const SavedAttr&) const = default;
};
using SavedAttrs = std::vector<SavedAttr>;

// Enough for any undo history a user walks back through.
constexpr size_t MaxPackageChanges = 256;

// The index counts all children, typed or not, and rises through the result; RestoreAttrs relies
// on both when it puts the attributes back.
SavedAttrs SaveAttrs(const VTag* profile) {
  SavedAttrs saved;
  int index = 0;
  for (const VTag* child = profile->GetFirst(); child; child = child->GetNext(), ++index)
    if (auto* a = dynamic_cast<const VTypedAttribute*>(child))
      saved.push_back({index, a->GetName(), a->GetValue(), a->GetType()});
  return saved;
}

// The same attributes at the same places; their values may differ.
bool SameAttrs(const SavedAttrs& a, const SavedAttrs& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].index != b[i].index || a[i].name != b[i].name || a[i].type != b[i].type) return false;
  return true;
}

// A value changed since the package change by another editor's command (a
// rename's refactoring, or its undo) stays as that command left it; the
// package's own value is left out: the command puts it back itself.
SavedAttrs WithValuesOfNow(SavedAttrs before, const SavedAttrs& after, const SavedAttrs& now) {
  // after and now are read with one index, so the caller must have matched them with SameAttrs
  // first; before may differ and is searched by name. A value that was "a" before the package
  // change, "b" after it and is "c" now comes back as "c"; had it stayed "b", it would come back
  // as "a".
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].name == AttrPlatform || after[i].value == now[i].value) continue;
    for (SavedAttr& a : before)
      if (a.name == after[i].name) a.value = now[i].value;
  }
  return before;
}

// The typed attributes as saved, at their places; the package attribute and
// the other children stay where they are.
void RestoreAttrs(VEntity* profile, const SavedAttrs& saved) {
  // Already so: nothing changes, not even the project's state.
  if (SaveAttrs(profile) == saved) return;
  for (VTag* child = profile->GetFirst(); child;) {
    VTag* next = child->GetNext();
    if (dynamic_cast<VTypedAttribute*>(child) && child->GetName() != AttrPlatform) delete child;
    child = next;
  }
  // Works because the indexes rise, each counting the attributes put back before it. With the
  // package attribute, X, a child of another sort and Y at 0 to 3, X goes in at 1 before that
  // child; then Y finds no child at 3 and is added without a successor.
  for (const SavedAttr& s : saved) {
    if (s.name == AttrPlatform) continue;
    VTag* before = profile->GetFirst();
    for (int i = 0; before && i < s.index; ++i) before = before->GetNext();
    profile->Add(new VTypedAttribute(s.name, s.value, s.type), before);
  }
  profile->AddModified();
}

}  // namespace

struct VRootShell::PackageChange {
  int id;
  VMemberIdentity profile;
  SavedAttrs before;
  SavedAttrs after;
};

VRootShell::VRootShell(VStorage* storage, VLogSink* sink)
    : VMembersEnum(storage->GetTree()),
      VRefactoring(this),
      storage_(storage),
      root_(storage->GetTree()),
      sink_(sink) {
  // Validation comes first, so that a profile has its settings before it is selected. The fields
  // are set directly instead of through SelectProfile and SelectLanguage, so nothing is broadcast
  // from here.
  for (VEntity* p = VEntity::FindNext(root_, IdPROF, nullptr); p; p = VEntity::FindNext(root_, IdPROF, p))
    ValidateProfile(p);
  profile_ = DefaultProfile(nullptr);
  profileId_ = VMemberIdentity(profile_);
  language_ = DefaultLanguage(nullptr);
  languageId_ = VMemberIdentity(language_);
  Attach(&mainShell_);
}

VRootShell::~VRootShell() {
  // The main shell is a member: it must leave before the shell part goes.
  if (mainShell_.GetOwner() == this) Detach(&mainShell_);
}

// --- Selection -------------------------------------------------------------------

VEntity* VRootShell::FindOfKind(const VString& path, int kind) const {
  if (path.Length() == 0) return nullptr;
  auto* entity = dynamic_cast<VEntity*>(storage_->FindTag(VPath(path)));
  return IsKind(entity, kind) ? entity : nullptr;
}

VEntity* VRootShell::DefaultProfile(VEntity* except) {
  for (VEntity* p = VEntity::FindNext(root_, IdPROF, nullptr); p; p = VEntity::FindNext(root_, IdPROF, p))
    if (p != except) return p;
  return nullptr;
}

VEntity* VRootShell::DefaultLanguage(VEntity* except) {
  VEntity* fallback = FindOfKind(AttrDefault, IdLANG);
  if (fallback && fallback != except) return fallback;
  for (VEntity* l = VEntity::FindNext(root_, IdLANG, nullptr); l; l = VEntity::FindNext(root_, IdLANG, l))
    if (l != except) return l;
  return nullptr;
}

VString VRootShell::GetProfile() { return profile_ ? profile_->GetName() : VString(); }

VString VRootShell::GetLanguage() { return language_ ? language_->GetName() : VString(); }

VStringVector VRootShell::GetStyles() {
  VStringVector names(static_cast<int>(styles_.size()));
  for (size_t i = 0; i < styles_.size(); ++i) names.Set(static_cast<int>(i), styles_[i]->GetName());
  return names;
}

// The pointer alone does not prove that nothing changed, since a new entity can get the address of
// a freed one; the identity must match too. The fields are set before the broadcast because
// GetProfile reads profile_.
void VRootShell::SelectProfile(VEntity* profile) {
  if (profile == profile_ && VMemberIdentity(profile) == profileId_) return;
  profile_ = profile;
  profileId_ = VMemberIdentity(profile);
  VShell::SelectProfile(GetProfile());
}

void VRootShell::SelectLanguage(VEntity* language) {
  if (language == language_ && VMemberIdentity(language) == languageId_) return;
  language_ = language;
  languageId_ = VMemberIdentity(language);
  VShell::SelectLanguage(GetLanguage());
}

// styles_ and styleIds_ are replaced together, even when nothing is broadcast, and share one
// order: OnEvent takes a position found in styleIds_ to erase from styles_. The entities must be
// alive here, as sorting and naming read them.
void VRootShell::SelectStyles(std::vector<VEntity*> styles) {
  std::stable_sort(styles.begin(), styles.end(),
                   [](VEntity* a, VEntity* b) { return a->GetEntityIndex() < b->GetEntityIndex(); });
  std::vector<VMemberIdentity> ids;
  for (VEntity* style : styles) ids.push_back(VMemberIdentity(style));
  const bool same = ids == styleIds_;
  styles_ = std::move(styles);
  styleIds_ = std::move(ids);
  if (!same) VShell::SelectStyles(GetStyles());
}

// An empty or unknown name, or that of a member of another kind, selects the default, so a stale
// name does not leave the session without a profile while the project has one.
void VRootShell::SelectProfile(const VString& name) {
  VEntity* profile = FindOfKind(name, IdPROF);
  SelectProfile(profile ? profile : DefaultProfile(nullptr));
}

void VRootShell::SelectLanguage(const VString& name) {
  VEntity* language = FindOfKind(name, IdLANG);
  SelectLanguage(language ? language : DefaultLanguage(nullptr));
}

void VRootShell::SelectStyles(const VStringVector& names) {
  std::vector<VEntity*> styles;
  for (int i = 0; i < names.GetSize(); ++i)
    if (VEntity* style = FindOfKind(names.Get(i), IdSTYL)) styles.push_back(style);
  SelectStyles(std::move(styles));
}

namespace {

// Why a step of the command is refused: it would change a unit of the
// program's folder where the installation keeps it (its place, its form on
// disk, its name); its "Brick" and "Description" are the project's. A
// compound asks its sub-commands. Empty when none would.
VString ProgramUnitRefusal(const VNode* cmd, const VStorage* storage) {
  // A value command counts when the top name of its attribute is that of the split or the
  // directory, a rename by its old name. Other commands leave unit empty, but their sub-commands
  // are still asked; the first reason found is the answer.
  VString unit;
  auto* value = dynamic_cast<const VAttrsEnumIfc::VChangeValue*>(cmd);
  auto* restore = dynamic_cast<const VAttrsEnumIfc::VRestoreValue*>(cmd);
  const VAttrName* row = value ? &value->name : restore ? &restore->name : nullptr;
  if (row && (row->GetTopName() == AttrSplit || row->GetTopName() == AttrUnitDirectory))
    unit = value ? value->member : restore->member;
  if (auto* rename = dynamic_cast<const VMembersEnumIfc::VRenameMember*>(cmd)) unit = rename->oldName;
  if (VString why = unit.Length() ? VEntityShell::ProgramUnitRefusal(storage, VPath(unit)) : VString(); why.Length())
    return why;
  for (const VNode* step = cmd->GetFirst(); step; step = step->GetNext())
    if (VString why = ProgramUnitRefusal(step, storage); why.Length()) return why;
  return VString();
}

}  // namespace

int VRootShell::Cmd(VCmd* cmd) {
  return VEntityShell::Refuse(this, cmd, ProgramUnitRefusal(cmd, storage_)) ? 0 : VCore::Cmd(cmd);
}

int VRootShell::OnEvent(VEvent* event) {
  // A renamed entity is still the selected one, so the overloads that take an entity could see no
  // change and return early. The new name is therefore broadcast through VShell directly.
  if (auto* renamed = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event)) {
    VEntity* entity = renamed->entity;
    if (entity && entity == profile_) VShell::SelectProfile(GetProfile());
    if (entity && entity == language_) VShell::SelectLanguage(GetLanguage());
    if (entity && std::find(styles_.begin(), styles_.end(), entity) != styles_.end())
      VShell::SelectStyles(GetStyles());
  } else if (auto* removed = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event)) {
    // The entity is gone: only its identity is compared.
    const VMemberIdentity& gone = removed->entity;
    // RemoveAddedUnit sends this event twice, first as an announcement with an empty identity; the
    // selection reacts to the second, which carries the identity of the removed entity.
    if (gone) {
      // The removed entity is no longer in the tree, so no default picks it.
      if (gone == profileId_) SelectProfile(DefaultProfile(nullptr));
      if (gone == languageId_) SelectLanguage(DefaultLanguage(nullptr));
      auto it = std::find(styleIds_.begin(), styleIds_.end(), gone);
      if (it != styleIds_.end()) {
        // The stale pointer is erased from a copy before SelectStyles sorts the rest, since
        // sorting reads the entities. With the identities A, B, C and B gone, the position is 1
        // and A and C remain.
        std::vector<VEntity*> rest = styles_;
        rest.erase(rest.begin() + (it - styleIds_.begin()));
        SelectStyles(std::move(rest));
      }
    }
  } else if (dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event)) {
    if (!profile_) SelectProfile(DefaultProfile(nullptr));
    if (!language_) SelectLanguage(DefaultLanguage(nullptr));
  }
  return 0;
}

// --- Profile validation ----------------------------------------------------------

VFile VRootShell::FindProfileConfig(const VString& package) {
  const VString name = package.Trim();
  if (name.Length() == 0 || name.Find(u'/') >= 0 || name.Find(u'\\') >= 0 || HasEmptyPart(name)) return VFile();
  const VFile platforms = VModule::GetMainPath().GetFullPath();
  VFile folder = VModule::GetPlatformPath(name).GetFullPath();
  if (!folder.IsRelativeTo(platforms)) return VFile();
  // Climbs from the package's folder towards the platforms folder and stops at the first
  // configuration file. A folder that does not exist ends the search at once, without a try at its
  // parents. The comparison with platforms comes after the look for the file, so that folder is
  // searched too.
  while (folder.Exists() && folder.IsDirectory()) {
    VFile file(folder.GetPath(), VConfigReader::FileName, VConfigReader::FileExt);
    if (file.Exists() && !file.IsDirectory()) return file.GetFullPath().IsRelativeTo(platforms) ? file : VFile();
    if (folder == platforms) break;
    const VString parent = folder.GetDirectory();
    if (parent.Length() == 0) break;
    folder = VFile(parent);
    if (!folder.IsRelativeTo(platforms)) break;
  }
  return VFile();
}

void VRootShell::ValidateProfile(VEntity* profile) {
  std::unique_ptr<VTag> config;
  const VFile file = FindProfileConfig(ValueOf(profile, AttrPlatform));
  if (file.GetPath().Length() != 0) {
    // A configuration whose reading throws a VException is logged and then handled like a missing
    // one, through the fallback below.
    try {
      config.reset(VConfigReader::ReadFile(file, sink_));
    } catch (const VException& e) {
      LogFatalError(e);
      config.reset();
    }
  }
  if (config) {
    for (VAttribute* a = VAttribute::FindNext(config.get(), nullptr); a;) {
      VAttribute* next = VAttribute::FindNext(config.get(), a);
      if (!VProfileAdapter::IsBuiltInSetting(a->GetName())) delete a;
      a = next;
    }
    // These get their own names as types whatever the configuration says, so that a typed value
    // entered in the profile can pass the test for keep below.
    for (const char16_t* own : {u"OutputDirectory", u"CleanOutputDirectories", u"PostProcess", u"ApplicationClass"})
      if (VTypedAttribute* a = FindTyped(config.get(), own)) a->SetType(own);
  } else {
    config = std::make_unique<VTag>(VString());
    for (const char16_t* name : {u"Verbose", u"Obfuscation", u"Clut", u"OutputPrefix"}) {
      const VString value = name == VString(u"Verbose") ? False : name == VString(u"Obfuscation") ? True : VString();
      config->Add(new VTypedAttribute(name, value, name), nullptr);
    }
  }
  for (const Setting& setting : defaults)
    if (!config->Find(setting.name))
      config->Add(new VTypedAttribute(setting.name, setting.value, setting.ownType ? setting.name : u""), nullptr);

  for (VTypedAttribute* a = VTypedAttribute::FindNext(profile, nullptr); a;) {
    VTypedAttribute* next = VTypedAttribute::FindNext(profile, a);
    const VString& name = a->GetName();
    if (name != AttrPlatform && name != AttrBricksRect && name != AttrDescription && name != AttrOptimization) {
      // An attribute the package does not declare is removed. Where the table's defaults apply, a
      // typed ScreenSize of "<320, 240>" stays, because both sides have a type and the value is
      // not blank. A ScreenOrientation of "Rotated" is deleted, because its declared type is empty
      // and the value differs from "Normal"; the loop below then adds "Normal".
      VTypedAttribute* declared = FindTyped(config.get(), name);
      // One the package would add again as it is stays where it is: a
      // validation that changes nothing leaves the project as it was.
      const bool keep = declared && ((declared->GetType().Length() != 0 && a->GetType().Length() != 0 &&
                                      a->GetValue().Trim().Length() != 0) ||
                                     (declared->GetValue() == a->GetValue() && declared->GetType() == a->GetType()));
      if (!keep) {
        profile->AddModified();
        delete a;
      }
    }
    a = next;
  }
  // What was kept gets the declared type; what is missing is added as a new attribute, since
  // config goes at the end of this method with its children. A child of that name that is no typed
  // attribute is left alone.
  for (VTypedAttribute* c = VTypedAttribute::FindNext(config.get(), nullptr); c;
       c = VTypedAttribute::FindNext(config.get(), c)) {
    VTag* own = profile->Find(c->GetName());
    if (auto* typed = dynamic_cast<VTypedAttribute*>(own)) {
      typed->SetType(c->GetType());
    } else if (!own) {
      profile->Add(new VTypedAttribute(c->GetName(), c->GetValue(), c->GetType()), nullptr);
    }
  }
  if (VTypedAttribute* optimization = FindTyped(profile, AttrOptimization)) optimization->SetType(VString());
}

// --- Output directory guard -----------------------------------------------------

int VRootShell::ResetCleaning(VEntity* profile, const VString& message, const VString& name) {
  // The answer tells whether the cleaning was really on. AfterProfileChange stores it, so that an
  // undo turns the cleaning on again just for a change that had turned it off.
  VAttribute* clean = FindAttr(profile, AttrCleanOutputDirectories);
  if (!clean || clean->GetValue() != True) return 0;
  clean->SetValue(False);
  clean->AddModified();
  LogWarning(message.Format(name), VPathLocator::New(clean->GetPath()));
  return 1;
}

bool VRootShell::UndoPackageChange(VEntity* profile, int id) {
  const SavedAttrs now = SaveAttrs(profile);
  // Searches from the newest change. The first entry that fits the profile, and the id if there is
  // one, decides: when the profile no longer matches it, no older entry is tried and the caller
  // validates instead.
  for (auto it = packageChanges_.rbegin(); it != packageChanges_.rend(); ++it) {
    PackageChange& change = **it;
    if (!change.profile.Is(profile) || (id && change.id != id)) continue;
    // Anything changed since that the undo history does not cover: validate.
    if (!SameAttrs(change.after, now)) return false;
    RestoreAttrs(profile, WithValuesOfNow(change.before, change.after, now));
    // The base of a reverse iterator lies one past its element. With three entries and it on the
    // middle one, std::next(it) is on the first, and its base is position 1, the entry to erase.
    packageChanges_.erase(std::next(it).base());
    return true;
  }
  return false;
}

int VRootShell::AfterProfileChange(const VString& member, const VAttrName& name, bool undo, int id) {
  const VString& attr = name.GetText();
  if (!IsOutputAttr(attr) && attr != AttrPlatform) return 0;
  VEntity* profile = GetEntity(member);
  if (!IsKind(profile, IdPROF)) return 0;
  // Each change of an output attribute notes whether it turned the cleaning
  // off; its undo turns it on again, for the folders it was on for.
  auto noted = std::find_if(outputChanges_.rbegin(), outputChanges_.rend(), [&](const OutputChange& r) {
    return r.profile.Is(profile) && r.attr == attr && (!id || r.id == id);
  });
  std::unique_ptr<PackageChange> change;
  if (attr == AttrPlatform) {
    // When the kept state cannot be put back, the undo goes on below with a validation for the
    // package named now. It makes no new entry, as change stays null.
    if (undo && UndoPackageChange(profile, id)) {
      // It gave back the cleaning with the rest.
      if (noted != outputChanges_.rend()) outputChanges_.erase(std::next(noted).base());
      return 0;
    }
    if (!undo) change.reset(new PackageChange{0, VMemberIdentity(profile), SaveAttrs(profile), {}});
  }
  VString before[4];
  for (int i = 0; i < 4; ++i) before[i] = ValueOf(profile, outputAttrs[i]);
  if (attr == AttrPlatform) ValidateProfile(profile);
  // For an output attribute the new value was in place before the values were read, so a
  // comparison would find nothing and changed starts as true. For the package attribute the
  // comparison shows whether the validation altered one of the four.
  bool changed = IsOutputAttr(attr);
  for (int i = 0; i < 4; ++i) changed = changed || before[i] != ValueOf(profile, outputAttrs[i]);
  // An undo with a note switches the cleaning back on if the change had switched it off, and
  // clears changed so that the guard below does not switch it off again. Without a note, for
  // instance one dropped at the limit, the undo is guarded like a new change.
  if (undo && noted != outputChanges_.rend()) {
    VAttribute* clean = FindAttr(profile, AttrCleanOutputDirectories);
    if (noted->turnedOff && clean && clean->GetValue() != True) {
      clean->SetValue(True);
      clean->AddModified();
    }
    outputChanges_.erase(std::next(noted).base());
    changed = false;
  }
  if (undo || !(changed || change)) {
    if (changed) ResetCleaning(profile, MsgOutputAttrModified, attr);
    return 0;
  }
  // The change and its note share one id, which an undo hands back.
  lastChangeId_ = lastChangeId_ == INT32_MAX ? 1 : lastChangeId_ + 1;
  const bool reset = changed && ResetCleaning(profile, MsgOutputAttrModified, attr);
  if (outputChanges_.size() >= MaxPackageChanges) outputChanges_.erase(outputChanges_.begin());
  outputChanges_.push_back({VMemberIdentity(profile), attr, lastChangeId_, reset});
  if (!change) return lastChangeId_;
  // Must come after ResetCleaning. If that turned "true" into "false", before holds "true" while
  // after and the later profile both hold "false", so the undo brings back "true". A snapshot
  // taken earlier would make the reset look like another command's change, and the undo would
  // leave "false".
  change->after = SaveAttrs(profile);
  change->id = lastChangeId_;
  if (packageChanges_.size() >= MaxPackageChanges) packageChanges_.erase(packageChanges_.begin());
  packageChanges_.push_back(std::move(change));
  return lastChangeId_;
}

void VRootShell::OnChangeValue(const VString& member, const VAttrName& name, int* info) {
  // No info: an undo.
  const int kept = AfterProfileChange(member, name, !info, 0);
  // The id is handed out for the undo. Ids run from 1 to INT32_MAX and then start again at 1, so
  // that 0 stays free to mean that nothing was kept.
  if (info) *info = kept;
}

void VRootShell::OnRestoreValue(const VString& member, const VAttrName& name, int info) {
  // The undo of a change hands back what the change kept; a restore brings 0.
  AfterProfileChange(member, name, info != 0, info);
}

VEntity* VRootShell::RenameMember(const VString& oldName, const VString& newName, int* cover) {
  VEntity* renamed = VMembersEnum::RenameMember(oldName, newName, cover);
  // A profile with an OutputDirectory of its own keeps the cleaning as it is; the guard acts when
  // that value is missing or blank.
  if (IsKind(renamed, IdPROF) && ValueOf(renamed, AttrOutputDirectory).Trim().Length() == 0)
    ResetCleaning(renamed, MsgProfileRenamed, oldName);
  return renamed;
}

// --- Members ---------------------------------------------------------------------

int VRootShell::CanPaste(VFiles* files) {
  if (!files || files->GetCount() == 0) return 0;
  // One unfit file refuses the whole paste. The file's name has to pass as an identifier because
  // NewMemberFromFile makes it the name of the unit.
  for (int i = 0; i < files->GetCount(); ++i) {
    const VFile file = files->At(i);
    const VString name = file.GetFileName();
    if (!file.Exists() || file.GetExtension().LowerCase() != u"kvu" || !IsValidIdentifier(name) ||
        IsReservedIdentifier(name))
      return 0;
  }
  return 1;
}

int VRootShell::CanPaste(VCourier* courier, int mode) {
  static const int kinds[] = {IdUNIT, IdPROF, IdLANG, IdSTYL, IdNOGR, IdNOLE, IdNOAR, 0};
  return mode == 0 && courier && courier->IsAllowed(kinds);
}

int VRootShell::RefactorOnMove(const VPath&, const VPath&, int) { return 0; }

int VRootShell::RefactorOnRemove(const VString&, int) { return 0; }

int VRootShell::AddUnitIfNeeded(const VString& name) {
  // Looked up before the call, as the unit is there after a success either way. 1 is kept for a
  // new unit, so that an undo does not take out one the project had already.
  const bool had = dynamic_cast<VUnitEntity*>(storage_->FindTag(VPath(name))) != nullptr;
  if (!storage_->AddUnitIfNeeded(name, 0)) return 0;
  ClearCurrent();
  CountMembers();
  return had ? 0 : 1;
}

void VRootShell::RemoveAddedUnit(const VString& name) {
  if (!dynamic_cast<VUnitEntity*>(GetEntity(name))) return;
  // The shells of the unit hear of it and close.
  const VMemberDescr descr = GetMemberDescr(name);
  // descr is fetched while the unit still exists and serves both events: this one goes out before
  // the removal, the second, with the real identity, after it. If nothing was removed, the second
  // is not sent.
  VMembersEnumIfc::VOnRemoveMember announced(descr, VMemberIdentity(), 0);
  Event(&announced);
  const VMemberIdentity removed = VMembersEnum::RemoveMember(name, nullptr);
  if (!removed) return;
  VMembersEnumIfc::VOnRemoveMember gone(descr, removed, 0);
  Event(&gone);
}

int VRootShell::InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) {
  if (!VMembersEnum::InsertMember(entity, position, text, mode, cover)) return 0;
  if (IsKind(entity, IdPROF)) ValidateProfile(entity);
  return 1;
}

int VRootShell::CanRenameMemberTo(const VString& oldName, const VString& newName) {
  if (!VMembersEnum::CanRenameMemberTo(oldName, newName)) return 0;
  // Unit names become file names: only the unit itself may take another case.
  if (oldName.CompareI(newName) == 0) return 1;
  // Compared without case: with a unit "Main" in the project, another member cannot become "MAIN",
  // while "Main" itself has already passed above.
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_, nullptr); unit; unit = VUnitEntity::FindNext(root_, unit))
    if (unit->GetName().CompareI(newName) == 0) return 0;
  return 1;
}

VEntity* VRootShell::StoreMember(const VString& name, VCourier* courier) {
  auto* unit = dynamic_cast<VUnitEntity*>(GetEntity(name));
  if (!unit || !courier) return VMembersEnum::StoreMember(name, courier);
  // The unit carries its time of change as an attribute just while the base class stores it, for
  // RestoreMember to read back. It is taken off on success and on an exception alike, or it would
  // stay in the project's own unit.
  auto* stamp = new VAttribute(AttrTimeStamp, VString::FromUtf8(std::to_string(unit->GetLastChange().TotalSeconds())));
  unit->Add(stamp, nullptr);
  VEntity* stored = nullptr;
  try {
    stored = VMembersEnum::StoreMember(name, courier);
  } catch (...) {
    delete stamp;
    throw;
  }
  delete stamp;
  // The members follow the unit itself; RestoreMember relies on this order when it adds what comes
  // after the unit to it.
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
    courier->Add(member);
  return stored;
}

VEntity* VRootShell::RestoreMember(VCourier* courier, int position, int* cover) {
  VEntity* entity = VMembersEnum::RestoreMember(courier, position, cover);
  if (IsKind(entity, IdPROF)) ValidateProfile(entity);
  if (auto* unit = dynamic_cast<VUnitEntity*>(entity)) {
    // Turns the seconds that StoreMember wrote back into the unit's date of change and removes the
    // attribute, which was there for the transport alone.
    if (VAttribute* stamp = FindAttr(unit, AttrTimeStamp)) {
      unit->SetLastChange(VDate(ToUInt32(stamp->GetValue())));
      delete stamp;
    }
    while (VEntity* member = courier->GetNext()) unit->Add(member, nullptr);
  }
  return entity;
}

VEntity* VRootShell::NewMemberFromFile(const VFile& file) {
  if (!file.Exists()) return nullptr;
  const VString name = file.GetFileName();
  if (FindMember(name) >= 0) {
    LogWarning(MsgUnitExists.Format(name));
    return nullptr;
  }
  const VFile folder(VFile(file.GetFullPath()).GetDirectory());
  const VFile project(VFile(storage_->GetProjectFile().GetFullPath()).GetDirectory());
  VString directory = folder.GetPath();
  if (folder.IsRelativeTo(project)) {
    VString rest = folder.RelativeTo(project).GetPath();
    for (int i = 0; i < rest.Length(); ++i)
      if (rest[i] == u'\\') rest = rest.Left(i) + u"/" + rest.Middle(i + 1, INT32_MAX);
    directory = VString(u".\\") + rest;
  }
  auto unit = std::make_unique<VUnitEntity>(name);
  unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
  unit->Add(new VAttribute(AttrBricksRect, u"<0,0,200,40>"), nullptr);
  unit->Add(new VAttribute(AttrUnitDirectory, directory), nullptr);
  unit->Add(new VAttribute(AttrSplit, file.IsDirectory() ? True : False), nullptr);
  // The unit keeps its file's name, so the file's backup must fit beside it.
  if (name.Length() > storage_->GetLongestName(unit.get())) {
    LogWarning(MsgUnitNameTooLong.Format(name));
    return nullptr;
  }
  // The caller owns the unit from here on; on the refusal above the unique_ptr deletes it.
  return unit.release();
}
