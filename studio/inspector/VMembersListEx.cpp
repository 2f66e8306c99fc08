// The members list over the engine's members enumeration and selection shell.
#include <map>

#include "controls/ControlEvents.h"
#include "controls/VSearchEdit.h"
#include "controls/core/VHelpKeywords.h"
#include "shells/VEntityShell.h"
#include "foundation/VFile.h"
#include "shells/VCmd.h"
#include "shells/VCourier.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "inspector/VMembersList.h"
#include "inspector/VShortInfo.h"
#include "panels/VToons.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VMemberCmds.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VSelectShell.h"
#include "shells/VSession.h"
#include "shells/VSourceIfc.h"

// Describe fills %0 with the member's name and shows this text in place of the member's own
// comment.
const VString VMembersListEx::MsgInternal{
    u"'%0' is an internal Wevra member.\n\nThis member is NOT INTENDED to be used within your own implementation!"};

// RefuseRename passes the member's name as %0 and the path of the entity it comes from as %1.
const VString VMembersListEx::MsgRenameInherited{
    u"Can not rename '%0'. The member is inherited from '%1' and keeps the name it has there. To give it another "
    u"name, rename it in '%1'."};
const VString VMembersListEx::MsgRenameKept{u"Can not rename '%0'. The member keeps its name."};
const VString VMembersListEx::MsgRenameSeveral{
    u"Can not rename the %0 selected members at once. Select the one member to rename, or a property together with "
    u"its onget and onset methods."};
const VString VMembersListEx::MsgDeleteOnlyProfile{
    u"Can not %0 the profile '%1'. A project keeps at least one profile."};
// %0 is the verb, cut or delete, %1 the number of selected members and %2 the first selected
// profile, so the text names one the user can leave out.
const VString VMembersListEx::MsgDeleteEveryProfile{
    u"Can not %0 the %1 selected members. A project keeps at least one profile: leave the profile '%2' out."};

namespace {
// The engine's permissions bit by bit in the list's own layout.
const struct {
  // GetCapabilities walks these pairs, so a permission without an entry here never reaches the
  // list. A new capability needs its pair added.
  int permission, capability;
} capabilityMap[] = {{VMemberDescr::permDelete, VMembersList::CanDelete},
                     {VMemberDescr::permRename, VMembersList::CanRename},
                     {VMemberDescr::permRestack, VMembersList::CanRestack},
                     {VMemberDescr::permDerive, VMembersList::CanDerive},
                     {VMemberDescr::permVariant, VMembersList::CanVariant},
                     {VMemberDescr::permInstantiate, VMembersList::CanInstantiate},
                     {VMemberDescr::permOverride, VMembersList::CanOverride},
                     {VMemberDescr::permOpen, VMembersList::CanOpen},
                     {VMemberDescr::permEnter, VMembersList::CanEnter},
                     {VMemberDescr::permCopy, VMembersList::CanCopy}};

// The engine's drop mode of a paste mode.
int DropMode(int mode) {
  // A mode other than derive, variant or instance ends as a copy.
  return mode == VMembersList::PasteDerive    ? VMembersEnumIfc::dmDerive
         : mode == VMembersList::PasteVariant ? VMembersEnumIfc::dmVariant
         : mode == VMembersList::PasteInstance ? VMembersEnumIfc::dmInstantiate
                                               : VMembersEnumIfc::dmCopy;
}

// Null while there is no application; callers test the result and either give up or go on with an
// empty area.
VMainFrame* Frame() {
  VApplication* app = VApplication::Instance();
  return app ? app->GetMainFrame() : nullptr;
}
}  // namespace

// The list starts without a model: OnAttach sets the shell pointers. Both info and search may be
// null, and each use of them is guarded.
VMembersListEx::VMembersListEx(VShortInfo* info, VSearchEdit* search, QWidget* parent)
    : VMembersList(parent), info_(info), search_(search) {
  setObjectName(QStringLiteral("VMembersListEx"));
}

VMembersListEx::~VMembersListEx() {
  // Rows and shells go quietly: no model call from a list being destroyed.
  ++updating_;
}

// The shell answers for the selection as a whole. With permDelete and permCopy set the result is
// CanDelete | CanCopy; without a shell it is 0, which permits nothing.
int VMembersListEx::GetCapabilities() {
  if (!select_) return 0;
  const int permissions = select_->GetPermissions();
  int capabilities = 0;
  for (const auto& m : capabilityMap)
    if (permissions & m.permission) capabilities |= m.capability;
  return capabilities;
}

// Runs a command on the given shell, or on the list's own when none is given. RemoveCourierMembers
// needs the parameter because its shell may no longer be the one the list shows. False means there
// was no shell, the command returned zero or it threw.
bool VMembersListEx::Execute(VCmd* cmd, VShell* shell) {
  if (!shell) shell = shell_;
  if (!shell) {
    // Callers pass a fresh command and forget it, so without a shell to take it, it has to be
    // deleted here.
    delete cmd;
    return false;
  }
  try {
    return shell->Cmd(cmd) != 0;
  } catch (const VException& e) {
    // The engine logs what a command could not do; an unhandled one ends here.
    if (VLogSink::TheLog) VLogSink::TheLog->Add(new VLogFatalError(e), 0);
    return false;
  }
}

void VMembersListEx::CopyMemberToCourier(const VString& name, VCourier* courier) {
  if (members_) members_->CopyToCourier(name, courier);
}

void VMembersListEx::CopySelectionToCourier(VCourier* courier) {
  if (select_) select_->CopyToCourier(courier);
}

bool VMembersListEx::CanDropFiles(const VFiles& files) {
  // CanPaste takes a non-const pointer, hence the cast.
  return members_ && members_->CanPaste(const_cast<VFiles*>(&files));
}

bool VMembersListEx::CanDropCourier(VCourier* courier, int mode) {
  return members_ && members_->CanPaste(courier, DropMode(mode));
}

bool VMembersListEx::DropFilesHere(const VFiles& files) {
  // The member count is one past the highest order. Since Rebuild lists the highest order first,
  // that end of the enumeration is the top of the list.
  return members_ && Execute(new VMembersEnumIfc::VPasteFiles(files, members_->GetMembersCount()));
}

bool VMembersListEx::PasteCourier(VCourier* courier, int mode) {
  if (!members_) return false;
  VMainFrame* frame = Frame();
  // The command gets the part of the composer that is in view; without a main frame it gets an
  // empty rectangle.
  return Execute(new VMembersEnumIfc::VPasteCourier(*courier, members_->GetMembersCount(), DropMode(mode),
                                                   frame ? frame->GetVisibleComposerArea() : VRect()));
}

// Serves both ends of a drag. Called without a shell, it focuses the list's current one and
// returns it, or null when detached. Called with a shell, it removes the members that were moved
// away from there, drops the focus and returns the same shell.
VShell* VMembersListEx::RemoveCourierMembers(VShell* shell, bool moved, VCourier* courier) {
  if (!shell) {
    if (shell_) shell_->Focus(1);
    return shell_;
  }
  // After a copy moved is false and the source keeps its members; only the focus is given back.
  if (moved && courier) {
    // The members that travelled, not the selection: a hover during the drag
    // may have changed that.
    const VStringVector names = courier->GetNames();
    if (names.GetSize() == 1) {
      Execute(new VMembersEnumIfc::VRemoveMember(names.Get(0)), shell);
    } else if (names.GetSize() > 1) {
      // Several removals become children of one command, so the shell receives them in a single
      // Execute rather than one by one.
      auto* all = new VCmd;
      for (int i = 0; i < names.GetSize(); ++i) all->Add(new VMembersEnumIfc::VRemoveMember(names.Get(i)));
      Execute(all, shell);
    }
  }
  shell->Focus(0);
  return shell;
}

void VMembersListEx::Select(const VString& name, bool on) {
  if (!select_) return;
  if (on)
    select_->Select(name, 0);
  else
    select_->Deselect(name);
}

void VMembersListEx::SelectAll(bool on) {
  if (!select_) return;
  if (on)
    select_->SelectAll();
  else
    select_->DeselectAll();
}

void VMembersListEx::DeleteSelection() {
  // The command carries no member name here, unlike the removals by name in RemoveCourierMembers.
  if (members_) Execute(new VMembersEnumIfc::VRemoveMember(VString()));
}

void VMembersListEx::RestackSelection(int how) {
  // The parameter how is an index into this table: 0 passes 1, 1 passes -1, and 2 and 3 pass the
  // engine's codes for the two extremes. Other values do nothing.
  static const int distances[] = {1, -1, VMembersEnumIfc::roTopMost, VMembersEnumIfc::roBackMost};
  if (members_ && how >= 0 && how < 4) Execute(new VMembersEnumIfc::VRestackMember(distances[how]));
}

void VMembersListEx::RenameMember(const VString& oldName, const VString& newName, int refactor) {
  if (members_) Execute(new VMembersEnumIfc::VRenameMember(oldName, newName, refactor));
}

// Finds the one member a rename would apply to, or an empty name when there is none. With Color,
// OnGetColor and OnSetColor selected it is Color; with a second property or an unrelated method
// among them it is empty. A null shell also gives an empty name.
VString VMembersListEx::FindRenameTarget(VSelectShellIfc* select, VMembersEnumIfc* members) {
  if (!select || !members) return VString();
  const int count = select->GetSelectedCount();
  if (count == 1) return select->GetSelectedName(0);
  // A property comes from the gallery selected with its accessors, which
  // follow its name.
  VString property;
  // The property has to be known before its accessors can be checked, as they may come earlier in
  // the selection. That is why there are two passes; the first gives up at a second property.
  for (int i = 0; i < count; ++i) {
    const VString name = select->GetSelectedName(i);
    if (members->GetMemberDescr(name).kind != IdPROP) continue;
    if (property.Length() > 0) return VString();
    property = name;
  }
  if (property.Length() == 0) return VString();
  for (int i = 0; i < count; ++i) {
    const VString name = select->GetSelectedName(i);
    if (name == property) continue;
    // Kind and name must both fit: a method merely called OnGetColor, or an onget of another
    // property, makes the selection ambiguous.
    const int kind = members->GetMemberDescr(name).kind;
    const bool accessor = (kind == IdONGE && name == VString(u"OnGet") + property) ||
                          (kind == IdONSE && name == VString(u"OnSet") + property);
    if (!accessor) return VString();
  }
  return property;
}

// Null arguments are fine, since FindRenameTarget then returns an empty name and select is not
// touched.
bool VMembersListEx::MayRename(VSelectShellIfc* select, VMembersEnumIfc* members) {
  const VString target = FindRenameTarget(select, members);
  if (target.Length() == 0) return false;
  // One member: what the selection permits; a property with its accessors:
  // what the property permits, the accessors following it.
  if (select->GetSelectedCount() == 1) return select->GetPermissions() & VMemberDescr::permRename;
  return members->GetMemberDescr(target).permissions & VMemberDescr::permRename;
}

VString VMembersListEx::GetRenameTarget() { return FindRenameTarget(select_, members_); }

bool VMembersListEx::CanRenameTarget() { return MayRename(select_, members_); }

// Tells the user why a rename did not start, both in the log and through the application. An empty
// name, as FindRenameTarget returns for an ambiguous selection, picks the text about several
// members. An inherited member gets the text naming its origin, and the general text stays for the
// rest.
void VMembersListEx::RefuseRename(const VString& name) {
  if (!members_ || !shell_) return;
  VString text = MsgRenameKept.Format(name);
  VLocator* locator = nullptr;
  if (name.Length() == 0) {
    text = MsgRenameSeveral.Format(VString::Int(select_ ? select_->GetSelectedCount() : 0));
  } else if (members_->GetMemberDescr(name).state & VMemberDescr::mdInherited) {
    // GetAncestor gives the path of the member where it is inherited from; Descend then takes the
    // last part off and leaves the entity that holds it. If no owner remains, the general text and
    // the null locator stay.
    auto* ancestors = FindShellIfc<VAncestorsEnumIfc>(shell_);
    const VPath member = ancestors ? ancestors->GetAncestor(name) : VPath();
    VPath owner = member;
    owner.Descend();
    // The log leads to the member where it can be renamed.
    if (owner.Length() > 0) {
      text = MsgRenameInherited.Format(name, owner);
      locator = new VPathLocator(member);
    }
  }
  shell_->LogError(text, locator);
  if (VApplication* app = VApplication::Instance()) app->ShowRefusal(ToQString(text));
}

// Returns a text only if the rule of the last profile is what stops the deletion. An empty result
// therefore does not mean that deleting is permitted: another permission may be missing, and this
// method stays silent about it.
VString VMembersListEx::FindDeleteRefusal(VSelectShellIfc* select, VMembersEnumIfc* members, bool cut) {
  if (!select || !members) return VString();
  const int selected = select->GetSelectedCount();
  if (selected == 0 || (select->GetPermissions() & VMemberDescr::permDelete)) return VString();
  // All bits are set in -1, so after the loop permitted holds just the permissions that the
  // selected members have in common.
  int permitted = -1, chosen = 0;
  VString profile;
  for (int i = 0; i < selected; ++i) {
    const VMemberDescr descr = members->GetMemberDescr(select->GetSelectedName(i));
    permitted &= descr.permissions;
    // The counter is tested before it grows, so the name kept is that of the first selected
    // profile while later ones are still counted.
    if (descr.kind == IdPROF && chosen++ == 0) profile = descr.name;
  }
  // Cutting needs the copy permission on top. If some member lacks a needed bit by itself, the
  // profiles are not the reason; the same holds when no profile is selected.
  const int needed = VMemberDescr::permDelete | (cut ? VMemberDescr::permCopy : 0);
  if ((permitted & needed) != needed || chosen == 0) return VString();
  int profiles = 0;
  for (int i = 0; i < members->GetMembersCount(); ++i) profiles += members->GetMemberDescr(i).kind == IdPROF;
  // With two profiles and one selected, 1 < 2 and one would remain, so the refusal has another
  // cause. With both selected, 2 < 2 fails and the text is made.
  if (chosen < profiles) return VString();
  const VString verb = cut ? VString(u"cut") : VString(u"delete");
  return selected == 1 ? MsgDeleteOnlyProfile.Format(verb, profile)
                       : MsgDeleteEveryProfile.Format(verb, VString::Int(selected), profile);
}

// True means the refusal was logged and shown, so the user already has an answer. It is logged as
// information, whereas a refused rename is logged as an error.
bool VMembersListEx::RefuseDelete(bool cut) {
  const VString text = FindDeleteRefusal(select_, members_, cut);
  if (text.Length() == 0 || !shell_) return false;
  shell_->LogInformation(text);
  if (VApplication* app = VApplication::Instance()) app->ShowRefusal(ToQString(text));
  return true;
}

void VMembersListEx::OverrideMember(const VString& name) {
  VMainFrame* frame = Frame();
  if (members_) Execute(new VMembersEnumIfc::VOverrideMember(name, frame ? frame->GetVisibleComposerArea() : VRect()));
}

// Opens the member of the first selected row only, however many are selected.
void VMembersListEx::OpenMember(int flag) {
  const int first = FirstSelectedRow();
  VMainFrame* frame = Frame();
  if (!members_ || first < 0 || !frame) return;
  const VString name = GetRow(first)->name;
  const VMemberDescr descr = members_->GetMemberDescr(name);
  // These two kinds are edited through an attribute, Text or Caption. The session is sent to that
  // attribute and the editor linked to the inspector, instead of navigating to the member's
  // content.
  if (descr.kind == IdNOLE || descr.kind == IdNOGR) {
    const VPath attr(descr.kind == IdNOLE ? u"Text" : u"Caption");
    VPathLocator locator(attr.AbsoluteTo(members_->GetEntityPath(name)));
    if (VSession* session = frame->GetSession()) session->Locate(&locator);
    frame->LinkEditorToInspector(true, true);
    return;
  }
  frame->NavigateTo(members_->GetContent(name), flag != 0);
}

void VMembersListEx::ShowDescription(int row) {
  // The row often comes straight from FindRow and may be -1; when GetRow finds nothing, the
  // current description stays.
  if (const VMemberRow* shown = GetRow(row)) Describe(shown->name);
}

// Shows a member in the info pane under its name. OnEvent later compares that title with member
// names to learn whose description is on show. An empty name clears the pane.
void VMembersListEx::Describe(const VString& name) {
  if (!info_ || !members_) return;
  if (name.Length() == 0) {
    info_->SetText(VString(), VString());
    return;
  }
  const bool internal = members_->GetMemberDescr(name).state & VMemberDescr::mdInternal;
  info_->SetText(name, internal ? MsgInternal.Format(name) : members_->GetMemberComment(name));
}

VString VMembersListEx::GetFirstSelected() {
  return select_ && select_->GetSelectedCount() > 0 ? select_->GetSelectedName(0) : VString();
}

int VMembersListEx::FindOrder(const VString& name) { return members_ ? members_->FindMember(name) : -1; }

// Builds a complete row from a descriptor. Order and selection are not in the descriptor and are
// asked from the shells, so a row is only as fresh as the moment it was made.
VMemberRow VMembersListEx::MakeRow(const VMemberDescr& descr) {
  VMemberRow row;
  row.name = descr.name;
  row.kindType = GetEntityIdText(descr.kind) + u" " + descr.type;
  row.order = members_ ? members_->FindMember(descr.name) : -1;
  row.icon = VToons::Get().FindToon(GetEntityIdText(descr.kind), descr.iconType, VString());
  const struct {
    int state, flag;
  } states[] = {{VMemberDescr::mdInherited, RowInherited}, {VMemberDescr::mdOverriden, RowOverridden},
                {VMemberDescr::mdCoreView, RowCoreView},   {VMemberDescr::mdError, RowError},
                {VMemberDescr::mdInternal, RowInternal}};
  for (const auto& s : states)
    if (descr.state & s.state) row.flags |= s.flag;
  // The enumeration has no place for this member, as can happen for the extra one that Rebuild
  // adds.
  if (row.order == -1) row.flags |= RowNotEnumerated;
  if (select_ && select_->IsSelected(descr.name)) row.flags |= RowSelected;
  return row;
}

// Builds all rows anew. Without a filter they run from the highest order down, so three members
// appear as 2, 1, 0. With a filter the order plays no part, and OnEvent clears the filter before
// it shows changes of order.
void VMembersListEx::Rebuild() {
  if (!select_ || !members_) return;
  const int n = members_->GetMembersCount();
  // Index -1 asks for a member outside the numbering; an empty name means there is none.
  // Unfiltered, it takes the last row.
  const VMemberDescr extra = members_->GetMemberDescr(-1);
  std::vector<VMemberRow> rows;
  const VString& filter = GetFilter();
  if (filter.Length() == 0) {
    for (int i = n - 1; i >= 0; --i) rows.push_back(MakeRow(members_->GetMemberDescr(i)));
    if (extra.name.Length() > 0) rows.push_back(MakeRow(extra));
  } else {
    // Sorted by name in code-unit order.
    std::map<QString, VMemberRow> matching;
    for (int i = 0; i < n; ++i) {
      const VMemberDescr descr = members_->GetMemberDescr(i);
      if (MatchesFilter(filter, descr.name)) matching.emplace(ToQString(descr.name), MakeRow(descr));
    }
    if (extra.name.Length() > 0 && MatchesFilter(filter, extra.name))
      matching.emplace(ToQString(extra.name), MakeRow(extra));
    for (auto& [name, row] : matching) rows.push_back(row);
  }
  ReplaceRows(rows);
}

// Looks the row up by its old name but fills it from the new descriptor, so it serves renames as
// well as plain changes. A member that is not listed is skipped.
void VMembersListEx::RebuildRow(const VString& oldName, const VMemberDescr& descr) {
  const int index = FindRow(oldName);
  if (index >= 0) SetRow(index, MakeRow(descr));
}

// The filter is reset directly as well as through the field, which may be missing. Callers in
// OnEvent look up rows right afterwards and count on finding the unfiltered ones.
void VMembersListEx::ClearFilter() {
  if (search_) search_->Clear();
  SetFilter(VString());
}

// Turns engine notices into changes of single rows, so the whole list is rebuilt only on a general
// update or a change of filter. Inserts, renames and restacks under a filter clear it, because a
// sorted excerpt has no right place for them. Each event goes on to the base handler afterwards.
int VMembersListEx::OnEvent(VEvent* event) {
  if (auto* e = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event)) {
    if (e->phase == 1 && members_) RebuildRow(e->member, members_->GetMemberDescr(e->member));
  } else if (auto* e = dynamic_cast<VSelectShellIfc::VOnSelectMember*>(event)) {
    if (!e->followUp) {
      int index = FindRow(e->name);
      // The member was selected elsewhere and the filter hides it, so the filter gives way to
      // bring it into view.
      if (index < 0 && e->selected && GetFilter().Length() > 0) {
        ClearFilter();
        ShowDescription(FindRow(e->name));
      } else if (index >= 0) {
        VMemberRow row = *GetRow(index);
        if (e->selected) {
          row.flags |= RowSelected;
          SetRow(index, row);
          // While updating_ is raised, the list does not take the moved current item for a user's
          // choice and send it back to the model. NoUpdate leaves the selection of the Qt items
          // alone.
          ++updating_;
          setCurrentItem(topLevelItem(index), 0, QItemSelectionModel::NoUpdate);
          --updating_;
          ShowDescription(index);
        } else {
          row.flags &= ~RowSelected;
          SetRow(index, row);
        }
      }
      // Without a selection nothing is described; a deselected member gives
      // way to the next selected one.
      if (!e->selected && info_ && (GetFirstSelected().Length() == 0 || info_->GetTitle() == e->name))
        Describe(GetFirstSelected());
    }
  } else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event)) {
    if (e->entity) {
      const int index = FindRow(e->descr.name);
      // Any cover flag keeps the name listed: an undone override leaves the
      // inherited member behind as well as a deleted one does.
      const bool uncovered = e->cover != 0;
      if (uncovered)
        RebuildRow(e->descr.name, e->descr);
      else if (index >= 0)
        DeleteRow(index);
      // Each row stored its order when it was made, and a removal can shift the others.
      StartOrderTimer(false);
      // A member that is gone leaves no description behind; an uncovered
      // inherited one shows its own.
      if (info_ && info_->GetTitle() == e->descr.name) {
        if (uncovered)
          ShowDescription(FindRow(e->descr.name));
        else
          info_->SetText(VString(), VString());
      }
    }
  } else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRestackMember*>(event)) {
    if (GetFilter().Length() > 0)
      ClearFilter();
    else
      StartOrderTimer(true, e->descr.name);
  } else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event)) {
    if (GetFilter().Length() > 0) {
      ClearFilter();
    } else if ((e->cover & VMembersEnumIfc::coCovered) && FindRow(e->descr.name) >= 0) {
      RebuildRow(e->descr.name, e->descr);
    } else {
      VMemberRow row = MakeRow(e->descr);
      // MakeRow may have found the member selected already; the select notice is what marks the
      // row.
      row.flags &= ~RowSelected;
      // Turns an order into a row, counted from the top. With four rows, order 3 gives row 0,
      // order 1 gives row 2, and -1, not enumerated, gives 4, the end. A result below zero, such
      // as order 3 with three rows, becomes the top.
      InsertRow(std::max(0, GetRowCount() - row.order - 1), row);
      StartOrderTimer(false);
    }
    // An override that comes back (an undone delete) covers the inherited
    // member's description with its own.
    if (info_ && info_->GetTitle() == e->descr.name) Describe(e->descr.name);
  } else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event)) {
    if (GetFilter().Length() > 0)
      ClearFilter();
    else
      RebuildRow(e->name, e->descr);
    // The description of the renamed member goes on under its new name.
    if (info_ && info_->GetTitle() == e->name) ShowDescription(FindRow(e->descr.name));
  } else if (auto* e = dynamic_cast<VSelectShellIfc::VOnMarkMember*>(event)) {
    if (GetFilter().Length() > 0) ClearFilter();
    ScrollToRow(FindRow(e->name));
  } else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnPasteMembers*>(event)) {
    // Only the first pasted member is brought into view. Its name opens for editing if the list
    // has the focus, so a paste made elsewhere does not pull the typing over here.
    if (!e->mode && e->names && e->names->GetCount() > 0) {
      const int index = FindRow(e->names->GetString(0));
      ScrollToRow(index);
      if (hasFocus() && index >= 0) EditName(index);
    }
  } else if (dynamic_cast<VShell::VOnUpdate*>(event)) {
    Rebuild();
  }
  return ::VHandler::OnEvent(event);
}

// Answers the help request with keywords for the current selection. The event counts as handled
// even when there is nothing to add.
bool VMembersListEx::event(QEvent* event) {
  if (event->type() != static_cast<QEvent::Type>(HelpKeywordsEvent)) return VMembersList::event(event);
  VHelpKeywords* keywords = static_cast<VHelpKeywordsEvent*>(event)->GetKeywords();
  auto* select = dynamic_cast<VSelectShell*>(select_);
  if (!keywords || !select) return true;
  VString kind, framework, type;
  select->GetHelpContext(kind, framework, type);
  keywords->Add(framework);
  // A type with a scope, such as A::B, is put before the kind; otherwise the kind goes first.
  const bool qualified = ToQString(type).contains(QStringLiteral("::"));
  keywords->Add(qualified ? type : kind);
  keywords->Add(qualified ? kind : type);
  if (auto* entity = FindShellIfc<VEntityShell>(shell_)) {
    VString keyword, path;
    entity->GetHelpContext(keyword, path);
    keywords->Add(path);
  }
  return true;
}

// Both interfaces are looked up before Rebuild, which needs them and leaves the rows alone if
// either is missing.
void VMembersListEx::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  shell_ = dynamic_cast<VShell*>(owner);
  select_ = shell_ ? FindShellIfc<VSelectShellIfc>(shell_) : nullptr;
  members_ = shell_ ? FindShellIfc<VMembersEnumIfc>(shell_) : nullptr;
  Rebuild();
}

// Rows go first, while the model is still attached. The pointers are cleared before the search
// field, so anything its clearing sets off finds no model and Rebuild returns at once.
void VMembersListEx::OnDetach(::VHandler* owner) {
  if (shell_) ReplaceRows({});
  shell_ = nullptr;
  select_ = nullptr;
  members_ = nullptr;
  if (search_) search_->Clear();
  ::VHandler::OnDetach(owner);
}
