/*
 * Pins the location texts that locators give for a path and a cursor, and the log items that
 * SearchString writes for its hits. The Search fixture builds a small tree, Walk offers its tags
 * one after the other to SearchString, and the hits gather in a VLogSink. Found flattens the sink
 * to strings, so that order, position and message are compared in one step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/VLogSink.h"
#include "model/Model.h"

namespace {

TEST(VPathLocator, LocationTexts) {
  // The cursor counts rows and columns from 0 and the location shows them from 1: 2 and 4 become
  // (3:5). A last element Body or Default is left out of the location, while GetPath keeps it.
  const VStringCursor cursor(2, 4, 17);
  EXPECT_EQ(VCursorLocator(u"Core::View.Method.Body", cursor).GetLocation(), VString(u"Core::View.Method (3:5)"));
  EXPECT_EQ(VCursorLocator(u"Core::View.Size.Default", cursor).GetLocation(), VString(u"Core::View.Size (3:5)"));
  EXPECT_EQ(VCursorLocator(u"Core::View.Caption", VStringCursor()).GetLocation(), VString(u"Core::View.Caption (1:1)"));
  EXPECT_EQ(VCursorLocator(u"Core::View.Method.Body", cursor).GetPath(), VString(u"Core::View.Method.Body"));

  std::unique_ptr<VLocator> path(VPathLocator::New(u"Core::View"));
  EXPECT_EQ(path->GetLocation(), VString(u"Core::View"));
  std::unique_ptr<VCursorLocator> made(VCursorLocator::New(u"Core::View.Body", cursor));
  EXPECT_EQ(made->GetCursor().GetColumn(), 4);
  EXPECT_EQ(VSaveRootFile().GetLocation(), VString(u""));
  EXPECT_EQ(VSaveUnitFile(u"Core").GetLocation(), VString(u"Core"));
  EXPECT_EQ(VLoadUnitFile(u"Core").GetPath(), VString(u"Core"));
}

// The found items as "location | message".
std::vector<std::string> Found(const VLogSink& sink) {
  std::vector<std::string> found;
  for (int i = 0; i < sink.GetCount(1); ++i) {
    const VLogItem* item = sink.At(i, 1);
    EXPECT_NE(dynamic_cast<const VLogFound*>(item), nullptr);
    found.push_back((item->GetLocator()->GetLocation() + VString(u" | ") + item->GetMsg()).ToUtf8());
  }
  return found;
}

// A class with a native method, an inherited property and a note.
struct Search : ::testing::Test {
  VRoot root;
  VSearchString Find(const char16_t* text) { return VSearchString(text, 1, 0, 0); }
  void SetUp() override {
    auto* unit = new VUnitEntity(u"Core");
    root.Add(unit, nullptr);
    auto* view = new VEntity(u"View", IdCLAS);
    unit->Add(view, nullptr);
    auto* method = new VEntity(u"Redraw", IdMETH);
    method->Add(new VAttribute(AttrNative, u"true"), nullptr);
    method->Add(new VLogic(AttrLogic, u"x = 1;\nx = x;"), nullptr);
    view->Add(method, nullptr);
    // The order tag is named "x" too, yet the search for "x" expects no hit from it.
    auto* size = new VEntity(u"Size", IdPROP, VEntity::Inherited);
    size->Add(new VValue(AttrDefault, u"x = x", 0), nullptr);
    size->Add(new VOrderTag(u"x", 1), nullptr);
    view->Add(size, nullptr);
  }
  // Searches every tag of the tree in pre-order.
  void Walk(const VTag* tag, const VSearchString& search, VLogSink* sink) {
    // SearchString covers the one tag it is called on. If it went into the children as well, the
    // recursion here would bring their hits up twice.
    tag->SearchString(search, sink);
    for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) Walk(child, search, sink);
  }
};

TEST_F(Search, SearchFindsEveryLineOfBodiesAndTheFirstInValues) {
  VLogSink sink;
  Walk(&root, Find(u"x"), &sink);
  // The body line "x = x;" counts twice, at columns 1 and 5, but the value "x = x" of Size once.
  const std::vector<std::string> expected = {
      "Core::View.Redraw (1:1) | x = 1;", "Core::View.Redraw (2:1) | x = x;", "Core::View.Redraw (2:5) | x = x;",
      "Core::View.Size (1:1) | x = x"};
  EXPECT_EQ(Found(sink), expected);
  EXPECT_EQ(sink.GetCount(0), 0);
}

TEST_F(Search, SearchFindsDeclarationsByDescriptionAndName) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> found;
  };
  // The text is matched against description and name together, while the message holds the
  // description alone, with its last blank. "method Size" finds nothing because Size is a
  // property.
  const Case cases[] = {
      {u"native method Redraw", {"Core::View.Redraw | native method "}},
      {u"inherited property Size", {"Core::View.Size | inherited property "}},
      {u"unit Core", {"Core | unit "}},
      {u"class View", {"Core::View | class "}},
      {u"method Size", {}},
      {u"View", {"Core::View | class "}},
  };
  for (const Case& c : cases) {
    VLogSink sink;
    Walk(&root, Find(c.text), &sink);
    EXPECT_EQ(Found(sink), c.found) << VString(c.text).ToUtf8();
  }
  VLogSink sink;
  VTag(u"Caption").SearchString(Find(u"apt"), &sink);
  EXPECT_EQ(Found(sink), std::vector<std::string>{"Caption | Caption"});
  VTag(u"Caption").SearchString(Find(u"apt"), nullptr);
}

TEST(VLogic, SearchLeavesOutTheBreakpointMarker) {
  VRoot root;
  auto* method = new VEntity(u"Run", IdMETH);
  root.Add(method, nullptr);
  // The literal is split because 'c' and 'a' are hex digits: unsplit, it would start with the one
  // unit 0x06CA. The hit stands at column 1, so the marker takes no column.
  method->Add(new VLogic(AttrLogic, u"a;\n\x06" u"call();"), nullptr);
  VLogSink sink;
  method->GetFirst()->SearchString(VSearchString(u"call", 1, 0, 0), &sink);
  EXPECT_EQ(Found(sink), std::vector<std::string>{"Run (2:1) | call();"});
}

}  // namespace
