/*
 * Builds small model trees by hand and searches them for one word, checking which places are
 * found, in which order and in how many steps. The first tests drive a VSearchContext directly:
 * SearchNext is called until it returns 0, and hits gather in list 1 of the sink. The last test
 * goes through a storage instead, where BeginSearch, SearchNext and EndSearch must be called in
 * that order. Since list 1 may already hold items when a search begins, the tests note its count
 * beforehand and compare only what was added.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "StorageTesting.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

// Application::MainView with a described member Counter and a method that
// counts it up, and the framework unit Wevra whose body uses Counter too.
struct SearchModel : ::testing::Test {
  VRoot root;
  VLogSink sink;
  VUnitEntity* app = new VUnitEntity(u"Application");
  VUnitEntity* wevra = new VUnitEntity(u"Wevra");
  VEntity* view = new VEntity(u"MainView", IdCLAS);
  VEntity* counter = new VEntity(u"Counter", IdVARI);
  VEntity* increment = new VEntity(u"Increment", IdMETH);
  VEntity* base = new VEntity(u"Base", IdCLAS);
  // Answers 1 for the path Wevra alone, so the tests that use a context directly need no storage
  // and no unit folders.
  VSearchContext::VFrameworkTest inWevra = [](const VPath& path) { return path == VString(u"Wevra") ? 1 : 0; };

  void SetUp() override {
    // With nullptr as second argument each tag lands behind its earlier siblings. The expected
    // pre-order therefore follows the order of these calls.
    root.Add(app, nullptr);
    root.Add(wevra, nullptr);
    app->Add(view, nullptr);
    view->Add(new VAttribute(AttrDescription, u"Shows the Counter"), nullptr);
    view->Add(counter, nullptr);
    counter->Add(new VAttribute(AttrType, u"int32"), nullptr);
    view->Add(increment, nullptr);
    increment->Add(new VLogic(AttrLogic, u"Counter = Counter + 1;\nreturn;"), nullptr);
    wevra->Add(base, nullptr);
    base->Add(new VLogic(AttrLogic, u"  Counter = 0;"), nullptr);
  }

  // Runs the search to its end; returns the number of steps.
  int Run(VSearchContext& context) {
    // Starts at 1 because the call that returns 0 has searched a tag too: a start without children
    // takes one step, not none.
    int steps = 1;
    while (context.SearchNext(&sink, inWevra)) ++steps;
    return steps;
  }
  // The locations of the found items from index from on.
  std::vector<VString> Found(int from = 0) const {
    std::vector<VString> found;
    for (int i = from; i < sink.GetCount(1); ++i) found.push_back(sink.At(i, 1)->GetLocator()->GetLocation());
    return found;
  }
};

// Written in lower case while the model has "Counter", so the hits also show that case is not
// compared.
const VSearchString kCounter(u"counter", 0, 1, 0);

TEST_F(SearchModel, FromTheRootEveryTextOfTheModelIsSearchedInPreOrder) {
  sink.Add(new VLogFound(u"from before"), 1);
  // The count passed here is 1, for the item added above. GetFoundAtStart gives it back, and Found
  // then begins behind that item.
  VSearchContext context(kCounter, VPath::Root, 0, 0, sink.GetCount(1), &root);
  // One step for each tag: the root, Application, MainView, its Description, Counter, Type,
  // Increment, its body, Wevra, Base and its body make 11.
  EXPECT_EQ(Run(context), 11);
  // Positions are line and column, both counted from 1: "Shows the " has 10 characters, so Counter
  // stands at column 11. A hit in a name has no position, and a hit in a body is located at the
  // entity that holds the body.
  const std::vector<VString> expected = {
      u"Application::MainView.Description (1:11)",
      u"Application::MainView.Counter",
      u"Application::MainView.Increment (1:1)",
      u"Application::MainView.Increment (1:11)",
      u"Wevra::Base (1:3)",
  };
  EXPECT_EQ(Found(context.GetFoundAtStart()), expected);
  EXPECT_EQ(sink.At(2, 1)->GetMsg(), VString(u"var "));
  EXPECT_EQ(sink.At(3, 1)->GetMsg(), VString(u"Counter = Counter + 1;"));
  EXPECT_EQ(context.GetCurrent(), &root);
}

TEST_F(SearchModel, OptionsPassOverDescriptionsAndFrameworkUnits) {
  VSearchContext context(kCounter, VPath::Root, 1, 1, 0, &root);
  // Two steps fewer than the full search, which matches Base and its body below the framework
  // unit.
  EXPECT_EQ(Run(context), 9);
  const std::vector<VString> expected = {
      u"Application::MainView.Counter",
      u"Application::MainView.Increment (1:1)",
      u"Application::MainView.Increment (1:11)",
  };
  EXPECT_EQ(Found(), expected);

  // A search that starts at the framework unit itself ends after one step and adds nothing to the
  // three items found before.
  VSearchContext inFramework(kCounter, u"Wevra", 0, 1, 0, wevra);
  EXPECT_EQ(inFramework.SearchNext(&sink, inWevra), 0);
  EXPECT_EQ(sink.GetCount(1), 3);
}

TEST_F(SearchModel, OneTagPerStepBelowTheStartOnly) {
  // MainView, Description, Counter, Type, Increment, Body.
  VSearchContext context(kCounter, u"Application::MainView", 0, 0, 0, view);
  std::vector<int> results;
  std::vector<VTag*> visited;
  for (int more = 1; more;) {
    // The current tag has to be read before the step, since SearchNext moves on to the next one.
    visited.push_back(context.GetCurrent());
    results.push_back(more = context.SearchNext(&sink, inWevra));
  }
  EXPECT_EQ(results, std::vector<int>({1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(visited[0], view);
  EXPECT_EQ(visited[3], counter->GetFirst());
  EXPECT_EQ(visited[5], increment->GetFirst());
  // One hit in the description, one in the name Counter and two in the body.
  EXPECT_EQ(sink.GetCount(1), 4);
  // Done: the next step would start over.
  EXPECT_EQ(context.GetCurrent(), view);

  // Type has no children, and the search does not climb to Increment, which follows its parent.
  VSearchContext leaf(kCounter, u"Application::MainView.Counter.Type", 0, 0, 0, counter->GetFirst());
  EXPECT_EQ(leaf.SearchNext(&sink, inWevra), 0);

  // A null start is allowed and ends the search at once.
  VSearchContext nothing(kCounter, u"Nowhere", 0, 0, 0, nullptr);
  EXPECT_EQ(nothing.SearchNext(&sink, inWevra), 0);
  EXPECT_EQ(sink.GetCount(1), 4);
}

// The storage finds the start by its path and the framework units by their
// folder below the program folder.
TEST(VStorage, SearchFromBeginToEndCountsOnlyTheNewItems) {
  TempFolder temp;
  VLogSink sink;
  TestStorage storage(&sink);
  storage.program = temp.Text();
  storage.SetProjectFile(temp.Text("project/App.kvp"));
  VRoot* root = storage.GetTree();
  auto* app = new VUnitEntity(u"Application");
  auto* wevra = new VUnitEntity(u"Core");
  root->Add(app, nullptr);
  root->Add(wevra, nullptr);
  wevra->Add(new VAttribute(AttrUnitDirectory, u"$Wevra"), nullptr);
  auto* view = new VEntity(u"MainView", IdCLAS);
  app->Add(view, nullptr);
  view->Add(new VEntity(u"Counter", IdVARI), nullptr);
  auto* increment = new VEntity(u"Increment", IdMETH);
  view->Add(increment, nullptr);
  increment->Add(new VLogic(AttrLogic, u"Counter++;"), nullptr);
  wevra->Add(new VLogic(AttrLogic, u"Counter"), nullptr);
  sink.Add(new VLogFound(u"from before"), 1);

  struct Case {
    const char16_t* path;
    int skipFramework;
    std::vector<VString> found;
  };
  const Case cases[] = {
      {u"", 0, {u"Application::MainView.Counter", u"Application::MainView.Increment (1:1)", u"Core (1:1)"}},
      {u"", 1, {u"Application::MainView.Counter", u"Application::MainView.Increment (1:1)"}},
      {u"Application::MainView.Increment", 0, {u"Application::MainView.Increment (1:1)"}},
      {u"Core", 1, {}},
      {u"Nowhere::Thing", 0, {}},
  };
  for (const Case& c : cases) {
    // The sink is shared by the cases and keeps their items: the count grows from 1 to 4, 6 and 7.
    // Each case must therefore start reading at its own offset.
    int before = sink.GetCount(1);
    VSearchContext* context = storage.BeginSearch(kCounter, c.path, 0, c.skipFramework);
    // Holds for the path that names no tag as well: that search begins normally and finds nothing.
    ASSERT_NE(context, nullptr);
    while (storage.SearchNext(context)) {
    }
    EXPECT_EQ(storage.EndSearch(context), static_cast<int>(c.found.size())) << VString(c.path).ToUtf8();
    std::vector<VString> found;
    for (int i = before; i < sink.GetCount(1); ++i) found.push_back(sink.At(i, 1)->GetLocator()->GetLocation());
    EXPECT_EQ(found, c.found) << VString(c.path).ToUtf8();
  }

  // Without a sink there is nowhere to put the found items, and BeginSearch gives no context.
  TestStorage silent(nullptr);
  EXPECT_EQ(silent.BeginSearch(kCounter, VPath::Root, 0, 0), nullptr);
}

}  // namespace
