/*
 * Resolves places that log messages point at, given as a path with or without a cursor, into the
 * path of a shell, a member, an attribute, a sub-attribute and a cursor. The fixture builds one
 * small unit in a storage. Each case wraps its place in a locator, and Resolve flattens the answer
 * into one text, so a single comparison covers all five parts. Places that lead nowhere must throw
 * instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// A class with an array, a constant, a property, a method with an argument
// and a body, as a log message may point at each of them.
struct ShellLocatorTest : ::testing::Test {
  VStorage storage{nullptr};
  // Its line, 2, tells the outcomes apart: a result that ends in 2 kept the cursor, one that ends
  // in 0 has none.
  VStringCursor at{2, 4, 30};

  ShellLocatorTest() {
    auto* unit = new VUnitEntity(u"Unit");
    storage.GetTree()->Add(unit, nullptr);
    VEntity* array = AddEntity(unit, u"Array", IdARRA, {{AttrType, u"int32"}});
    // The index is part of the value's name, so Unit::Array[3] has to find Default[3] and list it
    // under Items.
    array->Add(new VValue(u"Default[3]", u"7", 0), nullptr);
    VEntity* constant = AddEntity(unit, u"Limit", IdCONS);
    constant->Add(new VValue(AttrDefault, u"5", 0), nullptr);
    VEntity* view = AddEntity(unit, u"View", IdCLAS);
    VEntity* width = AddEntity(view, u"Width", IdPROP, {{AttrType, u"int32"}});
    width->Add(new VValue(AttrDefault, u"1", 0), nullptr);
    VEntity* run = AddEntity(view, u"Run", IdMETH, {{AttrReturnType, u"int32"}});
    AddEntity(run, u"a", IdARGU, {{AttrType, u"int32"}});
    run->Add(new VLogic(AttrLogic, u"return 1;"), nullptr);
  }

  // path | member | attribute | sub-attribute | line
  std::string Resolve(const VPathLocator& locator) {
    VShellLocator shell(&locator, &storage);
    return Text(shell.GetPath()) + "|" + Text(shell.GetMember()) + "|" + Text(shell.GetAttr()) + "|" +
           Text(shell.GetSubAttr()) + "|" + std::to_string(shell.GetCursor().GetLine());
  }
};

TEST_F(ShellLocatorTest, ResolvesEachKindOfPlace) {
  // The attribute holding the method body resolves to the method's own path, with member and
  // attribute left empty.
  const VString body = VString(u"Unit::View.Run.") + AttrLogic;
  struct Case {
    VString path;
    bool cursor;
    const char* expected;
  } cases[] = {
      {u"Unit::Array[3]", false, "Unit|Array|Items|Items.Default[3]|0"},
      {u"Unit::Array.Default[3]", true, "Unit|Array|Items|Items.Default[3]|2"},
      {u"Unit::Limit.Default", false, "Unit|Limit|Default|Default.Default|0"},
      {body, true, "Unit::View.Run||||2"},
      {u"Unit::View.Width", false, "Unit::View|Width|||0"},
      {u"Unit::View.Width", true, "Unit::View|Width|Default||2"},
      {u"Unit::View.Width.Default", true, "Unit::View|Width|Default||2"},
      {u"Unit::View.Run", true, "Unit::View.Run||||2"},
      {u"Unit::View.Run.ReturnType", true, "Unit::View.Run||ReturnType||2"},
      {u"Unit::View.Run.a.Type", true, "Unit::View.Run|a|||0"},
      {u"Unit::View", true, "Unit|View|||0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.path) + (c.cursor ? " with cursor" : ""));
    // Both locators are temporaries that live until the comparison ends, which is enough because
    // Resolve returns a text of its own.
    if (c.cursor)
      EXPECT_EQ(Resolve(VCursorLocator(c.path, at)), c.expected);
    else
      EXPECT_EQ(Resolve(VPathLocator(c.path)), c.expected);
  }
}

TEST_F(ShellLocatorTest, PlaceThatNamesNothingCarriesTheLocation) {
  // In the last path the member exists and only the attribute is unknown; that is refused like an
  // unknown member or index.
  for (const char16_t* path : {u"Unit::Missing", u"Unit::Array[9]", u"Unit::View.Width.Nothing"}) {
    SCOPED_TRACE(Text(path));
    VPathLocator locator(path);
    try {
      VShellLocator shell(&locator, &storage);
      ADD_FAILURE() << "resolved";
    } catch (const VShellLocator::VInvalidLocation& e) {
      EXPECT_EQ(Text(e), Text(path));
    }
  }
  // A plain VLocator names no place at all and is refused in the same way.
  VLocator plain;
  EXPECT_THROW(VShellLocator(&plain, &storage), VShellLocator::VInvalidLocation);
}

}  // namespace
