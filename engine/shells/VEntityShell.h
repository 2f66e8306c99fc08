#pragma once

#include "shells/VCore.h"
#include "shells/VMembersEnumIfc.h"

class VEntity;

// The editor of one model entity: a core of its own that answers the
// entity's path and help context, refreshes itself when the entity is
// renamed and deletes itself when the entity is removed.
class VEntityShell : public VCore {
public:
  static const VString MsgProgramUnit;

  // The entity is not owned: it belongs to the project or a resolved class.
  explicit VEntityShell(VEntity* entity);

  // A unit of the program's folder is the installation's: a command of its
  // editors would change it and is refused before it runs.
  int Cmd(VCmd* cmd) override;
  int OnEvent(VEvent* event) override;
  VPath GetPath() const override;
  void Event(VEvent* event) override;

  VEntity* GetEntity() const { return entity_; }
  // The kind keyword and the framework path a documentation search takes.
  void GetHelpContext(VString& keyword, VString& path);

  // Why no change of the unit of the path is taken: it lies in the
  // program's folder. Empty for any other unit.
  static VString ProgramUnitRefusal(const VStorage* storage, const VPath& path);
  // Refuses the command for that reason as the core refuses a command that
  // fails: logged, and sent to the panels. The command goes; false when
  // there is no reason.
  static bool Refuse(VCore* core, VCmd* cmd, const VString& why);

protected:
  // The entity lies in a unit of the program's folder.
  bool InProgramUnit() const;
  // Refuses the command there; false elsewhere.
  bool RefusedInProgramUnit(VCmd* cmd);
  // Refuses a code text stored outside undo there, unless it differs from
  // the text now only in its breakpoint marks.
  bool RefusedCodeInProgramUnit(const VString& now, const VString& code);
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
