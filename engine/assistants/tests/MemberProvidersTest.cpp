/*
 * Checks the lists that assistants offer for objects, references, slots, global and unit members,
 * enumeration and set items, and the bases of variants. A test hands a provider the requested type
 * or unit, the path of the class it works in and the fixture's shell, then compares names and
 * whole rows of the result. With a null last argument the returned list belongs to the caller, so
 * it goes into Entries; a list passed in stays with the test. The fixture supplies the project,
 * and one test adds a profile to its tree before asking.
 */
#include <algorithm>
#include <memory>

#include "AssistantsTesting.h"

namespace {

using Entries = std::unique_ptr<VAssistantEntries>;
using Strings = std::vector<std::string>;

// The class most object and reference lookups start from. Its own members come back under bare
// names such as "Frame", while those of an auto object carry its path, as in
// "Widgets::Main.Frame".
const VPath kPanel(u"Widgets::Panel");

// Name, Code, Kind, Type, Description and Preview of an entry, "|" between.
std::string Row(const VAssistantEntry* e) {
  // Empty fields still leave their bars, so a row ending in "||" has neither description nor
  // preview. The entry must not be null.
  return U8(e->Name + u"|" + e->Code + u"|" + e->Kind + u"|" + e->Type + u"|" + e->Description + u"|" + e->Preview);
}

bool Has(const Strings& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

const VAssistantEntry* Named(const VAssistantEntries* list, const std::string& name) {
  // IndexOf is negative for an unknown name; 0 is a valid position, hence the test for below zero.
  int at = list->IndexOf(VString::FromUtf8(name));
  return at < 0 ? nullptr : list->At(at);
}

}  // namespace

TEST_F(AssistantsProject, ObjectsOfAnyClassOrOfTheTypedClass) {
  // The blanks around the word are deliberate: the requested type has to match after trimming.
  Entries objects(AssistantObjectProvider(u" object ", kPanel, &shell, nullptr));
  Strings names = Names(objects.get());
  // An embedded object is offered whatever its class names; an auto object
  // only when its class exists; no resource for "object".
  EXPECT_TRUE(Has(names, "Ghost"));
  EXPECT_TRUE(Has(names, "Widgets::Main"));
  EXPECT_FALSE(Has(names, "Widgets::Lost"));
  EXPECT_FALSE(Has(names, "Application::Logo"));
  EXPECT_FALSE(Has(names, "Application::Heading"));
  // The embedded Frame of Widgets::Panel shows up twice, once as the class's own member and once
  // through Widgets::Main, an auto object of that same class.
  EXPECT_EQ(Row(Named(objects.get(), "Frame")), "Frame|Frame|object|Core::View||");
  EXPECT_EQ(Row(Named(objects.get(), "Widgets::Main.Frame")), "Widgets::Main.Frame|Widgets::Main.Frame|object|Core::View||");
  EXPECT_EQ(Row(Named(objects.get(), "Widgets::Main")), "Widgets::Main|Widgets::Main|autoobject|Widgets::Panel||");

  Entries bitmaps(AssistantObjectProvider(u"Resources::Bitmap", kPanel, &shell, nullptr));
  // Stops here on a mismatch because the next check reads entry 0.
  ASSERT_EQ(Names(bitmaps.get()), Strings{"Application::Logo"});
  // The description keeps the bare file name, whereas the preview puts the fixture folder in front
  // of it and spreads over three lines.
  EXPECT_EQ(Row(bitmaps->At(0)), "Application::Logo|Application::Logo|resource|Resources::Bitmap|logo.png|Native\n" +
                                     U8(FixtureFolder()) + "/logo.png\n<10,20>");

  // Typed: only what derives from the class.
  Entries views(AssistantObjectProvider(u"Core::View", kPanel, &shell, nullptr));
  // The order counts as well: auto objects come first, then the embedded object, then the one
  // inside an auto object. Ghost, offered for "object" above, drops out once a class is asked for.
  EXPECT_EQ(Names(views.get()), (Strings{"Application::Banner", "Widgets::Main", "Frame", "Widgets::Main.Frame"}));
}

TEST_F(AssistantsProject, ReferencesToPropertiesOfAType) {
  Entries ints(AssistantRefToProvider(u"^int32", kPanel, &shell, nullptr));
  Strings names = Names(ints.get());
  // One property of the class itself, one of its embedded object and two reached through global
  // paths.
  for (const char* name : {"Level", "Frame.Secret", "Widgets::Main.Level", "Widgets::Attrs.Width"})
    EXPECT_TRUE(Has(names, name)) << name;
  // Only Code carries the caret. The name stays readable and the inserted text becomes a
  // reference.
  EXPECT_EQ(Row(Named(ints.get(), "Widgets::Main.Level")), "Widgets::Main.Level|^Widgets::Main.Level|property|||");
  // Auto objects of effect classes hold nothing to refer to.
  EXPECT_FALSE(Has(names, "Widgets::Fade.Progress"));

  Entries objectInts(AssistantRefToObjectProvider(u"^int32", kPanel, &shell, nullptr));
  EXPECT_TRUE(Has(Names(objectInts.get()), "Level"));
  // This is where the two providers part: the plain one listed Widgets::Attrs.Width for the same
  // type, the object one must not.
  EXPECT_FALSE(Has(Names(objectInts.get()), "Widgets::Attrs.Width"));
  EXPECT_FALSE(Has(Names(objectInts.get()), "Widgets::Fade.Progress"));

  // A property typed with a derived class: only by the object reference.
  Entries exact(AssistantRefToProvider(u"^Core::View", kPanel, &shell, nullptr));
  EXPECT_EQ(Names(exact.get()), (Strings{"Partner", "Widgets::Main.Partner"}));
  Entries derived(AssistantRefToObjectProvider(u"^Core::View", kPanel, &shell, nullptr));
  EXPECT_EQ(Names(derived.get()), (Strings{"Handle", "Partner", "Widgets::Main.Handle", "Widgets::Main.Partner"}));
  // In this project "^object" finds the same four properties as "^Core::View", so the two lists
  // can be compared directly.
  Entries anyClass(AssistantRefToObjectProvider(u"^object", kPanel, &shell, nullptr));
  EXPECT_EQ(Names(anyClass.get()), Names(derived.get()));

  // "any": every property, a redefined one once.
  Entries all(AssistantRefToProvider(u"^any", VPath(u"Widgets::Knob"), &shell, nullptr));
  Strings every = Names(all.get());
  // Counting rather than searching, since a search would also succeed with Level listed twice.
  EXPECT_EQ(std::count(every.begin(), every.end(), "Level"), 1);
  for (const char* name : {"Bounds", "Handle", "Partner", "Frame.Bounds", "Application::Banner.Bounds"})
    EXPECT_TRUE(Has(every, name)) << name;
}

TEST_F(AssistantsProject, SlotsOfTheClassItsObjectsAndAutoObjects) {
  // An empty prefix means a slot of Knob or of a class it derives from; a dotted one leads through
  // an embedded or auto object.
  Entries slots(AssistantSlotProvider(u"slot", VPath(u"Widgets::Knob"), &shell, nullptr));
  Strings names = Names(slots.get());
  // OnTick is redefined by Knob and declared by Panel: offered once.
  EXPECT_EQ(names, (Strings{"Application::Banner.OnPress", "Frame.OnPress", "OnPress", "OnPush", "OnTick",
                            "Widgets::Main.OnPress", "Widgets::Main.OnTick"}));
  EXPECT_EQ(Row(Named(slots.get(), "Frame.OnPress")), "Frame.OnPress|Frame.OnPress|slot|||");
  // The undescribed framework slot of Core::View stays hidden.
  EXPECT_FALSE(Has(names, "Frame.OnSecret"));
}

TEST_F(AssistantsProject, GlobalMembersWithTheirReferenceForms) {
  Entries globals(AssistantGlobalMembersProvider(u"", VPath(), &shell, nullptr));
  Strings names = Names(globals.get());
  for (const char* path : {"Core::View", "Core::Alignment", "Widgets::Knob"}) {
    EXPECT_TRUE(Has(names, path)) << path;
    EXPECT_TRUE(Has(names, std::string("^") + path)) << path;
  }
  // The caret forms close the list, after the plain names, and end with a set.
  EXPECT_EQ(names.back(), "^Core::Layout");
  // Name and Code both have the caret here, but Type remains the bare path.
  EXPECT_EQ(Row(Named(globals.get(), "^Core::Alignment")), "^Core::Alignment|^Core::Alignment|set|Core::Alignment||");
  // For a constant, Type is its declared type, and the default value fills both description and
  // preview.
  EXPECT_EQ(Row(Named(globals.get(), "Core::Transparent")),
            "Core::Transparent|Core::Transparent|const|color|#00000000|#00000000");
  // The description of a font is one readable line; the preview holds five values, one to a line,
  // beginning with family and size.
  EXPECT_EQ(Row(Named(globals.get(), "Application::Heading")),
            "Application::Heading|Application::Heading|resource|Resources::Font|Arial Bold 16 pixel|Arial\n16\ntrue\nfalse\n1.0");
  // Missing classes, resources without a caption and undescribed framework
  // members stay out.
  for (const char* absent : {"Widgets::Lost", "Widgets::Odd", "Core::Undescribed", "Core::Internal", "^Core::KeyCode"})
    EXPECT_FALSE(Has(names, absent)) << absent;
}

TEST_F(AssistantsProject, UnitMembersByBareName) {
  Entries core(AssistantUnitMembersProvider(u" Core ", VPath(), &shell, nullptr));
  // Names lack the "Core::" because the unit is already written. The members are grouped by kind,
  // not sorted as a whole: classes, then the constant, then sets.
  EXPECT_EQ(Names(core.get()), (Strings{"Root", "View", "Transparent", "Alignment", "Layout"}));
  EXPECT_EQ(Row(core->At(0)), "Root|Root|class|Core::Root||");

  VAssistantEntries given;
  // Null tells the caller that no such unit exists, even when a list was given. A path to a class,
  // as in the next call, is no unit either.
  EXPECT_EQ(AssistantUnitMembersProvider(u"Nowhere", VPath(), &shell, &given), nullptr);
  EXPECT_EQ(AssistantUnitMembersProvider(u"Core::View", VPath(), &shell, &given), nullptr);
  EXPECT_EQ(given.GetCount(), 0);
}

TEST_F(AssistantsProject, ItemsOfEnumerationsAndSets) {
  Entries plain(AssistantEnumItemProvider(u"Core::KeyCode", VPath(), &shell, nullptr));
  // With the leading mark the Code becomes the full path "Core::KeyCode.Enter", and the blanks
  // around "::" disappear from it.
  Entries own(AssistantEnumItemProvider(u"\u00A7Core :: KeyCode", VPath(), &shell, nullptr));
  EXPECT_EQ(Names(plain.get()), (Strings{"Enter", "Escape"}));
  ASSERT_EQ(Names(own.get()), Names(plain.get()));
  EXPECT_EQ(Row(own->At(0)), "Enter|Core::KeyCode.Enter|item|||");

  Entries set(AssistantSetItemProvider(u"\u00A7Core::Alignment", VPath(), &shell, nullptr));
  // For a set the type goes into the headers instead of each Code: Prefix, item and Suffix join to
  // "Core::Alignment[AlignRight]".
  EXPECT_EQ(U8(set->Prefix + u"|" + set->Suffix + u"|" + set->EmptyChoice), "Core::Alignment[|]|");
  EXPECT_EQ(Row(set->At(1)), "AlignRight|AlignRight|item|||");

  // The wrong kind gives an empty list, a given list comes back unchanged.
  Entries noEnum(AssistantEnumItemProvider(u"Core::Alignment", VPath(), &shell, nullptr));
  EXPECT_EQ(noEnum->GetCount(), 0);
  VAssistantEntries given;
  // Unlike an unknown unit, a wrong kind returns the given list itself and not null.
  EXPECT_EQ(AssistantSetItemProvider(u"Core::KeyCode", VPath(), &shell, &given), &given);
  EXPECT_EQ(given.GetCount(), 0);
  // The headers must stay unset too, or a list without items would still carry the prefix of a
  // set.
  EXPECT_EQ(U8(given.Prefix), "");
}

TEST_F(AssistantsProject, ResourceClassesAndVariantConditions) {
  // No shell is passed: the two resource classes are known without a project.
  Entries classes(AssistantResClassProvider(u"", VPath(), nullptr, nullptr));
  ASSERT_EQ(classes->GetCount(), 2);
  EXPECT_EQ(Row(classes->At(0)), "Resources::Bitmap|Resources::Bitmap|class|Resources::Bitmap||");
  EXPECT_EQ(U8(classes->At(1)->Name), "Resources::Font");

  // Added last, yet expected between Linux and Win32 below, which shows that the profiles are
  // sorted among themselves.
  storage.GetTree()->Add(new VEntity(u"Third", IdPROF), nullptr);
  Entries conditions(AssistantVariantCondProvider(u"", VPath(), &shell, nullptr));
  EXPECT_EQ(Names(conditions.get()),
            (Strings{"$composer", "$prototyper", "true", "Linux", "Third", "Win32", "Dark", "Small"}));
  // "false" is what stands for no choice, so it sits in the header and not among the rows.
  EXPECT_EQ(U8(conditions->EmptyChoice), "false");
}

TEST_F(AssistantsProject, WhatVariantsMayDeriveFrom) {
  Entries classes(AssistantVariantOfClassProvider(u"", VPath(), &shell, nullptr));
  Strings names = Names(classes.get());
  // Variants are themselves offered as a base, marked by a "v" in front of the kind.
  EXPECT_EQ(Row(classes->At(classes->IndexOf(u"Widgets::PanelWin"))),
            "Widgets::PanelWin|Widgets::PanelWin|vclass|Widgets::PanelWin||");
  EXPECT_TRUE(Has(names, "Widgets::Panel"));
  EXPECT_FALSE(Has(names, "Core::Internal"));

  Entries objects(AssistantVariantOfAutoObjectProvider(u"", VPath(), &shell, nullptr));
  EXPECT_EQ(U8(objects->At(objects->IndexOf(u"Widgets::MainWin"))->Kind), "vautoobject");
  EXPECT_EQ(Row(objects->At(objects->IndexOf(u"Widgets::Main"))), "Widgets::Main|Widgets::Main|autoobject|Widgets::Panel||");

  // Constants and resources of the framework come undescribed too.
  Entries constants(AssistantVariantOfConstProvider(u"", VPath(), &shell, nullptr));
  // AssistantGlobalMembersProvider leaves this same constant out.
  EXPECT_EQ(Row(constants->At(constants->IndexOf(u"Core::Undescribed"))), "Core::Undescribed|Core::Undescribed|const|int32|1|1");
  EXPECT_EQ(U8(constants->At(constants->IndexOf(u"Application::AccentWin"))->Kind), "vconst");

  Entries resources(AssistantVariantOfResourceProvider(u"", VPath(), &shell, nullptr));
  // Without a caption the description is empty, but the resource is listed; the global member list
  // drops it.
  EXPECT_EQ(Row(resources->At(resources->IndexOf(u"Widgets::Odd"))), "Widgets::Odd|Widgets::Odd|resource|Core::View||");
  EXPECT_EQ(U8(resources->At(resources->IndexOf(u"Application::Heading"))->Description), "Arial Bold 16 pixel");
  EXPECT_EQ(U8(resources->At(resources->IndexOf(u"Widgets::OddWin"))->Kind), "vresource");
}
