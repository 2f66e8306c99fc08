#pragma once

#include "shells/VCore.h"
#include "shells/VMembersEnumIfc.h"

class VEntity;

// The editor of one model entity: a core of its own that answers the
// entity's path and help context, refreshes itself when the entity is
// renamed and deletes itself when the entity is removed.
class VEntityShell : public VCore {
public:
  // The entity is not owned: it belongs to the project or a resolved class.
  explicit VEntityShell(VEntity* entity);

  int OnEvent(VEvent* event) override;
  VPath GetPath() const override;
  void Event(VEvent* event) override;

  VEntity* GetEntity() const { return entity_; }
  // The kind keyword and the framework path a documentation search takes.
  void GetHelpContext(VString& keyword, VString& path);

protected:
  void OnStepEnded() override;

private:
  // Leaves the owner, which deletes a core, or goes alone.
  void Discard();

  VEntity* entity_;
  // Taken while the entity lives: a removal is recognised without reading
  // the freed entity.
  VMemberIdentity identity_;
  // The path the entity had in the project when last asked: once it went,
  // the shell and its views end under it, not under the owner's.
  mutable VPath path_;
  // Set while the shell's own Event runs; a removal heard meanwhile deletes
  // the shell only once that is over.
  bool dispatching_ = false;
  bool doomed_ = false;
};
