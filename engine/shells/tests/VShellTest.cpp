/*
 * Exercises the tree of shells, cores and handlers. Questions such as path and log sink climb from
 * a shell towards the root, while notifications and events descend to the panels. Cores are the
 * borders in this tree: updates pass through them, events and Locate do not, and the lookup of an
 * interface ends at the nearest one. Ownership differs too: a detached core is deleted, while
 * plain shells and panels stay with whoever made them. A journal shared by the panels records who
 * heard what and in which order.
 */
#include <gtest/gtest.h>

#include "../../foundation/tests/Thrown.h"
#include "ShellTesting.h"

namespace {

// A command that only names itself.
class HintCmd : public VCmd {
public:
  // Keeps a reference to the caller's flag, which must therefore outlive the command.
  HintCmd(bool& deleted, const char16_t* hint) : deleted_(deleted), hint_(hint) {}
  ~HintCmd() override { deleted_ = true; }
  const VString GetRedoHint() override { return hint_; }
  // Would succeed if it were run, so a failure in the test can only come from the shells.
  int Redo() override { return 1; }

private:
  bool& deleted_;
  VString hint_;
};

TEST(ShellTree, LoneShellAnswersTheRootDefaults) {
  VShell shell;
  EXPECT_EQ(shell.GetPath(), VPath::Root);
  EXPECT_EQ(shell.GetStorage(), nullptr);
  EXPECT_EQ(shell.GetLogSink(), nullptr);
  EXPECT_EQ(shell.GetRootShell(), &shell);
  EXPECT_EQ(shell.GetSuperShell(), nullptr);
  EXPECT_EQ(shell.CanUndo(), 0);
  EXPECT_EQ(shell.CanRedo(), 0);
  EXPECT_EQ(shell.GetUndoHint(), VString());
  EXPECT_EQ(shell.GetStyles().GetSize(), 0);
  shell.Undo();
  shell.Focus(1);
  // Logging without a sink drops the locator too (the sanitizer sees a leak otherwise).
  shell.LogError(u"lost", new VLocator());
}

TEST(ShellTree, CommandAtARootThatIsNoCoreIsDeletedAndRefused) {
  bool deleted = false;
  VShell root;
  VShell* sub = new VShell();
  root.Attach(sub);
  // The command climbs from sub to root and finds no core. The message quotes its redo hint, so
  // the hint has to be read before the command is deleted.
  EXPECT_EQ(Thrown<VCmd::VUnhandledCmd>([&] { sub->Cmd(new HintCmd(deleted, u"Rename 'Caption'")); }),
            VString(u"No shell can handle the command 'Rename 'Caption''"));
  EXPECT_TRUE(deleted);
  // A plain shell is not deleted by Detach, unlike a core, so the test deletes it itself.
  root.Detach(sub);
  delete sub;
}

TEST(ShellTree, ClimbingAnswersComeFromTheFirstShellThatOverridesThem) {
  // Plain sub-shells are not owned by their super shells.
  NamedShell unitShell(u"Unit");
  VShell leafShell;
  VLogSink sink;
  NamedShell root(u"Root", &sink);
  NamedShell* unit = &unitShell;
  VCore* core = new VCore();
  VShell* leaf = &leafShell;
  root.Attach(unit);
  unit->Attach(core);
  core->Attach(leaf);
  // Path and log sink pass through the core.
  EXPECT_EQ(leaf->GetPath(), VPath(u"Unit"));
  // The unit was given no sink of its own, so the question climbs past it to the root.
  EXPECT_EQ(leaf->GetLogSink(), &sink);
  EXPECT_EQ(leaf->GetRootShell(), &root);
  EXPECT_EQ(root.FindSubShell(u"Unit"), unit);
  EXPECT_EQ(root.FindSubShell(u"Other"), nullptr);
  leaf->LogWarning(u"Careful");
  leaf->LogSuccess(u"Done", new VLocator());
  EXPECT_EQ(Messages(sink), (Journal{"Warning: Careful", "Success: Done"}));
}

TEST(ShellTree, NotificationsDescendToEveryPanelNamingTheirOwnShell) {
  Journal journal;
  Panel top(journal, "top"), inner(journal, "inner"), deep(journal, "deep"), last(journal, "last");
  NamedShell root(u"Root");
  NamedShell* sub = new NamedShell(u"Sub");
  NamedCore* core = new NamedCore(u"Core");
  root.Attach(sub);
  root.Attach(&top);
  sub->Attach(&inner);
  sub->Attach(core);
  core->Attach(&deep);
  root.Attach(&last);
  // Drops the lines that attaching wrote, so that only the deliveries below are compared.
  journal.clear();

  root.Update();
  // Delivery goes depth first in the order of attachment: sub came before top, so inner and deep
  // hear it first. Each panel names the shell it hangs on, not the root where the update began.
  EXPECT_EQ(journal, (Journal{"inner: update Sub", "deep: update Core", "top: update Root", "last: update Root"}));

  // Every handler hears it, whatever the ones before answer.
  journal.clear();
  // An event would end at a panel that answers 1; these notifications must go on to last all the
  // same.
  top.takes = 1;
  root.Flush();
  root.SelectProfile(u"Small");
  root.SelectStyles(VStringVector(VString(u"Dark"), VString(u"Big")));
  EXPECT_EQ(journal, (Journal{"inner: flush", "deep: flush", "top: flush", "last: flush", "inner: profile Small",
                                   "deep: profile Small", "top: profile Small", "last: profile Small",
                                   "inner: styles Dark,Big", "deep: styles Dark,Big", "top: styles Dark,Big",
                                   "last: styles Dark,Big"}));
  root.Detach(sub);
  delete sub;
}

TEST(ShellTree, HandlerLeavingDuringDeliveryDoesNotKeepTheNextFromIt) {
  Journal journal;
  Panel first(journal, "first"), second(journal, "second"), third(journal, "third");
  VShell shell;
  shell.Attach(&first);
  shell.Attach(&second);
  shell.Attach(&third);
  // The handler removes itself from the list the shell is walking. The shell must know the next
  // handler before it calls this one, or second would be skipped.
  first.detachOnEvent = true;
  VEvent event;
  shell.Event(&event);
  EXPECT_EQ(first.GetOwner(), nullptr);
  // Repeats the check for an update, now with the handler at the front of the remaining two.
  second.detachOnEvent = true;
  shell.Update();
  EXPECT_EQ(journal, (Journal{"first: attach ", "second: attach ", "third: attach ", "first: event",
                                   "first: detach ", "second: event", "third: event", "second: update ",
                                   "second: detach ", "third: update "}));
}

TEST(ShellTree, EventsStopAtTheFirstTakerAndDoNotEnterCores) {
  Journal journal;
  Panel first(journal, "first"), second(journal, "second"), belowCore(journal, "below");
  VShell shell;
  VCore* core = new VCore();
  // The core comes first, so the panel below it would hear the event before the others if events
  // entered cores.
  shell.Attach(core);
  core->Attach(&belowCore);
  shell.Attach(&first);
  shell.Attach(&second);
  journal.clear();
  first.takes = 1;
  VEvent event;
  EXPECT_EQ(shell.OnEvent(&event), 1);
  EXPECT_EQ(journal, (Journal{"first: event"}));
}

TEST(ShellTree, DetachedSubCoreIsDeletedAndItsPanelsLeave) {
  Journal journal;
  Panel panel(journal, "panel");
  NamedShell root(u"Root");
  NamedCore* core = new NamedCore(u"Core");
  root.Attach(core);
  core->Attach(&panel);
  journal.clear();
  // Deletes the core, so the pointer must not be used from here on; the panel lives on the stack
  // and is merely released.
  root.Detach(core);
  // Told while the core is being destroyed, so no longer as the named core.
  EXPECT_EQ(journal, (Journal{"panel: detach "}));
  EXPECT_EQ(panel.GetOwner(), nullptr);
  EXPECT_EQ(root.GetCount(), 0);
}

TEST(ShellTree, AttachingAnOwnedHandlerOrDetachingAStrangerIsRefused) {
  Journal journal;
  Panel panel(journal, "panel");
  VShell a, b;
  a.Attach(&panel);
  // The refusal has to come before any change: the panel still belongs to a, and b stays empty.
  EXPECT_THROW(b.Attach(&panel), VNode::VInvalidNode);
  EXPECT_THROW(b.Detach(&panel), VNode::VInvalidNode);
  EXPECT_EQ(panel.GetOwner(), &a);
  EXPECT_EQ(b.GetCount(), 0);
}

TEST(ShellTree, ReclaimFreesTheCoresThatNoPanelUses) {
  EXPECT_EQ(VShell().Reclaim(), 1);

  Journal journal;
  Panel panel(journal, "panel");
  VShell root;
  VShell* plain = new VShell();
  VCore* unused = new VCore();
  VCore* used = new VCore();
  VCore* nested = new VCore();
  // Holds nothing but the equally unused nested core, so having a child does not save it.
  root.Attach(unused);
  unused->Attach(nested);
  root.Attach(plain);
  plain->Attach(used);
  used->Attach(&panel);
  // Answers 0 because a core in use remains below, whereas the empty shell above answered 1.
  EXPECT_EQ(root.Reclaim(), 0);
  // The unused core and the one inside it are gone; the plain shell stays.
  EXPECT_EQ(root.GetCount(), 1);
  EXPECT_EQ(root.GetFirst(), plain);
  EXPECT_EQ(plain->GetFirst(), used);
  root.Detach(plain);
  delete plain;
}

class ProbeShell : public VShell {
public:
  explicit ProbeShell(int answer) : answer_(answer) {}
  // Counts the questions, so a test can tell a shell that declined from one that was never asked.
  int Locate(const VLocator*) override {
    ++asked;
    return answer_;
  }
  int asked = 0;

private:
  int answer_;
};

// Would answer 1 if asked, so a 0 from the shell above proves that its cores are passed over.
class ProbeCore : public VCore {
public:
  int Locate(const VLocator*) override { return 1; }
};

TEST(ShellTree, LocateAsksThePlainSubShellsOnly) {
  VShell shell;
  shell.Attach(new ProbeCore());
  EXPECT_EQ(shell.Locate(nullptr), 0);

  ProbeShell no(0), yes(1), never(1);
  shell.Attach(&no);
  shell.Attach(&yes);
  shell.Attach(&never);
  // The first sub-shell declines, the second accepts and ends the search before the third.
  EXPECT_EQ(shell.Locate(nullptr), 1);
  EXPECT_EQ(no.asked, 1);
  EXPECT_EQ(never.asked, 0);
}

// A capability interface as the studio's panels look for them.
class Capability {
public:
  virtual ~Capability() = default;
};
class CapableShell : public VShell, public Capability {};
class CapableCore : public VCore, public Capability {};

TEST(ShellTree, LookupWalkEndsAtTheNearestCore) {
  VShell plainShell, belowShell;
  CapableShell top;
  CapableCore* core = new CapableCore();
  VShell* plain = &plainShell;
  top.Attach(core);
  core->Attach(plain);
  // The shell at the top offers the interface as well, but the core is nearer. The cast gives the
  // address of the Capability part, which need not be that of the core.
  EXPECT_EQ(FindShellIfc<Capability>(plain), static_cast<Capability*>(core));

  VCore* bare = new VCore();
  VShell* below = &belowShell;
  top.Attach(bare);
  bare->Attach(below);
  // The core without the interface ends the walk, although the shell above it could have answered.
  EXPECT_EQ(FindShellIfc<Capability>(below), nullptr);
  EXPECT_EQ(FindShellIfc<Capability>(bare), nullptr);
  EXPECT_EQ(FindShellIfc<Capability>(nullptr), nullptr);
  // The walk begins with the given shell itself, not with its super shell.
  EXPECT_EQ(FindShellIfc<VShell>(below), below);
}

}  // namespace
