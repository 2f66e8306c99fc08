// New objects of classes with members: every member starts at its initial
// value, whether the object's tags are new or those of a collected object,
// and edits of a running class reach the objects made after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build/Build.h"
#include "foundation/Foundation.h"
#include "frontend/VBreakpoints.h"
#include "model/Model.h"
#include "model/tests/UnitText.h"
#include "prototyper/Prototyper.h"

namespace {

// Plain gives its members constants only; Derived adds an array, of which
// only one element has a value of its own, and gives an inherited variable
// another value; Holder embeds an object whose member it presets, Pair two
// without; Counted changes a member in its own constructor, to which
// Recounted's implicit constructor, which runs later, gives another value. Values of "" and 0 need no
// constructor: the member's copy holds them from the start.
const char16_t* const kUnit = uR"($version 10.00
$rect <10,10,150,50>
class Plain
{
  $rect <10,10,150,50>
  property int32 Width = 3;

  $rect <10,10,150,50>
  var int32 Count = 5;

  $rect <10,10,150,50>
  var string Name = "first";

  $rect <10,10,150,50>
  var string Note = "";

  $rect <10,10,150,50>
  var bool Shown = true;

  $rect <10,10,150,50>
  var float Ratio = 1;
}

$rect <10,10,150,50>
class Derived : Members::Plain
{
  $rect <10,10,150,50>
  inherited var Count = 8;

  $rect <10,10,150,50>
  array int32 Sizes[ 3 ] =
  (
    Default[1] = 7;
  );
}

$rect <10,10,150,50>
class Part
{
  $rect <10,10,150,50>
  property int32 Size = 9;

  $rect <10,10,150,50>
  var string Label = "part";
}

$rect <10,10,150,50>
class Holder
{
  $rect <10,10,150,50>
  var int32 Level = 1;

  $rect <10,10,150,50>
  object Members::Part Part
  {
    preset Size = 4;
  }

  $rect <10,10,150,50>
  var Members::Part Ref = null;
}

$rect <10,10,150,50>
class Pair
{
  $rect <10,10,150,50>
  object Members::Part Left;

  $rect <10,10,150,50>
  object Members::Part Right;
}

$rect <10,10,150,50>
class Counted
{
  $rect <10,10,150,50>
  var int32 Count = 5;

  $rect <10,10,150,50>
  method void Init( arg handle aArg )
  {
    Count = Count + 1;
  }
}

$rect <10,10,150,50>
class Recounted : Members::Counted
{
  $rect <10,10,150,50>
  inherited var Count = 8;
}

$rect <10,10,150,50>
class Sized
{
  $rect <10,10,150,50>
  property int32 Size = 1;
}

$rect <10,10,150,50>
class Doubled : Members::Sized
{
  $rect <10,10,150,50>
  inherited onset Size
  {
    pure Size = value * 2;
  }
}

$rect <10,10,150,50>
class Sizer
{
  $rect <10,10,150,50>
  method int32 Fill( arg int32 n )
  {
    var int32 i;
    var int32 sum = 0;
    var Members::Sized o;
    for ( i = 0; i < n; i++ ) {
      if ( i == 3 || i == 5 )
        o = new Members::Doubled;
      else
        o = new Members::Sized;
      o.Size = i;
      sum = sum + o.Size;
    }
    return sum;
  }
}

$rect <10,10,150,50>
class Answering
{
  $rect <10,10,150,50>
  var int32 Base = 3;

  $rect <10,10,150,50>
  method int32 Get()
  {
    return Base + 4;
  }
}

$rect <10,10,150,50>
class Caller
{
  $rect <10,10,150,50>
  method void Store( arg Members::Sized o, arg int32 v )
  {
    o.Size = v;
  }

  $rect <10,10,150,50>
  method int32 Ask( arg Members::Answering o )
  {
    return o.Get();
  }

  $rect <10,10,150,50>
  method int32 Read( arg Members::Sized o )
  {
    return o.Size;
  }

  $rect <10,10,150,50>
  method void Send( arg Members::Signalled o )
  {
    signal o.Bump;
  }

  $rect <10,10,150,50>
  method void Post( arg Members::Signalled o )
  {
    postsignal o.Bump;
  }
}

$rect <10,10,150,50>
class Signalled
{
  $rect <10,10,150,50>
  var int32 Count = 0;

  $rect <10,10,150,50>
  slot Bump
  {
    Count = Count + 1;
  }
}

$rect <10,10,150,50>
class Ended
{
  $rect <10,10,150,50>
  var int32 Count = 1;

  $rect <10,10,150,50>
  method void Done()
  {
    trace "Ended";
  }
}

$rect <10,10,150,50>
class EndedLater : Members::Ended
{
  $rect <10,10,150,50>
  var int32 Size = 2;
}

$rect <10,10,150,50>
class EndedInside
{
  $rect <10,10,150,50>
  object Members::Ended Inner;
}

$rect <10,10,150,50>
class Maker
{
  $rect <10,10,150,50>
  var object Made = null;

  $rect <10,10,150,50>
  method void Make()
  {
    Made = new Members::Plain;
    Made = new Members::Plain;
  }
}
)";

struct World {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VPrototyper> proto;

  explicit World(VMachine::VMonitor* monitor = nullptr) {
    EXPECT_EQ(storage.Load(VFile(VString::FromUtf8(std::string(KORVANE_FIXTURES) + "/projects/Demo/Demo.kvp"))), 1);
    EXPECT_NE(AddUnitText(storage, sink, VString(kUnit), u"Members"), nullptr);
    proto = std::make_unique<VPrototyper>(&storage, u"Demo", monitor, 0, 0, &sink);
    EXPECT_EQ(proto->Init(), 1) << Log();
    sink.Clear(0);
  }
  std::string Log() const {
    std::string text;
    for (int i = 0; i < sink.GetCount(0); ++i) text += sink.At(i, 0)->GetMsg().ToUtf8() + "\n";
    return text;
  }
  VPath New(const char16_t* cls) { return proto->NewObject(VPath(cls), VPath(), VStringCursor(), 0); }
  VTag* Stored(const VString& path) { return storage.FindTag(VPath(path)); }
};

// Every text of the object's tree, values and attributes, by its path below
// the object.
void Dump(const VTag* tag, const std::string& prefix, std::map<std::string, std::string>& texts) {
  for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
    const std::string path = prefix + child->GetName().ToUtf8();
    if (auto* value = dynamic_cast<const VValue*>(child)) texts[path] = value->GetValue().ToUtf8();
    if (auto* attribute = dynamic_cast<const VAttribute*>(child)) texts[path] = attribute->GetValue().ToUtf8();
    Dump(child, path + ".", texts);
  }
}

std::map<std::string, std::string> Dump(World& world, const VPath& object) {
  std::map<std::string, std::string> texts;
  if (VObject* found = world.proto->GetObject(object)) Dump(found, "", texts);
  return texts;
}

// What running code could leave in an object: other values everywhere,
// in embedded objects and array elements too, and another size.
void Scribble(VTag* tag) {
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
    if (auto* value = dynamic_cast<VValue*>(child)) value->SetValue(u"\"old\"");
    if (auto* attribute = dynamic_cast<VAttribute*>(child); attribute && child->GetName() == AttrInstanceSize)
      attribute->SetValue(u"999");
    Scribble(child);
  }
}

TEST(PrototyperInstances, ObjectsMadeAfterACollectionStartWithTheirInitialValues) {
  const struct {
    const char16_t* cls;
    // Members that the dump must show, as a check on the fixture itself.
    std::map<std::string, std::string> some;
  } cases[] = {
      {u"Members::Plain", {{"Width.Default", "3"}, {"Name.Default", "\"first\""}, {"Note.Default", "\"\""}}},
      {u"Members::Derived", {{"Count.Default", "8"}, {"Sizes.Default[0]", "0"}, {"Sizes.Default[1]", "7"}}},
      {u"Members::Holder", {{"Part.Size.Default", "4"}, {"Part.Label.Default", "\"part\""}, {"Ref.Default", "null"}}},
      {u"Members::Part", {{"Size.Default", "9"}, {"Label.Default", "\"part\""}}},
      {u"Members::Counted", {{"Count.Default", "6"}}},
      {u"Members::Recounted", {{"Count.Default", "8"}}},
  };
  for (const auto& c : cases) {
    World world;
    const std::string cls = VString(c.cls).ToUtf8();
    // The first object of a class is made from the class itself.
    const VPath first = world.New(c.cls);
    ASSERT_EQ(first.Length(), 9) << cls << world.Log();
    const std::map<std::string, std::string> initial = Dump(world, first);
    for (const auto& [path, text] : c.some) EXPECT_EQ(initial.at(path), text) << cls << " " << path;
    const VString name = world.proto->FindValue(VPath(first + u".Name"), nullptr)
                             ? world.proto->FindValue(VPath(first + u".Name"), nullptr)->GetValue()
                             : VString();
    for (int round = 0; round < 3; ++round) {
      std::vector<VPath> made;
      for (int i = 0; i < 3; ++i) {
        made.push_back(world.New(c.cls));
        ASSERT_EQ(made.back().Length(), 9) << cls << world.Log();
        EXPECT_EQ(Dump(world, made.back()), initial) << cls << " round " << round << " object " << i;
        // A string member holds the very text its constructor gives it, as
        // the memory estimate counts distinct texts.
        if (name.Length()) {
          EXPECT_EQ(world.proto->FindValue(VPath(made.back() + u".Name"), nullptr)->GetValue().Get(), name.Get())
              << cls;
        }
      }
      for (const VPath& object : made) Scribble(world.proto->GetObject(object));
      if (round == 0) Scribble(world.proto->GetObject(first));
      EXPECT_EQ(world.proto->StartGC(VPath()), round == 0 ? 4 : 3) << cls;
    }
    EXPECT_EQ(world.Log(), "") << cls;
  }
}

// Edits of a class, made as the studio makes them while the prototype runs
// (a view inserted, removed or renamed), or before its next start (any
// other edit, which unloads the class), reach the objects made afterwards,
// also where they take over the tags of collected objects.
TEST(PrototyperInstances, LiveEditsOfTheClassReachNewObjects) {
  const struct {
    const char* edit;
    const char16_t* cls;
    std::function<void(World&)> change;
    std::map<std::string, std::string> expected;
    std::vector<std::string> gone;
  } cases[] = {
      {"initial value",
       u"Members::Plain",
       [](World& w) {
         static_cast<VValue*>(w.Stored(u"Members::Plain.Count.Default"))->SetValue(u"11");
         static_cast<VValue*>(w.Stored(u"Members::Plain.Name.Default"))->SetValue(u"\"second\"");
         w.proto->UnloadClass(u"Members::Plain");
       },
       {{"Count.Default", "11"}, {"Name.Default", "\"second\""}, {"Width.Default", "3"}},
       {}},
      {"member added",
       u"Members::Plain",
       [](World& w) {
         VTag* cls = w.Stored(u"Members::Plain");
         VTag* added = w.Stored(u"Members::Plain.Count")->CloneTree();
         added->SetName(u"Added");
         static_cast<VValue*>(added->Find(AttrDefault))->SetValue(u"12");
         cls->Add(added, nullptr);
         w.proto->UnloadClass(u"Members::Plain");
       },
       {{"Added.Default", "12"}, {"Count.Default", "5"}},
       {}},
      {"member removed",
       u"Members::Plain",
       [](World& w) {
         delete w.Stored(u"Members::Plain.Name");
         w.proto->UnloadClass(u"Members::Plain");
       },
       {{"Count.Default", "5"}},
       {"Name.Default"}},
      {"object inserted",
       u"Members::Plain",
       [](World& w) {
         VTag* view = w.Stored(u"Members::Holder.Part")->CloneTree();
         view->SetName(u"Inserted");
         w.Stored(u"Members::Plain")->Add(view, nullptr);
         EXPECT_EQ(w.proto->ReloadObject(u"Members::Plain", u"Inserted"), 1);
       },
       {{"Inserted.Class", "Members::Part"}, {"Inserted.Label.Default", "\"part\""}, {"Count.Default", "5"}},
       {}},
      {"object removed",
       u"Members::Pair",
       [](World& w) {
         delete w.Stored(u"Members::Pair.Right");
         EXPECT_EQ(w.proto->RemoveObject(u"Members::Pair", u"Right"), 1);
       },
       {{"Left.Size.Default", "9"}},
       {"Right.Size.Default"}},
      {"object renamed",
       u"Members::Pair",
       [](World& w) {
         w.Stored(u"Members::Pair.Left")->SetName(u"First");
         EXPECT_EQ(w.proto->RenameMember(u"Members::Pair", u"Left", u"First"), 1);
       },
       {{"First.Size.Default", "9"}, {"Right.Label.Default", "\"part\""}},
       {"Left.Size.Default"}},
  };
  for (const auto& c : cases) {
    World world;
    // Objects of the class before the edit, collected, their tags kept.
    std::vector<VPath> before;
    for (int i = 0; i < 3; ++i) before.push_back(world.New(c.cls));
    ASSERT_EQ(before.back().Length(), 9) << c.edit << world.Log();
    for (const VPath& object : before) Scribble(world.proto->GetObject(object));
    EXPECT_EQ(world.proto->StartGC(VPath()), 3) << c.edit;

    c.change(world);
    for (int i = 0; i < 3; ++i) {
      const VPath made = world.New(c.cls);
      ASSERT_EQ(made.Length(), 9) << c.edit << world.Log();
      const std::map<std::string, std::string> texts = Dump(world, made);
      for (const auto& [path, text] : c.expected)
        EXPECT_EQ(texts.count(path) ? texts.at(path) : "<none>", text) << c.edit << " " << path;
      for (const std::string& path : c.gone) EXPECT_EQ(texts.count(path), 0u) << c.edit << " " << path;
    }
    EXPECT_EQ(world.Log(), "") << c.edit;
  }
}

// Stepping into new: the debugger stops at the statements of the class's
// implicit constructor for the class's first object and for the next, which
// would not need to run it.
struct StepIn : VMachine::VMonitor {
  std::map<std::string, int> stops;
  VStatus OnMonitor(VCallFrame* frame, int) override {
    if (frame->Method == VPath(u"Members::Plain._Init")) ++stops[frame->Object.ToUtf8()];
    return stStepIn;
  }
};

TEST(PrototyperInstances, SteppingIntoNewStopsInTheImplicitConstructorEveryTime) {
  StepIn monitor;
  World world(&monitor);
  auto* body = dynamic_cast<VLogic*>(world.Stored(u"Members::Maker.Make.Body"));
  ASSERT_NE(body, nullptr);
  body->SetText(VString(VBreakpoints::Marker, 1) + body->GetText());
  const VPath maker = world.New(u"Members::Maker");
  ASSERT_EQ(maker.Length(), 9) << world.Log();

  EXPECT_EQ(world.proto->Invoke(maker, u"Make", VStringVector()), VString(u"void")) << world.Log();
  ASSERT_EQ(monitor.stops.size(), 2u) << ::testing::PrintToString(monitor.stops);
  EXPECT_GE(monitor.stops.begin()->second, 4);
  EXPECT_EQ(monitor.stops.begin()->second, monitor.stops.rbegin()->second);
}

// A collection gives back the texts that running code gave its objects at
// once, whether their tags are deleted or kept for new objects.
TEST(PrototyperInstances, ACollectionGivesTheTextsOfItsObjectsBack) {
  const struct {
    const char16_t* cls;
    const char16_t* member;
  } cases[] = {{u"Members::Plain", u"Name"}, {u"Members::Derived", u"Name"}, {u"Members::Holder", u"Part.Label"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(VString(c.cls).ToUtf8());
    World world;
    // The second round's objects are made of the first round's tags.
    for (int round = 0; round < 2; ++round) {
      std::vector<VString> texts;
      for (int i = 0; i < 4; ++i) {
        const VPath object = world.New(c.cls);
        VValue* value = world.proto->FindValue(VPath(object + u"." + c.member), nullptr);
        ASSERT_NE(value, nullptr) << world.Log();
        texts.push_back(u"\"text " + VString::Int(round * 10 + i) + u"\"");
        value->SetValue(texts.back());
        ASSERT_EQ(texts.back().RefCount(), 2);
      }
      EXPECT_EQ(world.proto->StartGC(VPath()), 4);
      for (const VString& text : texts) EXPECT_EQ(text.RefCount(), 1) << text.ToUtf8();
    }
  }
}

// An object that was given a tag beyond its class's shape is not kept as it
// is: the next object holds nothing of it.
TEST(PrototyperInstances, AnObjectGivenMoreThanItsClassHoldsIsNotKeptSo) {
  World world;
  const VPath first = world.New(u"Members::Plain");
  ASSERT_EQ(first.Length(), 9) << world.Log();
  const std::map<std::string, std::string> initial = Dump(world, first);
  world.proto->GetObject(first)->Add(new VAttribute(u"Extra", u"1"), nullptr);
  EXPECT_EQ(world.proto->StartGC(VPath()), 1);
  EXPECT_EQ(Dump(world, world.New(u"Members::Plain")), initial);
}

// One store site writes a property of new objects of two classes: the one
// whose setter is implicit, and one that overrides it. Each object reaches
// its own class's setter, also after objects of the first class made the
// site take its setter as holding for every receiver of that class; again
// with the spares of a collection.
TEST(PrototyperInstances, OneStoreSiteReachesTheSetterOfEachReceiversClass) {
  World world;
  const VPath sizer = world.New(u"Members::Sizer");
  ASSERT_EQ(sizer.Length(), 9) << world.Log();
  for (int round = 0; round < 2; ++round) {
    // 0 + 1 + 2 + 3 * 2 + 4 + 5 * 2
    EXPECT_EQ(world.proto->Invoke(sizer, u"Fill", VStringVector(u"6")), VString(u"23")) << world.Log();
    EXPECT_EQ(world.proto->StartGC(sizer), 6);
  }
  EXPECT_EQ(world.Log(), "");
}

// A class unloaded while objects of it live, as a live edit unloads it,
// with no collection after it: a store site that took the class's implicit
// setter, for its receiver and for every receiver of the class, holds
// nothing of the class after it. The next store loads the class again, as
// new would, and reaches the setter anew.
TEST(PrototyperInstances, AStoreSiteKeepsNothingOfAnUnloadedClass) {
  World world;
  const VPath caller = world.New(u"Members::Caller");
  const VPath first = world.New(u"Members::Sized");
  const VPath second = world.New(u"Members::Sized");
  ASSERT_EQ(second.Length(), 9) << world.Log();
  VPrototyper& p = *world.proto;
  auto store = [&](const VPath& object, const char16_t* value) {
    return p.Invoke(caller, u"Store", VStringVector(object, value));
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(store(first, u"1"), VString(u"void")) << world.Log();
    EXPECT_EQ(store(first, u"2"), VString(u"void")) << world.Log();
    EXPECT_EQ(store(second, u"3"), VString(u"void")) << world.Log();
    ASSERT_EQ(p.UnloadClass(u"Members::Sized"), 1);
    EXPECT_EQ(store(first, u"4"), VString(u"void")) << world.Log();
    EXPECT_EQ(store(second, u"5"), VString(u"void")) << world.Log();
    EXPECT_EQ(p.ReadVariable(first, u"Size", VString()), VString(u"4"));
    EXPECT_EQ(p.ReadVariable(second, u"Size", VString()), VString(u"5"));
    ASSERT_EQ(world.New(u"Members::Sized").Length(), 9) << world.Log();
    EXPECT_EQ(store(first, u"6"), VString(u"void")) << world.Log();
    EXPECT_EQ(store(second, u"7"), VString(u"void")) << world.Log();
    EXPECT_EQ(p.ReadVariable(first, u"Size", VString()), VString(u"6"));
    EXPECT_EQ(p.ReadVariable(second, u"Size", VString()), VString(u"7"));
  }
  EXPECT_EQ(world.Log(), "");
}

// Objects live on while their class is unloaded, with no collection after
// it. What running code asks of them, from a site that ran before, loads the
// class again as new would: a call answers, a property is read and written
// through its accessors, and a signal reaches its slot, whether it is sent,
// posted by code or posted by the prototyper; a live edit's code runs on
// them too. The same with the caches off, and nothing logged.
TEST(PrototyperInstances, CodeReachesTheObjectsOfAnUnloadedClass) {
  // Run 0 comes before the unload, run 1 after it.
  using Run = std::function<VString(VPrototyper&, const VPath& caller, const VPath& object, int run)>;
  // A method of the caller with the object, and with the run's number + 5 when asked.
  auto call = [](const char16_t* method, int numbered = 0) -> Run {
    return [=](VPrototyper& p, const VPath& caller, const VPath& object, int run) {
      return p.Invoke(caller, method, numbered ? VStringVector(object, VString::Int(run + 5)) : VStringVector(object));
    };
  };
  // The call's result, then the pass's.
  auto posted = [](Run post) -> Run {
    return [=](VPrototyper& p, const VPath& caller, const VPath& object, int run) {
      const VString result = post(p, caller, object, run);
      return result + u"," + VString::Int(p.ProcessSignals());
    };
  };
  const struct {
    const char* name;
    const char16_t* cls;
    Run run;
    const char16_t* result;
    // The member's value after both runs.
    const char16_t* member;
    const char16_t* value;
  } cases[] = {
      {"a call from code", u"Members::Answering", call(u"Ask"), u"7", nullptr, nullptr},
      {"a call from the prototyper", u"Members::Answering",
       [](VPrototyper& p, const VPath&, const VPath& object, int) { return p.Invoke(object, u"Get", VStringVector()); },
       u"7", nullptr, nullptr},
      {"a live edit", u"Members::Answering",
       [](VPrototyper& p, const VPath&, const VPath& object, int) { return p.Execute(object, u"Base = Base + 1;"); },
       u"void", u"Base", u"5"},
      {"a property read", u"Members::Sized", call(u"Read"), u"1", u"Size", u"1"},
      {"an implicit setter", u"Members::Sized", call(u"Store", 1), u"void", u"Size", u"6"},
      {"a setter of its own", u"Members::Doubled", call(u"Store", 1), u"void", u"Size", u"12"},
      {"a signal", u"Members::Signalled", call(u"Send"), u"void", u"Count", u"2"},
      {"a signal posted by code", u"Members::Signalled", posted(call(u"Post")), u"void,1", u"Count", u"2"},
      {"a signal posted by the prototyper", u"Members::Signalled",
       posted([](VPrototyper& p, const VPath&, const VPath& object, int) {
         return VString::Int(p.PostSignal(VPath(object + u".Bump"), u"null", 0));
       }),
       u"1,1", u"Count", u"2"},
  };
  for (const auto& c : cases) {
    for (int caches : {1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (caches ? "" : ", no caches"));
      World world;
      VPrototyper& p = *world.proto;
      if (!caches) p.GetContext()->EnableCache(0);
      const VPath caller = world.New(u"Members::Caller");
      const VPath object = world.New(c.cls);
      ASSERT_EQ(object.Length(), 9) << world.Log();
      EXPECT_EQ(c.run(p, caller, object, 0), VString(c.result)) << world.Log();
      ASSERT_EQ(p.UnloadClass(c.cls), 1);
      EXPECT_EQ(c.run(p, caller, object, 1), VString(c.result)) << world.Log();
      if (c.member) {
        EXPECT_EQ(p.ReadVariable(object, c.member, VString()), VString(c.value));
      }
      EXPECT_EQ(world.Log(), "");
    }
  }
}

// A class whose method body was edited, unloaded and loaded again while an
// object of it lives: the next call runs the new body, whether it comes from
// a call site of running code or from the prototyper, each of which ran the
// old body before, and whether a new object or the call itself loaded the
// class again.
TEST(PrototyperInstances, ACallAfterItsClassIsLoadedAgainRunsTheNewBody) {
  for (int fromCode : {1, 0}) {
    for (int byNew : {1, 0}) {
      SCOPED_TRACE(std::string(fromCode ? "call site" : "prototyper's call") + (byNew ? ", new" : ", the call"));
      World world;
      VPrototyper& p = *world.proto;
      const VPath caller = world.New(u"Members::Caller");
      const VPath answering = world.New(u"Members::Answering");
      ASSERT_EQ(answering.Length(), 9) << world.Log();
      auto ask = [&] {
        return fromCode ? p.Invoke(caller, u"Ask", VStringVector(answering)) : p.Invoke(answering, u"Get", {});
      };
      EXPECT_EQ(ask(), VString(u"7")) << world.Log();
      EXPECT_EQ(ask(), VString(u"7")) << world.Log();
      auto* body = dynamic_cast<VLogic*>(world.Stored(u"Members::Answering.Get.Body"));
      ASSERT_NE(body, nullptr);
      body->SetText(u"return Base + 5;");
      ASSERT_EQ(p.UnloadClass(u"Members::Answering"), 1);
      if (byNew) {
        ASSERT_EQ(world.New(u"Members::Answering").Length(), 9) << world.Log();
      }
      EXPECT_EQ(ask(), VString(u"8")) << world.Log();
      EXPECT_EQ(ask(), VString(u"8")) << world.Log();
      EXPECT_EQ(world.Log(), "");
    }
  }
}

// A class without a destructor of its own whose chain still runs one, in a
// super class or in an embedded object, runs it for every object the
// collection drops, also once its objects are made of kept ones.
TEST(PrototyperInstances, ACollectionRunsTheDestructorsOfSuperClassesAndEmbeddedObjects) {
  for (const char16_t* cls : {u"Members::EndedLater", u"Members::EndedInside", u"Members::Ended"}) {
    SCOPED_TRACE(VString(cls).ToUtf8());
    World world;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 2; ++i) ASSERT_EQ(world.New(cls).Length(), 9) << world.Log();
      world.sink.Clear(2);
      EXPECT_EQ(world.proto->StartGC(VPath()), 2);
      std::string traces;
      for (int i = 0; i < world.sink.GetCount(2); ++i) traces += world.sink.At(i, 2)->GetMsg().ToUtf8() + "|";
      EXPECT_EQ(traces, "trace: \"Ended\".|trace: \"Ended\".|") << round;
    }
    const VPath last = world.New(cls);
    world.sink.Clear(2);
    EXPECT_EQ(world.proto->DeleteObject(last), 1);
    EXPECT_EQ(world.sink.GetCount(2), 1);
    EXPECT_EQ(world.Log(), "");
  }
}

// The pools' blocks that the tags of running objects hold, in bytes.
template <class Tag>
struct PoolOf : Tag {
  static const VAllocator& Get() { return Tag::Allocator(); }
};

size_t TagBytes() {
  size_t bytes = 0;
  for (const VAllocator* pool : {&PoolOf<VObject>::Get(), &PoolOf<VEntity>::Get(), &PoolOf<VAttribute>::Get(),
                                 &PoolOf<VTypedAttribute>::Get(), &PoolOf<VMultiAttribute>::Get(),
                                 &PoolOf<VValue>::Get()})
    bytes += static_cast<size_t>(pool->GetUsedBlocks()) * static_cast<size_t>(pool->GetBlockSize());
  return bytes;
}

// The most that the tags held grow while bursts of new objects of the
// classes, each collected after it, follow each other in turn.
size_t BurstGrowth(const std::vector<const char16_t*>& classes) {
  constexpr int kBurst = 1000;
  World world;
  for (const char16_t* cls : classes) EXPECT_EQ(world.New(cls).Length(), 9) << world.Log();
  world.proto->StartGC(VPath());
  const size_t before = TagBytes();
  size_t most = before;
  for (int round = 0; round < 2; ++round)
    for (const char16_t* cls : classes) {
      for (int i = 0; i < kBurst; ++i) world.New(cls);
      most = std::max(most, TagBytes());
      EXPECT_EQ(world.proto->StartGC(VPath()), kBurst);
    }
  return most - before;
}

// The tags kept for new objects of one class serve the next burst of that
// class; bursts of several classes in turn take those of the others instead
// of new ones, so they hold about as much as the largest class's burst.
TEST(PrototyperInstances, BurstsOfSeveralClassesInTurnHoldTheTagsOfOne) {
  const std::vector<const char16_t*> classes = {u"Members::Plain", u"Members::Derived", u"Members::Holder"};
  size_t one = 0;
  for (const char16_t* cls : classes) one = std::max(one, BurstGrowth({cls}));
  ASSERT_GT(one, 0u);
  const size_t turns = BurstGrowth(classes);
  EXPECT_LE(turns, one * 3 / 2) << "one class " << one << ", three in turn " << turns;
}

}  // namespace
