/*
 * Checks the session file format for attributes, views and breakpoints, both as containers in
 * memory and as text. Read runs the reader over a string held in a memory stream and keeps the
 * parsed lists, the result of each step and the log. Written runs the writer over three lists and
 * returns the text. Writer and reader are held against literal strings, so a change of format
 * shows as a differing text or message. The ViewsAttrs and Views tests work on the containers
 * alone, without a stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTesting.h"

namespace {

struct Read {
  VLogSink sink;
  VViewsAttrs attrs;
  VViews views;
  VBreakpoints breakpoints;
  std::vector<int> steps;

  // All parsing happens during construction, so a test just inspects the members afterwards. The
  // stream and the reader are locals and are gone by then. The last part of the path given to the
  // reader is the 'Demo.kvs' quoted in the duplicate messages.
  explicit Read(const std::u16string& text) {
    VMemoryStream stream(4096);
    stream.WriteString(VString(text.c_str()));
    // Writing leaves the position behind the text, so without the rewind the reader would start at
    // its end.
    stream.SetPosition(0);
    VViewsReader reader(&stream, &sink, VFile(u"/p/Demo.kvs"));
    // As the session reads: a failed step ends the file (-1 for the steps not run).
    steps.push_back(reader.ReadVersion());
    // Each step needs the entry before it to be exactly 1, and -1 fails that test too, so one
    // failure carries through: a refused version gives {0, -1, -1, -1}.
    steps.push_back(steps.back() == 1 ? reader.ReadAttrs(&attrs) : -1);
    steps.push_back(steps.back() == 1 ? reader.ReadViews(&views) : -1);
    steps.push_back(steps.back() == 1 ? reader.ReadBreakpoints(&breakpoints) : -1);
  }
  // Joins class and path in list order with a space after each view, so one string comparison
  // covers both content and order. An empty list gives an empty string.
  std::string Paths() const {
    std::string paths;
    for (int i = 0; i < views.GetViewsCount(); ++i)
      paths += Text(views.ViewAt(i)->GetViewClass()) + ":" + Text(views.ViewAt(i)->GetPath()) + " ";
    return paths;
  }
};

std::string Written(VViewsAttrs& attrs, VViews& views, VBreakpoints& breakpoints) {
  VMemoryStream stream(4096);
  {
    // The writer goes out of scope before the stream is rewound, so whatever its destructor does
    // comes ahead of the read.
    VViewsWriter writer(&stream, nullptr);
    writer.WriteVersion();
    writer.WriteAttrs(&attrs);
    writer.WriteViews(&views);
    writer.WriteBreakpoints(&breakpoints);
  }
  stream.SetPosition(0);
  return Text(stream.ReadString());
}

TEST(ViewsAttrs, BlankValuesRemoveAndLineEndsNeverReachTheFile) {
  VViewsAttrs attrs;
  attrs.Set(u"zoom", u"100");
  attrs.Set(u"a", u"x");
  // Added after "zoom" yet found at index 0: the list is ordered by name, not by insertion.
  EXPECT_EQ(Text(attrs.At(0)->GetName()), "a");
  attrs.Set(u"zoom", u"  \t ");
  EXPECT_EQ(attrs.Find(u"zoom"), nullptr);
  // CR and LF each become a space of their own, so "\r\n" leaves two before "two" and the final
  // "\n" leaves one after it. The value thereby stays on a single line of the file.
  attrs.Set(u"note", u"one\r\ntwo\n");
  EXPECT_EQ(Text(attrs.Get(u"note")), "one  two ");
  attrs.SetVector(u"styles", VStringVector(u"Big,Dark", -1));
  EXPECT_EQ(Text(attrs.Get(u"styles")), "Big,Dark");
  EXPECT_EQ(attrs.GetVector(u"styles").GetSize(), 2);
  // An empty vector removes the attribute just as a blank value does, and reading the missing name
  // gives a vector of size 0.
  attrs.SetVector(u"styles", VStringVector());
  EXPECT_EQ(attrs.Find(u"styles"), nullptr);
  EXPECT_EQ(attrs.GetVector(u"styles").GetSize(), 0);
}

TEST(ViewsAttrs, TypedGettersFallBackOnWhatDoesNotConvert) {
  VViewsAttrs attrs;
  attrs.SetInt32(u"n", -7);
  attrs.SetBool(u"b", 1);
  attrs.SetPoint(u"p", VPoint(3, 4));
  // "<1," is neither a complete point nor a number, so each getter below returns the default of
  // its own call, as it does for a missing name.
  attrs.Set(u"bad", u"<1,");
  EXPECT_EQ(attrs.GetInt32(u"n", 0), -7);
  EXPECT_EQ(attrs.GetBool(u"b", 0), 1);
  EXPECT_EQ(attrs.GetPoint(u"p", VPoint()).x, 3);
  EXPECT_EQ(attrs.GetPoint(u"bad", VPoint(9, 9)).x, 9);
  EXPECT_EQ(attrs.GetInt32(u"bad", 5), 5);
  EXPECT_EQ(attrs.GetInt32(u"missing", 6), 6);
  EXPECT_FLOAT_EQ(attrs.GetFloat(u"bad", 1.5f), 1.5f);
  // The copy has attributes of its own: n becomes 1 in the original and stays -7 here.
  VViewsAttrs copy(attrs);
  attrs.Set(u"n", u"1");
  EXPECT_EQ(Text(copy.Get(u"n")), "-7");
}

TEST(Views, RootStaysFirstAndExchangesNeverMoveIt) {
  VViews views;
  for (const char16_t* path : {u"A", u"B", u"C"}) views.AddView(new VView(u"unit", path, VViewsAttrs()));
  // The root is added last but gets index 0, which moves A, B and C to 1, 2 and 3. The exchanges
  // below count from these positions.
  EXPECT_EQ(views.AddView(new VView(VView::RootViewClass, VPath::Root, VViewsAttrs())), 0);
  // Refused with 0 are an exchange with the root, one of a view with itself, and one with index 4,
  // as four views end at 3.
  EXPECT_EQ(views.ExchangeViews(1, 0), 0);
  EXPECT_EQ(views.ExchangeViews(2, 2), 0);
  EXPECT_EQ(views.ExchangeViews(3, 4), 0);
  EXPECT_EQ(views.ExchangeViews(3, 2), 1);
  EXPECT_EQ(Text(views.ViewAt(2)->GetPath()), "C");
  EXPECT_EQ(Text(views.ViewAt(3)->GetPath()), "B");
  EXPECT_EQ(views.GetIndexOfView(views.FindView(u"B")), 3);
}

TEST(Views, AnUpdateAlwaysRefreshesThePath) {
  struct Hooked : VViews {
    std::vector<std::string> seen;
    // Records "old>new" for each notification, which makes an update visible even when both paths
    // are the same.
    void OnUpdateView(VView* view, const VPath& old) override {
      seen.push_back(Text(old) + ">" + Text(view->GetPath()));
    }
  } views;
  NamedShell shell(u"U::Old");
  auto* view = new VView(u"class", u"U::Old", VViewsAttrs());
  views.AddView(view);
  ASSERT_EQ(view->Open(&shell), 1);
  EXPECT_EQ(view->GetShell(), &shell);
  shell.Update();
  EXPECT_EQ(views.seen, std::vector<std::string>{"U::Old>U::Old"});
  view->Close();
  EXPECT_EQ(views.GetViewsCount(), 0);
}

TEST(ViewsFile, TheWriterLaysOutEveryPart) {
  VViewsAttrs attrs;
  attrs.Set(u"profile", u"Win32");
  attrs.Set(u"active", u"Unit::Dialog");
  VViews views;
  views.AddView(new VView(VView::RootViewClass, VPath::Root, VViewsAttrs()));
  VViewsAttrs zoom;
  zoom.Set(u"zoom", u"100");
  zoom.Set(u"empty", u"x");
  // Set would remove an attribute given a blank value, so the field is emptied directly. The
  // writer then puts out the name without " = ".
  zoom.Find(u"empty")->value = VString();
  views.AddView(new VView(u"class", u"Unit::Dialog", zoom));
  VBreakpoints breakpoints;
  // Lines count from 0 in memory and from 1 in the file, so 11 is written as 12.
  breakpoints.Add(11, u"Unit::Dialog.OnClick");
  EXPECT_EQ(Written(attrs, views, breakpoints),
            "$version 1.0\n\nattr active = Unit::Dialog;\nattr profile = Win32;\n\nview Project;\n\n"
            "view class Unit::Dialog\n{\n  attr empty;\n  attr zoom = 100;\n}\n\nbreakpoints\n{\n"
            "  Unit::Dialog.OnClick 12;\n}\n");
  VViewsAttrs none;
  VViews noViews;
  VBreakpoints noBreakpoints;
  EXPECT_EQ(Written(none, noViews, noBreakpoints), "$version 1.0\n");
}

TEST(ViewsFile, WhatIsWrittenReadsBack) {
  // Reading moves the root view to the front, keeps the space before ';' as part of the value "100
  // ", and merges the two equal breakpoints into one.
  Read read(u"$version 1.0\n\nattr styles = Big,Dark;\nattr flag;\n\nview class Unit::Dialog\n{\n  attr zoom = 100 ;\n}\n"
            u"view Project;\nview unit Unit;\n\nbreakpoints\n{\n  Unit::Dialog.OnClick 12;\n  Unit::Dialog.OnClick 12;\n}\n");
  EXPECT_EQ(read.steps, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(read.sink.GetCount(0), 0);
  EXPECT_EQ(read.attrs.GetVector(u"styles").GetSize(), 2);
  // An attribute without '=' exists with an empty value, so only Find tells it from a missing one.
  ASSERT_NE(read.attrs.Find(u"flag"), nullptr);
  EXPECT_EQ(read.attrs.Get(u"flag").Length(), 0);
  EXPECT_EQ(read.Paths(), "Project: class:Unit::Dialog unit:Unit ");
  EXPECT_EQ(Text(read.views.ViewAt(1)->attrs.Get(u"zoom")), "100 ");
  ASSERT_EQ(read.breakpoints.GetCount(), 1);
  EXPECT_EQ(read.breakpoints.At(0)->GetLine(), 11);
  EXPECT_EQ(Text(read.breakpoints.At(0)->GetPath()), "Unit::Dialog.OnClick");
}

TEST(ViewsFile, VersionLines) {
  // A missing version and the older 0.5 are both accepted. Version 2.0 and a directive without a
  // name fail the first step, so the attribute behind them is not read.
  struct Case {
    const char16_t* text;
    int ok;
    const char* message;
  } cases[] = {
      {u"attr a = 1;", 1, nullptr},
      {u"$version 0.5\nattr a = 1;", 1, nullptr},
      {u"$version 2.0\nattr a = 1;", 0, "$version 2.x directive. But the Korvane can read only files signed with $version 1.x"},
      {u"$ 1\nattr a = 1;", 0, "Incomplete directive."},
  };
  for (const Case& c : cases) {
    Read read(c.text);
    EXPECT_EQ(read.steps[0], c.ok) << Text(c.text);
    EXPECT_EQ(read.attrs.Find(u"a") != nullptr, c.ok == 1);
    if (c.message) {
      ASSERT_EQ(read.sink.GetCount(0), 1);
      EXPECT_NE(Text(read.sink.At(0, 0)->GetMsg()).find(c.message), std::string::npos);
    }
  }
}

TEST(ViewsFile, AFaultyLineEndsItsListAndIsLoggedWhereItIs) {
  // The missing ';' ends the attribute list after a, so c is not picked up. The step still returns
  // 1 and the later steps run, but the view U is not reached either.
  Read read(u"attr a = 1;\nattr b = 2\nattr c = 3;\nview unit U;\n");
  EXPECT_EQ(read.steps, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(read.attrs.GetCount(), 1);
  EXPECT_EQ(read.views.GetViewsCount(), 0);
  ASSERT_EQ(read.sink.GetCount(0), 1);
  VLogItem* item = read.sink.At(0, 0);
  EXPECT_EQ(Text(item->GetLogClass()), "Fatal error");
  EXPECT_EQ(Text(item->GetMsg()).rfind("Missing ';' at the end of the line.", 0), 0u);
  ASSERT_NE(item->GetLocator(), nullptr);
  // The "2", line 2, column 10.
  EXPECT_NE(Text(item->GetLocator()->GetLocation()).find("(2:10)"), std::string::npos) << Text(item->GetLocator()->GetLocation());
}

TEST(ViewsFile, ViewErrors) {
  // Only the repeated view fails the step. It counts as a duplicate although its class differs,
  // because the path identifies a view. The other faults end the list with 1, keeping earlier
  // views and dropping the faulty one.
  struct Case {
    const char16_t* text;
    int viewsStep;
    const char* views;
    const char* message;
  } cases[] = {
      {u"view class U::A;\nview vclass U::A;\nview unit U;", 0, "class:U::A ",
       "The view 'U::A' is already defined in the session file 'Demo.kvs'. No duplicates allowed."},
      {u"view unit U;\nview class U::A\n{\n}\nview unit V;", 1, "unit:U ",
       "The view 'U::A' expects at least one attribute within the {} block."},
      {u"view class U:A;", 1, "", "Missing '::' delimiter after 'U'. The delimiter is necessary to separate the names "
                                  "of the unit and the definition."},
      {u"view class U::A\n{\n attr z = 1;\n attr z = 2;\n}", 1, "",
       "The attribute 'z' is already defined in the session file 'Demo.kvs'. No duplicates allowed."},
  };
  for (const Case& c : cases) {
    Read read(c.text);
    EXPECT_EQ(read.steps[2], c.viewsStep) << Text(c.text);
    EXPECT_EQ(read.Paths(), c.views);
    ASSERT_EQ(read.sink.GetCount(0), 1) << Text(c.text);
    EXPECT_EQ(Text(read.sink.At(0, 0)->GetMsg()), c.message);
  }
}

TEST(ViewsFile, BreakpointLinesOutsideTheBodyAreDropped) {
  Read read(u"breakpoints\n{\n U::C.M 0;\n U::C.M 99999999999;\n U::C.M 2147483647;\n U::C.M 1;\n}");
  EXPECT_EQ(read.steps[3], 1);
  ASSERT_EQ(read.breakpoints.GetCount(), 2);
  EXPECT_EQ(read.breakpoints.At(0)->GetLine(), 0);
  EXPECT_EQ(read.breakpoints.At(1)->GetLine(), 2147483646);

  // A block without entries is an error, unlike a block whose entries are partly dropped.
  Read empty(u"breakpoints\n{\n}");
  EXPECT_EQ(empty.steps[3], 0);
  ASSERT_EQ(empty.sink.GetCount(0), 1);
  EXPECT_EQ(Text(empty.sink.At(0, 0)->GetMsg()), "Identifier expected.");
}

}  // namespace
