/*
 * Checks the lists of types a declaration may use: built-in words, and the classes, enumerations
 * and sets of the project, plain and as "^" references. AssistantTypeProvider joins all of these
 * in a fixed order, AssistantConstTypeProvider only those a constant can have, and smaller
 * providers give a single group. Several can fill the same list, which refuses a name it already
 * holds.
 */
#include <algorithm>
#include <memory>

#include "AssistantsTesting.h"

namespace {

using Entries = std::unique_ptr<VAssistantEntries>;

// The 21 words in the order the list shows them. They are sorted as text, which puts "int16"
// before "int8".
const std::vector<std::string> kShownBuiltIn = {
    "bool",   "char",  "class", "color", "float",  "handle", "int16", "int32",  "int64",  "int8",  "language",
    "object", "point", "rect",  "slot",  "string", "styles", "uint16", "uint32", "uint64", "uint8"};

// Gives the position, so that tests can compare the order of two names, or -1 when the name is
// missing.
int Find(const std::vector<std::string>& names, const std::string& name) {
  auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

}  // namespace

TEST(TypeProviders, WithoutProjectTypesOnlyTheBuiltInWords) {
  Entries types(AssistantTypeProvider(u"Type", VPath(), nullptr, nullptr));
  std::vector<std::string> names = Names(types.get());
  // 21 words, each plain and as a reference: 42.
  ASSERT_EQ(names.size(), 42u);
  std::vector<std::string> expected = kShownBuiltIn;
  // All references follow after the last plain word instead of each standing beside its own.
  for (const std::string& word : kShownBuiltIn) expected.push_back("^" + word);
  EXPECT_EQ(names, expected);

  Entries constTypes(AssistantConstTypeProvider(u"ConstantType", VPath(), nullptr, nullptr));
  // 17 words: the 21 without class, handle, object and slot. References are left out too.
  EXPECT_EQ(Names(constTypes.get()),
            (std::vector<std::string>{"bool", "char", "color", "float", "int16", "int32", "int64", "int8", "language",
                                      "point", "rect", "string", "styles", "uint16", "uint32", "uint64", "uint8"}));
}

TEST_F(AssistantsProject, ClassesOfTheProjectButNotTheFrameworksInternalOnes) {
  Entries classes(AssistantClassProvider(u"SuperClass", VPath(), &shell, nullptr));
  // Core::Internal is the class that must be missing here.
  EXPECT_EQ(Names(classes.get()),
            (std::vector<std::string>{"Application::Application", "Application::Dialog", "Application::Helper",
                                      "Core::Root", "Core::View", "Effects::Fader", "Graphics::AttrSet",
                                      "Resources::Bitmap", "Resources::Font", "Widgets::Knob", "Widgets::Panel"}));
  // Index 4 is Core::View in the list above; Type repeats the path of the class.
  EXPECT_EQ(U8(classes->At(4)->Kind + u"|" + classes->At(4)->Type), "class|Core::View");

  Entries references(AddClassReferenceTypes(u"", VPath(), &shell, nullptr));
  std::vector<std::string> names = Names(references.get());
  EXPECT_GE(Find(names, "^Application::Helper"), 0);
  EXPECT_EQ(Find(names, "^Core::Internal"), -1);
  // Code has the caret because it is inserted as written, while Type names the class without it.
  EXPECT_EQ(U8(references->At(0)->Code + u"|" + references->At(0)->Type), "^Application::Application|Application::Application");

  // Enumerations and sets are offered whatever their description.
  Entries enums(AssistantEnumProvider(u"", VPath(), &shell, nullptr));
  ASSERT_EQ(enums->GetCount(), 1);
  EXPECT_EQ(U8(enums->At(0)->Name + u"|" + enums->At(0)->Kind + u"|" + enums->At(0)->Type),
            "Core::KeyCode|enum|Core::KeyCode");
  Entries sets(AddSetReferenceTypes(u"", VPath(), &shell, nullptr));
  ASSERT_EQ(sets->GetCount(), 2);
  EXPECT_EQ(U8(sets->At(1)->Name + u"|" + sets->At(1)->Kind), "^Core::Layout|set");
}

TEST_F(AssistantsProject, TypeListOrdersWordsClassesEnumerationsSetsThenReferences) {
  Entries types(AssistantTypeProvider(u"Type", VPath(), &shell, nullptr));
  std::vector<std::string> names = Names(types.get());
  // The project adds 11 classes, 1 enumeration and 2 sets, 14 in all, again both plain and as
  // references: 42 + 28 = 70.
  EXPECT_EQ(names.size(), 42u + 2 * 14);
  EXPECT_EQ(Find(names, "bool"), 0);
  // From here on, each check takes one name from either side of a border between groups, so moving
  // a whole group makes one of them fail.
  EXPECT_LT(Find(names, "uint8"), Find(names, "Application::Application"));
  EXPECT_LT(Find(names, "Resources::Font"), Find(names, "Core::KeyCode"));
  EXPECT_LT(Find(names, "Core::KeyCode"), Find(names, "Core::Layout"));
  EXPECT_LT(Find(names, "Core::Layout"), Find(names, "^bool"));
  EXPECT_LT(Find(names, "^uint8"), Find(names, "^Core::View"));
  EXPECT_LT(Find(names, "^Resources::Font"), Find(names, "^Core::KeyCode"));
  EXPECT_EQ(names.back(), "^Core::Layout");
  EXPECT_EQ(U8(types->At(Find(names, "^Core::View"))->Kind), "class");
  EXPECT_EQ(Find(names, "Core::Internal"), -1);

  Entries constTypes(AssistantConstTypeProvider(u"ConstantType", VPath(), &shell, nullptr));
  std::vector<std::string> constNames = Names(constTypes.get());
  // The 17 words plus the enumeration and the two sets; classes cannot be the type of a constant.
  EXPECT_EQ(constNames.size(), 17u + 3);
  for (const char* missing : {"object", "handle", "slot", "class", "Core::View"})
    EXPECT_EQ(Find(constNames, missing), -1) << missing;
  // No reference of any kind may appear among them.
  EXPECT_EQ(std::count_if(constNames.begin(), constNames.end(), [](const std::string& n) { return n[0] == '^'; }),
            0);
  EXPECT_EQ(constNames.back(), "Core::Layout");
}

TEST_F(AssistantsProject, TypesAddedTwiceAreRefused) {
  VAssistantEntries list;
  // The result is not kept because it is the given list, which lives on the stack and must not be
  // deleted.
  AssistantClassProvider(u"", VPath(), &shell, &list);
  // The words go in; the classes are already there.
  EXPECT_THROW(AssistantTypeProvider(u"", VPath(), &shell, &list), VList::VDuplicateError);
  // Fails at once, since this provider adds nothing but classes that are already listed.
  EXPECT_THROW(AssistantClassProvider(u"", VPath(), &shell, &list), VList::VDuplicateError);
}
