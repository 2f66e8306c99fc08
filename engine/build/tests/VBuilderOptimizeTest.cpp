// What the build keeps of a project: members reached from the generated
// ones, and the marks on them.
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
