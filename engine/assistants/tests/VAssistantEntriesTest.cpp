/*
 * Checks how a list of assistant entries sorts, finds, copies and frees what it holds, and how
 * type texts turn into provider keys. The list tests build entries, hand them over to a
 * VAssistantEntries and read them back by name, code or position. Add takes ownership, so a test
 * that needs an entry afterwards keeps a raw pointer or goes through At. The key test runs in the
 * project fixture, because a class name can be told from other names only with a project.
 */
#include <memory>

#include "AssistantsTesting.h"
#include "assistants/VProviderList.h"

namespace {

// A null code stands for the name, so the two differ only where a test asks for it.
std::unique_ptr<VAssistantEntry> Entry(const char16_t* name, const char16_t* kind = u"", const char16_t* type = u"",
                                       const char16_t* code = nullptr) {
  return std::make_unique<VAssistantEntry>(name, code ? code : name, kind, type, u"", u"", u"");
}

}  // namespace

TEST(AssistantEntries, SortByReferenceMarkThenKindTypeAndName) {
  VAssistantEntries list;
  list.Add(Entry(u"true"));
  list.Add(Entry(u"false"));
  list.Add(Entry(u"^Core::View", u""));
  list.Add(Entry(u"a", u"zz"));
  list.Add(Entry(u"b", u"class", u"Z"));
  list.Add(Entry(u"c", u"class", u"A"));
  list.Add(Entry(u"Ab", u"class", u"A"));
  list.Add(Entry(u"^", u"aaa"));
  // Each key decides in turn: false and true have no kind and lead, Ab and c share kind and type
  // and fall to the name, b follows for its type Z and a for its kind zz. The mark outranks them
  // all: ^Core::View has an empty kind and still comes after a.
  EXPECT_EQ(Names(&list), (std::vector<std::string>{"false", "true", "Ab", "c", "b", "a", "^Core::View", "^"}));
}

TEST(AssistantEntries, EqualNameKindAndTypeIsADuplicateWhateverTheOtherTexts) {
  VAssistantEntries list(u"[", u"]", u"none");
  list.Add(Entry(u"true", u"k", u"t", u"true"));
  // The arguments run name, code, kind, type, so only the code and the last three texts differ
  // from the entry above.
  EXPECT_THROW(list.Add(std::make_unique<VAssistantEntry>(u"true", u"other", u"k", u"t", u"n", u"d", u"p")),
               VList::VDuplicateError);
  EXPECT_EQ(list.GetCount(), 1);
  // A different kind or type is another entry.
  list.Add(Entry(u"true", u"k", u"u"));
  list.Add(Entry(u"true", u"j", u"t"));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(U8(list.Prefix + list.Suffix + list.EmptyChoice), "[]none");
}

TEST(AssistantEntries, FindCodeIgnoresEveryBlankIndexOfNone) {
  VAssistantEntries list;
  EXPECT_EQ(list.FindCode(u"true"), -1);
  EXPECT_EQ(list.IndexOf(u"true"), -1);
  list.Add(Entry(u"true"));
  list.Add(Entry(u"Red,Green,Blue", u"", u"", u"Red,Green,Blue"));
  list.Add(Entry(u"Shown", u"", u"", u"Written"));
  // Positions depend on the sort order, so the result is compared with IndexOf and not with a
  // fixed number.
  EXPECT_EQ(list.FindCode(u" true "), list.IndexOf(u"true"));
  EXPECT_EQ(list.FindCode(u"Red, Green,  Blue"), list.IndexOf(u"Red,Green,Blue"));
  EXPECT_EQ(list.FindCode(u"Written"), list.IndexOf(u"Shown"));
  EXPECT_EQ(list.FindCode(u"Shown"), -1);
  EXPECT_EQ(list.IndexOf(u" true "), -1);
  EXPECT_EQ(list.IndexOf(u"Written"), -1);
}

TEST(AssistantEntries, AtOutsideTheListThrows) {
  VAssistantEntries list;
  list.Add(Entry(u"x"));
  EXPECT_EQ(U8(list.At(0)->Name), "x");
  EXPECT_THROW(list.At(1), VList::VInvalidIndex);
  EXPECT_THROW(list.At(-1), VList::VInvalidIndex);
}

TEST(AssistantEntries, SixTextsPreviewTheDescriptionCopiesBelongToNoList) {
  VAssistantEntry six(u"Accent", u"Application::Accent", u"const", u"color", u"", u"#FF8000FF");
  EXPECT_EQ(U8(six.Preview), "#FF8000FF");

  VAssistantEntries list;
  auto owned = Entry(u"held");
  // The raw pointer has to be taken before the move empties owned.
  VAssistantEntry* held = owned.get();
  list.Add(std::move(owned));
  VAssistantEntry copy(*held);
  EXPECT_EQ(copy.GetList(), nullptr);
  EXPECT_EQ(U8(copy.Name), "held");

  VAssistantEntry loose(u"loose", u"c", u"k", u"t", u"n", u"d", u"p");
  loose = *held;
  EXPECT_EQ(loose.GetList(), nullptr);
  EXPECT_EQ(U8(loose.Code + loose.Kind + loose.Preview), "held");
  *held = VAssistantEntry(u"held", u"new code", u"", u"", u"", u"d");
  // Assignment replaces the texts but not the membership. Name, kind and type are unchanged here,
  // so the entry's place in the order still holds.
  EXPECT_EQ(held->GetList(), &list);
  EXPECT_EQ(U8(list.At(0)->Code + list.At(0)->Preview), "new coded");
}

TEST(AssistantEntries, ListCopiesOwnTheirOwnEntries) {
  VAssistantEntries list(u"[", u"]", u"");
  list.Add(Entry(u"a"));
  list.Add(Entry(u"b"));
  VAssistantEntries copy(list);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_NE(copy.At(0), list.At(0));
  EXPECT_EQ(copy.At(0)->GetList(), &copy);
  EXPECT_EQ(U8(copy.Prefix + copy.Suffix), "[]");
  VAssistantEntries other;
  other.Add(Entry(u"z"));
  other = list;
  EXPECT_EQ(Names(&other), (std::vector<std::string>{"a", "b"}));
}

TEST(AssistantEntries, DeletedThroughTheBaseWithItsEntries) {
  // Deleting through VList needs its destructor to be virtual; otherwise the derived part would
  // not be destroyed properly.
  VList* list = new VAssistantEntries;
  static_cast<VAssistantEntries*>(list)->Add(Entry(u"a"));
  delete list;  // the leak check of the sanitizer sees an entry left behind
}

TEST(AssistantEntries, AFailedAddFreesTheNewListItWasFilling) {
  VProviderList list(nullptr);
  list.Add(u"a");
  EXPECT_THROW(list.Add(u"a"), VList::VDuplicateError);
  // No Release: the list dies here, with its entry.
}

TEST(AssistantEntries, EmptyProviderOffersNothing) {
  VAssistantEntries list;
  EXPECT_EQ(AssistantEmptyProvider(u"color", VPath(), nullptr, nullptr), nullptr);
  EXPECT_EQ(AssistantEmptyProvider(u"color", VPath(), nullptr, &list), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(AssistantsProject, ProviderTypeKeys) {
  // A leading ^ or section mark is kept and the rest is classified, blanks ignored. After ^ a name
  // that is no class, enum or set leaves the bare mark, as ^int32 gives ^; without ^ it stays as
  // written.
  const struct {
    const char16_t* type;
    const char* key;
  } cases[] = {
      {u" bool ", "bool"},
      {u"^int32", "^"},
      {u"^Core::View", "^object"},
      {u"Core :: View", "object"},
      {u"\u00A7Core::KeyCode", "\u00A7enum"},
      {u"Core::KeyCode", "enum"},
      {u"^Core::Layout", "^set"},
      {u"^ Core::KeyCode", "^enum"},
      {u"\u00A7color", "\u00A7color"},
      {u"\u00A7", "\u00A7"},
      {u"Resources::Bitmap.Format", "Resources::Bitmap.Format"},
      {u"Application::Accent", "Application::Accent"},
      {u"^Application::Accent", "^"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(GetProviderType(&shell, c.type)), c.key) << U8(c.type);
  // Without a project nothing is a class.
  EXPECT_EQ(U8(GetProviderType(nullptr, u"^Core::View")), "^");
}
