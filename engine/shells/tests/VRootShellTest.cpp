/*
 * Exercises VRootShell as the top of the shell tree over a project: selection of profile, language
 * and styles, validation of profile attributes, and the naming, pasting, removal and file import
 * of units. Most tests fill the storage first and then call Open, since the shell picks its
 * selection and validates the profiles when it is created. Changes go through Cmd, where 1 means
 * done, and Undo and Redo replay them. Results are read from the storage, from the log sink, or
 * from the journal of an attached panel.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "ShellTesting.h"
#include "foundation/VModule.h"
#include "foundation/VStream.h"
#include "model/Model.h"
#include "model/VWriter.h"

namespace {

// Opens the protected operations that the session and the commands use.
class Root : public VRootShell {
public:
  using VRootShell::VRootShell;
  using VRootShell::CanRenameMemberTo;
  using VRootShell::NewMemberFromFile;
  using VRootShell::SelectLanguage;
  using VRootShell::ValidateProfile;
};

// A command that inserts a new, empty profile without asking for anything. The name is held as a
// pointer and not copied, so the text has to outlive the command, as a string literal does.
class InsertProfile : public VMembersEnumIfc::VInsertMember {
public:
  explicit InsertProfile(const char16_t* name) : VInsertMember(-1), name_(name) {}

protected:
  VEntity* NewMember(VMembersEnumIfc*) override { return new VEntity(name_, IdPROF); }

private:
  const char16_t* name_;
};

VEntity* Add(VStorage& storage, const char16_t* name, int kind,
             std::initializer_list<std::pair<VString, VString>> attrs = {}) {
  return AddEntity(storage.GetTree(), name, kind, attrs);
}

std::string Attr(const VTag* profile, const char16_t* name) {
  auto* a = dynamic_cast<VTypedAttribute*>(profile->Find(name));
  return a ? Text(a->GetValue()) + "|" + Text(a->GetType()) : "<none>";
}

// Members are destroyed in reverse order, so root, declared last, goes before the panel, storage
// and sink it works with.
struct RootShell : ::testing::Test {
  VLogSink sink;
  VStorage storage{&sink};
  Journal journal;
  Panel panel{journal, "panel"};
  std::unique_ptr<Root> root;

  // Kept apart from the fixture's construction so that a test can prepare the storage first.
  // Attaching the panel may already write to the journal, so it is cleared to leave only what the
  // test itself causes.
  void Open() {
    root = std::make_unique<Root>(&storage, &sink);
    root->GetMainShell()->Attach(&panel);
    journal.clear();
  }
  void TearDown() override {
    if (root) root->GetMainShell()->Detach(&panel);
  }
};

TEST_F(RootShell, TheComposerIsTheFirstHandler) {
  Open();
  EXPECT_EQ(root->GetFirst(), root->GetMainShell());
  EXPECT_NE(dynamic_cast<VComposerShell*>(root->GetMainShell()), nullptr);
}

TEST_F(RootShell, TheFirstProfileInsertedBecomesCurrent) {
  Open();
  EXPECT_EQ(root->GetProfile().Length(), 0);
  ASSERT_EQ(root->Cmd(new InsertProfile(u"Linux")), 1);
  EXPECT_EQ(root->GetProfile(), VString(u"Linux"));
  // Shells below the root have to hear of the new profile, not just find it when they ask.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "panel: profile Linux"), journal.end());
  // The new profile has been brought in line with the defaults.
  EXPECT_EQ(Attr(storage.GetTree()->Find(u"Linux"), u"Verbose"), "false|Verbose");
}

TEST_F(RootShell, RemovingTheCurrentLanguagePicksTheNextOne) {
  Add(storage, u"En", IdLANG);
  Add(storage, u"Default", IdLANG);
  Add(storage, u"De", IdLANG);
  Open();
  // Default is chosen by its name, although En comes first in the project.
  EXPECT_EQ(root->GetLanguage(), VString(u"Default"));
  root->SelectLanguage(VString(u"De"));
  ASSERT_EQ(root->Cmd(new VMembersEnumIfc::VRemoveMember(u"De")), 1);
  EXPECT_EQ(root->GetLanguage(), VString(u"Default"));
  ASSERT_EQ(root->Cmd(new VMembersEnumIfc::VRemoveMember(u"Default")), 1);
  // With Default gone the choice falls to a language that is left, and after the last one the name
  // is empty.
  EXPECT_EQ(root->GetLanguage(), VString(u"En"));
  ASSERT_EQ(root->Cmd(new VMembersEnumIfc::VRemoveMember(u"En")), 1);
  EXPECT_EQ(root->GetLanguage().Length(), 0);
  // A language of a name that is none falls back to the default.
  root->Undo();
  root->SelectLanguage(VString(u"Nothing"));
  // The undo brought back En alone, so the fallback is En here and not a language named Default.
  EXPECT_EQ(root->GetLanguage(), VString(u"En"));
}

TEST_F(RootShell, StylesInAnotherOrderBroadcastNothing) {
  Add(storage, u"Dark", IdSTYL);
  Add(storage, u"Big", IdSTYL);
  Add(storage, u"Lang", IdLANG);
  Open();
  // Lang is dropped because it is a language and not a style. The rest is put in the project's
  // order, Dark before Big, and the repeated Big is kept: three entries.
  root->SelectStyles(VStringVector(VString(u"Big"), VString(u"Dark"), VString(u"Lang"), VString(u"Big")));
  EXPECT_EQ(Text(root->GetStyles().CommaList(1)), Text(VStringVector(VString(u"Dark"), VString(u"Big"),
                                                                     VString(u"Big")).CommaList(1)));
  journal.clear();
  // The same three styles in another order come out as the same list after sorting, so there is no
  // change to announce.
  root->SelectStyles(VStringVector(VString(u"Big"), VString(u"Big"), VString(u"Dark")));
  EXPECT_TRUE(journal.empty());
  ASSERT_EQ(root->Cmd(new VMembersEnumIfc::VRemoveMember(u"Dark")), 1);
  // Removing Dark takes it out of the selection too; the two entries left are both Big.
  EXPECT_EQ(root->GetStyles().GetSize(), 2);
}

TEST_F(RootShell, ProfilesWithoutAPackageGetTheBuiltInDefaults) {
  // "A/B" is not a dotted package name, so no configuration is found for it and the built-in
  // defaults apply. The attribute itself is left as it was, since it is not a typed one.
  VEntity* profile = Add(storage, u"P", IdPROF, {{u"PlatformPackage", u"A/B"}});
  profile->Add(new VTypedAttribute(u"Unknown", u"1", u"Unknown"), nullptr);
  Open();
  EXPECT_EQ(Attr(profile, u"Verbose"), "false|Verbose");
  EXPECT_EQ(Attr(profile, u"Obfuscation"), "true|Obfuscation");
  EXPECT_EQ(Attr(profile, u"ScreenSize"), "<720, 576>|ScreenSize");
  // An empty type after the bar: this value is filled in like the others but carries no attribute
  // type.
  EXPECT_EQ(Attr(profile, u"ScreenOrientation"), "Normal|");
  EXPECT_EQ(Attr(profile, u"Unknown"), "<none>");
  EXPECT_EQ(VTypedAttribute::FindNext(profile, nullptr) != nullptr, true);
  int typed = 0;
  for (auto* a = VTypedAttribute::FindNext(profile, nullptr); a; a = VTypedAttribute::FindNext(profile, a)) ++typed;
  // Fixes the size of the built-in set after Unknown was removed. A default added or dropped in
  // the shell changes this number.
  EXPECT_EQ(typed, 22);
  EXPECT_EQ(Text(VAttribute::Attribute(profile, u"PlatformPackage", u"")), "A/B");
}

TEST_F(RootShell, PackageNamesThatLeaveThePackageFolderFindNoConfiguration) {
  const std::filesystem::path platforms(VModule::GetMainPath().GetPath().ToUtf8());
  std::filesystem::create_directories(platforms / "RootShellTest" / "B" / "C");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the search reads the folders.
  std::ofstream(platforms / "RootShellTest" / "profile.cfg") << "$version 1.0\n";
  std::ofstream(platforms / "profile.cfg") << "$version 1.0\n";
  // The search climbs from the innermost folder: "RootShellTest.B.C" has no configuration in C or
  // B and ends at this file. Blanks around a name are ignored, while empty parts and slashes make
  // it invalid.
  const VString found = VString::FromUtf8((platforms / "RootShellTest" / "profile.cfg").string());
  struct Case {
    const char16_t* package;
    bool found;
  } cases[] = {{u"RootShellTest.B.C", true}, {u" RootShellTest ", true}, {u"RootShellTest.B", true},
               {u".RootShellTest", false},   {u"RootShellTest..B", false}, {u"RootShellTest.", false},
               {u"RootShellTest/B", false},  {u"RootShellTest\\B", false}, {u"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(VRootShell::FindProfileConfig(c.package) == found, c.found) << Text(c.package);
  // The "Platforms" folder itself is the last one probed.
  EXPECT_EQ(VRootShell::FindProfileConfig(u"NoSuchPackage").GetPath().Length(), 0);
  // The checks above are EXPECTs, which do not leave the test, so this cleanup also runs after a
  // failed one.
  std::filesystem::remove(platforms / "profile.cfg");
  std::filesystem::remove_all(platforms / "RootShellTest");
}

TEST_F(RootShell, TheConfigurationDecidesUserAndSystemAttributes) {
  const std::filesystem::path folder =
      std::filesystem::path(VModule::GetMainPath().GetPath().ToUtf8()) / "RootShellConfig";
  std::filesystem::create_directories(folder / "B");
  // The file lies in the parent of the package's folder B, so it also has to be found by climbing.
  // Strange is an attribute name the shell does not know.
  std::ofstream(folder / "profile.cfg")
      << "$version 1.0\nprofile\n{\n  usr_attr ApplicationTitle = Demo;\n  usr_attr OutputPrefix = kv;\n"
         "  sys_attr Is64BitCPU = true;\n  usr_attr Strange = 1;\n}\n";
  VEntity* profile = Add(storage, u"P", IdPROF, {{u"PlatformPackage", u"RootShellConfig.B"}});
  profile->Add(new VTypedAttribute(u"ApplicationTitle", u"  ", u"ApplicationTitle"), nullptr);
  profile->Add(new VTypedAttribute(u"OutputPrefix", u"mine", u"OutputPrefix"), nullptr);
  profile->Add(new VTypedAttribute(u"Is64BitCPU", u"false", u"Is64BitCPU"), nullptr);
  Open();
  // The profile was validated inside Open, so the folder is no longer needed and goes before any
  // check can fail.
  std::filesystem::remove_all(folder);
  // Four rules in a row: a blank user value takes the configured one, a user value that is set
  // wins, a system value overrides the profile's own and loses its type, and an unknown name is
  // not taken over. Verbose, which the file does not mention, keeps its built-in default.
  EXPECT_EQ(Attr(profile, u"ApplicationTitle"), "Demo|ApplicationTitle");
  EXPECT_EQ(Attr(profile, u"OutputPrefix"), "mine|OutputPrefix");
  EXPECT_EQ(Attr(profile, u"Is64BitCPU"), "true|");
  EXPECT_EQ(Attr(profile, u"Strange"), "<none>");
  EXPECT_EQ(Attr(profile, u"Verbose"), "false|Verbose");
}

TEST_F(RootShell, ChangingTheOutputDirectoryStopsTheCleaning) {
  VEntity* profile = Add(storage, u"P", IdPROF);
  Open();
  // Set directly and not by a command, so the undo steps below cover only the two directory
  // changes.
  static_cast<VAttribute*>(profile->Find(u"CleanOutputDirectories"))->SetValue(u"true");
  ASSERT_EQ(root->Cmd(new VAttrsEnumIfc::VChangeValue(u"P", VAttrName(u"OutputDirectory"), u"out")), 1);
  EXPECT_EQ(Attr(profile, u"CleanOutputDirectories"), "false|CleanOutputDirectories");
  ASSERT_EQ(sink.GetCount(0), 1);
  VLogItem* item = sink.At(0, 0);
  EXPECT_EQ(item->GetMsg(), VRootShell::MsgOutputAttrModified.Format(u"OutputDirectory"));
  auto* locator = dynamic_cast<VPathLocator*>(item->GetLocator());
  ASSERT_NE(locator, nullptr);
  // The message has to lead to the attribute that was switched off, not to the one the user
  // edited.
  EXPECT_EQ(locator->GetPath(), profile->Find(u"CleanOutputDirectories")->GetPath());
  ASSERT_EQ(root->Cmd(new VAttrsEnumIfc::VChangeValue(u"P", VAttrName(u"OutputDirectory"), u"other")), 1);
  // Cleaning is already off at the second change, so nothing is switched and no second message
  // appears.
  EXPECT_EQ(sink.GetCount(0), 1);
  // The undo of the change that turned the cleaning off turns it on again,
  // for the folder it was on for; the redo turns it off again.
  root->Undo();
  // The first undo takes back only "other", which had not touched the cleaning.
  EXPECT_EQ(Attr(profile, u"CleanOutputDirectories"), "false|CleanOutputDirectories");
  root->Undo();
  EXPECT_EQ(Attr(profile, u"CleanOutputDirectories"), "true|CleanOutputDirectories");
  root->Redo();
  EXPECT_EQ(Attr(profile, u"CleanOutputDirectories"), "false|CleanOutputDirectories");
}

// The project text as a save writes it.
std::string ProjectText(VStorage& storage) {
  VMemoryStream text(4096);
  VWriter writer(&text, nullptr);
  writer.WriteVersion();
  writer.Write(storage.GetTree());
  // Writing leaves the position at the end of the text, so it has to go back before the text is
  // read.
  text.SetPosition(0);
  return Text(text.ReadString());
}

// A package change validates the profile against the new package, which
// drops the values the package does not declare; one undo must give back
// every attribute with its value and its place, as the Inspector's edit
// found them.
TEST(RootShellPackage, UndoingAPackageChangeGivesBackTheSameProjectText) {
  struct Case {
    const char* what;
    // A factory, because the command has to be a new object for each run.
    std::function<VCmd*()> make;
  };
  const Case cases[] = {
      {"another package",
       [] { return new VAttrsEnumIfc::VChangeValue(VAttrName(AttrPlatform), u"Test.Linux.Index8"); }},
      {"no package", [] { return new VAttrsEnumIfc::VRestoreValue(VAttrName(AttrPlatform)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VLogSink sink;
    VStorage storage{&sink};
    ASSERT_EQ(storage.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
    VTag* profile = storage.FindTag(VPath(u"Demo"));
    ASSERT_NE(profile, nullptr);
    // Gives the profile a value the new package does not declare. It is set before the snapshot
    // and outside the undo history, so undo has to restore it and not remove it.
    static_cast<VAttribute*>(profile->Find(AttrBitmapsMode))->SetValue(u"DirectAccess");
    Root root(&storage, &sink);
    VSelectShell select;
    VAttrShell inspector;
    // The inspector hangs below the selection shell and the selection shell below the root, so the
    // edit passes up this chain and ends in the root's undo history.
    root.Attach(&select);
    select.Attach(&inspector);
    select.Select(u"Demo", 0);

    const std::string before = ProjectText(storage);
    ASSERT_NE(before.find("ModeOfBitmapResources = DirectAccess"), std::string::npos);
    ASSERT_EQ(inspector.Cmd(c.make()), 1) << ::testing::PrintToString(Messages(sink));
    const std::string after = ProjectText(storage);
    // The validation did drop the user's value.
    EXPECT_EQ(after.find("DirectAccess"), std::string::npos);
    // Runs undo, redo, undo. The second undo shows that the redo recorded the dropped attributes
    // again.
    for (int cycle = 0; cycle < 2; ++cycle) {
      root.Undo();
      EXPECT_EQ(ProjectText(storage), before) << "undo " << cycle;
      if (cycle == 1) break;
      root.Redo();
      EXPECT_EQ(ProjectText(storage), after) << "redo " << cycle;
    }
    // Detached from the bottom up, before the local shells are destroyed.
    select.Detach(&inspector);
    root.Detach(&select);
  }
}

TEST_F(RootShell, DroppedUnitsAndTheirFolders) {
  TempFolder folder;
  folder.Write("Test.kvp", "$version 10.00\n");
  folder.Write("Drop.kvu", "$version 10.00\n");
  folder.MakeFolder("Split.kvu");
  folder.MakeFolder("Sub");
  folder.Write("Sub/Deep.kvu", "$version 10.00\n");
  // Loading gives the storage a project file, and unit directories are written relative to its
  // folder.
  ASSERT_EQ(storage.Load(VFile(folder.Text("Test.kvp"))), 1);
  Open();
  struct Case {
    const char* path;
    const char* directory;
    const char* split;
  } cases[] = {{"Drop.kvu", ".\\", "false"}, {"Split.kvu", ".\\", "true"}, {"Sub/Deep.kvu", ".\\Sub", "false"}};
  for (const Case& c : cases) {
    // The new unit is not part of the project yet, so the test owns and frees it. A folder named
    // like a unit file gives a split unit.
    std::unique_ptr<VEntity> unit(root->NewMemberFromFile(VFile(folder.Text(c.path))));
    ASSERT_TRUE(unit) << c.path;
    EXPECT_EQ(Text(VAttribute::Attribute(unit.get(), AttrUnitDirectory, u"")), c.directory) << c.path;
    EXPECT_EQ(Text(VAttribute::Attribute(unit.get(), AttrSplit, u"")), c.split) << c.path;
  }
  TempFolder outside;
  outside.Write("Far.kvu", "x");
  std::unique_ptr<VEntity> far(root->NewMemberFromFile(VFile(outside.Text("Far.kvu"))));
  // A unit outside the project's folder keeps the full path of its directory.
  EXPECT_EQ(VAttribute::Attribute(far.get(), AttrUnitDirectory, u""), outside.Text());

  storage.GetTree()->Add(new VUnitEntity(u"Drop"), nullptr);
  // The check for an existing name looks among the members of this tag.
  root->SetMembersEnumTag(storage.GetTree());
  EXPECT_EQ(root->NewMemberFromFile(VFile(folder.Text("Drop.kvu"))), nullptr);
  EXPECT_EQ(Messages(sink).back(), "Warning: The project contains already the unit 'Drop'.");

  VFiles files;
  files.Add(VFile(folder.Text("Drop.kvu")));
  EXPECT_EQ(root->CanPaste(&files), 1);
  files.Add(VFile(folder.Text("Test.kvp")));
  // One file that is no unit makes the whole list unfit for pasting.
  EXPECT_EQ(root->CanPaste(&files), 0);
}

// A unit's name names its file and that file's backup beside it: a pasted
// copy gets a name both fit, and a dropped file whose backup name would not
// fit is refused before anything is added.
TEST_F(RootShell, UnitsGetNamesTheirFilesAndBackupsCanHave) {
  TempFolder folder;
  folder.Write("Test.kvp", "$version 10.00\n");
  ASSERT_EQ(storage.Load(VFile(folder.Text("Test.kvp"))), 1);
  auto* unit = new VUnitEntity(u"U");
  unit->Add(new VAttribute(AttrBricksRect, u"<0,0,200,40>"), nullptr);
  unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
  storage.GetTree()->Add(unit, nullptr);
  const int longest = storage.GetLongestName(unit);
  // 247 characters: the eight kept free leave room for the longest file name that belongs to the
  // unit.
  ASSERT_EQ(longest, 255 - 8);
  unit->SetName(VString(u'U', longest));
  Open();

  VCourier courier;
  courier.Add(unit);
  ASSERT_EQ(root->Cmd(new VMembersEnumIfc::VPasteCourier(courier, -1, VMembersEnumIfc::dmCopy)), 1);
  // The name is already at its limit, so the number cannot simply be appended: the last U gives
  // way to "1" and the length stays 247.
  const VTag* copy = storage.GetTree()->Find(VString(u'U', longest - 1) + u"1");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(storage.SaveUnit(copy->GetPath()), 1) << Messages(sink).back();
  // The second save finds the file of the first one in place, which is when a backup has something
  // to keep.
  ASSERT_EQ(storage.SaveUnit(copy->GetPath()), 1) << Messages(sink).back();

  // With ".kvu" the two file names have 251 and 252 characters. Both files can exist on disk, and
  // only the backup of the second would be too long.
  const std::string fits(static_cast<size_t>(longest), 'F'), over(static_cast<size_t>(longest) + 1, 'O');
  folder.Write(fits + ".kvu", "$version 10.00\n");
  folder.Write(over + ".kvu", "$version 10.00\n");
  std::unique_ptr<VEntity> dropped(root->NewMemberFromFile(VFile(folder.Text(fits + ".kvu"))));
  EXPECT_NE(dropped, nullptr);
  EXPECT_EQ(root->NewMemberFromFile(VFile(folder.Text(over + ".kvu"))), nullptr);
  EXPECT_EQ(Messages(sink).back(), "Warning: Can not add the unit '" + over +
                                       "': its name is too long for a unit, the backup copy of its file would "
                                       "have a name longer than the file system allows. Rename the file first.");
}

TEST_F(RootShell, UnitNamesAreUniqueWithoutRegardToCase) {
  Add(storage, u"Core", IdUNIT);
  storage.GetTree()->Add(new VUnitEntity(u"Views"), nullptr);
  Add(storage, u"P", IdPROF);
  Open();
  // P is a profile, yet it may not take a unit's name in another case. Views may become VIEWS,
  // because the only clash is with itself.
  EXPECT_EQ(root->CanRenameMemberTo(u"P", u"views"), 0);
  EXPECT_EQ(root->CanRenameMemberTo(u"Views", u"VIEWS"), 1);
  EXPECT_EQ(root->CanRenameMemberTo(u"P", u"Q"), 1);
}

TEST_F(RootShell, ARemovedUnitComesBackWithItsMembersAndDate) {
  auto* unit = new VUnitEntity(u"Views");
  storage.GetTree()->Add(unit, nullptr);
  unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
  // A date far from the present, so a unit stamped anew on its return would not match it.
  unit->SetLastChange(VDate(123456u));
  AddEntity(unit, u"Button", IdCLAS);
  Open();
  ASSERT_EQ(root->Cmd(new VMembersEnumIfc::VRemoveMember(u"Views")), 1);
  EXPECT_EQ(storage.GetTree()->Find(u"Views"), nullptr);
  root->Undo();
  auto* back = dynamic_cast<VUnitEntity*>(storage.GetTree()->Find(u"Views"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetLastChange().TotalSeconds(), VDate(123456u).TotalSeconds());
  // The date has to return in the unit's own field and must not stay behind as an attribute.
  EXPECT_EQ(back->Find(AttrTimeStamp), nullptr);
  ASSERT_NE(back->Find(u"Button"), nullptr);
  // Only Button counts; the directory attribute is a child too but no entity.
  EXPECT_EQ(VEntity::CountEntities(back), 1);
}

}  // namespace
