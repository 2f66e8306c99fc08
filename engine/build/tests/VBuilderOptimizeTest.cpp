// What the build keeps of a project: members reached from the generated
// ones, and the marks on them.
#include <memory>
#include <tuple>

#include "BuilderTesting.h"

namespace {

uint32_t Marks(VBuilder& builder, const VString& path) {
  VEntity* entity = builder.GetEntity(VPath(path));
  return entity ? entity->GetEnvFlags() : 0xFFFFFFFFu;
}

TEST(DeadMembers, WhatNothingReachesIsRemoved) {
  BuilderProject project;
  project.AddUnitText(u"Extra", uR"(
$output false
class Helper
{
  method void Used()
  {
  }
  method void Unused()
  {
  }
}

$output false
class Unreached;

class User
{
  var Extra::Helper Ref = null;
  var int32 Plain = 5;
  property int32 Size = 3;

  $output true
  method void Run()
  {
    Ref.Used();
    Plain = Size;
  }
}
)");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_NE(builder.GetEntity(u"Extra::Helper"), nullptr);
  EXPECT_NE(builder.GetEntity(u"Extra::Helper.Used"), nullptr);
  EXPECT_EQ(builder.GetEntity(u"Extra::Helper.Unused"), nullptr);
  EXPECT_EQ(builder.GetEntity(u"Extra::Unreached"), nullptr);
  EXPECT_NE(builder.GetEntity(u"Extra::User.Run"), nullptr);
  EXPECT_EQ(builder.EvalDependencies(), 0);
}

TEST(DeadMembers, UnusedApplicationMembersGo) {
  BuilderProject project;
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  // Nothing calls the application's method; its object stays with the class.
  EXPECT_EQ(builder.GetEntity(u"Application::Application.Show"), nullptr);
  EXPECT_NE(builder.GetEntity(u"Application::Application.Panel"), nullptr);
  EXPECT_NE(Marks(builder, u"Application::Application") & VBuilder::mkGenerate, 0u);
}

}  // namespace

namespace {

// A base method redefined in a derived class: the redefinition lives and
// dies with the base declaration.
TEST(DeadMembers, RedefinitionsFollowTheirBaseDeclaration) {
  for (int called : {1, 0}) {
    BuilderProject project;
    project.AddUnitText(u"Extra", VString(u"$output false\nclass Base\n{\n  method void Work()\n  {\n  }\n}\n\n"
                                          u"class Derived : Extra::Base\n{\n  inherited method Work()\n  {\n  }\n\n"
                                          u"  $output true\n  method void Run()\n  {\n") +
                                      (called ? u"    Work();\n" : u"") + u"  }\n}\n");
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    EXPECT_EQ(builder.GetEntity(u"Extra::Base.Work") != nullptr, called == 1);
    EXPECT_EQ(builder.GetEntity(u"Extra::Derived.Work") != nullptr, called == 1);
    if (called) {
      EXPECT_NE(Marks(builder, u"Extra::Base.Work") & VBuilder::mkRedefined, 0u);
    }
  }
}

}  // namespace

namespace {

TEST(AccessorOptimisation, TrivialAccessorsBecomePlainAccesses) {
  BuilderProject project;
  project.AddUnitText(u"Extra", uR"(
class User
{
  property int32 Size = 3;
  var int32 Plain = 0;

  $output true
  method void Run()
  {
    Plain = Size;
    Size = Plain;
  }
}
)");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  VEntity* run = builder.GetEntity(u"Extra::User.Run");
  ASSERT_NE(run, nullptr);
  VSyntaxTreeTag* tag = VSyntaxTreeTag::Of(run);
  ASSERT_TRUE(tag && tag->GetTree());
  // Each statement assigns: the property is the value of the first and the target of the second.
  VStatement* first = tag->GetTree();
  while (first && first->Token != tokExpressionStatement) first = first->Next;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Next, nullptr);
  VExpression* read = first->Expression->Arguments->Next;
  VExpression* written = first->Next->Expression->Arguments;
  for (VExpression* access : {read, written}) {
    EXPECT_EQ(access->Name, VString(u"Size"));
    EXPECT_EQ(access->Token, tokPure);
    EXPECT_EQ(access->Flags & 0xC000u, 0xC000u);
  }
}

TEST(AccessorOptimisation, DataMembersAreGroupedByType) {
  BuilderProject project;
  project.AddUnitText(u"Extra", uR"(
class Layout
{
  $output true
  var int32 A = 0;
  $output true
  method void Work()
  {
  }
  $output true
  var bool B = false;
  $output true
  var Core::View C = null;
  $output true
  var string D = "";
  $output true
  var int16 E = 0;
}
)");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  VEntity* cls = builder.GetEntity(u"Extra::Layout");
  ASSERT_NE(cls, nullptr);
  std::string order;
  for (VEntity* m = VEntity::FindNext(cls, IdVARI, nullptr); m; m = VEntity::FindNext(cls, IdVARI, m))
    order += m->GetName().ToUtf8();
  EXPECT_EQ(order, "CDAEB");
}

}  // namespace

namespace {

// The initialisation of a member that is gone, and of one that stays.
TEST(AccessorOptimisation, InitialisationsOfRemovedMembersBecomeNoOps) {
  BuilderProject project;
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  for (const char16_t* member : {u"Gone", u"Panel"}) {
    auto* init = new VStatement(tokInit, VStringCursor());
    init->Expression = new VExpression(tokVariable, VStringCursor());
    init->Expression->Name = member;
    init->Expression->Next = new VExpression(tokValue, VStringCursor());
    init->Expression->Next->Value = u"0";
    std::unique_ptr<VStatement> tree(init);
    builder.OptimLogic(tree.get(), u"Application::Application", 1);
    const bool kept = VString(member) == u"Panel";
    EXPECT_EQ(tree->Token, kept ? tokInit : tokNOP);
    EXPECT_EQ(tree->Expression != nullptr, kept);
  }
}

}  // namespace

namespace {

// Finds the first expression with the name in the method's tree.
VExpression* FindAccess(VExpression* e, const VString& name);
VExpression* FindAccess(VStatement* s, const VString& name) {
  for (; s; s = s->Next) {
    for (VExpression* e : {s->Init, s->Condition, s->Expression, s->Declaration})
      if (VExpression* hit = FindAccess(e, name)) return hit;
    for (VStatement* child : {s->True, s->False, s->Cases})
      if (VExpression* hit = FindAccess(child, name)) return hit;
  }
  return nullptr;
}
VExpression* FindAccess(VExpression* e, const VString& name) {
  for (; e; e = e->Next) {
    if (e->Name == name && e->Token != tokValue) return e;
    if (VExpression* hit = FindAccess(e->Arguments, name)) return hit;
    if (VExpression* hit = FindAccess(e->Scope, name)) return hit;
  }
  return nullptr;
}

// How one access of Size ends, given the accessors the class declares.
TEST(AccessorOptimisation, AccessesFollowTheirAccessors) {
  struct Case {
    const char16_t* accessors;
    const char16_t* body;
    VToken token;
    uint32_t set;    // flags the access must carry
    uint32_t clear;  // flags it must not carry
  };
  const Case cases[] = {
      // A user OnSet: the write calls it directly.
      {u"  onset Size\n  {\n    Plain = value;\n  }\n", u"Size = Plain;", tokProperty, 0x400, 0x8000},
      // Compound assignment: the read is trivial, the write is not.
      {u"  onset Size\n  {\n    Plain = value;\n  }\n", u"Size += 1;", tokProperty, 0x4000 | 0x400, 0x8000},
      // An OnGet that returns another property's field is not trivial.
      {u"  onget Size\n  {\n    return pure Other;\n  }\n", u"Plain = Size;", tokProperty, 0x200, 0x4000},
      // An OnGet that returns its own field is.
      {u"  onget Size\n  {\n    return pure Size;\n  }\n", u"Plain = Size;", tokPure, 0x4000, 0x200},
  };
  for (const Case& c : cases) {
    BuilderProject project;
    project.AddUnitText(u"Extra", VString(u"class User\n{\n  property int32 Size = 3;\n  property int32 Other = 4;\n"
                                          u"  var int32 Plain = 0;\n") +
                                      c.accessors + u"\n  $output true\n  method void Run()\n  {\n    " + c.body +
                                      u"\n    Plain = Other;\n  }\n}\n");
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    VEntity* run = builder.GetEntity(u"Extra::User.Run");
    ASSERT_NE(run, nullptr);
    VSyntaxTreeTag* tag = VSyntaxTreeTag::Of(run);
    ASSERT_TRUE(tag && tag->GetTree());
    VExpression* access = FindAccess(tag->GetTree(), u"Size");
    ASSERT_NE(access, nullptr) << ::testing::PrintToString(VString(c.body));
    EXPECT_EQ(access->Token, c.token) << ::testing::PrintToString(VString(c.body));
    EXPECT_EQ(access->Flags & c.set, c.set) << ::testing::PrintToString(VString(c.body));
    EXPECT_EQ(access->Flags & c.clear, 0u) << ::testing::PrintToString(VString(c.body));
  }
}

// A call of a method some derived class redefines goes through the table.
TEST(AccessorOptimisation, CallsOfRedefinedMethodsStayVirtual) {
  BuilderProject project;
  project.AddUnitText(u"Extra", uR"(
class Base
{
  method void Work()
  {
  }
  method void Plain()
  {
  }

  $output true
  method void Run()
  {
    Work();
    Plain();
  }
}

$output true
class Derived : Extra::Base
{
  inherited method Work()
  {
  }
}
)");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  VSyntaxTreeTag* tag = VSyntaxTreeTag::Of(builder.GetEntity(u"Extra::Base.Run"));
  ASSERT_TRUE(tag && tag->GetTree());
  VExpression* work = FindAccess(tag->GetTree(), u"Work");
  VExpression* plain = FindAccess(tag->GetTree(), u"Plain");
  ASSERT_TRUE(work && plain);
  EXPECT_EQ(work->Flags & 0x100u, 0u);
  EXPECT_EQ(plain->Flags & 0x100u, 0x100u);
}

// A literal initialisation that runs through a property's setter uses the
// property; the same initialisation of a variable uses nothing.
TEST(DeadMembers, LiteralInitialisationUsesPropertiesNotVariables) {
  BuilderProject project;
  project.AddUnitText(u"Extra", uR"(
class User
{
  property int32 Size = 0;
  var int32 Plain = 0;

  $output true
  method void Run()
  {
    Plain = Size;
  }
}
)");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  for (auto [name, token, used] : {std::tuple{u"Size", tokProperty, true}, std::tuple{u"Plain", tokVariable, false}}) {
    VEntity* member = builder.GetEntity(VPath(VString(u"Extra::User.") + name));
    ASSERT_NE(member, nullptr);
    member->SetEnvFlags(0);
    auto* init = new VStatement(tokInit, VStringCursor());
    init->Expression = new VExpression(token, VStringCursor());
    init->Expression->Name = name;
    init->Expression->Next = new VExpression(tokValue, VStringCursor());
    init->Expression->Next->Value = u"7";
    init->Expression->Next->Cast = u"int32";
    std::unique_ptr<VStatement> tree(init);
    builder.EvalLogic(tree.get(), u"Extra::User");
    EXPECT_EQ((member->GetEnvFlags() & VBuilder::mkUsed) != 0, used) << ::testing::PrintToString(VString(name));
  }
}

// A parameter and a member read at the bottom of a long flat sum are found
// without one call level per operand.
TEST(DeadMembers, UsesBelowALongOperatorChainAreMarked) {
  std::u16string sum = u"p + Plain";
  for (int i = 0; i < 100000; ++i) sum += u" + 1";
  BuilderProject project;
  const std::u16string text = u"class User\n{\n  var int32 Plain = 0;\n\n  $output true\n"
                              u"  method int32 Run( arg int32 p )\n  {\n    return " + sum + u";\n  }\n}\n";
  project.AddUnitText(u"Extra", VString(text.data(), static_cast<int>(text.size())));
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_NE(Marks(builder, u"Extra::User.Run.p") & VBuilder::mkUsed, 0u);
  EXPECT_NE(Marks(builder, u"Extra::User.Run") & VBuilder::mkUsesThis, 0u);
}

}  // namespace
