/*
 * Loads a complete project from a copy of the fixture folders and checks the resulting model, the
 * messages and the modified state. Load reads the units first and then brings old content up to
 * date, which rewrites resource references and adds the units they now point to. The tests look at
 * the result through paths, mostly with the helper Value, and at the messages in the order they
 * were given. Two tests change files before loading; the last one changes a file after it, to
 * follow a unit from the warning to its reload.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../../foundation/tests/TempFolder.h"
#include "StorageTesting.h"

namespace {

// The fixture's project and program folders, copied so that tests may change them.
struct FixtureProject : ::testing::Test {
  TempFolder temp;
  VLogSink sink;
  TestStorage storage{&sink};

  void SetUp() override {
    // The copy has to be made before a test calls Load or replaces files, and it keeps the shared
    // fixture unchanged.
    std::filesystem::copy(KORVANE_MODEL_FIXTURES, temp.Path(), std::filesystem::copy_options::recursive);
    storage.program = temp.Text("Program");
  }
  VString ProjectFile() const { return temp.Text("Project/App.kvp"); }
  // Gives the text behind a path, whichever of the three kinds of tag holds it. A path that leads
  // nowhere gives null, which fails each cast and ends at "<missing>", so a wrong path shows as a
  // failed comparison and not as a crash.
  VString Value(const char16_t* path) const {
    VTag* tag = storage.FindTag(path);
    if (auto* attribute = dynamic_cast<VAttribute*>(tag)) return attribute->GetValue();
    if (auto* value = dynamic_cast<VValue*>(tag)) return value->GetValue();
    if (auto* logic = dynamic_cast<VLogic*>(tag)) return logic->GetText();
    return u"<missing>";
  }
};

TEST_F(FixtureProject, LoadsEveryUnitAndBringsTheContentUpToDate) {
  ASSERT_EQ(storage.Load(ProjectFile()), 1);
  const std::vector<std::string> expected = {
      "Information: Loading project 'App.kvp' ...",
      "Success: Done.",
      "Information: The project content has been updated to the current version. All references to the original "
      "'Steel' resources refer now to the new unit 'Steel'.",
      "Information: Adding the unit 'Steel' to the project due to dependencies from recently updated project content. "
      "@ Steel",
      "Information: The project content has been updated to the current version. The project contained references to "
      "font and bitmap resources, which now are found in the unit 'OldResources'. All affected references have be "
      "adapted.",
      "Information: Adding the unit 'OldResources' to the project due to dependencies from recently updated project "
      "content. @ OldResources",
  };
  // The order matters: "Done." closes the reading, and the update follows, with each rewrite
  // reported before the unit it adds.
  EXPECT_EQ(Messages(sink, true), expected);

  // The last two come from the update and stand behind the units that were loaded.
  EXPECT_EQ(storage.GetUnits(), VStringVector(u"Core", u"Application", u"Helpers", u"Library", u"Steel", u"OldResources"));
  EXPECT_EQ(storage.GetProfiles(), VStringVector(u"Win32"));
  EXPECT_EQ(storage.GetLanguages(), VStringVector(u"German"));
  EXPECT_EQ(storage.GetStyles(), VStringVector(u"Dark"));
  EXPECT_EQ(storage.GetPlatformOfProfile(u"Win32"), VString(u"Ombrel.Win32.RGBA8888"));
  // UTF-8 after a byte-order mark, and the ANSI form with its escapes.
  EXPECT_EQ(storage.GetDescription(u"Helpers"), VString(u"Helpers f\u00fcr alle"));
  EXPECT_EQ(storage.GetDescription(u"Helpers::Helper"), VString(u"Helpers for Gr\u00fc\u00dfe"));

  // "$WEVRA\core" written where case does not count.
  EXPECT_EQ(storage.GetUnitFile(u"Core"), VFile(temp.Text("Program/Wevra/Core/Core.kvu")));
  EXPECT_EQ(storage.IsWevraMember(u"Core::View"), 1);
  EXPECT_EQ(storage.IsWevraMember(u"Application::MainView"), 0);
  EXPECT_EQ(Value(u"Application::Split"), VString(u"true"));
  EXPECT_EQ(Value(u"Helpers::Split"), VString(u"false"));
  EXPECT_EQ(storage.IsUnitOldVersion(u"Helpers"), 0);
  EXPECT_EQ(storage.GetTree()->GetOldVersion(), 0);
  // The unit itself keeps 1 here although IsUnitOldVersion answers 0 for it, so the two cannot be
  // used in place of each other.
  EXPECT_EQ(static_cast<VUnitEntity*>(storage.FindTag(u"Helpers"))->GetOldVersion(), 1);
  EXPECT_TRUE(storage.FindTag(u"Core::View.Bounds"));
  EXPECT_TRUE(storage.FindTag(u"Application::MainView.OnClick"));
  for (const char16_t* path : {u"Library::Pi", u"Library::GreetingWin", u"Library::Colors.Green", u"Library::Flags",
                               u"Library::Big.Kerning", u"Library::LogoWin", u"Library::TickerWin",
                               u"Library::CopyBuffer", u"Library::Info", u"Win32.Hint", u"Frame"})
    EXPECT_TRUE(storage.FindTag(path)) << VString(path).ToUtf8();

  // The standard methods became inherited ones.
  auto* init = dynamic_cast<VEntity*>(storage.FindTag(u"Application::Application.Init"));
  // Stops the test here if the method is missing, since the next lines dereference it.
  ASSERT_TRUE(init);
  EXPECT_TRUE(init->GetMemberFlags() & VEntity::Inherited);
  // An inherited method keeps no arguments and no return type of its own.
  EXPECT_EQ(VEntity::FindNext(init, IdARGU, nullptr), nullptr);
  EXPECT_EQ(init->Find(AttrReturnType), nullptr);

  // The references moved to their new units, which were added below the bricks.
  EXPECT_NE(Value(u"Application::Application.Init.Body").Find(VString(u"trace OldResources::KeyTab;")), -1);
  // References are rewritten within quoted strings too, and, as CopyBuffer shows below, within
  // comments in a body.
  EXPECT_EQ(Value(u"Application::MainView.Caption.Default"), VString(u"\"Steel::Button\""));
  EXPECT_EQ(Value(u"Library::Ticker.Font.Default"), VString(u"OldResources::FontArial12"));
  EXPECT_EQ(Value(u"Library::CopyBuffer.Body"), VString(u"memcpy( dst, src, size );\n/* OldResources::KeyEnter */"));
  // Not each name that begins with "Resources::" moves: the resource class stays as it was.
  EXPECT_EQ(Value(u"Library::Logo.ResourceClass"), VString(u"Resources::Bitmap"));
  EXPECT_EQ(Value(u"Steel::Directory"), VString(u"$Wevra\\Steel"));
  EXPECT_EQ(Value(u"Steel::Brick"), VString(u"<20,140,170,180>"));
  EXPECT_EQ(Value(u"OldResources::Directory"), VString(u"$Wevra\\"));
  // Begins at 180, where Steel's brick ends, with the same left and right edges, so the added
  // bricks stack without overlapping.
  EXPECT_EQ(Value(u"OldResources::Brick"), VString(u"<20,180,170,220>"));
  EXPECT_TRUE(storage.FindTag(u"OldResources::OldResource"));
  // The rewrite changed Application, so it must be saved; Core had nothing to rewrite and stays
  // unmodified.
  EXPECT_EQ(storage.IsUnitModified(u"Application"), 1);
  EXPECT_EQ(storage.IsUnitModified(u"Core"), 0);
  EXPECT_EQ(storage.IsProjectModified(), 1);
}

TEST_F(FixtureProject, TheAddedSteelUnitTakesTheOldResourcesRewriteToo) {
  // Steel joins the project only during the update. Its file holds an old reference itself, which
  // can be rewritten only if the second rewrite also covers units added by the first.
  temp.Write("Program/Wevra/Steel/Steel.kvu",
             "$version 10.00\r\n\r\nclass SteelResource\r\n{\r\n  var int32 Size = Resources::KeyTab;\r\n}\r\n");
  ASSERT_EQ(storage.Load(ProjectFile()), 1);
  EXPECT_EQ(Value(u"Steel::SteelResource.Size.Default"), VString(u"OldResources::KeyTab"));
  // Modified by the rewrite alone, although it was read from disk during this very load.
  EXPECT_EQ(storage.IsUnitModified(u"Steel"), 1);
}

TEST_F(FixtureProject, AMissingMemberFileFailsItsUnitOnly) {
  std::filesystem::remove(temp.Path("Project/Application.kvu/MainView.kvui"));
  // Load still reports success: a unit that fails does not fail the project.
  ASSERT_EQ(storage.Load(ProjectFile()), 1);
  const std::vector<std::string> log = Messages(sink, true);
  // The indices below reach up to 4, so a shorter log has to stop the test first.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "Information: Loading project 'App.kvp' ...");
  EXPECT_EQ(log[2], "Fatal error: The loading of the unit 'Application' is failed. @ Application");
  // No "Done.", but the other units are brought up to date all the same.
  EXPECT_EQ(log[4].find("Information: Adding the unit 'OldResources'"), 0u);
  EXPECT_EQ(storage.IsUnitLoaded(u"Application"), 0);
  EXPECT_EQ(storage.IsUnitLoaded(u"Helpers"), 1);
  // The failed unit is left without any entity, not with the part that could be read.
  EXPECT_EQ(VEntity::FindNext(storage.FindTag(u"Application"), 0, nullptr), nullptr);
}

TEST_F(FixtureProject, TouchingAUnitFileWarnsOnceUntilReloaded) {
  ASSERT_EQ(storage.Load(ProjectFile()), 1);
  storage.UpdateUnits();
  // Drops the messages of the load, so that the comparison below sees just what the passes after
  // the change add.
  sink.Clear(0);
  temp.Write("Project/Units/Helpers.kvu", "$version 10.00\r\n\r\nclass Other\r\n{\r\n  var int32 X = 0;\r\n}\r\n");
  // Moves the date on by five seconds, because the rewrite alone might not differ from the
  // recorded date at its resolution.
  std::filesystem::last_write_time(temp.Path("Project/Units/Helpers.kvu"),
                                   std::filesystem::last_write_time(temp.Path("Project/Units/Helpers.kvu")) +
                                       std::chrono::seconds(5));
  storage.UpdateUnits();
  // The second pass meets the same change again and must not repeat the warning.
  storage.UpdateUnits();
  EXPECT_EQ(Messages(sink, true),
            (std::vector<std::string>{"Warning: The unit 'Helpers' has been changed outside Korvane. If you wish to "
                                      "reload this unit please double click on this message. @ Helpers"}));
  EXPECT_EQ(storage.IsUnitModified(u"Helpers"), 1);
  EXPECT_NE(storage.IsUnitFileModified(u"Helpers"), 0);
  EXPECT_EQ(storage.LoadUnit(u"Helpers"), 1);
  EXPECT_EQ(storage.IsUnitModified(u"Helpers"), 0);
  EXPECT_EQ(storage.IsUnitFileModified(u"Helpers"), 0);
  EXPECT_TRUE(storage.FindTag(u"Helpers::Other"));
  // The reload replaces the content instead of merging it: Other has come and Helper is gone.
  EXPECT_FALSE(storage.FindTag(u"Helpers::Helper"));
  // The reload takes the warning away, and no new one comes.
  storage.UpdateUnits();
  EXPECT_EQ(sink.GetCount(0), 0);
}

}  // namespace
