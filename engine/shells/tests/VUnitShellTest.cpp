/*
 * Tests the shell of a unit, which works on two trees: the stored unit in the storage and a
 * resolved copy that exists while the shell has focus. Commands change the stored unit, and the
 * copy follows, so many tests compare both. Attributes are read through adapters, where a member
 * and a prefix select the adapter and a name selects the row. Members must be added before Open,
 * which attaches the shell to a root and gives it focus. The catcher on the main shell records the
 * value changes that are announced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "ShellTesting.h"
#include "build/VUnit.h"
#include "model/AttrNames.h"

namespace {

// Opens the protected operations that the member commands use.
class Unit : public VUnitShell {
public:
  using VUnitShell::VUnitShell;
  using VUnitShell::InsertMember;
  using VUnitShell::IsAttrIdentifier;
  using VUnitShell::NewMemberFromFile;
};

// Hears the value changes the adapters and the shell announce.
class ChangeCatcher : public VHandler {
public:
  // Writes member, row name, then the attribute flag and the phase as two digits:
  // Title/DefaultGerman/01 is no attribute, in phase 1.
  int OnEvent(VEvent* event) override {
    if (auto* change = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event))
      heard.push_back(Text(change->member) + "/" + Text(change->name) + "/" +
                      std::to_string(change->isAttribute) + std::to_string(change->phase));
    // Does not take the event, so listening leaves its delivery unchanged.
    return 0;
  }
  std::vector<std::string> heard;
};

VValue* AddValue(VTag* owner, const char16_t* name, const char16_t* text) {
  auto* value = new VValue(name, text, 0);
  owner->Add(value, nullptr);
  return value;
}

// Lists the attributes in their stored order, so a comparison with the result checks the order as
// well.
std::string Attrs(const VTag* entity) {
  std::string out;
  for (VAttribute* a = VAttribute::FindNext(entity, nullptr); a; a = VAttribute::FindNext(entity, a))
    out += Text(a->GetName()) + "=" + Text(a->GetValue()) + ";";
  return out;
}

// Puts a blank after each name, the last one included, which is why the expected texts end in one.
std::string Names(const VTag* owner) {
  std::string out;
  for (VEntity* e = VEntity::FindNext(owner, 0, nullptr); e; e = VEntity::FindNext(owner, 0, e))
    out += Text(e->GetName()) + " ";
  return out;
}

struct UnitShell : ::testing::Test {
  VLogSink sink;
  // Storage and sink are declared before the root, so they outlive the shells that work with them.
  VStorage storage{&sink};
  std::unique_ptr<VRootShell> root;
  VUnitEntity* unit = nullptr;
  // Made with new and handed to the root. It stays null in a test that attaches a shell of its own
  // instead.
  Unit* shell = nullptr;
  VEntity* german = nullptr;
  ChangeCatcher catcher;

  void SetUp() override {
    AddEntity(storage.GetTree(), u"Default", IdLANG);
    german = AddEntity(storage.GetTree(), u"German", IdLANG);
    unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    VEntity* title = AddEntity(unit, u"Title", IdCONS, {{AttrConstantType, u"string"}});
    AddValue(title, u"Default", u"Hello");
    // Title has a value for both languages while Tint has the default alone; the tests use that
    // difference.
    AddValue(title, u"German", u"Hallo");
    VEntity* tint = AddEntity(unit, u"Tint", IdCONS, {{AttrConstantType, u"color"}});
    AddValue(tint, u"Default", u"#FF0000FF");
    AddEntity(unit, u"Base", IdCLAS, {{AttrDescription, u""}, {AttrBricksRect, u"<10,10,210,50>"}});
    // Forgets the changes made by this setup, so that a later modified mark comes from the command
    // under test.
    storage.GetTree()->ClearModified();
  }
  // Kept apart from SetUp so that a test can add members first. Focus comes last because it builds
  // the resolved unit from what is stored at that moment.
  void Open() {
    root = std::make_unique<VRootShell>(&storage, &sink);
    shell = new Unit(unit);
    root->Attach(shell);
    shell->GetMainShell()->Attach(&catcher);
    shell->Focus(1);
  }
  void TearDown() override {
    // The catcher is destroyed before the root, so it has to leave the main shell here.
    if (shell) shell->GetMainShell()->Detach(&catcher);
  }
  // The caller owns the adapter it gets; null means that there is none for this member and prefix.
  VAttrAdapter* Adapter(const char16_t* member, const char16_t* prefix = u"") {
    return shell->GetAdapter(member, VAttrName(prefix));
  }
  // Returns a null row when there is no adapter. The adapter is gone when this returns, so a row
  // has to stand on its own.
  std::unique_ptr<VAttrItem> Row(const char16_t* member, const char16_t* prefix, const char16_t* name) {
    std::unique_ptr<VAttrAdapter> adapter(Adapter(member, prefix));
    return std::unique_ptr<VAttrItem>(adapter ? adapter->GetAttrItem(name) : nullptr);
  }
};

TEST_F(UnitShell, ConstantLanguageRowsFollowTheProjectsLanguages) {
  Open();
  auto value = Row(u"Title", u"", u"Default");
  ASSERT_TRUE(value);
  EXPECT_EQ(Text(value->label), "Values");
  EXPECT_EQ(value->type, VString(u"\u00A7string"));
  EXPECT_EQ(value->error, 0);
  EXPECT_EQ(value->expandable, 1);

  std::unique_ptr<VAttrAdapter> variants(Adapter(u"Title", u"Default"));
  ASSERT_TRUE(variants);
  VAttrList list;
  // One row for each language of the project, Default first.
  ASSERT_EQ(variants->LoadAttrList(&list), 2);
  EXPECT_EQ(Text(list.At(0)->name), "Default.Default");
  EXPECT_EQ(Text(list.At(1)->name), "Default.German");
  EXPECT_EQ(list.At(1)->indent, 1);
  EXPECT_EQ(list.At(1)->error, 0);

  // The language row reports under the constant with the joined row name.
  variants->OnChangeValue(u"German", 1);
  EXPECT_EQ(catcher.heard.back(), "Title/DefaultGerman/01");

  // The constant still stores a German value, but the project no longer has that language. The
  // German row and the row above it report the error; the default row does not.
  storage.GetTree()->Delete(german);
  EXPECT_EQ(Row(u"Title", u"", u"Default")->error, 1);
  EXPECT_EQ(Row(u"Title", u"Default", u"German")->error, 1);
  EXPECT_EQ(Row(u"Title", u"Default", u"Default")->error, 0);
}

TEST_F(UnitShell, ColorConstantsExpandIntoComponents) {
  Open();
  auto value = Row(u"Tint", u"", u"Default");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, VString(u"\u00A7color"));
  EXPECT_EQ(value->expandable, 1);
  // Tint stores no German value. The row is there all the same, because rows follow the languages
  // and not the values.
  auto language = Row(u"Tint", u"Default", u"German");
  ASSERT_TRUE(language);
  EXPECT_EQ(language->expandable, 1);
  // One level deeper than the language row, where a color is split into its components.
  std::unique_ptr<VAttrAdapter> color(Adapter(u"Tint", u"Default.German"));
  EXPECT_NE(dynamic_cast<VColorAdapter*>(color.get()), nullptr);
  // A string constant's language rows have no components.
  EXPECT_EQ(Adapter(u"Title", u"Default.German"), nullptr);
}

TEST_F(UnitShell, VariantsKeepTheTypeOfTheirOrigin) {
  AddEntity(unit, u"Logo", IdRESO, {{AttrResourceClass, u"Resources::Bitmap"}});
  // The variant's own type is empty; it takes the type of Title, so the row cannot be edited,
  // unlike the one in Title.
  AddEntity(unit, u"Title2", IdVCON, {{AttrVariantOf, u"App::Title"}, {AttrConstantType, u""}});
  AddEntity(unit, u"Base2", IdVCLA, {{AttrVariantOf, u"App::Base"}});
  AddEntity(unit, u"Logo2", IdVRES, {{AttrVariantOf, u"App::Logo"}});
  Open();
  EXPECT_EQ(Row(u"Title2", u"", u"ConstantType")->readOnly, 1);
  EXPECT_EQ(Row(u"Title", u"", u"ConstantType")->readOnly, 0);
  EXPECT_EQ(Text(Row(u"Base2", u"", u"VariantOf")->type), "VariantOfvclass");
  EXPECT_EQ(Text(Row(u"Logo2", u"", u"VariantOf")->type), "VariantOfvresource");
}

TEST_F(UnitShell, ChangingALanguageValueWritesTheStoredUnit) {
  // Has no values of its own, so what its rows show comes from Title.
  AddEntity(unit, u"Title2", IdVCON, {{AttrVariantOf, u"App::Title"}});
  Open();
  ASSERT_EQ(shell->Cmd(new VAttrsEnumIfc::VChangeValue(u"Title", VAttrName(u"Default.German"), u"Servus")), 1);
  // The write-back replaces the stored value tags: look them up afresh.
  auto stored = [&] {
    // Looks the value up on each call, since a pointer kept from before the command could refer to
    // a deleted tag.
    auto* value = dynamic_cast<VValue*>(unit->Find(u"Title")->Find(u"German"));
    return value ? Text(value->GetValue()) : "<none>";
  };
  EXPECT_EQ(stored(), "Servus");
  // SetUp cleared the mark, so this one stems from the command.
  EXPECT_GT(unit->GetFileModified(), 0);
  EXPECT_EQ(Text(Row(u"Title", u"Default", u"German")->value), "Servus");
  // The variant depends on the changed constant: every panel shows it afresh.
  const std::vector<std::string> refresh = {"Title2//10", "Title2//11"};
  EXPECT_NE(std::search(catcher.heard.begin(), catcher.heard.end(), refresh.begin(), refresh.end()),
            catcher.heard.end());
  EXPECT_EQ(Text(Row(u"Title2", u"Default", u"German")->value), "Servus");
  // Walks the resolved copy, not the stored unit: both flags must be gone again once the change
  // has been worked in.
  for (VEntity* m = VEntity::FindNext(shell->GetUnit(), 0, nullptr); m; m = VEntity::FindNext(shell->GetUnit(), 0, m))
    EXPECT_EQ(m->GetMemberFlags() & (VUnit::mdReloaded | VUnit::mdInvalid), 0u) << Text(m->GetName());
  shell->Undo();
  EXPECT_EQ(stored(), "Hallo");
}

TEST_F(UnitShell, ResourceRowsAndHelp) {
  // The blanks around the class name are deliberate; the row type below is expected without them.
  VEntity* logo = AddEntity(unit, u"Logo", IdRESO, {{AttrResourceClass, u" Resources::Bitmap "}});
  VEntity* file = AddEntity(logo, u"FileName", IdRESI, {{AttrMeta, u"bitmapfile"}});
  AddValue(file, u"Default", u"logo.png");
  VEntity* special = AddEntity(logo, u"Sharpen", IdRESI, {{AttrMeta, u"x"}});
  AddValue(special, u"Default", u"1");
  Open();
  auto row = Row(u"Logo", u"", u"FileName");
  ASSERT_TRUE(row);
  EXPECT_EQ(Text(row->type), "Resources::Bitmap.FileName");
  EXPECT_EQ(Text(row->value), "logo.png");
  std::unique_ptr<VAttrAdapter> adapter(Adapter(u"Logo"));
  // Texts are handed out by value: an earlier answer survives a later call.
  const VString first = adapter->GetComment(u"FileName");
  const VString second = adapter->GetComment(u"Sharpen");
  EXPECT_NE(first, second);
  EXPECT_EQ(Text(second),
            "Stores the default value of the resource attribute 'Sharpen'.\nAdditional language dependent values of "
            "this attribute are available after a click on the plus sign.");
}

TEST_F(UnitShell, DroppedPicturesBecomeBitmapResources) {
  TempFolder folder;
  TempFolder elsewhere;
  folder.Write("3d logo.png", "x");
  folder.Write("logo.PNG", "x");
  folder.Write("scan.tif", "x");
  elsewhere.Write("far.png", "x");
  // Names the folder of the unit, against which the file names of new resources are made relative.
  unit->Add(new VAttribute(AttrUnitDirectory, folder.Text()), nullptr);
  Open();

  VFiles mixed;
  mixed.Add(VFile(folder.Text("logo.PNG")));
  // The extension is accepted in capitals.
  EXPECT_EQ(shell->CanPaste(&mixed), 1);
  mixed.Add(VFile(folder.Text("scan.tif")));
  // One file of an unsuitable kind refuses the whole selection.
  EXPECT_EQ(shell->CanPaste(&mixed), 0);

  // The new member is not inserted into the unit, so the test owns it and has to delete it.
  std::unique_ptr<VEntity> odd(shell->NewMemberFromFile(VFile(folder.Text("3d logo.png"))));
  ASSERT_TRUE(odd);
  // A name cannot start with a digit and cannot contain a blank, so 3d logo gets a prefix and an
  // underscore.
  EXPECT_EQ(Text(odd->GetName()), "Bmp_3d_logo");

  std::unique_ptr<VEntity> logo(shell->NewMemberFromFile(VFile(folder.Text("logo.PNG"))));
  ASSERT_TRUE(logo);
  EXPECT_EQ(Text(logo->GetName()), "logo");
  EXPECT_EQ(Attrs(logo.get()), "Description=;Brick=<0,0,200,40>;Generator=false;ResourceClass=Resources::Bitmap;");
  EXPECT_EQ(Names(logo.get()), "FileName Dithering FrameSize FrameDelay Format Mode ");
  // Expects the item and its default value to exist; neither is checked.
  auto defaultOf = [](VEntity* resource, const char16_t* item) {
    return Text(static_cast<VValue*>(resource->Find(item)->Find(u"Default"))->GetValue());
  };
  // The file lies in the unit's folder and is stored relative to it, while the one from elsewhere
  // below keeps its full path.
  EXPECT_EQ(defaultOf(logo.get(), u"FileName"), ".\\logo.PNG");
  EXPECT_EQ(defaultOf(logo.get(), u"Dithering"), "Auto");
  EXPECT_EQ(defaultOf(logo.get(), u"Format"), "Native");
  EXPECT_EQ(defaultOf(logo.get(), u"Mode"), "Default");

  std::unique_ptr<VEntity> far(shell->NewMemberFromFile(VFile(elsewhere.Text("far.png"))));
  EXPECT_EQ(defaultOf(far.get(), u"FileName"), elsewhere.Path("far.png"));
  // A folder is no picture file and yields no member.
  EXPECT_EQ(shell->NewMemberFromFile(VFile(folder.Text())), nullptr);
}

TEST_F(UnitShell, DropModesReshapePastedMembers) {
  Open();
  struct Case {
    int kind;
    int mode;
    int expected;
    std::string attrs;
  };
  // The mode decides both the new kind and where Lib::View goes: a variant gets it as VariantOf,
  // an instance as Class, a derived class as SuperClass. An object becomes IdAUOB whether it is
  // instantiated or copied and receives no class.
  const Case cases[] = {
      {IdCLAS, VMembersEnumIfc::dmVariant, IdVCLA,
       "MultiLingual=false;VariantCond=true;VariantOf=Lib::View;Description=;Brick=<1,2,3,4>;"},
      {IdCLAS, VMembersEnumIfc::dmInstantiate, IdAUOB, "Class=Lib::View;Description=;Brick=<1,2,3,4>;Generator=false;"},
      {IdCLAS, VMembersEnumIfc::dmDerive, IdCLAS,
       "SuperClass=Lib::View;Description=;Generator=false;Brick=<1,2,3,4>;MultiLingual=false;"},
      {IdOBJE, VMembersEnumIfc::dmInstantiate, IdAUOB, "Brick=<1,2,3,4>;"},
      {IdOBJE, VMembersEnumIfc::dmCopy, IdAUOB, "Brick=<1,2,3,4>;"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh name for each case, M0 to M4, keeps the pasted members from colliding in the shared
    // unit.
    const VString name = VString(u"M") + VString::FromUtf8(std::to_string(n++));
    auto* pasted = new VEntity(name, c.kind);
    pasted->Add(new VAttribute(AttrBricksRect, u"<1,2,3,4>"), nullptr);
    ASSERT_EQ(shell->InsertMember(pasted, -1, u"Lib::View", c.mode, nullptr), 1);
    // Looked up by name instead of using pasted, as the member now belongs to the shell and its
    // kind may have changed.
    auto* stored = dynamic_cast<VEntity*>(unit->Find(name));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetEntityID(), c.expected) << Text(name);
    EXPECT_EQ(Attrs(stored), c.attrs) << Text(name);
    EXPECT_GE(shell->FindMember(name), 0) << "resolved copy lacks " << Text(name);
  }
}

TEST_F(UnitShell, PasteAcceptanceAndReservedNames) {
  Open();
  VCourier both;
  both.Add(unit->Find(u"Base") ? static_cast<VEntity*>(unit->Find(u"Base")) : nullptr);
  both.Add(static_cast<VEntity*>(unit->Find(u"Title")));
  // The selection holds a class and a constant. Deriving and instantiating suit the class alone,
  // so the constant refuses them for both; variants and copies suit either.
  EXPECT_EQ(shell->CanPaste(&both, VMembersEnumIfc::dmDerive), 0);
  EXPECT_EQ(shell->CanPaste(&both, VMembersEnumIfc::dmVariant), 1);
  EXPECT_EQ(shell->CanPaste(&both, VMembersEnumIfc::dmCopy), 1);
  EXPECT_EQ(shell->CanPaste(&both, VMembersEnumIfc::dmInstantiate), 0);
  VCourier empty;
  // With nothing in the courier there is nothing to paste, even for a plain copy.
  EXPECT_EQ(shell->CanPaste(&empty, VMembersEnumIfc::dmCopy), 0);
  for (const char16_t* name : {u"Split", u"Directory", u"Description", u"Brick"})
    EXPECT_TRUE(shell->IsAttrIdentifier(name)) << Text(name);
  // Only the whole name is reserved: starting with Split is no reason to refuse it.
  EXPECT_FALSE(shell->IsAttrIdentifier(u"Splitter"));
}

TEST_F(UnitShell, RemovalMarksTheUnitAndUndoRestoresTheOrder) {
  Open();
  ASSERT_EQ(Names(shell->GetUnit()), "Title Tint Base ");
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRemoveMember(u"Tint")), 1);
  EXPECT_EQ(Names(unit), "Title Base ");
  EXPECT_EQ(Names(shell->GetUnit()), "Title Base ");
  // Only the unit counts as changed; removing a member leaves the project's own mark alone.
  EXPECT_TRUE(storage.IsUnitModified(unit->GetPath()));
  EXPECT_FALSE(storage.IsProjectModified());
  shell->Undo();
  // The member returns to its place between the other two, not to the end, in the stored unit and
  // in the copy.
  EXPECT_EQ(Names(unit), "Title Tint Base ");
  EXPECT_EQ(Names(shell->GetUnit()), "Title Tint Base ");
  EXPECT_EQ(shell->GetMembersCount(), 3);
}

TEST_F(UnitShell, DescriptionsByKind) {
  AddEntity(unit, u"Note", IdNOAR);
  AddEntity(unit, u"Obj", IdAUOB, {{AttrClass, u"App::Base"}});
  Open();
  struct Case {
    const char16_t* name;
    int permissions;
  };
  // The numbers are compared whole, so a permission added to or taken from one of these kinds
  // shows up here. Title and Obj share theirs.
  for (const Case& c : {Case{u"Title", 2855}, Case{u"Base", 4023}, Case{u"Note", 2311}, Case{u"Obj", 2855}})
    EXPECT_EQ(shell->GetMemberDescr(c.name).permissions, c.permissions) << Text(c.name);
  EXPECT_EQ(Text(shell->GetMemberDescr(u"Base").iconType), "App::Base");
  // For an object the content is the path of its class, for a constant its type.
  EXPECT_EQ(Text(shell->GetContent(u"Obj")), "App::Base");
  EXPECT_EQ(Text(shell->GetContent(u"Title")), "string");
}

TEST_F(UnitShell, FrameworkMembersWithoutDescriptionAreInternal) {
  auto* views = new VUnitEntity(u"Views");
  storage.GetTree()->Add(views, nullptr);
  // The two classes differ only in whether their description has a text, and that decides the
  // flag.
  AddEntity(views, u"Plain", IdCLAS, {{AttrDescription, u""}});
  AddEntity(views, u"Told", IdCLAS, {{AttrDescription, u"A view."}});
  root = std::make_unique<VRootShell>(&storage, &sink);
  // Held in a local variable, so shell stays null and TearDown does not detach a catcher that was
  // never attached.
  auto* framework = new Unit(views);
  root->Attach(framework);
  framework->Focus(1);
  EXPECT_TRUE(framework->GetMemberDescr(u"Plain").state & VMemberDescr::mdInternal);
  EXPECT_FALSE(framework->GetMemberDescr(u"Told").state & VMemberDescr::mdInternal);
}

TEST_F(UnitShell, TheResolvedUnitLivesWhileFocused) {
  root = std::make_unique<VRootShell>(&storage, &sink);
  // Done by hand instead of with Open, which would give focus at once and hide the state before
  // it.
  shell = new Unit(unit);
  root->Attach(shell);
  shell->GetMainShell()->Attach(&catcher);
  EXPECT_EQ(shell->GetMembersCount(), 0);
  shell->Focus(1);
  // Focus is counted: after two gains the first loss keeps the resolved unit and the second one
  // frees it.
  shell->Focus(1);
  EXPECT_EQ(shell->GetMembersCount(), 3);
  shell->Focus(0);
  EXPECT_EQ(shell->GetMembersCount(), 3);
  shell->Focus(0);
  EXPECT_EQ(shell->GetMembersCount(), 0);
  EXPECT_EQ(shell->GetUnit(), nullptr);
}

}  // namespace

namespace {

TEST_F(UnitShell, AncestorsOfVariants) {
  AddEntity(unit, u"Title2", IdVCON, {{AttrVariantOf, u"App::Title"}});
  AddEntity(unit, u"Title3", IdVCON, {{AttrVariantOf, u"App::Title2"}});
  Open();
  // One step up from Title3 gives Title2, while the first ancestor is the end of the chain, Title.
  EXPECT_EQ(Text(shell->GetAncestor(u"Title3")), "App::Title2");
  EXPECT_EQ(Text(shell->GetFirstAncestor(u"Title3")), "App::Title");
  EXPECT_EQ(shell->HasAncestor(u"Title3"), 1);
  EXPECT_EQ(shell->HasAncestor(u"Title"), 0);
  // An unknown member gives an empty path and does not throw.
  EXPECT_EQ(Text(shell->GetAncestor(u"Nothing")), "");
}

TEST_F(UnitShell, AFailedReloadKeepsTheResolvedUnitAndTheComposer) {
  Open();
  shell->GetMainShell()->Detach(&catcher);
  // Comparing the pointer later shows that the same object was kept, not an equal one built anew.
  VUnit* before = shell->GetUnit();
  EXPECT_EQ(shell->ReloadUnit(), 0);
  EXPECT_EQ(shell->GetUnit(), before);
  EXPECT_EQ(shell->GetFirst(), shell->GetMainShell());
  // TearDown detaches the catcher, and detaching a handler that is not attached throws, so it has
  // to be back by then.
  shell->GetMainShell()->Attach(&catcher);
}

}  // namespace
