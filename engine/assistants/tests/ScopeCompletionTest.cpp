/*
 * Checks completion at the cursor: members after a dot, set items after a bracket or comma, types
 * after a keyword and unit members after "::". A provider gets the text, a cursor in it, the path
 * of the code being edited and the shell, and finds out from them what stands before the cursor.
 * Null means there is nothing to complete, while an empty list means the operand is known but has
 * no members. Listed keeps the two apart as "null" and "[]", which the case tables rely on.
 */
#include <memory>

#include "AssistantsTesting.h"

namespace {

using Entries = std::unique_ptr<VAssistantEntries>;
using Strings = std::vector<std::string>;

// The body of a method, where local variables declared in the text are known and "this" is
// Widgets::Knob.
const VPath kMethod(u"Widgets::Knob.Update");
// A constant, whose code is inline: no locals, and no types after keywords.
const VPath kInline(u"Application::Accent");

// "Name|Code|Kind" of every row, in list order.
Strings Rows(const VAssistantEntries* list) {
  Strings rows;
  for (int i = 0; i < list->GetCount(); ++i) {
    const VAssistantEntry* e = list->At(i);
    rows.push_back(U8(e->Name + u"|" + e->Code + u"|" + e->Kind));
  }
  return rows;
}

// The provider called with the cursor on the text's last character, the
// trigger just typed.
Entries AtEnd(VScopeAssistantProvider provider, VShell* shell, const VPath& path, const VString& text) {
  // Length() - 1 is the index of the last character, so the text must not be empty.
  return Entries(provider(text, VStringCursor(text, text.Length() - 1), path, shell, nullptr));
}

// The names a provider lists, sorted as the list sorts them; "null" for none.
std::string Listed(VAssistantEntries* list) {
  // Only reads the list. Callers keep it in an Entries, often a temporary that lives until the
  // whole expression is done.
  if (!list) return "null";
  std::string names;
  for (const std::string& name : Names(list)) names += (names.empty() ? "" : ",") + name;
  return "[" + names + "]";
}

}  // namespace

TEST(MemberTables, RowsKindsAndCodes) {
  struct Table {
    // The function that fills a list with the members of one built-in type.
    void (*add)(VAssistantEntries*);
    int rows;
    int methods;
  };
  // The numbers are all rows and the methods among them: strings have 19 rows, 16 of them methods,
  // which leaves 3 properties.
  const Table tables[] = {{AddStringMembers, 19, 16}, {AddCharMembers, 2, 0},   {AddIntegerMembers, 2, 0},
                          {AddFloatMembers, 10, 0},   {AddPointMembers, 5, 0},  {AddRectMembers, 17, 0},
                          {AddColorMembers, 4, 0},    {AddStylesMembers, 2, 1}, {AddArrayMembers, 1, 0},
                          {AddSetValueMembers, 2, 1}};
  for (const Table& table : tables) {
    VAssistantEntries list;
    table.add(&list);
    ASSERT_EQ(list.GetCount(), table.rows);
    int methods = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
      const VAssistantEntry* e = list.At(i);
      EXPECT_EQ(e->Code, e->Name);
      // Joined into one string, the four fields are empty only if each of them is.
      EXPECT_EQ(U8(e->Type + e->Note + e->Description + e->Preview), "");
      // Methods are listed before properties.
      EXPECT_EQ(U8(e->Kind), i < table.methods ? "method" : "property") << U8(e->Name);
      methods += e->Kind == VString(u"method");
    }
    EXPECT_EQ(methods, table.methods);
  }
  VAssistantEntries strings;
  AddStringMembers(&strings);
  // The parameters are part of the name, so the two forms of find are separate entries and do not
  // clash.
  for (const char16_t* name : {u"find( aChar, aStartIndex )", u"find( aString, aStartIndex )", u"parse_float( aDefault )",
                               u"middle( aIndex, aCount )", u"parse_uint64( aDefault, aRadix )", u"length"})
    EXPECT_GE(strings.IndexOf(VString(name)), 0) << U8(name);
  // Unlike parse_uint64, parse_float takes no radix.
  EXPECT_LT(strings.IndexOf(u"parse_float( aDefault, aRadix )"), 0);
  VAssistantEntries rect;
  AddRectMembers(&rect);
  EXPECT_EQ(Listed(&rect), "[abs,area,center,h,isempty,orect,origin,point1,point2,size,w,x,x1,x2,y,y1,y2]");
}

TEST_F(AssistantsProject, MembersBehindTheDot) {
  struct Case {
    VPath path;
    const char16_t* text;
    std::string listed;
  };
  // The lambda is called at once to fill a list on the heap. The temporary Entries frees it after
  // Listed has copied the names.
  const std::string strings = Listed(Entries([] {
    auto* list = new VAssistantEntries;
    AddStringMembers(list);
    return list;
  }()).get());
  // Signed integers have members, unsigned ones none. An array offers only its size, and an
  // indexed element the members of its type. A reference has to be followed with "^" first. The
  // name of an enumeration gives its items but a variable of it nothing; with a set it is the
  // other way round. An unknown name, or an unknown member such as "s.x", gives null.
  const Case cases[] = {
      {kMethod, u"var string s; s.", strings},
      {kMethod, u"var int8 i; i.", "[abs,uabs]"},
      {kMethod, u"var int64 i; i.", "[abs,uabs]"},
      {kMethod, u"Level.", "[abs,uabs]"},
      {kMethod, u"var uint8 u; u.", "[]"},
      {kMethod, u"var bool b; b.", "[]"},
      {kMethod, u"var object o; o.", "[]"},
      {kMethod, u"array string a[ 3 ]; a.", "[size]"},
      {kMethod, u"array string a[ 3 ]; a[ 1 ].", strings},
      {kMethod, u"Items.", "[size]"},
      {kMethod, u"Items[ 0 ].", "[abs,uabs]"},
      {kMethod, u"var ^string r; r.", "[]"},
      {kMethod, u"var ^string r; r^.", strings},
      {kMethod, u"Core::KeyCode.", "[Enter,Escape]"},
      {kMethod, u"var Core::KeyCode k; k.", "[]"},
      {kMethod, u"Core::Layout.", "[]"},
      {kMethod, u"var Core::Layout l; l.", "[contains( aSet ),isempty]"},
      {kMethod, u"Application::Accent.", "[alpha,blue,green,red]"},
      // Inline code knows no locals: the model types the operand alone.
      {kInline, u"Core::Transparent.", "[alpha,blue,green,red]"},
      {kInline, u"var string s; s.", "null"},
      {kMethod, u"zork.", "null"},
      {kMethod, u"var string s; s.x.", "null"},
  };
  for (const Case& c : cases) {
    Entries list = AtEnd(ScopeAssistantMembersProvider, &shell, c.path, c.text);
    EXPECT_EQ(Listed(list.get()), c.listed) << U8(c.text);
  }

  Entries items = AtEnd(ScopeAssistantMembersProvider, &shell, kMethod, u"Core::KeyCode.");
  // Behind the dot the type is already written, so Code is the bare item and not the full path.
  EXPECT_EQ(Rows(items.get()), (Strings{"Enter|Enter|item", "Escape|Escape|item"}));
}

TEST_F(AssistantsProject, MembersOfClassesForTheProfile) {
  Entries self = AtEnd(ScopeAssistantMembersProvider, &shell, kMethod, u"this.");
  VAssistantEntries expected;
  // Win32 is the fixture's profile. The expected rows come from the function that lists a class
  // directly, so this test checks only that "this" leads to the right class.
  AddClassMembers(dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Widgets::Knob"))), &storage, u"Win32", &expected);
  // Without this, two empty lists would pass as equal.
  ASSERT_GT(expected.GetCount(), 0);
  EXPECT_EQ(Rows(self.get()), Rows(&expected));
  EXPECT_GE(self->IndexOf(u"Turn( aStep )"), 0);

  // An embedded object, an auto object and a property lead to their class.
  for (const char16_t* text : {u"Frame.", u"Application::Banner.", u"Partner."}) {
    Entries view = AtEnd(ScopeAssistantMembersProvider, &shell, kMethod, text);
    ASSERT_NE(view, nullptr) << U8(text);
    EXPECT_GE(view->IndexOf(u"OnPress"), 0) << U8(text);
  }

  // A given list is filled and returned; an operand without a type leaves it alone.
  VAssistantEntries given;
  const VString color(u"Application::Accent.");
  EXPECT_EQ(ScopeAssistantMembersProvider(color, VStringCursor(color, color.Length() - 1), kMethod, &shell, &given), &given);
  // The four color components: alpha, blue, green and red.
  EXPECT_EQ(given.GetCount(), 4);
  const VString unknown(u"zork.");
  // Index 4 is the dot of "zork.". The result is null, but the four entries from the call before
  // have to survive.
  EXPECT_EQ(ScopeAssistantMembersProvider(unknown, VStringCursor(unknown, 4), kMethod, &shell, &given), nullptr);
  EXPECT_EQ(given.GetCount(), 4);
}

TEST_F(AssistantsProject, SetItemsInsideSetLiterals) {
  Entries open = AtEnd(ScopeAssistantSetMembersProvider, &shell, kMethod, u"x = Core::Layout[");
  ASSERT_NE(open, nullptr);
  // Code starts with a blank, so choosing an item after "Core::Layout[" gives "Core::Layout[
  // AlignLeft".
  EXPECT_EQ(Rows(open.get()), (Strings{"AlignLeft| AlignLeft|item", "AlignTop| AlignTop|item"}));
  // Written items are offered again.
  Entries next = AtEnd(ScopeAssistantSetMembersProvider, &shell, kInline, u"Core::Alignment[ AlignRight, AlignLeft,");
  // Here the comma is the trigger, and the set is found although the code is inline.
  EXPECT_EQ(Listed(next.get()), "[AlignLeft,AlignRight]");

  // Brackets that open no set literal: after a class, an array, an unknown name or an enumeration.
  // In the last text the literal is already closed and the new bracket follows an operator.
  for (const char16_t* text : {u"Widgets::Panel[", u"array int32 a[ 2 ]; a[", u"Items[", u"Core::Missing[",
                               u"Core::KeyCode[", u"x = Core::Layout[ AlignLeft ] + ["})
    EXPECT_EQ(Listed(AtEnd(ScopeAssistantSetMembersProvider, &shell, kMethod, text).get()), "null") << U8(text);
}

TEST_F(AssistantsProject, TypesBehindKeywords) {
  const std::string classes = Listed(Entries(AssistantClassProvider(u"", VPath(), &shell, nullptr)).get());
  const std::string types = Listed(Entries(AssistantTypeProvider(u"", VPath(), &shell, nullptr)).get());
  // If the two lists were equal, the cases could not tell "new" from "var".
  ASSERT_NE(classes, types);
  struct Case {
    VPath path;
    const char16_t* text;
    std::string listed;
  };
  // "new" leads to classes, "var" and "array" to all types. The keyword has to be a whole word, so
  // "renew" and "new_" fail, as does the shortened "ew". A blank or parenthesis may stand in front
  // of it. In inline code none of the three completes.
  const Case cases[] = {
      {kMethod, u"x = new ", classes},
      {kMethod, u"new ", classes},
      {kMethod, u"x = (new ", classes},
      {kMethod, u"var ", types},
      {kMethod, u"  array ", types},
      {kMethod, u"x = renew ", "null"},
      {kMethod, u"x = new_ ", "null"},
      {kMethod, u"x = ", "null"},
      {kMethod, u"ew ", "null"},
      {kMethod, u" ", "null"},
      {kInline, u"var ", "null"},
      {kInline, u"array ", "null"},
      {kInline, u"new ", "null"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Listed(AtEnd(ScopeAssistantTypesProvider, &shell, c.path, c.text).get()), c.listed) << U8(c.text);

  // The non-ASCII letter in front of "new" is no identifier character.
  EXPECT_FALSE(IsIdentChar(u'\u00E4'));
  EXPECT_EQ(Listed(AtEnd(ScopeAssistantTypesProvider, &shell, kMethod, u"\u00E4new ").get()), classes);
  // A cursor behind the text reads as the end of it.
  const VString tail(u"x = new");
  // The text has 7 characters and position 99 lies far behind them; there is no trailing blank
  // either.
  EXPECT_EQ(Listed(Entries(ScopeAssistantTypesProvider(tail, VStringCursor(0, 0, 99), kMethod, &shell, nullptr)).get()),
            classes);
}

TEST_F(AssistantsProject, UnitMembersBehindTheScope) {
  const std::string core = Listed(Entries(AssistantUnitMembersProvider(u"Core", VPath(), &shell, nullptr)).get());
  // Guards the cases below, where "null" stands for no completion.
  ASSERT_NE(core, "null");
  struct Case {
    const char16_t* text;
    std::string listed;
  };
  // Both colons are needed, so the single one of a conditional expression does not trigger. A
  // blank may precede them, but a unit name must be there, must exist and must not stand inside a
  // string literal.
  const Case cases[] = {
      {u"x = Core::", core},
      {u"Core ::", core},
      {u"x = a ? b :", "null"},
      {u"Core:", "null"},
      {u"::", "null"},
      {u"s = \"Core::", "null"},
      {u"Nowhere::", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Listed(AtEnd(ScopeAssistantUnitMembersProvider, &shell, kMethod, c.text).get()), c.listed) << U8(c.text);
    // Unlike types after keywords, unit members are offered in inline code just the same.
    EXPECT_EQ(Listed(AtEnd(ScopeAssistantUnitMembersProvider, &shell, kInline, c.text).get()), c.listed) << U8(c.text);
  }
}

TEST(ScopeCompletion, WithoutAShellOnlyTheTextIsKnown) {
  // Locals are typed from the text alone; model names find nothing.
  EXPECT_EQ(AtEnd(ScopeAssistantMembersProvider, nullptr, kMethod, u"var string s; s.")->GetCount(), 19);
  EXPECT_EQ(Listed(AtEnd(ScopeAssistantMembersProvider, nullptr, kMethod, u"Core::KeyCode.").get()), "null");
  EXPECT_EQ(Listed(AtEnd(ScopeAssistantSetMembersProvider, nullptr, kMethod, u"Core::Layout[").get()), "null");
  EXPECT_EQ(Listed(AtEnd(ScopeAssistantUnitMembersProvider, nullptr, kMethod, u"Core::").get()), "null");
  // The keyword is recognized from the text alone, so the result is an empty list and not null as
  // in the checks before.
  EXPECT_EQ(Listed(AtEnd(ScopeAssistantTypesProvider, nullptr, kMethod, u"new ").get()), "[]");
}
