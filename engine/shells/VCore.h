#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "foundation/VUndoNode.h"
#include "shells/VCmd.h"
#include "shells/VCodeScope.h"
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

  // Sent through a core whose undo or redo was refused: the step stays where
  // it is, and the text says why and what to undo or redo first.
  class VOnRefused : public VEvent {
  public:
    VOnRefused(const VString& text, int redo) : VEvent(0), text(text), redo(redo) {}
    VString text;
    int32_t redo;
  };

  static const VString MsgCannotUndo;
  static const VString MsgCannotRedo;
  static const VString MsgUndoFirst;
  static const VString MsgRedoFirst;
  static const VString MsgStepsEnded;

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
  // undone alike, each with the path of the entity this core edits.
  void CollectKept(VKeptMembers& kept) const;
  // The editor as a message names it.
  VString GetEditorName() const;
  // What the commands of every core of the shell's tree keep.
  static VKeptMembers KeptMembers(VShell* shell);
  // The qualified names the texts of those commands hold.
  static VNamedTargets KeptNames(VShell* shell);
  // "Unit::Member" for a kept member of a unit; empty for one of a class.
  static VString UnitMemberPath(const VKeptMember& kept);
  // Lets go of what the cores noted of a project whose editors closed: the
  // record of its runs and what the checks read of it.
  static void Forget(const VStorage* storage);

  static const VString MsgResolvedOtherwise;
  static const VString MsgFailed;
  static const VString MsgNotDone;
  static const VString MsgKeptNamesNothing;
  static const VString MsgNamesNothing;
  static const VString MsgNamesAnother;
  static const VString MsgNamesOtherThanThen;
  static const VString MsgMalformed;
  static const VString MsgLeavesError;
  static const VString MsgNotTakenBack;

protected:
  // After every command, undo and redo, before the observers hear of the end.
  virtual void OnCmdDone();
  // Why the editor can change nothing now; empty while it can.
  virtual VString GetIdleReason();
  // Whether a command, an undo or a redo runs now: what it removes may
  // still come back when it is taken back.
  static bool InStep() { return steps_ > 0; }
  // Asks to hear when the step that runs now ends (a core whose entity went).
  void AfterStep();
  // The step asked for by AfterStep has ended, kept or taken back.
  virtual void OnStepEnded();
  // The definitions (entity serials) whose resolution the step, just run,
  // was made against: in a class's editor, a step on an inherited member
  // or an override is made on the class as its super classes and the
  // profile's package make it. Gives what decides that resolution as a
  // text: the same text, the same resolution.
  virtual VString GetResolution(const VCmd* cmd, std::vector<uint64_t>& serials);

private:
  struct Open;
  struct Running;
  // Undo (0) or redo (1) of one step of the stack, told to the observers. In
  // the state its last run left (undo) or found (redo) it runs as it ran
  // then. Elsewhere it runs as a transaction: a step that fails, or that
  // leaves the project worse than it found it while another editor could
  // go first, is taken back and refused, and stays where it is.
  void Step(int redo);
  // What a command of this editor changes: its entity, or in a unit the
  // members the command names; empty where it can not tell.
  std::vector<const VEntity*> ScopeOf(const VCmd* cmd);
  // A project that was saved before a step taken back is saved again.
  static void Unmodify(VStorage* storage);
  // Runs the refused step the other way.
  void TakeBack(VCmd* cmd, int redo);
  // Takes what the log got from the item given on out of it: the run that
  // wrote it was taken back.
  void ForgetLog(int from);
  // Logs and sends why the step stays, and which editors go first.
  void Refuse(const VString& why, int redo, const VString& others);
  // The first error the log took from the item given on.
  VString FirstError(int from) const;
  // Whether the step is refused before it runs: it can not be carried
  // exactly while the other editors named in `others` hold steps that would
  // make it so. The reason is logged and sent; nothing changes.
  // Where it lets an undo go whose class's super class steps of another
  // editor since set and set back, the super classes they gave go to
  // `supers`: the run is checked under each.
  bool Refused(VCmd* cmd, int redo, const VString& others, std::vector<VString>& supers);
  // The super classes the other editors' steps run since the step last ran
  // gave its class, where all those that changed its resolution set the
  // class's super class; false where another changed it.
  bool SupersBetween(const VCmd* cmd, std::vector<VString>& supers) const;
  // What to undo or redo first, as the message says it: the other editors
  // whose runs since the step last ran lead from the state it ran in to
  // this one, to undo where they ran forward and, for a redo, to redo where
  // they were undone. `InOrder` leaves out, for a redo, the steps redone
  // since (they went its way); `Clashing` as well, and takes only the steps
  // that change the resolution this step was made against, or were made
  // against the resolution it changes; `context` holds the definitions of
  // the former. `Undone` adds, for an undo, the steps undone since, to
  // redo: the state it left had them. With `ended`, whether a step that led
  // here went with its editor.
  enum { Since, InOrder, Clashing, Undone };
  VString Blockers(const VCmd* cmd, int redo, int which, bool* ended = nullptr,
                   const std::vector<uint64_t>& context = {}) const;
  // The overrides without origin that the states had which the other
  // editors' steps run since the step last ran lead to, each by the way
  // it went: a run may bring back one of those, as it comes back with the
  // state they knew.
  std::vector<VString> OrphansSince(const VCmd* cmd) const;
  // The other cores of this core's tree, as the tree holds them.
  std::vector<const VCore*> OtherCores() const;
  // The core of those and the step on its stack that first ran as the run
  // given; none where no such step is left.
  static std::pair<const VCore*, const VCmd*> StepOf(const std::vector<const VCore*>& cores, uint64_t birth);
  // Notes what the step was made against and what it changes, after a run.
  void NoteResolution(VCmd* cmd);
  // The whole shell tree hears that a command of this core has ended.
  void TellRoot();

  // The hints are computed by the steps; asking for them changes nothing.
  mutable VUndoStack stack_;
  // The steps on the stack that keep members out of the project, by their
  // first runs: what a step keeps changes only as it runs, and a long
  // history costs a command nothing.
  mutable std::set<uint64_t> keepers_;
  int running_ = 0;
  static int steps_;
  static std::vector<VCore*> waiting_;
};
