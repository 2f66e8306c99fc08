/*
 * Runs a class shell on a loaded demo project plus an extra unit, and checks three places after a
 * command: the stored member tags, the shell's member list and the values in the running instance.
 * The fixture loads the storage and builds the root shell; a test then calls Open, sends commands
 * through Cmd, Undo and Redo, and reads back with Stored, Read, View and Log. Open with focus
 * clears the log, so message counts in a test start with its first command. Bricks and the running
 * instance need the focused shell, because an unfocused one lists no members.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "build/VClass.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VReader.h"
#include "operators/VConvert.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

namespace {

// Opens the protected operations that the member commands use.
class Shell : public VClassShell {
public:
  using VClassShell::VClassShell;
  using VClassShell::CanRenameMemberTo;
  using VClassShell::CompleteInsert;
  using VClassShell::InsertMember;
  using VClassShell::IsAttrIdentifier;
};

// Exists so that a test can ask the variant shell the same question as the class shell and compare
// the answers.
class Variant : public VVariantClassShell {
public:
  using VVariantClassShell::VVariantClassShell;
  using VVariantClassShell::IsAttrIdentifier;
};

// The properties differ on purpose: Title has both accessors, Label just a getter, Hint just a
// setter, and Caption is inherited without any. That lets the rename tests cover two accessors,
// one accessor and a refused rename. Paint is the one method that Sub overrides, and Plain has no
// superclass, which is why no instance runs for it.
const char16_t* const CasesText = uR"(
class Base : Core::Group
{
  property string Caption = "Hi";

  method void Paint()
  {
  }

  object Core::View Frame;
}

class Sub : Cases::Base
{
  property string Title = "";

  onget Title
  {
    return "";
  }

  onset Title
  {
  }

  property string Label = "";

  onget Label
  {
    return "";
  }

  property string Hint = "";

  onset Hint
  {
  }

  inherited method Paint()
  {
  }
}

class Plain
{
  var int32 Count = 0;
}
)";

// Member order matters here: the storage keeps the address of the sink, so the sink is declared
// first and destroyed last, and the root shell, built on both, is declared after them.
struct ClassShell : ::testing::Test {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VRootShell> root;
  Journal journal;
  // Created by Open and handed to root through Attach; the fixture does not delete it. A second
  // Open in the same test replaces this pointer and cls together.
  Shell* shell = nullptr;
  VEntity* cls = nullptr;

  void SetUp() override {
    ASSERT_EQ(storage.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
    // The version line has to come first, so it is put in front of the text, which itself starts
    // with an empty line. The unit name is passed separately and gives paths such as Cases::Sub.
    ASSERT_NE(AddUnitText(storage, sink, VString(u"$version 10.00\n") + CasesText, u"Cases"), nullptr);
    // Drops what loading the project and the unit reported, before the shells start to write to
    // the same sink.
    sink.Clear(0);
    root = std::make_unique<VRootShell>(&storage, &sink);
  }
  // A test may have reset the root itself; resetting an empty pointer again does nothing.
  void TearDown() override { root.reset(); }
  void Open(const char16_t* path, bool focus = true) {
    cls = Entity(path);
    shell = new Shell(cls);
    root->Attach(shell);
    // Without focus the log stays as it is and no member is listed until the test calls Focus
    // itself.
    if (!focus) return;
    shell->Focus(1);
    // The start of the running instance is no concern of the tests here.
    sink.Clear(0);
  }
  VPrototyper* P() { return shell->GetPrototyper(); }
  // The attributes every stored member carries.
  static void Complete(VEntity* member) {
    member->Add(new VAttribute(AttrDescription, VString()), nullptr);
    member->Add(new VAttribute(AttrBricksRect, u"<0,0,0,0>"), nullptr);
    member->Add(new VAttribute(AttrGenerator, u"false"), nullptr);
  }
  // A variable of the running instance or of one of its views; "?" without.
  std::string Read(const VString& view, const char16_t* variable) {
    if (!P()) return "?";
    // An empty view name means the instance itself; "Box" gives the path of the primary object
    // followed by ".Box".
    const VString object = view.Length() ? shell->GetPrimaryObject() + u"." + view : shell->GetPrimaryObject();
    return Text(P()->ReadVariable(VPath(object), variable, u"?"));
  }
  // Null has two causes: no instance is running, or the instance has no such object. A test that
  // expects null should therefore first make sure that an instance runs, or see the object there
  // before it goes.
  VObject* View(const char16_t* name) {
    return P() ? P()->GetObject(VPath(shell->GetPrimaryObject() + u"." + name)) : nullptr;
  }
  // A missing path and a tag that is no entity both give null, because the cast of a null pointer
  // is null again.
  VEntity* Entity(const char16_t* path) { return dynamic_cast<VEntity*>(storage.FindTag(VPath(path))); }
  // Looks in the class's own tag, not in its ancestors. For an inherited member a result other
  // than null therefore means that Sub holds an override.
  VEntity* Stored(const char16_t* name) {
    return dynamic_cast<VEntity*>(cls->Find(name));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < shell->GetMembersCount(); ++i) names.push_back(Text(shell->GetMemberDescr(i).name));
    return names;
  }
  // The value is source text, so a string brings its own quotes, as in "\"Ho\"". With "this" as
  // the member, the name is a property of the edited class; with "Frame" it is a preset of that
  // object.
  int Change(const char16_t* member, const char16_t* name, const char16_t* value) {
    return shell->Cmd(new VAttrsEnumIfc::VChangeValue(member, VAttrName(name), value));
  }
  std::unique_ptr<VAttrItem> Row(const char16_t* member, const char16_t* name) {
    std::unique_ptr<VAttrAdapter> adapter(shell->GetAdapter(member, VAttrName()));
    return std::unique_ptr<VAttrItem>(adapter ? adapter->GetAttrItem(name) : nullptr);
  }
  std::vector<std::string> Log() { return Messages(sink); }
};

TEST_F(ClassShell, ListsMembersOnlyWhileFocused) {
  Open(u"Cases::Sub", false);
  EXPECT_EQ(shell->GetMembersCount(), 0);
  shell->Focus(1);
  // Focus is counted. After two calls with 1, the first call with 0 leaves the members listed and
  // the instance valid; the second one empties the list and ends the instance.
  shell->Focus(1);
  const auto names = Names();
  // Caption comes from Base and Title from Sub itself, so the list holds inherited and own members
  // alike.
  EXPECT_NE(std::find(names.begin(), names.end(), "Caption"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Title"), names.end());
  EXPECT_EQ(shell->IsValid(), 1) << Log().size();
  EXPECT_EQ(shell->GetClassPath(), VPath(u"Cases::Sub"));
  shell->Focus(0);
  EXPECT_GT(shell->GetMembersCount(), 0);
  EXPECT_EQ(shell->IsValid(), 1);
  shell->Focus(0);
  EXPECT_EQ(shell->GetMembersCount(), 0);
  EXPECT_EQ(shell->IsValid(), 0);
  EXPECT_EQ(P(), nullptr);
}

TEST_F(ClassShell, DescriptionsCarryStateAndPermissions) {
  Open(u"Cases::Sub");
  using D = VMemberDescr;
  struct Case {
    const char16_t* name;
    int state;
    int permissions;
  };
  // The common part for members that Sub defines; the rows add what differs. Title can be opened
  // but not entered, Paint can be both, and the inherited Init gets neither.
  const int own = D::permCopy | D::permReshape | D::permRestack | D::permRename | D::permDelete;
  const int inherited = D::permOverride | D::permDerive | D::permCopy | D::permRestack;
  const Case cases[] = {
      {u"Title", D::mdNew, own | D::permOpen},
      {u"Caption", D::mdInherited, inherited | D::permOpen},
      {u"Paint", D::mdOverriden, own | D::permOpen | D::permEnter},
      {u"Init", D::mdInherited, inherited},
      {u"OnGetTitle", D::mdNew, own | D::permOpen | D::permEnter},
  };
  for (const Case& c : cases) {
    const VMemberDescr descr = shell->GetMemberDescr(VString(c.name));
    // The state may carry further bits, so it is masked down to the three that tell where the
    // member comes from. The permissions are compared whole, so a new flag shows up here.
    EXPECT_EQ(descr.state & (D::mdNew | D::mdInherited | D::mdOverriden), c.state) << Text(c.name);
    EXPECT_EQ(descr.permissions, c.permissions) << Text(c.name);
  }
  // Index -1 describes "this". FindMember also returns -1 for an unknown name, so a result passed
  // on unchecked would describe "this" instead of failing.
  const VMemberDescr self = shell->GetMemberDescr(-1);
  EXPECT_EQ(Text(self.name), "this");
  EXPECT_EQ(self.kind, IdTHIS);
  EXPECT_EQ(self.permissions, 0);
  // A search from the end limited to position 0 tests whether the comment starts with this text.
  EXPECT_EQ(Text(shell->GetMemberComment(u"this")).rfind("'this' member is an alias", 0), 0u);
  EXPECT_EQ(shell->IsAttrIdentifier(u"Generator"), 1);
  EXPECT_EQ(shell->IsAttrIdentifier(u"VariantOf"), 0);
  // Plain is an ordinary class, and this shell is neither attached nor focused. The answer thus
  // depends on the kind of shell, not on the entity it edits.
  Variant variant(Entity(u"Cases::Plain"));
  EXPECT_EQ(variant.IsAttrIdentifier(u"VariantOf"), 1);
  EXPECT_EQ(variant.IsAttrIdentifier(u"VariantCond"), 1);
}

TEST_F(ClassShell, ChangingAnInheritedPropertyOverridesItUntilUndone) {
  Open(u"Cases::Sub");
  const std::string overriding = "Information: Overriding member 'Caption' due to the modification of this members "
                                 "attribute or property.";
  // Caption belongs to Base, so setting it on "this" makes the shell store an override in Sub
  // first and report that.
  ASSERT_EQ(Change(u"this", u"Caption", u"\"Ho\""), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{overriding}));
  ASSERT_NE(Stored(u"Caption"), nullptr);
  EXPECT_EQ(shell->GetMemberDescr(VString(u"Caption")).state & VMemberDescr::mdOverriden, VMemberDescr::mdOverriden);
  EXPECT_EQ(Read(VString(), u"Caption"), "\"Ho\"");
  // Overridden already: nothing more to say.
  ASSERT_EQ(Change(u"this", u"Caption", u"\"Hu\""), 1);
  EXPECT_EQ(Log().size(), 1u);

  // The two changes are two steps. The first undo goes from "Hu" back to "Ho" and keeps the
  // override without a message; the second removes the override and reports it, which brings the
  // log from one entry to two.
  shell->Undo();
  EXPECT_NE(Stored(u"Caption"), nullptr);
  EXPECT_EQ(Log().size(), 1u);
  shell->Undo();
  EXPECT_EQ(Stored(u"Caption"), nullptr);
  EXPECT_EQ(shell->GetMemberDescr(VString(u"Caption")).state & VMemberDescr::mdInherited, VMemberDescr::mdInherited);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1],
            "Information: Restoring the inherited state of the member 'Caption' due to the UNDO after the "
            "modification of this members attribute or property.");
}

// The instance shows the value of an override that comes back, not the
// inherited one it showed while the override was gone.
TEST_F(ClassShell, AnOverrideThatComesBackReachesTheInstance) {
  Open(u"Cases::Sub");
  ASSERT_EQ(Change(u"this", u"Caption", u"\"Ho\""), 1);
  // Takes away the override, not the inherited property, so the instance falls back to the "Hi" of
  // Base. Undo brings "Ho" back and redo leads to "Hi" again.
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRemoveMember(u"Caption")), 1);
  EXPECT_EQ(Read(VString(), u"Caption"), "\"Hi\"");
  shell->Undo();
  EXPECT_EQ(Read(VString(), u"Caption"), "\"Ho\"");
  shell->Redo();
  EXPECT_EQ(Read(VString(), u"Caption"), "\"Hi\"");
}

TEST_F(ClassShell, RenamingAPropertyTakesItsAccessorsAlong) {
  Open(u"Cases::Sub");
  // One command renames three members but leaves two undo steps. The first undo restores the
  // accessor names while the property is still called Heading; the second gives the property its
  // old name.
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRenameMember(u"Title", u"Heading", 0)), 1);
  EXPECT_NE(Stored(u"Heading"), nullptr);
  EXPECT_NE(Stored(u"OnGetHeading"), nullptr);
  EXPECT_NE(Stored(u"OnSetHeading"), nullptr);
  shell->Undo();
  EXPECT_NE(Stored(u"OnGetTitle"), nullptr);
  EXPECT_NE(Stored(u"Heading"), nullptr);
  shell->Undo();
  EXPECT_NE(Stored(u"Title"), nullptr);
  EXPECT_EQ(Stored(u"Heading"), nullptr);

  // A single accessor goes alone.
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRenameMember(u"Label", u"Tag", 0)), 1);
  EXPECT_NE(Stored(u"OnGetTag"), nullptr);

  // Caption is inherited, so its name is not Sub's to change: the command returns 0 and the member
  // keeps its name.
  EXPECT_EQ(shell->Cmd(new VMembersEnumIfc::VRenameMember(u"Caption", u"Legend", 0)), 0);
  EXPECT_NE(shell->FindMember(u"Caption"), -1);
}

TEST_F(ClassShell, AFailedAccessorRenameTakesThePropertyBack) {
  Open(u"Cases::Sub");
  // Hint's accessor cannot take a name that a variable holds.
  ASSERT_NE(Stored(u"OnSetHint"), nullptr);
  // Renaming Hint to Note would turn OnSetHint into OnSetNote, and this variable occupies that
  // name.
  VEntity* blocker = new VEntity(u"OnSetNote", IdVARI);
  blocker->Add(new VAttribute(AttrType, u"int32"), nullptr);
  ASSERT_EQ(shell->InsertMember(blocker, -1, VString(), VMembersEnumIfc::dmCopy, nullptr), 1);
  sink.Clear(0);
  // The property itself could take the new name, so the refusal comes from its accessor. The
  // result has to be 0 with both old names in place, not a property Note beside an accessor
  // OnSetHint.
  EXPECT_EQ(shell->Cmd(new VMembersEnumIfc::VRenameMember(u"Hint", u"Note", 0)), 0);
  EXPECT_NE(Stored(u"Hint"), nullptr);
  EXPECT_EQ(Stored(u"Note"), nullptr);
  EXPECT_NE(Stored(u"OnSetHint"), nullptr);
  EXPECT_FALSE(Log().empty());
}

TEST_F(ClassShell, ConstructorNamesStayWithTheirMethods) {
  Open(u"Cases::Sub");
  EXPECT_EQ(shell->GetMemberDescr(VString(u"Init")).permissions & VMemberDescr::permRename, 0);
  // The text of Sub declares none of these three, yet they are refused as new names. Fresh shows
  // that a free name passes, Label that a name in use does not.
  for (const char16_t* name : {u"Init", u"Done", u"ReInit"})
    EXPECT_EQ(shell->CanRenameMemberTo(u"Title", name), 0) << Text(name);
  EXPECT_EQ(shell->CanRenameMemberTo(u"Title", u"Fresh"), 1);
  EXPECT_EQ(shell->CanRenameMemberTo(u"Title", u"Label"), 0);
}

TEST_F(ClassShell, DroppedClassesAndAutoObjectsBecomeObjects) {
  Open(u"Cases::Sub");
  // This local hides the fixture's cls, but Stored still searches the fixture's one, the edited
  // class Sub, where the insert puts its result.
  auto* cls = new VEntity(u"Widget", IdCLAS);
  // Instantiating turns the dropped class into an object member: the path passed along becomes its
  // class attribute, and the generator attribute is set to "false".
  ASSERT_EQ(shell->InsertMember(cls, -1, u"Cases::Plain", VMembersEnumIfc::dmInstantiate, nullptr), 1);
  VEntity* object = Stored(u"Widget");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetEntityID(), IdOBJE);
  EXPECT_EQ(Text(VAttribute::Attribute(object, AttrGenerator, u"-")), "false");
  EXPECT_EQ(Text(VAttribute::Attribute(object, AttrClass, u"-")), "Cases::Plain");

  auto* autoObject = new VEntity(u"Clock", IdAUOB);
  autoObject->Add(new VAttribute(AttrClass, u"Core::Timer"), nullptr);
  // An auto object becomes a plain object even when it is merely copied, and no class path is
  // needed since it carries its own.
  ASSERT_EQ(shell->InsertMember(autoObject, -1, VString(), VMembersEnumIfc::dmCopy, nullptr), 1);
  EXPECT_EQ(Stored(u"Clock")->GetEntityID(), IdOBJE);

  // A name this class defines already is refused and stays the caller's.
  auto* twin = std::make_unique<VEntity>(u"Title", IdVARI).release();
  EXPECT_EQ(shell->InsertMember(twin, -1, VString(), VMembersEnumIfc::dmCopy, nullptr), 0);
  // Right just because the insert returned 0; after a successful one the entity belongs to the
  // class.
  delete twin;
}

TEST_F(ClassShell, InsertedViewsReachTheRunningInstance) {
  Open(u"Cases::Sub");
  ASSERT_EQ(shell->IsValid(), 1);
  auto* view = new VEntity(u"Box", IdOBJE);
  view->Add(new VAttribute(AttrClass, u"Core::View"), nullptr);
  Complete(view);
  int cover = 0;
  ASSERT_EQ(shell->InsertMember(view, -1, VString(), VMembersEnumIfc::dmCopy, &cover), 1);
  // The insert changes the stored class; the running instance gets its view when CompleteInsert is
  // called. Without that call View would go on returning null.
  EXPECT_EQ(View(u"Box"), nullptr);
  shell->CompleteInsert();
  ASSERT_NE(View(u"Box"), nullptr) << (Log().empty() ? "" : Log()[0]);
  EXPECT_EQ(Read(u"Box", u"Owner"), Text(shell->GetPrimaryObject()));
  // The new view was given no bounds, so its shape is an empty rectangle.
  EXPECT_EQ(shell->GetMemberShape(shell->FindMember(u"Box")), VShape(VRect(), false));

  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRemoveMember(u"Box")), 1);
  EXPECT_EQ(View(u"Box"), nullptr);
  EXPECT_EQ(shell->FindMember(u"Box"), -1);
}

TEST_F(ClassShell, DestroyingTheShellEndsTheInstanceWhileAllIsThere) {
  Open(u"Cases::Sub");
  ASSERT_EQ(shell->IsValid(), 1);
  // The panel must outlive the shells, since it is still called while they go. Here it does: the
  // shells end at the reset below, the panel at the end of the test.
  Panel panel(journal, "composer");
  shell->GetMainShell()->Attach(&panel);
  journal.clear();
  root.reset();
  // The instance's last events reach the composer before anything goes.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0], "composer: event");
  EXPECT_EQ(journal.back().rfind("composer: detach", 0), 0u);
}

TEST_F(ClassShell, OverrideAndInheritGoBothWays) {
  Open(u"Cases::Sub");
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VOverrideMember(u"Caption")), 1);
  EXPECT_NE(Stored(u"Caption"), nullptr);
  // Title is defined by Sub itself, so there is nothing to override. The refused command leaves no
  // undo step either: the undo that follows takes back the override of Caption.
  EXPECT_EQ(shell->Cmd(new VMembersEnumIfc::VOverrideMember(u"Title")), 0);
  shell->Undo();
  EXPECT_EQ(Stored(u"Caption"), nullptr);
  EXPECT_EQ(shell->GetMemberDescr(VString(u"Caption")).state & VMemberDescr::mdInherited, VMemberDescr::mdInherited);
  // An empty member name asks for the ancestor of the class.
  EXPECT_EQ(Text(shell->GetAncestor(VString())), "Cases::Base");
  EXPECT_EQ(shell->HasAncestor(u"Paint"), 1);
  EXPECT_EQ(shell->HasAncestor(u"Title"), 0);
}

// An override made from the members list gets the brick every override
// starts with, at the top left corner; there it may lie under a brick of
// this class, or out of sight.
TEST_F(ClassShell, AnOverriddenBrickLandsWhereNothingCoversIt) {
  // In Sub the brick of Title covers the corner at 20,20 where an override starts, and Hint lies
  // right beside it. In Clear the one brick starts at 400,400, so the corner is free.
  ASSERT_NE(AddUnitText(storage, sink, VString(uR"($version 10.00
class Base
{
  method void Under()
  {
  }

  method void Beside()
  {
  }

  method void Far()
  {
  }
}

class Sub : Places::Base
{
  $rect <10,10,150,50>
  property string Title = "";

  $rect <160,10,300,50>
  property string Hint = "";
}

class Clear : Places::Base
{
  $rect <400,400,540,440>
  property string Title = "";
}
)"), u"Places"),
            nullptr);
  // The composer's first view starts a few pixels before the canvas.
  const VRect top(-7, -7, 793, 593), away(1000, 1000, 1800, 1600);
  // The rectangle is the part of the canvas in sight. The view called away starts at 1000,1000, so
  // there a brick left at the corner would be out of sight even if nothing covered it.
  const struct {
    const char16_t* cls;
    const char16_t* name;
    VRect visible;
    bool stays;
  } cases[] = {{u"Places::Sub", u"Under", top, false},
               {u"Places::Sub", u"Beside", top, false},
               {u"Places::Sub", u"Far", away, false},
               {u"Places::Clear", u"Under", top, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(VString(c.cls) + u"." + c.name));
    // The first three cases share one shell, and each ends with its override redone. Beside must
    // therefore also avoid the brick that Under left behind, so the order of the rows counts.
    if (!cls || cls->GetPath() != VPath(c.cls)) Open(c.cls);
    auto* composer = dynamic_cast<VComposerShell*>(shell->GetMainShell());
    ASSERT_NE(composer, nullptr);
    composer->DeselectAll();
    composer->Select(c.name, 0);
    const VRect inherited = shell->GetMemberShape(shell->FindMember(c.name)).GetOutline();
    // The command goes to the composer, not straight to the class shell, and carries the visible
    // part so that a place can be chosen within sight.
    ASSERT_EQ(composer->Cmd(new VMembersEnumIfc::VOverrideMember(c.name, c.visible)), 1);
    const VRect brick = shell->GetMemberShape(shell->FindMember(c.name)).GetOutline();
    // The class keeps the brick where the composer shows it: a save and a
    // reload find it there.
    ASSERT_NE(Stored(c.name), nullptr);
    EXPECT_EQ(Text(VAttribute::Attribute(Stored(c.name), AttrBricksRect, u"-")), Text(FromRect(brick)));
    // The override and its place are one step: one undo takes back both,
    // one redo brings both.
    composer->Undo();
    EXPECT_TRUE(shell->GetMemberDescr(c.name).state & VMemberDescr::mdInherited);
    EXPECT_EQ(shell->GetMemberShape(shell->FindMember(c.name)).GetOutline(), inherited);
    composer->Redo();
    EXPECT_TRUE(shell->GetMemberDescr(c.name).state & VMemberDescr::mdOverriden);
    EXPECT_EQ(shell->GetMemberShape(shell->FindMember(c.name)).GetOutline(), brick);
    // Nothing is left to redo, which rules out a second step that holds just the move.
    EXPECT_EQ(shell->CanRedo(), 0);
    ASSERT_FALSE(brick.IsEmpty());
    EXPECT_EQ(brick.TopLeft() == VPoint(20, 20), c.stays);
    // On the composer's grid.
    EXPECT_EQ(brick.left % 10, 0);
    EXPECT_EQ(brick.top % 10, 0);
    // A common area is enough; the brick need not lie wholly inside the visible part.
    EXPECT_FALSE((brick & c.visible).IsEmpty());
    for (int i = 0; i < shell->GetMembersCount(); ++i) {
      const VMemberDescr other = shell->GetMemberDescr(i);
      // The brick would overlap itself.
      if (other.name == c.name) continue;
      EXPECT_TRUE((shell->GetMemberShape(i).GetOutline() & brick).IsEmpty()) << Text(other.name);
    }
  }
}

TEST_F(ClassShell, ObjectPresetsReachTheInstanceAfterAPendingReload) {
  Open(u"Cases::Sub");
  ASSERT_EQ(shell->IsValid(), 1);
  // The name of the primary object identifies the running instance: a different name means that it
  // was restarted.
  const VString first = shell->GetPrimaryObject();
  auto* extra = new VEntity(u"Extra", IdVARI);
  extra->Add(new VAttribute(AttrType, u"int32"), nullptr);
  extra->Add(new VValue(AttrDefault, u"0", 0), nullptr);
  Complete(extra);
  ASSERT_EQ(shell->InsertMember(extra, -1, VString(), VMembersEnumIfc::dmCopy, nullptr), 1);
  // The insert alone leaves the old instance running; the reload waits until something needs it.
  EXPECT_EQ(shell->GetPrimaryObject(), first);
  ASSERT_EQ(Change(u"Frame", u"Visible", u"false"), 1);
  // The new variable cannot be taken over one by one: the instance restarts
  // before the preset goes to it, and only once.
  const VString second = shell->GetPrimaryObject();
  EXPECT_NE(second, first);
  EXPECT_EQ(Read(u"Frame", u"Visible"), "false") << ::testing::PrintToString(Log());
  // Nothing is pending now, so the preset goes to the running instance and its name stays the
  // same.
  ASSERT_EQ(Change(u"Frame", u"Visible", u"true"), 1);
  EXPECT_EQ(shell->GetPrimaryObject(), second);
  EXPECT_EQ(Read(u"Frame", u"Visible"), "true");

  // A new language restarts the instance, so the prototyper is fetched again before it is asked
  // for its language.
  root->SelectLanguage(u"French");
  EXPECT_NE(shell->GetPrimaryObject(), second);
  ASSERT_NE(P(), nullptr);
  EXPECT_EQ(P()->GetLanguage(), VString(u"French"));
}

TEST_F(ClassShell, PlainClassesRunNoInstance) {
  Open(u"Cases::Plain");
  EXPECT_EQ(P(), nullptr);
  EXPECT_EQ(shell->ReloadGroupClass(), 0);
  // Editing works without an instance. IsValid returning 0 here says that none runs, not that the
  // change failed.
  ASSERT_EQ(Change(u"Count", u"Default", u"3"), 1);
  EXPECT_EQ(P(), nullptr);
  EXPECT_EQ(shell->IsValid(), 0);
}

TEST_F(ClassShell, RemovedViewsComeBackIntoTheInstanceOnUndo) {
  Open(u"Cases::Sub");
  auto* view = new VEntity(u"Box", IdOBJE);
  view->Add(new VAttribute(AttrClass, u"Core::View"), nullptr);
  Complete(view);
  ASSERT_EQ(shell->InsertMember(view, -1, VString(), VMembersEnumIfc::dmCopy, nullptr), 1);
  shell->CompleteInsert();
  // Kept to prove that undo puts the member back in its old position instead of at the end.
  const int index = shell->FindMember(u"Box");
  ASSERT_EQ(shell->Cmd(new VMembersEnumIfc::VRemoveMember(u"Box")), 1);
  EXPECT_EQ(View(u"Box"), nullptr);
  shell->Undo();
  EXPECT_EQ(shell->FindMember(u"Box"), index);
  EXPECT_NE(View(u"Box"), nullptr);
  EXPECT_NE(Stored(u"Box"), nullptr);
}

}  // namespace
