/*
 * Checks the rewriting of outdated content in a tag tree, without files. Most of the tests build a
 * small tree in memory, run one rewrite of the storage on it and look at the texts, the returned
 * count and the change counters. Check does this for a table row by placing the same text in three
 * kinds of tags. Two more tests cover the quick scan that tells whether a file text can hold a
 * reference at all, and the update of Init, Done and ReInit methods.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "StorageTesting.h"

namespace {

// The count is the number of references rewritten in one copy of the text; it is 0 where result
// equals text.
struct Rewrite {
  const char16_t* text;
  const char16_t* result;
  int count;
};

// Runs the rewrite over a value, an attribute and a body holding the text.
template <class F>
void Check(const Rewrite& c, F rewrite) {
  VRoot root;
  auto* unit = new VUnitEntity(u"U");
  // The entity itself is named "Resources". A rewrite touches texts that refer to the name, not
  // the names of tags, so it has to keep this one.
  auto* member = new VEntity(u"Resources", IdCONS);
  auto* value = new VValue(AttrDefault, c.text, 0);
  auto* attribute = new VTypedAttribute(AttrType, c.text, u"string");
  auto* logic = new VLogic(AttrLogic, c.text);
  root.Add(unit, nullptr);
  unit->Add(member, nullptr);
  member->Add(value, nullptr);
  member->Add(attribute, nullptr);
  unit->Add(logic, nullptr);
  // Three tags hold the text, so the total is three times the count: the row with three references
  // gives 9.
  EXPECT_EQ(rewrite(&root), 3 * c.count) << VString(c.text).ToUtf8();
  EXPECT_EQ(value->GetValue(), VString(c.result));
  EXPECT_EQ(attribute->GetValue(), VString(c.result));
  EXPECT_EQ(logic->GetText(), VString(c.result));
  // One change per reference on the tag that holds it, nowhere else.
  EXPECT_EQ(value->GetModified(), c.count);
  EXPECT_EQ(logic->GetModified(), c.count);
  EXPECT_EQ(root.GetModifiedState(), 3 * c.count);
  EXPECT_EQ(member->GetName(), VString(u"Resources"));
}

TEST(VStorageMigrations, OldResourcesReferencesMoveToTheirUnit) {
  // The word has to stand alone, so "MyResources" and "Resources_" do not count. White space
  // around "::" is accepted and kept. The name behind it must begin with a known one: KeyTabX
  // moves because it starts with KeyTab, while Unknown stays.
  const Rewrite cases[] = {
      {u"Resources::KeyTab", u"OldResources::KeyTab", 1},
      {u"MyResources::KeyTab", u"MyResources::KeyTab", 0},
      {u"Resources_::KeyTab", u"Resources_::KeyTab", 0},
      {u"Resources::Unknown", u"Resources::Unknown", 0},
      {u"Resources :: KeyTab", u"OldResources :: KeyTab", 1},
      {u"Resources::\n\tButtonRed", u"OldResources::\n\tButtonRed", 1},
      {u"Resources::KeyTabX", u"OldResources::KeyTabX", 1},
      {u"Resources:KeyTab", u"Resources:KeyTab", 0},
      {u"Resources::", u"Resources::", 0},
      {u"Resources", u"Resources", 0},
      {u"f(Resources::FontArial12, Core::Resources::KeyTab, Resources::GlassBlue)",
       u"f(OldResources::FontArial12, Core::OldResources::KeyTab, OldResources::GlassBlue)", 3},
      {u"Resources Resources::KeyShift", u"Resources OldResources::KeyShift", 1},
  };
  TestStorage storage(nullptr);
  for (const Rewrite& c : cases) Check(c, [&](VTag* root) { return storage.RefactorOldRes(root); });
}

TEST(VStorageMigrations, SteelResourcesMoveToTheSteelUnit) {
  // Two names change beyond the lost "Steel": SteelRotaryKnob becomes RotaryKnobBack and
  // SteelRotaryMark becomes RotaryKnobMark, with an ending such as "X" kept. LedType names move
  // unchanged. KeyTab stays here, as it belongs to RefactorOldRes.
  const Rewrite cases[] = {
      {u"Resources::SteelRotaryKnob", u"Steel::RotaryKnobBack", 1},
      {u"Resources::SteelRotaryMark", u"Steel::RotaryKnobMark", 1},
      {u"Resources::SteelRotaryKnobX", u"Steel::RotaryKnobBackX", 1},
      {u"Resources::SteelButton", u"Steel::Button", 1},
      {u"Resources::LedTypeRed", u"Steel::LedTypeRed", 1},
      {u"Resources :: SteelButton", u"Steel :: Button", 1},
      {u"Resources::KeyTab", u"Resources::KeyTab", 0},
      {u"XResources::SteelButton", u"XResources::SteelButton", 0},
      {u"a=Resources::SteelA;b=Resources::SteelRotaryMark+Resources::LedType1",
       u"a=Steel::A;b=Steel::RotaryKnobMark+Steel::LedType1", 3},
  };
  TestStorage storage(nullptr);
  for (const Rewrite& c : cases) Check(c, [&](VTag* root) { return storage.RefactorSteelRes(root); });
}

TEST(VStorageMigrations, TheWordIsFoundAtEveryPlaceOfALongText) {
  TestStorage storage(nullptr);
  // With at = 3 the text is "RRR Resources::KeyTab R", so the word starts at at + 1. The loop
  // moves it through the positions 1 to 24.
  for (int at = 0; at < 24; ++at) {
    // Upper-case 'R's before the word, and one too near the end to begin it.
    const std::u16string lead = std::u16string(static_cast<size_t>(at), u'R') + u" ";
    const std::u16string text = lead + u"Resources::KeyTab R";
    const std::u16string result = lead + u"OldResources::KeyTab R";
    Check(Rewrite{text.c_str(), result.c_str(), 1}, [&](VTag* root) { return storage.RefactorOldRes(root); });
    // A near miss, "Resource::", and the full word at the very end with no "::" behind it; neither
    // may be rewritten.
    const std::u16string none = lead + u"Resource::KeyTab Resources";
    Check(Rewrite{none.c_str(), none.c_str(), 0}, [&](VTag* root) { return storage.RefactorOldRes(root); });
  }
}

// Runs f on a thread with a 512 KB stack, where a call level per tag of a
// long sibling chain overflows.
void OnSmallStack(std::function<void()> f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create wants.
  // The callable travels through the void pointer.
  auto run = [](void* call) -> void* {
    (*static_cast<std::function<void()>*>(call))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
  // The thread works on f, which lives in this call, so the function must not return before the
  // thread has ended. The join also makes results written by f visible to the caller.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(VStorageMigrations, RewritesStayInsideTheSubtreeAndNeedNoDeepStack) {
  TestStorage storage(nullptr);
  EXPECT_EQ(storage.RefactorOldRes(nullptr), 0);
  VRoot root;
  auto* unit = new VUnitEntity(u"U");
  auto* other = new VUnitEntity(u"V");
  root.Add(unit, nullptr);
  root.Add(other, nullptr);
  other->Add(new VValue(AttrDefault, u"Resources::KeyTab", 0), nullptr);
  // Far more siblings than a call level per tag would survive.
  const int members = 30000;
  for (int i = 0; i < members; ++i) {
    auto* member = new VEntity(VString::Int(i), IdCONS);
    member->Add(new VValue(AttrDefault, u"Resources::KeyTab", 0), nullptr);
    unit->Add(member, nullptr);
  }
  int count = 0;
  // The sum is 30000 + 1 whichever call runs first: a rewritten text reads "OldResources::" and no
  // longer matches, so no reference is counted twice.
  OnSmallStack([&] { count = storage.RefactorOldRes(unit) + storage.RefactorOldRes(&root); });
  EXPECT_EQ(count, members + 1);
}

// A unit file's text may give a tag text holding "Resources" when it holds
// the word, a '\' (a comment line it ends joins the next) or a feed unit
// (the reader passes over it); each is found wherever it stands.
TEST(VStorageMigrations, TheTextsThatMayHoldAReferenceAreFound) {
  // The scan minds upper and lower case and wants the word in one piece. Tab, line feed, carriage
  // return and form feed inside it do not make a match, whereas \b and \v are enough by
  // themselves.
  const struct {
    std::u16string_view text;
    bool may;
  } cases[] = {
      {u"", false},
      {u"Resources", true},
      {u"Resource", false},
      {u"resources::KeyTab RESOURCES Rsources Resourcess", true},
      {u"Res ources, Resou-rces, R e s o u r c e s", false},
      {u"// Res\\", true},
      {u"Res\bources", true},
      {u"Res\vources", true},
      {u"Res\tources\nRes\rources\fRes", false},
      // Beyond 255: narrowed to 0 or 255, never to a unit looked for.
      {u"\u0152\u015C\u0108\u010B\uFF52\uFF5C\u5C52\u0852esources", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TestStorage::MayHoldResources(c.text), c.may)
        << VString(c.text.data(), c.text.data() + c.text.size()).ToUtf8();
  // Each of the units looked for, at every place of texts long enough for
  // several steps of thirty-two units, also right at the end.
  const std::u16string filler = u"Rsource(Resourcs) \u00E4\u0152 var int32 Count = 0;\r\n";
  for (std::u16string_view found : {std::u16string_view(u"Resources"), std::u16string_view(u"\\"),
                                    std::u16string_view(u"\b"), std::u16string_view(u"\v")}) {
    // 70 is 2 * 32 + 6 and 100 is 3 * 32 + 4, so both lengths leave a rest after the full steps.
    for (size_t length = 70; length <= 100; length += 30) {
      std::u16string plain;
      while (plain.size() < length) plain += filler;
      plain.resize(length);
      ASSERT_FALSE(TestStorage::MayHoldResources(plain));
      for (size_t at = 0; at + found.size() <= length; ++at) {
        std::u16string text = plain;
        text.replace(at, found.size(), found);
        ASSERT_TRUE(TestStorage::MayHoldResources(text)) << at << " " << length;
        // The view ends one unit before the match is complete, but that unit still lies right
        // behind it in memory. A scan that reads past the end of the view would see it and wrongly
        // answer true.
        ASSERT_FALSE(TestStorage::MayHoldResources(std::u16string_view(text).substr(0, at + found.size() - 1)))
            << at << " " << length;
      }
    }
  }
}

TEST(VStorageMigrations, InitDoneAndReInitBecomeInherited) {
  VUnitEntity unit(u"U");
  auto* cls = new VEntity(u"Button", IdCLAS);
  auto* variant = new VEntity(u"ButtonV", IdVCLA);
  auto* constant = new VEntity(u"C", IdCONS);
  unit.Add(cls, nullptr);
  unit.Add(variant, nullptr);
  unit.Add(constant, nullptr);

  // Arguments, attributes and the body are mixed on purpose, so that removing children while
  // walking over them is put to the test.
  auto* init = new VEntity(AttrUserConstructor, IdMETH);
  init->Add(new VEntity(u"aArg1", IdARGU), nullptr);
  init->Add(new VAttribute(AttrReturnType, u"int32"), nullptr);
  init->Add(new VEntity(u"aArg2", IdARGU), nullptr);
  init->Add(new VAttribute(AttrGenerator, u"Gen"), nullptr);
  init->Add(new VAttribute(AttrDescription, u""), nullptr);
  init->Add(new VLogic(AttrLogic, u"x = 1;"), nullptr);
  cls->Add(init, nullptr);
  auto* done = new VEntity(AttrUserDestructor, IdMETH);
  done->Add(new VAttribute(AttrDescription, u"Frees the buffer."), nullptr);
  cls->Add(done, nullptr);
  // This method is already marked as inherited, so the update has to leave it and its argument
  // alone.
  auto* reinit = new VEntity(AttrUserReConstructor, IdMETH, VEntity::Inherited);
  reinit->Add(new VEntity(u"aArg", IdARGU), nullptr);
  cls->Add(reinit, nullptr);
  auto* variantInit = new VEntity(AttrUserConstructor, IdMETH);
  variantInit->Add(new VEntity(u"a", IdARGU), nullptr);
  variant->Add(variantInit, nullptr);
  auto* constantInit = new VEntity(AttrUserConstructor, IdMETH);
  constantInit->Add(new VEntity(u"a", IdARGU), nullptr);
  constant->Add(constantInit, nullptr);
  // A non-entity of that name is no method.
  cls->Add(new VAttribute(u"x", u"y"), nullptr);

  TestStorage storage(nullptr);
  storage.UpdateIDR(&unit);

  // What remains of Init is its body; the arguments, the return type, the generator and the empty
  // description are gone. Done keeps its description, because that one has a text.
  EXPECT_EQ(init->GetCount(), 1);
  EXPECT_TRUE(dynamic_cast<VLogic*>(init->GetFirst()));
  EXPECT_TRUE(init->GetMemberFlags() & VEntity::Inherited);
  EXPECT_EQ(done->GetCount(), 1);
  EXPECT_TRUE(done->GetMemberFlags() & VEntity::Inherited);
  EXPECT_EQ(reinit->GetCount(), 1);
  EXPECT_EQ(variantInit->GetCount(), 0);
  EXPECT_TRUE(variantInit->GetMemberFlags() & VEntity::Inherited);
  // The constant's method has the same name and argument as the variant's, but its owner is
  // neither a class nor a variant, so nothing changes.
  EXPECT_EQ(constantInit->GetCount(), 1);
  EXPECT_FALSE(constantInit->GetMemberFlags() & VEntity::Inherited);
  // The update does not count as a change, so it leaves the unit unmodified.
  EXPECT_EQ(unit.GetModifiedState(), 0);
}

}  // namespace
