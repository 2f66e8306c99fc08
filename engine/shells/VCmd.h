#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "foundation/VException.h"
#include "foundation/VString.h"
#include "foundation/VHandler.h"
#include "foundation/VUndoNode.h"
#include "shells/VCodeCheck.h"

class VEntity;
class VLocator;
class VShell;

// An undoable change of the model, handed to a shell's Cmd and executed by
// the nearest core. A plain command is a compound: its sub-commands (its
// children, in the order added) run as one step. Derived commands override
// Redo and Undo (nonzero for success) and the hints.
// A qualified name a text holds ("Unit::Member"), by the unit member it
// named and the unit its qualifier named, by their serials: a later write of
// the text takes the names they have then.
struct VNamedTarget {
  VString name;
  // None (0) when it named no member or no unit.
  uint64_t serial = 0;
  uint64_t unit = 0;
};
using VNamedTargets = std::vector<VNamedTarget>;

// What the qualified names of one text name: members of the own units by
// their serials, 0 for the framework (whose units a package change loads
// anew), ~0 for nothing.
struct VTextNaming {
  static constexpr uint64_t Nothing = ~uint64_t{0};
  VString text;
  std::vector<VString> names;
  std::vector<uint64_t> serials;
};
// By where each text is: whether a member kept out of the project holds
// it, the serial of its owner and its name there.
using VTextNamings = std::map<std::tuple<bool, uint64_t, std::u16string>, VTextNaming>;

class VCmd : public VUndoNode {
public:
  // Thrown when a command reaches a root shell that is no core.
  V_EXCEPTION_DEFAULT(VUnhandledCmd);

  VCmd() = default;
  ~VCmd() override;

  using VUndoNode::Add;
  // Appends a sub-command, which the compound then owns; null is ignored.
  virtual void Add(VCmd* cmd);

  // Runs the sub-commands first to last (Undo: last to first). When one
  // fails (0 or an exception) the ones already run are taken back before the
  // failure is reported, so that a failed compound leaves the model as it
  // found it.
  int Redo() override;
  int Undo() override;

  // Hands the event to the core whose stack holds the command; nothing
  // while it lies on no stack.
  void Event(VEvent* event);
  // The core whose stack holds the command, through enclosing compounds.
  VShell* GetShell() const;
  // Adds the members the command keeps out of the project for its undo or
  // redo (a removed member); a compound asks its sub-commands.
  virtual void CollectKept(std::vector<VEntity*>& kept) const;

  // Why the step can not be undone (redo 0) or redone (redo 1) exactly as
  // the project stands now, while another editor's steps could go first;
  // empty when it can. Asked before the step runs, it changes nothing. A
  // step that can not run at all says why from its run, whatever the other
  // editors hold. A compound asks the sub-command that runs first; it asks
  // each later one as its run reaches it.
  virtual VString Refusal(int redo);
  // When the command first ran, and when the step last ran (as the
  // command, an undo or a redo), among the runs of all cores: what other
  // editors did before and after it.
  uint64_t GetBirth() const { return birth_; }
  uint64_t GetLastRun() const { return lastRun_; }
  // The definitions (entity serials) whose resolution the step changes: a
  // class's super class, a profile's platform package. A compound adds
  // those of its sub-commands.
  virtual void GetShifts(std::vector<uint64_t>& serials) const;
  // The members of its editor's entity the step changed, by name; a
  // compound adds those of its sub-commands.
  virtual void GetTouched(std::vector<VString>& names) const;
  // The definitions (entity serials) beyond its editor's whose presence
  // the step depends on: the language a value is for. A compound adds those
  // of its sub-commands.
  virtual void GetContext(std::vector<uint64_t>& serials) const;
  // The qualified names the texts it keeps hold ("Unit::Member"), with what
  // they named when it was made; a compound adds those of its sub-commands.
  virtual void GetNames(VNamedTargets& names) const;

  // Whether the run under way puts back what a refused run of the step
  // changed: what the step learnt of the project then stays as it was.
  static bool IsTakingBack() { return back_ > 0; }

  // A member pasted where the one it was cut from stood (entity serials):
  // the names that named the one name the other, as the paste moved it.
  static void NoteMoved(uint64_t pasted, uint64_t cut);
  // Whether two serials are one member, moved by cuts and pastes.
  static bool SameMember(uint64_t a, uint64_t b);

  // Through the core's log sink; each takes the locator (may be null).
  void LogError(const VString& message, VLocator* locator = nullptr) const;
  void LogFatalError(const VString& message, VLocator* locator = nullptr) const;
  void LogInformation(const VString& message, VLocator* locator = nullptr) const;
  void LogSuccess(const VString& message, VLocator* locator = nullptr) const;
  void LogWarning(const VString& message, VLocator* locator = nullptr) const;

private:
  friend class VCore;
  int RunAll(int redo);
  // The commands given to a core that are on its stack, by their first
  // runs: what ran since a step is found without a walk over the history.
  static std::unordered_map<uint64_t, VCmd*>& Live();

  uint64_t birth_ = 0;
  uint64_t lastRun_ = 0;
  // Set after the first run of a compound.
  bool ran_ = false;
  // The project without the step and with it, as its last run found and
  // left it (states of the core's record of runs): in either the step runs
  // exactly by itself.
  bool known_ = false;
  uint64_t without_ = 0;
  uint64_t with_ = 0;
  // Set while a step runs in the state its last run left or found: what it
  // did then it does again, so nothing is asked before it.
  static int exact_;
  static int back_;
  // The definitions whose resolution the step was made against in any of
  // its runs, and those whose resolution its last run changes.
  std::vector<uint64_t> context_;
  std::vector<uint64_t> shifts_;
  // What decided the resolution its last run was made against.
  VString resolvedAs_;
  // What the texts its last run changed named without the step (0) and
  // with it (1): brought back among other editors' steps, they must name
  // the same members again.
  VTextNamings named_[2];
  // The overrides without their origin (by their keys) without the step
  // (0) and with it (1) at its last run: a step may bring back those its
  // state had.
  std::vector<VString> orphans_[2];
  // What its runs made worse (names naming nothing, by their keys) when
  // undone (0) and done (1), at most in any of its runs: a run may make
  // that worse again, no more.
  std::vector<VString> problems_[2];
  // The errors the verifier stopped at in the code of the classes its runs
  // touched, undone (0) and done (1), in any of its runs: a run may leave
  // them again.
  VCodeCheck::VKept code_[2];

  using LogOperation = void (VShell::*)(const VString&, VLocator*) const;
  void Log(LogOperation log, const VString& message, VLocator* locator) const;
};
