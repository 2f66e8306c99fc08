/*
 * Checks how the assistants turn paths, attributes and resource files into objects and display
 * texts. Two builders make attribute tags and font entities in memory, so the value and caption
 * tests need no project. The path and resource entry tests run on the project that the shared
 * fixture loads. The file tests put real files on disk, because the lookups decide by what exists
 * there. Expected values are compared as UTF-8 strings through U8.
 */
#include <filesystem>
#include <memory>

#include "../../foundation/tests/TempFolder.h"
#include "AssistantsTesting.h"
#include "assistants/AssistantLookups.h"
#include "foundation/VModule.h"

namespace {

// An attribute of a resource or a constant: values by name.
std::unique_ptr<VTag> Values(std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
  // The tag is always called Attr; a test that needs another name renames it after adding it to
  // its parent.
  auto tag = std::make_unique<VEntity>(u"Attr", IdRESI);
  for (const auto& [name, text] : values) tag->Add(new VValue(name, text, 0), nullptr);
  return tag;
}

// A font resource with the Default values given, an empty text leaving the
// attribute out.
std::unique_ptr<VEntity> Font(const char16_t* name, const char16_t* height, const char16_t* bold,
                              const char16_t* italic) {
  auto font = std::make_unique<VEntity>(u"Font", IdRESO);
  const std::pair<const char16_t*, const char16_t*> attributes[] = {
      {u"FontName", name}, {u"Height", height}, {u"Bold", bold}, {u"Italic", italic}};
  for (const auto& [attribute, text] : attributes) {
    // An empty text means that the attribute is missing, which is a different case from an
    // attribute whose Default is empty.
    if (!*text) continue;
    auto* item = new VEntity(attribute, IdRESI);
    item->Add(new VValue(AttrDefault, text, 0), nullptr);
    font->Add(item, nullptr);
  }
  return font;
}

}  // namespace

// Blanks are dropped even inside a name, so "Co re::Vi ew" gives the very same entity as
// "Core::View". A text of nothing but blanks therefore ends up like the empty text and gives null.
// A path that leads to no entity, such as SuperClass, gives null too.
TEST_F(AssistantsProject, EntityAtPathIgnoresBlanksAndFindsOnlyEntities) {
  VEntity* view = GetEntityAtPath(&storage, u"Core::View");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetEntityID(), IdCLAS);
  EXPECT_EQ(GetEntityAtPath(&storage, u" Core :: View "), view);
  EXPECT_EQ(GetEntityAtPath(&storage, u"Co re::Vi ew"), view);
  EXPECT_NE(GetEntityAtPath(&storage, u"Core::View.Bounds"), nullptr);
  EXPECT_EQ(GetEntityAtPath(&storage, u"Core::View.SuperClass"), nullptr);
  EXPECT_EQ(GetEntityAtPath(&storage, u"Missing::View"), nullptr);
  EXPECT_EQ(GetEntityAtPath(&storage, u""), nullptr);
  EXPECT_EQ(GetEntityAtPath(&storage, u"   "), nullptr);
}

// The lookup goes from the asked name to Default and then to the caller's fallback. With Default
// and German present, French gives "plain"; with German alone, asking for Default gives "fb". The
// blanks around "  plain  " are cut off, and a null tag is accepted and gives the fallback.
TEST(AssistantLookups, AttributeValueByNameElseDefaultElseFallback) {
  auto both = Values({{u"Default", u"  plain  "}, {u"German", u"deutsch"}});
  auto german = Values({{u"German", u"deutsch"}});
  EXPECT_EQ(U8(GetAttributeValue(both.get(), AttrDefault, u"fb")), "plain");
  EXPECT_EQ(U8(GetAttributeValue(both.get(), u"German", u"fb")), "deutsch");
  EXPECT_EQ(U8(GetAttributeValue(both.get(), u"French", u"fb")), "plain");
  EXPECT_EQ(U8(GetAttributeValue(german.get(), AttrDefault, u"fb")), "fb");
  EXPECT_EQ(U8(GetAttributeValue(nullptr, AttrDefault, u"fb")), "fb");
  // A child that is no value does not count.
  both->Add(new VAttribute(u"Italian", u"x"), nullptr);
  EXPECT_EQ(U8(GetAttributeValue(both.get(), u"Italian", u"fb")), "plain");
}

// The dollar stands for the program folder when the text has a slash or backslash and names an
// existing file. " $assistants_lookup/x.png " is trimmed and becomes the full path. A missing
// file, a folder, a text without separator and a text without dollar come back as written, apart
// from the trimmed blanks.
TEST(AssistantLookups, DollarValueWithASeparatorLiesBelowTheProgramFolder) {
  // The test files must lie below the folder of the running program, since that is where the
  // lookup searches; a temporary folder elsewhere would not be found.
  std::filesystem::path sub = std::filesystem::path(VModule::GetExePath().GetPath().ToUtf8()) / "assistants_lookup";
  std::filesystem::create_directories(sub / "folder");
  // The stream is a temporary, so the file is written and closed before the first lookup.
  std::ofstream(sub / "x.png") << "x";
  const std::string full = (sub / "x.png").string();
  const struct {
    const char16_t* text;
    std::string value;
  } cases[] = {
      {u" $assistants_lookup/x.png ", full},
      {u"$assistants_lookup\\x.png", full},
      {u"$assistants_lookup/missing.png", "$assistants_lookup/missing.png"},
      {u"$assistants_lookup/folder", "$assistants_lookup/folder"},
      {u" $assistants_lookup ", "$assistants_lookup"},
      {u"assistants_lookup/x.png", "assistants_lookup/x.png"},
  };
  for (const auto& c : cases) {
    auto tag = Values({{u"Default", c.text}});
    EXPECT_EQ(U8(GetAttributeValue(tag.get(), AttrDefault, u"")), c.value) << U8(c.text);
  }
  // The loop uses EXPECT, so a failed comparison still reaches this line and leaves nothing behind
  // in the program folder.
  std::filesystem::remove_all(sub);
}

// The unit's directory is searched before the project's folder. both.png exists in both and the
// one in Units wins, while project.png is found in the project folder. A name found in neither
// place comes back unchanged, as do the absolute path and the empty name.
TEST(AssistantLookups, ResourceFileBesideTheUnitThenTheProject) {
  TempFolder folder;
  // A folder with the name of a picture: it must not count as the file, so dir.png has to resolve
  // to the one in the project folder.
  folder.MakeFolder("Units/dir.png");
  folder.Write("Test.kvp", "$version 10.00\n\nunit Pictures\n{\n  attr Directory = .\\Units;\n}\n");
  folder.Write("Units/Pictures.kvu", "$version 10.00\n\nconst int32 N = 1;\n");
  for (const char* file : {"Units/both.png", "both.png", "project.png", "dir.png"}) folder.Write(file, "x");
  VLogSink sink;
  VStorage storage(&sink);
  ASSERT_EQ(storage.Load(VFile(folder.Text("Test.kvp"))), 1);
  VTag* unit = storage.GetTree()->Find(u"Pictures");
  ASSERT_NE(unit, nullptr);

  const struct {
    const char16_t* name;
    std::string file;
  } cases[] = {
      {u"both.png", folder.Path("Units/both.png")},
      {u"project.png", folder.Path("project.png")},
      {u"dir.png", folder.Path("dir.png")},
      {u"nowhere.png", "nowhere.png"},
      {u"/elsewhere/x.png", "/elsewhere/x.png"},
      {u"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(ResolveResourceFile(VFile(c.name), unit, &storage).GetPath()), c.file) << U8(c.name);
  // Without a unit the search starts at the project folder, so the same name now gives the other
  // file.
  EXPECT_EQ(U8(ResolveResourceFile(VFile(u"both.png"), nullptr, &storage).GetPath()), folder.Path("both.png"));
}

// The caption joins name, style and height, and a missing part leaves no gap: without a height the
// word pixel goes as well. The style words are compared exactly, so "True" is not bold and the
// second font is just Italic. The preview keeps the raw texts, one line for each of the four
// attributes, empty where one is missing.
TEST(AssistantLookups, FontCaptionAndPreview) {
  const struct {
    std::unique_ptr<VEntity> font;
    const char* caption;
    const char* preview;
  } cases[] = {
      {Font(u"Arial", u"16", u"true", u"false"), "Arial Bold 16 pixel", "Arial\n16\ntrue\nfalse\n"},
      {Font(u"Arial", u"16", u"True", u"true"), "Arial Italic 16 pixel", "Arial\n16\nTrue\ntrue\n"},
      {Font(u"Arial", u"", u"true", u""), "Arial Bold", "Arial\n\ntrue\n\n"},
      {Font(u"", u"", u"", u""), "", "\n\n\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U8(GetFontCaption(c.font.get())), c.caption);
    EXPECT_EQ(U8(GetFontPreview(c.font.get())), c.preview);
  }
}

TEST_F(AssistantsProject, ResourceEntryTextsOfBitmapsFontsAndOthers) {
  VTag* unit = storage.GetTree()->Find(u"Application");
  VString description, preview;
  VEntity* logo = GetEntityAtPath(&storage, u"Application::Logo");
  GetResourceEntryTexts(&storage, logo, unit, u"Resources::Bitmap", &description, &preview);
  EXPECT_EQ(U8(description), "logo.png");
  // The three lines are the format, the resolved file and the frame size. The description above
  // keeps the bare file name.
  EXPECT_EQ(U8(preview), "Native\n" + U8(FixtureFolder()) + "/logo.png\n<10,20>");

  VEntity* heading = GetEntityAtPath(&storage, u"Application::Heading");
  GetResourceEntryTexts(&storage, heading, unit, u"Resources::Font", &description, &preview);
  EXPECT_EQ(U8(description), "Arial Bold 16 pixel");
  // The entry's preview has a fifth line, "1.0", behind the four that GetFontPreview gives.
  EXPECT_EQ(U8(preview), "Arial\n16\ntrue\nfalse\n1.0");

  // The class text is compared as given.
  GetResourceEntryTexts(&storage, heading, unit, u"Resources :: Font", &description, &preview);
  // Both strings still held the texts of the call before, so this also shows that an unmatched
  // class clears them.
  EXPECT_EQ(U8(description + preview), "");

  // A frame size that is no point leaves the third line empty.
  auto bitmap = std::make_unique<VEntity>(u"Odd", IdRESO);
  bitmap->Add(Values({{u"Default", u"none.png"}}).release(), nullptr);
  // The rename must follow its Add directly, because GetLast gives the newest child.
  bitmap->GetLast()->SetName(u"FileName");
  bitmap->Add(Values({{u"Default", u"<10;20>"}}).release(), nullptr);
  bitmap->GetLast()->SetName(u"FrameSize");
  GetResourceEntryTexts(&storage, bitmap.get(), nullptr, u"Resources::Bitmap", &description, &preview);
  EXPECT_EQ(U8(description), "none.png");
  // There is no format attribute, so the first line is empty as well, and the file that is not
  // found keeps its plain name.
  EXPECT_EQ(U8(preview), "\nnone.png\n");
}
