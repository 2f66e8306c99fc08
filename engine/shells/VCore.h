#pragma once

#include "foundation/VUndoNode.h"
#include "shells/VCmd.h"
#include "shells/VShell.h"

// The root of one editing context: it executes the commands that climb to
// it, keeps them on its undo stack and tells the global command observers.
// Events sent through it reach its own subtree only. A core deletes itself
// when it is detached from its super shell and when it is reclaimed with no
// panel below it.
class VCore : public VShell {
public:
  // A process-wide watcher of every core's commands and events (the wait
  // cursor, the browser). Must detach itself before it goes.
  class VObserver {
  public:
    virtual void OnRedoCommand(VShell* core, VCmd* cmd);
    virtual void OnUndoCommand(VShell* core, VCmd* cmd);
    // After an execution, undo or redo, successful or not.
    virtual void OnDoneCommand(VShell* core, VCmd* cmd);
    virtual void OnShellEvent(VShell* core, VEvent* event);

  protected:
    ~VObserver() = default;
  };

  static constexpr int MaxObservers = 4;
  // Slot order is the order in which the observers are told.
  static VObserver* observer[MaxObservers];

  // 1 in the first free slot; 0 and nothing stored when all are taken. An
  // observer attached twice takes two slots and hears everything twice.
  static int AttachObserver(VObserver* observer);
  // Frees the first slot that holds it.
  static void DetachObserver(VObserver* observer);

  VCore();
  ~VCore() override;

  // Events given to a core do not enter it: only its Event sends events
  // into its subtree. Cores that watch their own events override this.
  int OnEvent(VEvent* event) override;
  void OnDetach(VHandler* owner) override;
  int Cmd(VCmd* cmd) override;
  void Event(VEvent* event) override;
  int Reclaim() override;
  void Focus(int focus) override;
  void Undo() override;
  void Redo() override;
  int CanUndo() const override;
  int CanRedo() const override;
  VString GetUndoHint() const override;
  VString GetRedoHint() const override;
  // The members the commands on the stack keep out of the project, done and
  // undone alike.
  void CollectKept(std::vector<VEntity*>& kept) const;

protected:
  // After every command, undo and redo, before the observers hear of the end.
  virtual void OnCmdDone();

private:
  // Undo (0) or redo (1) of one step of the stack, told to the observers.
  void Step(int redo);
  // The whole shell tree hears that a command of this core has ended.
  void TellRoot();

  // The hints are computed by the steps; asking for them changes nothing.
  mutable VUndoStack stack_;
};
