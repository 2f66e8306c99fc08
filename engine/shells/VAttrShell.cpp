/*
 * Builds the inspector rows that the selected members have in common and turns an edit of a row
 * into commands for those members. Attaching, updates and member events only empty the rows and
 * start a delayed rebuild; Trigger then fills them and tells the listeners. The selected and the
 * expanded rows are kept as names, not pointers, so they outlast a rebuild. Code that needs the
 * selected row before the delay has passed calls EnsureRows first.
 */
#include "shells/VAttrShell.h"

#include <memory>

#include "build/VClass.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VAttrAdapter.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VEntityShell.h"
#include "shells/VMemberCmds.h"
#include "shells/VSelectShell.h"
#include "shells/VShellLocator.h"

// --- Row list --------------------------------------------------------------------

void VAttrShellList::Intersect(const VAttrList* other) {
  // Runs backwards so that Delete(i) does not shift the rows still to be visited. A row stays only
  // if the other list has one with the same order key and the same type.
  for (int i = GetCount() - 1; i >= 0; --i) {
    VAttrItem* row = At(i);
    const int at = other->IndexOf(row);
    const VAttrItem* match = at < 0 ? nullptr : other->At(at);
    if (!match || match->type != row->type) {
      Delete(i);
      continue;
    }
    // The row can be expanded only if both members allow it, while one modified, read-only or
    // faulty member is enough to mark it.
    row->expandable = row->expandable && match->expandable;
    row->modified = row->modified || match->modified;
    row->readOnly = row->readOnly || match->readOnly;
    row->error = row->error || match->error;
    // Differing values show as blank: 5, 5 and 7 over three members keep 5 after the second and
    // turn empty at the third.
    if (row->value != match->value) row->value = VString();
  }
}

// --- Shell -----------------------------------------------------------------------

namespace {

const VString& AttributeFormat() {
  static const VString format = u"attribute %0";
  return format;
}

const VString& PropertyFormat() {
  static const VString format = u"property %0 %1";
  return format;
}

// Rows for one member under the prefix; nothing without an adapter.
void LoadRows(VAttrList* list, VAttrsEnumIfc* attrs, const VString& member, const VAttrName& prefix) {
  // An empty prefix yields the member's own adapter, a longer one the last component adapter. That
  // one owns its parents, so freeing it here frees the chain.
  std::unique_ptr<VAttrAdapter> adapter(attrs->GetAdapter(member, prefix));
  if (adapter) adapter->LoadAttrList(list);
}

// Takes over only what was asked for, not what a run records, so each member's command keeps its
// own old value for undo.
VAttrsEnumIfc::VChangeValue* Copy(const VAttrsEnumIfc::VChangeValue& cmd, const VString& member) {
  return new VAttrsEnumIfc::VChangeValue(member, cmd.name, cmd.newValue);
}

VAttrsEnumIfc::VRestoreValue* Copy(const VAttrsEnumIfc::VRestoreValue& cmd, const VString& member) {
  return new VAttrsEnumIfc::VRestoreValue(member, cmd.name);
}

bool IsClass(const VEntity* entity) {
  return entity && (entity->GetEntityID() == IdCLAS || entity->GetEntityID() == IdVCLA);
}

}  // namespace

VAttrShell::~VAttrShell() {
  // An editor hands its history back on detach: it must find the shell whole.
  DetachAll();
  // Comes after the detaching because Detach and OnDetach start a rebuild again.
  Reset();
}

int VAttrShell::OnEvent(VEvent* event) {
  if (dynamic_cast<VSelectShellIfc::VOnSelectMember*>(event) || dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event) ||
      dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event) ||
      dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event) || dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event))
    RebuildList();
  return VShell::OnEvent(event);
}

void VAttrShell::OnAttach(VHandler* owner) {
  RebuildList();
  VShell::OnAttach(owner);
}

void VAttrShell::OnDetach(VHandler* owner) {
  RebuildList();
  VShell::OnDetach(owner);
}

void VAttrShell::Attach(VHandler* handler) {
  VShell::Attach(handler);
  RebuildList();
}

void VAttrShell::Detach(VHandler* handler) {
  VShell::Detach(handler);
  RebuildList();
}

void VAttrShell::RebuildList() {
  // The rows go at once, not when the delay ends, so a row pointer from GetAttrItem must not be
  // kept across any call that leads here.
  rows.DeleteAll();
  Start(RebuildDelay, 0);
}

void VAttrShell::Update() {
  RebuildList();
  VShell::Update();
}

int VAttrShell::Cmd(VCmd* cmd) {
  if (dynamic_cast<VAttrsEnumIfc::VChangeValue*>(cmd)) return CmdChangeValues(cmd);
  if (dynamic_cast<VAttrsEnumIfc::VRestoreValue*>(cmd)) return CmdRestoreValues(cmd);
  return VShell::Cmd(cmd);
}

// Directs a command to the selection and owns it until it is passed on: it is deleted when there
// is no selection interface or nothing is selected. With three members selected, a compound of
// three copies, one per member, is run as one command and the original is deleted.
template <class Command>
int VAttrShell::CmdForSelection(Command* cmd) {
  VSelectShellIfc* selection = FindShellIfc<VSelectShellIfc>(this);
  if (!selection) {
    delete cmd;
    return 0;
  }
  // A command that already names its member goes straight on. This also ends the recursion for a
  // single selection, which fills in the member and calls Cmd again.
  if (cmd->member.Length() != 0) return VShell::Cmd(cmd);
  const int count = selection->GetSelectedCount();
  if (count == 1) {
    cmd->member = selection->GetSelectedName(0);
    return Cmd(cmd);
  }
  std::unique_ptr<Command> taken(cmd);
  if (count == 0) return 0;
  auto* compound = new VCmd;
  for (int i = 0; i < count; ++i) compound->Add(Copy(*taken, selection->GetSelectedName(i)));
  return Cmd(compound);
}

int VAttrShell::CmdChangeValues(VCmd* cmd) {
  return CmdForSelection(static_cast<VAttrsEnumIfc::VChangeValue*>(cmd));
}

int VAttrShell::CmdRestoreValues(VCmd* cmd) {
  return CmdForSelection(static_cast<VAttrsEnumIfc::VRestoreValue*>(cmd));
}

// The first member's rows are the base and each further member can only remove or blend rows, so
// labels come from the first. It stops early once nothing is shared, and returns 0 if no row is
// left.
int VAttrShell::BuildList(VAttrShellList* list, const VAttrName& prefix, VAttrsEnumIfc* attrs,
                          VSelectShellIfc* selection) {
  const int count = selection->GetSelectedCount();
  if (count == 0) return 0;
  LoadRows(list, attrs, selection->GetSelectedName(0), prefix);
  for (int i = 1; i < count && list->GetCount() != 0; ++i) {
    VAttrList other;
    LoadRows(&other, attrs, selection->GetSelectedName(i), prefix);
    list->Intersect(&other);
  }
  return list->GetCount();
}

void VAttrShell::Trigger() {
  VAttrsEnumIfc* attrs = FindAttrsEnumIfc(this);
  VSelectShellIfc* selection = FindShellIfc<VSelectShellIfc>(this);
  Reset();
  rows.DeleteAll();
  if (attrs && selection && selection->GetSelectedCount() != 0) {
    BuildList(&rows, VAttrName(), attrs, selection);
    // A nested name finds its row only if its parent was expanded earlier in this loop. Names
    // without an expandable row are skipped but stay remembered, so they open again when a fitting
    // member is selected.
    for (int i = 0; i < expandedNames.GetCount(); ++i) {
      const VAttrName name(expandedNames.GetString(i));
      const int at = rows.IndexOf(name);
      if (at < 0 || !rows.At(at)->expandable) continue;
      VAttrShellList sub;
      if (BuildList(&sub, name, attrs, selection) != 0) {
        // Set before Move, since the rows it adds may shift the index.
        rows.At(at)->expanded = 1;
        rows.Move(&sub);
      } else {
        // The members share no component here, so the row loses its expander.
        rows.At(at)->expandable = 0;
      }
    }
  }
  VOnReloadAttrs reload(rows);
  Event(&reload);
  // The new rows may lack the selected name, for example after another member was selected. The
  // selection is then cleared and announced, after the listeners have received the rows.
  if (selectedAttr.GetText().Length() != 0 && rows.IndexOf(selectedAttr) < 0) {
    selectedAttr = VAttrName();
    VOnSelectAttr select(selectedAttr);
    Event(&select);
  }
  TellUpdate();
}

// Returns 1 only if the state changed, and only then starts a rebuild. The name need not have a
// row at present.
int VAttrShell::Expand(const VAttrName& name, int expand) {
  const int at = expandedNames.IndexOf(name);
  if (expand && at < 0)
    expandedNames.Add(name);
  else if (!expand && at >= 0)
    expandedNames.Remove(at);
  else
    return 0;
  RebuildList();
  return 1;
}

// The row still belongs to the list; the caller must not delete it.
VAttrItem* VAttrShell::GetAttrItem(const VAttrName& name) {
  const int at = rows.IndexOf(name);
  return at < 0 ? nullptr : rows.At(at);
}

VAttrItem* VAttrShell::SelectedRow() {
  return selectedAttr.GetText().Length() == 0 ? nullptr : GetAttrItem(selectedAttr);
}

VString VAttrShell::GetComment(const VAttrName& name) {
  VAttrsEnumIfc* attrs = FindAttrsEnumIfc(this);
  VSelectShellIfc* selection = FindShellIfc<VSelectShellIfc>(this);
  if (!attrs || !selection || selection->GetSelectedCount() == 0) return VString();
  // The first selected member answers for all. For Bounds.x1 the adapter of Bounds is asked about
  // x1.
  std::unique_ptr<VAttrAdapter> adapter(
      attrs->GetAdapter(selection->GetSelectedName(0), VAttrName(name.GetPrefix())));
  return adapter ? adapter->GetComment(name.GetName()) : VString();
}

void VAttrShell::SelectAttr(const VAttrName& name) {
  // Selecting the same name again sends no events, so a listener may answer the event by selecting
  // the name it was given.
  if (name == selectedAttr) return;
  selectedAttr = name;
  VOnSelectAttr select(selectedAttr);
  Event(&select);
  TellUpdate();
}

void VAttrShell::TellUpdate() {
  VOnUpdate update(this);
  Event(&update);
  VOnChangeCode code(GetCode(), VString());
  Event(&code);
}

int VAttrShell::Locate(const VLocator* locator) {
  if (auto* place = dynamic_cast<const VShellLocator*>(locator)) {
    VAttrName mark(place->GetAttr());
    if (place->GetSubAttr().Length() != 0) {
      // Expand must precede Trigger, which builds component rows only for expanded names. Trigger
      // is called directly, without the delay, so that the row can exist when the mark event is
      // sent.
      Expand(VAttrName(place->GetAttr()), 1);
      mark = VAttrName(place->GetSubAttr());
    }
    Trigger();
    VOnMarkAttr event(mark, place->GetCursor());
    Event(&event);
  }
  return VShell::Locate(locator);
}

// --- Declaration and code of the selected row --------------------------------------

VString VAttrShell::GetDeclaration() {
  VAttrItem* row = SelectedRow();
  if (!row) return VString();
  if (row->isAttribute) return AttributeFormat().Format(row->label);
  return PropertyFormat().Format(row->type, row->label);
}

VString VAttrShell::GetCode() {
  VAttrItem* row = SelectedRow();
  return row ? row->value : VString();
}

int VAttrShell::ChangeCodeDirect(const VString& code) { return ChangeCode(code); }

int VAttrShell::ChangeCode(const VString& code) {
  // A store right after an attach finds the rows still pending.
  EnsureRows();
  if (!SelectedRow()) return 0;
  // The command names no member; CmdForSelection gives it the selected ones.
  return Cmd(new VAttrsEnumIfc::VChangeValue(selectedAttr, code));
}

// Rebuilds at once if the selected name has no row yet. If it still has none, Trigger clears the
// selection, so the next call does not rebuild again. Listeners get their events during this call,
// even when it comes from a query such as GetStyle.
void VAttrShell::EnsureRows() {
  if (selectedAttr.GetText().Length() != 0 && !SelectedRow()) Trigger();
}

VCodeSourceIfc::VCodeStyle VAttrShell::GetStyle() {
  EnsureRows();
  VAttrItem* row = SelectedRow();
  if (!row) return csProtected;
  const VString& label = row->label;
  // Text and Caption are plain only if the type has the same name: a row labelled Text of type
  // string is edited as an expression.
  if (label == u"Description" || label == u"PlatformPackage" || label == u"Directory" ||
      (label == u"Text" && row->type == u"Text") || (label == u"Caption" && row->type == u"Caption"))
    return csPlain;
  return csExpression;
}

int VAttrShell::IsCodeProtected() {
  EnsureRows();
  VAttrItem* row = SelectedRow();
  return row ? row->readOnly : 1;
}

// --- Help --------------------------------------------------------------------------

namespace {

const char16_t* const componentSteps[] = {u"alpha", u"red", u"green", u"blue", u"h",  u"w",
                                          u"x1",    u"y1",  u"x2",    u"y2",   u"x", u"y"};
const char16_t* const builtInTypes[] = {u"int8",   u"int16",    u"int32",  u"uint8",  u"uint16", u"uint32",
                                        u"float",  u"bool",     u"char",   u"string", u"color",  u"rect",
                                        u"point",  u"language", u"styles", u"handle", u"object", u"class",
                                        u"slot",   u"int64",    u"uint64"};

template <size_t N>
bool OneOf(const VString& text, const char16_t* const (&list)[N]) {
  for (const char16_t* item : list)
    if (text == item) return true;
  return false;
}

// The class or variant class that the path names in the project.
VEntity* FindClass(VStorage* storage, const VString& path) {
  if (!storage || path.Length() == 0) return nullptr;
  auto* found = dynamic_cast<VEntity*>(storage->FindTag(VPath(path)));
  return IsClass(found) ? found : nullptr;
}

VString PathOf(const VEntity* entity) { return entity ? VString(entity->GetPath()) : VString(); }

}  // namespace

// Gives up to six help keywords and clears them all first, so an early return leaves the rest
// empty. With Bounds.x1 selected and Bounds of type rect, second is "Bounds attribute", third
// "rect type" and sixth "rect.x1". The fourth names the kind of the first selected member; first
// and fifth come from its class.
void VAttrShell::GetHelpContext(VString& first, VString& second, VString& third, VString& fourth, VString& fifth,
                                VString& sixth) {
  first = second = third = fourth = fifth = sixth = VString();
  const VAttrName& selected = selectedAttr;
  const VString top = selected.GetTopName();
  const VString step = selected.GetName();
  const bool any = selected.GetText().Length() != 0;
  VStorage* storage = GetStorage();
  const VString profile = GetProfile();
  if (any) {
    // The type is that of the top row, so a component is described by the compound value it
    // belongs to.
    if (VAttrItem* row = GetAttrItem(VAttrName(top))) third = row->type.Trim();
  }
  if (third.Find(u'.') >= 0) third = VString();
  if (third.Length() != 0 && third[0] == u'\u00A7') third = third.Middle(1, third.Length() - 1);
  // Must run while third is still the bare type name, before " type" is added or a class path
  // replaces it.
  if (selected.GetPrefix().Length() != 0 && third.Length() != 0 && OneOf(step, componentSteps))
    sixth = third + u"." + step;
  // Tested before the "::" check, so a reference to a class gets the general keyword and its path
  // is not looked up.
  if (third.Length() != 0 && third[0] == u'^') {
    third = u"reference type";
  } else if (third.Find(VString(u"::")) < 0) {
    if (OneOf(third, builtInTypes))
      third += u" type";
    else
      third = VString();
  } else {
    try {
      VEntity* cls = FindClass(storage, third);
      // Cleared before the lookup, so a path that names no class leaves no keyword.
      third = VString();
      if (cls) {
        VClass view(storage, nullptr, profile, nullptr);
        third = PathOf(view.GetWevraClass(cls));
      }
    } catch (const VException&) {
      third = VString();
    }
  }
  if (any) second = top + u" attribute";

  VSelectShellIfc* selection = FindShellIfc<VSelectShellIfc>(this);
  if (!selection || selection->GetSelectedCount() == 0) return;
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return;
  const VMemberDescr descr = members->GetMemberDescr(selection->GetSelectedName(0));
  fourth = GetEntityIdText(descr.kind) + u" member";
  VString classPath;
  // Object members take the class from their type, IdTHIS from the open editor. For other kinds
  // the path stays empty, FindClass returns null, and first and fifth stay empty.
  if (descr.kind == IdOBJE || descr.kind == IdAUOB || descr.kind == IdVAUO) {
    classPath = descr.type.Trim();
  } else if (descr.kind == IdTHIS) {
    if (VEntityShell* editor = FindEntityShell(this)) classPath = editor->GetPath();
  }
  try {
    VEntity* cls = FindClass(storage, classPath);
    if (!cls) return;
    VClass view(storage, cls, profile, nullptr);
    first = PathOf(view.GetWevraMember(top, cls));
    // If the class has a member of that name, the row is that member's, and the general attribute
    // keyword is withdrawn.
    for (VEntity* m = VEntity::FindNext(&view, 0, nullptr); m; m = VEntity::FindNext(&view, 0, m)) {
      if (m->GetName() == top) {
        second = VString();
        break;
      }
    }
    fifth = PathOf(view.GetWevraClass(cls));
  } catch (const VException&) {
    // An unknown profile leaves the class keywords empty.
  }
}
