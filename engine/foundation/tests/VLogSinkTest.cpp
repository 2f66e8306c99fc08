/*
 * Drives a log sink through its public calls and checks that it sorts items into three lists,
 * keeps each in order of creation, owns the items with their locators and tells a hook about
 * changes. RecordingHook notes the callbacks as events, so a test can compare what the sink told
 * with what it holds. A plainly constructed sink also becomes VLogSink::TheLog while it lives. A
 * hook has to outlive the sink or be taken off with Hook(nullptr), because the sink still calls
 * OnClear while it is being destroyed.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/Foundation.h"
#include "Thrown.h"

namespace {

struct Event {
  char what;  // 'a'dd, 'd'elete, 'c'lear, 'r'efresh
  int list;
};

class RecordingHook : public VLogHook {
public:
  void OnAdd(VLogItem*, int list) override { events.push_back({'a', list}); }
  void OnRemove(VLogItem* item, int list) override {
    events.push_back({'d', list});
    removed.push_back(item->GetMsg());
  }
  void OnClear(int list) override { events.push_back({'c', list}); }
  void OnRefresh(int list) override { events.push_back({'r', list}); }

  int Count(char what, int list) const {
    int n = 0;
    // The comparison is worked out before the addition, so a matching event adds 1 and any other
    // adds 0.
    for (const Event& e : events) n += e.what == what && e.list == list;
    return n;
  }

  std::vector<Event> events;
  // What the removed items said, read while they were still there.
  std::vector<VString> removed;
};

// Makes ownership visible: each destroyed locator adds one to the caller's counter. The counter is
// only pointed to, so it has to outlive every sink that holds such a locator.
class CountedLocator : public VLocator {
public:
  explicit CountedLocator(int* deleted) : deleted_(deleted) {}
  ~CountedLocator() override { ++*deleted_; }

private:
  int* deleted_;
};

// Cursor rows and columns count from 0 but are shown from 1, so (2, 4) reads as (3:5). The third
// number is the position, which does not appear in the text.
TEST(VLocator, Locations) {
  EXPECT_EQ(VLocator().GetLocation(), VString());
  EXPECT_EQ(VDocLocator(u"/p/readme.html").GetLocation(), VString(u"/p/readme.html"));
  EXPECT_EQ(VFileLocator(u"C:\\a.txt", VStringCursor(0, 0, 0)).GetLocation(), VString(u"C:\\a.txt (1:1)"));
  VFileLocator at(u"/p/u.kvu", VStringCursor(2, 4, 17));
  EXPECT_EQ(at.GetLocation(), VString(u"/p/u.kvu (3:5)"));
  EXPECT_EQ(at.GetFile().GetPath(), VString(u"/p/u.kvu"));
  EXPECT_EQ(at.GetCursor().GetPosition(), 17);
}

// List -1 lets the sink choose by kind: found items go to 1, traces to 2, the other kinds tried
// here to 0. An explicit list from 0 to 2 wins over the kind, while 3 is out of range and falls
// back to it, so the found item sent to 3 lands in list 1.
TEST(VLogSink, ChoosesTheListByKind) {
  struct Case {
    VLogItem* item;
    int list;
    int expected;
  } cases[] = {
      {new VLogFound(u"f"), -1, 1},   {new VLogTrace(u"t"), -1, 2},  {new VLogWarning(u"w"), -1, 0},
      {new VLogTrace(u"t"), 0, 0},    {new VLogFound(u"f"), 3, 1},   {new VLogError(u"e"), 2, 2},
      {new VLogWelcome(u"hi"), -1, 0}, {new VLogRuntime(u"r"), -1, 0},
  };
  VLogSink sink;
  for (const Case& c : cases) {
    // The items were created in table order, so each new one is the youngest and its index equals
    // the count before the Add.
    int before = sink.GetCount(c.expected);
    sink.Add(c.item, c.list);
    EXPECT_EQ(sink.GetCount(c.expected), before + 1) << c.item->GetLogClass().ToUtf8() << " to " << c.list;
    EXPECT_EQ(sink.At(before, c.expected), c.item);
  }
  // A list number outside 0 to 2 is tolerated: reads give nullptr or 0, and Clear, Lock and Unlock
  // have to return quietly.
  EXPECT_EQ(sink.At(0, 3), nullptr);
  EXPECT_EQ(sink.GetCount(5), 0);
  EXPECT_EQ(sink.GetCount(-1), 0);
  sink.Clear(7);
  sink.Lock(-2);
  sink.Unlock(3);
}

TEST(VLogSink, KeepsTheOrderOfCreation) {
  VLogSink sink;
  auto* first = new VLogError(u"first");
  auto* second = new VLogError(u"second");
  EXPECT_EQ(sink.Add(second, 0), 0);
  // Add returns the index at which the item went in. The older item arrives second but is put in
  // front, so both calls return 0.
  EXPECT_EQ(sink.Add(first, 0), 0);
  EXPECT_EQ(sink.At(0, 0), first);
  EXPECT_EQ(sink.At(1, 0), second);
}

TEST(VLogSink, ItemsFromTwoThreadsAllArrive) {
  VLogSink sink;
  constexpr int perThread = 2000;
  auto add = [&] {
    for (int i = 0; i < perThread; ++i) sink.Add(new VLogTrace(u"tick"), -1);
  };
  std::thread a(add), b(add);
  a.join();
  b.join();
  ASSERT_EQ(sink.GetCount(2), 2 * perThread);
  // The answer has to be 1 for all 3999 neighbouring pairs, so the list follows the timestamps
  // across both threads, whichever Add got in first.
  for (int i = 1; i < 2 * perThread; ++i)
    ASSERT_EQ(sink.At(i - 1, 2)->GetTimestamp().Compare(sink.At(i, 2)->GetTimestamp()), 1) << i;
}

// Items gathered earlier follow what the target holds when they move, in
// the order they were gathered, each in its list; the gathering sink never
// becomes the process's log.
TEST(VLogSink, GatheredItemsMoveInOrderBehindTheTargets) {
  VLogSink target;
  VLogSink gathered{VLogSink::VGathering()};
  EXPECT_EQ(VLogSink::TheLog, &target);
  gathered.Add(new VLogError(u"one"), -1);
  gathered.Add(new VLogTrace(u"trace"), -1);
  gathered.Add(new VLogWarning(u"two"), -1);
  // This item is younger than the gathered ones yet stays first after the move: MoveTo appends, it
  // does not sort by creation as Add does.
  target.Add(new VLogInformation(u"made later"), -1);
  gathered.MoveTo(&target);
  EXPECT_EQ(gathered.GetCount(0) + gathered.GetCount(2), 0);
  ASSERT_EQ(target.GetCount(0), 3);
  EXPECT_EQ(target.At(0, 0)->GetMsg(), VString(u"made later"));
  EXPECT_EQ(target.At(1, 0)->GetMsg(), VString(u"one"));
  EXPECT_EQ(target.At(2, 0)->GetMsg(), VString(u"two"));
  ASSERT_EQ(target.GetCount(2), 1);
  EXPECT_EQ(target.At(0, 2)->GetMsg(), VString(u"trace"));
  gathered.Add(new VLogError(u"dropped"), -1);
  // Without a target the gathered items are thrown away, and the gathering sink still ends up
  // empty.
  gathered.MoveTo(nullptr);
  EXPECT_EQ(gathered.GetCount(0), 0);
}

// Locks are counted for each list. While list 0 is held, OnAdd still comes through but OnRefresh
// is kept back, and the last Unlock sends a single refresh for both adds.
TEST(VLogSink, LockHoldsRedrawsUntilTheLastUnlock) {
  VLogSink sink;
  RecordingHook hook;
  sink.Hook(&hook);
  sink.Add(new VLogError(u"old"), 0);
  EXPECT_EQ(hook.Count('a', 0), 1);
  EXPECT_EQ(hook.Count('r', 0), 1);

  hook.events.clear();
  sink.Lock(0);  // the first lock starts afresh
  EXPECT_EQ(hook.Count('c', 0), 1);
  EXPECT_EQ(sink.GetCount(0), 0);
  sink.Add(new VLogError(u"one"), 0);
  sink.Lock(0);
  sink.Add(new VLogError(u"two"), 0);
  EXPECT_EQ(sink.GetCount(0), 2);  // the second lock did not clear
  EXPECT_EQ(hook.Count('a', 0), 2);
  EXPECT_EQ(hook.Count('c', 0), 1);
  EXPECT_EQ(hook.Count('r', 0), 0);
  // A found item goes to list 1, which is not locked, so its refresh comes at once.
  sink.Add(new VLogFound(u"other list"), -1);
  EXPECT_EQ(hook.Count('r', 1), 1);
  sink.Unlock(0);
  EXPECT_EQ(hook.Count('r', 0), 0);
  sink.Unlock(0);
  EXPECT_EQ(hook.Count('r', 0), 1);

  // The hook is declared after the sink and so dies first; left attached, it would be called by
  // the sink's destructor when already gone.
  sink.Hook(nullptr);
  sink.Add(new VLogError(u"unseen"), 0);
  EXPECT_EQ(hook.Count('a', 0), 2);
}

TEST(VLogSink, OwnsItemsAndLocators) {
  int deleted = 0;
  RecordingHook hook;
  {
    VLogSink sink;
    EXPECT_EQ(VLogSink::TheLog, &sink);
    sink.Add(new VLogError(u"a", new CountedLocator(&deleted)), 0);
    sink.Add(new VLogFound(u"b", new CountedLocator(&deleted)), -1);
    sink.Clear(1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(sink.GetCount(1), 0);
    // Hooked only now, the hook hears nothing but the destructor, which clears each of the three
    // lists once, empty ones included.
    sink.Hook(&hook);
  }
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(VLogSink::TheLog, nullptr);
  ASSERT_EQ(hook.events.size(), 3u);
  for (int list = 0; list < 3; ++list) EXPECT_EQ(hook.events[list].what, 'c');
}

TEST(VLogSink, RemovedItemsGoAndTheOthersKeepTheirOrder) {
  int deleted = 0;
  VLogSink sink;
  RecordingHook hook;
  for (const char16_t* text : {u"keep 1", u"drop 1", u"keep 2", u"drop 2"})
    sink.Add(new VLogWarning(text, new CountedLocator(&deleted)), 0);
  sink.Hook(&hook);
  const auto dropped = [](const VLogItem* item) { return item->GetMsg().StartsWith(u"drop"); };
  EXPECT_EQ(sink.Remove(1, dropped), 0);
  EXPECT_EQ(sink.Remove(0, dropped), 2);
  EXPECT_EQ(deleted, 2);
  ASSERT_EQ(sink.GetCount(0), 2);
  EXPECT_EQ(sink.At(0, 0)->GetMsg(), VString(u"keep 1"));
  EXPECT_EQ(sink.At(1, 0)->GetMsg(), VString(u"keep 2"));
  // The window hears of each removed item before it goes, and of nothing else.
  ASSERT_EQ(hook.events.size(), 2u);
  EXPECT_EQ(hook.Count('d', 0), 2);
  // The order shows that the list is searched from its end, so taking an item out does not shift
  // those still to be looked at.
  EXPECT_EQ(hook.removed, (std::vector<VString>{u"drop 2", u"drop 1"}));
  // Nothing to remove: the window is left alone.
  hook.events.clear();
  EXPECT_EQ(sink.Remove(0, dropped), 0);
  EXPECT_TRUE(hook.events.empty());
  sink.Hook(nullptr);
}

TEST(VLogSink, AddingAnItemTwiceLeavesTheLockFree) {
  VLogSink sink;
  auto* item = new VLogError(u"once");
  sink.Add(item, 0);
  // The item already sits in list 0, so the refused Add must leave it there undeleted.
  EXPECT_EQ(Thrown<VList::VInvalidItem>([&] { sink.Add(item, 1); }), VList::VInvalidItem::Msg);
  sink.Add(new VLogError(u"after"), 0);  // would wait forever on a held lock
  EXPECT_EQ(sink.GetCount(0), 2);
  EXPECT_EQ(sink.GetCount(1), 0);
}

TEST(VLogSink, PrintsOneLinePerItem) {
  VLogSink sink;
  auto* warning = new VLogWarning(u"text");
  auto* error = new VLogError(u"bad", new VFileLocator(u"C:\\p\\u.kvu", VStringCursor(2, 4, 0)));
  auto* plain = new VLogItem(u"plain");
  sink.Add(warning, 0);
  sink.Add(error, 0);
  sink.Add(plain, 0);

  VMemoryStream stream;
  sink.Print(&stream, 0);
  // List 4 does not exist and must add nothing to the stream.
  sink.Print(&stream, 4);
  stream.SetPosition(0);
  // Timestamps differ from run to run, so the expected text takes them from the items themselves.
  // The plain item has neither class nor locator, which leaves two spaces before its colon.
  auto stamp = [](VLogItem* item) { return u"[" + item->GetTimestamp().Format() + u"]"; };
  VString expected = stamp(warning) + u" Warning : text\n" + stamp(error) + u" Error C:\\p\\u.kvu (3:5) : bad\n" +
                     stamp(plain) + u"  : plain\n";
  EXPECT_EQ(stream.ReadString(), expected);
}

TEST(VLogItem, Fields) {
  VLogWelcome welcome(u"Hello");
  EXPECT_EQ(welcome.GetLogClass(), VString(u"Welcome"));
  EXPECT_EQ(welcome.GetLocator(), nullptr);
  EXPECT_EQ(welcome.GetChecked(), 0);
  // The checked state is a number, not a flag: 3 has to come back as 3.
  welcome.SetChecked(3);
  EXPECT_EQ(welcome.GetChecked(), 3);
  EXPECT_EQ(VLogFatalError(u"x").GetLogClass(), VString(u"Fatal error"));
  EXPECT_EQ(VLogItem(u"x").GetLogClass(), VString());
}

TEST(VProfiler, LogsItsReportAsRuntimeMessage) {
  VLogSink sink;
  VProfiler p(u"Translate");
  // A null sink is allowed, even before the profiler has been started.
  p.Log(nullptr);
  p.Start();
  p.Stop();
  p.Log(&sink);
  ASSERT_EQ(sink.GetCount(0), 1);
  VLogItem* item = sink.At(0, 0);
  EXPECT_NE(dynamic_cast<VLogRuntime*>(item), nullptr);
  // Format is called again after the Log; the texts can only agree because a stopped profiler's
  // report no longer changes.
  EXPECT_EQ(item->GetMsg(), p.Format());
  EXPECT_EQ(item->GetLocator(), nullptr);
}

}  // namespace
