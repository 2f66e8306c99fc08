// The inheritance-resolved class view: origin bits, order, extraction and queries.
#include <utility>

#include "BuildTesting.h"

namespace {

// Mask for the low nine flag bits, 0x001 to 0x100. Members() applies it so that higher flags from
// GetMemberFlags() cannot upset the comparisons.
constexpr uint32_t kOriginBits = 0x1FF;

// Googletest builds a fresh fixture, and with it a fresh project, for each test. A test may
// therefore edit the project's entities, as the reload test does with Size, without touching its
// neighbours.
struct ClassView : ::testing::Test {
  DemoProject project;

  // Derived packs four cases into one class: Init overrides a default method, Paint is new, Size
  // redefines the base's int32 as a string, and Ghost claims to be inherited although no super
  // class has it. Loop1 and Loop2 name each other as super class. Several tests depend on these
  // exact members and their order, so a new case is better put into a class of its own.
  ClassView() {
    project.AddUnit(u"Cases", uR"(
class Plain;

class Base
{
  var int32 Size = 1;

  method void Draw()
  {
  }

  note legend Hint
  {
    attr Bounds = <0,0,10,10>;
  }
}

class Derived : Cases::Base
{
  inherited method Init()
  {
    trace 1;
  }

  method void Paint()
  {
  }

  var string Size = "";

  inherited var Ghost = 5;
}

class Touch : Cases::Base
{
  inherited var Size = 7;
}

class Loop1 : Cases::Loop2;

class Loop2 : Cases::Loop1
{
  var int32 Depth = 0;
}

class Panel : Core::Group
{
  $rect <10,10,150,50>
  object Core::View Child;
}

class Loose : Core::Root;

class Holder : Cases::Base
{
  object Core::View Child;
}

class Ordered : Cases::Base
{
  $reorder Late 2
  method void Late()
  {
  }
}
)");
  }

  // Returns the project's stored class, not a resolved view. Changes made through this pointer
  // reach a view only when it is built or a member is reloaded.
  VEntity* Class(const char16_t* name) { return project.Entity(VString(u"Cases::") + VString(name)); }

  // Name and origin bits of every member of the view, in order.
  static std::vector<std::pair<std::string, uint32_t>> Members(const VClass& view) {
    std::vector<std::pair<std::string, uint32_t>> members;
    // The member just found is the cursor for the next search, and nullptr starts it, so the view
    // must not change during the loop.
    for (VEntity* m = VEntity::FindNext(&view, 0, nullptr); m; m = VEntity::FindNext(&view, 0, m))
      members.emplace_back(m->GetName().ToUtf8(), m->GetMemberFlags() & kOriginBits);
    return members;
  }
};

using MemberList = std::vector<std::pair<std::string, uint32_t>>;

TEST_F(ClassView, AClassWithoutSuperClassShowsTheThreeDefaultMethodsInherited) {
  VClass view(&project.storage, Class(u"Plain"), u"Demo", &project.sink);
  // The default methods carry 0x002 alone. Members inherited from Cases::Base carry 0x080 as well,
  // as Draw does in the view of Derived.
  EXPECT_EQ(Members(view), (MemberList{{"ReInit", 0x002}, {"Done", 0x002}, {"Init", 0x002}}));
  // Inherited members keep no brick, methods no return type in the view.
  VEntity* init = dynamic_cast<VEntity*>(view.Find(u"Init"));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->Find(AttrBricksRect), nullptr);
  EXPECT_EQ(init->Find(AttrReturnType), nullptr);
  // The parameter survives although the brick and the return type are dropped.
  EXPECT_NE(init->Find(u"aArg"), nullptr);
  EXPECT_EQ(view.GetEntityID(), IdCLAS);
  EXPECT_EQ(view.GetBaseClassPath(), VPath::Root);
}

// Reading the bits from the expected list: 0x001 goes with a definition of the class itself, 0x004
// with one written as inherited, and 0x002 with a member the class does not mention. 0x040 appears
// where the name exists further up, 0x020 where it does not. Size and Ghost share 0x010 and stand
// behind Paint. Ghost thus gets 0x004 | 0x010 | 0x020: marked inherited, but without an ancestor.
TEST_F(ClassView, OriginBitsTellOwnOverriddenRedefinedAndOrphanedMembers) {
  VClass view(&project.storage, Class(u"Derived"), u"Demo", &project.sink);
  // The base's note is never inherited; the redefinition replaces the base
  // member and comes after everything else.
  EXPECT_EQ(Members(view), (MemberList{{"ReInit", 0x002},
                                    {"Done", 0x002},
                                    {"Init", 0x004 | 0x040},
                                    {"Draw", 0x002 | 0x080},
                                    {"Paint", 0x001 | 0x020},
                                    {"Size", 0x001 | 0x010 | 0x040},
                                    {"Ghost", 0x004 | 0x010 | 0x020}}));
  EXPECT_EQ(view.GetBaseClassPath(), VPath(u"Cases::Base"));
  // Neither the orphaned Ghost nor the changed type of Size logs a message while the view is
  // built.
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
}

// The chain runs from Loop2 to Loop1 and back to Loop2. Each query below has to end there instead
// of circling.
TEST_F(ClassView, ACyclicChainStopsAtTheClassMetAgain) {
  VClass view(&project.storage, Class(u"Loop2"), u"Demo", &project.sink);
  // Depth is listed once, and the three default methods that Plain shows are absent.
  EXPECT_EQ(Members(view), (MemberList{{"Depth", 0x001 | 0x020}}));
  EXPECT_EQ(view.CopyMember(u"Depth", Class(u"Loop1")) != nullptr, true);
  // The search starts at Loop1, which has no members, and finds Depth one step up in Loop2. The
  // copy belongs to the caller, hence the unique_ptr.
  std::unique_ptr<VEntity> copy(view.CopyMember(u"Depth", Class(u"Loop1")));
  EXPECT_EQ(copy->GetName(), VString(u"Depth"));
  std::unique_ptr<VEntity> missing(view.CopyMember(u"Nothing", Class(u"Loop1")));
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(view.IsDerivedFrom(Class(u"Loop1"), u"Core::Root"), 0);
}

// Panel and Holder declare the same Child object. Panel derives from Core::Group, so its view sets
// 0x008 and drops the brick; Holder derives from Cases::Base, so the bit stays clear and the brick
// stays.
TEST_F(ClassView, ViewObjectsAreMarkedOnlyInGroups) {
  VClass panel(&project.storage, Class(u"Panel"), u"Demo", &project.sink);
  auto* child = dynamic_cast<VEntity*>(panel.Find(u"Child"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetMemberFlags() & 0x008, 0x008u);
  EXPECT_EQ(child->Find(AttrBricksRect), nullptr);
  // The object carries the flattened properties of its class.
  EXPECT_NE(child->Find(u"Bounds"), nullptr);
  EXPECT_NE(child->Find(u"Visible"), nullptr);
  EXPECT_EQ(panel.IsCoreGroup(), 1);
  // The order counts from 0. A name the view does not have gives -1, as the order tag test shows,
  // so 0 must not be read as "not found".
  EXPECT_EQ(panel.GetViewOrder(u"Child"), 0);
  // Written back after an edit of the view, the stored brick stays where it was.
  VEntity* stored = panel.ExtractMember(u"Child", Class(u"Panel"));
  ASSERT_NE(stored, nullptr);
  // Child has no brick in the view, so this rectangle can come only from the project's class,
  // where $rect set it.
  EXPECT_EQ(VAttribute::Attribute(stored, AttrBricksRect, u"-"), VString(u"<10,10,150,50>"));

  VClass holder(&project.storage, Class(u"Holder"), u"Demo", &project.sink);
  auto* plain = dynamic_cast<VEntity*>(holder.Find(u"Child"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetMemberFlags() & 0x008, 0u);
  EXPECT_NE(plain->Find(AttrBricksRect), nullptr);
  EXPECT_EQ(holder.IsCoreGroup(), 0);
}

TEST_F(ClassView, ExtractWritesOnlyWhatTheClassChanges) {
  VClass view(&project.storage, Class(u"Touch"), u"Demo", &project.sink);
  VEntity model(u"Touch", IdCLAS);
  // Touch says nothing about Draw, so there is nothing to write and the model stays empty.
  EXPECT_EQ(view.ExtractMember(u"Draw", &model), nullptr);
  EXPECT_EQ(model.GetFirst(), nullptr);

  // Overriding in the view sets the brick; the default is set by the class.
  ASSERT_NE(view.OverrideMember(u"Draw"), nullptr);
  VEntity* draw = view.ExtractMember(u"Draw", &model);
  ASSERT_NE(draw, nullptr);
  // The flags are compared unmasked: the extracted definition carries Inherited and none of the
  // view's other bits.
  EXPECT_EQ(draw->GetMemberFlags(), VEntity::Inherited);
  EXPECT_EQ(VAttribute::Attribute(draw, AttrBricksRect, u"-"), VString(u"<20,20,220,60>"));
  EXPECT_EQ(VAttribute::Attribute(draw, AttrNative, u"-"), VString(u"false"));
  EXPECT_EQ(draw->Find(AttrGenerator), nullptr);
  EXPECT_EQ(draw->Find(AttrDescription), nullptr);

  // Touch changes Size from the base's 1 to 7, so this one is written without a prior override.
  VEntity* size = view.ExtractMember(u"Size", &model);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->GetMemberFlags(), VEntity::Inherited);
  auto* value = dynamic_cast<VValue*>(size->Find(AttrDefault));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetValue(), VString(u"7"));
  // Only what the class sets: the type stays with the base.
  EXPECT_EQ(size->Find(AttrType), nullptr);
}

TEST_F(ClassView, OrderTagsMoveMembersAndAreWrittenBack) {
  VClass view(&project.storage, Class(u"Ordered"), u"Demo", &project.sink);
  // Without its tag Late would follow Draw at index 5, as Paint follows Draw in Derived. It stands
  // at index 3, two places earlier, which matches the 2 in the tag.
  EXPECT_EQ(Members(view), (MemberList{{"ReInit", 0x002},
                                       {"Done", 0x002},
                                       {"Init", 0x002},
                                       {"Late", 0x001 | 0x020},
                                       {"Size", 0x002 | 0x080},
                                       {"Draw", 0x002 | 0x080}}));
  VEntity model(u"Ordered", IdCLAS);
  // A leftover tag that must disappear: the write-back replaces the model's tags instead of adding
  // to them.
  model.Add(new VOrderTag(u"Stale", 1), nullptr);
  AddEntity(&model, u"Late", IdMETH);
  view.ExtractOrderTags(&model);
  std::vector<std::string> tags;
  for (VOrderTag* tag = VOrderTag::FindNext(&model, nullptr); tag; tag = VOrderTag::FindNext(&model, tag))
    tags.push_back(tag->GetMember().ToUtf8() + " " + std::to_string(tag->GetOrder()));
  EXPECT_EQ(tags, std::vector<std::string>{"Late 2"});
  EXPECT_EQ(view.GetViewOrder(u"Missing"), -1);
}

TEST_F(ClassView, SingleMembersAreReloadedInPlaceAndOverridden) {
  VClass view(&project.storage, Class(u"Derived"), u"Demo", &project.sink);
  VEntity* derived = Class(u"Derived");
  // The project's class gains a value for the redefined variable.
  auto* size = dynamic_cast<VEntity*>(derived->Find(u"Size"));
  ASSERT_NE(size, nullptr);
  // The value is source text, so the quotes are part of it.
  dynamic_cast<VValue*>(size->Find(AttrDefault))->SetValue(u"\"big\"");
  VEntity* reloaded = view.ReloadMember(u"Size", derived);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->GetMemberFlags() & kOriginBits, 0x001u | 0x010u | 0x040u);
  EXPECT_EQ(dynamic_cast<VValue*>(reloaded->Find(AttrDefault))->GetValue(), VString(u"\"big\""));
  // Index 5 is where Size stood before the reload, behind ReInit, Done, Init, Draw and Paint.
  EXPECT_EQ(Members(view).at(5).first, "Size");

  // A definition that overrides the inherited Draw, for the caller to add.
  std::unique_ptr<VEntity> definition(view.OverrideMember(project.Entity(u"Cases::Base.Draw")));
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->GetMemberFlags(), VEntity::Inherited);
  EXPECT_EQ(VAttribute::Attribute(definition.get(), AttrNative, u"-"), VString(u"false"));
  EXPECT_EQ(dynamic_cast<VLogic*>(definition->Find(AttrLogic))->GetText(),
            VString(u"// TO DO: Write your code here ... "));
  // Only inherited members of the same kind can be overridden.
  EXPECT_EQ(view.OverrideMember(project.Entity(u"Cases::Derived.Paint")), nullptr);
  EXPECT_EQ(view.OverrideMember(u"Paint"), nullptr);

  // Own members first, then those of the super classes; inherited definitions are skipped.
  std::vector<std::string> seen;
  // The lambda captures nothing, so that it converts to a plain function pointer; the list travels
  // through the first void pointer instead. It returns 0 for every member, and the enumeration
  // runs to its end and answers null.
  auto collect = [](VEntity* member, void* list, void*, void*, void*, void*) -> int {
    static_cast<std::vector<std::string>*>(list)->push_back(member->GetName().ToUtf8());
    return 0;
  };
  EXPECT_EQ(view.EnumMembers(derived, collect, &seen, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Derived gives Paint and Size, with Init and Ghost skipped. Base then gives its own Size, Draw
  // and the note Hint, so Size appears twice and the note is included, unlike in the view.
  EXPECT_EQ(seen, (std::vector<std::string>{"Paint", "Size", "Size", "Draw", "Hint"}));
}

TEST_F(ClassView, QueriesOverTheChain) {
  VClass view(&project.storage, Class(u"Derived"), u"Demo", &project.sink);
  // An empty list answers -1, which differs from the 0 for a list with an unknown name.
  EXPECT_EQ(view.GetInheritance(VStringVector()), -1);
  EXPECT_EQ(view.GetInheritance(VStringVector(u"Draw", u"Missing")), 0);
  EXPECT_EQ(view.GetInheritance(VStringVector(u"ReInit", u"Done")), 0x002);
  // A class counts as derived from itself.
  EXPECT_EQ(view.IsDerivedFrom(Class(u"Derived"), u"Cases::Derived"), 1);
  EXPECT_EQ(view.IsDerivedFrom(Class(u"Derived"), u"Cases::Base"), 1);
  EXPECT_EQ(view.IsDerivedFrom(Class(u"Base"), u"Cases::Derived"), 0);
  // The search begins above the given class: Derived has its own Size, yet the base's is returned.
  EXPECT_EQ(view.GetAncestor(u"Size", Class(u"Derived")), project.Entity(u"Cases::Base.Size"));
  // These queries follow the class passed in, not the one on view, so a view of Derived can answer
  // for Panel.
  EXPECT_EQ(view.GetFirstAncestor(u"Count", Class(u"Panel")), project.Entity(u"Core::Group.Count"));
  EXPECT_EQ(view.GetWevraClass(Class(u"Panel")), project.Entity(u"Core::Group"));
  EXPECT_EQ(view.GetWevraMember(u"Bounds", Class(u"Panel")), project.Entity(u"Core::View.Bounds"));
  // Base has no Core class in its chain, so the answer is null.
  EXPECT_EQ(view.GetWevraClass(Class(u"Base")), nullptr);
}

TEST_F(ClassView, CopyMemberMergesAlongTheChain) {
  // The view has no class of its own here; CopyMember works from the class it is given.
  VClass view(&project.storage, nullptr, u"Demo", &project.sink);
  std::unique_ptr<VEntity> size(view.CopyMember(u"Size", Class(u"Touch")));
  ASSERT_NE(size, nullptr);
  // The type comes from Base and the value 7 from Touch, merged into one copy.
  EXPECT_EQ(VAttribute::Attribute(size.get(), AttrType, u"-"), VString(u"int32"));
  EXPECT_EQ(dynamic_cast<VValue*>(size->Find(AttrDefault))->GetValue(), VString(u"7"));
  std::unique_ptr<VEntity> init(view.CopyMember(u"Init", Class(u"Derived")));
  ASSERT_NE(init, nullptr);
  // Derived writes Init without return type or parameter; both are filled in from further up the
  // chain.
  EXPECT_EQ(VAttribute::Attribute(init.get(), AttrReturnType, u"-"), VString(u"void"));
  EXPECT_NE(init->Find(u"aArg"), nullptr);
}

TEST_F(ClassView, AnUnknownProfileIsRefused) {
  EXPECT_THROW(VClass(&project.storage, Class(u"Plain"), u"Nowhere", nullptr), VProfile::VInvalidProfile);
}

}  // namespace
