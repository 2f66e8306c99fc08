/*
 * Checks the word tables of code completion and the two providers that offer them at a caret. The
 * table tests fill a list directly and pin its size and order. The provider tests pass a text, a
 * caret, the path of the member being edited and a shell, whose storage and profile supply members
 * and macros. Rows are flattened to strings, so that one comparison covers name, code, kind and
 * type.
 */
#include <algorithm>
#include <memory>

#include "AssistantsTesting.h"

namespace {

using Entries = std::unique_ptr<VAssistantEntries>;
using Strings = std::vector<std::string>;

std::string Row(const VAssistantEntry* e) { return U8(e->Name + u"|" + e->Code + u"|" + e->Kind + u"|" + e->Type); }

// The rows of the list as "Name|Code|Kind|Type".
Strings Rows(const VAssistantEntries* list) {
  Strings rows;
  for (int i = 0; i < list->GetCount(); ++i) rows.push_back(Row(list->At(i)));
  return rows;
}

// Compares the whole row, so a right name with a wrong code or kind does not count.
bool Has(const Strings& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

// Looks at the name alone, which makes it the stricter test for absence: no row of another kind
// may carry the name either.
bool HasName(const VAssistantEntries* list, const char16_t* name) { return list->IndexOf(VString(name)) >= 0; }

// The global completion inside a member, the caret behind "x" of the text.
Entries Complete(VShell* shell, const char16_t* path, const VString& text = u" x") {
  // The caret offset is the index of the last character, 1 for the default " x". That leaves one
  // blank in front of it, which lets the directives into the list. The null makes the provider
  // create the list that Entries then owns.
  return Entries(ScopeAssistantGlobalProvider(text, VStringCursor(text, text.Length() - 1), VPath(path), shell, nullptr));
}

}  // namespace

// Simple statements differ in their endings: "return" is written with a semicolon, "break"
// without. The templates have neither kind nor type, and that sorts them to the front of a mixed
// list.
TEST(CodeTables, StatementTemplates) {
  VAssistantEntries list;
  AddStatementTemplates(&list);
  ASSERT_EQ(list.GetCount(), 42);
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(U8(list.At(i)->Kind + list.At(i)->Type), "") << i;
  const std::pair<const char16_t*, const char*> codes[] = {{u"break", "break"},
                                                           {u"continue", "continue"},
                                                           {u"fallthrough", "fallthrough"},
                                                           {u"return", "return;"},
                                                           {u"throw \"error message\"", "throw \"error message\";"},
                                                           {u"native { ... }", "native\n{\n}"}};
  for (const auto& [name, code] : codes) {
    int at = list.IndexOf(VString(name));
    // IndexOf gives -1 for a missing name, so the test must stop before At is called with it.
    ASSERT_GE(at, 0) << code;
    EXPECT_EQ(U8(list.At(at)->Code), code);
  }
  std::string switchCode = U8(list.At(list.IndexOf(u"switch ( expression ) ..."))->Code);
  // Six line feeds make seven lines, the last of them holding just the closing brace.
  EXPECT_EQ(std::count(switchCode.begin(), switchCode.end(), '\n'), 6);
  EXPECT_EQ(switchCode.substr(switchCode.size() - 2), "\n}");
  EXPECT_NE(switchCode.find("\n  case : const_value_2 : statement;\n"), std::string::npos);
  // A second round meets equal rows and is refused.
  EXPECT_THROW(AddStatementTemplates(&list), VList::VDuplicateError);
}

// The three tables share one list and must not have a row in common, since a duplicate would
// throw. The total of 90 is used again in the count at the end of this file.
TEST(CodeTables, FunctionsAndTypeNames) {
  VAssistantEntries list;
  AddMathFunctions(&list);
  AddInstantConstructors(&list);
  AddTypeNames(&list);
  ASSERT_EQ(list.GetCount(), 90);
  Strings names = Names(&list);
  // The 22 reference types have to stand at the end. Sorting by name alone would not do that,
  // because "^" (0x5E) is below "a" (0x61) and "^any" would come before "any".
  EXPECT_EQ(Strings(names.end() - 22, names.end()),
            (Strings{"^any", "^bool", "^char", "^class", "^color", "^float", "^handle", "^int16", "^int32", "^int64",
                     "^int8", "^language", "^object", "^point", "^rect", "^slot", "^string", "^styles", "^uint16",
                     "^uint32", "^uint64", "^uint8"}));
  Strings rows = Rows(&list);
  // The trailing bar in these rows is the empty type; "int16" has an empty kind as well and so
  // ends in two bars.
  for (const char* row : {"math_length( aX, aY )|math_length( aX, aY )|method|", "math_length( aPoint )|math_length( aPoint )|method|",
                          "math_min( aValue1, aValue2, ... )|math_min( aValue1, aValue2, ... )|method|",
                          "float_nan()|float_nan()|method|", "string( aUIntValue, aNoOfDigits, aRadix )|string( aUIntValue, aNoOfDigits, aRadix )|method|",
                          "int16|int16||"})
    EXPECT_TRUE(Has(rows, row)) << row;
  // The type names without kind come first.
  EXPECT_EQ(names.front(), "any");
}

// The list holds 19 fixed words and the macros of the shell's profile, here the one macro of
// Win32. Words without a kind come before the macros, which is why "$else" stands ahead of
// "$Debug".
TEST_F(AssistantsProject, PreprocessorWordsAndTheProfilesMacros) {
  const VString line(u"a\n$");
  // Offset 2 is the dollar, behind the "a" and the line feed.
  Entries words(ScopeAssistantPreprocessorProvider(line, VStringCursor(line, 2), VPath(), &shell, nullptr));
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->GetCount(), 19 + 1);
  EXPECT_EQ(Row(words->At(words->IndexOf(u"$Debug"))), "$Debug|Debug|macro|");
  EXPECT_EQ(Row(words->At(words->IndexOf(u"$elseif"))), "$elseif|elseif||");
  EXPECT_EQ(Row(words->At(words->IndexOf(u"$version"))), "$version|version|macro|");
  EXPECT_FALSE(HasName(words.get(), u"$LinuxOnly"));
  // The dollar is already in the text when the list opens, so a code that began with one would
  // double it.
  for (int i = 0; i < words->GetCount(); ++i) EXPECT_NE(words->At(i)->Code[0], u'$');
  EXPECT_EQ(U8(words->At(0)->Name), "$else");
  EXPECT_EQ(U8(words->At(words->GetCount() - 1)->Name), "$version");

  // A run of dollars opens the list when its length is odd.
  const std::pair<const char16_t*, int> runs[] = {{u"$", 0}, {u"$$", 1}, {u"$$$", 2}, {u"a$$", 2}};
  for (const auto& [text, at] : runs) {
    VAssistantEntries given;
    VAssistantEntries* result = ScopeAssistantPreprocessorProvider(text, VStringCursor(0, 0, at), VPath(), &shell, &given);
    // Works out the run's length by taking off the leading "a": "a$$" gives 3 - 1 = 2 and is even,
    // "$$$" gives 3 and is odd. This holds for runs of up to three dollars, as in the table.
    bool odd = VString(text).Length() - (text[0] == u'a') != 2;
    EXPECT_EQ(result, odd ? &given : nullptr) << U8(text);
    // A refused call must leave the given list empty; an accepted one adds the 19 + 1 rows.
    EXPECT_EQ(given.GetCount(), odd ? 20 : 0) << U8(text);
  }

  // Offsets outside the text are clamped; the end reads as nothing.
  for (int at : {-5, 3, 1000}) {
    Entries clamped(ScopeAssistantPreprocessorProvider(u"ab$", VStringCursor(0, 0, at), VPath(), &shell, nullptr));
    EXPECT_NE(clamped, nullptr) << at;
  }
  // With the caret on the second dollar this text is refused above. Past the end no dollar is
  // read, so there is no even run and the list opens.
  Entries pastDouble(ScopeAssistantPreprocessorProvider(u"$$", VStringCursor(0, 0, 99), VPath(), &shell, nullptr));
  EXPECT_NE(pastDouble, nullptr);

  // Another or no profile: the fixed rows only or the other macros.
  ProjectShell linux(&storage, u"Linux");
  Entries other(ScopeAssistantPreprocessorProvider(u"$", VStringCursor(), VPath(), &linux, nullptr));
  EXPECT_TRUE(HasName(other.get(), u"$LinuxOnly"));
  EXPECT_FALSE(HasName(other.get(), u"$Debug"));
  // A profile name that the project does not have is no error; just the macros are left out.
  ProjectShell none(&storage, u"Missing");
  Entries fixed(ScopeAssistantPreprocessorProvider(u"$", VStringCursor(), VPath(), &none, nullptr));
  EXPECT_EQ(fixed->GetCount(), 19);
}

// Inside a method the list offers its parameters, the members of its class, global names,
// directives, templates and functions. The super row repeats the method's own parameters.
// Knob.Update has one and Panel.Update has none, although both offer aArg1; Init offers its
// parameter without a super row.
TEST_F(AssistantsProject, GlobalCompletionInsideMethods) {
  Entries update = Complete(&shell, u"Widgets::Knob.Update");
  Strings rows = Rows(update.get());
  for (const char* row : {"aArg1|aArg1|arg|", "aArg2|aArg2|arg|", "super( aArg1, aArg2 )|super( aArg1, aArg2 )|method|",
                          "Update( aArg1, aArg2 )|Update( aArg1, aArg2 )|method|", "Turn( aStep )|Turn( aStep )|method|",
                          "Show()|Show()|method|", "Items[]|Items[]|array|int32", "Handle|Handle|property|Widgets::Knob",
                          "Note|Note|var|string", "Frame|Frame|object|Core::View", "OnPress|OnPress|slot|",
                          "German|German|language|", "Dark|Dark|style|", "Core::View|Core::View|class|Core::View",
                          "$Debug|Debug|macro|", "if ( condition ) ...|if ( condition )\n  statement;||",
                          "float_nan()|float_nan()|method|"})
    EXPECT_TRUE(Has(rows, row)) << row;
  // These names must be missing whatever their kind, so they are searched by name and not as full
  // rows.
  for (const char16_t* absent : {u"Init()", u"Init( aArg )", u"Done()", u"ReInit()", u"Secret", u"OnSecret"})
    EXPECT_FALSE(HasName(update.get(), absent)) << U8(absent);
  // Kind-less rows first, "^" types last.
  EXPECT_EQ(U8(update->At(0)->Kind), "");
  int firstReference = update->IndexOf(u"^any");
  ASSERT_GT(firstReference, 0);
  // One comparison covers both sides of the border: rows before the first reference type must not
  // begin with "^", and rows from there on must.
  for (int i = 0; i < update->GetCount(); ++i) EXPECT_EQ(update->At(i)->Name[0] == u'^', i >= firstReference) << i;

  Entries fresh = Complete(&shell, u"Widgets::Panel.Update");
  EXPECT_TRUE(HasName(fresh.get(), u"aArg1"));
  EXPECT_FALSE(HasName(fresh.get(), u"super( aArg1, aArg2 )"));
  Entries show = Complete(&shell, u"Widgets::Knob.Show");
  EXPECT_TRUE(Has(Rows(show.get()), "super()|super()|method|"));
  Entries init = Complete(&shell, u"Widgets::Knob.Init");
  EXPECT_TRUE(HasName(init.get(), u"aArg"));
  EXPECT_FALSE(HasName(init.get(), u"super( aArg )"));
}

// The implicit parameter depends on the kind of member: value in an onset method, sender in a
// slot, none in an onget method. The super row takes that parameter along and is missing for the
// members of Panel. A path that names a class gives its members but no parameter, and a constant
// gives neither, just the global names.
TEST_F(AssistantsProject, GlobalCompletionInsideOnsetOngetAndSlots) {
  struct Case {
    const char16_t* path;
    Strings present;
    Strings absent;
  };
  const Case cases[] = {
      {u"Widgets::Panel.OnSetLevel", {"value|value|arg|"}, {"super( value )"}},
      {u"Widgets::Knob.OnSetLevel", {"value|value|arg|", "super( value )|super( value )|onset|"}, {}},
      {u"Widgets::Knob.OnGetLevel", {"super()|super()|onget|"}, {"value"}},
      {u"Widgets::Panel.OnTick", {"sender|sender|arg|"}, {"super( sender )"}},
      {u"Widgets::Knob.OnTick", {"sender|sender|arg|", "super( sender )|super( sender )|slot|"}, {}},
      // A class names no member: members, no parameters; a constant neither.
      {u"Widgets::Knob", {"Level|Level|property|int32"}, {"value", "sender", "aArg1"}},
      {u"Application::Accent", {"Core::View|Core::View|class|Core::View", "German|German|language|"}, {"Level", "Show()"}},
  };
  for (const Case& c : cases) {
    Entries list = Complete(&shell, c.path);
    Strings rows = Rows(list.get());
    for (const std::string& row : c.present) EXPECT_TRUE(Has(rows, row)) << U8(c.path) << " " << row;
    for (const std::string& name : c.absent)
      EXPECT_FALSE(HasName(list.get(), VString::FromUtf8(name).View().data())) << U8(c.path) << " " << name;
  }
}

// A name that is already in the list keeps its row and the later one is dropped without an
// exception. Members come before languages and languages before styles: Level stays a property and
// German a language.
TEST_F(AssistantsProject, GlobalCompletionKeepsItsListWhenNamesMeet) {
  // A method float_nan() of the class, a language named like a member and a
  // style named like a language.
  auto* knob = dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Widgets::Knob")));
  // Changing the project here does not reach other tests, since the fixture loads it anew for each
  // one.
  knob->Add(new VEntity(u"float_nan", IdMETH), nullptr);
  storage.GetTree()->Add(new VEntity(u"Level", IdLANG), nullptr);
  storage.GetTree()->Add(new VEntity(u"German", IdSTYL), nullptr);
  Entries list = Complete(&shell, u"Widgets::Knob.Update");
  Strings rows = Rows(list.get());
  // Counts the rows that begin with this name. Both the class and the function table supply it,
  // and exactly one row may be left.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("float_nan()|", 0) == 0; }), 1);
  EXPECT_FALSE(Has(rows, "Level|Level|language|"));
  EXPECT_TRUE(Has(rows, "German|German|language|"));
  EXPECT_FALSE(Has(rows, "German|German|style|"));
}

// In "a  " the caret is at offset 2 with a blank in front of it and is itself on a blank, so the
// directives are left out while the templates stay. In "a b" the same offset is the letter behind
// a single blank.
TEST_F(AssistantsProject, GlobalCompletionDirectivesFollowTheGuard) {
  // Behind two blanks: none; behind one: present.
  Entries two = Complete(&shell, u"Widgets::Knob.Update", u"a  ");
  EXPECT_FALSE(HasName(two.get(), u"$if"));
  EXPECT_FALSE(HasName(two.get(), u"$Debug"));
  EXPECT_TRUE(HasName(two.get(), u"while ( condition ) ..."));
  Entries one = Complete(&shell, u"Widgets::Knob.Update", u"a b");
  EXPECT_TRUE(HasName(one.get(), u"$if"));
  // Exactly the fixed vocabulary and the globals outside any class.
  Entries outside = Complete(&shell, u"");
  EXPECT_FALSE(HasName(outside.get(), u"Level"));
  // The 90 functions and types, the 42 templates and the 20 preprocessor words are the counts
  // pinned in the tests above, so a new table row has to be entered in both places. The global
  // members are counted by their own provider.
  EXPECT_EQ(outside->GetCount(), 90 + 42 + 20 + 3 + Entries(AssistantGlobalMembersProvider(u"", VPath(), &shell, nullptr))->GetCount());
}
