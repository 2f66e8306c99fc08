#include "foundation/VHandler.h"

void VHandler::VRemoveHandler::OnRemove(VNode* child) {
  if (*cursor_ == child) *cursor_ = child->GetNext();
  VRemoveHook::OnRemove(child);
}

VHandler::~VHandler() { DetachAll(); }

void VHandler::Attach(VHandler* handler) {
  Add(handler, nullptr);
  handler->OnAttach(this);
}

void VHandler::Detach(VHandler* handler) {
  Remove(handler);
  handler->OnDetach(this);
}

void VHandler::DetachAll() {
  while (GetFirst()) Detach(static_cast<VHandler*>(GetFirst()));
}

int VHandler::OnEvent(VEvent* event) {
  VNode* cursor = GetFirst();
  // The hook moves the cursor past any handler detached meanwhile, even when
  // this handler itself is destroyed by one of the calls.
  VRemoveHandler hook(this, &cursor);
  while (cursor) {
    auto* handler = static_cast<VHandler*>(cursor);
    cursor = cursor->GetNext();
    if (handler->OnEvent(event)) return 1;
  }
  return 0;
}

void VHandler::OnAttach(VHandler*) {}

void VHandler::OnDetach(VHandler*) {}
