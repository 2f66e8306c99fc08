// What the studio asks of an open project: its units and definitions, what is
// unsaved, and whether it may be closed.
#include <algorithm>
#include <vector>

#include "foundation/VLogSink.h"

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"

// The double click these texts promise works through the locator handed over with each message:
// VSaveUnitFile, VLoadUnitFile or VSaveRootFile. Text and locator have to stay matched.
constinit const VString VStorage::MsgUnsavedUnit{
    u"The unit '%0' contains changes not yet saved in the unit file. You should save the unit before the unit can "
    u"be closed. Otherwise the unsaved changes will be lost. If you wish to save the unit file please double click "
    u"on this message."};
constinit const VString VStorage::MsgChangedOutside{
    u"The unit '%0' has been changed outside Korvane. If you wish to reload this unit please double click on this "
    u"message."};
constinit const VString VStorage::MsgUnsavedProject{
    u"The project contains changes not yet saved in the project file. You should save the project file before the "
    u"project can be closed. Otherwise the unsaved changes will be lost. If you wish to save the project file please "
    u"double click on this message."};

namespace {

// IsToken is handed no count for these lists, so the closing nullptr has to stay last when a name
// is added.
constexpr const char16_t* kCoreUnits[] = {u"Core", u"Resources", u"Views", u"Graphics", u"Effects", nullptr};
constexpr const char16_t* kOptionalUnits[] = {u"Flat",      u"XFlat",     u"Steel",        u"Charts",
                                              u"Templates", u"WidgetSet", u"OldResources", nullptr};

VStringVector ToVector(const std::vector<VString>& names) {
  VStringVector vector(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) vector.Set(static_cast<int>(i), names[i]);
  return vector;
}

VStringVector NamesOfKind(const VTag* root, int id) {
  std::vector<VString> names;
  for (VEntity* entity = VEntity::FindNext(root, id, nullptr); entity; entity = VEntity::FindNext(root, id, entity))
    names.push_back(entity->GetName());
  return ToVector(names);
}

// A unit's "Split" attribute belongs to the unit's file, the other
// attributes of its entry to the project file.
bool IsSplitAttribute(const VNode* node) {
  auto* attribute = dynamic_cast<const VAttribute*>(node);
  return attribute && attribute->GetName() == AttrSplit;
}

// A change made in the program to the unit's members or its "Split" attribute.
bool HasOwnChanges(const VUnitEntity* unit) {
  // Members are searched down to their last tag, the "Split" attribute by its own counter alone.
  // Other attributes are passed over: a change to one of them makes the project unsaved, not the
  // unit.
  for (VTag* tag = unit->GetFirst(); tag; tag = tag->GetNext()) {
    if (IsSplitAttribute(tag) ? tag->GetModified() != 0
                              : dynamic_cast<VEntity*>(tag) &&
                                    VStorage::FindInTree(tag, [](VTag* t) { return t->GetModified() != 0; }))
      return true;
  }
  return false;
}

}  // namespace

// Null both when nothing lies at the path and when what lies there is no unit; the callers test
// for it.
VUnitEntity* VStorage::FindUnit(const VPath& unit) const { return dynamic_cast<VUnitEntity*>(FindTag(unit)); }

VStringVector VStorage::GetUnits() const {
  std::vector<VString> names;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit))
    names.push_back(unit->GetName());
  return ToVector(names);
}

VStringVector VStorage::GetProfiles() const { return NamesOfKind(root_.get(), IdPROF); }

VStringVector VStorage::GetLanguages() const { return NamesOfKind(root_.get(), IdLANG); }

VStringVector VStorage::GetStyles() const { return NamesOfKind(root_.get(), IdSTYL); }

// The name is looked up among all of the root's children, so the kind is checked too: a language
// or unit of that name gives an empty string.
VString VStorage::GetPlatformOfProfile(const VString& profile) const {
  auto* entity = dynamic_cast<VEntity*>(root_->Find(profile));
  if (!entity || entity->GetEntityID() != IdPROF) return VString();
  return VAttribute::Attribute(entity, AttrPlatform, VString());
}

VString VStorage::GetDescription(const VPath& path) const {
  return VAttribute::Attribute(FindTag(path), AttrDescription, VString());
}

// The project's folder comes first, then each further folder once, in the order the units bring it
// up. A project in A with units in B, A and B gives A, B.
VStringVector VStorage::GetDirectories() const {
  std::vector<VString> folders = {projectFile_.GetDirectory()};
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    VString folder = GetUnitFile(unit->GetPath()).GetDirectory();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return ToVector(folders);
}

int VStorage::IsWevraMember(const VPath& path) const {
  // Only the first name of the path counts, so a member is judged by the file of its unit.
  VString file = GetUnitFile(path.Scope(0));
  if (file.Length() == 0) return 0;
  // Compared without case, as the host of the framework's folder names does.
  VString framework = VFile(GetProgramPath(), u"wevra", VString()).GetFullPath();
  return VFile(file.LowerCase()).IsRelativeTo(VFile(framework.LowerCase()));
}

int VStorage::IsProgramUnit(const VPath& path) const {
  VUnitEntity* unit = FindUnit(VPath(path.Scope(0)));
  // Only the leading '$' of the trimmed directory decides; the rest of it is not looked at.
  return unit && VAttribute::Attribute(unit, AttrUnitDirectory, VString()).SimpleTrim()[0] == u'$';
}

int VStorage::IsWevraUnit(const VString& unit, int optional) {
  // A match on the first name of a list gives index 0, hence the test for >= 0 and not for
  // nonzero.
  return unit.IsToken(kCoreUnits) >= 0 || (optional && unit.IsToken(kOptionalUnits) >= 0);
}

// Covers what the project file stores: the root, its children that are no units with all below
// them, and each unit's entry. Changes to a unit's members or "Split" attribute are left to
// IsUnitModified.
int VStorage::IsProjectModified() const {
  if (!root_) return 0;
  if (root_->GetModified()) return 1;
  for (VTag* child = root_->GetFirst(); child; child = child->GetNext()) {
    auto* unit = dynamic_cast<VUnitEntity*>(child);
    if (!unit) {
      if (FindInTree(child, [](VTag* tag) { return tag->GetModified() != 0; })) return 1;
      continue;
    }
    // This counter stands for the unit's entry in the project; GetFileModified is the one for the
    // unit's file.
    if (unit->GetModified()) return 1;
    for (VTag* tag = unit->GetFirst(); tag; tag = tag->GetNext())
      if (!dynamic_cast<VEntity*>(tag) && !IsSplitAttribute(tag) && tag->GetModifiedState()) return 1;
  }
  return 0;
}

int VStorage::IsUnitModified(const VPath& path) const { return IsUnitModified(FindUnit(path)); }

// The file counter also rises in UpdateUnits and ModifyProject, so a unit can count as modified
// without an edit to its members.
int VStorage::IsUnitModified(const VUnitEntity* unit) const {
  return unit && (unit->GetFileModified() || HasOwnChanges(unit));
}

int VStorage::IsModified() const {
  if (!root_) return 0;
  // The counters a change sets first: the walks through the units' trees
  // only where none of them says so. Asked before each checked step.
  if (root_->GetModified()) return 1;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit))
    if (unit->GetFileModified()) return 1;
  // The file counters were all 0 above, so after this only the units' own changes are left to look
  // for.
  if (IsProjectModified()) return 1;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit))
    if (HasOwnChanges(unit)) return 1;
  return 0;
}

// Answers from the counter UpdateUnits keeps and does not look at the disk itself.
int VStorage::IsUnitFileModified(const VPath& path) const {
  VUnitEntity* unit = FindUnit(path);
  return unit ? unit->GetChangedOutside() : 0;
}

// Two outside changes put both counters at 2 and pass; a ModifyProject after them makes it 3
// against 2, and the answer is 0.
int VStorage::IsUnitChangedOutsideOnly(const VPath& path) const {
  VUnitEntity* unit = FindUnit(path);
  // Outside changes count in both counters; a missing file or a new place only in the first.
  if (!unit || !unit->GetChangedOutside() || unit->GetFileModified() != unit->GetChangedOutside()) return 0;
  return !HasOwnChanges(unit);
}

// Takes back the reload messages UpdateUnits left for this unit. Items with another kind of
// locator stay, and the unit's counters are not touched.
void VStorage::DropChangedOutside(const VPath& unit) const {
  if (!sink_) return;
  sink_->Remove(0, [&unit](const VLogItem* item) {
    auto* load = dynamic_cast<const VLoadUnitFile*>(item->GetLocator());
    return load && load->GetPath() == unit;
  });
}

// IsProjectModified is 0 without a root, so it has to be asked before the root is used.
int VStorage::IsProjectOldVersion() const { return IsProjectModified() && root_->GetOldVersion(); }

int VStorage::IsUnitOldVersion(const VPath& path) const {
  VUnitEntity* unit = FindUnit(path);
  // A null unit counts as unmodified, which keeps it from being dereferenced here.
  return IsUnitModified(unit) ? unit->GetOldVersion() : 0;
}

// The version is tested before IsUnitModified, so that a unit's tree is walked only where the
// answer can matter.
int VStorage::IsOldVersion() const {
  if (IsProjectOldVersion()) return 1;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit))
    if (unit->GetOldVersion() && IsUnitModified(unit)) return 1;
  return 0;
}

// Sums the tags' own counters over the whole tree; the units' file counters are not part of it.
int VStorage::GetModifiedState() const { return root_ ? root_->GetModifiedState() : 0; }

// Marks the project and the units placed relative to it as unsaved. Directories that are empty or
// start with '.', such as "../lib", count; "$lib" does not. Needs a root.
void VStorage::ModifyProject() {
  root_->SetModified(1);
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    VString folder = VAttribute::Attribute(unit, AttrUnitDirectory, VString()).SimpleTrim();
    // Units in the program folder or at absolute paths stay where they are.
    if (folder.Length() == 0 || folder[0] == u'.') unit->SetFileModified(unit->GetFileModified() + 1);
  }
}

// Not a mere query: each call for an unsaved unit adds a message to the log.
int VStorage::CanCloseUnit(const VPath& unit) {
  if (!IsUnitModified(unit)) return 1;
  Information(MsgUnsavedUnit.Format(unit), new VSaveUnitFile(unit));
  return 0;
}

int VStorage::CanClose() {
  int projectModified = IsProjectModified();
  int canClose = !projectModified;
  // The &= calls CanCloseUnit even after a refusal, so each unsaved unit gets its message. With &&
  // the first one would hide the rest. The project's message follows last.
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit))
    canClose &= CanCloseUnit(unit->GetPath());
  if (projectModified) Information(MsgUnsavedProject, new VSaveRootFile());
  return canClose;
}

int VStorage::IsUnitLoaded(const VPath& path) const { return IsUnitLoaded(FindUnit(path)); }

int VStorage::IsUnitLoaded(const VUnitEntity* unit) const { return unit && !unit->GetNotLoaded(); }

// An empty disk path means no place is known yet, which does not count as elsewhere. The unit must
// not be null.
int VStorage::IsUnitElsewhere(const VUnitEntity* unit, const VFile& file) {
  return unit->GetDiskPath().Length() && !(file == unit->GetDiskPath());
}

void VStorage::Trigger() { UpdateUnits(); }

// The caller owns the list; UpdateUnits keeps it in observed_.
VObservedDirs* VStorage::BuildObservedList() const {
  auto* dirs = new VObservedDirs();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    VFile file = GetUnitFile(unit->GetPath());
    int split = VAttribute::Attribute(unit, AttrSplit, VString()).SimpleTrim() == VString(u"true");
    // A unit whose "Split" is "true" has its own path watched, the others the folder that holds
    // their file.
    dirs->Add(split ? file : VFile(file.GetDirectory()), 0);
  }
  return dirs;
}

void VStorage::UpdateUnits() {
  // A modified project is reason enough to look: a unit renamed or moved in the program leaves no
  // trace in the watched folders.
  int changed = IsProjectModified();
  if (!observed_) {
    observed_.reset(BuildObservedList());
    // A new list forces one full pass, so changes made before the watching began are found by
    // their dates.
    changed = 1;
  }
  if (observed_->GetChangedDirs()) changed = 1;
  if (!changed) return;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    VFile file = GetUnitFile(unit->GetPath());
    // A unit renamed or moved has its date from the file it left: whatever
    // lies at the new place is no change of that file. The next save writes
    // the unit anew.
    if (!file.Exists() || IsUnitElsewhere(unit, file)) {
      // Raised again on each pass while this lasts, so the value is no number of edits. The
      // outside counter stays behind, which makes IsUnitChangedOutsideOnly answer 0.
      unit->SetFileModified(unit->GetFileModified() + 1);
      continue;
    }
    VDate date = GetLastChangeDate(file);
    // Any different date counts, not just a later one: an older copy put back in place is a change
    // too.
    if (date == unit->GetLastChange()) continue;
    Warning(MsgChangedOutside.Format(unit->GetName()), new VLoadUnitFile(unit->GetPath()));
    // With the new date kept, the next pass finds it equal and does not warn of the same change
    // again.
    unit->SetLastChange(date);
    // Both counters rise by the same step, since IsUnitChangedOutsideOnly relies on their being
    // equal.
    unit->SetFileModified(unit->GetFileModified() + 1);
    unit->SetChangedOutside(unit->GetChangedOutside() + 1);
  }
}
