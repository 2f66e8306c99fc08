/*
 * Presents the frames of a stopped interpreter as an indexed list and reports which one is
 * focused. A monitor event enters through OnEvent, is decoded by VDebugStop::Read, and either sets
 * up the frame chain or drops it. Rows are not copied: GetCallFrame walks the Caller links on
 * demand, and the other row methods go through it.
 */
#include "shells/VCallStackShell.h"

#include "build/VClass.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "prototyper/VCallFrame.h"
#include "shells/VProtoIfc.h"

VDebugStop VDebugStop::Read(VEvent* event) {
  VDebugStop stop;
  if (auto* monitor = dynamic_cast<VProtoIfc::VOnMonitor*>(event)) {
    stop.monitor = 1;
    // A monitor event without a fiber is a resumption; frame and prototyper then stay null.
    stop.stopped = monitor->fiber ? 1 : 0;
    if (stop.stopped) {
      stop.prototyper = monitor->prototyper;
      stop.frame = monitor->frame;
    }
  }
  return stop;
}

int VCallStackShell::OnEvent(VEvent* event) {
  VDebugStop stop = VDebugStop::Read(event);
  if (stop.stopped)
    Monitor(stop.frame, stop.prototyper);
  else if (stop.monitor)
    Monitor();
  // A resumption raises no VOnRefresh, so handlers learn of it from this event.
  return VShell::OnEvent(event);
}

void VCallStackShell::Monitor(VCallFrame* top, VPrototyper* prototyper) {
  top_ = top;
  prototyper_ = prototyper;
  count_ = 0;
  for (VCallFrame* frame = top; frame; frame = frame->Caller)
    if (!frame->AutoCoded) ++count_;
  // The cursor points into the previous stop's frames and must be reset before VOnRefresh, whose
  // handlers may ask for rows.
  cursorFrame_ = nullptr;
  cursorIndex_ = -1;
  VOnRefresh refresh;
  Event(&refresh);
}

void VCallStackShell::Monitor() {
  top_ = nullptr;
  prototyper_ = nullptr;
  count_ = 0;
  cursorFrame_ = nullptr;
  cursorIndex_ = -1;
}

// Continues from the last frame found when the index lies beyond it, and starts again at the top
// when it lies before.
VCallFrame* VCallStackShell::GetCallFrame(int index) {
  if (index < 0 || !top_) return nullptr;
  if (cursorIndex_ >= 0 && index == cursorIndex_) return cursorFrame_;
  VCallFrame* frame = top_;
  int at = 0;
  // Reading the rows in order costs one step per row.
  if (cursorIndex_ >= 0 && index > cursorIndex_) {
    if (!cursorFrame_) return nullptr;
    frame = cursorFrame_->Caller;
    at = cursorIndex_ + 1;
  }
  for (; frame; frame = frame->Caller) {
    if (frame->AutoCoded) continue;
    if (at == index) break;
    ++at;
  }
  cursorFrame_ = frame;
  // On a miss this is the number of shown frames with a null frame beside it. After asking for row
  // 5 of 3 the cursor is at 3, and any index from 3 on gives null without a walk.
  cursorIndex_ = frame ? index : at;
  return frame;
}

VCallFrameDescr VCallStackShell::GetFrameDescr(int index) {
  VCallFrame* frame = GetCallFrame(index);
  if (!frame) return VCallFrameDescr();
  return VCallFrameDescr(frame->Method, frame->Arguments.CommaList());
}

VLocator* VCallStackShell::GetLocator(int index) {
  VCallFrame* frame = GetCallFrame(index);
  return frame ? new VCursorLocator(frame->GetLocationPath(), frame->Position) : nullptr;
}

void VCallStackShell::Focus(int index) {
  VCallFrame* frame = GetCallFrame(index);
  if (!frame) {
    // A found frame means count_ is at least 1, so the 0 makes the next focus count as changed.
    focusedCount_ = 0;
    VOnFocus focus(nullptr, prototyper_, 1);
    Event(&focus);
    return;
  }
  // Compares depth, index, method and object rather than frame pointers, which do not outlive a
  // resumption.
  const int changed = count_ != focusedCount_ || index != focusedIndex_ || frame->Method != focusedMethod_ ||
                      frame->Object != focusedObject_;
  focusedCount_ = count_;
  focusedIndex_ = index;
  focusedMethod_ = frame->Method;
  focusedObject_ = frame->Object;
  VOnFocus focus(frame, prototyper_, changed);
  Event(&focus);
}

void VCallStackShell::GetHelpContext(int index, VString& out) {
  out = VString();
  if (index < 0 || index >= count_) return;
  VCallFrame* frame = GetCallFrame(index);
  VStorage* storage = GetStorage();
  if (!frame || !storage) return;
  // The method's main scope must lead to a class or a variant class; otherwise out stays empty.
  auto* cls = dynamic_cast<VEntity*>(storage->FindTag(frame->Method.GetMainScope()));
  if (!cls || (cls->GetEntityID() != IdCLAS && cls->GetEntityID() != IdVCLA)) return;
  try {
    VClass view(storage, nullptr, GetProfile(), nullptr);
    if (VEntity* member = view.GetWevraMember(frame->Method.GetLastScope(), cls)) out = member->GetPath();
  } catch (const VException&) {
    // An unknown profile has no framework to name.
  }
}
