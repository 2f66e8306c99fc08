// Derivation of member definitions into loaded classes, the instance size,
// macros and discarding.
#include "BuildTesting.h"

namespace {

// Appends the attributes in list order and returns the entity itself, so that calls can nest and
// chain.
VEntity* With(VEntity* entity, std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
  for (const auto& [name, value] : attributes) entity->Add(new VAttribute(name, value), nullptr);
  return entity;
}

// The fallback tells a missing attribute from an empty one.
VString Attr(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, u"<none>"); }

// Lists children of every kind in tree order, so a comparison checks the order as well as the
// names.
std::vector<std::string> Children(const VTag* tag) {
  std::vector<std::string> names;
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) names.push_back(child->GetName().ToUtf8());
  return names;
}

// A build environment whose tree holds a unit "U" with a base class, a class
// derived from it (with the inherited copies a class loader makes) and a
// class without super class; the definitions are free entities.
struct Derivation : ::testing::Test {
  DemoProject project;
  TestEnvironment env{&project.storage, u"Demo", &project.sink};
  VEntity* unit = nullptr;
  VEntity* base = nullptr;
  VEntity* derived = nullptr;
  VEntity* lone = nullptr;
  VEntity definitions{u"Definitions", IdCLAS};

  Derivation() {
    EXPECT_NE(env.FindEntity(u"Demo"), nullptr);
    unit = new VUnitEntity(u"U");
    env.GetRoot()->Add(unit, nullptr);
    // SuperClass is present but empty, which makes Base a root of the chain.
    base = With(AddEntity(unit, u"Base", IdCLAS), {{u"SuperClass", u""}});
    With(AddEntity(base, u"Size", IdVARI), {{u"Type", u"int32"}, {u"Description", u"base size"}});
    With(AddEntity(base, u"Child", IdOBJE), {{u"Class", u"U::Widget"}, {u"Description", u""}});
    With(AddEntity(base, u"Draw", IdMETH), {{u"ReturnType", u"bool"}, {u"Description", u"draws"}})
        ->Add(With(new VEntity(u"aMode", IdARGU), {{u"Type", u"int32"}}), nullptr);
    With(AddEntity(base, u"OnClick", IdSLOT), {{u"ReturnType", u"void"}, {u"Description", u""}})
        ->Add(With(new VEntity(u"sender", IdARGU), {{u"Type", u"object"}}), nullptr);
    derived = With(AddEntity(unit, u"Derived", IdCLAS), {{u"SuperClass", u"U::Base"}});
    // Derived gets copies of Size and Child, flagged 1, but none of Draw and OnClick; an override
    // of those two has to find its origin in Base.
    With(AddEntity(derived, u"Size", IdVARI, 1), {{u"Type", u"int32"}, {u"Description", u"base size"}});
    With(AddEntity(derived, u"Child", IdOBJE, 1), {{u"Class", u"U::Widget"}, {u"Description", u""}});
    VEntity* widget = With(AddEntity(unit, u"Widget", IdCLAS), {{u"SuperClass", u""}});
    With(AddEntity(widget, u"Color", IdPROP), {{u"Type", u"color"}});
    lone = With(AddEntity(unit, u"Lone", IdCLAS), {{u"SuperClass", u""}});
  }

  VEntity* Definition(const VString& name, int id, uint32_t flags,
                      std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
    // The definitions entity owns the result and is no part of the project's tree; its name starts
    // the locations in messages, as in Definitions.Size.
    return With(AddEntity(&definitions, name, id, flags), attributes);
  }
  VEntity* Method(const VString& name, int id, uint32_t flags, const VString& body = u"trace 1;") {
    // The blanks around the description show in the tests whether it is trimmed on the way to the
    // member.
    VEntity* method = Definition(name, id, flags, {{u"Native", u"false"}, {u"Description", u" text "}});
    method->Add(new VLogic(AttrLogic, body), nullptr);
    return method;
  }
};

TEST_F(Derivation, ARedefinedInheritedVariableWarnsAndTheInheritedOneStays) {
  // Derived already has a Size and the flags are 0, so this counts as a redefinition, not an
  // override. Its type differs from the inherited int32 so that a takeover would show.
  VEntity* definition = Definition(u"Size", IdVARI, 0,
                                   {{u"Type", u"string"}, {u"Description", u" new "}, {u"Generator", u"true"}});
  VEntity* member = env.DeriveVariable(derived, definition);
  EXPECT_EQ(member, derived->Find(u"Size"));
  EXPECT_EQ(Attr(member, AttrType), VString(u"int32"));
  // Only the description is taken over, in a build.
  EXPECT_EQ(Attr(member, AttrDescription), VString(u"new"));
  EXPECT_EQ(definition->GetMemberFlags(), 0u);
  EXPECT_EQ(Messages(project.sink, true),
            std::vector<std::string>{Warn(VEnvironment::MsgRedefinition.Format(u"Size")) + " @ Definitions.Size"});
}

TEST_F(Derivation, TheDefinitionGetsItsFlagsBackWhenAnErrorPasses) {
  VEntity* definition = Definition(u"Child", IdOBJE, 0, {{u"Class", u"U::Widget"}});
  // U::Widget has only a Color, so a preset for Missing fails, after the redefinition of Child has
  // been warned of.
  AddEntity(definition, u"Missing", IdOBJP)->Add(new VValue(AttrDefault, u"1", 0), nullptr);
  EXPECT_THROW(env.DeriveObject(derived, definition), VEnvironment::VTrap);
  // The trap leaves DeriveObject early, and the flags must be back even then, or a later
  // derivation would see changed ones.
  EXPECT_EQ(definition->GetMemberFlags(), 0u);
  EXPECT_EQ(Messages(project.sink),
            (std::vector<std::string>{Warn(VEnvironment::MsgRedefinition.Format(u"Child")),
                                      Err(VEnvironment::MsgInvalidPreset.Format(u"Child", u"Missing", u"U::Widget"))}));
}

TEST_F(Derivation, ResolvingRefusesKindChangesAndOrphans) {
  // Size is a variable in Derived, so an override as a method changes its kind; Ghost has no
  // origin in the chain at all. Both errors stay in the sink, in call order.
  EXPECT_THROW(env.DeriveMethod(derived, Method(u"Size", IdMETH, 1)), VEnvironment::VTrap);
  EXPECT_THROW(env.DeriveProperty(derived, Definition(u"Ghost", IdVARI, 1, {})), VEnvironment::VTrap);
  EXPECT_EQ(Messages(project.sink, true),
            (std::vector<std::string>{Err(VEnvironment::MsgChangedKind.Format(u"Size", u"method", u"var")) +
                                          " @ Definitions.Size",
                                      Err(VEnvironment::MsgNoOrigin.Format(u"Ghost")) + " @ Definitions.Ghost"}));
}

TEST_F(Derivation, OwnMembersCopyTheirAttributes) {
  // No Default is given, so it comes from the type: uint8 gives 0. The generator Demo, which is
  // also the profile's name, turns into true.
  VEntity* count = env.DeriveProperty(
      lone, Definition(u"Count", IdVARI, 0, {{u"Type", u"uint8"}, {u"Description", u" n "}, {u"Generator", u"Demo"}}));
  EXPECT_EQ(Children(count), (std::vector<std::string>{"Type", "Default", "Description", "Generator"}));
  EXPECT_EQ(dynamic_cast<VValue*>(count->Find(AttrDefault))->GetValue(), VString(u"0"));
  EXPECT_EQ(Attr(count, AttrGenerator), VString(u"true"));
  EXPECT_EQ(count->GetMemberFlags(), 0u);

  VEntity* method = Method(u"Run", IdMETH, 0);
  // ReturnType goes in before Generator here and comes out after it: the derivation sets the order
  // of the children, not the definition.
  With(method, {{u"ReturnType", u"string"}, {u"Generator", u"false"}});
  method->Add(With(new VEntity(u"aCount", IdARGU), {{u"Type", u"int16"}}), nullptr);
  VEntity* run = env.DeriveMethod(lone, method);
  EXPECT_EQ(Children(run),
            (std::vector<std::string>{"Native", "Description", "Body", "Generator", "ReturnType", "aCount"}));
  EXPECT_EQ(Attr(run, AttrReturnType), VString(u"string"));
  EXPECT_EQ(Attr(run->Find(u"aCount"), AttrType), VString(u"int16"));
}

TEST_F(Derivation, AnOverrideKeepsTheInheritedSignature) {
  // The definition has neither return type nor arguments, so bool and aMode can only come from
  // Draw in Base, while description and body come from the definition.
  VEntity* draw = env.DeriveMethod(derived, Method(u"Draw", IdMETH, 1, u"return false;"));
  EXPECT_EQ(draw->GetMemberFlags(), 1u);
  EXPECT_EQ(Attr(draw, AttrReturnType), VString(u"bool"));
  EXPECT_EQ(Attr(draw->Find(u"aMode"), AttrType), VString(u"int32"));
  EXPECT_EQ(Attr(draw, AttrDescription), VString(u"text"));
  EXPECT_EQ(dynamic_cast<VLogic*>(draw->Find(AttrLogic))->GetText(), VString(u"return false;"));
  EXPECT_EQ(draw->Find(AttrGenerator), nullptr);
}

TEST_F(Derivation, AnInheritedInitOfARootClassGetsTheImplicitSignature) {
  // Lone has no super class, so Init flagged 1 has no origin. Unlike Ghost it is accepted: it
  // becomes an own member with flags 0, returning void and taking the handle aArg.
  VEntity* init = env.DeriveMethod(lone, Method(u"Init", IdMETH, 1));
  EXPECT_EQ(init->GetMemberFlags(), 0u);
  EXPECT_EQ(Attr(init, AttrReturnType), VString(u"void"));
  EXPECT_EQ(Attr(init, AttrGenerator), VString(u"false"));
  EXPECT_EQ(Attr(init->Find(u"aArg"), AttrType), VString(u"handle"));
  EXPECT_EQ(Attr(init, AttrDescription), VString(u"text"));
  VEntity* done = env.DeriveMethod(lone, Method(u"Done", IdMETH, 1));
  EXPECT_EQ(done->Find(u"aArg"), nullptr);
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
}

TEST_F(Derivation, ASlotAlwaysEndsWithTheSenderSignature) {
  VEntity* own = Method(u"OnTap", IdSLOT, 0);
  // Both the return type and the argument must be dropped, since a slot returns void and takes the
  // sender.
  With(own, {{u"Generator", u"true"}, {u"ReturnType", u"int32"}});
  own->Add(With(new VEntity(u"aOther", IdARGU), {{u"Type", u"int32"}}), nullptr);
  VEntity* overriding = Method(u"OnClick", IdSLOT, 1);
  for (VEntity* slot : {env.DeriveSlot(lone, own), env.DeriveSlot(derived, overriding)}) {
    EXPECT_EQ(Attr(slot, AttrReturnType), VString(u"void"));
    std::vector<std::string> arguments;
    for (VEntity* a = VEntity::FindNext(slot, IdARGU, nullptr); a; a = VEntity::FindNext(slot, IdARGU, a))
      arguments.push_back(a->GetName().ToUtf8() + " " + Attr(a, AttrType).ToUtf8());
    EXPECT_EQ(arguments, std::vector<std::string>{"sender object"});
  }
}

TEST_F(Derivation, ArrayItemsFollowTheDimensions) {
  // Dimensions 2 and 3 give 2 * 3 = 6 values, with the last index running fastest.
  VEntity* grid = env.DeriveArray(
      lone, Definition(u"Grid", IdARRA, 0, {{u"Type", u"int32"}, {u"Dimension", u"2, 3"}, {u"Description", u""},
                                            {u"Generator", u"false"}}));
  std::vector<std::string> values;
  for (VValue* v = VValue::FindNext(grid, nullptr); v; v = VValue::FindNext(grid, v))
    values.push_back(v->GetName().ToUtf8() + "=" + v->GetValue().ToUtf8());
  EXPECT_EQ(values, (std::vector<std::string>{"Default[0, 0]=0", "Default[0, 1]=0", "Default[0, 2]=0",
                                              "Default[1, 0]=0", "Default[1, 1]=0", "Default[1, 2]=0"}));
  // With dimensions 2, 3 the first index may be 0 or 1 and the second 0 to 2: the cases are one
  // index too high, one too few and one negative. The messages space the lists evenly, so 0,-1 is
  // reported as 0, -1.
  const std::pair<const char16_t*, std::string> stored[] = {
      {u"Default[2, 0]", Fatal(VEnvironment::MsgIndexOutOfRange.Format(u"Table", u"2, 0", u"2, 3"))},
      {u"Default[1]", Fatal(VEnvironment::MsgIndexMismatch.Format(u"Table", u"1", u"2, 3"))},
      {u"Default[0,-1]", Fatal(VEnvironment::MsgIndexOutOfRange.Format(u"Table", u"0, -1", u"2, 3"))},
  };
  for (const auto& [name, message] : stored) {
    project.sink.Clear(0);
    // A Table left in Lone by the round before would turn the next derivation into a redefinition.
    // The first round finds none, and deleting null does nothing.
    delete lone->Find(u"Table");
    VEntity* table = Definition(u"Table", IdARRA, 0, {{u"Type", u"int32"}, {u"Dimension", u"2,3"},
                                                      {u"Description", u""}, {u"Generator", u"false"}});
    table->Add(new VValue(name, u"5", 0), nullptr);
    EXPECT_THROW(env.DeriveArray(lone, table), VEnvironment::VTrap);
    EXPECT_EQ(Messages(project.sink, true),
              std::vector<std::string>{message + " @ Definitions.Table." + VString(name).ToUtf8() + " (1:1)"});
    delete table;
  }
}

TEST_F(Derivation, InstanceSizesCountOwnMembersByTarget) {
  VEntity* small = With(AddEntity(unit, u"Small", IdCLAS), {{u"SuperClass", u""}});
  for (const char16_t* type : {u"int8", u"int16", u"bool"})
    With(AddEntity(small, VString(u"m") + VString(type), IdVARI), {{u"Type", type}});
  // The inherited copy must not count; a rect would raise the size above 8.
  With(AddEntity(small, u"Copy", IdVARI, 1), {{u"Type", u"rect"}});
  for (int is64 : {0, 1}) {
    env.Set64Bit(is64);
    EXPECT_EQ(env.CalcInstanceSize(small), 8) << is64;
  }
  // A string takes a pointer's width: 8 + 4 = 12 in 32-bit mode and 8 + 8 = 16 in 64-bit mode.
  With(AddEntity(small, u"Name", IdVARI), {{u"Type", u"string"}});
  env.Set64Bit(0);
  EXPECT_EQ(env.CalcInstanceSize(small), 12);
  env.Set64Bit(1);
  EXPECT_EQ(env.CalcInstanceSize(small), 16);
  // Without super class and members: the object header only, then cached.
  EXPECT_EQ(env.GetInstanceSize(u"U::Lone"), 32);
  // A new member would raise a size worked out again, so 32 afterwards shows that the first result
  // was kept.
  With(AddEntity(lone, u"More", IdVARI), {{u"Type", u"int64"}});
  EXPECT_EQ(env.GetInstanceSize(u"U::Lone"), 32);
  env.Set64Bit(0);
  // Widget was not asked for before, so its size is worked out for 32 bits; an unknown class gives
  // 0.
  EXPECT_EQ(env.GetInstanceSize(u"U::Widget"), 20);
  EXPECT_EQ(env.GetInstanceSize(u"U::Nothing"), 0);
}

TEST_F(Derivation, MacrosAndDiscardedTranslations) {
  env.DefineMacro(u"Accent", u"Red");
  env.DefineMacro(u"Fresh", u"1");
  EXPECT_EQ(env.GetMacro(u"Accent", u"-"), VString(u"Red"));
  EXPECT_EQ(env.GetMacro(u"Fresh", u"-"), VString(u"1"));
  VEntity* draw = base->Find(u"Draw") ? static_cast<VEntity*>(base->Find(u"Draw")) : nullptr;
  ASSERT_NE(draw, nullptr);
  draw->Add(new VLogic(AttrPreprocessed, u"x"), nullptr);
  draw->Add(new VTag(AttrVerified), nullptr);
  EXPECT_EQ(env.DiscardMethods(u"U::Base"), 1);
  EXPECT_EQ(draw->Find(AttrPreprocessed), nullptr);
  EXPECT_EQ(draw->Find(AttrVerified), nullptr);
  EXPECT_EQ(env.DiscardMethods(u"U::Base.Size"), 0);
  // The result is 1 although Draw has nothing left to discard: it tells that the method was found.
  EXPECT_EQ(env.DiscardMethod(u"U::Base.Draw"), 1);
  EXPECT_EQ(env.DiscardMethod(u"U::Base.None"), 0);
}

}  // namespace
