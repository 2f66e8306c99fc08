/*
 * Checks the sibling lists of VNode, the name lookup of VNamedNode and the event dispatch of
 * VHandler. Tests compare the children as one text, and building that text also checks the links,
 * owners and count. Name lookup is held against a plain walk, which sets the right answer: the
 * first child in order with that name. Handlers write what they hear into a shared log, while
 * their actions change the tree in the middle of a dispatch. Remove and RemoveAll only detach,
 * which suits nodes on the stack or in a unique_ptr; Delete and DeleteAll also destroy and need
 * nodes made with new.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Foundation.h"
#include "Thrown.h"

namespace {

// The children of a node by name, walked both ways to check the links.
VString Children(const VNode& owner) {
  VString forward, backward;
  int count = 0;
  for (VNode* n = owner.GetFirst(); n; n = n->GetNext(), ++count) {
    EXPECT_EQ(n->GetOwner(), &owner);
    // The cast is unchecked, so this helper may be used only where all children are named nodes.
    forward += static_cast<VNamedNode*>(n)->GetName();
  }
  // Each name is put in front while walking from the back, so sound links give the same text as
  // the forward walk.
  for (VNode* n = owner.GetLast(); n; n = n->GetPrev()) backward = static_cast<VNamedNode*>(n)->GetName() + backward;
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(count, owner.GetCount());
  return forward;
}

struct Abc : ::testing::Test {
  VNamedNode root{u"root"}, a{u"a"}, b{u"b"}, c{u"c"};
  void SetUp() override {
    // A null sibling means append, so each test starts with the order a, b, c.
    root.Add(&a, nullptr);
    root.Add(&b, nullptr);
    root.Add(&c, nullptr);
  }
  void TearDown() override { root.RemoveAll(); }
};

TEST_F(Abc, AddAppendsOrInsertsBeforeASibling) {
  EXPECT_EQ(Children(root), VString(u"abc"));
  // c has to leave root first, because Add refuses a node that already has an owner, even the same
  // one.
  root.Remove(&c);
  EXPECT_EQ(c.GetOwner(), nullptr);
  EXPECT_EQ(c.GetPrev(), nullptr);
  root.Add(&c, &a);
  EXPECT_EQ(Children(root), VString(u"cab"));
  EXPECT_EQ(root.GetFirst(), &c);
  // d dies at the end of the test body, before TearDown, and its destructor takes it out of root.
  VNamedNode d(u"d");
  root.Add(&d, &b);
  EXPECT_EQ(Children(root), VString(u"cadb"));
  EXPECT_EQ(root.IndexOf(&d), 2);
  EXPECT_EQ(root.At(3), &b);
}

TEST_F(Abc, MisuseThrowsAndChangesNothing) {
  VNamedNode other(u"other"), loose(u"x");
  // Addresses change from run to run, so the expected messages are built from the nodes at hand.
  const VString a_ = VString::Addr(&a), b_ = VString::Addr(&b), x_ = VString::Addr(&loose);
  EXPECT_EQ(Thrown<VNode::VInvalidNode>([&] { other.Add(&a, nullptr); }),
            u"Can not insert the node '" + a_ + u"' because this node has already an owner '" +
                VString::Addr(&other) + u"'");
  // b has an owner, but not this one; a sibling must be a child of the node that is added to.
  EXPECT_EQ(Thrown<VNode::VInvalidNode>([&] { other.Add(&loose, &b); }),
            u"Can not insert the node '" + x_ + u"' because the sibling node '" + b_ + u"' is not valid");
  EXPECT_EQ(Thrown<VNode::VInvalidNode>([&] { other.Remove(&a); }),
            u"Can not remove the node '" + a_ + u"' because different owners");
  EXPECT_THROW(other.Delete(&a), VNode::VInvalidNode);
  EXPECT_EQ(Thrown<VNode::VInvalidNode>([&] { other.Reorder(&a, 1, nullptr); }),
            u"Can not reorder the node '" + a_ + u"' because different owners");
  // The stop node must share the owner too, and here the message names the stop node, not the one
  // to be moved.
  EXPECT_EQ(Thrown<VNode::VInvalidNode>([&] { root.Reorder(&a, 1, &loose); }),
            u"Can not reorder the node '" + x_ + u"' because different owners");
  EXPECT_THROW(other.ReorderFirst(&a), VNode::VInvalidNode);
  EXPECT_THROW(other.ReorderLast(&a), VNode::VInvalidNode);
  EXPECT_EQ(Children(root), VString(u"abc"));
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(loose.GetOwner(), nullptr);

  EXPECT_EQ(Thrown<VNode::VInvalidIndex>([&] { root.At(3); }), VString(u"Invalid node index '3'"));
  EXPECT_EQ(Thrown<VNode::VInvalidIndex>([&] { root.At(-1); }), VString(u"Invalid node index '-1'"));
  // Unlike At, IndexOf does not throw: a foreign or null node gives -1.
  EXPECT_EQ(other.IndexOf(&a), -1);
  EXPECT_EQ(root.IndexOf(nullptr), -1);
}

// A negative count moves towards the front, a positive one towards the back, and both end at the
// edge of the list. The stop node is never passed: c moved by -2 with stop a passes b and halts
// behind a, giving "acb"; a moved by 3 with stop c gives "bac".
TEST_F(Abc, ReorderMovesByPlacesUpToStop) {
  struct Case {
    char16_t node;
    int n;
    char16_t stop;
    const char16_t* result;
  } cases[] = {
      {u'c', -1, 0, u"acb"},   {u'a', 5, 0, u"bca"},    {u'c', -2, u'a', u"acb"}, {u'a', 1, u'b', u"abc"},
      {u'a', 1, 0, u"bac"},    {u'a', 2, 0, u"bca"},    {u'c', -5, 0, u"cab"},    {u'b', 0, 0, u"abc"},
      {u'a', -1, 0, u"abc"},   {u'c', 1, 0, u"abc"},    {u'a', 3, u'c', u"bac"},  {u'b', -1, u'a', u"abc"},
  };
  // The name 0 stands for no node, so Reorder gets a null stop and only the list's ends limit the
  // move.
  auto named = [&](char16_t name) -> VNode* { return name ? root.Find(VString(&name, &name + 1)) : nullptr; };
  for (const Case& k : cases) {
    root.Reorder(named(k.node), k.n, named(k.stop));
    EXPECT_EQ(Children(root), VString(k.result)) << char(k.node) << " " << k.n << " " << char(k.stop);
    // Rebuilding the list lets every case start from "abc" again, whatever the last one did.
    root.RemoveAll();
    for (VNamedNode* n : {&a, &b, &c}) root.Add(n, nullptr);
  }
}

// Reorder reports the moved node to the hooks as removed, while ReorderFirst and ReorderLast
// relink it without telling them. Moving a node to the front twice changes nothing the second
// time.
TEST_F(Abc, ReorderFirstAndLastSkipTheHooks) {
  struct Counter : VNode::VRemoveHook {
    using VRemoveHook::VRemoveHook;
    int removals = 0;
    void OnRemove(VNode* child) override {
      ++removals;
      VRemoveHook::OnRemove(child);
    }
  } hook(&root);
  root.ReorderLast(&a);
  EXPECT_EQ(Children(root), VString(u"bca"));
  root.ReorderFirst(&a);
  root.ReorderFirst(&a);
  EXPECT_EQ(Children(root), VString(u"abc"));
  EXPECT_EQ(hook.removals, 0);
  root.Reorder(&a, 1, nullptr);
  EXPECT_EQ(hook.removals, 1);
}

TEST(VNode, DestroyingANodeDetachesItsChildrenAndLeavesItsOwner) {
  VNamedNode a(u"a"), b(u"b"), owner(u"owner");
  // The children live on the stack, so the destructor of their owner may only detach them. It must
  // also take the node itself out of the tree above.
  auto node = std::make_unique<VNode>();
  owner.Add(node.get(), nullptr);
  node->Add(&a, nullptr);
  node->Add(&b, nullptr);
  node.reset();
  EXPECT_EQ(owner.GetCount(), 0);
  EXPECT_EQ(a.GetOwner(), nullptr);
  EXPECT_EQ(a.GetNext(), nullptr);
  EXPECT_EQ(b.GetPrev(), nullptr);

  VNode parent;
  // Delete and DeleteAll destroy what they remove, hence children made with new. Deleting index 1
  // of 0, 1, 2, 3 leaves "023".
  for (int i = 0; i < 4; ++i) parent.Add(new VNamedNode(VString::Int(i)), nullptr);
  parent.Delete(parent.At(1));
  EXPECT_EQ(Children(parent), VString(u"023"));
  parent.DeleteAll();
  EXPECT_EQ(parent.GetCount(), 0);
  EXPECT_EQ(parent.GetFirst(), nullptr);
}

// The newest hook is told first and hands the call on through the base OnRemove. The first removal
// logs 2 and 1, the second, after the inner hook has gone, logs 1, and the third finds no hook at
// all.
TEST(VNode, HooksAreToldInStackOrder) {
  std::vector<int> told;
  struct Hook : VNode::VRemoveHook {
    Hook(VNode* node, std::vector<int>& told, int id) : VRemoveHook(node), told(told), id(id) {}
    std::vector<int>& told;
    int id;
    void OnRemove(VNode* child) override {
      told.push_back(id);
      VRemoveHook::OnRemove(child);
    }
  };
  VNode root, child;
  root.Add(&child, nullptr);
  {
    Hook first(&root, told, 1);
    // A hook built on a null node is attached to nothing, so 9 never shows up in the result.
    Hook inactive(nullptr, told, 9);
    {
      Hook second(&root, told, 2);
      root.Remove(&child);
    }
    root.Add(&child, nullptr);
    root.Remove(&child);
  }
  root.Add(&child, nullptr);
  root.Remove(&child);
  EXPECT_EQ(told, (std::vector<int>{2, 1, 1}));
}

// A node's name index and hooks are kept apart from the node and marked in
// its owner link: moving it between owners keeps both, and the link still
// reads as the owner.
TEST(VNamedNode, AMovedNodeKeepsItsIndexAndHooks) {
  VNamedNode first(u"first"), second(u"second"), moved(u"moved");
  std::vector<std::unique_ptr<VNamedNode>> children;
  for (int i = 0; i < 40; ++i) {
    children.push_back(std::make_unique<VNamedNode>(VString(u"n") + VString::Int(i)));
    moved.Add(children.back().get(), nullptr);
  }
  // With 40 children this lookup brings the name index into play before the node is moved.
  ASSERT_EQ(moved.Find(u"n39"), children[39].get());
  int told = 0;
  struct Counter : VNode::VRemoveHook {
    Counter(VNode* node, int& told) : VRemoveHook(node), told(told) {}
    int& told;
    void OnRemove(VNode* child) override {
      ++told;
      VRemoveHook::OnRemove(child);
    }
  } hook(&moved, told);
  first.Add(&moved, nullptr);
  first.Remove(&moved);
  second.Add(&moved, nullptr);
  EXPECT_EQ(moved.GetOwner(), &second);
  EXPECT_EQ(Children(second), VString(u"moved"));
  // Renaming and removing after the move show that the index still follows changes: the new name
  // is found and the removed one is not.
  children[39]->SetName(u"last");
  moved.Remove(children[0].get());
  // The hook watches the children of the moved node, so moving that node itself between owners did
  // not count.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(moved.Find(u"last"), children[39].get());
  EXPECT_EQ(moved.Find(u"n0"), nullptr);
  EXPECT_EQ(moved.Find(u"n1"), children[1].get());
  EXPECT_EQ(moved.GetCount(), 39);
  second.RemoveAll();
  moved.RemoveAll();
}

// The integers live beside the node while they are not 0; they follow the
// node through moves and copies and do not disturb its owner link.
TEST(VNamedNode, IntegersStayWithTheirNode) {
  // The using lines make the counter functions callable from the test.
  struct Counted : VNamedNode {
    using VNamedNode::VNamedNode;
    using VNamedNode::GetCounter;
    using VNamedNode::SetCounter;
  };
  VNamedNode owner(u"owner"), other(u"other");
  auto valued = std::make_unique<Counted>(u"v", -5);
  Counted plain(u"p");
  owner.Add(valued.get(), nullptr);
  owner.Add(&plain, nullptr);
  struct Case {
    Counted* node;
    int value, counter;
  };
  // One node holds a value and a counter, the other a counter alone, so both ways of having
  // something stored beside the node are covered.
  for (const Case& c : {Case{valued.get(), -5, 3}, Case{&plain, 0, 1 << 30}}) {
    EXPECT_EQ(c.node->GetCounter(), 0);
    c.node->SetCounter(c.counter);
    owner.Remove(c.node);
    other.Add(c.node, nullptr);
    EXPECT_EQ(c.node->GetOwner(), &other);
    EXPECT_EQ(c.node->GetValue(), c.value);
    EXPECT_EQ(c.node->GetCounter(), c.counter);
    // A copy takes the value along but starts with a counter of 0.
    Counted copy(*c.node);
    EXPECT_EQ(copy.GetValue(), c.value);
    EXPECT_EQ(copy.GetCounter(), 0);
    // Clearing the counter must not take the value with it, as the first node still holds -5.
    c.node->SetCounter(0);
    EXPECT_EQ(c.node->GetValue(), c.value);
    EXPECT_EQ(c.node->GetCounter(), 0);
    // The counter is left nonzero so that the nodes are later destroyed with a number still stored
    // for them.
    c.node->SetCounter(-1);
  }
  valued.reset();
  EXPECT_EQ(Children(other), VString(u"p"));
  other.RemoveAll();
}

TEST(VNamedNode, FindsChildrenByName) {
  VNamedNode root, x1(u"x", 7), x2(u"x"), y(u"y");
  EXPECT_EQ(root.GetName(), VString());
  for (VNamedNode* n : {&x1, &x2, &y}) root.Add(n, nullptr);
  // Of two children with the same name, Find gives the first in order; the second is reached by
  // its index.
  EXPECT_EQ(root.Find(u"x"), &x1);
  EXPECT_EQ(root.At(u"y"), &y);
  EXPECT_EQ(root.Find(u"X"), nullptr);
  EXPECT_EQ(Thrown<VNamedNode::VInvalidName>([&] { root.At(u"z"); }), VString(u"The identifier 'z' does not exists"));
  EXPECT_EQ(root.At(1), &x2);
  EXPECT_EQ(y.GetOwner(), &root);
  y.SetName(u"w");
  EXPECT_EQ(root.Find(u"w"), &y);

  VNamedNode copy(x1);
  EXPECT_EQ(copy.GetName(), VString(u"x"));
  EXPECT_EQ(copy.GetValue(), 7);
  EXPECT_EQ(copy.VNode::GetOwner(), nullptr);

  VNode plainOwner, plainChild;
  root.Remove(&x1);
  plainOwner.Add(&x1, nullptr);
  // As a named node, x1 reports only an owner that is itself a named node, so a plain VNode above
  // it reads as null.
  EXPECT_EQ(x1.GetOwner(), nullptr);
  root.RemoveAll();
  root.VNode::Add(&plainChild, nullptr);
  // The same holds downwards: a child that is not a named node comes back as null, although it has
  // a valid index.
  EXPECT_EQ(root.At(0), nullptr);
  root.RemoveAll();
  plainOwner.RemoveAll();
}

// The name indexes and the readers' tables find names by this hash: every
// unit of a name must count, or names that differ in one place pile up in
// one slot. Lengths up to past the short names' words, every place changed.
TEST(VNamedNode, EveryUnitOfANameChangesItsHash) {
  for (size_t length = 1; length <= 24; ++length) {
    std::u16string name(length, u'a');
    for (size_t i = 0; i < length; ++i) name[i] = static_cast<char16_t>(u'a' + i % 26);
    const uint64_t hash = VNamedNode::NameHash(name);
    EXPECT_EQ(hash, VNamedNode::NameHash(VString(name.data(), name.data() + name.size()))) << length;
    for (size_t at = 0; at < length; ++at) {
      std::u16string other = name;
      // The names use only the letters a to z, so the underscore is a real change at every place.
      other[at] = u'_';
      EXPECT_NE(VNamedNode::NameHash(other), hash) << length << " " << at;
    }
    // A name and the same name one unit longer or shorter.
    EXPECT_NE(VNamedNode::NameHash(name + u'a'), hash) << length;
    // For length 1 this compares the name with the empty one.
    EXPECT_NE(VNamedNode::NameHash(std::u16string_view(name).substr(0, length - 1)), hash) << length;
  }
}

// Many children make Find use its index; it must give what a walk gives
// through every kind of change, duplicate names included.
TEST(VNamedNode, FindAgreesWithAWalkThroughChanges) {
  VNamedNode root;
  std::vector<std::unique_ptr<VNamedNode>> nodes;
  auto make = [&](const char16_t* name) {
    nodes.push_back(std::make_unique<VNamedNode>(VString(name, 0)));
    return nodes.back().get();
  };
  // The slow but plain reference: the first match from the front, or null.
  auto walk = [&](const VString& name) -> VNamedNode* {
    for (VNode* n = root.GetFirst(); n; n = n->GetNext())
      if (static_cast<VNamedNode*>(n)->GetName() == name) return static_cast<VNamedNode*>(n);
    return nullptr;
  };
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l"};
  for (const char16_t* name : names) root.Add(make(name), nullptr);
  // Each name now occurs twice among 24 children, so a lookup that returned the later one would
  // differ from the walk.
  for (const char16_t* name : names) root.Add(make(name), nullptr);
  auto agree = [&](const char* step) {
    for (const char16_t* name : names) EXPECT_EQ(root.Find(name), walk(name)) << step << " " << VString(name).ToUtf8();
    EXPECT_EQ(root.Find(u"zz"), walk(u"zz")) << step;
  };
  agree("built");
  VNamedNode* firstA = root.Find(u"a");
  root.Remove(firstA);
  agree("first of two removed");
  root.Add(firstA, root.GetFirst() ? static_cast<VNamedNode*>(root.GetLast()) : nullptr);
  agree("inserted before the last");
  root.ReorderFirst(firstA);
  agree("moved to the front");
  // 30 is more than the number of children, so the node ends up at the very back.
  root.Reorder(firstA, 30, nullptr);
  agree("moved to the back");
  root.Find(u"b")->SetName(u"zz");
  agree("renamed");
  root.Find(u"zz")->SetName(u"c");
  agree("renamed to a taken name");
  // This is the node that was first called b. It stands in front of the original c, so after
  // taking that name it is the one Find gives.
  VNamedNode* c = root.Find(u"c");
  root.Find(u"c")->SetName(u"b");
  EXPECT_EQ(root.Find(u"b"), c);
  agree("renamed back");
  // Nodes are kept in order of creation, so index 3 is the first d. Its destructor takes it out of
  // root, and Find has to fall back to the second d.
  nodes.erase(nodes.begin() + 3);
  agree("a child destroyed");
  // The new d stands in front of the remaining one and has to win, although it was added later.
  root.Add(make(u"d"), static_cast<VNamedNode*>(root.GetFirst()));
  agree("a duplicate added in front");
  root.RemoveAll();
  agree("emptied");
}

// The index grows from a few children to many and loses names in between;
// random adds, removals and renames over a small set of names (so that most
// have duplicates and their places in the index collide) must keep every
// lookup equal to a walk.
TEST(VNamedNode, FindAgreesWithAWalkUnderRandomChurn) {
  VNamedNode root;
  std::vector<std::unique_ptr<VNamedNode>> nodes;
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto name = [&] { return VString(u"n") + VString::Int(static_cast<int>(random() % 150)); };
  auto walk = [&](const VString& wanted) -> VNamedNode* {
    for (VNode* n = root.GetFirst(); n; n = n->GetNext())
      if (static_cast<VNamedNode*>(n)->GetName() == wanted) return static_cast<VNamedNode*>(n);
    return nullptr;
  };
  for (int i = 0; i < 20; ++i) {
    nodes.push_back(std::make_unique<VNamedNode>(name()));
    root.Add(nodes.back().get(), nullptr);
  }
  for (int round = 0; round < 40; ++round) {
    for (int step = 0; step < 25; ++step) {
      int pick = static_cast<int>(random() % nodes.size());
      // Two of four outcomes add, one removes and one renames, so the tree tends to grow: 1000
      // steps add about 250 nodes to the first 20.
      switch (random() % 4) {
        case 0:
        case 1: {
          // Added at a random place, so the first of a name moves too.
          nodes.push_back(std::make_unique<VNamedNode>(name()));
          // pick is an index and stays valid even if the push_back moved the vector's storage.
          root.Add(nodes.back().get(), nodes[pick].get());
          break;
        }
        case 2:
          nodes.erase(nodes.begin() + pick);
          break;
        default:
          nodes[pick]->SetName(name());
      }
      // The next step takes a remainder by nodes.size(), which must not be 0.
      if (nodes.empty()) {
        nodes.push_back(std::make_unique<VNamedNode>(name()));
        root.Add(nodes.back().get(), nullptr);
      }
    }
    // All 150 possible names are looked up, so names that no child has at the moment are checked
    // as well.
    for (int k = 0; k < 150; ++k) {
      VString wanted = VString(u"n") + VString::Int(k);
      ASSERT_EQ(root.Find(wanted), walk(wanted)) << "round " << round << " name " << wanted.ToUtf8();
    }
  }
}

// --- Handlers ------------------------------------------------------------------

struct VTestEvent : VEvent {
  using VEvent::VEvent;
};

// A handler that logs each event it hears and runs an action on it.
struct VTestHandler : VHandler {
  VTestHandler(std::vector<VString>& log, const char16_t* name) : log(log), name(name) {}
  std::vector<VString>& log;
  VString name;
  std::function<int()> action = [] { return 0; };
  int attached = 0, detached = 0;

  int OnEvent(VEvent* event) override {
    // Only test events are logged; other events still run the action and travel on.
    if (dynamic_cast<VTestEvent*>(event)) log.push_back(name + VString::Int(event->GetId()));
    // A nonzero result takes the event and ends here. With 0 the base class goes on to ask the
    // handlers attached to this one.
    if (int taken = action()) return taken;
    return VHandler::OnEvent(event);
  }
  void OnAttach(VHandler*) override { ++attached; }
  void OnDetach(VHandler*) override { ++detached; }
};

struct Dispatch : ::testing::Test {
  // The log is declared before the handlers because they keep a reference to it.
  std::vector<VString> log;
  VHandler hub;
  VTestHandler h1{log, u"h1:"}, h2{log, u"h2:"}, h3{log, u"h3:"};
  VTestEvent event{5};
  void SetUp() override {
    for (VTestHandler* h : {&h1, &h2, &h3}) hub.Attach(h);
  }
  std::vector<VString> Log(std::initializer_list<const char16_t*> texts) { return {texts.begin(), texts.end()}; }
};

// A result of 0 means that nobody took the event. Any other value stops the round, so h3 is not
// asked once h2 returns 1. The plain event at the end has the same id but another type and leaves
// the log empty.
TEST_F(Dispatch, AsksInOrderUntilOneTakesTheEvent) {
  EXPECT_EQ(h1.attached, 1);
  EXPECT_EQ(hub.OnEvent(&event), 0);
  EXPECT_EQ(log, Log({u"h1:5", u"h2:5", u"h3:5"}));

  log.clear();
  h2.action = [] { return 1; };
  EXPECT_NE(hub.OnEvent(&event), 0);
  EXPECT_EQ(log, Log({u"h1:5", u"h2:5"}));

  log.clear();
  h2.action = [] { return 0; };
  h3.action = [] { return 2; };
  EXPECT_NE(hub.OnEvent(&event), 0);
  EXPECT_EQ(log, Log({u"h1:5", u"h2:5", u"h3:5"}));

  VEvent other(5);
  log.clear();
  h3.action = [] { return 0; };
  EXPECT_EQ(hub.OnEvent(&other), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(Dispatch, HandlersMayDetachOthersOrThemselvesMeanwhile) {
  // h2 is detached before its turn, so the running dispatch has to skip it and go on with h3.
  h1.action = [&] {
    hub.Detach(&h2);
    return 0;
  };
  EXPECT_EQ(hub.OnEvent(&event), 0);
  EXPECT_EQ(log, Log({u"h1:5", u"h3:5"}));
  EXPECT_EQ(h2.detached, 1);
  EXPECT_EQ(h2.GetOwner(), nullptr);

  log.clear();
  h1.action = [] { return 0; };
  h3.action = [&] {
    hub.Detach(&h3);
    return 0;
  };
  // h2 comes back at the end, giving the order h1, h3, h2. h3 then detaches itself while it is
  // being asked, and h2 still has to get its turn.
  hub.Attach(&h2);
  EXPECT_EQ(hub.OnEvent(&event), 0);
  EXPECT_EQ(log, Log({u"h1:5", u"h3:5", u"h2:5"}));
  EXPECT_EQ(hub.GetCount(), 2);
}

TEST_F(Dispatch, HandlersAttachedMeanwhileAreAskedAndDispatchesNest) {
  VTestHandler late(log, u"late:");
  bool nested = false;
  h1.action = [&] {
    // Stops the recursion: the inner event reaches h1 as well, and without this it would dispatch
    // again without end.
    if (nested) return 0;
    nested = true;
    hub.Attach(&late);
    VTestEvent inner(6);
    hub.OnEvent(&inner);
    return 0;
  };
  EXPECT_EQ(hub.OnEvent(&event), 0);
  // The inner event 6 runs through all four handlers while h1 is still busy with event 5. Then the
  // outer dispatch goes on and also reaches the handler attached meanwhile.
  EXPECT_EQ(log, Log({u"h1:5", u"h1:6", u"h2:6", u"h3:6", u"late:6", u"h2:5", u"h3:5", u"late:5"}));
  hub.Detach(&late);
}

TEST_F(Dispatch, AHandlerDestroyedDuringItsOwnDispatchEndsIt) {
  auto owner = std::make_unique<VHandler>();
  VTestHandler killer(log, u"k:");
  owner->Attach(&killer);
  auto* orphan = new VTestHandler(log, u"orphan:");
  owner->Attach(orphan);
  killer.action = [&] {
    // This destroys the handler whose OnEvent is still running. The dispatch has to notice and
    // return 0 without asking the next handler, so the orphan logs nothing.
    owner.reset();
    return 0;
  };
  VHandler* raw = owner.get();
  EXPECT_EQ(raw->OnEvent(&event), 0);
  EXPECT_EQ(log, Log({u"k:5"}));
  EXPECT_EQ(killer.GetOwner(), nullptr);
  EXPECT_EQ(killer.detached, 1);
  // The destroyed owner only detached its handlers, so the test has to free this one itself.
  delete orphan;
}

TEST_F(Dispatch, DestroyingAHandlerDetachesAllAndLeavesItsOwner) {
  auto middle = std::make_unique<VTestHandler>(log, u"m:");
  hub.Attach(middle.get());
  VTestHandler leaf(log, u"leaf:");
  middle->Attach(&leaf);
  EXPECT_EQ(hub.OnEvent(&event), 0);
  // The middle handler logs first and then passes the event on to its own, so the leaf is the last
  // to hear it.
  EXPECT_EQ(log.back(), VString(u"leaf:5"));
  middle.reset();
  // The destroyed handler took itself out of the hub, which leaves h1, h2 and h3.
  EXPECT_EQ(hub.GetCount(), 3);
  EXPECT_EQ(leaf.GetOwner(), nullptr);
  EXPECT_EQ(leaf.detached, 1);
  hub.DetachAll();
  EXPECT_EQ(h1.detached, 1);
  EXPECT_EQ(hub.GetCount(), 0);
}

}  // namespace
