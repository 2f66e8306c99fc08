#pragma once

#include <vector>

#include "foundation/VException.h"
#include "foundation/VHandler.h"
#include "foundation/VUndoNode.h"

class VEntity;
class VLocator;
class VShell;

// An undoable change of the model, handed to a shell's Cmd and executed by
// the nearest core. A plain command is a compound: its sub-commands (its
// children, in the order added) run as one step. Derived commands override
// Redo and Undo (nonzero for success) and the hints.
class VCmd : public VUndoNode {
public:
  // Thrown when a command reaches a root shell that is no core.
  V_EXCEPTION_DEFAULT(VUnhandledCmd);

  VCmd() = default;

  using VUndoNode::Add;
  // Appends a sub-command, which the compound then owns; null is ignored.
  virtual void Add(VCmd* cmd);

  // Runs the sub-commands first to last. When one fails (0 or an exception)
  // the ones already done are undone, last to first, before the failure is
  // reported, so that a failed compound leaves the model as it found it.
  int Redo() override;

  // Hands the event to the core whose stack holds the command; nothing
  // while it lies on no stack.
  void Event(VEvent* event);
  // The core whose stack holds the command, through enclosing compounds.
  VShell* GetShell() const;
  // Adds the members the command keeps out of the project for its undo or
  // redo (a removed member); a compound asks its sub-commands.
  virtual void CollectKept(std::vector<VEntity*>& kept) const;

  // Through the core's log sink; each takes the locator (may be null).
  void LogError(const VString& message, VLocator* locator = nullptr) const;
  void LogFatalError(const VString& message, VLocator* locator = nullptr) const;
  void LogInformation(const VString& message, VLocator* locator = nullptr) const;
  void LogSuccess(const VString& message, VLocator* locator = nullptr) const;
  void LogWarning(const VString& message, VLocator* locator = nullptr) const;

private:
  using LogOperation = void (VShell::*)(const VString&, VLocator*) const;
  void Log(LogOperation log, const VString& message, VLocator* locator) const;
};
