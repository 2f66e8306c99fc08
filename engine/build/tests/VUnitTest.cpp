// The resolved, editable view of one unit.
#include "BuildTesting.h"

namespace {

// Checks the resolved view that VUnit makes of a stored unit: members are merged with what they
// take from their ancestors, marked with flags, and then written back, reloaded or refreshed. The
// small helpers return the entity they were given, so that calls nest while the tree is built. The
// fixture sets up units with good, missing and circular references anew for each test, and the
// tests add members or edit the storage from there. Stored entities come from the project or the
// unit, resolved ones from the view; they are different objects, so a check must ask the right
// side.
VEntity* WithAttributes(VEntity* entity, std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
  for (const auto& [name, value] : attributes) entity->Add(new VAttribute(name, value), nullptr);
  return entity;
}

VEntity* WithValue(VEntity* entity, const VString& name, const VString& value) {
  entity->Add(new VValue(name, value, 0), nullptr);
  return entity;
}

// A null value leaves the property without any default, which "Bare" needs; an empty string would
// still add one.
VEntity* Property(VEntity* owner, const VString& name, const char16_t* value, uint32_t flags = 0) {
  VEntity* property = WithAttributes(AddEntity(owner, name, IdPROP, flags), {{u"Type", u"int32"}});
  return value ? WithValue(property, AttrDefault, value) : property;
}

// Both lookups accept null and give null for a member of another type, so they can be nested
// without a check at each step.
VValue* ValueOf(const VTag* tag, const VString& name) { return tag ? dynamic_cast<VValue*>(tag->Find(name)) : nullptr; }
VEntity* Child(const VTag* tag, const VString& name) { return tag ? dynamic_cast<VEntity*>(tag->Find(name)) : nullptr; }

struct UnitView : ::testing::Test {
  DemoProject project;
  // The constructor adds both units to the storage's tree; the pointers stay here as the stored
  // side that tests edit and hand to the view.
  VUnitEntity* unit = new VUnitEntity(u"U");
  VUnitEntity* other = new VUnitEntity(u"X");

  UnitView() {
    VRoot* root = project.storage.GetTree();
    // With these two languages a resolved constant has to show three values: German, English and
    // "Default".
    AddEntity(root, u"German", IdLANG);
    AddEntity(root, u"English", IdLANG);
    root->Add(unit, nullptr);
    root->Add(other, nullptr);

    VEntity* base = AddEntity(unit, u"Base", IdCLAS);
    Property(base, u"Color", u"Red");
    Property(base, u"Size", u"1");
    Property(base, u"Bare", nullptr);
    // The reference has spaces around "::" and must resolve all the same, or "Obj" would not get
    // "Red" from "Base".
    VEntity* derived = WithAttributes(AddEntity(unit, u"Derived", IdCLAS), {{u"SuperClass", u"U :: Base"}});
    // "Size" is flagged as inherited and puts 2 over the base's 1, while "Label" starts in this
    // class.
    Property(derived, u"Size", u"2", VEntity::Inherited);
    Property(derived, u"Label", u"x");
    VEntity* object = WithAttributes(AddEntity(unit, u"Obj", IdAUOB), {{u"Class", u"U::Derived"}});
    WithValue(AddEntity(object, u"Label", IdOBJP), AttrDefault, u"y");
    WithValue(WithAttributes(AddEntity(unit, u"Text", IdCONS), {{u"ConstantType", u"string"}}), u"German", u"Hallo");
    WithAttributes(AddEntity(unit, u"Ghost", IdVCLA),
                   {{u"VariantOf", u"U::Missing"}, {u"Description", u"lost"}, {u"Generator", u"true"}});
    WithAttributes(AddEntity(unit, u"BaseVar", IdVCLA), {{u"VariantOf", u"U::Base"}, {u"Generator", u"true"}});
    // "A" and "B" name each other as superclass, so following the chain would never end unless the
    // view notices the loop.
    WithAttributes(AddEntity(unit, u"A", IdCLAS), {{u"SuperClass", u"U::B"}});
    WithAttributes(AddEntity(unit, u"B", IdCLAS), {{u"SuperClass", u"U::A"}});
    VEntity* resource = WithAttributes(AddEntity(unit, u"Res", IdRESO), {{u"ResourceClass", u"Core::View"}});
    WithValue(WithAttributes(AddEntity(resource, u"Item", IdRESI), {{u"Meta", u"m"}}), AttrDefault, u"r");
    // "Item" sets only a German value, so its default "r" has to come from "Res"; "Extra" has no
    // counterpart there.
    VEntity* resVar = WithAttributes(AddEntity(unit, u"ResVar", IdVRES), {{u"VariantOf", u"U::Res"}});
    WithValue(AddEntity(resVar, u"Item", IdRESI), u"German", u"g");
    WithValue(AddEntity(resVar, u"Extra", IdRESI), AttrDefault, u"e");
    WithAttributes(AddEntity(unit, u"OtherVar", IdVCLA), {{u"VariantOf", u"X::Other"}});
    // "Chained" leads to a variant in the other unit whose own origin is missing. The plain class
    // "Broken" below shares only the last part of that name, which would mislead a lookup that
    // ignores the unit.
    WithAttributes(AddEntity(unit, u"Chained", IdVCLA), {{u"VariantOf", u"X::Broken"}});
    AddEntity(unit, u"Broken", IdCLAS);

    AddEntity(other, u"Other", IdCLAS);
    WithAttributes(AddEntity(other, u"Broken", IdVCLA), {{u"VariantOf", u"X::Gone"}});
  }

  // A missing member, or one that is no entity, gives all bits set, so an exact comparison of
  // marks fails instead of null being dereferenced.
  static uint32_t Marks(const VTag* member) {
    auto* entity = dynamic_cast<const VEntity*>(member);
    return entity ? entity->GetMemberFlags() : 0xFFFFFFFF;
  }
};

TEST_F(UnitView, MembersShowWhatTheyTakeFromTheirAncestors) {
  VUnit view(&project.storage, unit);
  EXPECT_EQ(view.GetName(), VString(u"U"));
  // Members whose references fail are still in the view, marked as errors, so the counts agree.
  EXPECT_EQ(VEntity::CountEntities(&view), VEntity::CountEntities(unit));
  // Must be zero again once the view is built, even though the loop of "A" and "B" was walked.
  EXPECT_EQ(view.GetGuardCount(), 0);

  EXPECT_EQ(Marks(view.Find(u"Base")), VUnit::mdNew);
  // A superclass makes a class overridden instead of new; a loop adds the error mark without
  // taking that one away.
  EXPECT_EQ(Marks(view.Find(u"Derived")), VUnit::mdOverriden);
  EXPECT_EQ(Marks(view.Find(u"A")), VUnit::mdOverriden | VUnit::mdError);
  EXPECT_EQ(Marks(view.Find(u"B")), VUnit::mdOverriden | VUnit::mdError);

  // A variant of a missing class keeps only its own attributes.
  VEntity* ghost = Child(&view, u"Ghost");
  EXPECT_EQ(Marks(ghost), VUnit::mdOverriden | VUnit::mdError);
  EXPECT_EQ(VAttribute::Attribute(ghost, AttrDescription, u"-"), VString(u"lost"));
  EXPECT_EQ(ghost->Find(AttrSuperClass), nullptr);
  EXPECT_EQ(ghost->Find(AttrGenerator), nullptr);
  VEntity* variant = Child(&view, u"BaseVar");
  EXPECT_EQ(Marks(variant), VUnit::mdOverriden);
  // The generator is left out of a variant whether its origin resolves, as here, or not, as with
  // "Ghost".
  EXPECT_EQ(variant->Find(AttrGenerator), nullptr);

  // A constant gets a value per language; only what it sets counts as modified.
  VEntity* text = Child(&view, u"Text");
  // Only German is stored, the other two are filled in. The assertion ends the test on a missing
  // value, since the lines below dereference them.
  for (const char16_t* language : {u"German", u"English", u"Default"}) ASSERT_NE(ValueOf(text, language), nullptr);
  EXPECT_EQ(ValueOf(text, u"German")->GetValue(), VString(u"Hallo"));
  EXPECT_NE(ValueOf(text, u"German")->GetModified(), 0);
  EXPECT_EQ(ValueOf(text, u"English")->GetModified(), 0);
  EXPECT_EQ(ValueOf(text, u"Default")->GetModified(), 0);

  // An auto object shows its class's properties with their defaults and its presets on top.
  VEntity* object = Child(&view, u"Obj");
  // The class of an object is not its ancestor, so naming one leaves the object new.
  EXPECT_EQ(Marks(object), VUnit::mdNew);
  struct Case {
    const char16_t* property;
    const char16_t* value;
    bool modified;
  };
  // "Color" comes from "Base", "Size" is the derived 2 instead of the base's 1, and the preset "y"
  // replaces the class's "x". Only the preset counts as modified.
  for (const Case& c : {Case{u"Color", u"Red", false}, Case{u"Size", u"2", false}, Case{u"Label", u"y", true}}) {
    VValue* value = ValueOf(Child(object, c.property), AttrDefault);
    ASSERT_NE(value, nullptr) << Str(c.property).ToUtf8();
    EXPECT_EQ(value->GetValue(), VString(c.value));
    EXPECT_EQ(value->GetModified() != 0, c.modified) << Str(c.property).ToUtf8();
  }
  EXPECT_NE(Child(object, u"Bare"), nullptr);

  // Resource items of the variant: overridden, and one the origin lacks.
  VEntity* resVar = Child(&view, u"ResVar");
  EXPECT_EQ(Marks(Child(resVar, u"Item")), VUnit::mdOverriden);
  EXPECT_EQ(ValueOf(Child(resVar, u"Item"), AttrDefault)->GetValue(), VString(u"r"));
  EXPECT_EQ(ValueOf(Child(resVar, u"Item"), u"German")->GetValue(), VString(u"g"));
  // "Res" has no "Extra" to override, so this item carries all three marks, whereas "Item" is
  // found there and is merely overridden.
  EXPECT_EQ(Marks(Child(resVar, u"Extra")), VUnit::mdNew | VUnit::mdOverriden | VUnit::mdError);
  EXPECT_EQ(Marks(view.Find(u"Res")), VUnit::mdNew);
}

TEST_F(UnitView, AnObjectWithAMissingClassIsAnError) {
  WithAttributes(AddEntity(unit, u"Lost", IdAUOB), {{u"Class", u"U::Nowhere"}});
  // "U::A" exists, but its superclass chain loops, which makes it as unusable a class as a missing
  // one.
  WithAttributes(AddEntity(unit, u"Loop", IdAUOB), {{u"Class", u"U::A"}});
  WithAttributes(AddEntity(unit, u"Enum", IdCONS), {{u"ConstantType", u"U::Nothing"}});
  VUnit view(&project.storage, unit);
  EXPECT_EQ(Marks(view.Find(u"Lost")), VUnit::mdNew | VUnit::mdError);
  EXPECT_EQ(Marks(view.Find(u"Loop")), VUnit::mdNew | VUnit::mdError);
  EXPECT_EQ(Marks(view.Find(u"Enum")), VUnit::mdNew | VUnit::mdError);
  EXPECT_EQ(view.GetGuardCount(), 0);
}

TEST_F(UnitView, ExtractingWritesBackOnlyWhatChanged) {
  VUnit view(&project.storage, unit);
  VEntity* object = Child(&view, u"Obj");
  ValueOf(Child(object, u"Color"), AttrDefault)->SetValue(u"Blue");
  // Value and mark are set by separate calls; the mark is what tells an object's own preset from a
  // value shown on behalf of its class.
  ValueOf(Child(object, u"Color"), AttrDefault)->AddModified();
  // A property that has no value of its own is left alone.
  Child(object, u"Bare")->AddModified();
  // Writes the resolved member back into the stored unit and returns the entity that now stands
  // there under that name.
  VEntity* stored = view.ExtractMember(u"Obj", unit);
  ASSERT_EQ(stored, unit->Find(u"Obj"));
  std::vector<std::string> presets;
  for (VEntity* preset = VEntity::FindNext(stored, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(stored, IdOBJP, preset))
    presets.push_back(preset->GetName().ToUtf8() + "=" + ValueOf(preset, AttrDefault)->GetValue().ToUtf8());
  // "Size" still shows the class's 2 but is unmarked, so no preset is written for it, and "Bare"
  // gets none although it was marked.
  EXPECT_EQ(presets, (std::vector<std::string>{"Color=Blue", "Label=y"}));
  EXPECT_EQ(VAttribute::Attribute(stored, AttrClass, u"-"), VString(u"U::Derived"));

  // Constants keep the values they set, and a "Default" when defined here.
  VEntity* text = Child(&view, u"Text");
  ValueOf(text, u"English")->SetValue(u"Hello");
  ValueOf(text, u"English")->AddModified();
  VEntity* storedText = view.ExtractMember(u"Text", unit);
  std::vector<std::string> values;
  for (VValue* value = VValue::FindNext(storedText, nullptr); value; value = VValue::FindNext(storedText, value))
    values.push_back(value->GetName().ToUtf8() + "=" + value->GetValue().ToUtf8());
  // German was stored before and English was marked above; "Default" is written empty although
  // nothing set it, because the constant is no variant.
  EXPECT_EQ(values, (std::vector<std::string>{"German=Hallo", "English=Hello", "Default="}));

  // The variant's items: only values it sets; the origin's meta stays out.
  VEntity* storedRes = view.ExtractMember(u"ResVar", unit);
  VEntity* item = Child(storedRes, u"Item");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Find(AttrMeta), nullptr);
  EXPECT_EQ(ValueOf(item, u"German")->GetValue(), VString(u"g"));
  // The "r" seen in the view belongs to "Res", so writing it here would turn an inherited value
  // into an override.
  EXPECT_EQ(ValueOf(item, AttrDefault), nullptr);
  EXPECT_NE(Child(storedRes, u"Extra"), nullptr);

  EXPECT_EQ(view.ExtractMember(u"Nothing", unit), nullptr);
}

TEST_F(UnitView, ReloadingKeepsTheMemberObject) {
  VUnit view(&project.storage, unit);
  VEntity* member = Child(&view, u"A");
  // Edits the storage, not the view: without its reference to "B" the loop is broken, and the
  // reload has to clear the error mark.
  dynamic_cast<VAttribute*>(project.Entity(u"U::A")->Find(AttrSuperClass))->SetValue(u"");
  // The last argument decides the mark: 1 leaves the member pending, 0 makes it reloaded. The
  // object stays the same both times, so pointers to a member survive a reload.
  EXPECT_EQ(view.ReloadMember(u"A", unit, 1), member);
  EXPECT_EQ(Marks(member), VUnit::mdNew | VUnit::mdPending);
  EXPECT_EQ(view.ReloadMember(u"A", unit, 0), member);
  EXPECT_EQ(Marks(member), VUnit::mdNew | VUnit::mdReloaded);
  EXPECT_EQ(view.ReloadMember(u"Nothing", unit, 0), nullptr);

  // A member new in the storage joins the view.
  AddEntity(unit, u"Late", IdENUM);
  VEntity* late = view.ReloadMember(u"Late", unit, 0);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->GetOwner(), &view);
  EXPECT_EQ(view.GetGuardCount(), 0);
}

TEST_F(UnitView, AfterACommandDependantsAreRefreshed) {
  VUnit view(&project.storage, unit);
  VEntity* storedBase = project.Entity(u"U::Base");
  storedBase->Add(new VAttribute(AttrDescription, u"edited"), nullptr);
  // Left pending on purpose of the next step: PostReloadMembers settles pending members and
  // carries their change on to the dependants.
  view.ReloadMember(u"Base", unit, 1);
  // The definition of a pending member went away meanwhile.
  Child(&view, u"Broken")->SetMemberFlags(VUnit::mdPending);
  // Removes only the stored definition; the view drops its own member later, when
  // PostReloadMembers finds nothing to load it from.
  unit->Delete(unit->Find(u"Broken"));
  view.PostReloadMembers(unit);
  EXPECT_EQ(view.GetGuardCount(), 0);

  EXPECT_EQ(view.Find(u"Broken"), nullptr);
  EXPECT_EQ(Marks(view.Find(u"Base")), VUnit::mdNew | VUnit::mdReloaded | VUnit::mdInvalid);
  VEntity* variant = Child(&view, u"BaseVar");
  EXPECT_EQ(Marks(variant), VUnit::mdOverriden | VUnit::mdReloaded | VUnit::mdInvalid);
  // The variant has no description of its own, so the text edited on "Base" shows through after
  // the refresh.
  EXPECT_EQ(VAttribute::Attribute(variant, AttrDescription, u"-"), VString(u"edited"));
  // Everything built on the class follows it; the rest stays as it was.
  EXPECT_EQ(Marks(view.Find(u"Derived")), VUnit::mdOverriden | VUnit::mdReloaded | VUnit::mdInvalid);
  // "Obj" reaches "Base" only by way of "Derived", so the refresh must follow more than one step.
  // "Text" and "OtherVar" have no link to "Base" and keep their marks.
  EXPECT_EQ(Marks(view.Find(u"Obj")), VUnit::mdNew | VUnit::mdReloaded | VUnit::mdInvalid);
  EXPECT_EQ(Marks(view.Find(u"Text")), VUnit::mdNew);
  EXPECT_EQ(Marks(view.Find(u"OtherVar")), VUnit::mdOverriden);
}

TEST_F(UnitView, ABrokenChainInAnotherUnitRefreshesOnlyMembersOfThisUnit) {
  VUnit view(&project.storage, unit);
  VEntity* broken = Child(&view, u"Broken");
  view.PostReloadMembers(unit);
  // "X::Broken" lacks its origin; the member of the same name here is not it.
  EXPECT_EQ(Marks(broken), VUnit::mdNew);
  // Masked, because only the invalid mark matters here; the other marks are left open.
  EXPECT_EQ(Marks(view.Find(u"Chained")) & VUnit::mdInvalid, VUnit::mdInvalid);
}

TEST_F(UnitView, VariantsOfObjectsAndConstantsOverrideTheirOrigins) {
  VEntity* objVar = WithAttributes(AddEntity(unit, u"ObjVar", IdVAUO),
                                   {{u"VariantOf", u"U::Obj"}, {u"Generator", u"true"}});
  // The class gives "Size" the value 2, and neither it nor "Obj" sets 9, so a 9 in the view can
  // only be the variant's.
  WithValue(AddEntity(objVar, u"Size", IdOBJP), AttrDefault, u"9");
  WithValue(WithAttributes(AddEntity(unit, u"TextVar", IdVCON), {{u"VariantOf", u"U::Text"}}), u"English", u"Hi");
  WithAttributes(AddEntity(unit, u"WrongKind", IdVCON), {{u"VariantOf", u"U::Base"}});
  VUnit view(&project.storage, unit);

  VEntity* object = Child(&view, u"ObjVar");
  EXPECT_EQ(Marks(object), VUnit::mdOverriden);
  // The stored variant names no class; the attribute is taken over from "Obj".
  EXPECT_EQ(VAttribute::Attribute(object, AttrClass, u"-"), VString(u"U::Derived"));
  EXPECT_EQ(object->Find(AttrGenerator), nullptr);
  EXPECT_EQ(ValueOf(Child(object, u"Size"), AttrDefault)->GetValue(), VString(u"9"));
  EXPECT_NE(ValueOf(Child(object, u"Size"), AttrDefault)->GetModified(), 0);
  // The origin's own preset is inherited, no longer the variant's own.
  EXPECT_EQ(ValueOf(Child(object, u"Label"), AttrDefault)->GetValue(), VString(u"y"));
  EXPECT_EQ(ValueOf(Child(object, u"Label"), AttrDefault)->GetModified(), 0);

  VEntity* text = Child(&view, u"TextVar");
  EXPECT_EQ(ValueOf(text, u"German")->GetValue(), VString(u"Hallo"));
  EXPECT_EQ(ValueOf(text, u"German")->GetModified(), 0);
  EXPECT_EQ(ValueOf(text, u"English")->GetValue(), VString(u"Hi"));
  // Written back, the variant keeps only its own value and no empty "Default".
  VEntity* stored = view.ExtractMember(u"TextVar", unit);
  // A search from null gives the first value. That it is English shows that German, which the
  // origin has ahead of it, was not copied into the variant.
  EXPECT_EQ(VValue::FindNext(stored, nullptr), ValueOf(stored, u"English"));
  EXPECT_EQ(ValueOf(stored, AttrDefault), nullptr);

  VEntity* wrong = Child(&view, u"WrongKind");
  EXPECT_EQ(Marks(wrong), VUnit::mdOverriden | VUnit::mdError);
  // An origin of the wrong kind is an error, yet the member still gets a constant type.
  EXPECT_NE(wrong->Find(AttrConstantType), nullptr);
}

TEST_F(UnitView, AncestorsAreFoundAlongTheirChains) {
  // Built without a unit: ancestors are looked up for stored entities, so members added after this
  // line are found too.
  VUnit view(&project.storage, nullptr);
  WithAttributes(AddEntity(unit, u"Second", IdVCLA), {{u"VariantOf", u"U::BaseVar"}});
  WithAttributes(AddEntity(unit, u"Third", IdCLAS), {{u"SuperClass", u"U::Derived"}});
  struct Case {
    const char16_t* member;
    VEntity* ancestor;
    VEntity* first;
  };
  // The second column is one step up, the third the far end of the chain: "Second" goes to
  // "BaseVar" and on to "Base". From "A" the walk reaches "B" and stops, since the next step would
  // return to "A". A class reference or a missing origin gives no ancestor.
  const Case cases[] = {
      {u"U::Second", project.Entity(u"U::BaseVar"), project.Entity(u"U::Base")},
      {u"U::Third", project.Entity(u"U::Derived"), project.Entity(u"U::Base")},
      {u"U::Base", nullptr, nullptr},
      {u"U::Obj", nullptr, nullptr},
      {u"U::Ghost", nullptr, nullptr},
      {u"U::A", project.Entity(u"U::B"), project.Entity(u"U::B")},
  };
  for (const Case& c : cases) {
    VEntity* member = project.Entity(c.member);
    EXPECT_EQ(view.GetAncestor(member), c.ancestor) << Str(c.member).ToUtf8();
    EXPECT_EQ(view.GetFirstAncestor(member), c.first) << Str(c.member).ToUtf8();
  }
  EXPECT_EQ(view.GetGuardCount(), 0);
}

}  // namespace
