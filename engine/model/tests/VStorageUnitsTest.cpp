/*
 * Builds a small project tree in memory and checks what the storage derives from it: the lists of
 * units and definitions, look-ups by path, and which file a change belongs to. A change is counted
 * on the node it touches, and the storage splits these counts between the project file and the
 * units' own files. A unit also carries a separate file counter, which makes it unsaved although
 * no node below it changed. Closing depends on both kinds of counter and sends one message for
 * each unsaved part to the log sink, if there is one.
 */
#include <gtest/gtest.h>
#include <functional>

#include "StorageTesting.h"

namespace {

// The unit belongs to root once added, so callers keep the pointer but do not delete it. The
// attributes go in first, which leaves a class added later as the last child.
VUnitEntity* AddUnit(VTag* root, const VString& name, const VString& directory) {
  auto* unit = new VUnitEntity(name);
  unit->Add(new VAttribute(AttrBricksRect, u"<20,20,120,60>"), nullptr);
  unit->Add(new VAttribute(AttrUnitDirectory, directory), nullptr);
  unit->Add(new VAttribute(AttrDescription, name + u" unit"), nullptr);
  unit->Add(new VAttribute(AttrSplit, u"false"), nullptr);
  root->Add(unit, nullptr);
  return unit;
}

// A project with a profile, a language, a style and the units A (beside the
// project file), B (empty folder) and Core (in the framework folder), each
// with one class and a member below it.
struct Project : ::testing::Test {
  // Members are initialised in this order: the storage takes the sink's address, and the units
  // need the root of the storage.
  VLogSink sink;
  TestStorage storage{&sink};
  VRoot* root = storage.GetTree();
  VEntity* profile = new VEntity(u"Win32", IdPROF);
  // The blanks around the path do not matter: ModifyProject still marks A as lying beside the
  // project file.
  VUnitEntity* a = AddUnit(root, u"A", u" .\\A ");
  VUnitEntity* b = AddUnit(root, u"B", u"");
  VUnitEntity* core = AddUnit(root, u"Core", u"$Wevra\\Core");

  void SetUp() override {
    profile->Add(new VAttribute(AttrPlatform, u"Ombrel.Win32.RGBA8888"), nullptr);
    root->Add(profile, a);
    root->Add(new VEntity(u"German", IdLANG), a);
    root->Add(new VEntity(u"Bold", IdSTYL), a);
    for (VUnitEntity* unit : {a, b, core}) {
      auto* cls = new VEntity(u"Class" + unit->GetName(), IdCLAS);
      cls->Add(new VEntity(u"Member", IdVARI), nullptr);
      unit->Add(cls, nullptr);
    }
  }
  // Relies on the class being the unit's last child and the member being the first below it. A
  // node appended to the unit after the class would be taken for the class.
  VTag* Member(VUnitEntity* unit) { return unit->GetLast()->GetFirst(); }
};

TEST_F(Project, ListsUnitsAndDefinitions) {
  EXPECT_EQ(storage.GetUnits(), VStringVector(u"A", u"B", u"Core"));
  EXPECT_EQ(storage.GetProfiles(), VStringVector(u"Win32"));
  EXPECT_EQ(storage.GetLanguages(), VStringVector(u"German"));
  EXPECT_EQ(storage.GetStyles(), VStringVector(u"Bold"));
  EXPECT_EQ(storage.GetPlatformOfProfile(u"Win32"), VString(u"Ombrel.Win32.RGBA8888"));
  // German exists, but as a language, so it gives the same empty string as a name that is not in
  // the project.
  EXPECT_EQ(storage.GetPlatformOfProfile(u"German"), VString());
  EXPECT_EQ(storage.GetPlatformOfProfile(u"Nope"), VString());
  EXPECT_EQ(storage.GetDescription(u"Core"), VString(u"Core unit"));
  EXPECT_EQ(storage.GetDescription(u"Core::ClassCore"), VString());
  EXPECT_EQ(storage.FindTag(u"Core::ClassCore.Member"), Member(core));
  EXPECT_EQ(storage.FindTag(u"Core::ClassCore.Nope"), nullptr);
  // An absolute path starts at the root whatever start is; "." steps up.
  EXPECT_EQ(storage.FindTag(u"A::ClassA", Member(core)), a->GetLast());
  // The dot steps from Member up to ClassCore, and the name then leads down to Member again.
  EXPECT_EQ(storage.FindTag(u".Member", Member(core)), Member(core));
  EXPECT_EQ(storage.FindTag(u"", Member(core)), Member(core));
}

// The second argument widens the question: with 0 only the core units count, with 1 the optional
// ones too, so Steel gives 0 and then 1. Case matters, as core is not recognised.
TEST(VStorage, KnowsTheFrameworkUnits) {
  struct Case {
    const char16_t* unit;
    int core;
    int optional;
  } cases[] = {{u"Core", 1, 1},  {u"Effects", 1, 1},      {u"Steel", 0, 1}, {u"OldResources", 0, 1},
               {u"core", 0, 0},  {u"MyUnit", 0, 0},       {u"", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(VStorage::IsWevraUnit(c.unit, 0), c.core) << VString(c.unit).ToUtf8();
    EXPECT_EQ(VStorage::IsWevraUnit(c.unit, 1), c.optional) << VString(c.unit).ToUtf8();
  }
}

// A unit's entry and its directory count for the project file, while its split attribute and its
// members count for the unit's own file.
TEST_F(Project, SplitsChangesBetweenProjectFileAndUnits) {
  struct Case {
    const char* what;
    std::function<void(Project&)> change;
    int project;
    int unitA;
  } cases[] = {
      {"nothing", [](Project&) {}, 0, 0},
      {"root", [](Project& p) { p.root->AddModified(); }, 1, 0},
      {"profile setting", [](Project& p) { p.profile->GetFirst()->AddModified(); }, 1, 0},
      {"unit entry", [](Project& p) { p.a->AddModified(); }, 1, 0},
      {"unit directory", [](Project& p) { p.a->Find(AttrUnitDirectory)->AddModified(); }, 1, 0},
      {"unit split", [](Project& p) { p.a->Find(AttrSplit)->AddModified(); }, 0, 1},
      {"member", [](Project& p) { p.Member(p.a)->AddModified(); }, 0, 1},
      {"file modified", [](Project& p) { p.a->SetFileModified(1); }, 0, 1},
      {"other unit", [](Project& p) { p.Member(p.b)->AddModified(); }, 0, 0},
  };
  for (const Case& c : cases) {
    // The cases share one tree, so the counts left by the case before must go first, or they would
    // show up in the next result.
    root->ClearModified();
    for (VUnitEntity* unit : {a, b, core}) unit->SetFileModified(0);
    c.change(*this);
    EXPECT_EQ(storage.IsProjectModified(), c.project) << c.what;
    EXPECT_EQ(storage.IsUnitModified(u"A"), c.unitA) << c.what;
    // A change in B gives 0 for both the project and A, yet the storage as a whole is modified
    // because the root's sum is 1.
    EXPECT_EQ(storage.IsModified(), root->GetModifiedState() != 0 || a->GetFileModified()) << c.what;
  }
  // An unknown unit counts as unmodified instead of raising an error.
  EXPECT_EQ(storage.IsUnitModified(u"Nope"), 0);
  EXPECT_EQ(storage.IsUnitFileModified(u"Nope"), 0);
}

TEST_F(Project, OldVersionCountsOnlyWhenModified) {
  root->SetOldVersion(1);
  a->SetOldVersion(1);
  // Both old version flags are set, but nothing would be saved yet, so they do not count.
  EXPECT_EQ(storage.IsProjectOldVersion(), 0);
  EXPECT_EQ(storage.IsUnitOldVersion(u"A"), 0);
  EXPECT_EQ(storage.IsOldVersion(), 0);
  // This change makes the flag of A count, and with it that of the whole storage. The project's
  // own flag waits for a change on the root.
  Member(a)->AddModified();
  EXPECT_EQ(storage.IsUnitOldVersion(u"A"), 1);
  EXPECT_EQ(storage.IsOldVersion(), 1);
  EXPECT_EQ(storage.IsProjectOldVersion(), 0);
  root->AddModified();
  EXPECT_EQ(storage.IsProjectOldVersion(), 1);
  // One from the member and one from the root.
  EXPECT_EQ(storage.GetModifiedState(), 2);
}

TEST_F(Project, ModifyProjectMarksTheUnitsBesideTheProjectFile) {
  auto* absolute = AddUnit(root, u"Abs", u"/opt/units");
  // An empty directory counts as beside the project file, so B is marked like A. The framework
  // folder and an absolute path do not.
  storage.ModifyProject();
  EXPECT_EQ(root->GetModified(), 1);
  EXPECT_EQ(a->GetFileModified(), 1);
  EXPECT_EQ(b->GetFileModified(), 1);
  EXPECT_EQ(core->GetFileModified(), 0);
  EXPECT_EQ(absolute->GetFileModified(), 0);
}

TEST_F(Project, CanCloseReportsEveryUnsavedPart) {
  EXPECT_EQ(storage.CanClose(), 1);
  EXPECT_EQ(storage.CanCloseUnit(u"A"), 1);
  EXPECT_EQ(sink.GetCount(0), 0);

  // Changed in the order Core, A, project, but reported with the units in tree order and the
  // project last.
  Member(core)->AddModified();
  a->SetFileModified(1);
  profile->AddModified();
  EXPECT_EQ(storage.CanClose(), 0);
  const std::vector<std::string> expected = {
      "Information: The unit 'A' contains changes not yet saved in the unit file. You should save the unit before "
      "the unit can be closed. Otherwise the unsaved changes will be lost. If you wish to save the unit file please "
      "double click on this message. @ A",
      "Information: The unit 'Core' contains changes not yet saved in the unit file. You should save the unit before "
      "the unit can be closed. Otherwise the unsaved changes will be lost. If you wish to save the unit file please "
      "double click on this message. @ Core",
      "Information: The project contains changes not yet saved in the project file. You should save the project file "
      "before the project can be closed. Otherwise the unsaved changes will be lost. If you wish to save the project "
      "file please double click on this message. @ ",
  };
  EXPECT_EQ(Messages(sink, true), expected);
  // The locator's class tells what a message offers to save: a unit file for the first, the
  // project file for the third.
  EXPECT_TRUE(dynamic_cast<VSaveUnitFile*>(sink.At(0, 0)->GetLocator()));
  EXPECT_TRUE(dynamic_cast<VSaveRootFile*>(sink.At(2, 0)->GetLocator()));

  EXPECT_EQ(storage.CanCloseUnit(u"B"), 1);
  EXPECT_EQ(storage.CanCloseUnit(u"Core"), 0);
  // Three messages came from CanClose and one from asking about Core; B has no changes and added
  // none.
  EXPECT_EQ(sink.GetCount(0), 4);
}

TEST(VStorage, WithoutSinkReportsNothing) {
  TestStorage storage(nullptr);
  // With both a unit and the root modified, the unit report and the project report are each
  // reached without a sink.
  AddUnit(storage.GetTree(), u"A", u"")->SetFileModified(1);
  storage.GetTree()->AddModified();
  EXPECT_EQ(storage.CanClose(), 0);
}

}  // namespace
