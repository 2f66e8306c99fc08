// On-demand loading through FindTag, the look-up of running objects and the
// limits of path splitting.
#include "BuildTesting.h"

namespace {

// An inline code whose Description names a path loads that path first, so
// that loads nest.
class NestingEnvironment : public CountingEnvironment {
public:
  using CountingEnvironment::CountingEnvironment;

protected:
  // Runs while the load of the inline code is still open, so each path followed adds one level. An
  // empty Description ends the chain. The answer of FindTag is dropped, so a failure further in
  // has to end the outer load by itself.
  VEntity* LoadInline(VEntity* stored, VTag* owner) override {
    auto* first = dynamic_cast<VAttribute*>(stored->Find(AttrDescription));
    if (first && first->GetValue().Length()) FindTag(VPath(first->GetValue()));
    return CountingEnvironment::LoadInline(stored, owner);
  }
};

struct LoadProject : DemoProject {
  // With complete set to false the Generator attribute is left out. The loader demands it, so this
  // is the way to get an inline code that fails to load.
  VEntity* AddInline(const VString& unit, const VString& name, const VString& needs, bool complete = true) {
    VEntity* code = AddEntity(Entity(unit), name, IdINLI);
    code->Add(new VAttribute(AttrDescription, needs), nullptr);
    if (complete) code->Add(new VAttribute(AttrGenerator, u"true"), nullptr);
    code->Add(new VLogic(AttrLogic, u"int x;"), nullptr);
    return code;
  }
};

TEST(EnvironmentLoad, OwnersLoadFirstAndOnlyOnce) {
  LoadProject project;
  project.AddInline(u"Application", u"Code", VString());
  NestingEnvironment env(&project.storage, u"Demo", &project.sink);
  // The path goes down to a member of the inline code. The unit and the inline code have to be
  // loaded before Body can be looked up in them.
  auto* body = dynamic_cast<VLogic*>(env.FindTag(u"Application::Code.Body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetText(), VString(u"int x;"));
  EXPECT_EQ(env.loads, (std::vector<std::string>{"Application", "Application::Code"}));
  // The same object comes back, so the loaded copy is used again and pointers to it stay valid
  // between look-ups.
  EXPECT_EQ(env.FindLogic(u"Application::Code.Body"), body);
  // A member the loaded owner lacks: one more try at the project, no message.
  EXPECT_EQ(env.FindTag(u"Application::Code.Nothing"), nullptr);
  // Two loads came from the first look-up and the third from the try for the missing member, so
  // the FindLogic call in between added none.
  EXPECT_EQ(env.loads.size(), 3u);
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
  EXPECT_EQ(env.GetAttribute(u"Application.Directory")->GetValue(), VString(u".\\"));
}

// Outer needs Middle, Middle needs Inner, and Inner lacks its Generator. Three loads are open when
// the failure happens, but only the innermost may report it.
TEST(EnvironmentLoad, ANestedFailureIsLoggedOnceAndUnwindsEveryLoad) {
  LoadProject project;
  project.AddInline(u"Application", u"Outer", u"Core::Middle");
  project.AddInline(u"Core", u"Middle", u"Core::Inner");
  project.AddInline(u"Core", u"Inner", VString(), false);
  NestingEnvironment env(&project.storage, u"Demo", &project.sink);
  EXPECT_EQ(env.FindTag(u"Application::Outer"), nullptr);
  // The depth must be back at zero, or later loads would start as if they were still nested.
  EXPECT_EQ(env.LoadDepth(), 0);
  EXPECT_EQ(Messages(project.sink),
            std::vector<std::string>{Fatal(VEnvironment::MsgMissingNode.Format(AttrGenerator))});
  // The guards removed every half-built copy; the units stay.
  EXPECT_EQ(env.GetTag(u"Core::Inner"), nullptr);
  EXPECT_EQ(env.GetTag(u"Core::Middle"), nullptr);
  EXPECT_EQ(env.GetTag(u"Application::Outer"), nullptr);
  // Core had finished loading before its member Inner failed, so there is no reason to remove it.
  EXPECT_NE(env.GetTag(u"Core"), nullptr);
}

TEST(EnvironmentLoad, UnexpectedExceptionsAreReportedAsInternal) {
  class Throwing : public TestEnvironment {
  public:
    using TestEnvironment::TestEnvironment;
    int what = 0;

  protected:
    // The unit is the first thing loaded for Core::Root, so the exception strikes there and both
    // messages name Core instead of the path asked for.
    VEntity* LoadUnit(VEntity*, VTag*) override {
      if (what == 0) throw VException(VString(u"Disk gone"));
      throw 42;
    }
  };
  DemoProject project;
  Throwing env(&project.storage, u"Demo", &project.sink);
  EXPECT_EQ(env.FindTag(u"Core::Root"), nullptr);
  // The second try throws a plain int, which carries no text, so the message for it has only the
  // path. That it throws at all shows that the failed unit was not kept as loaded.
  env.what = 1;
  EXPECT_EQ(env.FindTag(u"Core::Root"), nullptr);
  EXPECT_EQ(env.LoadDepth(), 0);
  EXPECT_EQ(Messages(project.sink),
            (std::vector<std::string>{"Internal: " + VEnvironment::MsgCanNotLoad.Format(u"Core", u"Disk gone").ToUtf8(),
                                      "Internal: " + VEnvironment::MsgCanNotLoadInternal.Format(u"Core").ToUtf8()}));
}

TEST(EnvironmentLoad, DependenciesThatCannotLoadAreFatal) {
  DemoProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  // A class met as a type is queued, not loaded.
  EXPECT_EQ(env.KindOfType(u"Nowhere::Gone"), VString());
  // The super class does not exist, but KindOfType only looks at what is stored and still answers
  // class. The fault shows when the queue is loaded.
  VEntity* broken = AddEntity(project.Entity(u"Core"), u"Broken", IdCLAS);
  broken->Add(new VAttribute(AttrSuperClass, u"Nowhere::Gone"), nullptr);
  EXPECT_EQ(env.KindOfType(u"Core::Broken"), VString(u"class"));
  // LoadDependencies is called directly here and not from within FindTag, so the trap reaches the
  // caller. Two messages come before it: the loader's reason, then the dependency that failed for
  // the asking class.
  EXPECT_THROW(env.LoadDependencies(u"Application::Application"), VEnvironment::VTrap);
  EXPECT_EQ(Messages(project.sink),
            (std::vector<std::string>{
                Fatal(VEnvironment::MsgInvalidSuperClass.Format(u"Core::Broken", u"Nowhere::Gone")),
                Fatal(VEnvironment::MsgDependencyFailed.Format(u"Application::Application", u"Core::Broken"))}));
  // The queue is consumed.
  project.sink.Clear(0);
  // Core::Broken is still broken, so a second run without messages proves that its entry left the
  // queue despite the failure.
  env.LoadDependencies(u"Application::Application");
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
}

TEST(EnvironmentLoad, RunningObjectsResolveOnlyWhenRegisteredAndLive) {
  DemoProject project;
  TestEnvironment prototyper(&project.storage, u"Demo", &project.sink, u"prototyper");
  TestEnvironment builder(&project.storage, u"Demo", &project.sink, u"builder");
  VEntity object(u"Object", IdOBJE);
  VEntity* size = AddEntity(&object, u"Size", IdVARI);
  // Both environments get the same registration, so the different answers below come from the tool
  // name alone: only the prototyper resolves running objects.
  for (TestEnvironment* env : {&prototyper, &builder}) env->RegisterObject(0x1F00ABCDu, &object);
  EXPECT_EQ(prototyper.GetTag(u"@1F00ABCD.Size"), size);
  EXPECT_EQ(prototyper.GetTag(u"@1F00ABCD"), &object);
  // In turn: a number not registered, lower case digits, seven digits, nine digits, and a letter
  // that is no hexadecimal digit. A path must have exactly eight upper case digits after the @.
  const char16_t* refused[] = {u"@1F00ABCE.Size", u"@1f00abcd", u"@1F00ABC", u"@1F00ABCD0", u"@1F00ABCX.Size"};
  for (const char16_t* path : refused) EXPECT_EQ(prototyper.GetTag(path), nullptr) << VString(path).ToUtf8();
  EXPECT_EQ(builder.GetTag(u"@1F00ABCD.Size"), nullptr);
  prototyper.UnregisterObject(0x1F00ABCDu);
  // The object itself still exists at this point; it is the registration that decides.
  EXPECT_EQ(prototyper.GetTag(u"@1F00ABCD.Size"), nullptr);
  // Named objects live in the heap unit.
  EXPECT_EQ(prototyper.GetTag(u"@CoreTimer"), nullptr);
  // The unit is added to the prototyper's own tree, not to the project. The @ is part of the
  // object's name there.
  VEntity* heap = AddEntity(prototyper.GetRoot(), u"_heap", IdUNIT);
  VEntity* timer = AddEntity(heap, u"@CoreTimer", IdAUOB);
  EXPECT_EQ(prototyper.GetTag(u"@CoreTimer"), timer);
}

// Paths are split in a buffer of limited size. One of 3 + 2040 = 2043 characters still resolves,
// while 2048 characters and more must answer null instead of running over the end.
TEST(EnvironmentLoad, PathsBeyondTheSplitBufferAnswerNull) {
  DemoProject project;
  TestEnvironment env(&project.storage, u"Demo", &project.sink, u"prototyper");
  // Built directly in the environment's tree, so that GetTag can find the long name without
  // loading anything.
  VEntity* unit = AddEntity(env.GetRoot(), u"U", IdUNIT);
  const VString longName(u'x', 2040);
  VEntity* member = AddEntity(unit, longName, IdCONS);
  EXPECT_EQ(env.GetTag(u"U::" + longName), member);
  EXPECT_EQ(env.GetTag(u"U::" + longName + u"yyyyy"), nullptr);
  // FindTag could go on to load or report something, but such paths end quietly: the sink stays
  // empty.
  EXPECT_EQ(env.FindTag(VString(u'.', 5000)), nullptr);
  EXPECT_EQ(env.FindTag(u"U::" + VString(u'y', 3000)), nullptr);
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
}

}  // namespace
