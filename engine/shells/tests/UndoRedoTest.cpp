/*
 * Loads the Demo project, adds a unit parsed from text, and drives it through a class shell on
 * `Sub` or a unit shell on the whole unit. The tests share one fixture that holds the log sink,
 * the storage and a root shell; the shells under test are attached below that root and edit the
 * unit in the storage. The first test compares the unit's written text around undo and redo. The
 * others look at what the shells announce to a listener and at what their adapters show for array
 * items and for an overriding method.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "build/VClass.h"
#include "foundation/VScanner.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VWriter.h"

// Every undoable member and value command of the class and unit shells, run
// through three undo and redo cycles: the stored unit must read the same,
// byte for byte, before the command after each undo and after it after each
// redo.

namespace {

// The tests name these members and count these values, so an edit here changes their expectations.
// `Sizes` has 3 elements, so `Default[5]` is out of range; `Grid` is two-dimensional, so
// `Default[1]` lacks an index; `Long` stores item 10 before item 9. `Sub` overrides `Paint` and
// adds `Default[2]` to the `Sizes` it inherits.
const char16_t* const kUnitText = uR"($version 10.00
$rect <10,10,150,50>
class Base : Core::Group
{
  property string Caption = "Hi";

  method int32 Paint()
  {
    return 0;
  }

  array int32 Sizes[ 3 ] =
  (
    Default[0] = 5;
    Default[5] = 9;
  );

  array int32 Grid[ 2, 2 ] =
  (
    Default[1,1] = 1;
    Default[1] = 2;
  );

  array int32 Long[ 11 ] =
  (
    Default[10] = 1;
    Default[9] = 2;
  );

  object Core::View Frame;
}

$rect <160,10,300,50>
class Sub : Cases::Base
{
  property string Title = "";

  onget Title
  {
    return "";
  }

  property string Hint = "";

  var int32 Count = 0;

  inherited method Paint()
  {
    return 1;
  }

  inherited array Sizes[] =
  (
    Default[2] = 7;
  );
}

$rect <10,60,150,100>
const string Greeting =
(
  Default = "Hello";
  French = "Bonjour";
);

$rect <160,60,300,100>
const int32 Limit = 4;

$rect <310,60,450,100>
resource Resources::Bitmap Logo
{
  attr string FileName =
  (
    Default = "logo.png";
    French = "logo_fr.png";
  );
}
)";

// Inserts a fresh variable or constant, as the studio's bricks do.
class InsertFresh : public VMembersEnumIfc::VInsertMember {
public:
  InsertFresh(int kind, const char16_t* type) : VInsertMember(-1), kind_(kind), type_(type) {}

protected:
  VEntity* NewMember(VMembersEnumIfc* members) override {
    auto* entity = new VEntity(members->GetUniqueName(u"Fresh", VStringVector(), 0, VScanner::MaxToken), kind_);
    // A constant keeps its type under another attribute than a variable, so the kind given to the
    // constructor decides which one is written.
    entity->Add(new VAttribute(kind_ == IdCONS ? AttrConstantType : AttrType, type_), nullptr);
    entity->Add(new VAttribute(AttrDescription, VString()), nullptr);
    entity->Add(new VAttribute(AttrBricksRect, u"<0,0,140,40>"), nullptr);
    entity->Add(new VValue(AttrDefault, u"1", 0), nullptr);
    return entity;
  }

private:
  int kind_;
  // Only the pointer is kept: the text must outlive the command, as the literals passed by the
  // cases do.
  const char16_t* type_;
};

struct Shells : ::testing::Test {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VRootShell> root;
  VUnitEntity* unit = nullptr;

  void SetUp() override {
    ASSERT_EQ(storage.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
    unit = AddUnitText(storage, sink, kUnitText, u"Cases");
    ASSERT_NE(unit, nullptr);
    // Drops what loading logged, so that a failed command prints only messages that came after it.
    sink.Clear(0);
    root = std::make_unique<VRootShell>(&storage, &sink);
  }
  void TearDown() override { root.reset(); }

  // The unit as it would be saved: the shells hand in what they keep first.
  std::string Saved() {
    root->Flush();
    VMemoryStream text(4096);
    VWriter writer(&text, nullptr);
    writer.WriteVersion();
    // Writes the members one by one rather than the unit itself, so the unit's own attributes are
    // not part of the compared text.
    for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
      writer.Write(member);
    // Writing leaves the position at the end; the read has to start from the beginning.
    text.SetPosition(0);
    return Text(text.ReadString());
  }

  // Returns the base type that the command test needs; tests that want adapters cast it back to
  // VClassShell, which holds only because this method creates exactly that.
  VCore* OpenClass() {
    auto* shell = new VClassShell(static_cast<VEntity*>(unit->Find(u"Sub")));
    root->Attach(shell);
    shell->Focus(1);
    return shell;
  }
  VCore* OpenUnit() {
    auto* shell = new VUnitShell(unit);
    root->Attach(shell);
    shell->Focus(1);
    return shell;
  }
};

struct Case {
  const char* what;
  bool inClass;
  // Builds the command late, against the freshly loaded fixture: a paste copies a member of the
  // unit as it is at that moment, and a command is handed to a shell just once.
  std::function<VCmd*(Shells&)> make;
};

// The value is source text, so a string brings its own quotes, as in "\"Ho\"". The name may be a
// path to one item or language, such as Items.Default[2] or FileName.French.
VCmd* Change(const char16_t* member, const char16_t* name, const char16_t* value) {
  return new VAttrsEnumIfc::VChangeValue(member, VAttrName(name), value);
}

// A copy of a member of the unit, or of a class when a path is given.
VCmd* PasteOf(Shells& s, const char16_t* member, const char16_t* cls = nullptr) {
  VTag* owner = cls ? s.unit->Find(cls) : s.unit;
  VCourier courier;
  courier.Add(static_cast<VEntity*>(owner->Find(member)));
  return new VMembersEnumIfc::VPasteCourier(courier, -1, VMembersEnumIfc::dmCopy);
}

TEST_F(Shells, EveryCommandUndoesAndRedoesToTheSameUnitText) {
  using M = VMembersEnumIfc;
  const Case cases[] = {
      {"class insert", true, [](Shells&) { return new InsertFresh(IdVARI, u"int32"); }},
      {"class remove", true, [](Shells&) { return new M::VRemoveMember(u"Hint"); }},
      {"class remove of an overriding method", true, [](Shells&) { return new M::VRemoveMember(u"Paint"); }},
      {"class rename", true, [](Shells&) { return new M::VRenameMember(u"Title", u"Heading", 0); }},
      {"class restack", true, [](Shells&) { return new M::VRestackMember(u"Count", M::roBackMost); }},
      {"class paste", true, [](Shells& s) { return PasteOf(s, u"Count", u"Sub"); }},
      {"class override", true, [](Shells&) { return new M::VOverrideMember(u"Caption"); }},
      {"class change value", true, [](Shells&) { return Change(u"Count", u"Default", u"3"); }},
      {"class change attribute", true, [](Shells&) { return Change(u"Hint", u"Description", u"\"A hint\""); }},
      {"class change of an inherited property", true, [](Shells&) { return Change(u"this", u"Caption", u"\"Ho\""); }},
      {"class change of an array item", true, [](Shells&) { return Change(u"Sizes", u"Items.Default[2]", u"8"); }},
      {"unit insert", false, [](Shells&) { return new InsertFresh(IdCONS, u"int32"); }},
      {"unit remove", false, [](Shells&) { return new M::VRemoveMember(u"Greeting"); }},
      {"unit remove of a resource", false, [](Shells&) { return new M::VRemoveMember(u"Logo"); }},
      {"unit rename", false, [](Shells&) { return new M::VRenameMember(u"Limit", u"Bound", 0); }},
      {"unit restack", false, [](Shells&) { return new M::VRestackMember(u"Logo", M::roBackMost); }},
      {"unit paste", false, [](Shells& s) { return PasteOf(s, u"Greeting"); }},
      {"unit change value", false, [](Shells&) { return Change(u"Limit", u"Default", u"5"); }},
      {"unit change language value", false, [](Shells&) { return Change(u"Greeting", u"Default.French", u"\"Salut\""); }},
      {"unit change resource file name", false, [](Shells&) { return Change(u"Logo", u"FileName", u"\"b.png\""); }},
      {"unit change resource language value", false,
       [](Shells&) { return Change(u"Logo", u"FileName.French", u"\"d.png\""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a newly loaded project. The root shell, built on the storage, goes
    // before the storage is loaded again.
    TearDown();
    SetUp();
    VCore* shell = c.inClass ? OpenClass() : OpenUnit();
    const std::string before = Saved();
    ASSERT_EQ(shell->Cmd(c.make(*this)), 1) << ::testing::PrintToString(Messages(sink));
    const std::string after = Saved();
    // A command that changed nothing would pass all the comparisons below without testing
    // anything.
    ASSERT_NE(after, before);
    // Some commands leave more than one step (a renamed property takes its
    // accessors along): a cycle undoes and redoes all of them.
    for (int cycle = 0; cycle < 3; ++cycle) {
      // Without this check, an empty undo stack would just skip the loop that follows.
      ASSERT_EQ(shell->CanUndo(), 1) << cycle;
      while (shell->CanUndo()) shell->Undo();
      EXPECT_EQ(Saved(), before) << "undo " << cycle;
      ASSERT_EQ(shell->CanRedo(), 1) << cycle;
      while (shell->CanRedo()) shell->Redo();
      EXPECT_EQ(Saved(), after) << "redo " << cycle;
    }
  }
}

TEST_F(Shells, AResourceLanguageChangeNamesItsAttributeAfterTheReload) {
  VCore* shell = OpenUnit();
  HeardChanges listener;
  shell->GetMainShell()->Attach(&listener);
  ASSERT_EQ(shell->Cmd(Change(u"Logo", u"FileName.French", u"\"d.png\"")), 1);
  // The listener lives on the stack, so it is detached before the test ends.
  shell->GetMainShell()->Detach(&listener);
  // The command addressed member Logo and row FileName.French, while the announcement has FileName
  // as the member and FileNameFrench as the row, once for phase 0 and once for phase 1, in that
  // order.
  const std::vector<std::string> expected = {"FileName/FileNameFrench/0", "FileName/FileNameFrench/1"};
  std::vector<std::string> ours;
  for (const std::string& heard : listener.heard)
    if (heard.find("FileNameFrench") != std::string::npos) ours.push_back(heard);
  EXPECT_EQ(ours, expected);
}

// The Inspector shows the values the classes store, not the padding of the
// resolved class, which the code generator keeps.
TEST_F(Shells, ArrayRowsShowTheStoredValues) {
  auto* shell = static_cast<VClassShell*>(OpenClass());
  // Gives null when either the adapter or the row is missing. The adapter is gone on return; the
  // item is the caller's own.
  auto row = [&](const char16_t* member, const char16_t* prefix, const char16_t* name) {
    std::unique_ptr<VAttrAdapter> adapter(shell->GetAdapter(member, VAttrName(prefix)));
    return std::unique_ptr<VAttrItem>(adapter ? adapter->GetAttrItem(name) : nullptr);
  };
  auto sizes = row(u"Sizes", u"", u"Items");
  ASSERT_TRUE(sizes);
  // Items 0 and 2 are within the 3 elements, and only item 2 is stored by `Sub` itself: 1 of 2.
  // Item 5 is the invalid one.
  EXPECT_EQ(Text(sizes->value), "1 of 2 items (1 invalid)");
  EXPECT_TRUE(sizes->modified);
  EXPECT_TRUE(sizes->error);
  EXPECT_EQ(row(u"Sizes", u"Items", u"Default[5]")->error, 1);
  EXPECT_EQ(Text(row(u"Grid", u"", u"Items")->value), "0 of 1 items (1 invalid)");

  struct Listed {
    const char16_t* array;
    std::vector<std::string> keys;
  };
  // The keys pad each index to six digits, so text order is number order: 000009 comes before
  // 000010 although the unit stores them the other way round.
  const Listed cases[] = {
      {u"Sizes", {"Items.000000", "Items.000002", "Items.000005"}},
      {u"Grid", {"Items.000001", "Items.000001, 000001"}},
      {u"Long", {"Items.000009", "Items.000010"}},
  };
  for (const Listed& c : cases) {
    std::unique_ptr<VAttrAdapter> items(shell->GetAdapter(c.array, VAttrName(u"Items")));
    ASSERT_TRUE(items);
    VAttrList list;
    EXPECT_EQ(items->LoadAttrList(&list), static_cast<int>(c.keys.size())) << Text(c.array);
    std::vector<std::string> keys;
    std::vector<std::string> listed;
    for (int i = 0; i < list.GetCount(); ++i) {
      keys.push_back(Text(list.At(i)->sortKey));
      listed.push_back(Text(list.At(i)->name.GetName()));
    }
    EXPECT_EQ(keys, c.keys) << Text(c.array);
    // By name the adapter answers exactly the listed items, not the padding.
    VTag* resolved = shell->GetClass()->Find(c.array);
    // Walks the resolved class, padding included, so names that must give no item are asked for
    // too.
    for (VValue* v = VValue::FindNext(resolved, nullptr); v; v = VValue::FindNext(resolved, v)) {
      std::unique_ptr<VAttrItem> item(items->GetAttrItem(v->GetName()));
      const bool isListed = std::find(listed.begin(), listed.end(), Text(v->GetName())) != listed.end();
      EXPECT_EQ(item != nullptr, isListed) << Text(c.array) << " " << Text(v->GetName());
    }
  }
  // Index 1 is within the array, but neither class stores a value for it.
  EXPECT_EQ(row(u"Sizes", u"Items", u"Default[1]"), nullptr);

  // The resolved class keeps one value per index for the code generator.
  int padded = 0;
  VTag* resolved = shell->GetClass()->Find(u"Long");
  for (VValue* v = VValue::FindNext(resolved, nullptr); v; v = VValue::FindNext(resolved, v)) ++padded;
  // Two stored values and nine filled in make one for each index from 0 to 10.
  EXPECT_EQ(padded, 11);
}

TEST_F(Shells, AnOverridingMethodShowsItsInheritedReturnTypeReadOnly) {
  auto* shell = static_cast<VClassShell*>(OpenClass());
  std::unique_ptr<VAttrAdapter> adapter(shell->GetAdapter(u"Paint", VAttrName()));
  ASSERT_TRUE(adapter);
  std::unique_ptr<VAttrItem> type(adapter->GetAttrItem(u"ReturnType"));
  ASSERT_TRUE(type);
  // `Sub` writes no return type for `Paint`; int32 comes from the method in `Base`.
  EXPECT_EQ(Text(type->value), "int32");
  EXPECT_EQ(type->readOnly, 1);
  std::unique_ptr<VAttrItem> description(adapter->GetAttrItem(u"Description"));
  ASSERT_TRUE(description);
  // Being read-only belongs to the row, not the whole method: the override's description can still
  // be edited.
  EXPECT_EQ(description->readOnly, 0);
}

}  // namespace
