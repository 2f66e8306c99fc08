#pragma once

#include "foundation/VNode.h"

// A notification. Handlers tell events apart by their class first, then by
// the id.
class VEvent {
public:
  VEvent(int id = 0) : id_(id) {}
  VEvent(const VEvent&) = default;
  VEvent& operator=(const VEvent&) = default;
  virtual ~VEvent() = default;

  int GetId() const { return id_; }

private:
  int32_t id_;
};

// An observer node: its children are the handlers attached to it, in the
// order of attaching, and an event offered to it goes to them in that order
// until one takes it.
class VHandler : public VNode {
public:
  // Keeps a dispatch cursor valid while attached handlers are detached.
  class VRemoveHandler : public VNode::VRemoveHook {
  public:
    VRemoveHandler(VNode* node, VNode** cursor) : VRemoveHook(node), cursor_(cursor) {}
    void OnRemove(VNode* child) override;

  private:
    VNode** cursor_;
  };

  VHandler() = default;
  // Detaches every attached handler, then leaves its owner.
  ~VHandler() override;

  virtual void Attach(VHandler* handler);
  virtual void Detach(VHandler* handler);
  void DetachAll();
  // Offers the event to the attached handlers; nonzero when one took it.
  // Overrides handle what they know and end with this dispatch.
  virtual int OnEvent(VEvent* event);
  virtual void OnAttach(VHandler* owner);
  virtual void OnDetach(VHandler* owner);
};
