// The prototyper over the sample project: start-up, the call-nesting bracket,
// the object heap with its chains, and the interpreter's caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "build/Build.h"
#include "foundation/Foundation.h"
#include "model/Model.h"
#include "operators/Operators.h"
#include "prototyper/Prototyper.h"

namespace {

// A unit of small classes, held as source text, is parsed and merged into the sample project, and
// the tests drive a prototyper over the result. World loads the project, adds the unit and
// constructs the prototyper; Ready goes on to call Init and clears log channel 0, so that a test
// starting from it finds just its own messages there. Tests make objects with New and read or
// write their members by path with Value and SetValue. Results are then checked in the heap, in
// the log, in the interpreter's cache counters, or in the call counts that the graphics engine
// reports through operators.
const char16_t* const kUnit = uR"($version 10.00
$rect <10,10,150,50>
class A
{
  $rect <10,10,150,50>
  var string Trace = "";

  $rect <10,10,150,50>
  method void Init( arg handle aArg )
  {
    Trace = Trace + "A";
  }
}

$rect <10,10,150,50>
class C : Proto::A
{
  $rect <10,10,150,50>
  method void Init( arg handle aArg )
  {
    Trace = Trace + "C";
  }
}

$rect <10,10,150,50>
class Bad : Proto::A
{
  $rect <10,10,150,50>
  method void Init( arg handle aArg )
  {
    throw "no";
  }
}

$rect <10,10,150,50>
class Holder
{
  $rect <10,10,150,50>
  var Proto::A Ref = null;

  $rect <10,10,150,50>
  var Proto::A Deep = null;

  $rect <10,10,150,50>
  var Proto::A Keep = null;

  $rect <10,10,150,50>
  array int32 Sizes[ 2 ] =
  (
    Default[0] = 5;
    Default[1] = 6;
  );
}

$rect <10,10,150,50>
class Board
{
  $rect <10,10,150,50>
  array int32 Grid[ 2, 3 ] =
  (
    Default[0,0] = 1;
    Default[ 1 , 2 ] = 7;
  );
}

$rect <10,10,150,50>
enum Mode
{
  item Off = 0;
  item On = 1;
}

$rect <10,10,150,50>
set Flags
{
  item A = 0x01;
  item B = 0x02;
}

$rect <10,10,150,50>
class Inner
{
  $rect <10,10,150,50>
  object Core::View Child;
}

$rect <10,10,150,50>
class Panel
{
  $rect <10,10,150,50>
  object Core::View Child;

  $rect <10,10,150,50>
  object Proto::Inner Inner;
}

$rect <10,10,150,50>
class SubPanel : Proto::Panel
{
  $rect <10,10,150,50>
  var int32 Extra = 0;
}

$rect <10,10,150,50>
class Leaf
{
  $rect <10,10,150,50>
  method void Done()
  {
    trace "L";
  }
}

$rect <10,10,150,50>
class Owner
{
  $rect <10,10,150,50>
  object Proto::Leaf Part;

  $rect <10,10,150,50>
  method void Done()
  {
    trace "O";
  }
}

$rect <10,10,150,50>
class Host
{
  $rect <10,10,150,50>
  object Core::Root Top;
}

$rect <10,10,150,50>
autoobject Proto::A Shared
{
  preset Trace = "S";
}

$rect <10,10,150,50>
autoobject Proto::A Loop
{
  preset Trace = Proto::Loop.Trace;
}
)";

VFile Fixture(const char* relative) { return VFile(VString::FromUtf8(std::string(KORVANE_FIXTURES) + "/" + relative)); }

// The sample project with the unit above, and a prototyper over it.
struct World {
  // The order of these members matters: storage takes the address of sink, and the prototyper
  // takes the address of both. Members are destroyed in reverse, so the prototyper goes first and
  // can still log and reach the project while it shuts down.
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VPrototyper> proto;

  // An empty platform keeps the one that the project names. The prototyper is constructed last,
  // once the unit is in the tree, and is left uninitialised so that a test can check an Init that
  // is meant to fail.
  explicit World(int composer = 0, int colorStatistic = 0, const VString& platform = VString(),
                 const VFile& project = Fixture("projects/Demo/Demo.kvp")) {
    // EXPECT is used because the fatal ASSERT macros of GoogleTest return from the function and
    // cannot be used in a constructor. A failed load is reported, and construction goes on.
    EXPECT_EQ(storage.Load(project), 1);
    if (platform.Length()) {
      // Demo is the profile that the prototyper below is started with, so its attributes must be
      // changed before that. The edit is made in the loaded tree and is not saved here.
      if (auto* profile = storage.FindTag(VPath(u"Demo"))) {
        for (VTag* child = profile->GetFirst(); child; child = child->GetNext()) {
          auto* a = dynamic_cast<VAttribute*>(child);
          if (a && a->GetName() == AttrPlatform) a->SetValue(platform);
          // A package of one colour table starts only with the table.
          if (a && a->GetName() == AttrClut)
            a->SetValue(Fixture("platform/Test/Linux/Index8/DefaultClut.txt").GetPath());
        }
      }
    }
    VMemoryStream stream;
    stream.WriteString(VString(kUnit));
    // Writing leaves the position behind the text; without the rewind the reader would start at
    // the end and find no version.
    stream.SetPosition(0);
    VReader reader(&stream, &sink, VFile(u"Proto.kvu"));
    // The text opens with its $version line, so the version has to be read before the unit.
    EXPECT_EQ(reader.ReadVersion(), 1);
    if (VUnitEntity* unit = reader.ReadUnit()) {
      // The text holds no name for the unit. This one is what lets paths such as Proto::A and the
      // base class names inside the text resolve.
      unit->SetName(u"Proto");
      unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
      unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
      storage.GetTree()->Add(unit, nullptr);
    }
    // Parse errors have to be checked before the sink is cleared below. The whole log is added to
    // the failure text.
    EXPECT_EQ(Messages(u"Error").size(), 0u) << All();
    sink.Clear(0);
    proto = std::make_unique<VPrototyper>(&storage, u"Demo", nullptr, composer, colorStatistic, &sink);
  }

  // Returns the messages of one log class from channel 0 in the order they were logged, which the
  // tests that look at front() or back() depend on.
  std::vector<std::string> Messages(const VString& logClass) const {
    std::vector<std::string> found;
    for (int i = 0; i < sink.GetCount(0); ++i)
      if (sink.At(i, 0)->GetLogClass() == logClass) found.push_back(sink.At(i, 0)->GetMsg().ToUtf8());
    return found;
  }
  std::string All() const {
    std::string text;
    for (int i = 0; i < sink.GetCount(0); ++i) text += sink.At(i, 0)->GetMsg().ToUtf8() + "\n";
    return text;
  }
  VString Call(const VString& name, const VStringVector& arguments = VStringVector()) {
    VOperator* op = proto->GetOperators()->Find(name + u"()");
    return op ? op->Call(arguments) : VString(u"<none>");
  }
  VString Value(const VString& member) {
    VValue* value = proto->FindValue(VPath(member), nullptr);
    return value ? value->GetValue() : VString(u"<none>");
  }
  // The member must exist, because the pointer that FindValue returns is used without a check.
  void SetValue(const VString& member, const VString& text) { proto->FindValue(VPath(member), nullptr)->SetValue(text); }
  // The empty path and cursor say that no running code asks for the object, so it gets no locator
  // and a root class made this way is not reported as a creation by code. With primary set to 1
  // the object becomes the primary one.
  VPath New(const VString& cls, int primary = 0) { return proto->NewObject(VPath(cls), VPath(), VStringCursor(), primary); }
};

// The clear after Init matters to the tests that compare the complete list of messages of a class,
// since anything logged at start-up would be counted too.
struct Ready : World {
  explicit Ready(int composer = 0) : World(composer) {
    EXPECT_EQ(proto->Init(), 1) << All();
    sink.Clear(0);
  }
};

TEST(Prototyper, InitDefinesModeMacrosLanguageAndStyles) {
  for (int composer : {0, 1}) {
    Ready world(composer);
    VPrototyper& p = *world.proto;
    EXPECT_EQ(p.GetMacro(u"prototyper", u"?"), VString(u"true"));
    EXPECT_EQ(p.GetMacro(u"composer", u"?"), VString(composer ? u"true" : u"false"));
    EXPECT_EQ(p.GetLanguage(), VString(u"Default"));
    EXPECT_EQ(p.GetStyles().GetSize(), 0);
    EXPECT_EQ(p.IsInitialized(), 1);
    // A composer's prototype starts with the interpreter's cache disabled once, and an ordinary
    // one with depth 0, which leaves the cache on.
    EXPECT_EQ(p.GetContext()->GetDisableDepth(), composer);
  }
}

TEST(Prototyper, TheVerifierKnowsAPrototyperInBothModes) {
  for (int composer : {0, 1}) {
    // World is used and not Ready, so the verifier's answer must hold before Init has run.
    World world(composer);
    EXPECT_EQ(VVerifierContext(world.proto.get()).IsPrototyper(), 1) << composer;
  }
}

TEST(Prototyper, WithoutGraphicsEngineInitFailsButModulesExist) {
  // The folder above the packages: modules are found upwards, no engine.
  World world(0, 0, u"Test.Linux");
  EXPECT_EQ(world.proto->Init(), 0);
  // IsInitialized is 1 although Init returned 0, since the modules were set up. The result of Init
  // is the one that tells whether the prototype can run.
  EXPECT_EQ(world.proto->IsInitialized(), 1);
  EXPECT_EQ(world.Messages(u"Fatal error"),
            std::vector<std::string>{VPrototyper::MsgNoGraphicsEngine.Format(u"Test.Linux").ToUtf8()});
}

TEST(Prototyper, TheIndex8PackageHasItsGraphicsEngine) {
  // Setting a platform also makes World point the colour table attribute, if the profile has one,
  // at the fixture's table.
  World world(0, 0, u"Test.Linux.Index8");
  EXPECT_EQ(world.proto->Init(), 1) << world.All();
  EXPECT_EQ(world.Messages(u"Fatal error").size(), 0u) << world.All();
}

TEST(Prototyper, NestedPrologCallsTheModulesOnceAndLinksBuildersFirst) {
  Ready world;
  // The counts are taken as a baseline because start-up may already have called the modules; the
  // checks below compare differences. Arguments are passed as source literals, so the string
  // prolog carries its own quotes.
  const int prologs = static_cast<int>(world.Call(u"GraphicsCallCount", VStringVector(VString(u"\"prolog\""))).ToUInt(0));
  const int epilogs = static_cast<int>(world.Call(u"GraphicsCallCount", VStringVector(VString(u"\"epilog\""))).ToUInt(0));
  world.proto->Prolog(0);
  world.proto->Prolog(0);
  world.proto->Epilog(0);
  // The nesting went 0, 1, 2 and back to 1. The modules heard of the first Prolog alone, and of no
  // Epilog yet, because the outermost bracket is still open.
  EXPECT_EQ(world.proto->GetCallNesting(), 1);
  EXPECT_EQ(world.Call(u"GraphicsCallCount", VStringVector(VString(u"\"prolog\""))), VString::Int(prologs + 1));
  EXPECT_EQ(world.Call(u"GraphicsCallCount", VStringVector(VString(u"\"epilog\""))), VString::Int(epilogs));
  // Closes the outer bracket, so that the prototyper is destroyed with its nesting back at 0.
  world.proto->Epilog(0);

  // Builder modules first, then the intrinsics modules, then the end.
  VString expected;
  // Builds the names joined by commas, in the order the engine should have received them. Either
  // list may be null and is then skipped.
  for (VModules* modules : {static_cast<VModules*>(world.proto->GetBuilderModules()),
                            static_cast<VModules*>(world.proto->GetIntrinsicsModules())})
    for (int i = 0; modules && i < modules->GetCount(); ++i)
      expected += (expected.Length() ? u"," : u"") + modules->At(i)->GetName();
  // The operator returns a string literal, hence the quotes around the expected list.
  EXPECT_EQ(world.Call(u"GraphicsLinkedModules"), u"\"" + expected + u"\"");
}

// A collection tells the modules once that it runs the destructors of what
// it disposes of, not once for every object.
TEST(Prototyper, ACollectionEntersRunningCodeOnce) {
  Ready world;
  auto count = [&](const char16_t* which) {
    return static_cast<int>(
        world.Call(u"GraphicsCallCount", VStringVector(VString(u"\"") + which + u"\"")).ToUInt(0));
  };
  // A created object has a path of nine characters, an @ and eight digits such as @00000001. A
  // length of 9 therefore tells success from the empty path and from null, the two results of a
  // failed creation.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(world.New(u"Proto::Owner").Length(), 9) << world.All();
  const int prologs = count(u"prolog");
  const int epilogs = count(u"epilog");
  // Nothing refers to the five owners, so all are collected. The result counts the owners and not
  // the Leaf that each embeds.
  EXPECT_EQ(world.proto->StartGC(VPath()), 5);
  // Besides the two estimates that the engine is asked for.
  EXPECT_EQ(count(u"prolog"), prologs + 3);
  // Three is one bracket for the collection and two for the estimates. Entering running code for
  // each of the five owners would raise the count by more.
  EXPECT_EQ(count(u"epilog"), epilogs + 3);
  EXPECT_EQ(world.proto->GetCallNesting(), 0);
}

TEST(Prototyper, ColorStatisticNeedsEngineSupport) {
  // The statistic is requested in the constructor here, so Init itself has to refuse when the
  // engine cannot provide it.
  World world(0, 1, u"Test.Stub.RGBA8888");
  EXPECT_EQ(world.proto->Init(), 0);
  EXPECT_EQ(world.Messages(u"Fatal error"),
            std::vector<std::string>{VPrototyper::MsgNoColorStatistic.Format(u"Test.Stub.RGBA8888").ToUtf8()});
}

// Opens the colour statistic of a prototyper that has started without it.
class StatisticPrototyper : public VPrototyper {
public:
  using VPrototyper::VPrototyper;
  using VPrototyper::ActivateColorStatistic;
};

TEST(Prototyper, ColorStatisticIsWrittenWhenThePrototyperGoes) {
  // mkdtemp writes the generated name over the X characters, so this must be a writable array and
  // not a pointer to a literal.
  char folder[] = "/tmp/protostatXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const VString dir = VString::FromUtf8(folder);
  // The project is copied because the statistic is written beside the project file, and the
  // fixture folder must stay unchanged.
  Fixture("projects/Demo/Demo.kvp").Copy(VFile(dir + u"/Demo.kvp"));
  Fixture("projects/Demo/Application.kvu").Copy(VFile(dir + u"/Application.kvu"));
  const VFile file(dir + u"/ColorStatistic.txt");
  // A composer's prototype keeps the engine loaded from one run to the next.
  World keeper(1, 0, VString(), VFile(dir + u"/Demo.kvp"));
  ASSERT_EQ(keeper.proto->Init(), 1) << keeper.All();
  {
    // This world lives in its own block so that its prototyper is destroyed at the closing brace,
    // while keeper, declared outside, lives on.
    World world(0, 0, VString(), VFile(dir + u"/Demo.kvp"));
    auto* statistic = new StatisticPrototyper(&world.storage, u"Demo", nullptr, 0, 0, &world.sink);
    // Replaces the prototyper that World built with one that exposes ActivateColorStatistic. It
    // uses the same storage and sink, and is put in place before Init.
    world.proto.reset(statistic);
    ASSERT_EQ(world.proto->Init(), 1) << world.All();
    world.Call(u"GraphicsColorStatistic", VStringVector(VString(u"true")));
    // The next check compares the whole list of Information messages, so those of the start are
    // dropped first.
    world.sink.Clear(0);
    EXPECT_EQ(statistic->ActivateColorStatistic(world.proto->FindGraphicsEngine()), 1) << world.All();
    EXPECT_EQ(world.Messages(u"Information"),
              std::vector<std::string>{VPrototyper::MsgColorStatisticOn.Format(file.GetPath()).ToUtf8()});
    world.Call(u"GraphicsDrawColor", VStringVector(VString(u"#FF0000FF")));
    // The drawing alone writes nothing; the file appears once the prototyper has been destroyed at
    // the end of the block.
    EXPECT_FALSE(file.Exists());
  }
  EXPECT_TRUE(file.Exists());
  {
    // The next prototype over the same engine draws without a statistic.
    World world(0, 0, VString(), VFile(dir + u"/Demo.kvp"));
    ASSERT_EQ(world.proto->Init(), 1) << world.All();
    world.Call(u"GraphicsColorStatistic", VStringVector(VString(u"true")));
    // Nothing is asserted after this call. The point is that drawing still completes when the
    // prototyper that had opened the statistic is gone.
    world.Call(u"GraphicsDrawColor", VStringVector(VString(u"#FF0000FF")));
  }
  VFile(dir).DeleteDirectory(1);
}

TEST(Prototyper, IdentityIntrinsics) {
  Ready world;
  const VPath primary = world.New(u"Proto::Panel", 1);
  ASSERT_EQ(primary.Length(), 9) << world.All();
  const VPath sub = world.New(u"Proto::SubPanel");
  // Secondary objects are those embedded directly in the primary one: Child and Inner count,
  // Inner.Child is one level too deep. The primary object itself counts as well, an ordinary
  // object does not, and a path that leads nowhere gives false and not an error.
  struct Case {
    VString object;
    const char16_t* secondary;
  } cases[] = {{primary, u"true"},
               {primary + u".Child", u"true"},
               {primary + u".Inner", u"true"},
               {primary + u".Inner.Child", u"false"},
               {sub, u"false"},
               {primary + u".Nothing", u"false"}};
  for (const Case& c : cases)
    EXPECT_EQ(world.Call(u"KvIsSecondaryObject", VStringVector(c.object)), VString(c.secondary))
        << c.object.ToUtf8();
  EXPECT_EQ(world.Call(u"KvIsPrimaryObject", VStringVector(VString(primary))), VString(u"true"));
  EXPECT_EQ(world.Call(u"KvIsRootObject", VStringVector(VString(primary))), VString(u"false"));

  // Inherited embedding does not count: a primary SubPanel's Child is not secondary.
  world.proto->DeleteObject(primary);
  // SubPanel declares just Extra and takes Child over from Panel, which makes it the case to test
  // here.
  const VPath subPrimary = world.New(u"Proto::SubPanel", 1);
  EXPECT_EQ(world.Call(u"KvIsSecondaryObject", VStringVector(subPrimary + u".Child")), VString(u"false"));
}

TEST(PrototyperHeap, ConstructorChainRunsFromTheTopAndSetsTheClass) {
  Ready world;
  const VPath object = world.New(u"Proto::C");
  ASSERT_EQ(object.Length(), 9) << world.All();
  // Trace starts empty, A's Init makes it "A" and C's Init makes it "AC". Neither method calls the
  // other, so the order comes from the prototyper; "CA" would mean that the derived class ran
  // first. Values are source literals and include their quotes.
  EXPECT_EQ(world.Value(object + u".Trace"), VString(u"\"AC\""));
  EXPECT_EQ(world.proto->GetClassOf(object), VPath(u"Proto::C"));
  EXPECT_GT(world.proto->GetMemoryUsageIncrease(), 0);
}

TEST(PrototyperHeap, PathsAreNeverShared) {
  Ready world;
  const VPath first = world.New(u"Proto::A");
  ASSERT_TRUE(world.proto->DeleteObject(first));
  EXPECT_EQ(world.proto->GetObject(first), nullptr);
  const VPath second = world.New(u"Proto::A");
  const VPath third = world.New(u"Proto::A");
  // The path of the deleted object is not handed out again, so an old reference cannot come to
  // mean a new object.
  EXPECT_NE(second, first);
  EXPECT_NE(second, third);
  EXPECT_EQ(world.proto->GetObject(first), nullptr);
  // Deleting a path that no longer exists is harmless and returns 0.
  EXPECT_EQ(world.proto->DeleteObject(first), 0);
  ASSERT_NE(world.proto->GetObject(third), nullptr);
  EXPECT_EQ(VPrototyper::GetObjectPath(world.proto->GetObject(third)), third);
}

TEST(PrototyperHeap, FailedCreationsLeaveNothing) {
  Ready world;
  // The two failures differ in their result: an unknown class gives an empty path, while an Init
  // that throws gives the text null. A caller has to expect both.
  EXPECT_EQ(world.New(u"Proto::Missing"), VPath());
  EXPECT_EQ(world.Messages(u"Error"), std::vector<std::string>{VPrototyper::MsgNoClass.Format(u"Proto::Missing").ToUtf8()});
  world.sink.Clear(0);

  // Counts the entities in the heap, so that anything left of the object whose constructor fails
  // would show as a difference.
  const int before = VEntity::CountEntities(world.proto->GetHeap());
  EXPECT_EQ(world.New(u"Proto::Bad", 1), VPath(u"null"));
  EXPECT_EQ(VEntity::CountEntities(world.proto->GetHeap()), before);
  // The creation asked for a primary object, but a failed one must not remain registered as such.
  EXPECT_EQ(world.proto->GetPrimaryObject(), VPath());
  const std::vector<std::string> errors = world.Messages(u"Error");
  ASSERT_FALSE(errors.empty());
  // The last error is compared because the thrown string may be reported before the failed
  // creation is.
  EXPECT_EQ(errors.back(), VPrototyper::MsgInitFailed.Format(u"Proto::Bad").ToUtf8());
}

TEST(PrototyperHeap, EmbeddingAndDeletion) {
  Ready world;
  const VPath panel = world.New(u"Proto::Panel");
  // A Panel embedded in a Panel would have to contain itself without end, so the request is
  // refused with an empty path.
  EXPECT_EQ(world.proto->NewObject(panel, VPath(u"Proto::Panel"), u"Again"), VPath());
  EXPECT_EQ(world.Messages(u"Error"),
            std::vector<std::string>{VPrototyper::MsgEmbedRecursion.Format(u"Proto::Panel", u"Proto::Panel").ToUtf8()});
  // An object may be embedded under a name that the class does not declare. Its path is the
  // owner's with the name appended, and its constructor runs as usual.
  const VPath added = world.proto->NewObject(panel, VPath(u"Proto::A"), u"Extra");
  EXPECT_EQ(added, VPath(panel + u".Extra"));
  EXPECT_EQ(world.Value(added + u".Trace"), VString(u"\"A\""));

  // Every reference to the object or into it turns null; others stay.
  const VPath holder = world.New(u"Proto::Holder");
  const VPath other = world.New(u"Proto::A");
  world.SetValue(holder + u".Ref", panel);
  // Deep refers to an object two levels inside the panel, so clearing references by an exact match
  // of the deleted path would miss it.
  world.SetValue(holder + u".Deep", panel + u".Inner.Child");
  world.SetValue(holder + u".Keep", other);
  EXPECT_EQ(world.proto->DeleteObject(panel), 1);
  EXPECT_EQ(world.Value(holder + u".Ref"), VString(u"null"));
  EXPECT_EQ(world.Value(holder + u".Deep"), VString(u"null"));
  EXPECT_EQ(world.Value(holder + u".Keep"), other);
}

TEST(PrototyperHeap, DestructorRunsTheOwnerBeforeWhatItEmbeds) {
  Ready world;
  const VPath owner = world.New(u"Proto::Owner");
  ASSERT_EQ(owner.Length(), 9) << world.All();
  EXPECT_EQ(world.proto->GetClassOf(VPath(owner + u".Part")), VPath(u"Proto::Leaf"));
  ASSERT_EQ(world.proto->DeleteObject(owner), 1);
  std::string traces;
  // The output of trace statements goes to channel 2, apart from the messages on channel 0.
  for (int i = 0; i < world.sink.GetCount(2); ++i) traces += world.sink.At(i, 2)->GetMsg().ToUtf8() + "|";
  EXPECT_EQ(traces, "trace: \"O\".|trace: \"L\".|");
  EXPECT_EQ(world.proto->GetObject(VPath(owner + u".Part")), nullptr);

  // The prototyper disposes what is still alive before its interpreter goes.
  world.New(u"Proto::Owner");
  world.proto.reset();
  // Two traces came from the first owner and its part, and destroying the prototyper adds two more
  // for the second pair.
  EXPECT_EQ(world.sink.GetCount(2), 4);
}

// The children of the object's tag, names only: what an instance is made of.
std::vector<std::string> Members(World& world, const VPath& object) {
  std::vector<std::string> names;
  if (VObject* tag = world.proto->GetObject(object))
    for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) names.push_back(child->GetName().ToUtf8());
  // Sorting makes the comparison independent of the order of the tags. Capital letters sort before
  // the underscore, which is why _memory stands last in the expected lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrototyperHeap, NewObjectsFollowLiveEditsOfTheirClass) {
  using Names = std::vector<std::string>;
  // Both modes are run because a composer's prototype works with the cache disabled and an
  // ordinary one with it enabled; an edit must reach new objects either way.
  for (int composer : {0, 1}) {
    Ready world(composer);
    VPrototyper& p = *world.proto;
    // Class and _memory are found in the instance besides the members that the class declares.
    EXPECT_EQ(Members(world, world.New(u"Proto::Panel")), (Names{"Child", "Class", "Inner", "_memory"}));
    ASSERT_EQ(p.RenameMember(u"Proto::Panel", u"Child", u"Kid"), 1);
    EXPECT_EQ(Members(world, world.New(u"Proto::Panel")), (Names{"Class", "Inner", "Kid", "_memory"}));
    ASSERT_EQ(p.RemoveObject(u"Proto::Panel", u"Kid"), 1);
    // This instance is kept across the reload below, to show that it still knows its class
    // afterwards.
    const VPath without = world.New(u"Proto::Panel");
    EXPECT_EQ(Members(world, without), (Names{"Class", "Inner", "_memory"}));
    // The stored class still has Child: taken in again, as the composer does.
    ASSERT_EQ(p.ReloadObject(u"Proto::Panel", u"Child"), 1) << world.All();
    const VPath again = world.New(u"Proto::Panel");
    EXPECT_EQ(Members(world, again), (Names{"Child", "Class", "Inner", "_memory"}));
    EXPECT_EQ(p.GetClassOf(VPath(again + u".Child")), VPath(u"Core::View"));
    EXPECT_EQ(p.GetClassOf(without), VPath(u"Proto::Panel"));
  }
}

TEST(PrototyperHeap, AClassRebuiltInTheSessionIsMadeAnew) {
  Ready world;
  VPrototyper& p = *world.proto;
  // An instance is made before the edit, so that the class is loaded and in use with its old
  // default.
  const VPath first = world.New(u"Proto::A");
  ASSERT_EQ(first.Length(), 9) << world.All();
  EXPECT_EQ(world.Value(first + u".Trace"), VString(u"\"A\""));

  // The class is edited in the project; ending the prototype unloads it and
  // the next start loads it again, as the studio does.
  auto* stored = dynamic_cast<VValue*>(world.storage.FindTag(VPath(u"Proto::A.Trace.Default")));
  ASSERT_NE(stored, nullptr);
  stored->SetValue(u"\"Z\"");
  // The collection comes before the unloading, so that no instance of the class is alive when the
  // class goes.
  p.StartGC(VPath());
  ASSERT_EQ(p.UnloadClass(u"Proto::A"), 1);
  p.UpdateMethods();
  const VPath second = world.New(u"Proto::A");
  ASSERT_EQ(second.Length(), 9) << world.All();
  // The new default "Z" is in place before Init appends "A". Reading "A" here would mean that
  // something made from the old class had been used again.
  EXPECT_EQ(world.Value(second + u".Trace"), VString(u"\"ZA\""));
  EXPECT_EQ(p.GetClassOf(second), VPath(u"Proto::A"));
  p.StartGC(VPath());
  EXPECT_EQ(p.GetObject(second), nullptr);
}

TEST(PrototyperHeap, ObjectsCollectedAndMadeAgain) {
  Ready world;
  VPrototyper& p = *world.proto;
  std::vector<VPath> seen;
  for (int round = 1; round <= 3; ++round) {
    std::vector<VPath> made;
    // Even positions hold objects of C and odd ones owners, four of each in a round.
    for (int i = 0; i < 4; ++i) {
      made.push_back(world.New(u"Proto::C"));
      made.push_back(world.New(u"Proto::Owner"));
    }
    // Changing one instance changes no later one.
    world.SetValue(made[0] + u".Trace", u"\"changed\"");
    // Position 0 was changed above, so the check covers 2, 4 and 6. In the later rounds it also
    // shows that new objects do not start from the changed value.
    for (size_t i = 2; i < made.size(); i += 2)
      EXPECT_EQ(world.Value(made[i] + u".Trace"), VString(u"\"AC\"")) << round;
    for (const VPath& path : made) {
      // seen grows over the rounds, so a path is compared with those of earlier, already collected
      // objects too: 24 different paths in the end.
      EXPECT_EQ(std::find(seen.begin(), seen.end(), path), seen.end()) << path.ToUtf8();
      seen.push_back(path);
    }
    // Trace output is cleared here so that the count after the collection belongs to this round.
    world.sink.Clear(2);
    // Four objects of C and four owners make eight. The count of traces below is also eight, but
    // for another reason: C has no Done, while each owner and its Leaf write one line.
    EXPECT_EQ(p.StartGC(VPath()), 8) << round;
    // Each destructor ran once: the owner's, then its part's.
    EXPECT_EQ(world.sink.GetCount(2), 8) << round;
    for (const VPath& path : made) EXPECT_EQ(p.GetObject(path), nullptr);
    const VStatisticItem* c = nullptr;
    for (int i = 0; i < p.GetStatistic().GetCount(); ++i)
      if (p.GetStatistic().At(i)->GetName() == u"Proto::C") c = p.GetStatistic().At(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->before[0], 4);
    EXPECT_EQ(c->after[0], 0);
    // The entry of a class persists from one collection to the next and its history grows by one
    // each time, to 1, 2 and 3.
    EXPECT_EQ(c->historyLength, round);
  }

  // An auto object deleted and made again under its name is a new object.
  for (int i = 0; i < 2; ++i) {
    // Unlike a numbered object, an auto object has a fixed path made from unit and name, so the
    // same path must lead to a new object after the deletion.
    const VPath shared = p.LoadAutoObject(VPath(u"Proto::Shared"), VPath(u"Proto::A"), VPath(), VStringCursor());
    ASSERT_EQ(shared, VPath(u"@ProtoShared")) << world.All();
    EXPECT_EQ(p.GetClassOf(shared), VPath(u"Proto::A"));
    EXPECT_EQ(world.Value(shared + u".Trace"), VString(u"\"S\""));
    ASSERT_EQ(p.DeleteObject(shared), 1);
  }
}

TEST(PrototyperHeap, AnObjectTellsWhereItWasMade) {
  Ready world;
  // A caller path is given here, which is what makes the prototyper keep a locator with the path
  // and the cursor of the creating code.
  const VPath made = world.proto->NewObject(VPath(u"Proto::C"), VPath(u"Proto::A.Init"), VStringCursor(3, 4, 20), 0);
  auto* locator = dynamic_cast<VCursorLocator*>(world.proto->GetObject(made)->GetLocator());
  ASSERT_NE(locator, nullptr);
  EXPECT_EQ(locator->GetPath(), VPath(u"Proto::A.Init"));
  EXPECT_EQ(locator->GetCursor().GetLine(), 3);
  EXPECT_EQ(locator->GetCursor().GetColumn(), 4);
  // Asking again returns the same locator and does not create a second one.
  EXPECT_EQ(world.proto->GetObject(made)->GetLocator(), locator);
  EXPECT_EQ(world.proto->GetObject(world.New(u"Proto::C"))->GetLocator(), nullptr);
}

TEST(PrototyperHeap, EveryInstanceOfAClassEmbeddingARootWarns) {
  Ready world;
  const VString warning = VPrototyper::MsgRootEmbedded.Format(u"Top", u"Core::Root");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(world.New(u"Proto::Host").Length(), 9) << world.All();
    // The sink is not cleared between the two creations, so the list holds one warning after the
    // first and two after the second.
    EXPECT_EQ(world.Messages(u"Warning"), std::vector<std::string>(static_cast<size_t>(i), warning.ToUtf8()));
  }
  world.sink.Clear(0);
  // So does every creation of a root class by running code.
  for (int i = 1; i <= 2; ++i) {
    // The caller path Proto::A.Init marks this as a creation by running code; the root class
    // itself is made and not one that embeds it.
    world.proto->NewObject(VPath(u"Core::Root"), VPath(u"Proto::A.Init"), VStringCursor(), 0);
    EXPECT_EQ(world.Messages(u"Warning").size(), static_cast<size_t>(i));
  }
}

TEST(PrototyperCalls, InvokeAndExecuteOnAnObject) {
  Ready world;
  // An empty result stands for failure. A method that ran and returned nothing gives the text
  // void.
  EXPECT_EQ(world.proto->Invoke(VPath(u"null"), u"M", VStringVector()), VString());
  EXPECT_EQ(world.Messages(u"Error"), std::vector<std::string>{VPrototyper::MsgInvalidObject.Format(u"null", u"M").ToUtf8()});
  const VPath object = world.New(u"Proto::C");
  EXPECT_EQ(world.proto->Invoke(object, u"Init", VStringVector(VString(u"null"))), VString(u"void"));
  // Invoke runs the method of C alone and not the constructor chain, so "AC" becomes "ACC" and not
  // "ACAC".
  EXPECT_EQ(world.proto->ReadVariable(object, u"Trace", u"?"), VString(u"\"ACC\""));
  // The third argument is the fallback that is returned when the variable cannot be read.
  EXPECT_EQ(world.proto->ReadVariable(VPath(u"null"), u"Trace", u"?"), VString(u"?"));

  // Each code runs once, also after one that failed.
  EXPECT_EQ(world.proto->Execute(object, u"Trace = \"1\";"), VString(u"void"));
  EXPECT_EQ(world.proto->Execute(object, u"throw \"no\";"), VString());
  // The code before this one threw and left Trace at "1", so the result is "12". It also shows
  // that the failed code is not run in place of the new one.
  EXPECT_EQ(world.proto->Execute(object, u"Trace = Trace + \"2\";"), VString(u"void")) << world.All();
  EXPECT_EQ(world.proto->ReadVariable(object, u"Trace", u"?"), VString(u"\"12\""));
  // No tag of the executed code may stay behind in the class.
  EXPECT_EQ(world.proto->GetTag(VPath(u"Proto::C._injectExecute")), nullptr);
}

TEST(PrototyperHeap, AutoObjects) {
  Ready world;
  const VPath shared = world.proto->LoadAutoObject(VPath(u"Proto::Shared"), VPath(u"Proto::A"), VPath(), VStringCursor());
  EXPECT_EQ(shared, VPath(u"@ProtoShared")) << world.All();
  // The value is "S" and not "SA", so A's Init does not append to the preset.
  EXPECT_EQ(world.Value(shared + u".Trace"), VString(u"\"S\""));
  // While the object is alive, loading it again returns the existing one.
  EXPECT_EQ(world.proto->LoadAutoObject(VPath(u"Proto::Shared"), VPath(u"Proto::A"), VPath(), VStringCursor()), shared);
  world.sink.Clear(0);

  // The preset of Loop reads Loop.Trace, so making the object asks for the object that is still
  // being made. The recursion has to be noticed and reported as the first error; others may
  // follow.
  world.proto->LoadAutoObject(VPath(u"Proto::Loop"), VPath(u"Proto::A"), VPath(), VStringCursor());
  const std::vector<std::string> errors = world.Messages(u"Error");
  ASSERT_FALSE(errors.empty()) << world.All();
  EXPECT_EQ(errors.front(), VPrototyper::MsgAutoObjectRecursion.Format(u"Proto::Loop").ToUtf8());
}

TEST(MachineContext, MethodSetReplacesWaysInCursorOrder) {
  Ready world;
  VMachineContext& context = *world.proto->GetContext();
  // Five names of one set.
  std::vector<VString> names;
  int set = -1;
  // The key is the XOR of the hashes of object, method and class. The first name decides the set,
  // and the loop tries M0, M1 and so on until five names fall into it, one more than a set has
  // ways.
  for (int i = 0; names.size() < 5; ++i) {
    const VString name = u"M" + VString::Int(i);
    const uint32_t key = VMachineContext::Hash(u"@00000001") ^ VMachineContext::Hash(name) ^
                         VMachineContext::Hash(u"Proto::A");
    if (set < 0) set = VMachineContext::SetIndex(key);
    if (VMachineContext::SetIndex(key) == set) names.push_back(name);
  }
  std::vector<int> cursors;
  for (const VString& name : names) {
    context.FindMethod(VPath(u"@00000001"), name, VPath(u"Proto::A"), 0, 0);
    cursors.push_back(context.GetMethodCursor(set));
  }
  // Each stored entry advances the cursor, which wraps after the fourth way. The fifth name
  // therefore goes into way 0 and leaves the cursor at 1. The sequence relies on the set's cursor
  // standing at 0 when the test begins.
  EXPECT_EQ(cursors, (std::vector<int>{1, 2, 3, 0, 1}));
  // Entries are numbered set by set with four ways in each: way 0 now holds the fifth name, and
  // way 1 still holds the second.
  EXPECT_EQ(context.GetMethodEntry(set * 4).method, names[4]);
  EXPECT_EQ(context.GetMethodEntry(set * 4 + 1).method, names[1]);
}

TEST(MachineContext, CachedLookupsAndTheirMisses) {
  Ready world;
  VMachineContext& context = *world.proto->GetContext();
  const VPath object = world.New(u"Proto::A");
  const uint32_t missKey = VMachineContext::Hash(object) ^ VMachineContext::Hash(VString()) ^
                           VMachineContext::Hash(u"Nothing");
  const int missSet = VMachineContext::SetIndex(missKey);
  const int cursor = context.GetVariableCursor(missSet);
  // A member that is not found is answered with the shared empty string. Comparing addresses tells
  // that apart from a variable whose value is empty.
  EXPECT_EQ(&context.GetValue(object, VString(), u"Nothing"), &VString::Empty);
  // The cursor has not moved, so the failed lookup was not stored and did not push out a useful
  // entry.
  EXPECT_EQ(context.GetVariableCursor(missSet), cursor);

  // An object's own members are found by its class's index of them, as
  // quickly after a clear as before it.
  context.ClearCache();
  context.ResetStatistic();
  EXPECT_EQ(context.GetValue(object, VString(), u"Trace"), VString(u"\"A\""));
  EXPECT_EQ(context.GetStatistic().variableMisses, 0u);
  EXPECT_EQ(context.GetStatistic().variableHits, 1u);
  // Other members, as those of an auto object, miss once after a clear.
  const VPath shared = world.proto->LoadAutoObject(VPath(u"Proto::Shared"), VPath(u"Proto::A"), VPath(), VStringCursor());
  context.ClearCache();
  context.ResetStatistic();
  EXPECT_EQ(context.GetValue(shared, VString(), u"Trace"), VString(u"\"S\""));
  EXPECT_EQ(context.SetValue(shared, VString(), u"Trace", u"\"x\""), 1);
  EXPECT_EQ(context.GetValue(shared, VString(), u"Trace"), VString(u"\"x\""));
  // The first read misses and stores the entry; the write and the second read both find it, which
  // gives one miss and two hits.
  EXPECT_EQ(context.GetStatistic().variableMisses, 1u);
  EXPECT_EQ(context.GetStatistic().variableHits, 2u);
  // This write and the method lookup after it fill the caches for the object, so that the deletion
  // has something to invalidate.
  EXPECT_EQ(context.SetValue(object, VString(), u"Trace", u"\"x\""), 1);
  EXPECT_EQ(context.FindMethod(object, u"Init", VPath(u"Proto::A"), 0, 0), VPath(u"Proto::A.Init"));

  // After a deletion nothing cached about the object answers any more.
  ASSERT_EQ(world.proto->DeleteObject(object), 1);
  EXPECT_EQ(&context.GetValue(object, VString(), u"Trace"), &VString::Empty);

  context.EnableCache(0);
  context.EnableCache(0);
  context.EnableCache(1);
  // Disabling nests: the depth goes 0, 1, 2 and back to 1, so a single enable does not turn the
  // cache on again. The lookup below then bypasses the cache and is not even counted as a miss.
  EXPECT_EQ(context.GetDisableDepth(), 1);
  context.ResetStatistic();
  context.FindMethod(VPath(u"@00000099"), u"Init", VPath(u"Proto::A"), 0, 0);
  EXPECT_EQ(context.GetStatistic().methodMisses, 0u);
}

// A clear frees every entry stored before it, whether a few were stored
// since the last one or more than it keeps track of one by one.
TEST(MachineContext, AClearFreesEveryEntryStoredSinceTheLast) {
  Ready world;
  VMachineContext& context = *world.proto->GetContext();
  std::vector<VPath> objects;
  // Different objects give different keys for the same method, which is a simple way to store many
  // entries.
  for (int i = 0; i < 600; ++i) objects.push_back(world.New(u"Proto::A"));
  for (int count : {3, 600}) {
    SCOPED_TRACE(count);
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(context.FindMethod(objects[static_cast<size_t>(i)], u"Init", VPath(u"Proto::A"), 0, 0),
                VPath(u"Proto::A.Init"));
    context.ClearCache();
    int filled = 0;
    // Every slot of the method cache is examined and not just those that were filled, because the
    // hash spreads the entries over the sets.
    for (int i = 0; i < VMachineContext::SetCount * VMachineContext::WayCount; ++i)
      filled += context.GetMethodEntry(i).result.Length() > 0;
    EXPECT_EQ(filled, 0);
    context.ResetStatistic();
    context.FindMethod(objects[0], u"Init", VPath(u"Proto::A"), 0, 0);
    // objects[0] was looked up before the clear, so a hit here would mean that its old entry still
    // answers.
    EXPECT_EQ(context.GetStatistic().methodMisses, 1u);
  }
}

TEST(MachineContext, ScopeTextsAndParameterLists) {
  Ready world;
  VMachineContext& context = *world.proto->GetContext();
  // A variant scope is written as the object's path followed by the class in brackets. The two
  // functions below take it apart again, and a path without brackets has an empty variant name.
  const VPath scope = context.GetVariantScopeOf(VPath(u"@00000001"), u"Proto::A");
  EXPECT_EQ(scope, VPath(u"@00000001.[Proto::A]"));
  EXPECT_EQ(context.GetMainScopeOf(scope), VPath(u"@00000001"));
  EXPECT_EQ(context.GetVariantNameOf(scope), VString(u"Proto::A"));
  EXPECT_EQ(context.GetVariantNameOf(VPath(u"@00000001")), VString());

  ASSERT_NE(world.proto->FindEntity(VPath(u"Core::Group")), nullptr);
  VStringVector& list = context.GetParameterList(VPath(u"Core::Group.Add"));
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list.Get(0), VString(u"aView"));
  // The second call returns the very same list, so it is kept after the first call and not built
  // again.
  EXPECT_EQ(&context.GetParameterList(VPath(u"Core::Group.Add")), &list);
}

TEST(MachineContext, ArrayElementsAndLiterals) {
  Ready world;
  const VPath holder = world.New(u"Proto::Holder");
  ASSERT_EQ(holder.Length(), 9) << world.All();
  struct Element {
    std::vector<int> indices;
    const char16_t* value;
  } elements[] = {{{1}, u"6"}, {{2}, nullptr}, {{-1}, nullptr}, {{1, 0}, nullptr}, {{}, nullptr}};
  // Sizes has two elements, so 1 is the last valid index. An index beyond either end, one index
  // too many and none at all must each give null and not a neighbouring element.
  for (const Element& e : elements) {
    VIndexVector indices(static_cast<int>(e.indices.size()));
    for (size_t i = 0; i < e.indices.size(); ++i) indices.Set(static_cast<int>(i), e.indices[i]);
    VValue* value = world.proto->FindValue(VPath(holder + u".Sizes"), indices);
    if (e.value) {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->GetValue(), VString(e.value));
    } else {
      EXPECT_EQ(value, nullptr) << e.indices.size();
    }
  }
  VMachineContext& context = *world.proto->GetContext();
  // The interpreter's lookup takes its indices as texts, unlike FindValue, which takes integers.
  EXPECT_EQ(context.GetValue(holder, VString(), u"Sizes", VStringVector(VString(u"0"))), VString(u"5"));

  // A two-dimensional array takes its presets when it is made, whatever the
  // blanks around the indices.
  const VPath board = world.New(u"Proto::Board");
  ASSERT_EQ(board.Length(), 9) << world.All();
  const struct {
    int row, column;
    const char16_t* value;
  } cells[] = {{0, 0, u"1"}, {1, 2, u"7"}, {1, 1, u"0"}, {0, 2, u"0"}, {2, 0, nullptr}, {0, 3, nullptr}};
  // Grid has two rows and three columns, and cells without a preset hold 0. Each index needs its
  // own range check: in a row by row layout 0,3 would be offset 3, which is the valid cell 1,0.
  for (const auto& cell : cells) {
    VIndexVector indices(2);
    indices.Set(0, cell.row);
    indices.Set(1, cell.column);
    VValue* value = world.proto->FindValue(VPath(board + u".Grid"), indices);
    if (cell.value) {
      ASSERT_NE(value, nullptr) << cell.row << "," << cell.column;
      EXPECT_EQ(value->GetValue(), VString(cell.value)) << cell.row << "," << cell.column;
    } else {
      EXPECT_EQ(value, nullptr) << cell.row << "," << cell.column;
    }
  }
  EXPECT_EQ(context.GetValue(board, VString(), u"Grid", VStringVector(VString(u"1"), VString(u"2"))), VString(u"7"));

  ASSERT_NE(world.proto->FindEntity(VPath(u"Proto::Mode")), nullptr);
  ASSERT_NE(world.proto->FindEntity(VPath(u"Proto::Flags")), nullptr) << world.All();
  // A literal is found for a value that has an item. A value without one gives an empty text, and
  // so does a set where an enum is expected.
  EXPECT_EQ(context.GetEnumLiteral(u"Proto::Mode", u"1"), VString(u"On"));
  EXPECT_EQ(context.GetEnumLiteral(u"Proto::Mode", u"7"), VString());
  EXPECT_EQ(context.GetEnumLiteral(u"Proto::Flags", u"1"), VString());
  // Value 3 is 0x01 and 0x02 together. The literal is checked by turning it back into 3, which
  // leaves its exact spelling open.
  const VString both = context.GetSetLiteral(u"Proto::Flags", u"3");
  EXPECT_NE(both, VString());
  EXPECT_EQ(context.GetSetValue(u"Proto::Flags", both), VString(u"3"));
  // No item of Flags covers 0x04, so there is no literal for it.
  EXPECT_EQ(context.GetSetLiteral(u"Proto::Flags", u"4"), VString());
  // The empty set is a valid value and has to survive the way to its literal and back.
  EXPECT_EQ(context.GetSetValue(u"Proto::Flags", context.GetSetLiteral(u"Proto::Flags", u"0")), VString(u"0"));
}

}  // namespace
