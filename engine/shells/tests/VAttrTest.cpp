/*
 * Exercises the attribute layer on an in-memory core whose single member keeps its attributes in a
 * map. A change enters as a command on the core, which gets an adapter for the member and, for a
 * dotted name such as Bounds.x, a component adapter on top of it that rewrites the compound
 * literal. The map holds the resulting text, while a journal shared by core and adapter records
 * the callbacks in order, so the tests can check both the outcome and the sequence. Two plain
 * tests cover name splitting and list ordering without a core; the others start from a fresh
 * fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"

namespace {

// One member's stored attributes: a value of its own or the default.
struct Attr {
  // The default argument also makes the type default constructible, which the map's operator[]
  // used by the fixture requires.
  Attr(const VString& fallback = VString()) : fallback(fallback) {}
  VString fallback;
  VString own;
  bool set = false;
  // The flag decides, not the text: an own value that is empty still hides the default when set is
  // true.
  const VString& Value() const { return set ? own : fallback; }
};
using Member = std::map<std::string, Attr>;

// Serves the attributes of one member and hands out the component adapters
// for its compound values.
class MemberAdapter : public VAttrAdapter {
public:
  MemberAdapter(Member& member, VShell* shell, Journal& journal) : member_(member), shell_(shell), journal_(journal) {}

  int LoadAttrList(VAttrList* list) override {
    for (auto& [name, attr] : member_) list->Add(GetAttrItem(VString::FromUtf8(name)));
    return static_cast<int>(member_.size());
  }
  VAttrItem* GetAttrItem(const VString& name) override {
    Attr* attr = Find(name);
    if (!attr) return nullptr;
    // The flag set goes in as the item's modified mark, and the 1 after the following zero makes
    // it an attribute row.
    return new VAttrItem(name, name, name, attr->Value(), attr->set, 0, 1, 0, 0, 0);
  }
  // Each component adapter gets this one as its parent, through which it reads and writes the
  // whole literal. Attributes without components, such as Description, yield null.
  VAttrAdapter* GetAdapter(const VString& name) override {
    if (name == u"Bounds") return new VRectAdapter(name, this);
    if (name == u"Color") return new VColorAdapter(name, this);
    if (name == u"Origin") return new VPointAdapter(name, this);
    return nullptr;
  }
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override {
    Attr* attr = Find(name);
    if (!attr) return 0;
    // Must run before own and set change, since Value() returns a reference to whichever text is
    // in force at that moment.
    if (oldValue) *oldValue = attr->Value();
    attr->own = value;
    attr->set = true;
    return 1;
  }
  int RestoreValue(const VString& name, VString* oldValue) override {
    Attr* attr = Find(name);
    if (!attr) return 0;
    if (oldValue) *oldValue = attr->Value();
    // Only the flag is cleared. The text in own stays behind but is hidden by Value() until the
    // next change overwrites it.
    attr->set = false;
    return 1;
  }
  // Writing back leaves the attribute set, so this suits only values that were set before; undoing
  // the first change of a default goes through RestoreValue instead.
  int UndoChangeValue(const VString& name, const VString& oldValue) override { return ChangeValue(name, oldValue, nullptr); }
  // The tests expect phase 0 before a value is written or restored and phase 1 after it.
  int OnChangeValue(const VString& name, int phase) override {
    journal_.push_back("phase " + Text(name) + " " + std::to_string(phase));
    return 1;
  }
  int IsValueModified(const VString& name) override {
    Attr* attr = Find(name);
    return attr && attr->set;
  }
  VShell* GetShell() override { return shell_; }

private:
  // Returns null for an unknown name and inserts nothing, so a mistyped attribute fails instead of
  // appearing in the member. The pointer stays valid while the entry exists, as map nodes do not
  // move.
  Attr* Find(const VString& name) {
    auto it = member_.find(Text(name));
    return it == member_.end() ? nullptr : &it->second;
  }
  // The member and the journal belong to the core, so an adapter must not outlive it.
  Member& member_;
  VShell* shell_;
  Journal& journal_;
};

// A core whose one member, Note, has a rectangle, a colour, a point and a text.
class Editor : public NamedCore, public VAttrsEnumIfc {
public:
  explicit Editor(VLogSink* sink) : NamedCore(u"Unit", sink) {}

  // The caller owns the returned adapter. Overriding this overload would hide the inherited one
  // that takes a name prefix, which the tests call; the using declaration keeps it visible.
  VAttrAdapter* GetAdapter(const VString& member) override {
    adapters++;
    return member == u"Note" ? new MemberAdapter(note, this, journal) : nullptr;
  }
  using VAttrsEnumIfc::GetAdapter;
  void OnChangeValue(const VString& member, const VAttrName& name, int* info) override {
    journal.push_back("changed " + Text(member) + " " + Text(name) + (info ? " info" : ""));
    // An arbitrary marker: the command has to keep it and hand it to OnRestoreValue on undo, where
    // the journal shows it as 7.
    if (info) *info = 7;
  }
  void OnRestoreValue(const VString& member, const VAttrName& name, int info) override {
    journal.push_back("restored " + Text(member) + " " + Text(name) + " " + std::to_string(info));
  }

  // These texts are defaults, so every attribute starts with set false.
  Member note = {{"Bounds", {u"<0,0,10,10>"}},
                 {"Color", {u"#000000FF"}},
                 {"Origin", {u""}},
                 {"Description", {u""}}};
  Journal journal;
  int adapters = 0;
};

struct AttrAdapters : ::testing::Test {
  VLogSink sink;
  Editor editor{&sink};
  // Uses operator[], so a misspelt name would silently add an empty attribute to the member rather
  // than fail.
  const VString& Value(const char* attr) { return editor.note[attr].Value(); }
  // Writes straight into the map, past the commands, so it leaves no undo step and no journal
  // entry.
  void Set(const char* attr, const char16_t* value) {
    editor.note[attr].own = value;
    editor.note[attr].set = true;
  }
  // The component rows under the prefix as "label value" in list order.
  std::vector<std::string> Rows(const char16_t* prefix) {
    std::unique_ptr<VAttrAdapter> adapter(editor.GetAdapter(u"Note", VAttrName(prefix)));
    VAttrList list;
    if (adapter) adapter->LoadAttrList(&list);
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i) rows.push_back(Text(list.At(i)->label) + " " + Text(list.At(i)->value));
    return rows;
  }
  int Change(const char16_t* row, const char16_t* value) {
    return editor.Cmd(new VAttrsEnumIfc::VChangeValue(u"Note", VAttrName(row), value));
  }
};

// The indent counts the points: Items.3.x has two, so its step is x, its prefix Items.3 and its
// top name Items. An empty prefix still contributes its point, which gives .x an indent of 1.
TEST(AttrName, SplitsThePathAtItsPoints) {
  struct Case {
    VAttrName name;
    const char* step;
    const char* prefix;
    const char* top;
    int indent;
  } cases[] = {
      {VAttrName(u"Bounds.x1"), "x1", "Bounds", "Bounds", 1},
      {VAttrName(u"Brick"), "Brick", "", "Brick", 0},
      {VAttrName(u"Items.3.x"), "x", "Items.3", "Items", 2},
      {VAttrName(u"Bounds", u"x1"), "x1", "Bounds", "Bounds", 1},
      {VAttrName(u"", u"x"), "x", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.name));
    EXPECT_EQ(Text(c.name.GetName()), c.step);
    EXPECT_EQ(Text(c.name.GetPrefix()), c.prefix);
    EXPECT_EQ(Text(c.name.GetTopName()), c.top);
    EXPECT_EQ(c.name.GetIndent(), c.indent);
  }
  EXPECT_EQ(Text(VAttrName(u"", u"x")), ".x");
}

// Default sorts before Description by key, yet comes last because its isAttribute is 0.
TEST(AttrList, PutsAttributeRowsFirstThenSortsByKey) {
  VAttrList list;
  list.Add(new VAttrItem(VAttrName(u"Default"), u"Default", u"int32", u"1", 0, 0, 0, 0, 0, 0));
  list.Add(new VAttrItem(VAttrName(u"Description"), u"Description", u"Description", u"", 0, 0, 1, 0, 0, 0));
  list.Add(new VAttrItem(VAttrName(u"Brick"), u"Brick", u"Brick", u"", 0, 0, 1, 0, 0, 0));
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Text(list.At(0)->name), "Brick");
  EXPECT_EQ(Text(list.At(1)->name), "Description");
  EXPECT_EQ(Text(list.At(2)->name), "Default");

  EXPECT_EQ(list.IndexOf(VAttrName(u"Description")), 1);
  EXPECT_EQ(list.IndexOf(VAttrName(u"Missing")), -1);
  VAttrItem probe(VAttrName(u"Default"));
  EXPECT_EQ(list.IndexOf(&probe), 2);
  // Looking up by item compares this flag too, so the same name with the other flag is not found.
  probe.isAttribute = 1;
  EXPECT_EQ(list.IndexOf(&probe), -1);

  auto* twin = new VAttrItem(VAttrName(u"Brick"), u"", u"", u"", 0, 0, 1, 0, 0, 0);
  EXPECT_THROW(list.Add(twin), VList::VDuplicateError);
  // The list does not take an item it rejects, so the caller still has to delete it.
  delete twin;

  VAttrList other;
  other.Add(new VAttrItem(VAttrName(u"Color")));
  // Moving empties the source and sorts its items in: Color is no attribute row, so it lands after
  // Brick and Description but before Default, at index 2.
  list.Move(&other);
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(list.IndexOf(VAttrName(u"Color")), 2);
  EXPECT_THROW(list.At(4), VList::VInvalidIndex);
}

TEST_F(AttrAdapters, AdapterForAPrefixWalksTheComponentChain) {
  std::unique_ptr<VAttrAdapter> member(editor.GetAdapter(u"Note", VAttrName()));
  ASSERT_TRUE(member);
  EXPECT_EQ(Text(member->GetPrefix()), "");
  std::unique_ptr<VAttrAdapter> bounds(editor.GetAdapter(u"Note", VAttrName(u"Bounds")));
  ASSERT_TRUE(bounds);
  EXPECT_EQ(Text(bounds->GetPrefix()), "Bounds");
  EXPECT_EQ(bounds->GetShell(), &editor);
  // Under ASan a chain left behind would be reported as a leak.
  EXPECT_EQ(editor.GetAdapter(u"Note", VAttrName(u"Description")), nullptr);
  // A component has no components of its own, so the walk ends in null here as well.
  EXPECT_EQ(editor.GetAdapter(u"Note", VAttrName(u"Bounds.x1")), nullptr);
  EXPECT_EQ(editor.GetAdapter(u"Nobody", VAttrName(u"Bounds")), nullptr);
}

TEST_F(AttrAdapters, RectangleListsItsComponentsInSortKeyOrder) {
  Set("Bounds", u"<10,20,150,60>");
  EXPECT_EQ(Rows(u"Bounds"), (std::vector<std::string>{"x 10", "y 20", "w 140", "h 40", "x1 10", "y1 20", "x2 150",
                                                        "y2 60"}));
  std::unique_ptr<VAttrAdapter> bounds(editor.GetAdapter(u"Note", VAttrName(u"Bounds")));
  std::unique_ptr<VAttrItem> w(bounds->GetAttrItem(u"w"));
  ASSERT_TRUE(w);
  EXPECT_EQ(Text(w->name), "Bounds.w");
  // The number in the key is the row's position, which keeps w third where sorting by name would
  // not.
  EXPECT_EQ(Text(w->sortKey), "Bounds.3");
  EXPECT_EQ(Text(w->type), "int32");
  EXPECT_EQ(w->indent, 1);
  // A component counts as modified when its compound value is set.
  EXPECT_EQ(w->modified, 1);
  EXPECT_EQ(w->isAttribute, 1);
  EXPECT_EQ(w->expandable, 0);
  EXPECT_EQ(bounds->GetAttrItem(u"z"), nullptr);
  EXPECT_EQ(Text(bounds->GetComment(u"x")),
            "The X coordinate of the origin of the rectangle.\nBy changing this coordinate, the whole rectangle "
            "moves. The size of the rectangle still keep unchanged.");
  EXPECT_EQ(Text(bounds->GetComment(u"h")),
            "The height of the rectangle. The height results in the subtraction 'y2 - y1'.");
}

// Changing x or y moves the rectangle: x from 10 to 0 takes x2 from 150 to 140. Changing w or h
// moves only the far edge, and x2 may fall below x1 without a swap. Colour components keep their
// low eight bits, so 300 becomes 44, or 2C, and 256 becomes 0.
TEST_F(AttrAdapters, ComponentChangeWritesTheWholeLiteral) {
  struct Case {
    const char* attr;
    const char16_t* before;
    const char16_t* row;
    const char16_t* value;
    const char* after;
  } cases[] = {
      {"Bounds", u"<10,20,150,60>", u"Bounds.x", u"0", "<0,20,140,60>"},
      {"Bounds", u"<10,20,150,60>", u"Bounds.y", u"5", "<10,5,150,45>"},
      {"Bounds", u"<10,20,150,60>", u"Bounds.w", u"50", "<10,20,60,60>"},
      {"Bounds", u"<10,20,150,60>", u"Bounds.h", u"10", "<10,20,150,30>"},
      {"Bounds", u"<10,20,150,60>", u"Bounds.x2", u"5", "<10,20,5,60>"},
      {"Origin", u"", u"Origin.y", u"7", "<0,7>"},
      {"Color", u"#FF000080", u"Color.green", u"300", "#FF2C0080"},
      {"Color", u"#FF000080", u"Color.alpha", u"256", "#FF000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.row));
    Set(c.attr, c.before);
    EXPECT_TRUE(Change(c.row, c.value));
    EXPECT_EQ(Text(Value(c.attr)), c.after);
    // One undo brings the whole former literal back.
    editor.Undo();
    EXPECT_EQ(Text(Value(c.attr)), Text(c.before));
  }
}

TEST_F(AttrAdapters, EmptyAndColourValuesListTheirComponents) {
  // An empty literal reads as zeros, unlike a malformed one, which gives no rows.
  EXPECT_EQ(Rows(u"Origin"), (std::vector<std::string>{"x 0", "y 0"}));
  Set("Color", u"#FF000080");
  EXPECT_EQ(Rows(u"Color"), (std::vector<std::string>{"red 255", "green 0", "blue 0", "alpha 128"}));
  std::unique_ptr<VAttrAdapter> color(editor.GetAdapter(u"Note", VAttrName(u"Color")));
  EXPECT_EQ(Text(color->GetComment(u"green")), "The 'green' component of the color value in range of 0 .. 255.");
}

TEST_F(AttrAdapters, BadComponentTextOrLiteralChangesNothing) {
  Set("Bounds", u"<10,20,150,60>");
  EXPECT_FALSE(Change(u"Bounds.x", u"abc"));
  EXPECT_EQ(Text(Value("Bounds")), "<10,20,150,60>");
  auto messages = Messages(sink);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Fatal", 0), 0u) << messages[0];

  EXPECT_FALSE(Change(u"Bounds.z", u"1"));
  EXPECT_EQ(Text(Value("Bounds")), "<10,20,150,60>");

  // A compound value that is no literal gives no rows and takes no change, silently.
  Set("Bounds", u"<1,2");
  EXPECT_TRUE(Rows(u"Bounds").empty());
  EXPECT_FALSE(Change(u"Bounds.x", u"1"));
  EXPECT_EQ(Text(Value("Bounds")), "<1,2");
  // Still the one message from abc: neither the unknown component nor the broken literal logged
  // anything. Failed commands leave no undo step either.
  EXPECT_EQ(Messages(sink).size(), 1u);
  EXPECT_FALSE(editor.CanUndo());
}

TEST_F(AttrAdapters, UndoOfAChangeRestoresOrWritesBack) {
  // Not set before: undo restores the default rather than copying it.
  EXPECT_TRUE(Change(u"Description", u"\"Hi\""));
  EXPECT_EQ(Text(Value("Description")), "\"Hi\"");
  editor.Undo();
  EXPECT_FALSE(editor.note["Description"].set);
  EXPECT_EQ(editor.journal, (Journal{"phase Description 0", "changed Note Description info", "phase Description 1",
                                     "phase Description 0", "restored Note Description 7", "phase Description 1"}));

  // Set before: undo writes the former text back.
  Set("Description", u"\"Old\"");
  EXPECT_TRUE(Change(u"Description", u"\"New\""));
  editor.Undo();
  EXPECT_TRUE(editor.note["Description"].set);
  EXPECT_EQ(Text(Value("Description")), "\"Old\"");

  // Redo changes it again and takes the former value afresh.
  Set("Description", u"\"Other\"");
  // The value was altered behind the command's back, so the redo must record Other as the former
  // text; reusing Old would make the next undo lose it.
  editor.Redo();
  EXPECT_EQ(Text(Value("Description")), "\"New\"");
  editor.Undo();
  EXPECT_EQ(Text(Value("Description")), "\"Other\"");
}

// Components have no default of their own, so restoring x1 drops all four coordinates, and undo
// has to bring back both the literal and the set flag.
TEST_F(AttrAdapters, RestoringAComponentRestoresTheCompound) {
  Set("Bounds", u"<1,2,3,4>");
  EXPECT_TRUE(editor.Cmd(new VAttrsEnumIfc::VRestoreValue(u"Note", VAttrName(u"Bounds.x1"))));
  EXPECT_FALSE(editor.note["Bounds"].set);
  editor.Undo();
  EXPECT_TRUE(editor.note["Bounds"].set);
  EXPECT_EQ(Text(Value("Bounds")), "<1,2,3,4>");

  // A member no adapter serves fails the command.
  EXPECT_FALSE(editor.Cmd(new VAttrsEnumIfc::VChangeValue(u"Nobody", VAttrName(u"Bounds"), u"<0,0,1,1>")));
}

}  // namespace
