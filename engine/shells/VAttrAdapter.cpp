#include "shells/VAttrAdapter.h"

#include <algorithm>
#include <memory>

#include "shells/VAttrsEnumIfc.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VCore.h"
#include "shells/VEntityShell.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VRefactoring.h"
#include "shells/VShell.h"

VAttrAdapter::~VAttrAdapter() { delete parent; }

VString VAttrAdapter::GetPrefix() {
  VString path = parent ? parent->GetPrefix() : VString();
  if ((path.Length() == 0)) return prefix;
  if ((prefix.Length() == 0)) return path;
  return path + VAttrName::Point + prefix;
}

int VAttrAdapter::LoadAttrList(VAttrList*) { return 0; }
VAttrItem* VAttrAdapter::GetAttrItem(const VString&) { return nullptr; }
VAttrAdapter* VAttrAdapter::GetAdapter(const VString&) { return nullptr; }
int VAttrAdapter::ChangeValue(const VString&, const VString&, VString*) { return 0; }
VString VAttrAdapter::GetValueRefusal(const VString&, const VString&) { return VString(); }

VString VAttrAdapter::GetNewValueRefusal(const VString&, const VString&) { return VString(); }

bool VAttrAdapter::HoldsCode() { return true; }

int VAttrAdapter::RestoreValue(const VString&, VString* oldValue) {
  return parent ? parent->RestoreValue(prefix, oldValue) : 0;
}

int VAttrAdapter::UndoChangeValue(const VString&, const VString& oldValue) {
  return parent ? parent->UndoChangeValue(prefix, oldValue) : 0;
}

int VAttrAdapter::OnChangeValue(const VString&, int phase) { return parent ? parent->OnChangeValue(prefix, phase) : 0; }

int VAttrAdapter::IsValueModified(const VString&) { return parent ? parent->IsValueModified(prefix) : 0; }

VString VAttrAdapter::GetComment(const VString&) { return VString(); }

VShell* VAttrAdapter::GetShell() { return parent ? parent->GetShell() : nullptr; }

VAttrAdapter* VAttrsEnumIfc::GetAdapter(const VString& member, const VAttrName& prefix) {
  VAttrAdapter* adapter = GetAdapter(member);
  const VString& text = prefix;
  int from = 0;
  while (adapter && text.Length() != 0) {
    int at = text.Find(u'.', from);
    int end = at < 0 ? text.Length() : at;
    VAttrAdapter* next = adapter->GetAdapter(text.Middle(from, end - from));
    if (!next) {
      delete adapter;
      return nullptr;
    }
    adapter = next;
    if (at < 0) break;
    from = at + 1;
  }
  return adapter;
}

namespace {

// The capability above the stack owner and the adapter for the row's prefix.
struct Target {
  VAttrsEnumIfc* shell = nullptr;
  std::unique_ptr<VAttrAdapter> adapter;
};

Target FindTarget(VCmd* cmd, const VString& member, const VAttrName& name) {
  Target target;
  target.shell = FindAttrsEnumIfc(cmd->GetShell());
  if (target.shell) target.adapter.reset(target.shell->GetAdapter(member, VAttrName(name.GetPrefix())));
  return target;
}

// The notice after a change goes through an adapter obtained afresh: the
// shell's notification may have rebuilt the member (a class reloads it, a
// unit refills it), leaving the first adapter with freed entities.
int NoticeAfter(Target& t, const VString& member, const VAttrName& name, int result) {
  t.adapter.reset(t.shell->GetAdapter(member, VAttrName(name.GetPrefix())));
  if (result && t.adapter) result = t.adapter->OnChangeValue(name.GetName(), 1) && result;
  return result;
}

}  // namespace

const VString VAttrsEnumIfc::VChangeValue::MsgNoLanguage =
    u"the value of '%0' is for the language '%1', which is not in the project now.";
const VString VAttrsEnumIfc::VChangeValue::MsgNamedNothing =
    u"the value of '%0' names '%1', which named nothing when the value was given and names a member now.";
const VString VAttrsEnumIfc::VChangeValue::MsgNamedSince =
    u"the value of '%0' holds '%1', which named nothing when the step was made and names a member now by another "
    u"editor's step; the value the step writes back would name that member by the same name.";

namespace {

// The row as messages name it: its member and attribute.
VString RowPath(const VString& member, const VAttrName& name) {
  return member.Length() ? member + VAttrName::Point + name.GetText() : VString(name.GetText());
}

// Whether renames adapt the names the row holds: values, presets and the
// attributes that name types and classes; a description is plain text, and
// so are a resource's items and a profile's settings.
bool HoldsReferences(Target& t, const VAttrName& name) {
  if (VRefactoring::IsReferenceAttribute(name.GetTopName())) return true;
  if (!t.adapter || !t.adapter->HoldsCode()) return false;
  // A value or preset holds code; a row that shows an attribute does not.
  VAttrList list;
  t.adapter->LoadAttrList(&list);
  const VString step = name.GetName();
  for (int i = 0; i < list.GetCount(); ++i) {
    const VAttrItem* row = list.At(i);
    if (row->name.GetText() == name.GetText() || row->name.GetText() == step) return !row->isAttribute;
  }
  return true;
}

// The definition whose resolution a change of the row changes: the class
// whose super class or origin it sets, the profile whose package it sets.
VEntity* Shifted(const VCmd* cmd, const VString& member, const VAttrName& name) {
  const VString attribute = name.GetTopName();
  if (attribute != AttrSuperClass && attribute != AttrVariantOf && attribute != AttrPlatform) return nullptr;
  VShell* shell = cmd->GetShell();
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  if (!storage) return nullptr;
  const VPath at = shell->GetPath();
  VPath path = at;
  if (member.Length() && member != AttrThis)
    path = at.Length() == 0 ? VPath(member)
           : at.Find(VPath::DoubleColon, 0) < 0 ? VPath(at + VPath::DoubleColon + member)
                                                : VPath(at + VPath::Point + member);
  return dynamic_cast<VEntity*>(storage->FindTag(path));
}

void Shifts(const VCmd* cmd, const VString& member, const VAttrName& name, std::vector<uint64_t>& serials) {
  if (VEntity* entity = Shifted(cmd, member, name)) serials.push_back(entity->GetSerial());
}

// The class whose super class the row sets; null for any other row.
VEntity* ShiftedClass(const VCmd* cmd, const VString& member, const VAttrName& name) {
  VEntity* cls = name.GetTopName() == AttrSuperClass ? Shifted(cmd, member, name) : nullptr;
  return cls && cls->GetEntityID() == IdCLAS ? cls : nullptr;
}

std::vector<std::pair<VString, int>> OrderOf(const VEntity* cls) {
  std::vector<std::pair<VString, int>> order;
  for (VOrderTag* tag = VOrderTag::FindNext(cls, nullptr); tag; tag = VOrderTag::FindNext(cls, tag))
    order.emplace_back(tag->GetMember(), tag->GetOrder());
  return order;
}

// Gives the class those reorder steps, through the editors open on it (they
// would write their own back), else in the project.
void GiveOrder(VShell* shell, VEntity* cls, const std::vector<std::pair<VString, int>>& reorders) {
  VMemberOrder order;
  order.kept = true;
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member))
    order.members.push_back(member->GetName());
  order.reorders = reorders;
  bool given = false;
  ForEachShell(shell, [&](VShell* editor) {
    if (auto* members = dynamic_cast<VMembersEnumIfc*>(editor);
        members && dynamic_cast<VEntityShell*>(editor) && static_cast<VEntityShell*>(editor)->GetEntity() == cls) {
      VMembersEnumIfc::GiveOrder(members, order);
      given = true;
    }
  });
  if (given) return;
  while (VOrderTag* tag = VOrderTag::FindNext(cls, nullptr)) delete tag;
  for (const auto& [name, count] : reorders) cls->Add(new VOrderTag(name, count), nullptr);
  cls->AddModified();
}

}  // namespace

void VAttrsEnumIfc::VChangeValue::GetShifts(std::vector<uint64_t>& serials) const {
  Shifts(this, member, name, serials);
}

void VAttrsEnumIfc::VChangeValue::GetContext(std::vector<uint64_t>& serials) const {
  if (language_) serials.push_back(language_);
}

bool VAttrsEnumIfc::VChangeValue::FollowLanguage() {
  VShell* shell = GetShell();
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  if (!language_ || !storage) return true;
  for (VEntity* language = VEntity::FindNext(storage->GetTree(), IdLANG, nullptr); language;
       language = VEntity::FindNext(storage->GetTree(), IdLANG, language))
    if (language->GetSerial() == language_) {
      if (language->GetName() != name.GetName()) name = VAttrName(name.GetPrefix(), language->GetName());
      return true;
    }
  return false;
}

void VAttrsEnumIfc::VChangeValue::GetNames(VNamedTargets& names) const {
  for (const VNamedTargets* targets : {&newTargets_, &oldTargets_})
    names.insert(names.end(), targets->begin(), targets->end());
}

void VAttrsEnumIfc::VRestoreValue::GetShifts(std::vector<uint64_t>& serials) const {
  Shifts(this, member, name, serials);
}

const VString VAttrsEnumIfc::VChangeValue::MsgTargetGone =
    u"The value of '%0' names '%1', which is no longer in the project: the value is written as it was given.";

int VAttrsEnumIfc::VChangeValue::Prepare(VAttrAdapter*, const VAttrName&, VString&) { return 1; }

VString VAttrsEnumIfc::VChangeValue::WithCurrentNames(const VString& text, VNamedTargets& targets) {
  VShell* shell = GetShell();
  std::vector<VString> gone;
  const VString result =
      VRefactoring::WithCurrentNames(text, targets, shell ? shell->GetStorage() : nullptr, gone, shell);
  const VString where = RowPath(member, name);
  for (const VString& target : gone) LogWarning(MsgTargetGone.Format(where, target));
  return result;
}

int VAttrsEnumIfc::VChangeValue::Redo() {
  FollowLanguage();
  Target t = FindTarget(this, member, name);
  if (!t.adapter) return 0;
  VStorage* storage = GetShell() ? GetShell()->GetStorage() : nullptr;
  const bool first = !named_;
  if (first) {
    reference_ = HoldsReferences(t, name);
    if (auto* language = storage && name.GetPrefix().Length()
                             ? dynamic_cast<VEntity*>(storage->FindTag(VPath(name.GetName())))
                             : nullptr;
        language && language->GetEntityID() == IdLANG)
      language_ = language->GetSerial();
    if (reference_) newTargets_ = VRefactoring::NamedTargets(newValue, storage);
    named_ = true;
  } else if (reference_) {
    newValue = WithCurrentNames(newValue, newTargets_);
  }
  VString value = newValue;
  // Nor is a redo taken where a command would be refused now: the value was
  // taken when it was given, so what refuses it came since.
  if (VString why = t.adapter->GetNewValueRefusal(name.GetName(), value); why.Length()) {
    LogError(why);
    return 0;
  }
  if (!Prepare(t.adapter.get(), name, value)) return 0;
  if (VEntity* cls = ShiftedClass(this, member, name)) order_ = OrderOf(cls);
  VString step = name.GetName();
  t.adapter->OnChangeValue(step, 0);
  wasModified = t.adapter->IsValueModified(step);
  info = 0;
  int result = t.adapter->ChangeValue(step, value, &oldValue);
  // What the text it replaces names now is what its undo writes back, under
  // the names those members have then.
  if (reference_ && (first || !IsTakingBack())) {
    oldTargets_ = VRefactoring::NamedTargets(oldValue, storage);
    // What the value names as written is what a later run writes again;
    // a name of nothing keeps what it was given for.
    lastTargets_ = newTargets_;
    if (result) {
      VNamedTargets written = VRefactoring::NamedTargets(value, storage);
      for (VNamedTarget& target : written)
        for (const VNamedTarget& was : newTargets_)
          if (!target.serial && was.name == target.name) target = was;
      newTargets_ = std::move(written);
    }
  }
  t.shell->OnChangeValue(member, name, &info);
  return NoticeAfter(t, member, name, result);
}

VString VAttrsEnumIfc::VChangeValue::Refusal(int redo) {
  const bool language = FollowLanguage();
  VShell* shell = GetShell();
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  if (!storage || (!redo && !wasModified)) return VString();
  const VString where = RowPath(member, name);
  // A value for a language comes back with the language.
  if (redo && !language) return MsgNoLanguage.Format(where, name.GetName());
  VNamedTargets targets = redo ? newTargets_ : oldTargets_;
  std::vector<VString> gone;
  VRefactoring::WithCurrentNames(VString(), targets, storage, gone);
  // A name that named nothing when the step was made does not come to name
  // a member that another editor keeps out of the project and would put
  // back under it later; one that stands under it now the check after the
  // run finds.
  VKeptMembers kept;
  bool walked = false;
  for (const VNamedTarget& target : targets) {
    if (target.serial) continue;
    if (!walked) kept = VCore::KeptMembers(shell), walked = true;
    for (const VKeptMember& member : kept)
      if (VCore::UnitMemberPath(member) == target.name) return MsgNamedNothing.Format(where, target.name);
  }
  // A name the step takes away that named nothing, and came to name a
  // member by another editor's step since, must not stay as the same name
  // for that member: that step, taken back, could not tell the two apart.
  VNamedTargets away = redo ? oldTargets_ : newTargets_;
  std::vector<VString> awayGone;
  VRefactoring::WithCurrentNames(VString(), away, storage, awayGone);
  for (const VNamedTarget& target : away) {
    if (target.serial || !storage->FindTag(VPath(target.name))) continue;
    for (const VNamedTarget& written : targets)
      if (written.serial && written.name == target.name) return MsgNamedSince.Format(where, target.name);
  }
  return VString();
}

int VAttrsEnumIfc::VChangeValue::Undo() {
  FollowLanguage();
  Target t = FindTarget(this, member, name);
  if (!t.adapter) return 0;
  // A redo taken back learnt nothing of the project.
  if (IsTakingBack() && named_) newTargets_ = lastTargets_;
  VString step = name.GetName();
  t.adapter->OnChangeValue(step, 0);
  int result;
  if (wasModified) {
    if (reference_) oldValue = WithCurrentNames(oldValue, oldTargets_);
    result = t.adapter->UndoChangeValue(step, oldValue);
    t.shell->OnChangeValue(member, name, nullptr);
  } else {
    result = t.adapter->RestoreValue(step, nullptr);
    t.shell->OnRestoreValue(member, name, info);
  }
  result = NoticeAfter(t, member, name, result);
  // The class orders its members among those of the super class it got
  // back as it did then: what the other super class dropped comes back.
  if (VEntity* cls = ShiftedClass(this, member, name); result && cls && OrderOf(cls) != order_)
    GiveOrder(GetShell(), cls, order_);
  return result;
}

int VAttrsEnumIfc::VRestoreValue::Redo() {
  Target t = FindTarget(this, member, name);
  if (!t.adapter) return 0;
  VString step = name.GetName();
  t.adapter->OnChangeValue(step, 0);
  int result = t.adapter->RestoreValue(step, &oldValue);
  t.shell->OnRestoreValue(member, name, 0);
  // The restore may also change which adapter serves the member.
  return NoticeAfter(t, member, name, result);
}

int VAttrsEnumIfc::VRestoreValue::Undo() {
  Target t = FindTarget(this, member, name);
  if (!t.adapter) return 0;
  VString step = name.GetName();
  t.adapter->OnChangeValue(step, 0);
  int result = t.adapter->UndoChangeValue(step, oldValue);
  t.shell->OnChangeValue(member, name, nullptr);
  return NoticeAfter(t, member, name, result);
}
