// Building variant tables and reducing them to what matters for the profile.
#include "BuildTesting.h"

namespace {

// Tests two stages of variant handling: entering variants into a slot table by style condition,
// and eliminating those that make no difference. The fixture sets the styles Dark and Light, so a
// Dark variant lands in slot 0, a Light one in slot 1 and one with the condition "true" in slot
// 32. Most tests fill a local table through Enter, hang it on the entity with Attach and run the
// elimination for that kind of entity. They then read the surviving slots back from the entity's
// tag and check which variants are still in unit U.
VEntity* WithValues(VEntity* entity, std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
  for (const auto& [name, value] : values) entity->Add(new VValue(name, value, 0), nullptr);
  return entity;
}

struct Variants : ::testing::Test {
  DemoProject project;
  // Holds pointers into project, so project has to be declared first: members are built in
  // declaration order and destroyed in reverse.
  TestEnvironment env{&project.storage, u"Demo", &project.sink};
  VEntity* unit = nullptr;

  Variants() {
    EXPECT_NE(env.FindEntity(u"Demo"), nullptr);
    // The order fixes the slot numbers the tests expect: Dark is 0, Light is 1.
    env.SetStyles(VStringVector(u"Dark", u"Light"));
    unit = new VUnitEntity(u"U");
    env.GetRoot()->Add(unit, nullptr);
  }

  // Enters a free variant into the table as the loaders do.
  int Enter(VStringVector& table, VEntity* entity, VEntity* variant, const VStringVector& conditions,
            const VString& kind) {
    // The result is the number of slots filled: 2 for Dark plus "true", 0 when a condition is
    // already taken. An accepted variant becomes part of unit U, which is why callers can pass a
    // bare new.
    return env.AddVariant(table, entity->GetPath(), kind, variant, VPath(u"U::") + variant->GetName(), conditions);
  }
  // Call it after the last Enter: the eliminations are handed only the entity and find the table
  // through this tag.
  static void Attach(VEntity* entity, const VStringVector& table) { entity->Add(new VVariantsTag(table), nullptr); }
  static VStringVector TableOf(VEntity* entity) {
    VVariantsTag* tag = VVariantsTag::Of(entity);
    // A removed tag and a table without entries look the same here; tests that need the difference
    // ask VVariantsTag::Of directly.
    return tag ? tag->GetVariants() : VStringVector();
  }
  // The occupied slots as "slot=path".
  static std::vector<std::string> Slots(const VStringVector& table) {
    std::vector<std::string> slots;
    for (int i = 0; i < table.GetSize(); ++i)
      if (table.Get(i).Length()) slots.push_back(std::to_string(i) + "=" + table.Get(i).ToUtf8());
    return slots;
  }
};

TEST_F(Variants, TwoVariantsOfOneConditionAreBothReported) {
  VEntity* constant = WithValues(AddEntity(unit, u"C", IdCONS), {{u"Default", u"1"}});
  VStringVector table(VVariantsTag::Slots);
  EXPECT_EQ(Enter(table, constant, new VEntity(u"C1", IdVCON), VStringVector(u"Dark", u"true"), u"constant"), 2);
  // The test keeps ownership because a rejected variant is not put into the tree.
  std::unique_ptr<VEntity> second(new VEntity(u"C2", IdVCON));
  EXPECT_EQ(Enter(table, constant, second.get(), VStringVector(u"Light", u"Dark"), u"constant"), 0);
  // One clash rejects the whole variant: C2 also named Light, which was free, yet slot 1 stays
  // empty.
  EXPECT_EQ(Slots(table), (std::vector<std::string>{"0=U::C1", "32=U::C1"}));
  EXPECT_NE(unit->Find(u"C1"), nullptr);
  EXPECT_EQ(unit->Find(u"C2"), nullptr);
  // A clash gives two errors, first at the condition of the rejected variant, then at the one that
  // holds the slot.
  EXPECT_EQ(Messages(project.sink, true),
            (std::vector<std::string>{
                Err(VEnvironment::MsgSameCondition.Format(u"U::C", u"constant", u"U::C2")) + " @ U::C2.VariantCond (1:1)",
                Err(VEnvironment::MsgSecondVariant.Format(u"constant", u"U::C1")) + " @ U::C1.VariantCond (1:1)"}));
  // Bright is not among the styles, so Enter throws before it takes the variant over; the pointer
  // frees it.
  std::unique_ptr<VEntity> unknown(new VEntity(u"C3", IdVCON));
  EXPECT_THROW(Enter(table, constant, unknown.get(), VStringVector(u"Bright"), u"constant"),
               VStringVector::VInvalidIndex);
}

TEST_F(Variants, AnUnconditionalClassVariantStaysAlone) {
  VEntity* cls = AddEntity(unit, u"K", IdCLAS);
  VStringVector table(VVariantsTag::Slots);
  VEntity* dark = new VEntity(u"KDark", IdVCLA);
  // A member of its own, so KDark is not dropped for being empty; it has to give way to the
  // unconditional KAll.
  AddEntity(dark, u"Own", IdVARI);
  VEntity* always = new VEntity(u"KAll", IdVCLA);
  AddEntity(always, u"Paint", IdMETH);
  Enter(table, cls, dark, VStringVector(u"Dark"), u"class");
  Enter(table, cls, always, VStringVector(u"true"), u"class");
  Attach(cls, table);
  EXPECT_EQ(env.ElimClassVariant(cls, nullptr, 0), 0);
  EXPECT_EQ(Slots(TableOf(cls)), std::vector<std::string>{"32=U::KAll"});
  EXPECT_EQ(unit->Find(u"KDark"), nullptr);
}

TEST_F(Variants, AClassVariantOfInheritedCopiesOnlyGoes) {
  VEntity* cls = AddEntity(unit, u"K", IdCLAS);
  VStringVector table(VVariantsTag::Slots);
  VEntity* dark = new VEntity(u"KDark", IdVCLA);
  AddEntity(dark, u"Size", IdVARI, 1);
  VEntity* light = new VEntity(u"KLight", IdVCLA);
  AddEntity(light, u"Size", IdVARI, 1);
  // Both variants carry a Size marked 1, which does not count as a difference. The method, though
  // also marked 1, does count and is what keeps KLight.
  AddEntity(light, u"Draw", IdMETH, 1);
  Enter(table, cls, dark, VStringVector(u"Dark"), u"class");
  Enter(table, cls, light, VStringVector(u"Light"), u"class");
  Attach(cls, table);
  EXPECT_EQ(env.ElimClassVariant(cls, nullptr, 0), 0);
  EXPECT_EQ(Slots(TableOf(cls)), std::vector<std::string>{"1=U::KLight"});
  EXPECT_EQ(unit->Find(u"KDark"), nullptr);
  EXPECT_NE(unit->Find(u"KLight"), nullptr);
}

TEST_F(Variants, ADefaultVariantWithoutStyleVariantsBecomesUnconditional) {
  VEntity* cls = AddEntity(unit, u"K", IdCLAS);
  VStringVector table(VVariantsTag::Slots);
  VEntity* fallback = new VEntity(u"KDefault", IdVCLA);
  // Gives the variant content of its own; LDefault below has none and is therefore dropped instead
  // of moved to slot 32.
  AddEntity(fallback, u"Own", IdVARI);
  Enter(table, cls, fallback, VStringVector(u"default"), u"class");
  Attach(cls, table);
  EXPECT_EQ(env.ElimClassVariant(cls, nullptr, 0), 0);
  EXPECT_EQ(Slots(TableOf(cls)), std::vector<std::string>{"32=U::KDefault"});

  // A redundant default variant goes with its table.
  VEntity* other = AddEntity(unit, u"L", IdCLAS);
  VStringVector second(VVariantsTag::Slots);
  Enter(second, other, new VEntity(u"LDefault", IdVCLA), VStringVector(u"default"), u"class");
  Attach(other, second);
  env.ElimClassVariant(other, nullptr, 0);
  EXPECT_EQ(VVariantsTag::Of(other), nullptr);
  EXPECT_EQ(unit->Find(u"LDefault"), nullptr);
}

TEST_F(Variants, AnUnconditionalConstantVariantMergesIntoTheConstant) {
  // Merging works value by value: Default is overwritten with 2, German is missing in CAll and
  // stays eins, French is new and is appended. CDark goes too, since the unconditional variant
  // overrides it.
  VEntity* constant = WithValues(AddEntity(unit, u"C", IdCONS), {{u"Default", u"1"}, {u"German", u"eins"}});
  VStringVector table(VVariantsTag::Slots);
  VEntity* always = WithValues(new VEntity(u"CAll", IdVCON), {{u"Default", u"2"}, {u"French", u"deux"}});
  VEntity* dark = WithValues(new VEntity(u"CDark", IdVCON), {{u"Default", u"3"}});
  Enter(table, constant, always, VStringVector(u"true"), u"constant");
  Enter(table, constant, dark, VStringVector(u"Dark"), u"constant");
  Attach(constant, table);
  env.ElimConstVariant(constant, nullptr, 0);
  EXPECT_EQ(VVariantsTag::Of(constant), nullptr);
  EXPECT_EQ(unit->Find(u"CAll"), nullptr);
  EXPECT_EQ(unit->Find(u"CDark"), nullptr);
  std::vector<std::string> values;
  // Walks the values in tree order, so the comparison also checks that the overwritten Default
  // keeps its place.
  for (VValue* v = VValue::FindNext(constant, nullptr); v; v = VValue::FindNext(constant, v))
    values.push_back(v->GetName().ToUtf8() + "=" + v->GetValue().ToUtf8());
  EXPECT_EQ(values, (std::vector<std::string>{"Default=2", "German=eins", "French=deux"}));
}

TEST_F(Variants, AConstantVariantEqualToTheConstantGoes) {
  VEntity* constant = WithValues(AddEntity(unit, u"C", IdCONS), {{u"Default", u"1"}, {u"German", u"eins"}});
  VStringVector table(VVariantsTag::Slots);
  Enter(table, constant, WithValues(new VEntity(u"CDark", IdVCON), {{u"Default", u"1"}, {u"German", u"eins"}}),
        VStringVector(u"Dark"), u"constant");
  Enter(table, constant, WithValues(new VEntity(u"CLight", IdVCON), {{u"Default", u"1"}, {u"German", u"zwei"}}),
        VStringVector(u"Light"), u"constant");
  Attach(constant, table);
  EXPECT_EQ(env.ElimConstVariant(constant, nullptr, 0), 0);
  EXPECT_EQ(Slots(TableOf(constant)), std::vector<std::string>{"1=U::CLight"});
  EXPECT_EQ(unit->Find(u"CDark"), nullptr);
  // The value equal to the constant's is marked redundant, the other stays.
  auto* light = static_cast<VEntity*>(unit->Find(u"CLight"));
  // WithValues creates values with number 0, so a 1 here was set by the elimination.
  EXPECT_EQ(static_cast<VValue*>(light->Find(u"Default"))->GetNumber(), 1);
  EXPECT_EQ(static_cast<VValue*>(light->Find(u"German"))->GetNumber(), 0);
}

TEST_F(Variants, ResourceVariantsCompareItemByItem) {
  VEntity* resource = AddEntity(unit, u"R", IdRESO);
  WithValues(AddEntity(resource, u"FileName", IdRESI), {{u"Default", u"a.png"}, {u"German", u"b.png"}});
  VStringVector table(VVariantsTag::Slots);
  VEntity* same = new VEntity(u"RDark", IdVRES);
  // Has no German value although the resource has one. Only the values a variant does have are
  // compared, so the equal Default is enough to make RDark redundant.
  WithValues(AddEntity(same, u"FileName", IdRESI), {{u"Default", u"a.png"}});
  VEntity* other = new VEntity(u"RLight", IdVRES);
  WithValues(AddEntity(other, u"FileName", IdRESI), {{u"Default", u"c.png"}});
  Enter(table, resource, same, VStringVector(u"Dark"), u"resource");
  Enter(table, resource, other, VStringVector(u"Light"), u"resource");
  Attach(resource, table);
  env.ElimResourceVariant(resource, nullptr, 0);
  EXPECT_EQ(Slots(TableOf(resource)), std::vector<std::string>{"1=U::RLight"});
}

TEST_F(Variants, DiscardingAVariantTakesItsOwnVariantsAlong) {
  VEntity* outer = AddEntity(unit, u"V1", IdVCLA);
  AddEntity(unit, u"V2", IdVCLA);
  VStringVector inner(VVariantsTag::Slots);
  // Set by hand, without Enter, as V1 and V2 are already in the unit; only the path in the slot
  // links them.
  inner.Set(0, u"U::V2");
  Attach(outer, inner);
  // Only V1 is named, and V2 goes through V1's table. The path that leads to no entity is passed
  // over without stopping the rest.
  env.DiscardVariants(VStringVector(u"U::V1", u"U::Missing"));
  EXPECT_EQ(unit->GetFirst(), nullptr);
}

TEST_F(Variants, AnAutoObjectVariantWithoutOwnInitGoes) {
  VEntity* object = AddEntity(unit, u"A", IdAUOB);
  VStringVector table(VVariantsTag::Slots);
  Enter(table, object, new VEntity(u"ADark", IdVAUO), VStringVector(u"Dark"), u"auto object");
  VEntity* light = new VEntity(u"ALight", IdVAUO);
  // This constructor code is all that sets ALight apart from ADark, and it is enough to keep the
  // variant.
  light->Add(new VLogic(AttrClassConstructor, u"x"), nullptr);
  Enter(table, object, light, VStringVector(u"Light"), u"auto object");
  Attach(object, table);
  EXPECT_EQ(env.ElimAutoObjectVariant(object, nullptr, 0), 0);
  EXPECT_EQ(Slots(TableOf(object)), std::vector<std::string>{"1=U::ALight"});
}

}  // namespace
