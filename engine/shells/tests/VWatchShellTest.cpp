/*
 * Drives the debugger's watch list with halts and focus events and checks the rows it builds:
 * labels, tree marks, formatted text and change counters. The fixture chains the prototype's shell
 * to a followed shell and that one to the watch shell, so events raised at the followed shell
 * reach the list, as do the halts and resumptions of the debug world. A test opens the shell,
 * builds an object or a call frame, raises a halt or a focus, and then reads rows by index or by
 * key. A key such as ".B" finds its row wherever it stands.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DebugTesting.h"
#include "frontend/VExpression.h"
#include "frontend/VStatement.h"

namespace {

// Opens the formatter to the tests.
class Watch : public VWatchShell {
public:
  using VWatchShell::FormatValue;
  using VWatchShell::VWatchShell;
};

// Counts refresh events and ignores others, which lets a test tell a rebuilt list from a refused
// toggle that left it alone.
class RefreshCounter : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    if (dynamic_cast<VWatchShell::VOnRefresh*>(event)) ++count;
    return 0;
  }
  int count = 0;
};

struct WatchTest : ::testing::Test {
  DebugWorld world;
  // Stands for the call stack or heap shell whose focus the list follows.
  NamedShell followed{u"followed"};
  // Null until Open creates it, since the mode is an argument of its constructor.
  std::unique_ptr<Watch> shell;
  RefreshCounter counter;
  VStringVector noArguments;

  // Has to run before the halt or focus a test wants to see, as it connects the chain the events
  // travel along. With operands 0 the list shows the focused object's members or the frame's
  // variables; with 1 it shows the values used by the frame's statements.
  void Open(int operands = 0) {
    shell = std::make_unique<Watch>(operands);
    followed.Attach(shell.get());
    world.protoShell->Attach(&followed);
    shell->Attach(&counter);
  }
  // Members are destroyed in reverse order: counter goes before shell, and followed before world.
  // Detaching both here keeps the longer-lived side from holding a handler that is gone.
  void TearDown() override {
    if (shell) shell->Detach(&counter);
    world.protoShell->Detach(&followed);
  }
  // Plays the heap shell. When previous equals path, the same object is shown at a later halt and
  // its values are compared with the earlier ones; a different previous means there is nothing to
  // compare with.
  void FocusObject(const VString& path, const VString& previous) {
    VHeapShell::VOnFocus focus(path, previous, world.proto.get());
    followed.Event(&focus);
  }
  // Plays the call stack shell. With changed 1 the list starts afresh for another frame; with 0 it
  // is the same frame at a later halt, and the change counters go on.
  void FocusFrame(VCallFrame* frame, int changed) {
    VCallStackShell::VOnFocus focus(frame, world.proto.get(), changed);
    followed.Event(&focus);
  }
  // The member must already have a value in the prototype, since the result of the lookup is used
  // at once.
  void Set(const VString& member, const VString& value) { world.proto->FindValue(VPath(member), nullptr)->SetValue(value); }
  // Gives -1 when no row has the key. An index holds only until the next toggle or refresh, so the
  // tests look rows up again.
  int Row(const char16_t* key) { return shell->FindItem(key); }
  // Each row as "label tree text".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < shell->GetCount(); ++i) {
      VWatchItem* row = shell->GetItem(i);
      rows.push_back(Text(row->label) + " " + Text(row->tree) + " " + Text(row->text));
    }
    return rows;
  }
  // Stops at the end of the list, so a list that is too short shows up as a shorter vector. It
  // gives the raw value, whereas Rows gives the formatted text.
  std::vector<std::string> Labels(int from, int count) {
    std::vector<std::string> labels;
    for (int i = from; i < from + count && i < shell->GetCount(); ++i)
      labels.push_back(Text(shell->GetItem(i)->label) + "=" + Text(shell->GetItem(i)->value));
    return labels;
  }
};

TEST_F(WatchTest, ObjectMembersOpenIntoTheirParts) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  world.Stop();
  FocusObject(vals, VString());
  ASSERT_EQ(counter.count, 1);
  EXPECT_EQ(Labels(0, 7), (std::vector<std::string>{"A=0", "B=<1,2>", "C=0", "Grid=" + Text(vals) + ".Grid",
                                                    "Part=" + Text(vals) + ".Part", "R=<10,20,64,48>",
                                                    "S=\"ab\""}));
  ASSERT_EQ(shell->Toggle(Row(u".B")), 1);
  // In the second column a top row has b when it has no parts, d when it can be opened and c when
  // it is open. Rows below an open one start with b, followed by h, or by e for the last of them.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A b 0 \t(0x0)", "B c <1,2>", "x bh 1 \t(0x1)", "y be 2 \t(0x2)",
                                              "C b 0 \t(0x0)", "Grid d array [ 4 ] of \aint32\a",
                                              "Part d embedded object of class \aProto::Leaf\a", "R d <10,20,64,48>",
                                              "S d \"ab\""}));
  EXPECT_EQ(shell->GetMaxIndent(), 2);

  // A row without procedure does not toggle.
  const int refreshes = counter.count;
  EXPECT_EQ(shell->Toggle(Row(u".A")), 0);
  // An index outside the list is refused like a row without parts, and neither causes a refresh.
  EXPECT_EQ(shell->Toggle(99), 0);
  EXPECT_EQ(counter.count, refreshes);

  shell->Toggle(Row(u".R"));
  shell->Toggle(Row(u".S"));
  shell->Toggle(Row(u".Grid"));
  // The rectangle <10,20,64,48> holds two corners; the size is derived from them: w = 64 - 10 = 54
  // and h = 48 - 20 = 28.
  EXPECT_EQ(Labels(Row(u".R") + 1, 8), (std::vector<std::string>{"x=10", "y=20", "w=54", "h=28", "x1=10", "y1=20",
                                                                  "x2=64", "y2=48"}));
  // The two characters of "ab" give three rows, because the terminating zero is listed as well.
  // The key of an element ends in its index, padded to eight digits.
  EXPECT_EQ(Labels(Row(u".S") + 1, 3), (std::vector<std::string>{"[ 0 ]='a'", "[ 1 ]='b'", "[ 2 ]='\\0'"}));
  EXPECT_EQ(Text(shell->GetItem(Row(u".S") + 3)->GetName()), ".S.00000002");
  EXPECT_EQ(Labels(Row(u".Grid") + 1, 4), (std::vector<std::string>{"[ 0 ]=1", "[ 1 ]=0", "[ 2 ]=0", "[ 3 ]=6"}));
  EXPECT_EQ(Text(shell->GetItem(Row(u".Grid") + 4)->GetName()), ".Grid.00000003");
  EXPECT_EQ(Text(shell->GetItem(Row(u".Grid") + 4)->tree), "be");

  // Values that do not parse: shown as they are, opening with nothing below.
  Set(vals + u".A", u"bad");
  Set(vals + u".B", u"bad");
  Set(vals + u".S", u"\"\"");
  world.Resume();
  world.Stop();
  // Path and previous are equal, so the rows opened above stay open over the halt.
  FocusObject(vals, vals);
  EXPECT_EQ(Text(shell->GetItem(Row(u".A"))->text), "bad");
  EXPECT_EQ(Text(shell->GetItem(Row(u".B"))->tree), "c");
  EXPECT_EQ(Text(shell->GetItem(Row(u".B") + 1)->label), "C");
  // An empty string still has its terminating zero and so one row. S is the last member, so the
  // request for two rows is cut short.
  EXPECT_EQ(Labels(Row(u".S") + 1, 2), std::vector<std::string>{"[ 0 ]='\\0'"});

  // After the prototype resumes nothing is shown, though the list is kept.
  world.Resume();
  EXPECT_EQ(shell->GetCount(), 0);
  EXPECT_EQ(shell->GetItem(0), nullptr);
  EXPECT_EQ(shell->Toggle(0), 0);
  EXPECT_EQ(shell->FindItem(u".A"), -1);
}

TEST_F(WatchTest, ValuesFormatByTheirType) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  // The embedded object's own class is gone: its owner's stands in.
  VTag* part = world.proto->GetTag(VPath(vals + u".Part"));
  // This is why the Proto::Leaf case below expects class Proto::Vals for the same object, while
  // the '@Proto::Leaf' case takes the class name from the type.
  for (VAttribute* a = VAttribute::FindNext(part, nullptr); a; a = VAttribute::FindNext(part, a))
    if (a->GetName() == AttrClass) a->SetValue(VString());
  VCallFrame frame(VPath(u"Proto::Vals.Run"), vals, nullptr, noArguments, nullptr);
  world.Stop(&frame);
  FocusFrame(&frame, 1);
  const std::string self = Text(vals);
  // With reduce set, the receiver's path is shortened to "this"; with 0 it stays in full. The path
  // ending in an extra 1 merely begins like the receiver's, so it is not shortened, and without
  // such an object its class is empty. Hex digits follow the width of the type, but int8 is
  // widened to 32 bits: -1 gives 0xFFFFFFFF. Text that does not fit its type, or whose type is
  // unknown, passes unchanged.
  struct Case {
    const char16_t* type;
    VString value;
    int reduce;
    std::string text;
  } cases[] = {
      {u"int8", u"-1", 1, "-1 \t(0xFFFFFFFF)"},
      {u"int32", u"255", 1, "255 \t(0xFF)"},
      {u"uint32", u"4294967295", 1, "4294967295 \t(0xFFFFFFFF)"},
      {u"int64", u"-1", 1, "-1 \t(0xFFFFFFFFFFFFFFFF)"},
      {u"uint64", u"4294967296", 1, "4294967296 \t(0x100000000)"},
      {u"char", u"'A'", 1, "'A' \t(0x0041)"},
      {u"string", u"\"a\\\"b\\x00E4\"", 1, "\"a\\\"b\u00e4\""},
      {u"int32", u"bad", 1, "bad"},
      {u"char", u"'AB'", 1, "'AB'"},
      {u"bool", u"true", 1, "true"},
      {u"language", u"German", 1, "language \aGerman\a"},
      {u"styles", u"[ Dark ]", 1, "styles \a[ Dark ]\a"},
      {u"class", u"null", 1, "\anull\a class"},
      {u"handle", u"7", 1, "handle \a7\a"},
      {u"slot", vals + u".OnTap", 1, "slot \aOnTap\a of object \athis\a"},
      {u"slot", u"null", 1, "\anull\a slot"},
      {u"^int32", vals + u".Part.Value", 1, "reference to property \aValue\a of object \athis.Part\a"},
      {u"^int32", u"null", 1, "\anull\a reference"},
      {u"@Proto::Leaf", vals + u".Part", 1, "embedded object of class \aProto::Leaf\a"},
      {u"Proto::Leaf", vals + u".Part", 1, "object \athis.Part\a of class \aProto::Vals\a"},
      {u"Proto::Vals", vals, 0, "object \a" + self + "\a of class \aProto::Vals\a"},
      {u"Proto::Vals", vals + u"1", 1, "object \a" + self + "1\a of class \a\a"},
      {u"Proto::Leaf", u"null", 1, "\anull\a object"},
      {u"Proto::Mode", u"On", 1, "Proto::Mode.On"},
      {u"Proto::Flags", u"[A,B]", 1, "Proto::Flags[A,B]"},
      {u"Proto::Nothing", u"x", 1, "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(shell->FormatValue(c.type, c.value, c.reduce)), c.text) << Text(c.type) << " " << Text(c.value);

  // The receiver row itself shows the object's own path.
  ASSERT_EQ(shell->GetCount(), 1);
  EXPECT_EQ(Text(shell->GetItem(0)->GetName()), ". ");
  EXPECT_EQ(Text(shell->GetItem(0)->text), "object \a" + self + "\a of class \aProto::Vals\a");
}

TEST_F(WatchTest, LocalArraysListTheirElementsInOrder) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  VCallFrame frame(VPath(u"Proto::Vals.Run"), vals, nullptr, noArguments, nullptr);
  VIndexVector dimensions(2);
  dimensions.Set(0, 2);
  dimensions.Set(1, 3);
  frame.Symbols.Add(new VSymbol(tokLocalArray, u"grid", u"int32", dimensions, u"0"));
  world.Stop(&frame);
  FocusFrame(&frame, 1);
  // The value of an array row is the array's name, not its content; the dimensions and the element
  // type appear in the text.
  ASSERT_EQ(Labels(0, 2), (std::vector<std::string>{"this=" + Text(vals), "grid=grid"}));
  EXPECT_EQ(Text(shell->GetItem(1)->text), "array [ 2, 3 ] of \aint32\a");
  shell->Toggle(1);
  std::vector<std::string> elements;
  for (int i = 2; i < shell->GetCount(); ++i)
    elements.push_back(Text(shell->GetItem(i)->label) + " " + Text(shell->GetItem(i)->GetName()));
  // Elements are keyed by their flat index, row * 3 + column, so [ 1, 0 ] has 3 and [ 1, 2 ] has
  // 5. The padding keeps the keys in element order when they are sorted as text.
  EXPECT_EQ(elements, (std::vector<std::string>{"[ 0, 0 ] .grid.00000000", "[ 0, 1 ] .grid.00000001",
                                                "[ 0, 2 ] .grid.00000002", "[ 1, 0 ] .grid.00000003",
                                                "[ 1, 1 ] .grid.00000004", "[ 1, 2 ] .grid.00000005"}));
}

TEST_F(WatchTest, WastagesCountTheHaltsSinceAChange) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  VCallFrame frame(VPath(u"Proto::Vals.Run"), vals, nullptr, noArguments, nullptr);
  VIndexVector one(1);
  one.Set(0, 2);
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"moving", u"int32", u"0"));
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"resting", u"int32", u"0"));
  frame.Symbols.Add(new VSymbol(tokLocalArray, u"list", u"int32", one, u"0"));
  // One halt of the same frame: moving gets a new value each time, resting changes at step 1 only,
  // and list is never touched. The values are set before the focus, because that is when the list
  // compares them.
  auto halt = [&](int step, int changed) {
    frame.Symbols.Find(u"moving")->SetValue(VString::Int(step));
    if (step == 1) frame.Symbols.Find(u"resting")->SetValue(u"5");
    FocusFrame(&frame, changed);
  };
  auto wastage = [&](const char16_t* key) { return shell->GetItem(Row(key))->wastage; };
  halt(0, 1);
  // 255 is the start for a row with no known change. From there an unchanged halt adds one and a
  // change sets the counter to 0.
  EXPECT_EQ(wastage(u".moving"), 255);
  EXPECT_EQ(wastage(u".resting"), 255);
  halt(1, 0);
  EXPECT_EQ(wastage(u".resting"), 0);
  for (int step = 2; step <= 4; ++step) halt(step, 0);
  EXPECT_EQ(wastage(u".moving"), 0);
  EXPECT_EQ(wastage(u".resting"), 3);
  // Four halts without a change after the first one: 255 + 4 = 259. For resting the count began at
  // the change in step 1, which leaves 3 at step 4.
  EXPECT_EQ(wastage(u".list"), 259);

  // Rows opened by a toggle have no known change; the others keep theirs.
  shell->Toggle(Row(u".list"));
  EXPECT_EQ(wastage(u".list.00000000"), 255);
  EXPECT_EQ(wastage(u".resting"), 3);
  halt(5, 0);
  EXPECT_EQ(wastage(u".list.00000000"), 256);

  // A row that left and came back counts as changed.
  frame.Symbols.Delete(frame.Symbols.IndexOf(VString(u"resting")));
  // This halt rebuilds the list without the row. The next one then finds nothing to compare with
  // and gives 0, although the value is 5 as before.
  halt(6, 0);
  EXPECT_EQ(Row(u".resting"), -1);
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"resting", u"int32", u"5"));
  halt(7, 0);
  EXPECT_EQ(wastage(u".resting"), 0);

  // Another object in the heap shows no change marks.
  FocusObject(vals, VString(u"@00000999"));
  EXPECT_EQ(wastage(u".A"), 255);
  FocusObject(vals, vals);
  EXPECT_EQ(wastage(u".A"), 256);
}

TEST_F(WatchTest, OperandsListEachValueOnceAndTheLanguageLast) {
  Open(1);
  const VPath vals = world.New(u"Proto::Vals");
  VCallFrame frame(VPath(u"Proto::Vals.Run"), vals, nullptr, noArguments, nullptr);
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"x", u"int32", u"3"));
  // In the frame but used by no statement, so it must not appear among the operands.
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"unused", u"int32", u"4"));
  // x = x + A; then language and styles.
  VStringCursor at;
  auto previous = std::make_unique<VStatement>(tokExpressionStatement, at);
  // The operands hang in different places: x, x and A are chained by Next below the Expression of
  // the previous statement, while styles is an argument of the language expression in the
  // Condition of the current one. All have to be visited, and x must still give a single row.
  auto* use = new VExpression(tokLocalVariable, at);
  use->Name = u"x";
  auto* again = new VExpression(tokLocalVariable, at);
  again->Name = u"x";
  auto* member = new VExpression(tokVariable, at);
  member->Name = u"A";
  use->Next = again;
  again->Next = member;
  previous->Expression = use;
  auto current = std::make_unique<VStatement>(tokExpressionStatement, at);
  auto* language = new VExpression(tokLanguage, at);
  language->Arguments = new VExpression(tokStyles, at);
  current->Condition = language;
  frame.Previous = previous.get();
  frame.Current = current.get();

  // No focus event is raised here: in operands mode the halt itself fills the list.
  world.Stop(&frame);
  std::vector<std::string> keys;
  for (int i = 0; i < shell->GetCount(); ++i) keys.push_back(Text(shell->GetItem(i)->GetName()));
  // The rows are ordered by key. The space in ". " sorts ahead of letters and puts the receiver
  // first, and keys without a leading dot come last.
  EXPECT_EQ(keys, (std::vector<std::string>{". ", ".A", ".x", "language", "styles"}));
  EXPECT_EQ(Text(shell->GetItem(Row(u"language"))->text), "language \aDefault\a");
  EXPECT_EQ(Text(shell->GetItem(Row(u".A"))->text), "0 \t(0x0)");
  // The first halt has nothing to compare with: no row counts as changed.
  EXPECT_EQ(shell->GetItem(Row(u".x"))->wastage, 255);
  frame.Symbols.Find(u"x")->SetValue(u"4");
  world.Stop(&frame);
  EXPECT_EQ(shell->GetItem(Row(u".x"))->wastage, 0);
  EXPECT_EQ(shell->GetItem(Row(u".A"))->wastage, 256);

  // A call stack focus in operands mode shows the operands too; a
  // resumption forgets the frame.
  world.Resume();
  EXPECT_EQ(shell->GetCount(), 0);
}

TEST_F(WatchTest, ColoursReferencesAndSlotsOpenIntoTheirParts) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  VCallFrame frame(VPath(u"Proto::Vals.Run"), vals, nullptr, noArguments, nullptr);
  // Two hex digits for each part: red 0x10 = 16, green 0x20 = 32, blue 0x30 = 48 and alpha 0x40 =
  // 64.
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"a", u"color", u"#10203040"));
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"b", u"^int32", vals + u".Part.Value"));
  // The path runs through a variant scope. The text keeps the scope in the path, but the receiver
  // row below it names the object itself, "this".
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"c", u"slot", vals + u".[Proto::Vals].OnTap"));
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"d", u"^int32", u"null"));
  world.Stop(&frame);
  FocusFrame(&frame, 1);
  // The index is looked up for each key in turn, since opening a row moves those beneath it.
  for (const char16_t* key : {u".a", u".b", u".c"}) ASSERT_EQ(shell->Toggle(Row(key)), 1) << Text(key);
  // A null reference has neither receiver nor value to show, so there is nothing to open.
  EXPECT_EQ(shell->Toggle(Row(u".d")), 0);
  const std::string self = Text(vals);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "this d object \a" + self + "\a of class \aProto::Vals\a",
                        "a c #10203040",
                        "red bh 16 \t(0x10)",
                        "green bh 32 \t(0x20)",
                        "blue bh 48 \t(0x30)",
                        "alpha be 64 \t(0x40)",
                        "b c reference to property \aValue\a of object \athis.Part\a",
                        "receiver object bj object \athis.Part\a of class \aProto::Leaf\a",
                        "referenced value be 0 \t(0x0)",
                        "c c slot \aOnTap\a of object \athis.[Proto::Vals]\a",
                        "receiver object bg object \athis\a of class \aProto::Vals\a",
                        "d b \anull\a reference"}));
}

TEST_F(WatchTest, VariantScopesComeBeforeTheMembersOfTheirLevel) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  // As the prototyper keeps the members of a class variant in the object.
  auto* scope = new VVariantScope(u"Proto::Vals", u"Proto::Big");
  world.proto->GetTag(vals)->Add(scope, nullptr);
  VEntity* extra = AddEntity(scope, u"Extra", IdVARI, {{AttrType, u"int32"}});
  extra->Add(new VValue(AttrDefault, u"9", 0), nullptr);
  world.Stop();
  FocusObject(vals, VString());
  // The space in the key sorts the scope ahead of ".A" and the other members. The key and the text
  // carry the class that is varied, the label the variant.
  ASSERT_EQ(Text(shell->GetItem(0)->GetName()), ". [Proto::Vals]");
  VWatchItem* row = shell->GetItem(0);
  EXPECT_EQ(Text(row->label), "[Proto::Big]");
  EXPECT_EQ(Text(row->type), "[]");
  EXPECT_EQ(Text(row->text), "variant of class \aProto::Vals\a");
  ASSERT_EQ(shell->Toggle(0), 1);
  EXPECT_EQ(Labels(1, 1), std::vector<std::string>{"Extra=9"});
  EXPECT_EQ(Text(shell->GetItem(1)->tree), "be");
}

TEST_F(WatchTest, ObjectArrayElementsAreKeyedByTheirFlatIndex) {
  Open();
  const VPath vals = world.New(u"Proto::Vals");
  // Only three of the six elements have a value, added out of order. The rows come sorted by flat
  // index, and elements without a value leave no row between them: [0,1] is 0 * 3 + 1 = 1, [1,0]
  // is 3 and [1,2] is 1 * 3 + 2 = 5.
  VEntity* table = AddEntity(world.proto->GetTag(vals), u"Table", IdARRA, {{AttrType, u"int8"}, {AttrDimension, u"2,3"}});
  for (const char16_t* name : {u"Default[1,2]", u"Default[0,1]", u"Default[1,0]"})
    table->Add(new VValue(name, u"-1", 0), nullptr);
  world.Stop();
  FocusObject(vals, VString());
  ASSERT_EQ(shell->Toggle(Row(u".Table")), 1);
  std::vector<std::string> rows;
  for (int i = Row(u".Table") + 1; i < Row(u".Table") + 4; ++i)
    rows.push_back(Text(shell->GetItem(i)->GetName()) + " " + Text(shell->GetItem(i)->label));
  EXPECT_EQ(rows, (std::vector<std::string>{".Table.00000001 [ 0,1 ]", ".Table.00000003 [ 1,0 ]",
                                            ".Table.00000005 [ 1,2 ]"}));
}

TEST_F(WatchTest, HelpNamesElementTypeAndFrameworkMember) {
  Open();
  const VPath panel = world.New(u"Proto::Panel");
  VCallFrame frame(VPath(u"Proto::Panel.Local"), panel, nullptr, noArguments, nullptr);
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"spot", u"point", u"<1,2>"));
  frame.Symbols.Add(new VSymbol(tokLocalVariable, u"link", u"^int32", u"null"));
  world.Stop(&frame);
  FocusFrame(&frame, 1);
  // Both rows have to be open before the lookups below: ". .Bounds" and ". .Part" exist only under
  // the open receiver, and ".spot.x" only under the open point.
  shell->Toggle(Row(u". "));
  shell->Toggle(Row(u".spot"));
  // The member is named together with the framework class that defines it, so Bounds gives
  // Core::View.Bounds, while Part gives just its class. The element is filled for a part of a
  // value, such as the x of a point.
  struct Case {
    const char16_t* key;
    const char* member;
    const char* type;
    const char* element;
  } cases[] = {{u". ", "", "Core::Group", ""},
               {u". .Bounds", "Core::View.Bounds", "rect type", ""},
               {u". .Part", "", "Proto::Leaf", ""},
               {u".spot.x", "", "int32 type", "x value element"},
               {u".link", "", "reference type", ""}};
  for (const Case& c : cases) {
    // The question marks prove that all three outputs are written, including those that end up
    // empty.
    VString member = u"?", type = u"?", element = u"?";
    const int index = Row(c.key);
    ASSERT_GE(index, 0) << Text(c.key);
    shell->GetHelpContext(index, member, type, element);
    EXPECT_EQ(Text(member), c.member) << Text(c.key);
    EXPECT_EQ(Text(type), c.type) << Text(c.key);
    EXPECT_EQ(Text(element), c.element) << Text(c.key);
  }
}

}  // namespace
