/*
 * Tests the sorted containers: VList for item pointers, VNamedList ordered by name, VStringList
 * with a data pointer per string, and VStringMap with a value per key. Add finds the sorted place
 * and returns its index, while a list built with 0 refuses equal names, strings or keys. Items
 * know their list, so the tests also follow that link when either side goes away. Failure checks
 * compare exception types and texts, and several confirm that a refused call changed nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Foundation.h"
#include "Thrown.h"

namespace {

std::vector<VString> Names(const VNamedList& list) {
  std::vector<VString> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.At(i)->GetName());
  return names;
}

std::vector<VString> Strings(const VStringList& list) {
  std::vector<VString> strings;
  for (int i = 0; i < list.GetCount(); ++i) strings.push_back(list.GetString(i));
  return strings;
}

// A list that can show its protected Insert and Resize.
class VTestStringList : public VStringList {
public:
  using VStringList::Insert;
  using VStringList::VStringList;
};

TEST(VList, ExceptionsCarryTheirDefaultTexts) {
  struct Case {
    // Each exception converts to VString, so objects of unrelated nested types fit in one table.
    VString message;
    const char16_t* text;
  } cases[] = {
      {VList::VDuplicateError(), u"Duplicated list item error"},
      {VList::VInvalidIndex(), u"Invalid list item index"},
      {VList::VInvalidItem(), u"Invalid list item"},
      {VStringList::VDuplicateError(), u"Duplicated string list item error"},
      {VStringList::VInvalidIndex(), u"Invalid string list item index"},
      {VStringMap::VDuplicateError(), u"Duplicated string map pair error"},
      {VStringMap::VInvalidIndex(), u"Invalid string map pair index"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, VString(c.text));
}

TEST(VList, BaseOrdersByAddressAndRefusesItemsOfOtherLists) {
  // Array elements have rising addresses, so the sorted order must equal the array order whatever
  // the order of adding.
  VItem items[3];
  VList list(0);
  EXPECT_EQ(list.Add(&items[2]), 0);
  EXPECT_EQ(list.Add(&items[0]), 0);
  EXPECT_EQ(list.Add(&items[1]), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.At(i), &items[i]);
    EXPECT_EQ(items[i].GetIndex(), i);
    EXPECT_EQ(items[i].GetList(), &list);
  }
  int index = -1;
  EXPECT_EQ(list.Find(&items[1], &index), 1);
  EXPECT_EQ(index, 1);

  VList other;
  // An item belongs to one list at a time; it has to be removed there before another list takes
  // it. The refused calls leave both lists as they were.
  EXPECT_EQ(Thrown<VList::VInvalidItem>([&] { other.Add(&items[0]); }), VString(u"Invalid list item"));
  EXPECT_THROW(other.Insert(&items[0], 0), VList::VInvalidItem);
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(items[0].GetList(), &list);
  VItem loose;
  EXPECT_EQ(loose.GetIndex(), -1);
  EXPECT_EQ(list.IndexOf(&loose), -1);
}

TEST(VList, InsertIgnoresOrderAndChecksItsIndex) {
  VItem a, b, c;
  VList list;
  list.Insert(&a, 0);
  // An index equal to the count is allowed and appends; with two items, 3 is already too large.
  list.Insert(&b, 1);
  EXPECT_EQ(Thrown<VList::VInvalidIndex>([&] { list.Insert(&c, 3); }), VString(u"Invalid list item index"));
  EXPECT_THROW(list.Insert(&c, -1), VList::VInvalidIndex);
  EXPECT_EQ(c.GetList(), nullptr);
  list.Insert(&c, 0);
  EXPECT_EQ(list.At(0), &c);
  EXPECT_EQ(list.GetCount(), 3);
  for (int bad : {-1, 3}) {
    EXPECT_THROW(list.At(bad), VList::VInvalidIndex);
    EXPECT_THROW(list.Remove(bad), VList::VInvalidIndex);
    EXPECT_THROW(list.Delete(bad), VList::VInvalidIndex);
  }
}

TEST(VList, CapacityMovesInStepsOf64) {
  // Sized once, since the list keeps pointers to the elements and a growing vector would move
  // them.
  std::vector<VItem> items(129);
  VList list;
  EXPECT_EQ(list.GetCapacity(), 0);
  for (int i = 0; i < 64; ++i) list.Add(&items[i]);
  EXPECT_EQ(list.GetCapacity(), 64);
  list.Add(&items[64]);
  EXPECT_EQ(list.GetCapacity(), 128);
  // Removal also gives memory back: 64 items need one step again.
  list.Remove(items[64].GetIndex());
  EXPECT_EQ(list.GetCapacity(), 64);
  list.RemoveAll();
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(items[3].GetList(), nullptr);
}

TEST(VList, ItemsAndListsOutliveEachOther) {
  VItem kept;
  auto doomed = std::make_unique<VItem>();
  {
    VList list;
    list.Add(&kept);
    list.Add(doomed.get());
    // Destroying an item takes it out of its list, so no dangling pointer stays behind.
    doomed.reset();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.At(0), &kept);
  }
  // The list let go of its item without deleting it.
  EXPECT_EQ(kept.GetList(), nullptr);

  VList owner;
  for (int i = 0; i < 5; ++i) owner.Add(new VNamedItem(u"n"));
  // Delete destroys the item, which Remove does not, so it suits only items made with new. As a
  // list does not delete its items when it ends, DeleteAll is needed below.
  owner.Delete(2);
  EXPECT_EQ(owner.GetCount(), 4);
  owner.DeleteAll();
  EXPECT_EQ(owner.GetCount(), 0);
}

TEST(VNamedList, EqualNamesKeepTheOrderOfAdding) {
  VNamedItem x1(u"x"), x2(u"x"), a(u"a"), upper(u"B");
  VNamedList list;
  EXPECT_EQ(list.Add(&x1), 0);
  EXPECT_EQ(list.Add(&x2), 1);
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&upper), 0);
  // Names sort by code unit, so "B" comes before "a".
  EXPECT_EQ(Names(list), (std::vector<VString>{u"B", u"a", u"x", u"x"}));
  EXPECT_EQ(list.At(2), &x1);
  // Looking up a name finds the last of its equals; looking up the item itself gives its own
  // index.
  EXPECT_EQ(list.IndexOf(u"x"), 3);
  EXPECT_EQ(list.IndexOf(u"b"), -1);
  EXPECT_EQ(list.IndexOf(&x1), 2);
  EXPECT_EQ(x1.GetList(), &list);

  VNamedList unique(0);
  VNamedItem y1(u"y"), y2(u"y");
  unique.Add(&y1);
  EXPECT_EQ(Thrown<VList::VDuplicateError>([&] { unique.Add(&y2); }), VString(u"Duplicated list item error"));
  EXPECT_EQ(y2.GetList(), nullptr);
  EXPECT_EQ(unique.GetCount(), 1);

  VList plain;
  VNamedItem z(u"z");
  plain.Add(&z);
  // Seen as a named item it has no list, because a plain VList is not a VNamedList; the base
  // version of the call still returns it.
  EXPECT_EQ(z.GetList(), nullptr);
  EXPECT_EQ(z.VItem::GetList(), &plain);
}

TEST(VNamedList, ManyNamesStaySorted) {
  std::vector<std::unique_ptr<VNamedItem>> items;
  VNamedList list;
  for (int i = 0; i < 300; ++i) {
    // 7919 shares no factor with 300, so the products modulo 300 run through 0 to 299 once each,
    // in scattered order.
    items.push_back(std::make_unique<VNamedItem>(VString::Int((i * 7919) % 300)));
    list.Add(items.back().get());
  }
  // Compare has the opposite sign to strcmp: it is positive when the left text sorts first.
  for (int i = 1; i < list.GetCount(); ++i) EXPECT_GE(list.At(i - 1)->GetName().Compare(list.At(i)->GetName()), 0);
  for (int i = 0; i < 300; i += 37) EXPECT_EQ(list.At(list.IndexOf(VString::Int(i)))->GetName(), VString::Int(i));
}

TEST(VStringList, KeepsStringsSortedByCodeUnits) {
  VStringList list(0);
  int data = 0;
  EXPECT_EQ(list.Add(u"b"), 0);
  EXPECT_EQ(list.Add(u"a", &data), 0);
  EXPECT_EQ(list.Add(u"c"), 2);
  EXPECT_EQ(list.Add(u"B"), 0);
  EXPECT_EQ(Strings(list), (std::vector<VString>{u"B", u"a", u"b", u"c"}));
  EXPECT_EQ(Thrown<VStringList::VDuplicateError>([&] { list.Add(u"a"); }),
            VString(u"Duplicated string list item error"));
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetData(1), &data);
  list.SetData(2, &data);
  EXPECT_EQ(list.GetData(2), &data);
  EXPECT_EQ(list.IndexOf(u"c"), 3);
  EXPECT_EQ(list.IndexOf(u"ab"), -1);
  int index = -1;
  EXPECT_EQ(list.Find(u"ab", &index), 0);
  // For a missing string, Find returns 0 and sets the index where it would be inserted: between
  // "a" at 1 and "b" at 2.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.SpaceList(), VString(u"B a b c"));
  list.Remove(1);
  // This is now "b"; its data pointer, set at index 2 above, has moved down with it.
  EXPECT_EQ(list.GetData(1), &data);
  EXPECT_EQ(list.SpaceList(), VString(u"B b c"));
  for (int bad : {-1, 3}) {
    EXPECT_EQ(Thrown<VStringList::VInvalidIndex>([&] { list.GetString(bad); }),
              VString(u"Invalid string list item index"));
    EXPECT_THROW(list.GetData(bad), VStringList::VInvalidIndex);
    EXPECT_THROW(list.SetData(bad, nullptr), VStringList::VInvalidIndex);
    EXPECT_THROW(list.Remove(bad), VStringList::VInvalidIndex);
  }
}

TEST(VStringList, SharesTextsAndGrowsBothArrays) {
  VString owned(u"shared", 0);
  VTestStringList list;
  list.Add(owned);
  // The list shares the text's buffer instead of copying the characters, so the count is 2 and the
  // pointers match.
  EXPECT_EQ(owned.RefCount(), 2);
  EXPECT_EQ(list.GetString(0).Get(), owned.Get());
  std::vector<int> data(130);
  for (int i = 0; i < 130; ++i) list.Add(VString::Int(1000 + i), &data[i]);
  // 131 strings need three steps of 64.
  EXPECT_EQ(list.GetCapacity(), 192);
  // The numbers have four digits each, and every string must still find its own pointer after the
  // arrays have grown.
  for (int i = 0; i < 130; ++i) EXPECT_EQ(list.GetData(list.IndexOf(VString::Int(1000 + i))), &data[i]);
  // Unlike VList::Insert, an index out of range is moved to the nearest end, and sorting is
  // ignored. IndexOf can no longer be relied on afterwards.
  list.Insert(u"zz", nullptr, -5);
  list.Insert(u"aa", nullptr, 1000);
  EXPECT_EQ(list.GetString(0), VString(u"zz"));
  EXPECT_EQ(list.GetString(list.GetCount() - 1), VString(u"aa"));
  list.RemoveAll();
  EXPECT_EQ(list.GetCapacity(), 0);
  // Emptying the list releases its share of the text.
  EXPECT_EQ(owned.RefCount(), 1);
  EXPECT_EQ(VStringList().SpaceList(), VString());
}

TEST(VStringMap, EqualKeysPutTheNewestFirst) {
  VStringMap map;
  EXPECT_EQ(map.Add(u"k", u"1"), 0);
  // A new pair goes before those with the same key, the reverse of VNamedList. The map ends up as
  // a=0, k=3, k=2, k=1, and IndexOf finds the newest k.
  EXPECT_EQ(map.Add(u"k", u"2"), 0);
  EXPECT_EQ(map.Add(u"a", u"0"), 0);
  EXPECT_EQ(map.Add(u"k", u"3"), 1);
  EXPECT_EQ(map.IndexOf(u"k"), 1);
  EXPECT_EQ(map.IndexOf(u"x"), -1);
  EXPECT_EQ(map.GetValue(1), VString(u"3"));
  EXPECT_EQ(map.GetValue(3), VString(u"1"));
  map.SetValue(0, u"changed");
  EXPECT_EQ(map.GetKey(0), VString(u"a"));
  EXPECT_EQ(map.GetValue(0), VString(u"changed"));
  map.Remove(0);
  EXPECT_EQ(map.IndexOf(u"k"), 0);
  for (int bad : {-1, 3}) {
    EXPECT_EQ(Thrown<VStringMap::VInvalidIndex>([&] { map.GetKey(bad); }), VString(u"Invalid string map pair index"));
    EXPECT_THROW(map.GetValue(bad), VStringMap::VInvalidIndex);
    EXPECT_THROW(map.SetValue(bad, u""), VStringMap::VInvalidIndex);
    EXPECT_THROW(map.Remove(bad), VStringMap::VInvalidIndex);
  }

  VStringMap unique(0);
  unique.Add(u"b", u"1");
  unique.Add(u"B", u"2");
  EXPECT_EQ(unique.GetKey(0), VString(u"B"));
  EXPECT_EQ(Thrown<VStringMap::VDuplicateError>([&] { unique.Add(u"b", u"3"); }),
            VString(u"Duplicated string map pair error"));
  // The refused pair must not have overwritten the value of the existing key.
  EXPECT_EQ(unique.GetValue(1), VString(u"1"));
  // The keys must differ, as this map refuses duplicates; with the first two they make 72 pairs,
  // hence two steps of 64.
  for (int i = 0; i < 70; ++i) unique.Add(VString::Int(i), u"");
  EXPECT_EQ(unique.GetCapacity(), 128);
}

}  // namespace
