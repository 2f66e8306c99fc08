/*
 * Checks the tree of named tags that a project is made of: paths, look-ups, change counters,
 * versions, cloning, unique names and memory pools. The counters say how much is unsaved and are
 * summed over a subtree, while the versions tell readers whether what they took from a unit still
 * holds. A change inside a unit moves that unit's version, and a change outside moves the root's.
 * An owner deletes the tags below it, so the tests free a tree through its top node alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "../../foundation/tests/Thrown.h"
#include "model/Model.h"

namespace {

// Core::View with a member Bounds and its default value, below a root that
// also holds the profile Win32.
struct Tree : ::testing::Test {
  VRoot root;
  // The nodes are made on the heap because they pass to their owner when added; root is the only
  // one that the fixture holds itself.
  VUnitEntity* core = new VUnitEntity(UnitCore);
  VEntity* view = new VEntity(u"View", IdCLAS);
  VEntity* bounds = new VEntity(u"Bounds", IdPROP);
  VValue* value = new VValue(AttrDefault, u"<0,0,8,8>", 0);
  VEntity* win32 = new VEntity(u"Win32", IdPROF);
  void SetUp() override {
    // The profile goes in before the unit, which gives them the indexes 0 and 1 that the look-up
    // test expects.
    root.Add(win32, nullptr);
    root.Add(core, nullptr);
    core->Add(view, nullptr);
    view->Add(bounds, nullptr);
    bounds->Add(value, nullptr);
  }
};

TEST_F(Tree, GetPathJoinsUnitsAndMembers) {
  struct Case {
    const VTag* tag;
    const char16_t* path;
    // The path ready for a name to follow: a unit ends in two colons, the other tags in a dot, and
    // the root stays empty.
    const char16_t* trailing;
  };
  const Case cases[] = {
      {&root, u"", u""},
      {core, u"Core", u"Core::"},
      {view, u"Core::View", u"Core::View."},
      {bounds, u"Core::View.Bounds", u"Core::View.Bounds."},
      {value, u"Core::View.Bounds.Default", u"Core::View.Bounds.Default."},
      {win32, u"Win32", u"Win32."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tag->GetPath(), VString(c.path));
    EXPECT_EQ(c.tag->GetPath(1), VString(c.trailing));
  }
  // The main scope of Core::View.Bounds.Default is Core::View, to which the relative path .Caption
  // is joined.
  EXPECT_EQ(VPath(u".Caption").AbsoluteTo(value->GetPath().GetMainScope()), VString(u"Core::View.Caption"));
}

TEST_F(Tree, LookupByNameIndexAndNeighbour) {
  EXPECT_EQ(root.At(UnitCore), core);
  EXPECT_EQ(root.At(1), core);
  // Find answers a missing name with null, while At throws. Use Find where absence is normal.
  EXPECT_EQ(root.Find(u"Nothing"), nullptr);
  EXPECT_EQ(Thrown<VNamedNode::VInvalidName>([&] { root.At(u"Nothing"); }),
            VString(u"The identifier 'Nothing' does not exists"));
  // The root has two children, so 2 is the first index out of range.
  EXPECT_THROW(root.At(2), VNode::VInvalidIndex);
  EXPECT_EQ(win32->GetNext(), core);
  EXPECT_EQ(core->GetPrev(), win32);
  EXPECT_EQ(core->GetNext(), nullptr);
  EXPECT_EQ(value->GetOwner(), bounds);
  EXPECT_EQ(root.GetOwner(), nullptr);
  // A node has one owner, and bounds already sits below view. Taking it twice would have it
  // deleted twice.
  EXPECT_THROW(view->Add(bounds, nullptr), VNode::VInvalidNode);
}

TEST_F(Tree, ModifiedStateSumsTheSubtree) {
  view->SetModified(2);
  bounds->AddModified();
  core->AddModified();
  // 2 from view and 1 from bounds; the root's sum below adds the 1 of core and gives 4.
  EXPECT_EQ(view->GetModifiedState(), 3);
  EXPECT_EQ(root.GetModifiedState(), 4);
  // Clears the whole subtree but not the owner, so the 1 of core remains in the root's sum.
  view->ClearModified();
  EXPECT_EQ(view->GetModified(), 0);
  EXPECT_EQ(bounds->GetModified(), 0);
  EXPECT_EQ(root.GetModifiedState(), 1);
}

// What was read from a unit is kept while its version stays: every change
// in it must change the version, and a change outside it must not.
TEST_F(Tree, EveryChangeInAUnitChangesItsVersionAndOnlyItsVersion) {
  auto* attribute = new VAttribute(AttrSuperClass, u"Core::Object");
  // Starts with no values and is later set to no values again: setting counts as a change even if
  // the content stays equal.
  auto* multi = new VMultiAttribute(u"Files", VStringVector());
  auto* typed = new VTypedAttribute(u"Typed", u"1", u"int32");
  auto* logic = new VLogic(u"Body", u"return;");
  for (VTag* tag : std::initializer_list<VTag*>{attribute, multi, typed, logic}) view->Add(tag, nullptr);
  struct Case {
    const char* change;
    std::function<void()> make;
    bool inUnit;
  };
  // The order matters, as the cases build on each other: Caption, Label and Views must be added
  // before they can be removed.
  const Case cases[] = {
      {"a value", [&] { value->SetValue(u"<1,1,8,8>"); }, true},
      {"a value edited in place", [&] { value->EditValue() = u"<2,2,8,8>"; }, true},
      {"an attribute", [&] { attribute->SetValue(u"Core::View"); }, true},
      {"the values of an attribute", [&] { multi->SetValues(VStringVector()); }, true},
      {"the type of an attribute", [&] { typed->SetType(u"int16"); }, true},
      {"a method's text", [&] { logic->SetText(u"return 1;"); }, true},
      {"a member's name", [&] { bounds->SetName(u"Frame"); }, true},
      {"a member's flags", [&] { bounds->SetMemberFlags(VEntity::Inherited); }, true},
      {"a member's kind", [&] { bounds->SetEntityID(IdMETH); }, true},
      {"a member added", [&] { view->Add(new VEntity(u"Caption", IdPROP), nullptr); }, true},
      {"a member removed", [&] { delete view->Find(u"Caption"); }, true},
      {"a member moved to the front", [&] { view->Reorder(attribute, -1, nullptr); }, true},
      {"the unit's name", [&] { core->SetName(u"Kernel"); }, true},
      {"a class added to the unit", [&] { core->Add(new VEntity(u"Label", IdCLAS), nullptr); }, true},
      {"a class removed from the unit", [&] { delete core->Find(u"Label"); }, true},
      {"a unit added", [&] { root.Add(new VUnitEntity(u"Views"), nullptr); }, false},
      {"a unit removed", [&] { delete root.Find(u"Views"); }, false},
      {"a profile's member", [&] { win32->Add(new VEntity(u"Package", IdMETH), nullptr); }, false},
  };
  for (const Case& c : cases) {
    // Both versions are read anew for each case, so that only its own change is measured.
    const uint64_t unit = core->GetVersion();
    const uint64_t project = root.GetVersion();
    c.make();
    EXPECT_EQ(core->GetVersion() != unit, c.inUnit) << c.change;
    // A unit's name is the one change that moves both versions here, as the project knows the unit
    // by it. Comparing with a std::string compares the characters and not the pointers.
    EXPECT_EQ(root.GetVersion() != project, !c.inUnit || c.change == std::string("the unit's name")) << c.change;
  }
  // A unit made later has a version no earlier unit had.
  VUnitEntity later(u"Later");
  EXPECT_NE(later.GetVersion(), core->GetVersion());
}

// A look-up moves what it found to the front of a tree that no one reads the
// versions of; a move refused half-way must not leave the edits after it
// unheard.
TEST_F(Tree, ALookupsMoveGoesUnheardAndTheChangesAfterItAreHeard) {
  view->Add(new VEntity(u"Caption", IdPROP), nullptr);
  // Read after Caption was added, so that only the move can make a difference.
  const uint64_t before = core->GetVersion();
  view->ReorderFirst(view->Find(u"Caption"), VTag::VUnheard());
  EXPECT_EQ(view->GetFirst()->GetName(), VString(u"Caption"));
  EXPECT_EQ(core->GetVersion(), before);
  // The value lies below bounds and not below view, so the move is refused after the unheard mode
  // was asked for.
  EXPECT_THROW(view->ReorderFirst(value, VTag::VUnheard()), VNode::VInvalidNode);
  // Caption is in front now, so this is a real move, and without the tag it must reach the unit's
  // version.
  view->ReorderFirst(bounds);
  EXPECT_NE(core->GetVersion(), before);
}

TEST_F(Tree, CloneTreeCopiesClassesNamesOrderAndContentWithCountersZero) {
  view->Add(new VLogic(AttrLogic, u"return;"), nullptr);
  view->Add(new VOrderTag(u"Bounds", 2), nullptr);
  // The date of the last change belongs to the content and is copied. The counters set next
  // describe unsaved edits of the original, and the copy starts with them at zero.
  core->SetLastChange(VDate(10, 20, 30, 4, 5, 2024));
  core->SetFileModified(3);
  view->SetModified(5);
  value->SetModified(1);

  VTag* copy = core->CloneTree();
  ASSERT_NE(dynamic_cast<VUnitEntity*>(copy), nullptr);
  // The copy hangs below no root, so the test has to delete it at the end.
  EXPECT_EQ(copy->GetOwner(), nullptr);
  EXPECT_EQ(copy->GetModifiedState(), 0);
  auto* unit = static_cast<VUnitEntity*>(copy);
  EXPECT_TRUE(unit->GetLastChange() == core->GetLastChange());
  EXPECT_EQ(unit->GetFileModified(), 0);

  auto* viewCopy = dynamic_cast<VEntity*>(copy->At(u"View"));
  ASSERT_NE(viewCopy, nullptr);
  EXPECT_EQ(viewCopy->GetEntityID(), IdCLAS);
  ASSERT_EQ(viewCopy->GetCount(), 3);
  EXPECT_EQ(viewCopy->At(0)->GetName(), VString(u"Bounds"));
  EXPECT_EQ(static_cast<VLogic*>(viewCopy->At(1))->GetText(), VString(u"return;"));
  EXPECT_EQ(static_cast<VOrderTag*>(viewCopy->At(2))->GetOrder(), 2);
  EXPECT_EQ(static_cast<VOrderTag*>(viewCopy->At(2))->GetMember(), VString(u"Bounds"));
  auto* valueCopy = dynamic_cast<VValue*>(viewCopy->At(0)->At(AttrDefault));
  ASSERT_NE(valueCopy, nullptr);
  EXPECT_EQ(valueCopy->GetValue(), VString(u"<0,0,8,8>"));
  // The path is made from the copy's own owners, and the root adds nothing to it, so it equals
  // that of the original.
  EXPECT_EQ(valueCopy->GetPath(), VString(u"Core::View.Bounds.Default"));
  delete copy;
}

// A free name is returned as it is. Otherwise the digits at its end are counted up until the name
// is neither taken nor reserved: for Text, Text1 is taken and Text2 reserved, which leaves Text3.
// In A1B23 only the 23 counts, not the 1.
TEST(VTag, GetUniqueNameCountsOnFromTheTrailingNumber) {
  struct Case {
    const char16_t* wanted;
    const char16_t* expected;
  };
  VTag owner(u"Owner");
  for (const char16_t* name : {u"Text", u"Text1", u"Text7", u"A1B23", u"X"}) owner.Add(new VTag(name), nullptr);
  const VStringVector reserved(VString(u"Text2"), VString(u"Free"));
  const Case cases[] = {
      {u"Other", u"Other"},  // not taken
      {u"Text", u"Text3"},   // Text2 is reserved
      {u"Text7", u"Text8"},
      {u"A1B23", u"A1B24"},
      {u"Free", u"Free1"},  // only reserved
      {u"X", u"X1"},
  };
  for (const Case& c : cases) EXPECT_EQ(owner.GetUniqueName(c.wanted, reserved), VString(c.expected));
  // Without the reserved names Text2 is free.
  EXPECT_EQ(owner.GetUniqueName(u"Text"), VString(u"Text2"));
  // The number is too big for 32 bits. It is held at 4294967295, the greatest unsigned value,
  // instead of wrapping round to a small one.
  owner.Add(new VTag(u"T99999999999999999999"), nullptr);
  EXPECT_EQ(owner.GetUniqueName(u"T99999999999999999999"), VString(u"T4294967295"));
}

TEST(VTag, AUniqueNameNeverGrowsPastWhatTheReaderReads) {
  // One letter and 253 more make 254 characters, so the stem leaves room for a single digit below
  // the limit of 255.
  const std::u16string stem = u"L" + std::u16string(253, u'x');
  VTag owner(u"Owner");
  for (const std::u16string& name : {stem + u"x", stem + u"9", stem.substr(0, 253) + u"10"})
    owner.Add(new VTag(VString(name.c_str(), 0)), nullptr);
  struct Case {
    std::u16string wanted;
    std::u16string expected;
  };
  // The first name has no number, and adding 1 would give 256 characters, so its last letter makes
  // way for the digit.
  const Case cases[] = {
      {stem + u"x", stem + u"1"},
      // 10 does not fit behind the whole stem; 11 is the first free one.
      {stem + u"9", stem.substr(0, 253) + u"11"},
  };
  for (const Case& c : cases) {
    const VString made = owner.GetUniqueName(VString(c.wanted.c_str(), 0));
    EXPECT_EQ(made, VString(c.expected.c_str(), 0));
    EXPECT_EQ(made.Length(), 255);
  }
}

TEST(VTag, EssentialQuotesTheWholeLine) {
  const VString text(u"ab\ncd\nef");
  // The text has the line breaks at 2 and 5, so position 3 is the c and the whole line cd is
  // quoted, however short the marked part is.
  EXPECT_EQ(VTag::Essential(text, 3, 1), VString(u"cd"));
  EXPECT_EQ(VTag::Essential(text, 4, 1), VString(u"cd"));
  EXPECT_EQ(VTag::Essential(text, 0, 2), VString(u"ab"));
  EXPECT_EQ(VTag::Essential(text, 7, 1), VString(u"ef"));
  // An empty range or a negative start quotes nothing, whereas a start past the end, as 99 below,
  // falls back to the last line.
  EXPECT_EQ(VTag::Essential(text, 3, 0), VString(u""));
  EXPECT_EQ(VTag::Essential(text, -1, 1), VString(u""));
  EXPECT_EQ(VTag::Essential(text, 99, 1), VString(u"ef"));
}

// Reaches the pools, which only the tag classes see.
struct PoolProbe : VUnitEntity {
  static int Tags() { return VTag::Allocator().GetUsedBlocks(); }
  static int Entities() { return VEntity::Allocator().GetUsedBlocks(); }
  static int Units() { return VUnitEntity::Allocator().GetUsedBlocks(); }
};

struct BiggerEntity : VEntity {
  BiggerEntity() : VEntity(u"Big", IdCLAS) {}
  // Makes the object larger than a VEntity, so that it does not fit a block of the inherited pool.
  double extra[4] = {};
};

TEST(VTag, EachClassHasItsOwnPoolAndBiggerSubclassesUseTheHeap) {
  // The pools are shared by the whole program and may already hold blocks, so the test compares
  // with these counts and not with zero.
  const int tags = PoolProbe::Tags(), entities = PoolProbe::Entities(), units = PoolProbe::Units();
  VTag* owner = new VTag(u"Owner");
  owner->Add(new VEntity(u"E", IdCLAS), nullptr);
  owner->Add(new VUnitEntity(u"U"), nullptr);
  owner->Add(new BiggerEntity(), nullptr);
  // Four objects were made, but each pool grew by one: the bigger entity is missing from the
  // entity pool although it derives from VEntity.
  EXPECT_EQ(PoolProbe::Tags(), tags + 1);
  EXPECT_EQ(PoolProbe::Entities(), entities + 1);
  EXPECT_EQ(PoolProbe::Units(), units + 1);
  // Frees the children too, and each block must go back to where it came from, including the one
  // from the heap.
  delete owner;
  EXPECT_EQ(PoolProbe::Tags(), tags);
  EXPECT_EQ(PoolProbe::Entities(), entities);
  EXPECT_EQ(PoolProbe::Units(), units);
}

}  // namespace
