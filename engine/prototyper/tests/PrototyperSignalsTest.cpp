// The posted and idle signal queues and the observers.
#include <algorithm>
#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>

#include "ChainsWorld.h"
#include "frontend/VBreakpoints.h"

namespace {

struct SignalsWorld : ChainsWorld {
  VPath object;
  explicit SignalsWorld(VMachine::VMonitor* monitor = nullptr) : ChainsWorld(monitor) {
    object = New(u"Chains::Signals");
    EXPECT_EQ(object.Length(), 9) << Log();
  }
  VPath Slot(const char16_t* name) const { return VPath(object + u"." + name); }
  int Post(const char16_t* name, int idle = 0, const VString& sender = VString(u"null")) {
    return proto->PostSignal(Slot(name), sender, idle);
  }
  std::vector<std::string> Queue(VPendingSignals* queue) const {
    std::vector<std::string> slots;
    for (int i = 0; i < queue->GetCount(); ++i) slots.push_back(queue->At(i)->GetSlot().ToUtf8());
    return slots;
  }
  VString Calls() { return Value(object + u".Log"); }
};

TEST(PrototyperSignals, ReposingMovesTheSlotBehindWithTheNewSender) {
  SignalsWorld world;
  const VPath other = world.New(u"Chains::A");
  EXPECT_EQ(world.Post(u"A"), 1);
  EXPECT_EQ(world.Post(u"B"), 1);
  EXPECT_EQ(world.Post(u"A", 0, other), 1);
  VPendingSignals* posted = world.proto->GetPostedSignals();
  ASSERT_EQ(posted->GetCount(), 2);
  EXPECT_EQ(posted->At(0)->GetSlot(), world.Slot(u"B"));
  EXPECT_EQ(posted->At(1)->GetSlot(), world.Slot(u"A"));
  EXPECT_EQ(posted->At(1)->GetSender(), other);
  EXPECT_EQ(world.proto->AnyPendingSignals(), 1);

  EXPECT_EQ(world.proto->ProcessSignals(), 1) << world.Log();
  EXPECT_EQ(world.Calls(), VString(u"\"BA\""));
  EXPECT_EQ(world.Value(world.object + u".Sender"), other);
  EXPECT_EQ(world.proto->AnyPendingSignals(), 0);
  EXPECT_EQ(world.proto->ProcessSignals(), 1);
}

TEST(PrototyperSignals, OnePassAndTheNext) {
  SignalsWorld world;
  // C posted by a slot runs in the same pass after what was queued before it;
  // an idle signal posted by a slot waits for the next pass.
  world.Post(u"PostsC");
  world.Post(u"A");
  world.Post(u"IdlesC", 1);
  EXPECT_EQ(world.proto->ProcessSignals(), 1);
  EXPECT_EQ(world.Calls(), VString(u"\"PAC\""));
  EXPECT_EQ(world.proto->ProcessSignals(), 1);
  EXPECT_EQ(world.Calls(), VString(u"\"PACW\""));
  EXPECT_EQ(world.proto->ProcessSignals(), 1);
  EXPECT_EQ(world.Calls(), VString(u"\"PACWC\""));
  EXPECT_EQ(world.proto->AnyPendingSignals(), 0);
}

TEST(PrototyperSignals, ASlotCannotPostItselfWhileItRuns) {
  SignalsWorld world;
  world.Post(u"PostsItself");
  EXPECT_EQ(world.proto->ProcessSignals(), 1);
  EXPECT_EQ(world.Calls(), VString(u"\"I\""));
  EXPECT_EQ(world.proto->AnyPendingSignals(), 0);
  const std::vector<std::string> messages = world.Messages(0);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), VMachine::MsgSignalInProgress.Format(world.Slot(u"PostsItself")).ToUtf8());
  // Once the call has returned the slot may be posted again.
  EXPECT_EQ(world.Post(u"PostsItself"), 1);
}

TEST(PrototyperSignals, AFailingSlotEndsThePass) {
  SignalsWorld world;
  world.SetValue(world.object + u".FailB", u"true");
  world.Post(u"A");
  world.Post(u"B");
  world.Post(u"C");
  world.Post(u"PostsC", 1);
  EXPECT_EQ(world.proto->ProcessSignals(), 0);
  EXPECT_EQ(world.Calls(), VString(u"\"AB\""));
  // C is dropped; the idle queue has moved up.
  EXPECT_EQ(world.Queue(world.proto->GetPostedSignals()), std::vector<std::string>{world.Slot(u"PostsC").ToUtf8()});
  EXPECT_EQ(world.proto->GetIdleSignals()->GetCount(), 0);
}

// With the caches on, a pass keeps what it found for a slot; without them it
// looks every slot up again.
TEST(PrototyperSignals, VariantScopeSlots) {
  for (int caches : {1, 0}) {
    SCOPED_TRACE(caches ? "caches" : "no caches");
    SignalsWorld world;
    if (!caches) world.proto->GetContext()->EnableCache(0);
    world.proto->SetStyles(VStringVector(VString(u"Dark")));
    const VPath dark = world.New(u"Chains::Styled");
    ASSERT_EQ(dark.Length(), 9) << world.Log();
    const VPath ping(dark + u".[Chains::Styled].Ping");
    world.proto->PostSignal(ping, u"null", 0);
    EXPECT_EQ(world.proto->ProcessSignals(), 1) << world.Log();
    EXPECT_EQ(world.Value(dark + u".[Chains::Styled].Extra"), VString(u"8"));

    // A scope the object does not have: the signal goes without a call, the pass goes on.
    world.proto->PostSignal(VPath(world.object + u".[Chains::Styled].Ping"), u"null", 0);
    world.Post(u"C");
    world.sink.Clear(0);
    EXPECT_EQ(world.proto->ProcessSignals(), 1);
    EXPECT_EQ(world.Calls(), VString(u"\"C\""));
    EXPECT_EQ(world.Log(), "");

    // What a pass kept for a slot ends with its owner: nothing left to call.
    ASSERT_EQ(world.proto->DeleteObject(dark), 1);
    world.proto->PostSignal(ping, u"null", 0);
    world.Post(u"C");
    EXPECT_EQ(world.proto->ProcessSignals(), 1);
    EXPECT_EQ(world.Calls(), VString(u"\"CC\""));
    EXPECT_EQ(world.Log(), "");
  }
}

TEST(PrototyperSignals, CancelAndDeleteDropSignals) {
  SignalsWorld world;
  const VPath other = world.New(u"Chains::Signals");
  world.proto->PostSignal(VPath(other + u".A"), world.object, 0);  // sent by the object
  world.proto->PostSignal(VPath(other + u".B"), u"null", 1);
  world.Post(u"C", 1);                                             // lies in it
  world.proto->PostSignal(VPath(world.object + u".Part.X"), u"null", 0);  // in what it embeds
  world.proto->PostSignal(VPath(world.object + u"1.A"), u"null", 0);      // only the same prefix
  ASSERT_EQ(world.proto->DeleteObject(world.object), 1);
  EXPECT_EQ(world.Queue(world.proto->GetPostedSignals()), std::vector<std::string>{(world.object + u"1.A").ToUtf8()});
  EXPECT_EQ(world.Queue(world.proto->GetIdleSignals()), std::vector<std::string>{(other + u".B").ToUtf8()});
  world.proto->CancelSignals();
  EXPECT_EQ(world.proto->AnyPendingSignals(), 0);
}

TEST(PrototyperSignals, AnUndoneCreationLeavesNoSignal) {
  SignalsWorld world;
  world.Post(u"A");
  EXPECT_EQ(world.New(u"Chains::PostsThenFails"), VPath(u"null"));
  EXPECT_EQ(world.Queue(world.proto->GetPostedSignals()), std::vector<std::string>{world.Slot(u"A").ToUtf8()});
  EXPECT_EQ(world.proto->GetIdleSignals()->GetCount(), 0);
}

TEST(PendingSignals, ASignalInProgressIsOnlyTakenOut) {
  // Its pass still holds it: deleting it here would free it under the pass.
  VPendingSignals queue;
  queue.Post(VPath(u"@00000001.A"), u"null");
  queue.Post(VPath(u"@00000002.B"), u"@00000001");
  VPendingSignal* running = queue.At(0);
  running->BeginProgress();
  EXPECT_EQ(queue.Post(VPath(u"@00000001.A"), u"null"), 0);
  queue.DeleteObject(VPath(u"@00000001"));
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_EQ(running->GetList(), nullptr);
  EXPECT_EQ(queue.Post(VPath(u"@00000001.A"), u"null"), 1);
  queue.Clear();
  EXPECT_EQ(queue.GetCount(), 0);
  delete running;
}

// However a signal leaves its queue, its slot is free to wait there again,
// and every slot still waiting is found wherever it stands.
TEST(PendingSignals, EveryWayOutFreesTheSlot) {
  auto slot = [](int i) { return VPath(VString::FromUtf8("@000000" + std::to_string(10 + i) + ".S")); };
  const VPath renamed(u"@00000099.S");
  struct Way {
    const char* name;
    void (*take)(VPendingSignals&, const VPath&);
  } ways[] = {
      {"deleted, as a collection does", [](VPendingSignals& q, const VPath&) { delete q.At(20); }},
      {"its object deleted", [](VPendingSignals& q, const VPath&) { q.DeleteObject(VPath(u"@00000030")); }},
      {"given another slot",
       [](VPendingSignals& q, const VPath& to) { *q.At(20) = VPendingSignal(to, VString(u"null")); }},
      {"in progress, then cleared",
       [](VPendingSignals& q, const VPath&) {
         VPendingSignal* running = q.At(20);
         running->BeginProgress();
         q.DeleteObject(VPath(u"@00000030"));
         delete running;
       }},
  };
  for (const Way& way : ways) {
    VPendingSignals queue;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(queue.Post(slot(i), u"null"), 1);
    way.take(queue, renamed);
    // Back at the end; one still waiting moves there; a new one joins.
    EXPECT_EQ(queue.Post(slot(20), u"null"), 1) << way.name;
    EXPECT_EQ(queue.Post(slot(5), u"@00000001"), 1) << way.name;
    EXPECT_EQ(queue.Post(renamed, u"null"), 1) << way.name;
    ASSERT_EQ(queue.GetCount(), 41) << way.name;
    EXPECT_EQ(queue.At(38)->GetSlot(), slot(20)) << way.name;
    EXPECT_EQ(queue.At(39)->GetSlot(), slot(5)) << way.name;
    EXPECT_EQ(queue.At(39)->GetSender(), VString(u"@00000001")) << way.name;
    EXPECT_EQ(queue.At(40)->GetSlot(), renamed) << way.name;
  }
}

// Thousands waiting while a pass takes them from the front, slots post again,
// objects go and a collection takes one from the middle: the queue keeps the
// order a plain list of the same steps keeps.
TEST(PendingSignals, ManyWaitingKeepTheirOrder) {
  struct Waiting {
    std::string slot, sender;
    bool operator==(const Waiting&) const = default;
  };
  auto slot = [](int object) {
    char text[16];
    std::snprintf(text, sizeof text, "@%08X.S", object);
    return std::string(text);
  };
  auto inside = [](const std::string& path, const std::string& object) {
    return path == object || path.rfind(object + ".", 0) == 0;
  };
  VPendingSignals queue;
  // The plain list, and where each slot stands in it.
  std::list<Waiting> expected;
  std::unordered_map<std::string, std::list<Waiting>::iterator> where;
  auto forget = [&](std::list<Waiting>::iterator at) {
    where.erase(at->slot);
    return expected.erase(at);
  };
  auto contents = [&queue] {
    std::list<Waiting> items;
    for (int i = 0; i < queue.GetCount(); ++i)
      items.push_back({queue.At(i)->GetSlot().ToUtf8(), queue.At(i)->GetSender().ToUtf8()});
    return items;
  };
  for (int step = 0; step < 12000; ++step) {
    const std::string posted = slot(1 + step * 7 % 4000);
    const std::string sender = step % 5 ? "null" : slot(1 + step % 4000).substr(0, 9);
    ASSERT_EQ(queue.Post(VPath(VString::FromUtf8(posted)), VString::FromUtf8(sender)), 1) << step;
    if (auto found = where.find(posted); found != where.end()) forget(found->second);
    where[posted] = expected.insert(expected.end(), {posted, sender});
    if (step % 3 == 0) {
      // As a pass takes its signal: in progress, then deleted.
      VPendingSignal* first = queue.At(0);
      first->BeginProgress();
      delete first;
      forget(expected.begin());
    }
    if (step % 997 == 0 && queue.GetCount() > 2) {
      delete queue.At(queue.GetCount() / 2);
      forget(std::next(expected.begin(), static_cast<std::ptrdiff_t>(expected.size() / 2)));
    }
    if (step % 1501 == 0) {
      const std::string object = slot(1 + step % 4000).substr(0, 9);
      queue.DeleteObject(VPath(VString::FromUtf8(object)));
      for (auto at = expected.begin(); at != expected.end();)
        at = inside(at->slot, object) || inside(at->sender, object) ? forget(at) : std::next(at);
    }
    if (step % 2000 == 0) {
      ASSERT_EQ(contents(), expected) << step;
    }
  }
  ASSERT_GT(queue.GetCount(), 1000);
  ASSERT_EQ(contents(), expected);
  // Drained from the front, each slot is free to wait again at once.
  for (const Waiting& w : expected) {
    ASSERT_EQ(queue.At(0)->GetSlot().ToUtf8(), w.slot);
    delete queue.At(0);
    ASSERT_EQ(queue.Post(VPath(VString::FromUtf8(w.slot)), u"null"), 1);
    ASSERT_EQ(queue.At(queue.GetCount() - 1)->GetSlot().ToUtf8(), w.slot);
  }
  EXPECT_EQ(queue.GetCount(), static_cast<int>(expected.size()));
  EXPECT_THROW(queue.At(queue.GetCount()), VList::VInvalidIndex);
}

// The studio processes signals while a slot stands at a breakpoint.
struct ProcessAtBreakpoint : VMachine::VMonitor {
  VPrototyper* proto = nullptr;
  int stops = 0;
  int result = -1;
  int waiting = -1;
  VStatus OnMonitor(VCallFrame*, int) override {
    if (stops++ == 0) {
      result = proto->ProcessSignals();
      waiting = proto->GetPostedSignals()->GetCount();
    }
    return stContinue;
  }
};

TEST(PrototyperSignals, NoSecondPassWhileOneRuns) {
  ProcessAtBreakpoint monitor;
  SignalsWorld world(&monitor);
  monitor.proto = world.proto.get();
  const VPath slot(u"Chains::Signals.C");
  auto* stored = dynamic_cast<VLogic*>(world.storage.FindTag(VPath(slot + u".Body")));
  ASSERT_NE(stored, nullptr);
  VBreakpoints lines;
  lines.Add(0, slot);
  stored->SetText(lines.Inject(stored->GetText(), slot));
  ASSERT_EQ(world.proto->UpdateBreakpoints(slot), 1);

  world.Post(u"C");
  world.Post(u"A");
  EXPECT_EQ(world.proto->ProcessSignals(), 1);
  EXPECT_EQ(monitor.stops, 1);
  EXPECT_EQ(monitor.result, 1);
  EXPECT_EQ(monitor.waiting, 2);
  EXPECT_EQ(world.Calls(), VString(u"\"CA\""));
}

TEST(PrototyperObservers, AttachDetachAndNotify) {
  SignalsWorld world;
  VPrototyper& p = *world.proto;
  EXPECT_EQ(p.AttachObserver(world.Slot(u"A"), VPath(u"@X.Size"), 0), 1);
  EXPECT_EQ(p.AttachObserver(world.Slot(u"A"), VPath(u"@X.Size"), 0), 0);
  EXPECT_EQ(p.AttachObserver(world.Slot(u"A"), VPath(u"@X.Size"), 1), 1);
  EXPECT_EQ(p.AttachObserver(world.Slot(u"A"), VPath(u"@Y"), 0), 1);
  EXPECT_EQ(p.AttachObserver(world.Slot(u"B"), VPath(u"@X.Size"), 0), 1);

  EXPECT_EQ(p.NotifyObservers(VPath(u"@Z"), 0), 0);
  EXPECT_EQ(p.AnyPendingSignals(), 0);
  // Two observers on one slot queue it once; the slot gets the sender "null".
  EXPECT_EQ(p.NotifyObservers(VPath(u"@X.Size"), 0), 1);
  EXPECT_EQ(p.NotifyObservers(VPath(u"@Y"), 0), 1);
  std::vector<std::string> queued = world.Queue(p.GetPostedSignals());
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ(queued, (std::vector<std::string>{world.Slot(u"A").ToUtf8(), world.Slot(u"B").ToUtf8()}));
  EXPECT_EQ(p.GetPostedSignals()->At(0)->GetSender(), VString(u"null"));

  EXPECT_EQ(p.DetachObserver(world.Slot(u"A"), VPath(u"@X.Size"), 1), 1);
  EXPECT_EQ(p.DetachObserver(world.Slot(u"A"), VPath(u"@X.Size"), 1), 0);
  p.CancelSignals();
  EXPECT_EQ(p.NotifyObservers(VPath(u"@X.Size"), 1), 0);
  p.CancelObservers();
  EXPECT_EQ(p.GetObservers()->GetCount(), 0);
  EXPECT_EQ(p.NotifyObservers(VPath(u"@X.Size"), 0), 0);
}

}  // namespace
