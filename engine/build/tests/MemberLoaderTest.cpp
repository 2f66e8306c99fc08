// Loaders of enumerations, sets and classes.
#include "BuildTesting.h"

namespace {

// Entities are added to the stored project only. What the loaders make of them is read from the
// environment's copies.
struct LoaderProject : DemoProject {
  // An enumeration or set with items of the given Default texts.
  VEntity* AddItems(const VString& name, int id, const std::vector<const char16_t*>& values) {
    VEntity* owner = AddEntity(Entity(u"Application"), name, id);
    owner->Add(new VAttribute(AttrDescription, VString()), nullptr);
    owner->Add(new VAttribute(AttrGenerator, u"true"), nullptr);
    // The items are named Item0, Item1 and so on in the order of their values; the expected
    // messages refer to these names.
    int i = 0;
    for (const char16_t* value : values) {
      VEntity* item = AddEntity(owner, u"Item" + VString::Int(i++), IdENUI);
      item->Add(new VAttribute(AttrDescription, VString()), nullptr);
      item->Add(new VValue(AttrDefault, value, 0), nullptr);
    }
    return owner;
  }
  // An empty super class makes the class the top of its chain. The unit must already exist, as it
  // is looked up by name.
  VEntity* AddClass(const VString& unit, const VString& name, const VString& super) {
    VEntity* cls = AddEntity(Entity(unit), name, IdCLAS);
    for (const VString& attribute : {AttrDescription, AttrGenerator, AttrMultiLingual})
      cls->Add(new VAttribute(attribute, attribute == AttrMultiLingual ? u"false" : u""), nullptr);
    cls->Add(new VAttribute(AttrSuperClass, super), nullptr);
    return cls;
  }
  void SetSetting(const VString& name, const VString& value) { Attribute(name)->SetValue(value); }
};

std::vector<std::string> Values(VEntity* owner) {
  std::vector<std::string> values;
  // Starting from null gives the first item, and passing an item gives the one after it. The cast
  // relies on Default being a VValue, which is how AddItems creates it.
  for (VEntity* item = VEntity::FindNext(owner, IdENUI, nullptr); item; item = VEntity::FindNext(owner, IdENUI, item))
    values.push_back(static_cast<VValue*>(item->Find(AttrDefault))->GetValue().ToUtf8());
  return values;
}

// An item without a value takes the one before it plus one, starting at 0. An explicit value may
// leave a gap, and counting goes on from there: 0, 7 and an empty text give 0, 7, 8.
TEST(MemberLoaders, EnumerationsNumberConsecutively) {
  const struct {
    std::vector<const char16_t*> values;
    std::vector<std::string> stored;
  } cases[] = {
      {{u"", u"", u""}, {"0", "1", "2"}},
      {{u"-1"}, {}},  // no zero item, see below
      {{u"0", u"7", u""}, {"0", "7", "8"}},
  };
  for (const auto& c : cases) {
    LoaderProject project;
    project.AddItems(u"E", IdENUM, c.values);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    VEntity* loaded = env.FindEntity(u"Application::E");
    // An empty list marks a case in which the load must fail.
    if (c.stored.empty()) {
      EXPECT_EQ(loaded, nullptr);
      continue;
    }
    ASSERT_NE(loaded, nullptr) << ::testing::PrintToString(Messages(project.sink));
    EXPECT_EQ(Values(loaded), c.stored);
  }
  LoaderProject project;
  // Values are unsigned with 32 bits, so -1 is stored as 4294967295. It therefore lies above 0 and
  // does not break the rising order; on its own it fails only because no item is zero.
  project.AddItems(u"E", IdENUM, {u"0", u"-1"});
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  ASSERT_NE(env.FindEntity(u"Application::E"), nullptr);
  EXPECT_EQ(Values(env.GetEntity(u"Application::E")), (std::vector<std::string>{"0", "4294967295"}));
}

// In the first case the items give 5, then 5 + 1 = 6 as the least value allowed next, so 3 is
// refused and the message names both numbers. After 4294967295 an item without a value has no
// number left.
TEST(MemberLoaders, EnumerationErrors) {
  const struct {
    std::vector<const char16_t*> values;
    std::string message;
  } cases[] = {
      {{u"5", u"", u"3"}, Fatal(VEnvironment::MsgEnumNotConsecutive.Format(u"Item2", u"3", u"6"))},
      {{u"1"}, Err(VEnvironment::MsgEnumNoZero.Format(u"Application::E"))},
      {{u"0", u"4294967295", u""}, Err(VEnvironment::MsgEnumMaximum.Format(u"Item2"))},
      {{}, Err(VEnvironment::MsgEmptyEnum.Format(u"Application::E"))},
      {{u"0", u"x1"}, ""},
  };
  for (const auto& c : cases) {
    LoaderProject project;
    project.AddItems(u"E", IdENUM, c.values);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(env.FindEntity(u"Application::E"), nullptr);
    // A failed load must not leave a partly filled copy that a later look-up would take for a
    // complete one.
    EXPECT_EQ(env.GetTag(u"Application::E"), nullptr);
    const auto messages = Messages(project.sink);
    // One message for each failure: the first faulty item ends the load.
    ASSERT_EQ(messages.size(), 1u);
    // The empty text marks the case in which the reason comes from the parser, so only the
    // beginning of the message is fixed.
    if (c.message.empty())
      EXPECT_EQ(messages[0].rfind("Fatal error: Invalid initialization value 'x1' in the item 'Item1'. ", 0), 0u)
          << messages[0];
    else
      EXPECT_EQ(messages[0], c.message);
  }
}

// Items without a value double the one before, starting at 1, so 1, 4 and an empty text give 1, 4,
// 8. Neither 3 nor 0 is a single bit. After 0x80000000 no bit is left in 32. Unlike an
// enumeration, a set may be empty. The message for a falling value names the previous value, here
// 4, and not the next one allowed.
TEST(MemberLoaders, SetItemsArePowersOfTwo) {
  const struct {
    std::vector<const char16_t*> values;
    std::vector<std::string> stored;
    std::string message;
  } cases[] = {
      {{u"", u"", u""}, {"1", "2", "4"}, ""},
      {{u"1", u"4", u""}, {"1", "4", "8"}, ""},
      {{u"0x10"}, {"16"}, ""},
      {{}, {}, ""},
      {{u"3"}, {}, Fatal(VEnvironment::MsgSetNotPowerOfTwo.Format(u"Item0", u"3"))},
      {{u"0"}, {}, Fatal(VEnvironment::MsgSetNotPowerOfTwo.Format(u"Item0", u"0"))},
      {{u"4", u"2"}, {}, Fatal(VEnvironment::MsgSetNotConsecutive.Format(u"Item1", u"2", u"4"))},
      {{u"0x80000000", u""}, {}, Err(VEnvironment::MsgSetMaximum.Format(u"Item1"))},
  };
  for (const auto& c : cases) {
    LoaderProject project;
    project.AddItems(u"S", IdSET, c.values);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    VEntity* loaded = env.FindEntity(u"Application::S");
    // No message means that the load must succeed. The results are compared as decimal text, so
    // 0x10 is stored as 16.
    if (c.message.empty()) {
      ASSERT_NE(loaded, nullptr) << ::testing::PrintToString(Messages(project.sink));
      EXPECT_EQ(Values(loaded), c.stored);
    } else {
      EXPECT_EQ(loaded, nullptr);
      EXPECT_EQ(Messages(project.sink), std::vector<std::string>{c.message});
    }
  }
}

// The order matters: the unit, the class, then its super classes upwards, because their members
// are copied into it. Types wait until then, so a member may refer to a class of the chain that is
// still being loaded.
TEST(MemberLoaders, ClassesLoadWithTheirSuperClassesOnce) {
  DemoProject project;
  CountingEnvironment env(&project.storage, u"Demo", &project.sink);
  VTag* enabled = env.FindTag(u"Core::Root.Enabled");
  ASSERT_NE(enabled, nullptr) << ::testing::PrintToString(Messages(project.sink));
  // The types of the members follow once the chain is loaded.
  EXPECT_EQ(env.loads, (std::vector<std::string>{"Core", "Core::Root", "Core::Group", "Core::View", "Core::ViewShape",
                                                 "Core::KeyCode", "Core::Canvas", "Core::KeyEvent"}));
  // The same object is found again without a load. The missing member costs one more try, which
  // makes 8 + 1 = 9 below.
  EXPECT_EQ(env.FindTag(u"Core::Root.Enabled"), enabled);
  EXPECT_EQ(env.FindTag(u"Core::Root.Missing"), nullptr);
  EXPECT_EQ(env.loads.size(), 9u);
  EXPECT_EQ(Messages(project.sink), std::vector<std::string>{});
  // Members of the super classes are copied and marked inherited.
  VEntity* root = env.GetEntity(u"Core::Root");
  // The class comes out of the loader with its initialisation still pending; translating it is a
  // separate step.
  EXPECT_EQ(root->GetEnvFlags() & 0x80000u, 0x80000u);
  EXPECT_EQ(VAttribute::Attribute(root, AttrSuperClass, u"-"), VString(u"Core::Group"));
  auto* visible = dynamic_cast<VEntity*>(root->Find(u"Visible"));
  ASSERT_NE(visible, nullptr);
  // The value 1 marks a member copied from a super class, 0 one that the class declares itself.
  EXPECT_EQ(visible->GetMemberFlags(), 1u);
  EXPECT_EQ(dynamic_cast<VEntity*>(root->Find(u"Enabled"))->GetMemberFlags(), 0u);
  // A class without a super class still has the attribute, with an empty value. Code that walks up
  // the chain must test the value, not whether the attribute exists.
  auto* rootSuper = dynamic_cast<VAttribute*>(env.GetEntity(u"Core::View")->Find(AttrSuperClass));
  ASSERT_NE(rootSuper, nullptr);
  EXPECT_EQ(rootSuper->GetValue(), VString());
}

// A class that extends itself, two that extend each other, a super class that does not exist, and
// a path that leads to a unit instead of a class. The circle over B is reported for A, where it
// closes.
TEST(MemberLoaders, BrokenInheritanceFailsAtTheSuperClass) {
  const struct {
    const char16_t* super;
    const char16_t* other;
    std::string message;
  } cases[] = {
      {u"Application::A", nullptr, Fatal(VEnvironment::MsgEndlessRecursion.Format(u"Application::A"))},
      {u"Application::B", u"Application::A", Fatal(VEnvironment::MsgEndlessRecursion.Format(u"Application::A"))},
      {u"Core::Nothing", nullptr, Fatal(VEnvironment::MsgInvalidSuperClass.Format(u"Application::A", u"Core::Nothing"))},
      {u"Core", nullptr, Fatal(VEnvironment::MsgInvalidSuperClass.Format(u"Application::A", u"Core"))},
  };
  for (const auto& c : cases) {
    LoaderProject project;
    VEntity* a = project.AddClass(u"Application", u"A", c.super);
    if (c.other) project.AddClass(u"Application", u"B", c.other);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    EXPECT_EQ(env.FindTag(u"Application::A"), nullptr);
    // Several loads can be open when the failure happens, as with A and B, and all must have
    // ended. No copy of either class may remain.
    EXPECT_EQ(env.LoadDepth(), 0);
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{c.message});
    EXPECT_EQ(env.GetTag(u"Application::A"), nullptr);
    EXPECT_EQ(env.GetTag(u"Application::B"), nullptr);
    // The log item leads to the setting that has to be corrected, which is the super class of A in
    // all four cases, not the class as a whole.
    auto* locator = dynamic_cast<VPathLocator*>(project.sink.At(0, 0)->GetLocator());
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetPath(), VPath(a->GetPath() + u".SuperClass"));
  }
}

}  // namespace

namespace {

// Creates the resource without items; a test adds those it needs to the returned entity.
struct ResourceProject : LoaderProject {
  VEntity* AddResource(const VString& name, const VString& cls) {
    VEntity* resource = AddEntity(Entity(u"Application"), name, IdRESO);
    resource->Add(new VAttribute(AttrDescription, VString()), nullptr);
    resource->Add(new VAttribute(AttrGenerator, u"true"), nullptr);
    resource->Add(new VAttribute(AttrResourceClass, cls), nullptr);
    return resource;
  }
};

// A resource class can fail in three ways: it is no class at all, it is the resource being loaded,
// or it is a proper class for which the platform package has no converter. The last message names
// the package too, since another one might have it.
TEST(MemberLoaders, ResourcesNeedAConverterOfThePackage) {
  const struct {
    const char16_t* cls;
    std::string message;
  } cases[] = {
      {u"int32", Fatal(VEnvironment::MsgInvalidResourceClass.Format(u"Application::Image", u"int32"))},
      // Itself: told once, not loaded again and again.
      {u"Application::Image", Fatal(VEnvironment::MsgInvalidType.Format(u"Image", u"Application::Image"))},
      {u"Core::View", Fatal(VEnvironment::MsgNoConverter.Format(u"Application::Image", u"Core::View",
                                                                 u"Test.Linux.RGBA8888"))},
  };
  for (const auto& c : cases) {
    ResourceProject project;
    project.AddResource(u"Image", c.cls);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    // Init comes first here, because the converters belong to the modules of the platform package
    // that it sets up.
    ASSERT_EQ(env.Init(), 1);
    EXPECT_EQ(env.FindTag(u"Application::Image"), nullptr);
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{c.message});
  }
}

TEST(MemberLoaders, ResourceValuesOfLoadedLanguagesAreVerifiedAndKept) {
  ResourceProject project;
  // This package does have a converter for Resources::Bitmap, so the load gets as far as the
  // values of the items.
  project.SetSetting(AttrPlatform, u"Test.Stub.RGBA8888");
  // The unit is needed before AddClass, which finds it by name. It gets its directory and
  // description by hand because AddEntity creates only the bare entity.
  VEntity* unit = AddEntity(project.storage.GetTree(), u"Resources", IdUNIT);
  unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
  unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
  project.AddClass(u"Resources", u"Bitmap", VString());
  VEntity* resource = project.AddResource(u"Logo", u"Resources::Bitmap");
  VEntity* item = AddEntity(resource, u"FileName", IdRESI);
  // The spaces around the name are intended: they show whether the loader stores a trimmed text or
  // the original.
  item->Add(new VValue(u"Default", u"  logo.png ", 0), nullptr);
  item->Add(new VValue(u"German", u"logo_de.png", 0), nullptr);
  TestEnvironment env(&project.storage, u"Demo", &project.sink);
  ASSERT_EQ(env.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
  VEntity* loaded = env.FindEntity(u"Application::Logo");
  ASSERT_NE(loaded, nullptr) << ::testing::PrintToString(Messages(project.sink));
  auto* values = dynamic_cast<VEntity*>(loaded->Find(u"FileName"));
  ASSERT_NE(values, nullptr);
  // German is not among the loaded languages, so its value is left out of the copy and only
  // Default remains.
  ASSERT_EQ(values->GetCount(), 1);
  // Verifying the value must not change it; the spaces are still there.
  EXPECT_EQ(static_cast<VValue*>(values->Find(u"Default"))->GetValue(), VString(u"  logo.png "));
}

// The same object is loaded once with an existing class and once with a missing one, so the class
// is the only difference between success and failure.
TEST(MemberLoaders, AutoObjectsNeedAClass) {
  for (const char16_t* cls : {u"Core::View", u"Core::Nothing"}) {
    LoaderProject project;
    VEntity* object = AddEntity(project.Entity(u"Application"), u"Screen", IdAUOB);
    object->Add(new VAttribute(AttrDescription, VString()), nullptr);
    object->Add(new VAttribute(AttrGenerator, u"true"), nullptr);
    object->Add(new VAttribute(AttrClass, cls), nullptr);
    TestEnvironment env(&project.storage, u"Demo", &project.sink);
    VEntity* loaded = env.FindEntity(u"Application::Screen");
    if (VString(cls) == u"Core::View") {
      ASSERT_NE(loaded, nullptr) << ::testing::PrintToString(Messages(project.sink));
      // The object's initialisation is left pending by the loader, with a flag other than the one
      // used for classes.
      EXPECT_EQ(loaded->GetEnvFlags() & 0x100000u, 0x100000u);
      EXPECT_EQ(VAttribute::Attribute(loaded, AttrClass, VString()), VString(u"Core::View"));
    } else {
      EXPECT_EQ(loaded, nullptr);
      // The message names both the object and the class that was not found, and no other message
      // may come with it.
      EXPECT_EQ(Messages(project.sink), std::vector<std::string>{Fatal(VEnvironment::MsgInvalidAutoObjectClass.Format(
                                            u"Application::Screen", u"Core::Nothing"))});
    }
  }
}

}  // namespace
