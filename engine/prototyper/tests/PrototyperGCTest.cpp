// Garbage collection: what stays reachable, the per-class figures and the
// memory estimate for the target.
#include "ChainsWorld.h"
#include "RuntimeWorld.h"

#include "frontend/VBreakpoints.h"

namespace {

using runtime::World;

// Figure n of the estimate, 1 to 25.
int32_t Figure(World& world, int n) { return world.proto->GetMemoryEstimate()[n - 1]; }

// StartGC returns how many objects it disposed of. Of the six made here, root, next, pointed and
// embedding are reached, which leaves 2 to go.
TEST(PrototyperGC, KeepsWhatTheRootReaches) {
  World world;
  const VPath root = world.New(u"Runtime::Node");
  const VPath next = world.New(u"Runtime::Node");
  const VPath pointed = world.New(u"Runtime::Node");
  const VPath embedding = world.New(u"Runtime::Node");
  const VPath lost = world.New(u"Runtime::Node");
  const VPath lostNext = world.New(u"Runtime::Node");
  // Only the last path is checked. The assertion ends the test before a failed New can feed a bad
  // path into the steps below.
  ASSERT_EQ(lostNext.Length(), 9) << world.All();
  world.Call(root, u"Link", VStringVector(VString(next)));
  // A property reference keeps the property's owner; one into an embedded
  // object keeps that object's owner.
  world.Call(root, u"Point", VStringVector(VString(pointed)));
  EXPECT_EQ(world.Value(root + u".Ref"), VString(pointed + u".Level")) << world.All();
  // Written straight into the heap value, without running a method. The reference ends at a member
  // of the embedded Part, so marking has to climb from there to embedding itself, the object that
  // must stay.
  world.proto->FindValue(VPath(next + u".Ref"), nullptr)->SetValue(embedding + u".Part.Size");
  // Reached only from an unreachable object.
  world.Call(lost, u"Link", VStringVector(VString(lostNext)));

  EXPECT_EQ(world.proto->StartGC(root), 2);
  for (const VPath& kept : {root, next, pointed, embedding}) EXPECT_TRUE(world.Alive(kept)) << kept.ToUtf8();
  EXPECT_FALSE(world.Alive(lost));
  EXPECT_FALSE(world.Alive(lostNext));
  EXPECT_EQ(world.proto->GetGCCounter(), 1);

  // The second collection finds what the first left.
  const VStatisticItem first = *world.proto->GetStatistic().GetTotalItem();
  // Index 0 is the latest collection. The total item is copied into first because the next StartGC
  // changes the figures in place, and they are still needed for comparison.
  EXPECT_EQ(first.before[0], 6);
  EXPECT_EQ(first.after[0], 4);
  EXPECT_EQ(world.proto->StartGC(root), 0);
  const VStatisticItem& second = *world.proto->GetStatistic().GetTotalItem();
  EXPECT_EQ(second.before[0], first.after[0]);
  EXPECT_EQ(second.memoryBefore, first.memoryAfter);
  EXPECT_EQ(second.after[0], first.after[0]);
  // The second collection saw four objects and dropped none, so both figures are 4.
  EXPECT_EQ(Figure(world, 3), 4);
  EXPECT_EQ(Figure(world, 4), 4);
  EXPECT_EQ(Figure(world, 5), second.memoryBefore);
  EXPECT_GT(Figure(world, 5), 0);

  // Without a root nothing stays, and every destructor ran.
  EXPECT_EQ(world.proto->StartGC(VPath()), 4);
  // FindNext with a null object starts at the front of the heap, so a null result means that the
  // heap is empty.
  EXPECT_EQ(VObject::FindNext(world.proto->GetHeap(), nullptr), nullptr);
}

// Each node is held only by the Next of the node before it. Marking that called itself once per
// link would nest 3000 calls deep here.
TEST(PrototyperGC, LongChainsAreMarkedWithoutDeepRecursion) {
  World world;
  const VPath root = world.New(u"Runtime::Node");
  VPath last = root;
  for (int i = 0; i < 3000; ++i) {
    const VPath node = world.New(u"Runtime::Node");
    world.proto->FindValue(VPath(last + u".Next"), nullptr)->SetValue(node);
    last = node;
  }
  // A result of 0 means that all 3001 objects were reached. Losing the mark anywhere along the
  // chain would drop everything after that point.
  EXPECT_EQ(world.proto->StartGC(root), 0);
  EXPECT_TRUE(world.Alive(last));
}

TEST(PrototyperGC, HistoryOfTheLatestCollections) {
  World world;
  const VPath root = world.New(u"Runtime::Node");
  // With the collection below this makes 40, more than the 32 entries that the history keeps.
  for (int i = 0; i < 39; ++i) world.proto->StartGC(root);
  // Made after 39 collections, so the class takes part in a single one: its history has length 1,
  // with one object before and none after.
  world.New(u"Runtime::Leaf");
  world.proto->StartGC(root);
  const VStatisticList& statistic = world.proto->GetStatistic();
  EXPECT_EQ(statistic.GetTotalItem()->historyLength, 32);
  const int leaf = statistic.IndexOf(VString(u"Runtime::Leaf"));
  ASSERT_GE(leaf, 0);
  EXPECT_EQ(statistic.At(leaf)->historyLength, 1);
  EXPECT_EQ(statistic.At(leaf)->before[0], 1);
  EXPECT_EQ(statistic.At(leaf)->after[0], 0);
  // The root and the leaf were both there when the last collection began; the earlier collections
  // met the root alone.
  EXPECT_EQ(statistic.GetTotalItem()->peakCount, 2);
}

TEST(PrototyperGC, EstimateAsksTheEngineAndCountsTheBufferOnce) {
  struct Case {
    const char16_t* profile;
    // The value expected of figure 21, which depends on the profile. Figure 2 has to be at least
    // as large.
    int decompressStrings;
  } cases[] = {{u"Narrow", 15610}, {u"Wide", 0}};
  for (const Case& c : cases) {
    World world(c.profile);
    const VPath root = world.New(u"Runtime::Node");
    world.Call(root, u"Label", VStringVector(u"\"name\""));
    world.proto->StartGC(root);
    // The stand-in engine's figures: 1000, 2000, 3000 bytes; peaks 640, 480, 16.
    const int expected[][2] = {{15, 1000}, {16, 1000}, {17, 2000}, {18, 2000}, {19, 3000}, {20, 3000},
                               {21, c.decompressStrings}, {22, 0}, {23, 640}, {24, 480}, {25, 16}};
    // The pairs hold the figure's number, counted from 1, and its value. Figure takes off the 1 to
    // index the estimate.
    for (const auto& [n, value] : expected) EXPECT_EQ(Figure(world, n), value) << "figure " << n;
    EXPECT_GT(Figure(world, 1), 0);
    EXPECT_GE(Figure(world, 2), c.decompressStrings);
  }
}

TEST(PrototyperGC, ComposerLeavesTheEstimateAlone) {
  World world(u"Narrow", 1);
  const VPath root = world.New(u"Runtime::Node");
  world.New(u"Runtime::Node");
  EXPECT_EQ(world.proto->StartGC(root), 1);
  // The second argument of World is what differs from the other tests. With it the estimate stays
  // at zero throughout, while the collection still disposes of the lost node and the statistics
  // still count both objects.
  for (int n = 1; n <= VPrototyper::EstimateCount; ++n) EXPECT_EQ(Figure(world, n), 0) << "figure " << n;
  EXPECT_EQ(world.proto->GetStatistic().GetTotalItem()->before[0], 2);
}

#if __has_include("prototyper/VPendingSignals.h")

TEST(PrototyperGC, PendingSignalsKeepSendersWhileTheSlotOwnerLives) {
  World world;
  const VPath root = world.New(u"Runtime::Node");
  const VPath sender = world.New(u"Runtime::Node");
  const VPath orphan = world.New(u"Runtime::Node");
  const VPath gone = world.New(u"Runtime::Node");
  const VPath goneSender = world.New(u"Runtime::Node");
  // Nothing but this signal leads to sender. It survives because root, the owner of the slot, is
  // reachable.
  world.proto->PostSignal(VPath(root + u".Handle"), sender, 0);
  // Neither the slot's owner nor the sender is reachable from root. The signal keeps neither of
  // them and is dropped along with them.
  world.proto->PostSignal(VPath(gone + u".Handle"), goneSender, 1);
  // An observer of a path that names no object stays.
  world.proto->AttachObserver(VPath(root + u".Handle"), VPath(u"Runtime::Somewhere"), 0);
  // Observing an object does not keep it alive: orphan is collected although the observer's slot
  // belongs to root, and the observer goes too.
  world.proto->AttachObserver(VPath(root + u".Handle"), orphan, 7);
  // The reverse case: the observed root lives on, but the observer goes because the owner of its
  // slot does.
  world.proto->AttachObserver(VPath(gone + u".Handle"), root, 7);

  // The three are orphan, gone and goneSender.
  EXPECT_EQ(world.proto->StartGC(root), 3);
  EXPECT_TRUE(world.Alive(sender));
  EXPECT_FALSE(world.Alive(goneSender));
  EXPECT_EQ(world.proto->GetPostedSignals()->GetCount(), 1);
  EXPECT_EQ(world.proto->GetIdleSignals()->GetCount(), 0);
  // An assertion rather than an expectation, since the next line reads element 0.
  ASSERT_EQ(world.proto->GetObservers()->GetCount(), 1);
  EXPECT_EQ(world.proto->GetObservers()->At(0)->GetObserved(), VString(u"Runtime::Somewhere"));
}

TEST(PrototyperGC, SignalAndObserverMemoryOnTheTarget) {
  struct Case {
    const char16_t* profile;
    // Totals for three signals and two observers: 96 / 3 = 32 and 80 / 2 = 40 bytes each under
    // Wide, 48 / 3 = 16 and 40 / 2 = 20 under Narrow.
    int signals, observers;
  } cases[] = {{u"Wide", 96, 80}, {u"Narrow", 48, 40}};
  for (const Case& c : cases) {
    World world(c.profile);
    const VPath root = world.New(u"Runtime::Node");
    for (int i = 0; i < 3; ++i) {
      const VPath node = world.New(u"Runtime::Node");
      // Each pass overwrites the link, so a node loses its only reference from root as soon as the
      // next one is made.
      world.proto->FindValue(VPath(root + u".Next"), nullptr)->SetValue(node);
      world.proto->PostSignal(VPath(node + u".Handle"), root, i == 2);
      if (i < 2) world.proto->AttachObserver(VPath(node + u".Handle"), root, 1);
    }
    // Cuts off the third node as well, so the owners of all the slots are unreachable when the
    // collection starts.
    world.proto->FindValue(VPath(root + u".Next"), nullptr)->SetValue(u"null");
    world.proto->StartGC(root);
    // Still 3, although the collection disposes of the slots' owners: the estimate does not count
    // merely the signals left over afterwards.
    EXPECT_EQ(Figure(world, 7), 3);
    EXPECT_EQ(Figure(world, 11), c.signals);
    EXPECT_EQ(Figure(world, 13), c.observers);
    EXPECT_EQ(Figure(world, 8), 0);
    EXPECT_EQ(Figure(world, 10), 0);
  }
}

#endif

// A class's figures count each object's own size, also one that differs
// from the class's, as the chains leave it for an object that grew.
TEST(PrototyperGC, PerClassMemoryCountsEachObjectsOwnSize) {
  World world;
  const VPath kept = world.New(u"Runtime::Node");
  const VPath grown = world.New(u"Runtime::Node");
  const VPath plain = world.New(u"Runtime::Node");
  ASSERT_EQ(plain.Length(), 9) << world.All();
  auto size = [&](const VPath& object) {
    return static_cast<int>(world.proto->GetAttribute(VPath(object + u"._memory"))->GetValue().ToUInt(0));
  };
  // Only this object's own size changes, not its class's. If a new node takes s bytes, the total
  // below is 3s + 100, where object count times class size would give 3s.
  world.proto->GetAttribute(VPath(grown + u"._memory"))->SetValue(VString::Int(size(grown) + 100));
  // Both sums are taken before the collection, because the attributes of grown and plain go with
  // their objects.
  const int total = size(kept) + size(grown) + size(plain);
  const int left = size(kept);
  EXPECT_EQ(world.proto->StartGC(kept), 2);
  const VStatisticList& statistic = world.proto->GetStatistic();
  const int node = statistic.IndexOf(VString(u"Runtime::Node"));
  ASSERT_GE(node, 0);
  EXPECT_EQ(statistic.At(node)->memoryBefore, total);
  EXPECT_EQ(statistic.At(node)->memoryAfter, left);
}

// Halted in a destructor of the sweep, the studio deletes one object that is
// still to be swept and renames another: the sweep goes on without either.
struct EditInDestructor : VMachine::VMonitor {
  // Filled in after the world is built, since the world's constructor needs the monitor before
  // there is a prototyper to point to.
  VPrototyper* proto = nullptr;
  VPath deleted, renamed;
  int stops = 0;
  VStatus OnMonitor(VCallFrame*, int) override {
    // Only the first stop makes the edits; a repeat would look for objects that are already
    // deleted or renamed.
    if (stops++ == 0) {
      EXPECT_EQ(proto->DeleteObject(deleted), 1);
      EXPECT_EQ(proto->RenameObject(renamed, VPath(u"@Renamed")), 1);
    }
    return stContinue;
  }
};

TEST(PrototyperGC, TheSweepFollowsEditsMadeWhileADestructorIsHalted) {
  EditInDestructor monitor;
  ChainsWorld world(&monitor);
  monitor.proto = world.proto.get();
  auto* body = dynamic_cast<VLogic*>(world.storage.FindTag(VPath(u"Chains::Watched.Done.Body")));
  ASSERT_NE(body, nullptr);
  // The marker character in front of the text sets a breakpoint on the body. It is put there
  // before the first Watched object is made.
  body->SetText(VString(VBreakpoints::Marker, 1) + body->GetText());
  const VPath watched = world.New(u"Chains::Watched");
  monitor.deleted = world.New(u"Chains::A");
  monitor.renamed = world.New(u"Chains::A");
  const VPath last = world.New(u"Chains::A");
  ASSERT_EQ(last.Length(), 9) << world.Log();

  // Four objects are unreachable, but only watched and last count: one was deleted by the monitor,
  // and the renamed one was passed over.
  EXPECT_EQ(world.proto->StartGC(VPath()), 2) << world.Log();
  EXPECT_EQ(monitor.stops, 1);
  for (const VPath& gone : {watched, monitor.deleted, monitor.renamed, last})
    EXPECT_EQ(world.proto->GetObject(gone), nullptr) << gone.ToUtf8();
  // Met under its old name, the renamed object waits for the next collection.
  EXPECT_NE(world.proto->GetObject(VPath(u"@Renamed")), nullptr);
  EXPECT_EQ(world.proto->StartGC(VPath()), 1);
  EXPECT_EQ(VObject::FindNext(world.proto->GetHeap(), nullptr), nullptr);
}

// The debugger starts a collection at a breakpoint in running code; the
// destructors of the three pending objects stop as well, and at the first
// of them the debugger does what the case says.
struct SweepFromRunningCode : VMachine::VMonitor {
  VPrototyper* proto = nullptr;
  VPath keeper, kept, made;
  std::vector<VPath> pending;
  VStatus (*atFirstDone)(SweepFromRunningCode&) = nullptr;
  // Stays at -1 if Run never stopped. Zero would not do as the starting value, because one of the
  // cases expects it as a result.
  int collected = -1;
  int doneStops = 0;
  VStatus OnMonitor(VCallFrame* frame, int) override {
    if (frame->MethodName == VString(u"Run")) {
      collected = proto->StartGC(keeper);
      return stContinue;
    }
    // The name is tested first, so only stops in Done are counted. The count goes up before
    // atFirstDone is called, so when that starts a collection of its own, the destructors stopping
    // inside it just continue and do not enter the case again.
    if (frame->MethodName == VString(u"Done") && doneStops++ == 0) return atFirstDone(*this);
    return stContinue;
  }
};

TEST(PrototyperGC, ACollectionFromRunningCodeFollowsWhatTheDebuggerDoesInADestructor) {
  using Monitor = SweepFromRunningCode;
  struct Case {
    const char* name;
    int fails;  // the first destructor throws after its stop
    Monitor::VStatus (*atFirstDone)(Monitor&);
    // What the StartGC called from Run returns. The two fields after it are 1 if the first pending
    // object, or kept, is still there once Run has returned.
    int collected;
    int firstStays;
    int keptStays;
  } cases[] = {
      {"delete then continue", 0,
       [](Monitor& m) {
         // The deleted object is not counted as collected, so of the three pending ones the first
         // and the third make 2.
         EXPECT_EQ(m.proto->DeleteObject(m.pending[1]), 1);
         return Monitor::stContinue;
       },
       2, 0, 1},
      {"reset alone", 0, [](Monitor&) { return Monitor::stReset; }, 2, 1, 1},
      {"delete then reset", 0,
       [](Monitor& m) {
         // Of three pending objects one is deleted here and the first stays because its destructor
         // was cut short, which leaves 1 to collect.
         EXPECT_EQ(m.proto->DeleteObject(m.pending[1]), 1);
         return Monitor::stReset;
       },
       1, 1, 1},
      {"delete, then the destructor throws", 1,
       [](Monitor& m) {
         // The stop comes before the throw, so the deletion has taken effect by the time the
         // destructor fails. The figures match those of a reset.
         EXPECT_EQ(m.proto->DeleteObject(m.pending[1]), 1);
         return Monitor::stContinue;
       },
       1, 1, 1},
      {"delete an object swept already", 0,
       [](Monitor& m) {
         // The keeper still refers to kept, so the sweep had spared it. Deleting it does not
         // change the count of 3 pending objects.
         EXPECT_EQ(m.proto->DeleteObject(m.kept), 1);
         return Monitor::stContinue;
       },
       3, 0, 0},
      // It disposes of the three, so the first destructor fails when it goes
      // on; what that collection reached stays.
      {"start another collection", 0,
       [](Monitor& m) {
         EXPECT_EQ(m.proto->StartGC(m.keeper), 3);
         return Monitor::stContinue;
       },
       0, 0, 1},
      {"make a new object", 0,
       [](Monitor& m) {
         // Nothing refers to the new object and the running sweep still gets to it, so the count
         // is 3 + 1 = 4.
         m.made = m.proto->NewObject(VPath(u"Chains::Pending"), VPath(), VStringCursor(), 0);
         EXPECT_EQ(m.made.Length(), 9);
         return Monitor::stContinue;
       },
       4, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh monitor for each case, so that doneStops and pending start empty. Declared before
    // the world, it also outlives it.
    Monitor monitor;
    monitor.atFirstDone = c.atFirstDone;
    ChainsWorld world(&monitor);
    monitor.proto = world.proto.get();
    // Run needs the breakpoint to start the collection, Done to halt in the destructors.
    for (const char16_t* method : {u"Chains::Keeper.Run.Body", u"Chains::Pending.Done.Body"}) {
      auto* body = dynamic_cast<VLogic*>(world.storage.FindTag(VPath(method)));
      ASSERT_NE(body, nullptr);
      body->SetText(VString(VBreakpoints::Marker, 1) + body->GetText());
    }
    monitor.keeper = world.New(u"Chains::Keeper");
    monitor.kept = world.New(u"Chains::A");
    // This reference is all that makes kept reachable from the keeper.
    world.SetValue(monitor.keeper + u".Kept", monitor.kept);
    for (int i = 0; i < 3; ++i) monitor.pending.push_back(world.New(u"Chains::Pending"));
    ASSERT_EQ(monitor.pending[2].Length(), 9) << world.Log();
    if (c.fails) world.SetValue(monitor.pending[0] + u".Fails", u"true");
    auto alive = [&](const VPath& object) { return world.proto->GetObject(object) ? 1 : 0; };

    // Run completes normally in every case: a reset or an exception in a destructor ends that
    // destructor, not the method from which the collection was started.
    EXPECT_EQ(world.proto->Invoke(monitor.keeper, u"Run", VStringVector()), VString(u"void")) << world.Log();
    EXPECT_EQ(monitor.collected, c.collected) << world.Log();
    EXPECT_EQ(alive(monitor.keeper), 1);
    EXPECT_EQ(alive(monitor.kept), c.keptStays);
    EXPECT_EQ(alive(monitor.pending[0]), c.firstStays);
    EXPECT_EQ(alive(monitor.pending[1]), 0);
    EXPECT_EQ(alive(monitor.pending[2]), 0);
    // Set only by the case that makes a new object.
    if (monitor.made.Length()) {
      EXPECT_EQ(alive(monitor.made), 0);
    }

    // The next collection takes what the interrupted one left, and nothing else.
    EXPECT_EQ(world.proto->StartGC(monitor.keeper), c.firstStays);
    int left = 0;
    for (VObject* o = VObject::FindNext(world.proto->GetHeap(), nullptr); o;
         o = VObject::FindNext(world.proto->GetHeap(), o))
      ++left;
    // The keeper, plus kept unless the case deleted it.
    EXPECT_EQ(left, 1 + c.keptStays);
  }
}

}  // namespace
