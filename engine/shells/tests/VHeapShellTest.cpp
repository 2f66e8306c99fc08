/*
 * Checks the list of heap objects a debugging shell offers: which rows appear at each stop of the
 * prototype, how they are sorted and how the focused object is followed. A DebugWorld creates and
 * deletes objects and switches the prototype between running and stopped, while the VHeapShell
 * attached to its protoShell turns them into rows. Rows can be read only while stopped, so a test
 * makes its objects, stops and then looks. The HeapPanel attached to the shell records the focus
 * events and counts the refreshes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DebugTesting.h"

namespace {

// Hears the heap shell's focus events.
class HeapPanel : public VHandler {
public:
  // Writes a focus event as the new path, a less-than sign and the previous path, so an entry
  // starting with the sign is a lost focus. The note about the prototyper appears only when it is
  // null; expected texts without it also prove that it was passed.
  int OnEvent(VEvent* event) override {
    if (dynamic_cast<VHeapShell::VOnRefresh*>(event)) ++refreshes;
    if (auto* focus = dynamic_cast<VHeapShell::VOnFocus*>(event))
      heard.push_back(Text(focus->path) + "<" + Text(focus->previous) + (focus->prototyper ? "" : " no prototyper"));
    return 0;
  }
  std::vector<std::string> heard;
  int refreshes = 0;
};

struct Heap : ::testing::Test {
  // Declared before the shell and so destroyed after it: unless a test detached it, the shell is
  // still attached to protoShell when the fixture deletes it.
  DebugWorld world;
  std::unique_ptr<VHeapShell> shell = std::make_unique<VHeapShell>();
  HeapPanel monitor;

  void SetUp() override {
    world.protoShell->Attach(shell.get());
    shell->Attach(&monitor);
  }
  void TearDown() override { shell->Detach(&monitor); }

  // The rows as path, or path and location.
  std::vector<std::string> Rows(bool locations = false) {
    std::vector<std::string> rows;
    for (int i = 0; i < shell->GetCount(); ++i) {
      VHeapItem* row = shell->GetItem(i);
      rows.push_back(Text(row->path) + (locations ? " @" + Text(row->GetLocation()) : ""));
    }
    return rows;
  }
  // One run and stop with nothing created in between, which lets the shell take in deletions made
  // while stopped.
  void Step() {
    world.Resume();
    world.Stop();
  }
};

TEST_F(Heap, EachStopAddsTheNewObjectsAndDropsTheDisposedOnes) {
  const VPath box = world.New(u"Proto::Box");
  world.Stop();
  ASSERT_EQ(Rows(), std::vector<std::string>{Text(box)});
  // Kept to show below that a later stop reuses this very row.
  VHeapItem* first = shell->GetItem(0);
  EXPECT_EQ(Text(first->className), "Proto::Box");
  EXPECT_GT(first->size, 0);
  EXPECT_EQ(first->embedded, 0);
  EXPECT_EQ(first->locator, nullptr);

  // While the prototype runs the list is empty to its readers but kept.
  world.Resume();
  EXPECT_EQ(shell->GetCount(), 0);
  EXPECT_EQ(shell->GetItem(0), nullptr);
  const VPath leaf = world.New(u"Proto::Leaf");
  const VPath panel = world.New(u"Proto::Panel");
  world.Stop();
  EXPECT_EQ(Rows(), (std::vector<std::string>{Text(box), Text(leaf), Text(panel)}));
  EXPECT_EQ(shell->GetItem(0), first);
  // Leaf and panel were created one after the other, so their object numbers differ by one.
  EXPECT_EQ(shell->GetItem(2)->objectNo, shell->GetItem(1)->objectNo + 1);

  ASSERT_EQ(world.proto->DeleteObject(leaf), 1);
  Step();
  EXPECT_EQ(Rows(), (std::vector<std::string>{Text(box), Text(panel)}));
  // The answer is a row index: with the leaf gone the panel has moved from 2 to 1. A class without
  // objects gives -1.
  EXPECT_EQ(shell->FindFirstObjectOf(u"Proto::Panel"), 1);
  EXPECT_EQ(shell->FindFirstObjectOf(u"Proto::Leaf"), -1);

  // A collection makes the next stop gather every object anew.
  VProtoIfc::VOnGCDone gc;
  world.protoShell->Event(&gc);
  world.Resume();
  EXPECT_EQ(shell->GetCount(), 0);
  world.Stop();
  EXPECT_EQ(Rows(), (std::vector<std::string>{Text(box), Text(panel)}));
}

TEST_F(Heap, EmbeddedObjectsFollowTheirHeapObjectAndLeaveWithIt) {
  const VPath panel = world.New(u"Proto::Panel");
  const VPath box = world.New(u"Proto::Box");
  world.Stop();
  shell->SetIncludeEmbeddedObject(1);
  const std::string p = Text(panel);
  const std::string b = Text(box);
  // Each heap object is followed by its embedded ones. The heap objects were created without a
  // locator, so their location is empty; an embedded object is located at the class member that
  // declares it.
  EXPECT_EQ(Rows(true), (std::vector<std::string>{p + " @", p + ".Face @Proto::Panel.Face", p + ".Part @Proto::Panel.Part",
                                                   b + " @", b + ".Part @Proto::Box.Part"}));
  VHeapItem* part = shell->GetItem(2);
  EXPECT_EQ(part->embedded, 1);
  // An embedded object has no number of its own but shares that of its heap object.
  EXPECT_EQ(part->objectNo, shell->GetItem(0)->objectNo);
  EXPECT_EQ(Text(part->className), "Proto::Leaf");
  // The embedded object keeps the locator; a rebuild replaces it.
  VObject* object = world.proto->GetObject(VPath(VString::FromUtf8(p + ".Part")));
  ASSERT_NE(object->GetLocator(), nullptr);
  EXPECT_EQ(Text(object->GetLocator()->GetPath()), "Proto::Panel.Part");
  // If old rows cleared the locator after their replacements had set it, the next check would find
  // null.
  shell->Sort(VHeapList::ByPath);
  ASSERT_NE(object->GetLocator(), nullptr);
  EXPECT_EQ(Text(object->GetLocator()->GetPath()), "Proto::Panel.Part");

  ASSERT_EQ(world.proto->DeleteObject(panel), 1);
  Step();
  // Deleting one object takes three rows away: the panel, its Face and its Part.
  EXPECT_EQ(Rows(), (std::vector<std::string>{b, b + ".Part"}));
  shell->SetIncludeEmbeddedObject(0);
  EXPECT_EQ(Rows(), std::vector<std::string>{b});
}

TEST_F(Heap, SortFunctionsOrderTheRows) {
  const std::string a = Text(world.New(u"Proto::Box", VPath(u"Proto::Box.Local"), 5));
  const std::string b = Text(world.New(u"Proto::Panel"));
  const std::string c = Text(world.New(u"Proto::Leaf", VPath(u"Proto::Box.Local"), 2));
  const std::string d = Text(world.New(u"Proto::Box", VPath(u"Proto::Box.Local"), 1));
  world.Stop();
  // The objects are a, a Box at 5; b, a Panel without locator; c, a Leaf at 2; d, a Box at 1. By
  // class a stays before d, while by class and locator 1 puts d before a. By locator the object
  // without one comes first, then 1, 2 and 5. Path and object number both give the order of
  // creation.
  struct Case {
    VHeapList::SortProc sort;
    std::vector<std::string> order;
  } cases[] = {{VHeapList::ByClass, {a, d, c, b}},       {VHeapList::ByClassLocator, {d, a, c, b}},
               {VHeapList::ByLocator, {b, d, c, a}},     {VHeapList::ByPath, {a, b, c, d}},
               {VHeapList::ByObjectNo, {a, b, c, d}}};
  for (const Case& k : cases) {
    shell->Sort(k.sort);
    EXPECT_EQ(Rows(), k.order);
  }
  shell->Sort(VHeapList::BySize);
  // Largest first, with equal sizes allowed; the sizes themselves are not fixed by the test.
  for (int i = 1; i < shell->GetCount(); ++i) EXPECT_GE(shell->GetItem(i - 1)->size, shell->GetItem(i)->size);

  // The current function again keeps the very rows.
  VHeapItem* top = shell->GetItem(0);
  // A rebuild would show in the refresh count as well as in the row's address, so both are
  // compared.
  const int refreshes = monitor.refreshes;
  shell->Sort(VHeapList::BySize);
  EXPECT_EQ(shell->GetItem(0), top);
  EXPECT_EQ(monitor.refreshes, refreshes);
}

TEST_F(Heap, TheFocusedObjectIsFollowedAcrossStops) {
  const std::string box = Text(world.New(u"Proto::Box"));
  const std::string panel = Text(world.New(u"Proto::Panel"));
  world.Stop();
  shell->Focus(1);
  EXPECT_EQ(shell->GetFocused(), 1);
  shell->Focus(1);
  Step();
  ASSERT_EQ(world.proto->DeleteObject(VPath(VString::FromUtf8(box))), 1);
  Step();
  // The focus belongs to the object and not to the index: with the box gone, the panel moves from
  // row 1 to row 0 and the focus goes along.
  EXPECT_EQ(shell->GetFocused(), 0);
  ASSERT_EQ(world.proto->DeleteObject(VPath(VString::FromUtf8(panel))), 1);
  Step();
  EXPECT_EQ(shell->GetFocused(), -1);
  shell->Focus(7);
  // The loss of the panel is written once, although a Focus(7) on the empty list follows it.
  EXPECT_EQ(monitor.heard, (std::vector<std::string>{panel + "<", panel + "<" + panel, panel + "<" + panel, "<" + panel}));
}

TEST_F(Heap, HelpNamesTheFrameworkClassOfTheFocusedObject) {
  world.New(u"Proto::Panel");
  world.New(u"Proto::Box");
  world.Stop();
  // Not empty at the start, so the first check proves that help without a focus clears it.
  VString out = u"stale";
  shell->GetHelpContext(out);
  EXPECT_EQ(Text(out), "");
  // Row 0 is the panel, whose help leads to Core::Group; row 1 is the box, which has no framework
  // class to name.
  shell->Focus(0);
  shell->GetHelpContext(out);
  EXPECT_EQ(Text(out), "Core::Group");
  shell->Focus(1);
  shell->GetHelpContext(out);
  EXPECT_EQ(Text(out), "");
}

TEST_F(Heap, DetachingForgetsRowsAndFocus) {
  world.New(u"Proto::Box");
  world.Stop();
  shell->Focus(0);
  // Detached while stopped, with a row and a focus still in place. TearDown takes only the monitor
  // off, so this is not repeated there.
  world.protoShell->Detach(shell.get());
  EXPECT_EQ(shell->GetCount(), 0);
  EXPECT_EQ(shell->GetFocused(), -1);
  EXPECT_EQ(Text(shell->GetFocusedPath()), "");
}

}  // namespace
