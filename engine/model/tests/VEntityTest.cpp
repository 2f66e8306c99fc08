/*
 * Checks entities as nodes of a tag tree: kind codes and their texts, names, cloning, serial
 * numbers, searching and reordering, and the lists that record a member order as moves. Entities
 * share one child list with attributes, values and order tags, so the calls that count, find or
 * move entities have to step over the others. The tests give new children to an owner with Add and
 * do not delete them afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/Model.h"

namespace {

// The names of the children in order, "E:" marking the entities.
VString Children(const VTag& owner) {
  // Each name gets a blank in front, so the expected texts begin with one. An order tag for A
  // shows up as "#A".
  VString names;
  for (VTag* tag = owner.GetFirst(); tag; tag = tag->GetNext())
    names += (dynamic_cast<VEntity*>(tag) ? VString(u" E:") : VString(u" ")) + tag->GetName();
  return names;
}

TEST(VEntity, KindCodesAreBigEndianCharacters) {
  // The first letter is the highest byte: C, L, A, S are 43, 4C, 41, 53. Shorter names are filled
  // up with a blank, 20, as SET shows.
  EXPECT_EQ(IdCLAS, 0x434C4153);
  EXPECT_EQ(IdSET, 0x53455420);
  struct Case {
    int id;
    const char16_t* text;
  };
  // The code must match exactly: "SET_" with an underscore and "clas" in small letters are other
  // numbers and give an empty text.
  const Case cases[] = {
      {IdSET, u"set"},           {IdRESI, u"attr"},      {IdTHIS, u"this class"}, {IdNOAR, u"note arrow"},
      {IdVCLA, u"vclass"},       {IdOBJP, u"preset"},    {IdENUI, u"item"},       {MakeEntityID("SET_"), u""},
      {MakeEntityID("clas"), u""}, {0, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetEntityIdText(c.id), VString(c.text)) << c.id;
  EXPECT_EQ(GetEntityIdText(nullptr), VString(u""));
}

TEST(VEntity, TypeTextsReadTheKindsTypeAttribute) {
  // The kind decides which attribute holds the type: AttrSuperClass for a class, AttrType for a
  // property, none for a method. If it is empty, the kind's text stands alone without a blank
  // behind it.
  VEntity cls(u"View", IdCLAS);
  cls.Add(new VAttribute(AttrSuperClass, u""), nullptr);
  EXPECT_EQ(GetDataTypeText(&cls), VString(u""));
  EXPECT_EQ(GetEntityTypeText(&cls), VString(u"class"));
  static_cast<VAttribute*>(cls.At(AttrSuperClass))->SetValue(u"Core::Group");
  EXPECT_EQ(GetEntityTypeText(&cls), VString(u"class Core::Group"));

  VEntity prop(u"Caption", IdPROP);
  prop.Add(new VTypedAttribute(AttrType, u"string", u"type"), nullptr);
  EXPECT_EQ(GetEntityTypeText(&prop), VString(u"property string"));

  VEntity method(u"Run", IdMETH);
  method.Add(new VAttribute(AttrType, u"int32"), nullptr);  // a method has no type attribute
  EXPECT_EQ(GetEntityTypeText(&method), VString(u"method"));
  EXPECT_EQ(GetDataTypeText(nullptr), VString(u""));
  EXPECT_EQ(GetEntityTypeText(nullptr), VString(u""));
}

TEST(VEntity, IdentifierRules) {
  for (const char16_t* valid : {u"a1_b", u"A", u"zZ9_"}) EXPECT_TRUE(IsValidIdentifier(valid)) << VString(valid).ToUtf8();
  for (const char16_t* invalid : {u"_a", u"1a", u"", u"a-b", u"a b", u"\u00e4b", u"a\u00e4"})
    EXPECT_FALSE(IsValidIdentifier(invalid)) << VString(invalid).ToUtf8();
  // No longer than the reader reads back.
  EXPECT_TRUE(IsValidIdentifier(VString(u'a', 255)));
  EXPECT_FALSE(IsValidIdentifier(VString(u'a', 256)));
  for (const char16_t* word : {u"signal", u"WinMain", u"auto", u"fallthrough", u"__int64"})
    EXPECT_TRUE(IsReservedIdentifier(word)) << VString(word).ToUtf8();
  // Reserved words are compared whole and by case, so "Signal" and the cut-off "fallthroug" are
  // free to use.
  for (const char16_t* word : {u"Signal", u"winmain", u"", u"fallthroug"})
    EXPECT_FALSE(IsReservedIdentifier(word)) << VString(word).ToUtf8();
}

TEST(VEntity, CloneCopiesKindAndBothFlagWords) {
  // Member flags and environment flags are separate words. They get different values here so that
  // a clone which swaps them is noticed.
  VEntity entity(u"Size", IdPROP, VEntity::Inherited, 0x10800);
  entity.SetModified(4);
  entity.Add(new VAttribute(AttrType, u"int32"), nullptr);
  VTag* copy = entity.Clone();
  auto* clone = dynamic_cast<VEntity*>(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName(), VString(u"Size"));
  EXPECT_EQ(clone->GetEntityID(), IdPROP);
  EXPECT_EQ(clone->GetMemberFlags(), 1u);
  EXPECT_EQ(clone->GetEnvFlags(), 0x10800u);
  // The modified mark and the children are not taken over; a clone starts unmodified and empty.
  EXPECT_EQ(clone->GetModified(), 0);
  EXPECT_EQ(clone->GetCount(), 0);
  delete copy;

  // Kind lists end with 0. IsEntityID returns the matching kind, or 0 if none matches, so a list
  // with just the 0 matches nothing.
  const int kinds[] = {IdCLAS, IdPROP, 0};
  const int none[] = {0};
  EXPECT_EQ(entity.IsEntityID(kinds), IdPROP);
  EXPECT_EQ(entity.IsEntityID(none), 0);
  entity.SetEntityID(IdMETH);
  EXPECT_EQ(entity.IsEntityID(kinds), 0);
}

// A serial outlives its entity: a later entity in the same pool block gets another.
TEST(VEntity, SerialsAreNeverReused) {
  auto* first = new VEntity(u"A", IdVARI);
  const uint64_t serial = first->GetSerial();
  EXPECT_NE(serial, 0u);
  std::unique_ptr<VTag> clone(first->Clone());
  EXPECT_NE(static_cast<VEntity*>(clone.get())->GetSerial(), serial);
  delete first;
  // Several rounds give a new entity the chance to land in the block just freed; its serial must
  // be higher even then.
  for (int i = 0; i < 4; ++i) {
    VUnitEntity unit(u"U");
    VEntity next(u"A", IdVARI);
    EXPECT_GT(next.GetSerial(), serial);
    EXPECT_NE(unit.GetSerial(), next.GetSerial());
  }
}

// A scope numbers its thread's entities 1, 2, ... and keeps each at its
// serial; one deleted while the scope is current leaves a null there, one
// made outside the scope leaves the record alone.
TEST(VEntity, ASerialScopeKeepsTheEntitiesItNumbered) {
  auto outside = std::make_unique<VEntity>(u"O", IdVARI);
  EXPECT_EQ(VEntity::VSerialScope::Current(), nullptr);
  {
    VEntity::VSerialScope scope;
    EXPECT_EQ(VEntity::VSerialScope::Current(), &scope);
    auto* a = new VEntity(u"A", IdVARI);
    auto* b = new VUnitEntity(u"B");
    auto* c = new VEntity(u"C", IdVARI);
    EXPECT_EQ(a->GetSerial(), 1u);
    EXPECT_EQ(b->GetSerial(), 2u);
    EXPECT_EQ(c->GetSerial(), 3u);
    delete b;
    outside.reset();
    {
      // An inner scope counts on its own; the outer one's record stays.
      VEntity::VSerialScope inner;
      VEntity d(u"D", IdVARI);
      EXPECT_EQ(d.GetSerial(), 1u);
      // Both a and d have serial 1, each in its own scope, so deleting a must not clear the entry
      // of d. The outer record keeps a's address from here on: it may be compared, as below, but
      // not followed.
      delete a;
      EXPECT_EQ(inner.GetMade(), std::vector<VEntity*>({&d}));
    }
    EXPECT_EQ(VEntity::VSerialScope::Current(), &scope);
    // Deleting does not lower the count, so serial n stays at position n - 1.
    EXPECT_EQ(scope.GetCount(), 3u);
    EXPECT_EQ(scope.GetMade(), std::vector<VEntity*>({a, nullptr, c}));
    // The inner scope is over and the outer one is current again, so this deletion does leave a
    // null.
    delete c;
    EXPECT_EQ(scope.GetMade(), std::vector<VEntity*>({a, nullptr, nullptr}));
  }
  EXPECT_EQ(VEntity::VSerialScope::Current(), nullptr);
}

TEST(VEntity, AttributeFallsBackToTheDefault) {
  // The default is returned for an empty value, for a value tag of the same name that is no
  // attribute, and for a null owner. A typed attribute counts as an attribute.
  VEntity unit(u"U", IdUNIT);
  unit.Add(new VValue(AttrSplit, u"true", 0), nullptr);  // not an attribute
  unit.Add(new VAttribute(AttrUnitDirectory, u""), nullptr);
  unit.Add(new VTypedAttribute(AttrBricksRect, u"<1,2,3,4>", u"rect"), nullptr);
  EXPECT_EQ(VAttribute::Attribute(&unit, AttrUnitDirectory, u"dflt"), VString(u"dflt"));
  EXPECT_EQ(VAttribute::Attribute(&unit, AttrSplit, u"false"), VString(u"false"));
  EXPECT_EQ(VAttribute::Attribute(&unit, AttrBricksRect, u""), VString(u"<1,2,3,4>"));
  EXPECT_EQ(VAttribute::Attribute(nullptr, AttrBricksRect, u"x"), VString(u"x"));
}

// An entity with entities A, B, C and non-entity tags between them.
struct MemberTree {
  VEntity owner{u"View", IdCLAS};
  VEntity *a = new VEntity(u"A", IdPROP), *b = new VEntity(u"B", IdMETH), *c = new VEntity(u"C", IdPROP);
  // Null as second argument appends, so the order of these calls is the order of the children:
  // SuperClass, A, #A, B, C, Default.
  MemberTree() {
    owner.Add(new VAttribute(AttrSuperClass, u""), nullptr);
    owner.Add(a, nullptr);
    owner.Add(new VOrderTag(u"A", 1), nullptr);
    owner.Add(b, nullptr);
    owner.Add(c, nullptr);
    owner.Add(new VValue(AttrDefault, u"0", 0), nullptr);
  }
};

struct Members : ::testing::Test, MemberTree {};

TEST_F(Members, CountFindAndIndexSkipOtherTags) {
  EXPECT_EQ(VEntity::CountEntities(&owner), 3);
  EXPECT_EQ(c->GetEntityIndex(), 2);
  // The offset counts from the given entity, which is itself 0. From B, 1 would be C and 2 runs
  // off the end, while -1 is A. With null the count begins at the first entity.
  EXPECT_EQ(VEntity::FindEntity(&owner, 2, b), nullptr);
  EXPECT_EQ(VEntity::FindEntity(&owner, -1, b), a);
  EXPECT_EQ(VEntity::FindEntity(&owner, 0, b), b);
  EXPECT_EQ(VEntity::FindEntity(&owner, 2, nullptr), c);
  EXPECT_EQ(VEntity::FindEntity(a, 0, nullptr), nullptr);

  // The search starts behind the given tag, or at the near end for null. Kind 0 accepts any
  // entity.
  EXPECT_EQ(VEntity::FindNext(&owner, 0, nullptr), a);
  EXPECT_EQ(VEntity::FindNext(&owner, IdPROP, a), c);
  EXPECT_EQ(VEntity::FindNext(&owner, IdCLAS, nullptr), nullptr);
  const int methods[] = {IdMETH, IdONGE, 0};
  EXPECT_EQ(VEntity::FindNext(&owner, methods, nullptr), b);
  EXPECT_EQ(VEntity::FindPrev(&owner, 0, nullptr), c);
  EXPECT_EQ(VEntity::FindPrev(&owner, IdPROP, c), a);
  EXPECT_EQ(VEntity::FindPrev(&owner, methods, a), nullptr);

  VAttribute* first = VAttribute::FindNext(&owner, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), AttrSuperClass);
  // Default still follows, but it is a value and no attribute, so the search ends.
  EXPECT_EQ(VAttribute::FindNext(&owner, first), nullptr);
  EXPECT_EQ(VOrderTag::FindNext(&owner, nullptr)->GetMember(), VString(u"A"));
  EXPECT_EQ(VValue::FindNext(&owner, a)->GetName(), AttrDefault);
  EXPECT_EQ(VTypedAttribute::FindNext(&owner, nullptr), nullptr);
}

TEST_F(Members, ReorderEntityCountsOnlyEntities) {
  struct Case {
    char16_t entity;
    int n;
    int rest;
    const char16_t* children;
  };
  // The return value is the part of the offset that could not be used. C has two entities before
  // it, so -5 moves it by -2 and returns -3. The entity lands directly beside the last one it
  // passed, which is why C moved by -1 comes after #A.
  const Case cases[] = {
      {u'C', -5, -3, u" SuperClass E:C E:A #A E:B Default"},
      {u'C', -1, 0, u" SuperClass E:A #A E:C E:B Default"},
      {u'A', 1, 0, u" SuperClass #A E:B E:A E:C Default"},
      {u'A', 4, 2, u" SuperClass #A E:B E:C E:A Default"},
      {u'B', 0, 0, u" SuperClass E:A #A E:B E:C Default"},
  };
  for (const Case& c : cases) {
    // Every case needs a new tree, as the moves would add up otherwise.
    MemberTree fresh;
    VEntity* entity = static_cast<VEntity*>(fresh.owner.At(VString(c.entity, 1)));
    EXPECT_EQ(entity->ReorderEntity(c.n), c.rest) << char(c.entity) << c.n;
    EXPECT_EQ(Children(fresh.owner), VString(c.children)) << char(c.entity) << c.n;
  }
  VEntity loose(u"L", IdPROP);
  // Without an owner there is nothing to move among, and the whole offset comes back.
  EXPECT_EQ(loose.ReorderEntity(3), 3);
}

TEST_F(Members, OrderEntitiesAndNonEntitiesKeepTheirOrder) {
  const int props[] = {IdPROP, 0};
  // Entities of the listed kinds go to the very front, even before the attributes, and their
  // number is returned.
  EXPECT_EQ(owner.OrderEntities(props), 2);
  EXPECT_EQ(Children(owner), VString(u" E:A E:C SuperClass #A E:B Default"));
  const int none[] = {0};
  EXPECT_EQ(owner.OrderEntities(none), 0);
  EXPECT_EQ(owner.OrderNonEntities(), 3);
  // This works on the result of the first call, so C still stands before B.
  EXPECT_EQ(Children(owner), VString(u" SuperClass #A Default E:A E:C E:B"));
}

VOrderList Order(std::initializer_list<const char16_t*> members) {
  VOrderList list;
  for (const char16_t* member : members) list.Add(new VOrderItem(member, 0, 0));
  return list;
}

// The steps as "member offset inherited" texts.
std::vector<std::u16string> Steps(const VOrderList& list) {
  std::vector<std::u16string> steps;
  for (int i = 0; i < list.GetCount(); ++i) {
    const VOrderItem* item = list.At(i);
    steps.push_back(std::u16string(item->GetMember().View()) + u" " +
                    std::u16string(VString::Int(item->GetOrder()).View()) + (item->IsInherited() ? u" i" : u""));
  }
  return steps;
}

TEST(VOrderList, ExtractGivesTheMovesTowardTheFront) {
  struct Case {
    std::initializer_list<const char16_t*> wanted, base;
    std::vector<std::u16string> steps;
  };
  // An offset is the member's present index minus its wanted one, counted after the earlier steps.
  // For C, B, A the step "C 2" gives C, A, B; B is then at 2 and wanted at 1, hence "B 1". A new
  // member counts as appended: N goes to index 2 behind A and B, so wanting it at 1 gives "N 1".
  // The mark i is set for members found in the base.
  const Case cases[] = {
      {{u"C", u"A", u"B"}, {u"A", u"B", u"C"}, {u"C 2 i"}},
      {{u"A", u"B", u"C"}, {u"A", u"B", u"C"}, {}},
      {{u"C", u"B", u"A"}, {u"A", u"B", u"C"}, {u"C 2 i", u"B 1 i"}},
      {{u"A", u"N", u"B"}, {u"A", u"B"}, {u"N 1"}},
      {{u"A", u"B", u"N"}, {u"A", u"B"}, {u"N 0"}},
      {{u"N"}, {}, {u"N 0"}},
      {{u"A", u"A"}, {u"A"}, {u"A -1 i"}},
  };
  for (const Case& c : cases) {
    VOrderList steps;
    // Extract must replace what the list held before, not add to it.
    steps.Add(new VOrderItem(u"stale", 9, 0));
    steps.Extract(Order(c.wanted), Order(c.base));
    EXPECT_EQ(Steps(steps), c.steps);
  }
}

TEST(VOrderList, CopiesOwnTheirItems) {
  VOrderList list = Order({u"A", u"B"});
  VOrderList copy(list);
  // Assigning to the source drops its old items; the copy has to keep A and B regardless.
  list = Order({u"C"});
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.IndexOf(VString(u"B")), 1);
  EXPECT_EQ(copy.IndexOf(VString(u"C")), -1);
  EXPECT_NE(copy.At(0), list.At(0));
  VOrderList& same = copy;
  // Assigning a list to itself must not clear the items before they are copied.
  copy = same;
  EXPECT_EQ(copy.GetCount(), 2);
}

}  // namespace
