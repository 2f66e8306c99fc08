// What the build keeps of a project: members reached from the generated
// ones, and the marks on them.
#include <memory>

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
