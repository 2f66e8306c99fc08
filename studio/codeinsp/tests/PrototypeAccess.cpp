// Kept apart: the prototype's events have a field named "signals", which the
// editor's headers need as Qt's keyword.
#define QT_NO_SIGNALS_SLOTS_KEYWORDS
#include <QPointer>
#include <QTest>

#include "CodeInspTests.h"
#include "frame/VMainFrame.h"
#include "proto/VProtoFrame.h"
#include "prototyper/VPrototyper.h"
#include "shells/VProtoIfc.h"
#include "shells/VSession.h"

namespace {
// Follows the chain from session to prototyper; any missing link gives null, which the functions
// below take as no running prototype.
VPrototyper* Prototyper(VMainFrame& frame) {
  VShell* shell = frame.GetSession() ? frame.GetSession()->FindProtoShell() : nullptr;
  auto* proto = shell ? FindShellIfc<VProtoIfc>(shell) : nullptr;
  return proto ? proto->GetPrototyper() : nullptr;
}
}  // namespace

bool IsPrototypeRunning(VMainFrame& frame) { return Prototyper(frame) != nullptr; }

// Empty both when the method is not loaded or has no logic and when its text is empty.
VString PrototypeBody(VMainFrame& frame, const VString& method) {
  VPrototyper* prototyper = Prototyper(frame);
  VTag* loaded = prototyper ? prototyper->GetTag(VPath(method)) : nullptr;
  auto* body = loaded ? dynamic_cast<VLogic*>(loaded->Find(AttrLogic)) : nullptr;
  return body ? body->GetText() : VString();
}

// False when no window was open; otherwise the answer is whether it went away in time.
bool ClosePrototype(VMainFrame& frame) {
  QPointer<VProtoFrame> window = frame.GetProtoFrame();
  if (!window) return false;
  window->close();
  return PrototypeWindowGone();
}

// Keeps events running while it waits, since closing may finish in the event loop.
bool PrototypeWindowGone() { return QTest::qWaitFor([] { return VProtoFrame::Current == nullptr; }, 30000); }
