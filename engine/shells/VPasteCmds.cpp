/*
 * Runs, undoes and redoes two paste commands, one that takes members from a courier and one that
 * makes them from files. A first run gathers the members in a holder, settles their names there,
 * then hands them one by one to InsertMember and notes the names that went in. An undo moves these
 * members into taken_, and a later Redo that finds taken_ filled puts the same entities back
 * instead of pasting anew. A courier paste between units also turns references to the moved
 * members and records the places in turned_, which steers the later undo and redo.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/VScanner.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VCore.h"
#include "shells/VMemberCmds.h"
#include "shells/VRootShell.h"

const VString VMembersEnumIfc::VPasteCourier::MsgAdaptedOne =
    u"1 reference to the member '%2::%0' has been adapted to its new name '%3::%1' after moving the member between "
    u"units.";
const VString VMembersEnumIfc::VPasteCourier::MsgAdaptedMany =
    u"%0 references to the member '%3::%1' have been adapted to its new name '%4::%2' after moving the member "
    u"between units.";

const VString VMembersEnumIfc::VPasteCourier::MsgTurnedGone =
    u"a reference to '%0' it turned to '%1' is not there now.";
const VString VMembersEnumIfc::VPasteCourier::MsgNameTooLong =
    u"Can not paste '%0' as '%1'. '%1' is too long. Korvane expects that an identifier has at most 255 characters.";

namespace {

// Takes the pasted members until they are inserted; belongs to no tree.
std::unique_ptr<VEntity> NewHolder() { return std::make_unique<VEntity>(VString(), 0, 0, 0); }

VStringVector ToVector(const std::vector<VString>& names) {
  VStringVector vector(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) vector.Set(static_cast<int>(i), names[i]);
  return vector;
}

// Children that are not entities are skipped. Both paste loops remove what this returns before
// they call it again, which empties the holder from the front.
VEntity* FirstMember(VEntity* holder) {
  for (VNode* child = holder->GetFirst(); child; child = child->GetNext())
    if (auto* entity = dynamic_cast<VEntity*>(child)) return entity;
  return nullptr;
}

void ReportAdapted(const VShell* shell, int count, const VString& oldName, const VString& newName,
                   const VString& from, const VString& to) {
  if (count == 1)
    shell->LogInformation(VMembersEnumIfc::VPasteCourier::MsgAdaptedOne.Format(oldName, newName, from, to));
  else
    shell->LogInformation(
        VMembersEnumIfc::VPasteCourier::MsgAdaptedMany.Format(VString::Int(count), oldName, newName, from, to));
}

// A nested path such as Main.Part or Main::Part is no unit name, and neither is an empty scope.
bool NamesUnit(const VString& scope) {
  return scope.Length() > 0 && scope.Find(u'.', 0) < 0 && scope.Find(u':', 0) < 0;
}

// The panels hear of the inserted members at once.
void TellPasted(VCmd* cmd, const VStringList& inserted, int mode) {
  if (inserted.GetCount() == 0) return;
  VMembersEnumIfc::VOnPasteMembers event(&inserted, mode);
  cmd->Event(&event);
}

}  // namespace

// --- Members taken out by an undo -------------------------------------------------

int VPastedMembers::Take(VCmd* cmd, VMembersEnumIfc* members, VStringList& names) {
  // A name leaves the list only after its member was taken out. If one can not be taken, the names
  // from it on stay listed and the members before it stay in taken_.
  while (names.GetCount() > 0) {
    VTaken taken;
    taken.courier = std::make_unique<VCourier>(0, 0);
    // The state is read while the member is still in place, since it is looked up by name.
    const int state = members->GetMemberDescr(names.GetString(0)).state;
    // An override in error overrides nothing.
    taken.overrode = (state & VMemberDescr::mdOverriden) && !(state & VMemberDescr::mdError);
    taken.entity.reset(
        VMembersEnumIfc::TakeAndTell(cmd, members, names.GetString(0), taken.courier.get(), &taken.index));
    if (!taken.entity) return 0;
    taken_.push_back(std::move(taken));
    names.Remove(0);
  }
  return 1;
}

// Asks about the members that are not inherited or that overrode something; the rest go back
// without a question. The first refusal is returned, and an empty text means there is none.
VString VPastedMembers::PutRefusal(VMembersEnumIfc* members) const {
  for (const VTaken& taken : taken_) {
    const bool own = !(taken.entity->GetMemberFlags() & VEntity::Inherited);
    if (VString why = taken.overrode || own ? members->GetPutRefusal(taken.entity.get()) : VString(); why.Length())
      return why;
  }
  return VString();
}

// With A and B at 3 and 4, Take finds A at 3 and then B at 3 as well. Putting B at 3 and then A at
// 3 pushes B to 4 again, while the other order would swap them. One refused member does not stop
// the rest, but makes the result 0.
int VPastedMembers::PutBack(VCmd* cmd, VMembersEnumIfc* members, VStringList& names) {
  int all = 1;
  // The last taken first: each index holds among the members its undo left.
  while (!taken_.empty()) {
    VTaken taken = std::move(taken_.back());
    taken_.pop_back();
    const VString name = taken.entity->GetName();
    if (VMembersEnumIfc::PutAndTell(cmd, members, taken.entity.release(), taken.courier.get(), taken.index))
      names.Add(name);
    else
      all = 0;
  }
  return all;
}

// --- Paste of a courier ------------------------------------------------------------

namespace {

// A member pasted from a place that no longer holds it (the pasted one
// aside) was cut there, and the step that cut it keeps it: the pasted one
// is the same member moved.
void NoteMove(VShell* core, const VString& from, const VString& name, const VEntity* pasted) {
  VStorage* storage = core->GetStorage();
  VTag* source = storage && from.Length() ? storage->FindTag(VPath(from)) : nullptr;
  if (!source) return;
  // A paste back into the scope it came from finds the pasted member itself, which does not count
  // as the old one still standing there.
  if (const VTag* there = source->Find(name); there && there != pasted) return;
  const VEntity* cut = nullptr;
  for (const VKeptMember& kept : VCore::KeptMembers(core))
    if (kept.owner == VPath(from) && kept.entity->GetName() == name &&
        kept.entity->GetEntityID() == pasted->GetEntityID())
      cut = kept.entity;
  if (cut) VCmd::NoteMoved(pasted->GetSerial(), cut->GetSerial());
}

}  // namespace

int VMembersEnumIfc::VPasteCourier::Redo() {
  VMembersEnumIfc* members = FindMembersEnumIfc(GetShell());
  if (!members) return 0;
  const int done = taken_.IsEmpty() ? RedoFromCourier(members) : RedoTaken(members);
  VStorage* storage = GetShell() ? GetShell()->GetStorage() : nullptr;
  serials_.clear();
  for (int i = 0; storage && i < inserted.GetCount(); ++i)
    if (auto* entity = dynamic_cast<VEntity*>(storage->FindTag(members->GetEntityPath(inserted.GetString(i)))))
      serials_.push_back(entity->GetSerial());
  return done;
}

// Works in a fixed order: all names are settled first, then references inside the holder and the
// needed units, then the members go in, and last the project's references follow them. Names have
// to be final before any text is turned to them.
int VMembersEnumIfc::VPasteCourier::RedoFromCourier(VMembersEnumIfc* members) {
  VShell* core = GetShell();
  auto* rootShell = dynamic_cast<VRootShell*>(core->GetRootShell());
  inserted.RemoveAll();
  std::unique_ptr<VEntity> holder = NewHolder();
  try {
    const VStringVector names = courier.GetNames();
    std::vector<VString> oldName, newName;
    std::vector<int> kinds;
    for (VEntity* entity = courier.GetFirst(); entity; entity = courier.GetNext()) {
      std::unique_ptr<VEntity> owned(entity);
      int flag = mode == dmDerive && entity->GetEntityID() != IdCLAS;
      oldName.push_back(entity->GetName());
      // A unit's name names its file and the backup beside it.
      const VStorage* storage = core->GetStorage();
      const auto* unit = dynamic_cast<const VUnitEntity*>(entity);
      const int longest = storage && unit ? storage->GetLongestName(unit) : VScanner::MaxToken;
      // The new names chosen so far go along, because the members that bear them are still in the
      // holder and not in the target.
      newName.push_back(members->GetUniqueName(entity->GetName(), ToVector(newName), flag, longest));
      kinds.push_back(entity->GetEntityID());
      holder->Add(owned.release(), nullptr);
    }
    const size_t count = oldName.size();
    // An accessor is named by a five-character prefix and its property.
    for (size_t k = 0; k < count; ++k) {
      if (kinds[k] != IdONGE && kinds[k] != IdONSE) continue;
      // If the property Size gets the name Size2, an accessor made of a prefix and Size becomes
      // that prefix and Size2. An accessor whose property is not part of this paste keeps the name
      // chosen above.
      VString property = oldName[k].Middle(5, oldName[k].Length() - 5);
      for (size_t j = 0; j < count; ++j)
        if (kinds[j] == IdPROP && oldName[j] == property) newName[k] = oldName[k].Left(5) + newName[j];
    }
    const VString from = courier.GetScope();
    const VString to = core->GetPath();
    if (NamesUnit(from) && NamesUnit(to))
      for (size_t k = 0; k < count; ++k)
        VRefactoring::AdaptMovedReferences(from, to, oldName[k], newName[k], holder.get());
    for (size_t k = 0; k < count; ++k) VRefactoring::ReplaceNamePlaceholders(oldName[k], newName[k], holder.get());
    VStringList units(0);
    VRefactoring::CollectTypeUnits(holder.get(), units);
    // Units for which AddUnitIfNeeded returns 0 are left out, so Undo does not remove a unit this
    // paste did not add.
    addedUnits.clear();
    if (rootShell)
      for (int i = 0; i < units.GetCount(); ++i)
        if (rootShell->AddUnitIfNeeded(units.GetString(i))) addedUnits.push_back(units.GetString(i));

    // done counts the insertions that succeeded, so a refused member leaves no gap: of three
    // members pasted at 4 with the second refused, the third goes to 5. k counts the refused ones
    // too and keeps the old and new names in step with the holder.
    int done = 0;
    for (size_t k = 0; k < count; ++k) {
      VEntity* member = FirstMember(holder.get());
      if (!member) break;
      holder->Remove(member);
      // An accessor takes its property's new name behind its own prefix.
      if (newName[k].Length() > VScanner::MaxToken) {
        // A property name of 252 characters is itself within the 255 of the message, but makes an
        // accessor of 257. That member is dropped and the others still go in.
        LogFatalError(MsgNameTooLong.Format(oldName[k], newName[k]));
        delete member;
        continue;
      }
      if (newName[k] != oldName[k]) member->SetName(newName[k]);
      int cover = 0;
      if (!members->InsertMember(member, position + done, names.Get(static_cast<int>(k)), mode, &cover)) {
        delete member;
        continue;
      }
      inserted.Add(newName[k]);
      NoteMove(core, from, oldName[k], member);
      VOnInsertMember event(members->GetMemberDescr(newName[k]), cover);
      Event(&event);
      ++done;
    }

    VStorage* storage = core->GetStorage();
    if (storage && from.Length() > 0 && to.Length() > 0 && from != to) {
      VTag* source = storage->FindTag(from);
      auto* unit = dynamic_cast<VEntity*>(source);
      // A source that is gone from the tree counts as a unit whose members were moved; one that is
      // there but is no unit leaves the project's references alone.
      if (!source || (unit && unit->GetEntityID() == IdUNIT)) {
        fromUnit = from;
        toUnit = to;
        fromSerial_ = unit ? unit->GetSerial() : 0;
        auto* target = dynamic_cast<VEntity*>(storage->FindTag(to));
        toSerial_ = target ? target->GetSerial() : 0;
        // A slot left empty makes AdaptProject, Refusal and Undo pass over that member, while the
        // index k keeps matching turned_.
        oldNames = VStringVector(static_cast<int>(count));
        newNames = VStringVector(static_cast<int>(count));
        for (size_t k = 0; k < count; ++k) {
          // The member is still where it came from: a copy, not a move.
          if (source && source->Find(oldName[k])) continue;
          oldNames.Set(static_cast<int>(k), oldName[k]);
          newNames.Set(static_cast<int>(k), newName[k]);
        }
        const std::vector<int> adapted = AdaptProject();
        // Only the references this paste adapted are its to turn back: a
        // reference that already named the member where it lands now (its
        // unit took the name of the one it was cut from) is not.
        for (size_t k = 0; k < count; ++k)
          if (!adapted[k]) {
            oldNames.Set(static_cast<int>(k), VString());
            newNames.Set(static_cast<int>(k), VString());
          }
      }
    }
  } catch (const VException& e) {
    // An exception ends the paste but not the method: members inserted before it stay, and the
    // steps below still complete and announce them.
    LogFatalError(e);
  }
  // Whatever happened, the members not inserted go with the holder.
  holder.reset();
  members->CompleteInsert();
  TellPasted(this, inserted, mode);
  return inserted.GetCount() > 0;
}


// All members are asked about before a unit or member is touched, so a refusal leaves taken_
// filled and the redo can be tried again later.
int VMembersEnumIfc::VPasteCourier::RedoTaken(VMembersEnumIfc* members) {
  VShell* core = GetShell();
  if (VString why = taken_.PutRefusal(members); why.Length()) {
    LogError(why);
    return 0;
  }
  try {
    // The units the members need come back first, so that they resolve.
    if (auto* rootShell = dynamic_cast<VRootShell*>(core->GetRootShell())) {
      std::vector<VString> added;
      for (const VString& unit : addedUnits)
        if (rootShell->AddUnitIfNeeded(unit)) added.push_back(unit);
      // The list shrinks to the units this redo had to add, so the next undo leaves alone a unit
      // that something else has brought in meanwhile.
      addedUnits = std::move(added);
    }
    taken_.PutBack(this, members, inserted);
    AdaptProject();
  } catch (const VException& e) {
    LogFatalError(e);
  }
  members->CompleteInsert();
  TellPasted(this, inserted, mode);
  return inserted.GetCount() > 0;
}

// The units under the names they have now: a rename of either since the
// paste ran renamed the references along with it.
void VMembersEnumIfc::VPasteCourier::NameUnitsOfNow(VStorage* storage) {
  // A serial of 0, or one that finds no unit any more, leaves the stored name as it is.
  for (auto [serial, name] : {std::pair{fromSerial_, &fromUnit}, std::pair{toSerial_, &toUnit}})
    if (auto* unit = serial ? dynamic_cast<VUnitEntity*>(VEntity::FindSerial(storage->GetTree(), serial)) : nullptr)
      *name = unit->GetName();
}

// The references to the members moved between units follow them.
std::vector<int> VMembersEnumIfc::VPasteCourier::AdaptProject() {
  std::vector<int> adapted(static_cast<size_t>(oldNames.GetSize()));
  VShell* core = GetShell();
  VStorage* storage = core->GetStorage();
  if (!storage || fromUnit.Length() == 0 || toUnit.Length() == 0) return adapted;
  NameUnitsOfNow(storage);
  // The first run records in turned_ what it turns. Later runs pass these records in instead, so a
  // redo is held to the places of the first run. assign() gives each member a slot even if nothing
  // is turned, which marks the first run as done.
  const bool first = turned_.empty();
  if (first) turned_.assign(adapted.size(), {});
  int total = 0;
  for (int k = 0; k < oldNames.GetSize(); ++k) {
    if (oldNames.Get(k).Length() == 0 || newNames.Get(k).Length() == 0) continue;
    auto& texts = turned_[static_cast<size_t>(k)];
    const VRefactoring::VMoveTurn turn{first ? &texts : nullptr, first ? nullptr : &texts};
    const int n = VRefactoring::AdaptMovedReferences(fromUnit, toUnit, oldNames.Get(k), newNames.Get(k),
                                                     storage->GetTree(), &turn);
    if (!n) continue;
    adapted[static_cast<size_t>(k)] = n;
    total += n;
    ReportAdapted(core->GetRootShell(), n, oldNames.Get(k), newNames.Get(k), fromUnit, toUnit);
  }
  if (total) core->GetRootShell()->Update();
  return adapted;
}

VString VMembersEnumIfc::VPasteCourier::Refusal(int redo) {
  // A redo that can not put its members back says so from its run. The
  // texts it turned, each as it found it: one that another editor's
  // step sets or turns back is not there to turn.
  VStorage* storage = GetShell()->GetStorage();
  if (!storage || fromUnit.Length() == 0 || toUnit.Length() == 0) return VString();
  NameUnitsOfNow(storage);
  for (int k = 0; k < oldNames.GetSize() && static_cast<size_t>(k) < turned_.size(); ++k) {
    if (oldNames.Get(k).Length() == 0 || newNames.Get(k).Length() == 0) continue;
    const VString left = fromUnit + VPath::DoubleColon + oldNames.Get(k);
    const VString landed = toUnit + VPath::DoubleColon + newNames.Get(k);
    std::vector<VRefactoring::VTextPlace> found;
    const auto& texts = turned_[static_cast<size_t>(k)];
    const VRefactoring::VMoveTurn turn{&found, &texts, true};
    if (redo)
      VRefactoring::AdaptMovedReferences(fromUnit, toUnit, oldNames.Get(k), newNames.Get(k), storage->GetTree(), &turn);
    else
      VRefactoring::AdaptMovedReferences(toUnit, fromUnit, newNames.Get(k), oldNames.Get(k), storage->GetTree(), &turn);
    // With three places recorded and two found, one has been changed since, and the whole step is
    // refused instead of being half done.
    if (found.size() < texts.size()) return MsgTurnedGone.Format(redo ? left : landed, redo ? landed : left);
  }
  return VString();
}

int VMembersEnumIfc::VPasteCourier::Undo() {
  VMembersEnumIfc* members = FindMembersEnumIfc(GetShell());
  if (!members) return 0;
  // If a member can not be taken out, the units and references stay as the paste left them.
  if (!taken_.Take(this, members, inserted)) return 0;
  VShell* core = GetShell();
  // The list stays: a redo adds the units again.
  if (auto* rootShell = dynamic_cast<VRootShell*>(core->GetRootShell()))
    for (auto unit = addedUnits.rbegin(); unit != addedUnits.rend(); ++unit) rootShell->RemoveAddedUnit(*unit);
  if (fromUnit.Length() == 0 || toUnit.Length() == 0) return 1;
  VStorage* storage = core->GetStorage();
  if (storage) NameUnitsOfNow(storage);
  for (int k = 0; storage && k < oldNames.GetSize() && static_cast<size_t>(k) < turned_.size(); ++k) {
    if (oldNames.Get(k).Length() == 0 || newNames.Get(k).Length() == 0) continue;
    // The units and names are swapped against the paste, and the records limit the change to the
    // references it turned.
    const VRefactoring::VMoveTurn turn{nullptr, &turned_[static_cast<size_t>(k)]};
    int n = VRefactoring::AdaptMovedReferences(toUnit, fromUnit, newNames.Get(k), oldNames.Get(k), storage->GetTree(),
                                               &turn);
    if (n) ReportAdapted(core, n, newNames.Get(k), oldNames.Get(k), toUnit, fromUnit);
  }
  core->GetRootShell()->Update();
  return 1;
}

int VMembersEnumIfc::VPasteFiles::Redo() {
  VMembersEnumIfc* members = FindMembersEnumIfc(GetShell());
  if (!members) return 0;
  if (!taken_.IsEmpty()) {
    if (VString why = taken_.PutRefusal(members); why.Length()) {
      LogError(why);
      return 0;
    }
    taken_.PutBack(this, members, inserted);
    members->CompleteInsert();
    TellPasted(this, inserted, 0);
    return inserted.GetCount() > 0;
  }
  inserted.RemoveAll();
  std::unique_ptr<VEntity> holder = NewHolder();
  try {
    std::vector<VString> names;
    for (int i = 0; i < files.GetCount(); ++i) {
      std::unique_ptr<VEntity> member(members->NewMemberFromFile(files.At(i)));
      if (!member) continue;
      VString name = members->GetUniqueName(member->GetName(), ToVector(names), 0, VScanner::MaxToken);
      member->SetName(name);
      names.push_back(name);
      holder->Add(member.release(), nullptr);
    }
    const int n = static_cast<int>(names.size());
    // A cell of 200 by 40 is five times as wide as high, so sqrt(n / 5) columns make a nearly
    // square block, and the 1 keeps at least one column. Four members give 1 column, five give 2
    // and twenty give 3.
    const int columns = static_cast<int>(std::floor(std::sqrt(n / 5.0) + 1));
    int place = 0;
    // The layout is done while the members are still in the holder, since the loop below empties
    // it. A member without the attribute still uses up its place, so its cell stays empty.
    for (VNode* child = holder->GetFirst(); child; child = child->GetNext(), ++place) {
      auto* brick = dynamic_cast<VAttribute*>(static_cast<VTag*>(child)->Find(AttrBricksRect));
      if (!brick) continue;
      int column = place % columns, row = place / columns;
      // With 3 columns, place 7 is column 1 and row 2, which gives 200, 80, 400 and 120.
      brick->SetValue(VString(u"<%0,%1,%2,%3>")
                          .Format(VString::Int(column * 200), VString::Int(row * 40),
                                  VString::Int(column * 200 + 200), VString::Int(row * 40 + 40)));
    }
    int done = 0;
    for (VEntity* member; (member = FirstMember(holder.get()));) {
      holder->Remove(member);
      VString name = member->GetName();
      if (!members->InsertMember(member, position + done, VString(), 0, nullptr)) {
        delete member;
        continue;
      }
      inserted.Add(name);
      VOnInsertMember event(members->GetMemberDescr(name), 0);
      Event(&event);
      ++done;
    }
  } catch (const VException& e) {
    LogFatalError(e);
  }
  holder.reset();
  members->CompleteInsert();
  TellPasted(this, inserted, 0);
  return inserted.GetCount() > 0;
}

// There are no references or units to restore here; without a members interface the result is 0.
int VMembersEnumIfc::VPasteFiles::Undo() {
  VMembersEnumIfc* members = FindMembersEnumIfc(GetShell());
  return members && taken_.Take(this, members, inserted);
}
