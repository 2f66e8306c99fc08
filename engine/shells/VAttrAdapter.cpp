#include "shells/VAttrAdapter.h"

#include <memory>

#include "shells/VAttrsEnumIfc.h"
#include "model/VStorage.h"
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

const VString VAttrsEnumIfc::VChangeValue::MsgTargetGone =
    u"The value of '%0' names '%1', which is no longer in the project: the value is written as it was given.";

int VAttrsEnumIfc::VChangeValue::Prepare(VAttrAdapter*, const VAttrName&, VString&) { return 1; }

VString VAttrsEnumIfc::VChangeValue::WithCurrentNames(const VString& text, VNamedTargets& targets) {
  VShell* shell = GetShell();
  std::vector<VString> gone;
  const VString result = VRefactoring::WithCurrentNames(text, targets, shell ? shell->GetStorage() : nullptr, gone);
  const VString where = member.Length() ? member + VAttrName::Point + name.GetText() : VString(name.GetText());
  for (const VString& target : gone) LogWarning(MsgTargetGone.Format(where, target));
  return result;
}

int VAttrsEnumIfc::VChangeValue::Redo() {
  Target t = FindTarget(this, member, name);
  if (!t.adapter) return 0;
  VStorage* storage = GetShell() ? GetShell()->GetStorage() : nullptr;
  if (named_) {
    newValue = WithCurrentNames(newValue, newTargets_);
  } else {
    newTargets_ = VRefactoring::NamedTargets(newValue, storage);
    named_ = true;
  }
  VString value = newValue;
  if (!Prepare(t.adapter.get(), name, value)) return 0;
  VString step = name.GetName();
  t.adapter->OnChangeValue(step, 0);
  wasModified = t.adapter->IsValueModified(step);
  info = 0;
  int result = t.adapter->ChangeValue(step, value, &oldValue);
  oldTargets_ = VRefactoring::NamedTargets(oldValue, storage);
  t.shell->OnChangeValue(member, name, &info);
  return NoticeAfter(t, member, name, result);
}

int VAttrsEnumIfc::VChangeValue::Undo() {
  Target t = FindTarget(this, member, name);
  if (!t.adapter) return 0;
  VString step = name.GetName();
  t.adapter->OnChangeValue(step, 0);
  int result;
  if (wasModified) {
    oldValue = WithCurrentNames(oldValue, oldTargets_);
    result = t.adapter->UndoChangeValue(step, oldValue);
    t.shell->OnChangeValue(member, name, nullptr);
  } else {
    result = t.adapter->RestoreValue(step, nullptr);
    t.shell->OnRestoreValue(member, name, info);
  }
  return NoticeAfter(t, member, name, result);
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
