// The prototyper and debugger commands of the frame and its debugger state.
#include <QScreen>

#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VLoadIntrinsicDialog.h"
#include "frame/VMainFrame.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "imaging/VColorStatistic.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "prototyper/VCallFrame.h"
#include "prototyper/VMachineFiber.h"
#include "proto/VProtoFrame.h"
#include "shells/VProtoIfc.h"
#include "shells/VSession.h"
#include "shells/VShell.h"

// Format fills %0 with the class path and %1 with the number of method bodies that fail in
// CheckCode.
constinit const VString VMainFrame::MsgMethodsDoNotCompile{
    u"'%0' runs although %1 of its method bodies do not compile; see the errors above."};

namespace {
constexpr const char* MsgRemoveBreakpoints = "Do you really want to remove all breakpoints?";
// Control ids that GetToolWindow turns into the dock windows raised below.
constexpr int EditorWindow = 59524, ObjectsWindow = 59526;
}  // namespace

VProtoFrame* VMainFrame::GetProtoFrame() const { return VProtoFrame::Current; }

// Returns true when no prototype is in the way, either because none ran or because it has now
// ended. When Done refuses, the shell and both debugger pointers stay as they are, so the halted
// prototype can still be stepped.
bool VMainFrame::EndPrototype() {
  VShell* shell = session_ ? session_->FindProtoShell() : nullptr;
  if (!shell) return true;
  auto* proto = FindShellIfc<VProtoIfc>(shell);
  // A prototype that stops again on its way out refuses to end.
  if (proto && proto->GetPrototyper() && !proto->Done()) return false;
  // Both pointers are cleared together with the shell, so no later command reaches a fiber or call
  // frame of the closed prototype.
  session_->CloseProtoShell();
  haltedFiber_ = nullptr;
  callFrame_ = nullptr;
  return true;
}

// Runs in a fixed order: end the old prototype, commit pending edits, check the code, open the
// shell, then create the window and attach the shell to it. A failure at any of these steps
// returns early, except that method bodies which do not compile only add a warning to the log.
void VMainFrame::StartPrototyper(bool colorStatistic, bool appClass) {
  // A confirmation still open inside a start holds the interpreter.
  if (VLoadIntrinsicDialog::IsRunning()) {
    VPrompter::Current().Beep();
    return;
  }
  if (!session_ || !EndPrototype()) return;
  VWaitCursor wait;
  // Comes before CheckCode and OpenProtoShell, so that both work on what the user has just typed.
  CommitEdits();
  VPath classPath = session_->GetClassPath();
  if (appClass) {
    // An empty application class path leaves the session's own class path in place, so the command
    // still starts something.
    const VPath app = session_->GetAppClassPath();
    if (app.Length()) classPath = app;
  }
  // The prototype translates a method only when it is called: a body that
  // does not compile is said at the start, not at some later click.
  if (const int broken = CheckCode(classPath))
    if (VLogSink::TheLog)
      VLogSink::TheLog->Add(new VLogWarning(MsgMethodsDoNotCompile.Format(classPath, VString::Int(broken))), 0);
  VShell* shell = session_->OpenProtoShell(classPath, this, colorStatistic, trackUpdates_, appClass);
  if (panels_.monitors) panels_.monitors->AttachShell(shell);
  auto* proto = shell ? FindShellIfc<VProtoIfc>(shell) : nullptr;
  if (!proto) return;
  const VPoint size = proto->EstimateScreenSize();
  // The window takes its size from the shell's estimate, which is why the shell has to be open
  // first.
  auto* frame = new VProtoFrame(1, screen());
  if (!frame->Create(classPath, QSize(size.x, size.y), pixelAccurate_)) {
    delete frame;
    return;
  }
  frame->show();
  // Only a VMainFrame2 keeps track of the prototype window; for other frames the cast gives null
  // and the step is skipped.
  if (auto* frame2 = dynamic_cast<VMainFrame2*>(this)) frame2->SetPrototypeWindow(frame);
  frame->AttachShell(shell);
}

void VMainFrame::StartWithColorStatistic() {
  if (PrepareColorStatistic()) StartPrototyper(true, false);
}

void VMainFrame::ContinueDebugger() {
  if (VMachineFiber* fiber = haltedFiber_) fiber->Continue();
}

void VMainFrame::UpdateBreakpoints(const VString& method) {
  if (session_) session_->UpdateBreakpoints(method);
}

// Halt is expected to be reported through HandleDebuggerEvent, which sets haltedFiber_. The
// objects are listed only if that has happened by the time Halt returns, or if the prototype was
// halted already.
void VMainFrame::ShowObjectsOfClass(const VString& className) {
  VShell* shell = session_ ? session_->FindProtoShell() : nullptr;
  auto* proto = shell ? FindShellIfc<VProtoIfc>(shell) : nullptr;
  if (!proto) return;
  proto->Halt();
  if (!haltedFiber_) return;
  if (VDockable* objects = GetToolWindow(ObjectsWindow)) {
    objects->show();
    objects->raise();
    objects->setFocus(Qt::OtherFocusReason);
  }
  if (panels_.monitors) panels_.monitors->ShowObjectsOfClass(className);
}

// Shows where a call frame stands. While a member is being initialized the locator carries the
// position itself; otherwise it only leads to the method, and the code inspector marks the
// statement afterwards. A null frame or a missing session is ignored.
void VMainFrame::LocateCallFrame(VCallFrame* frame) {
  if (!session_ || !frame) return;
  const VPath path = frame->GetLocationPath();
  // A reference into the frame, so the frame has to outlive the call to Locate below.
  const VStringCursor& at = frame->Position;
  if (frame->InitializedMember.Length()) {
    VCursorLocator locator(path, at);
    session_->Locate(&locator);
    return;
  }
  VCursorLocator locator(path, VStringCursor(-1, -1, -1));
  // The mark is set only after Locate has succeeded; otherwise it would land in whatever code the
  // inspector shows at that moment.
  if (session_->Locate(&locator) && panels_.codeInspector)
    panels_.codeInspector->MarkCurrentStatement(at.GetLine(), at.GetColumn(), frame->EndStopDone);
}

void VMainFrame::OnDebuggerHalt(VMachineFiber* fiber, VCallFrame* frame) {
  if (panels_.monitors) panels_.monitors->OnDebuggerHalt(fiber, frame);
}

void VMainFrame::OnDebuggerResume() {
  if (panels_.monitors) panels_.monitors->OnDebuggerResume();
}

// Takes the inspect and monitor events and returns false for other events, leaving them to the
// caller. A monitor event with a fiber means halted, and one without a fiber means running again.
bool VMainFrame::HandleDebuggerEvent(VEvent* event) {
  if (auto* inspect = dynamic_cast<VSession::VOnInspect*>(event)) {
    if (VCodeInspectorIfc* editor = panels_.codeInspector) {
      editor->AttachShell(inspect->shell);
      // The member shows: the Editor comes out of hiding, and floating it
      // comes in front of the windows that cover it.
      if (VDockable* window = GetToolWindow(EditorWindow)) {
        if (window->isHidden()) window->show();
        window->raise();
      }
    }
    return true;
  }
  auto* monitor = dynamic_cast<VProtoIfc::VOnMonitor*>(event);
  if (!monitor) return false;
  // Both fields are stored before anything else, because the calls below and the command update
  // read the new state.
  haltedFiber_ = monitor->fiber;
  callFrame_ = monitor->frame;
  // Without a halted fiber there is no current statement, hence -1 for line and column.
  if (!haltedFiber_ && panels_.codeInspector) panels_.codeInspector->MarkCurrentStatement(-1, -1, 0);
  if (callFrame_) LocateCallFrame(callFrame_);
  if (haltedFiber_)
    OnDebuggerHalt(haltedFiber_, callFrame_);
  else
    OnDebuggerResume();
  UpdateCommandUI();
  return true;
}

// The result tells whether the id belongs here, not whether anything was done: 33148 without a
// halted fiber steps nowhere and still returns true.
bool VMainFrame::OnDebuggerCommand(int id) {
  VShell* protoShell = session_ ? session_->FindProtoShell() : nullptr;
  VProtoIfc* proto = protoShell ? FindShellIfc<VProtoIfc>(protoShell) : nullptr;
  // A shortcut may fire before the next update disables a command: each
  // looks at the state it needs again.
  VMachineFiber* fiber = haltedFiber_;
  switch (id) {
    case 32881:
      StartPrototyper(false, false);
      return true;
    case 33230:
      StartPrototyper(false, true);
      return true;
    case 33214:
      StartWithColorStatistic();
      return true;
    case 32886:
      if (session_) {
        VWaitCursor wait;
        CommitEdits();
        session_->ReloadClass(session_->GetClassPath());
      }
      return true;
    case 33229:
      // The flag is kept even when no prototype runs; StartPrototyper hands it to the next shell.
      trackUpdates_ = !trackUpdates_;
      if (proto) proto->TrackUpdates(trackUpdates_);
      return true;
    case 33153:
      if (proto) proto->Halt();
      return true;
    case 33152:
      if (fiber) fiber->Continue();
      return true;
    case 33154:
      if (fiber) fiber->Reset();
      return true;
    case 33148:
      if (fiber) fiber->StepIn();
      return true;
    case 33149:
      if (fiber) fiber->StepOut();
      return true;
    case 33150:
      if (fiber) fiber->StepOver();
      return true;
    case 33161:
      if (fiber) fiber->StepThrough();
      return true;
    case 33163:
      if (VProtoFrame::Current) VProtoFrame::Current->RequestGarbageCollection();
      return true;
    case 33158:
      if (session_ && VPrompter::Current().Message(this, MsgRemoveBreakpoints, QMessageBox::Question,
                                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        VWaitCursor wait;
        CommitEdits();
        // The session is tested again because the modal question and CommitEdits have run since
        // the first test.
        if (session_) session_->RemoveAllBreakpoints();
      }
      return true;
    case 33175:
      LocateCallFrame(callFrame_);
      return true;
    default:
      return false;
  }
}

bool VMainFrame::OnUpdateDebuggerCommand(VCmdUI& ui) {
  switch (ui.GetId()) {
    case 33153:
    case 33163:
      // Pausing and forcing a collection both need a prototype that is running, so a halt disables
      // them.
      ui.Enable(VProtoFrame::Current != nullptr && !IsHalted());
      return true;
    case 33175:
      ui.Enable(callFrame_ != nullptr);
      return true;
    default:
      return false;
  }
}
