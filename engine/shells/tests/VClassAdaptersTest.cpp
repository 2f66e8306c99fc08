/*
 * Checks the adapters that present a class member's attributes and values as rows and write
 * changes back to them. A test fills the class entity first, then calls Open to put a view over
 * it, and asks that view for an adapter by member name and an optional prefix. Changing a value
 * and reporting the change are separate calls: ChangeValue writes, and OnChangeValue sends the
 * notice that the attached catcher records as text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "build/VClass.h"
#include "model/AttrNames.h"

namespace {

// A class editor reduced to what the adapters ask of it.
class ClassView : public VCore, public VClassAttrsEnum, public VMembersEnum {
public:
  explicit ClassView(VTag* cls) : VMembersEnum(cls) {}
  using VClassAttrsEnum::GetAdapter;
  void OnChangeValue(const VString&, const VAttrName&, int*) override {}
  void OnRestoreValue(const VString&, const VAttrName&, int) override {}
};

VValue* AddValue(VTag* owner, const char16_t* name, const char16_t* text, int modified) {
  // The value goes to its owner and is not deleted here. The returned pointer lets a test look at
  // the value after an adapter has changed it.
  auto* value = new VValue(name, text, 0);
  value->SetModified(modified);
  owner->Add(value, nullptr);
  return value;
}

struct ClassAdapters : ::testing::Test {
  VEntity cls{u"View", IdCLAS};
  // Declared after the class entity, so the view is destroyed before the entity it was built on.
  std::unique_ptr<ClassView> view;
  HeardChanges catcher;

  void Open() {
    view = std::make_unique<ClassView>(&cls);
    view->Attach(&catcher);
  }
  void TearDown() override {
    // The catcher is destroyed before the view, so it is detached here. A test that never calls
    // Open has no view.
    if (view) view->Detach(&catcher);
  }
  std::unique_ptr<VAttrAdapter> Adapter(const char16_t* member, const char16_t* prefix = u"") {
    return std::unique_ptr<VAttrAdapter>(view->GetAdapter(member, VAttrName(prefix)));
  }
  std::unique_ptr<VAttrItem> Row(const char16_t* member, const char16_t* prefix, const char16_t* name) {
    // The adapter ends with this method while the row lives on in the caller. Null stands for a
    // missing adapter as well as for a missing row.
    auto adapter = Adapter(member, prefix);
    return std::unique_ptr<VAttrItem>(adapter ? adapter->GetAttrItem(name) : nullptr);
  }
};

TEST_F(ClassAdapters, ArraySummaryCountsSetValidAndInvalidItems) {
  VEntity* array = AddEntity(&cls, u"Slots", IdARRA, {{AttrType, u"int32"}, {AttrDimension, u"3"}});
  AddValue(array, u"Default[0]", u"1", 0);
  AddValue(array, u"Default[2]", u"2", 1);
  AddValue(array, u"Default[5]", u"3", 0);
  Open();
  auto summary = Row(u"Slots", u"", u"Items");
  ASSERT_TRUE(summary);
  // With dimension 3 the indices 0 and 2 are valid and 5 is not. Of the two valid values only
  // Default[2] is modified, which gives "1 of 2" and one invalid. The dimension itself does not
  // enter the text.
  EXPECT_EQ(Text(summary->value), "1 of 2 items (1 invalid)");
  EXPECT_TRUE(summary->modified);
  EXPECT_TRUE(summary->expandable);
  EXPECT_TRUE(summary->error);
  EXPECT_TRUE(summary->readOnly);
  EXPECT_EQ(Row(u"Slots", u"Items", u"Default[5]")->error, 1);
  EXPECT_EQ(Row(u"Slots", u"Items", u"Default[2]")->error, 0);
  auto item = Row(u"Slots", u"Items", u"Default[2]");
  EXPECT_EQ(Text(item->name), "Items.Default[2]");
  EXPECT_EQ(Text(item->label), "2");
  EXPECT_EQ(Text(item->sortKey), "Items.000002");
  EXPECT_EQ(item->indent, 1);

  auto items = Adapter(u"Slots", u"Items");
  // Writing Default[0] marks it as modified, so the summary goes from 1 of 2 to 2 of 2. The
  // invalid item stays counted apart.
  ASSERT_EQ(items->ChangeValue(u"Default[0]", u"7", nullptr), 1);
  EXPECT_EQ(Text(Row(u"Slots", u"", u"Items")->value), "2 of 2 items (1 invalid)");
  items->OnChangeValue(u"Default[0]", 1);
  EXPECT_EQ(catcher.heard.back(), "Slots/Default[0]/1");
  EXPECT_EQ(items->ChangeValue(u"Default[9]", u"7", nullptr), 0);
}

// The Inspector lists an array with its summary row once.
TEST_F(ClassAdapters, AnArrayListsItsItemsRowOnce) {
  AddEntity(&cls, u"Slots", IdARRA, {{AttrType, u"int32"}, {AttrDimension, u"4"}});
  Open();
  VAttrList list;
  // The returned number has to equal the rows really added to the list.
  const int added = Adapter(u"Slots")->LoadAttrList(&list);
  ASSERT_GT(added, 1);
  EXPECT_EQ(list.GetCount(), added);
  int items = 0;
  for (int i = 0; i < list.GetCount(); ++i) items += Text(list.At(i)->name) == "Items";
  EXPECT_EQ(items, 1);
}

TEST_F(ClassAdapters, ItemIndicesAgainstDimensions) {
  struct Case {
    const char16_t* item;
    const char16_t* dimension;
    int valid;
  };
  // Indices count from zero, so 3 is out of range for dimension 3, and there must be as many
  // indices as dimensions. A missing closing bracket is accepted.
  const Case cases[] = {
      {u"Default[1,1]", u"2,2", 1}, {u"Default[1]", u"2,2", 0}, {u"Default[2,0]", u"2,2", 0},
      {u"Default[x]", u"3", 0},     {u"Default[2", u"3", 1},   {u"Default[3]", u"3", 0},
      {u"Default[-1]", u"3", 0},    {u"Default[]", u"3", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VItemsAdapter::IsValidItem(c.item, c.dimension), c.valid) << Text(c.item) << " in " << Text(c.dimension);
  // Each index is padded with zeros to six digits so that 9 sorts before 10 when compared as text.
  // A longer index is kept whole, not cut.
  EXPECT_EQ(Text(VItemsAdapter::SortIndex(u"9")), "000009");
  EXPECT_EQ(Text(VItemsAdapter::SortIndex(u"10")), "000010");
  EXPECT_EQ(Text(VItemsAdapter::SortIndex(u"1,2")), "000001,000002");
  EXPECT_EQ(Text(VItemsAdapter::SortIndex(u"1234567")), "1234567");
}

TEST_F(ClassAdapters, InheritedAndOverriddenMethodsKeepTheirTypes) {
  AddEntity(&cls, u"Draw", IdMETH, {{AttrDescription, u"x"}, {AttrReturnType, u"void"}}, VClass::mdInherited);
  AddEntity(&cls, u"Layout", IdMETH, {{AttrDescription, u"x"}, {AttrReturnType, u"void"}}, VClass::mdOverriden);
  AddEntity(&cls, u"Own", IdMETH, {{AttrDescription, u"x"}, {AttrReturnType, u"void"}}, VClass::mdNew);
  Open();
  // An inherited method is read-only in both rows. An overridden one keeps its return type fixed
  // but lets the description be edited, and a new one leaves the return type open too.
  EXPECT_EQ(Row(u"Draw", u"", u"ReturnType")->readOnly, 1);
  EXPECT_EQ(Row(u"Draw", u"", u"Description")->readOnly, 1);
  EXPECT_EQ(Row(u"Layout", u"", u"ReturnType")->readOnly, 1);
  EXPECT_EQ(Row(u"Layout", u"", u"Description")->readOnly, 0);
  EXPECT_EQ(Row(u"Own", u"", u"ReturnType")->readOnly, 0);
}

TEST_F(ClassAdapters, ThisListsTheClassPropertiesAndReportsUnderThem) {
  VEntity* caption = AddEntity(&cls, u"Caption", IdPROP, {{AttrType, u"string"}});
  AddValue(caption, u"Default", u"Hi", 0);
  VEntity* bounds = AddEntity(&cls, u"Bounds", IdPROP, {{AttrType, u"rect"}});
  AddValue(bounds, u"Default", u"<0,0,1,1>", 0);
  AddEntity(&cls, u"Count", IdVARI, {{AttrType, u"int32"}});
  Open();
  auto self = Adapter(u"this");
  ASSERT_TRUE(self);
  VAttrList list;
  // Counts Caption and Bounds only. Count is a variable, so "this" offers no row for it and
  // reports no change under its name.
  EXPECT_EQ(self->LoadAttrList(&list), 2);
  EXPECT_EQ(self->GetAttrItem(u"Count"), nullptr);
  // The prefix picks the adapter of a single property, here one for rectangles because Bounds has
  // the type rect.
  EXPECT_NE(dynamic_cast<VRectAdapter*>(Adapter(u"this", u"Bounds").get()), nullptr);
  ASSERT_EQ(self->ChangeValue(u"Caption", u"Ho", nullptr), 1);
  self->OnChangeValue(u"Caption", 1);
  // The change made through "this" is reported under the property itself and its Default value.
  EXPECT_EQ(catcher.heard.back(), "Caption/Default/1");
  EXPECT_EQ(self->OnChangeValue(u"Count", 1), 0);
}

TEST_F(ClassAdapters, RestoringAVariableEmptiesItAndUndoWritesItBack) {
  VEntity* count = AddEntity(&cls, u"Count", IdVARI, {{AttrType, u"int32"}});
  VValue* value = AddValue(count, u"Default", u"5", 1);
  Open();
  auto adapter = Adapter(u"Count");
  ASSERT_NE(dynamic_cast<VVariableAdapter*>(adapter.get()), nullptr);
  VString old;
  // Restoring hands out the old text, which the undo below needs to write the value back.
  ASSERT_EQ(adapter->RestoreValue(u"Default", &old), 1);
  EXPECT_EQ(Text(old), "5");
  EXPECT_EQ(value->GetValue().Length(), 0);
  EXPECT_EQ(value->GetModified(), 0);
  // The value loses its modified mark, while the variable that holds it is now marked as modified.
  EXPECT_GT(count->GetModified(), 0);
  ASSERT_EQ(adapter->UndoChangeValue(u"Default", old), 1);
  EXPECT_EQ(Text(value->GetValue()), "5");
}

}  // namespace
