// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VProtoIfc.h"

#include "composer/VComposerEditor.h"

#include <algorithm>

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QTimerEvent>

#include "controls/DrawingHelpers.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "inspector/VMembersList.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VLogSink.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "panels/VToons.h"
#include "shells/VEntityShell.h"
#include "shells/VSelectShell.h"
#include "shells/VSession.h"

#include "model/AttrNames.h"
#include "operators/VConvert.h"
#include "shells/VAttrItem.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VClassShell.h"
#include "shells/VComposerShell.h"
#include "shells/VSetShell.h"
#include "shells/VSourceIfc.h"
#include "shells/VUnitShell.h"
#include "shells/VCore.h"
#include "shells/VMemberCmds.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VViews.h"

namespace {

// Open reads these three attributes from the view and SaveState writes them back. Both go through
// the same constants, so a changed spelling here would orphan the values already saved with a
// view.
const VString ZoomAttr(u"zoom"), ScrollAttr(u"scrollTo"), WireAttr(u"enableWireMode");

// One factory per view class that a composer shows.
VComposerEditor::VMetaClass classMeta(u"class"), enumMeta(u"enum"), profileMeta(u"profile"),
    rootMeta(VView::RootViewClass), setMeta(u"set"), unitMeta(u"unit"), vclassMeta(u"vclass");

}  // namespace

// Each factory above yields the same editor type whichever view class it stands for. What sets one
// composed thing apart from another is found out later in OnAttach, by asking the shell which
// interfaces it has.
VEditor* VComposerEditor::VMetaClass::CreateEditor() { return new VComposerEditor; }

VComposerEditor::VComposerEditor() = default;

VComposerEditor::~VComposerEditor() {
  // The states still ask the model while they leave.
  DestroyWindow();
  // attached_ goes null in OnDetach, so an editor that never attached, or has been detached
  // already, has nothing to undo here. The order is the same as in Close: window first, then the
  // shell.
  if (attached_) attached_->Detach(this);
}

// Translates member permissions into the capability bits that GetCapabilities returns. Bit 0x10 is
// missing from the table because it depends on the prototype, not on a permission. With permDelete
// and permCopy granted and a valid prototype the result is 0x10 | 0x1 | 0x2 = 0x13; with an
// invalid prototype it is 0x3.
int VComposerEditor::MapCapabilities(int permissions, bool protoValid) {
  static const struct {
    int bit, permission;
  } map[] = {{0x1, VMemberDescr::permDelete},      {0x2, VMemberDescr::permCopy},
             {0x4, VMemberDescr::permRestack},     {0x8, VMemberDescr::permReshape},
             {0x20, VMemberDescr::permDerive},     {0x40, VMemberDescr::permVariant},
             {0x80, VMemberDescr::permInstantiate}, {0x100, VMemberDescr::permOpen},
             {0x200, VMemberDescr::permEnter},     {0x400, VMemberDescr::permRename}};
  int bits = protoValid ? 0x10 : 0;
  for (const auto& m : map)
    if (permissions & m.permission) bits |= m.bit;
  return bits;
}

// ---- editor

bool VComposerEditor::Create(QWidget* parent, const QRect& rect, VView* v) {
  // QRect::right() and bottom() name the last pixel inside, while VRect takes the edge after it,
  // hence the + 1. A QRect at 10,20 sized 300 by 200 has right() 309 and bottom() 219 and is
  // passed on as 10, 20, 310, 220.
  if (!v || !VComposer::Create(parent, VRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1)))
    return false;
  // The view is stored once the window exists. After a failed Create it stays unset, and Open and
  // SaveState then return without doing anything.
  view = v;
  return true;
}

void VComposerEditor::Close() {
  DestroyWindow();
  if (attached_) attached_->Detach(this);
  // From here on SaveState does nothing, so zoom and scroll position must be saved before the
  // editor is closed.
  view = nullptr;
}

void VComposerEditor::Open() {
  if (!view) return;
  // A view without saved attributes opens at zoom 1, with outline mode off and scrolled to -7,-7.
  // Zoom is set before scrolling because the scroll position counts in zoomed units, as the
  // subtraction in InvalidateCanvas shows.
  SetZoom(view->attrs.GetFloat(ZoomAttr, 1.0f));
  SetOutlineMode(view->attrs.GetBool(WireAttr, 0) != 0);
  ScrollTo(view->attrs.GetPoint(ScrollAttr, VPoint(-7, -7)), false);
  SetGridShown(true);
  SetGridSize(10);
  // A provisional value: OnAttach replaces it with the real answer of the prototype interface.
  SetPrototypeValid(true);
  // The editor attaches to the main shell, not to the view's own one. The test of attached_ keeps
  // a second Open from attaching the same handler twice.
  if (VShell* shell = view->GetShell(); shell && !attached_) shell->GetMainShell()->Attach(this);
}

void VComposerEditor::SaveState() {
  if (!view) return;
  view->attrs.SetFloat(ZoomAttr, GetZoom());
  view->attrs.SetPoint(ScrollAttr, GetScrollPosition());
  view->attrs.SetBool(WireAttr, IsOutlineMode());
}

void VComposerEditor::SetPosition(const QRect& rect) { setGeometry(rect); }

void VComposerEditor::Activate() {
  raise();
  setFocus(Qt::OtherFocusReason);
}

void VComposerEditor::Hide() { hide(); }

// ---- handler

void VComposerEditor::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  // All the shell pointers are set here and cleared in OnDetach; the editor does not own them. An
  // owner that is a shell but not a composer shell fills attached_ alone and leaves the rest null,
  // which is why nearly every model method below tests its pointer and falls back to a neutral
  // result.
  attached_ = dynamic_cast<VShell*>(owner);
  composerShell = dynamic_cast<VComposerShell*>(owner);
  selectIfc = composerShell ? FindShellIfc<VSelectShellIfc>(composerShell) : nullptr;
  protoIfc = composerShell ? FindShellIfc<VProtoIfc>(composerShell) : nullptr;
  ancestorsIfc = composerShell ? FindShellIfc<VAncestorsEnumIfc>(composerShell) : nullptr;
  // Decides whether CmdUnit is enabled in Navigate: the shell must offer a class, enum or set
  // interface.
  unitNavigable = composerShell && (FindShellIfc<VClassShell>(composerShell) || FindShellIfc<VEnumShell>(composerShell) ||
                                    FindShellIfc<VSetShell>(composerShell));
  SetPrototypeValid(protoIfc && protoIfc->IsValid());
  viewport()->update();
  // A repeated attach must not leave two timers running, since one id is remembered and the other
  // could no longer be stopped. An id of 0 means no timer.
  if (garbageTimer_) killTimer(garbageTimer_);
  garbageTimer_ = startTimer(GarbagePeriod);
}

void VComposerEditor::OnDetach(::VHandler* owner) {
  // The timer stops before the pointers are cleared, and the pointers are cleared before the base
  // class runs, so nothing called from there can reach the departing shell through this editor.
  if (garbageTimer_) killTimer(garbageTimer_);
  garbageTimer_ = 0;
  attached_ = nullptr;
  composerShell = nullptr;
  selectIfc = nullptr;
  protoIfc = nullptr;
  ancestorsIfc = nullptr;
  unitNavigable = 0;
  ::VHandler::OnDetach(owner);
}

// ---- commands

bool VComposerEditor::OnCommand(int id) {
  // Navigate answers true for its own ids even when the command is disabled or there is no frame,
  // so such a command ends here and does not reach the base class.
  if (bool enabled = false; Navigate(id, true, enabled)) return true;
  // Ids in this range stand for rows of the members popup: CmdFirstMember + 2 means
  // popupMembers.Get(2). The list is the one FindPopupMembers filled last, so it has to stay
  // untouched between showing the menu and receiving the command.
  if (id >= CmdFirstMember && id < CmdFirstMember + MaxPopupMembers) {
    VMembersEnumIfc* members = Members();
    const int i = id - CmdFirstMember;
    // An id in the range but beyond the current list is swallowed, not passed on.
    if (!members || !selectIfc || i >= popupMembers.GetSize()) return true;
    const VString name = members->GetMemberDescr(popupMembers.Get(i)).name;
    // Without Shift the selection is emptied first, so the test below finds the member unselected
    // and the click selects it alone. With Shift the other members stay selected and this one is
    // toggled.
    if (!IsKeyDown(KeyShift)) selectIfc->DeselectAll();
    if (selectIfc->IsSelected(name))
      selectIfc->Deselect(name);
    else
      selectIfc->Select(name, 1);
    return true;
  }
  if ((id == CmdUndo || id == CmdRedo) && composerShell) {
    // While a mouse operation or other state is in progress the command is consumed without
    // effect, which matches the disabled item that OnUpdateCommand shows.
    if (!IsIdle()) return true;
    if (id == CmdUndo)
      composerShell->Undo();
    else
      composerShell->Redo();
    return true;
  }
  return VComposer::OnCommand(id);
}

bool VComposerEditor::OnUpdateCommand(VCmdUI& ui) {
  if (bool enabled = false; Navigate(ui.GetId(), false, enabled)) {
    ui.Enable(enabled);
    return true;
  }
  if (ui.GetId() >= CmdFirstMember && ui.GetId() < CmdFirstMember + MaxPopupMembers) {
    const int i = ui.GetId() - CmdFirstMember;
    VMembersEnumIfc* members = Members();
    ui.Enable(true);
    // The check mark mirrors the selection. The index is tested before Get, because an id may lie
    // in the range while the list is shorter.
    ui.SetCheck(members && selectIfc && i < popupMembers.GetSize() &&
                selectIfc->IsSelected(members->GetMemberDescr(popupMembers.Get(i)).name));
    return true;
  }
  // Unlike OnCommand, this answers for undo and redo even without a composer shell, and then shows
  // them disabled.
  if (ui.GetId() == CmdUndo || ui.GetId() == CmdRedo) {
    const bool can = composerShell && (ui.GetId() == CmdUndo ? composerShell->CanUndo() : composerShell->CanRedo());
    ui.Enable(can && IsIdle());
    return true;
  }
  return VComposer::OnUpdateCommand(ui);
}

// ---- model

int VComposerEditor::GetCapabilities() {
  // Without a composer shell not even the prototype bit is reported.
  if (!composerShell) return 0;
  return MapCapabilities(selectIfc ? selectIfc->GetPermissions() : 0, protoIfc && protoIfc->IsValid());
}

void VComposerEditor::SelectAll(bool all) {
  if (!selectIfc) return;
  if (all)
    selectIfc->SelectAll();
  else
    selectIfc->DeselectAll();
}

void VComposerEditor::SelectInRect(const VRect& rect, bool exclusive) {
  if (composerShell) composerShell->Toggle(rect, Workspace, Workspace, exclusive);
}

void VComposerEditor::SelectAt(const VPoint& point, bool exclusive) {
  if (composerShell) composerShell->Toggle(point, Workspace, Workspace, exclusive);
}

void VComposerEditor::MoveSelectionBy(const VPoint& delta) {
  if (!composerShell) return;
  // A move is a scaling onto a rectangle of the same size. An outline of 10,10,50,30 moved by 5,0
  // maps onto 15,10,55,30. ScaleSelectionBy works the same way but adds the delta to the bottom
  // right corner alone, so the same numbers give 10,10,55,30 and the selection grows from 40 to 45
  // wide.
  const VRect outline = composerShell->GetSelectionFrame().GetOutline();
  composerShell->ScaleSelection(outline, outline + delta);
}

void VComposerEditor::MovePoint(int index, const VPoint& point, int flag) {
  if (composerShell) composerShell->MovePoint(index, point, flag);
}

void VComposerEditor::MoveEdge(int index, const VPoint& from, const VPoint& to, int flag) {
  if (composerShell) composerShell->MoveEdge(index, from, to, flag);
}

void VComposerEditor::ScaleSelectionBy(const VPoint& delta) {
  if (!composerShell) return;
  const VRect outline = composerShell->GetSelectionFrame().GetOutline();
  composerShell->ScaleSelection(outline, VRect(outline.TopLeft(), outline.BottomRight() + delta));
}

bool VComposerEditor::CopySelectionToCourier(VCourier* courier) {
  return selectIfc && selectIfc->CopyToCourier(courier);
}

void VComposerEditor::NotifyFocus(bool flag) {
  if (composerShell) composerShell->Focus(!flag);
}

VPoint VComposerEditor::GetCanvasSize() {
  if (!protoIfc) return {};
  const VPoint size = protoIfc->GetBounds().GetSize();
  // Inverted bounds would give a negative size; each dimension is held at 0 or more.
  return {std::max(size.x, 0), std::max(size.y, 0)};
}

const VShape& VComposerEditor::GetSelectionShape() {
  // The method returns a reference, so the empty shape must outlive the call, and a local one
  // would dangle.
  static const VShape empty;
  return composerShell ? composerShell->GetSelectionFrame() : empty;
}

void VComposerEditor::GetMemberCounts(int& total, int& selected) {
  VMembersEnumIfc* members = composerShell ? FindShellIfc<VMembersEnumIfc>(composerShell) : nullptr;
  total = members ? members->GetMembersCount() : 0;
  selected = selectIfc ? selectIfc->GetSelectedCount() : 0;
}

VCore* VComposerEditor::GetCore() { return attached_ ? FindShellIfc<VCore>(attached_) : nullptr; }

bool VComposerEditor::AreBricksSelected() { return selectIfc && selectIfc->AreBricksSelected(); }

void VComposerEditor::InitSnaps(int flag) {
  if (composerShell) composerShell->InitSnaps(flag);
}

void VComposerEditor::DoneSnaps() {
  if (composerShell) composerShell->DoneSnaps();
}

VPoint VComposerEditor::GetSnapOffset(const VShape& shape, int distance) {
  return composerShell ? composerShell->GetSnapOffset(shape, distance) : VPoint();
}

bool VComposerEditor::IsHorzSnapPos(int x) { return composerShell && composerShell->IsHorzSnapPos(x); }

bool VComposerEditor::IsVertSnapPos(int y) { return composerShell && composerShell->IsVertSnapPos(y); }

// ---- member commands

VMembersEnumIfc* VComposerEditor::Members() const {
  return composerShell ? FindShellIfc<VMembersEnumIfc>(composerShell) : nullptr;
}

bool VComposerEditor::Execute(VCmd* cmd) {
  // Execute takes over the command: callers pass a fresh one and must not touch it afterwards.
  // With no shell to hand it to, it is deleted here, which lets callers skip their own cleanup.
  // The result is false when the shell's Cmd returns 0.
  if (!composerShell) {
    delete cmd;
    return false;
  }
  return composerShell->Cmd(cmd) != 0;
}

int VComposerEditor::PasteMode(int mode) {
  // Translates the drag and paste mode numbers into the paste modes of the members interface. A
  // number not listed here, 0 included, means a plain copy.
  switch (mode) {
    case 16: return VMembersEnumIfc::dmDerive;
    case 32: return VMembersEnumIfc::dmVariant;
    case 64: return VMembersEnumIfc::dmInstantiate;
    default: return VMembersEnumIfc::dmCopy;
  }
}

bool VComposerEditor::CanDropCourier(VCourier* courier, int mode) {
  VMembersEnumIfc* members = Members();
  return members && courier && members->CanPaste(courier, PasteMode(mode));
}

bool VComposerEditor::DropCourier(const VPoint& point, VCourier* courier, int mode) {
  VMembersEnumIfc* members = Members();
  if (!members || !courier) return false;
  // A failed paste answers none, so that a moving source keeps its members.
  if (!Execute(new VMembersEnumIfc::VPasteCourier(*courier, members->GetMembersCount(), PasteMode(mode), point)))
    return false;
  // Focus is taken before the code is opened, because OpenDroppedCode merely queues its work and
  // the Editor then opens after this window was activated.
  TakeDropFocus();
  OpenDroppedCode();
  return true;
}

// The first text takes the member's kind and name, then the target's kind and path; the second
// replaces the first two with a count. The three reasons begin with a space because RefuseDrop
// appends them directly to one of these sentences.
const VString VComposerEditor::MsgRefusedMember{u"The %0 '%1' can not be added to the %2 '%3'."};
const VString VComposerEditor::MsgRefusedMembers{u"The %0 members dragged here can not be added to the %1 '%2'."};
const VString VComposerEditor::MsgUnitOnly{u" Members of this kind can be added to a 'unit' only."};
const VString VComposerEditor::MsgClassOnly{u" Members of this kind can be added to a 'class' only."};
const VString VComposerEditor::MsgUnitOrClassOnly{u" Members of this kind can be added to a 'unit' or a 'class' only."};

void VComposerEditor::RefuseDrop(VCourier* courier, int mode) {
  VMembersEnumIfc* members = Members();
  VCore* core = GetCore();
  if (!members || !courier || !core) return;
  const VString kind = GetEntityIdText(members->GetEnumEntityId());
  const VString target = kind.Length() ? kind : VString(u"project");
  VString path = core->GetPath();
  // The project's root has no path: it goes by the name of its file.
  if (path.Length() == 0)
    if (VStorage* storage = core->GetStorage()) path = storage->GetProjectFile().GetFileName();
  const VStringVector& names = courier->GetNames();
  VString text;
  // The detailed text needs exactly one name and one content entry, since it reads element 0 of
  // both lists. In other cases the message gives the number of names.
  if (names.GetSize() == 1 && courier->GetContent().GetSize() == 1) {
    text = MsgRefusedMember.Format(GetEntityIdText(courier->GetContent().Get(0)), names.Get(0), target, path);
  } else {
    text = MsgRefusedMembers.Format(VString::Int(names.GetSize()), target, path);
  }
  // Constants and resources go into a unit, methods into a class, objects
  // into either: the reason names the places other than this one.
  const int targetId = members->GetEnumEntityId();
  // A place is suggested if it would take these members and is not already the kind that has just
  // refused them. For members that both a unit and a class accept, a refusal by a class leaves
  // toClass false and toUnit true, so the text ends with MsgUnitOnly. If neither flag is set, no
  // reason is added.
  const bool toUnit = targetId != IdUNIT && VUnitShell::TakesKinds(courier, PasteMode(mode));
  const bool toClass = targetId != IdCLAS && targetId != IdVCLA && VClassShell::TakesKinds(courier, PasteMode(mode));
  if (toUnit || toClass) text += toUnit ? (toClass ? MsgUnitOrClassOnly : MsgUnitOnly) : MsgClassOnly;
  if (VLogSink::TheLog) VLogSink::TheLog->Add(new VLogInformation(text), 0);
  if (VApplication* app = VApplication::Instance()) app->ShowRefusal(ToQString(text));
  TakeDropFocus();
}

bool VComposerEditor::RefuseDelete(bool cut) {
  // True means the deletion is refused and the user has been told, so the caller must stop. An
  // empty text means there is no objection.
  const VString text = VMembersListEx::FindDeleteRefusal(selectIfc, Members(), cut);
  if (text.Length() == 0 || !composerShell) return false;
  composerShell->LogInformation(text);
  if (VApplication* app = VApplication::Instance()) app->ShowRefusal(ToQString(text));
  return true;
}

void VComposerEditor::TakeDropFocus() {
  // The drag's source still has the keyboard: F2, Delete and Ctrl+Z are
  // meant for the members just dropped here, which the paste selected.
  activateWindow();
  Activate();
}

void VComposerEditor::OpenDroppedCode() {
  VMembersEnumIfc* members = Members();
  // Relies on the paste having selected what it added. With several members selected it would be
  // unclear which one to open, so nothing opens.
  if (!members || !selectIfc || selectIfc->GetSelectedCount() != 1) return;
  static const int codeKinds[] = {IdMETH, IdSLOT, IdONGE, IdONSE, IdINLI};
  const int kind = members->GetMemberDescr(selectIfc->GetSelectedName(0)).kind;
  if (std::find(std::begin(codeKinds), std::end(codeKinds), kind) == std::end(codeKinds)) return;
  // A new piece of code is written next: it opens in the Editor once the
  // drop has ended, while the pasted member is still the one selected.
  const VString name = selectIfc->GetSelectedName(0);
  // The delay of 0 runs the lambda from the event loop. Passing this as context cancels it if the
  // editor is destroyed first. The name is captured by value and everything is tested again,
  // because the selection or the shell may have changed by then.
  QTimer::singleShot(0, this, [this, name] {
    if (selectIfc && selectIfc->GetSelectedCount() == 1 && selectIfc->GetSelectedName(0) == name) OpenMember(1);
  });
}

bool VComposerEditor::PasteCourier(VCourier* courier, int mode) {
  VMembersEnumIfc* members = Members();
  if (!members || !courier) return false;
  // A paste has no drop point, so the visible area is passed to place the members. Unlike
  // DropCourier, this neither takes the focus nor opens code.
  return Execute(
      new VMembersEnumIfc::VPasteCourier(*courier, members->GetMembersCount(), PasteMode(mode), GetVisibleArea()));
}

void VComposerEditor::RemoveCourierMembers(VCourier* courier) {
  if (!composerShell || !courier) return;
  const VStringVector& names = courier->GetNames();
  // Courier names may carry their scopes, while the removal wants the member's own name. For
  // Unit1.Form1 the last dot is at 5 and the length is 11, so Right(5) gives Form1. A name without
  // a dot is used whole.
  auto lastScope = [](const VString& name) {
    const int dot = name.FindLast(u'.');
    return dot < 0 ? name : name.Right(name.Length() - dot - 1);
  };
  if (names.GetSize() == 1) {
    Execute(new VMembersEnumIfc::VRemoveMember(lastScope(names.Get(0))));
  } else if (names.GetSize() > 1) {
    // Several removals are gathered in one compound, so the shell receives a single command for
    // the whole courier. An empty courier executes nothing.
    auto* compound = new VCmd;
    for (int i = 0; i < names.GetSize(); ++i) compound->Add(new VMembersEnumIfc::VRemoveMember(lastScope(names.Get(i))));
    Execute(compound);
  }
}

void VComposerEditor::DeleteSelection() {
  // The selection shell spreads a nameless removal over the selection.
  if (composerShell) Execute(new VMembersEnumIfc::VRemoveMember(VString()));
}

void VComposerEditor::RestackSelection(int how) {
  // Indexed by how: 0 moves one step up, 1 one step down, 2 and 3 go to the extremes. The range
  // test on the next line keeps other values away from the array.
  static const int distances[] = {1, -1, VMembersEnumIfc::roTopMost, VMembersEnumIfc::roBackMost};
  if (composerShell && how >= 0 && how < 4) Execute(new VMembersEnumIfc::VRestackMember(distances[how]));
}

// ---- events

void VComposerEditor::InvalidateCanvas(const VRect& rect, int margin) {
  // Converts from canvas to screen units, then subtracts the scroll offset to get viewport
  // coordinates. The margin is added last, so it is the same number of pixels at any zoom. If the
  // converted rectangle is 200,100,260,140 with scroll 150,50 and margin 10, the repaint covers
  // 40,40 with a size of 80 by 60.
  VRect r = ToScreen(rect) - GetScrollPosition();
  r.Grow({margin, margin});
  viewport()->update(QRect(r.left, r.top, r.Width(), r.Height()));
}

int VComposerEditor::OnEvent(VEvent* event) {
  // The first cast that succeeds decides, so an event type derived from another one in this chain
  // has to be tested before its base. Whatever matched, the event still goes on to the base
  // handler at the end.
  if (auto* frame = dynamic_cast<VComposerShellIfc::VOnUpdateFrame*>(event)) {
    InvalidateCanvas(frame->area, 10);
    // A new selection frame starts from a fresh idle state.
    ResetState();
  } else if (auto* area = dynamic_cast<VComposerShellIfc::VOnUpdateArea*>(event)) {
    InvalidateCanvas(area->area, 0);
  } else if (auto* picture = dynamic_cast<VProtoIfc::VOnUpdateArea*>(event)) {
    InvalidateCanvas(picture->area, 10);
  } else if (auto* bounds = dynamic_cast<VProtoIfc::VOnUpdateBounds*>(event)) {
    InvalidateCanvas(VRect(VPoint(), bounds->bounds.GetSize()), 10);
  } else if (dynamic_cast<VShell::VOnUpdate*>(event)) {
    // Validity is read anew on each general update, since the prototype may have become valid or
    // invalid since the editor attached.
    SetPrototypeValid(protoIfc && protoIfc->IsValid());
    viewport()->update();
  } else if (auto* mark = dynamic_cast<VSelectShellIfc::VOnMarkMember*>(event)) {
    if (VMembersEnumIfc* members = Members()) {
      const VShape shape = members->GetMemberShape(mark->name);
      // A member without a shape has no place to scroll to. The rectangle keeps its scroll offset
      // in, unlike in InvalidateCanvas, because EnsureVisible works with the scroll position
      // itself.
      if (shape.GetCount() > 0) {
        VRect r = ToScreen(shape.GetOutline());
        r.Grow({8, 8});
        EnsureVisible(r, false);
      }
    }
  } else if (auto* pre = dynamic_cast<VProtoIfc::VOnPreUpdateShape*>(event)) {
    // The shape is asked for twice, here before the change and below after it, so that both the
    // area the member leaves and the one it comes to occupy are repainted.
    if (VMembersEnumIfc* members = Members()) InvalidateCanvas(members->GetMemberShape(pre->view).GetOutline(), 2);
  } else if (auto* shape = dynamic_cast<VProtoIfc::VOnUpdateShape*>(event)) {
    if (VMembersEnumIfc* members = Members()) InvalidateCanvas(members->GetMemberShape(shape->view).GetOutline(), 2);
  }
  return ::VHandler::OnEvent(event);
}

void VComposerEditor::timerEvent(QTimerEvent* event) {
  if (event->timerId() == snapTimer_) {
    // Qt timers repeat until killed; killing this one at its first tick makes it a single delay.
    killTimer(snapTimer_);
    snapTimer_ = 0;
    const VRect outline = snapShape.GetOutline();
    // Both areas are invalidated before the pending lists become the shown ones; afterwards the
    // old contacts could no longer be found and their marks would stay on screen.
    InvalidateCanvas(GetMembersBounds(pendingContacts) | outline, 10);
    InvalidateCanvas(GetMembersBounds(shownContacts) | outline, 10);
    shownContacts = pendingContacts;
    shownXSnaps = pendingXSnaps;
    shownYSnaps = pendingYSnaps;
    return;
  }
  if (event->timerId() == garbageTimer_) {
    // This timer keeps running while the editor is attached. A tick during which the prototype is
    // invalid is skipped, and the next one tries again.
    if (protoIfc && protoIfc->IsValid()) protoIfc->CollectGarbage();
    return;
  }
  VComposer::timerEvent(event);
}

// ---- arrange

void VComposerEditor::AlignSelection(int how) {
  // The caller counts the alignments from 0 to 5, the shell from 1 to 6, hence the + 1 in the
  // cast. DistributeSelection shifts its 0 to 3 in the same way.
  if (!composerShell || how < 0 || how > 5) return;
  int total = 0, selected = 0;
  GetMemberCounts(total, selected);
  // One member aligns to the canvas, several to their own outline.
  const VRect reference =
      selected == 1 ? VRect(VPoint(), GetCanvasSize()) : composerShell->GetSelectionFrame().GetOutline();
  composerShell->AlignSelection(reference, static_cast<VComposerShell::VAlignMode>(how + 1));
}

void VComposerEditor::DistributeSelection(int how) {
  if (!composerShell || how < 0 || how > 3) return;
  composerShell->DistributeSelection(composerShell->GetSelectionFrame().GetOutline(),
                                     static_cast<VComposerShell::VDistributeMode>(how + 1));
}

// ---- snap partners

VRect VComposerEditor::GetMembersBounds(const VIndexVector& indexes) {
  VMembersEnumIfc* members = Members();
  VRect bounds;
  bool any = false;
  auto unite = [&](const VRect& r) {
    // The first rectangle replaces the default one instead of being united with it, so that the
    // default's coordinates do not stretch the result.
    bounds = any ? bounds | r : r;
    any = true;
  };
  // An index of 0 or more is a member, -1 the prototype's own bounds, and -2 a rectangle from the
  // origin with the estimated screen size. Entries whose interface is absent, and other negative
  // values, add nothing. If nothing is added, the default rectangle is returned.
  for (int i = 0; i < indexes.GetSize(); ++i) {
    const int index = indexes.Get(i);
    if (index >= 0 && members)
      unite(members->GetMemberShape(index).GetOutline());
    else if (index == -1 && protoIfc)
      unite(protoIfc->GetBounds());
    else if (index == -2 && protoIfc)
      unite(VRect(VPoint(), protoIfc->EstimateScreenSize()));
  }
  return bounds;
}

void VComposerEditor::ShowSnapContacts(const VShape& shape, bool x, bool y) {
  if (!composerShell) return;
  VIndexVector contacts, xs, ys;
  // An empty shape leaves all three lists empty, which is how the marks are removed: nothing is
  // kept below, so whatever is shown goes at once.
  if (shape.GetCount() > 0) {
    contacts = composerShell->GetSnapContacts(shape, x, y);
    // A restriction to one axis drops the snaps of the other: with y set no horizontal snaps are
    // collected, with x set no vertical ones.
    if (!y) xs = composerShell->GetHorzSnaps(shape, contacts);
    if (!x) ys = composerShell->GetVertSnaps(shape, contacts);
  }
  xOnly = x;
  yOnly = y;
  // What is lost goes at once.
  const VIndexVector keptContacts = shownContacts.Intersect(contacts);
  const VIndexVector keptX = shownXSnaps.Intersect(xs), keptY = shownYSnaps.Intersect(ys);
  // The marks depend on the shape too, so they need a repaint when it moves even if the contacts
  // are unchanged.
  const bool shapeMoved = shownContacts.GetSize() > 0 && !(shape == snapShape);
  if (keptContacts != shownContacts || keptX != shownXSnaps || keptY != shownYSnaps || shapeMoved) {
    // Must run while shownContacts and snapShape still hold the previous state, because the area
    // to clear is computed from them.
    InvalidateCanvas(GetMembersBounds(shownContacts) | snapShape.GetOutline() | shape.GetOutline(), 10);
    shownContacts = keptContacts;
    shownXSnaps = keptX;
    shownYSnaps = keptY;
  }
  // What is new waits until the contacts settle.
  if (contacts != pendingContacts || xs != pendingXSnaps || ys != pendingYSnaps) {
    // Each change of contacts starts the delay afresh, so marks do not flicker while the mouse
    // sweeps past many partners. Unchanged contacts leave the timer running, and a shape that
    // keeps moving along one partner still gets its marks.
    if (snapTimer_) killTimer(snapTimer_);
    snapTimer_ = startTimer(SnapDelay);
  }
  pendingContacts = contacts;
  pendingXSnaps = xs;
  pendingYSnaps = ys;
  // Stored on each call, even if no timer was started, so the timer event repaints around the
  // latest position of the shape.
  snapShape = shape;
}

// ---- files

bool VComposerEditor::IsSingleProject(const VFiles& files) {
  // Two project files, or a project together with other files, do not count and go the way of an
  // ordinary paste. The extension is compared in lower case, and a folder with a matching name is
  // ruled out.
  if (files.GetCount() != 1) return false;
  const VFile file = files.At(0);
  return file.Exists() && !file.IsDirectory() && file.GetExtension().LowerCase() == VString(u"kvp");
}

bool VComposerEditor::CanDropFiles(const VFiles& files) {
  if (IsSingleProject(files)) return true;
  VMembersEnumIfc* members = Members();
  // CanPaste takes a pointer to a non-const list, so it gets a copy and the caller's files stay as
  // they are.
  VFiles copy(files);
  return members && members->CanPaste(&copy);
}

bool VComposerEditor::DropFiles(const VPoint& point, const VFiles& files) {
  if (IsSingleProject(files)) {
    // Opened after the drop has returned, never pasted.
    VApplication* app = VApplication::Instance();
    VMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    // Without a main frame a project drop fails here; it does not fall back to pasting the file.
    if (!frame) return false;
    frame->PostOpenProject(files.At(0));
    return true;
  }
  VMembersEnumIfc* members = Members();
  if (!members || !Execute(new VMembersEnumIfc::VPasteFiles(files, members->GetMembersCount(), point))) return false;
  TakeDropFocus();
  return true;
}

// ---- members popup

bool VComposerEditor::FindPopupMembers(const VPoint& point) {
  // Cleared before anything can fail, so that a command id from an earlier popup cannot pick a
  // member found at another point.
  popupMembers = VIndexVector();
  if (!composerShell) return false;
  VIndexVector found = composerShell->FindMembersAt(point, Workspace, Workspace);
  // Rows map to a fixed range of command ids, and a row past MaxPopupMembers would get an id that
  // OnCommand does not treat as a member.
  if (found.GetSize() > MaxPopupMembers) found.SetSize(MaxPopupMembers);
  popupMembers = found;
  return popupMembers.GetSize() > 0;
}

// Builds one row for each entry of popupMembers in the same order, since the row number is what
// OnCommand turns back into a member. FindPopupMembers must have run before. Without a members
// interface the menu is returned empty.
std::unique_ptr<VPopupMenu> VComposerEditor::CreateMembersMenu() {
  auto menu = std::make_unique<VPopupMenu>();
  VMembersEnumIfc* members = Members();
  if (!members) return menu;
  const VColorRef face = GetSysColor(menu.get(), ColorMenu);
  const int side = VDpi::ScaleY(menu.get(), 18);
  // The icon on the menu colour, darker on the highlighted item.
  auto picture = [&](VToon* toon, VColorRef background) {
    QPixmap pixmap(side, side);
    pixmap.fill(ToQColor(background));
    QPainter painter(&pixmap);
    // Setting the top byte makes the background fully opaque. A kind without an icon leaves a
    // plain square, which keeps the texts aligned.
    if (toon) toon->Draw(painter, 0, 0, background | 0xFF000000u);
    return pixmap;
  };
  for (int i = 0; i < popupMembers.GetSize(); ++i) {
    const VMemberDescr descr = members->GetMemberDescr(popupMembers.Get(i));
    const VString& kind = GetEntityIdText(descr.kind);
    // Qt shows the text after a tab in a menu's right-hand column, so the names line up on the
    // left and kind and type on the right.
    menu->AppendItem(CmdFirstMember + i,
                     ToQString(descr.name) + "\t" + ToQString(kind) + "  " + ToQString(descr.type));
    VToon* toon = VToons::Get().FindToon(kind, descr.iconType, VString());
    QIcon icon;
    icon.addPixmap(picture(toon, face), QIcon::Normal);
    icon.addPixmap(picture(toon, ShadeColor(face, -32)), QIcon::Active);
    // Takes the action appended last, so the icon has to be set before the next row is added.
    menu->actions().back()->setIcon(icon);
  }
  return menu;
}

void VComposerEditor::SelectFromList(const VPoint& point) {
  if (!FindPopupMembers(point)) return;
  const VPoint client = ToScreen(point) - GetScrollPosition();
  const QPoint global = viewport()->mapToGlobal(QPoint(client.x, client.y));
  // The menu is a temporary that lives until Track returns. The chosen row comes back to this
  // editor as a command id.
  CreateMembersMenu()->Track(this, global.x(), global.y());
}

// ---- opening and help

bool VComposerEditor::FindMemberAt(const VPoint& point, VCourier* courier) {
  VMembersEnumIfc* members = Members();
  if (!composerShell || !members || !courier) return false;
  const int index = composerShell->FindMemberAt(point, Workspace, Workspace, 0);
  // A negative index means that no member lies at the point; the courier is then left untouched.
  if (index < 0) return false;
  return members->CopyToCourier(members->GetMemberDescr(index).name, courier) != 0;
}

void VComposerEditor::OpenMember(int flag) {
  VMembersEnumIfc* members = Members();
  VApplication* app = VApplication::Instance();
  VMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  // With several members selected the first one is opened. Without a main frame there is nowhere
  // to open it, so nothing happens.
  if (!members || !selectIfc || selectIfc->GetSelectedCount() == 0 || !frame) return;
  const VString name = selectIfc->GetSelectedName(0);
  const VMemberDescr descr = members->GetMemberDescr(name);
  if (descr.kind == IdNOLE || descr.kind == IdNOGR) {
    // A note's text is edited in the code editor linked to the Inspector.
    const VPath attr(descr.kind == IdNOLE ? u"Text" : u"Caption");
    VPathLocator locator(attr.AbsoluteTo(members->GetEntityPath(name)));
    if (VSession* session = frame->GetSession()) session->Locate(&locator);
    frame->LinkEditorToInspector(true, true);
    return;
  }
  frame->NavigateTo(members->GetContent(name), flag != 0);
}

void VComposerEditor::AddHelpKeywords(VHelpKeywords& keywords) {
  // Asks attached_ instead of composerShell, so help also works for an owner that is a plain
  // shell. The keywords are added in order of preference.
  if (VSelectShell* select = attached_ ? FindShellIfc<VSelectShell>(attached_) : nullptr) {
    VString kind, classPath, memberPath;
    select->GetHelpContext(kind, classPath, memberPath);
    keywords.Add(classPath);
    // A member of a framework class is best found by its own path first.
    if (memberPath.Find(VString(u"::")) >= 0) {
      keywords.Add(memberPath);
      keywords.Add(kind);
    } else {
      keywords.Add(kind);
      keywords.Add(memberPath);
    }
  }
  if (VEntityShell* entity = attached_ ? FindShellIfc<VEntityShell>(attached_) : nullptr) {
    VString kind, path;
    entity->GetHelpContext(kind, path);
    keywords.Add(path);
  }
  // Added without any condition and last, so there is a general entry even when no shell
  // contributes a keyword.
  keywords.Add(u"Composer Window");
}

bool VComposerEditor::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    // The keywords are written into the object that the event points to, so the sender can read
    // them once the event has been delivered.
    AddHelpKeywords(*static_cast<VHelpKeywordsEvent*>(event)->GetKeywords());
    return true;
  }
  return VComposer::event(event);
}

// ---- canvas and names

void VComposerEditor::ResizeCanvas(const VPoint& size) {
  if (!composerShell || !protoIfc) return;
  const VRect bounds = protoIfc->GetBounds();
  // The top left corner stays and the other one is derived from the new size: bounds of
  // 20,20,220,120 resized to 300 by 150 become 20,20,320,170. The change goes through the shell as
  // a command on the composed thing itself, not on its selected members.
  Execute(new VAttrsEnumIfc::VChangeValue(AttrThis, VAttrName(u"Bounds"),
                                          FromRect(VRect(bounds.TopLeft(), bounds.TopLeft() + size))));
}

void VComposerEditor::Rename() {
  VApplication* app = VApplication::Instance();
  if (VMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->RenameInInspector();
}

bool VComposerEditor::CanRename() {
  // The Inspector renames; it takes the selection as its members list does.
  return composerShell && VMembersListEx::MayRename(selectIfc, Members());
}

// ---- navigation

bool VComposerEditor::Navigate(int id, bool run, bool& enabled) {
  // Serves both OnCommand and OnUpdateCommand, so an item's enabled state and its effect follow
  // the same rule. The result says whether the id is a navigation command at all; whether it can
  // be carried out is reported through enabled. With run false nothing is opened.
  if (id != CmdUnit && id != CmdOrigin && id != CmdSuperClass && id != CmdFirstAncestor && id != CmdAncestor)
    return false;
  VApplication* app = VApplication::Instance();
  VMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  const VPath path = composerShell ? composerShell->GetPath() : VPath();
  const VString first = selectIfc && selectIfc->GetSelectedCount() > 0 ? selectIfc->GetSelectedName(0) : VString();
  switch (id) {
    case CmdUnit: enabled = unitNavigable; break;
    case CmdOrigin: enabled = composerShell && path.Length() > 0; break;
    case CmdSuperClass: enabled = ancestorsIfc && ancestorsIfc->HasAncestor(VString()); break;
    // The filter at the top leaves CmdFirstAncestor and CmdAncestor for this case. Both concern
    // the first selected member and need a selection, while CmdSuperClass asks with an empty name.
    default: enabled = ancestorsIfc && first.Length() > 0 && ancestorsIfc->HasAncestor(first); break;
  }
  // Everything below relies on this test: for the ancestor commands, enabled can be true only if
  // ancestorsIfc is not null, so it is used without a further check.
  if (!run || !enabled || !frame) return true;
  switch (id) {
    case CmdUnit: frame->OpenUnit(path); break;
    case CmdOrigin: frame->OpenOrigin(path); break;
    case CmdSuperClass: frame->NavigateTo(ancestorsIfc->GetAncestor(VString()), false); break;
    case CmdFirstAncestor: frame->OpenOrigin(ancestorsIfc->GetFirstAncestor(first)); break;
    default: frame->OpenOrigin(ancestorsIfc->GetAncestor(first)); break;
  }
  return true;
}
