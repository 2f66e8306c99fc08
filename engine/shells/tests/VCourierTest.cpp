/*
 * Checks a courier, which collects entities together with their kinds, links and names, writes
 * them to a framed binary stream and gives them back as new entities. Seven markers fence six
 * parts in fixed order: two ids, the name, the links, the names, the kinds and the content, which
 * is model text. Load reads the frame; GetFirst parses the text, and GetNext goes on from there
 * until it returns null. The caller owns each entity returned. Some helpers turn a courier into
 * bytes or text, the others fill one from them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../foundation/tests/Thrown.h"
#include "ShellTesting.h"
#include "model/Model.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stored(const VCourier& courier) {
  VMemoryStream stream(4096);
  courier.Store(&stream);
  auto* data = static_cast<const uint8_t*>(stream.GetMemory());
  return Bytes(data, data + stream.GetSize());
}

std::string Content(const VCourier& courier) {
  VMemoryStream stream(4096);
  courier.StoreContent(&stream);
  stream.SetPosition(0);
  return Text(stream.ReadString());
}

// A model text in UTF-16, as the clipboard's text form is handed over.
void FillFromText(VCourier& courier, const char16_t* text) {
  VMemoryStream stream(4096);
  stream.WriteString(text);
  stream.SetPosition(0);
  courier.LoadContent(&stream, nullptr);
}

// The courier stream as it is put together, field by field.
class StreamBuilder {
public:
  StreamBuilder& Int(int32_t value) {
    // Lowest byte first. The cast to unsigned comes before the shift, so a negative value keeps
    // its bit pattern: -1 becomes FF four times, 2 becomes 02 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  StreamBuilder& Marker() { return Int(VCourier::Marker); }
  // The length counts UTF-16 units, not bytes, and no terminator follows: Ab gives 2 and then 41
  // 00 62 00.
  StreamBuilder& Str(const std::u16string& text) { return Int(static_cast<int32_t>(text.size())).Units(text); }
  StreamBuilder& Units(const std::u16string& text) {
    for (char16_t unit : text) {
      bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return *this;
  }
  Bytes bytes;
};

void LoadBytes(VCourier& courier, Bytes bytes) {
  VBufferStream stream(bytes.data(), static_cast<int>(bytes.size()), VStream::amRead);
  courier.Load(&stream);
}

// Spelled out in bytes as they lie in the stream, so a change of the Marker constant is noticed.
const std::vector<int> kMarker = {0x52, 0x55, 0x4F, 0x43};

TEST(Courier, NewCourierStreamIsTheBareFrame) {
  Bytes expected;
  for (int group = 0; group < 7; ++group) {
    expected.insert(expected.end(), kMarker.begin(), kMarker.end());
    // Between the markers a new courier has only zeros: 8 bytes for the two ids, then five zero
    // counts of 4. With 7 * 4 bytes of markers that makes 28 + 28 = 56.
    if (group < 6) expected.insert(expected.end(), group == 0 ? 8 : 4, 0);
  }
  ASSERT_EQ(expected.size(), 56u);
  EXPECT_EQ(Stored(VCourier()), expected);

  VCourier loaded(7, 8);
  loaded.SetName(u"Old");
  FillFromText(loaded, u"var int32 a = 0;\n");
  // Loading into a courier already in use must replace its ids, name and content, not add to them.
  LoadBytes(loaded, expected);
  EXPECT_EQ(loaded.GetContent().GetSize(), 0);
  EXPECT_EQ(loaded.GetName(), VString());
  EXPECT_EQ(Stored(loaded), expected);
  EXPECT_EQ(loaded.GetFirst(), nullptr);
}

TEST(Courier, IdsAndNameAreStoredAsGivenInLittleEndian) {
  VCourier courier(1, 2);
  courier.SetName(u"Ab");
  Bytes expected = {0x52, 0x55, 0x4F, 0x43, 1, 0, 0, 0, 2, 0, 0, 0, 0x52, 0x55, 0x4F, 0x43,
                    2,    0,    0,    0,    0x41, 0, 0x62, 0, 0x52, 0x55, 0x4F, 0x43};
  Bytes stored = Stored(courier);
  ASSERT_GE(stored.size(), expected.size());
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + expected.size()), expected);
}

TEST(Courier, StoreAndLoadKeepEverythingButTheHeaderFields) {
  VCourier courier(-5, 9);
  courier.SetName(u"Counter");
  courier.SetScope(u"Application::MainView");
  courier.SetDescription(u"Counts.");
  VEntity a(u"a", IdVARI), b(u"b", IdMETH), c(u"c", IdVARI);
  courier.Add(&a, VPath(u"z"), u"a");
  courier.Add(&b, VPath(u"m"), u"b");
  courier.Add(&c, VPath(), u"c");
  // The links come out as m, z though z was added first, and the empty path leaves no entry.
  EXPECT_EQ(courier.GetLinks(), VStringVector(VString(u"m"), VString(u"z")));
  // A kind is held once, in the order of first appearance: the second variable adds none.
  EXPECT_EQ(courier.GetContent().GetSize(), 2);

  Bytes stored = Stored(courier);
  VCourier loaded;
  LoadBytes(loaded, stored);
  EXPECT_EQ(Stored(loaded), stored);
  EXPECT_EQ(loaded.GetContent().Get(0), IdVARI);
  EXPECT_EQ(loaded.GetContent().Get(1), IdMETH);
  EXPECT_EQ(loaded.GetLinks(), VStringVector(VString(u"m"), VString(u"z")));
  EXPECT_EQ(loaded.GetNames(), VStringVector(VString(u"a"), VString(u"b"), VString(u"c")));
  EXPECT_EQ(loaded.GetName(), VString(u"Counter"));
  EXPECT_TRUE(loaded.IsSource(-5, 9));
  EXPECT_FALSE(loaded.IsSource(-5, 8));
  // Scope and description have no field in the frame. They travel in the model text and are known
  // only after GetFirst has parsed it.
  EXPECT_EQ(loaded.GetScope(), VString());
  EXPECT_EQ(loaded.GetDescription(), VString());

  std::unique_ptr<VEntity> first(loaded.GetFirst());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), VString(u"a"));
  EXPECT_EQ(loaded.GetScope(), VString(u"Application::MainView"));
  EXPECT_EQ(loaded.GetDescription(), VString(u"Counts."));
  std::unique_ptr<VEntity> second(loaded.GetNext()), third(loaded.GetNext());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(second->GetEntityID(), IdMETH);
  EXPECT_EQ(third->GetName(), VString(u"c"));
  EXPECT_EQ(loaded.GetNext(), nullptr);

  // The content is model text in UTF-16 little-endian, LF, without byte-order mark.
  std::string text = Content(loaded);
  EXPECT_EQ(text.rfind("$version", 0), 0u) << text;
  EXPECT_NE(text.find("// Counts.\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The text stops 4 bytes before the end, ahead of the last marker, and takes 2 bytes a
  // character, as all of it is ASCII. Finding $ at its very start rules out a byte-order mark.
  EXPECT_EQ(stored[stored.size() - 4 - text.size() * 2], '$');
  EXPECT_EQ(stored[stored.size() - 4 - text.size() * 2 + 1], 0);
}

TEST(Courier, ScopeReachesTheContentOnlyBeforeTheFirstEntity) {
  VEntity a(u"a", IdVARI);
  VCourier early, late;
  early.SetScope(u"App::View");
  early.Add(&a);
  late.Add(&a);
  late.SetScope(u"App::View");
  EXPECT_NE(Content(early).find("$scope App::View\n"), std::string::npos) << Content(early);
  // The header, scope included, is settled with the first entity, so a scope set later leaves the
  // line empty.
  EXPECT_NE(Content(late).find("$scope\n"), std::string::npos) << Content(late);
  // The entity is dropped at once; the call is made because parsing replaces the scope set by hand
  // with the empty one in the text.
  std::unique_ptr<VEntity>(late.GetFirst());
  EXPECT_EQ(late.GetScope(), VString());
}

TEST(Courier, EachKindTravelsWithItsLinkAndName) {
  VUnitEntity unit(u"App");
  auto* klass = new VEntity(u"View", IdCLAS);
  auto* object = new VEntity(u"Button", IdOBJE);
  auto* set = new VEntity(u"Flags", IdSET);
  auto* enumeration = new VEntity(u"Colors", IdENUM);
  unit.Add(klass, nullptr);
  unit.Add(set, nullptr);
  unit.Add(enumeration, nullptr);
  klass->Add(object, nullptr);
  struct Case {
    VTag* owner;
    const char16_t* name;
    int kind;
    // The expected link, which depends on the owner: a property of an object gets the object's
    // name in front, one of the class does not. A setter loses OnSet and ends in an equals sign,
    // an enumeration item carries its full path, a set item just its name.
    const char* link;
    const char* shown;
  } cases[] = {
      {klass, u"Caption", IdPROP, "Caption", "Caption"},
      {object, u"Caption", IdPROP, "Button.Caption", "Caption"},
      {object, u"Size", IdOBJP, "Button.Size", "Size"},
      {klass, u"OnSetCaption", IdONSE, "Caption = ", "OnSetCaption"},
      {klass, u"OnGetCaption", IdONGE, "Caption", "OnGetCaption"},
      {&unit, u"M", IdMACR, "$M", "M"},
      {set, u"Bold", IdENUI, "Bold", "Bold"},
      {enumeration, u"Red", IdENUI, "App::Colors.Red", "Red"},
      {klass, u"Draw", IdMETH, "Draw", "Draw"},
      {&unit, u"Main", IdCLAS, "App::Main", "App::Main"},
      {klass, u"Order", IdTHIS, "", ""},
  };
  for (const Case& c : cases) {
    auto* entity = new VEntity(c.name, c.kind);
    // Must come before the courier's Add, which needs the owner to form the link.
    c.owner->Add(entity, nullptr);
    VCourier courier;
    courier.Add(entity);
    SCOPED_TRACE(Text(c.name));
    EXPECT_EQ(Text(courier.GetLinks().CommaList(1)), c.link);
    EXPECT_EQ(Text(courier.GetNames().CommaList(1)), c.shown);
    EXPECT_EQ(courier.GetContent().Get(0), c.kind);
  }
}

TEST(Courier, NamesAreSplitOnceAtEveryComma) {
  VCourier courier;
  VEntity a(u"a", IdVARI), b(u"b", IdVARI);
  courier.Add(&a, VPath(), u"x");
  courier.Add(&b, VPath(), u"");
  courier.Add(&b, VPath(), u"y,");
  // The empty name adds nothing, not even a comma, while the trailing comma in "y," gives an empty
  // third name.
  EXPECT_EQ(courier.GetNames(), VStringVector(VString(u"x"), VString(u"y"), VString()));
  EXPECT_EQ(courier.GetContent().GetSize(), 1);
  // The split names stay until the courier is emptied.
  courier.Add(&a, VPath(), u"z");
  EXPECT_EQ(courier.GetNames().GetSize(), 3);
  courier.Reset();
  EXPECT_EQ(courier.GetNames().GetSize(), 0);
}

TEST(Courier, AllowedOnlyWhenEveryKindHeldIsListed) {
  const int notes[] = {IdENUI, IdNOGR, IdNOLE, IdNOAR, 0};
  VCourier courier;
  // An empty courier is refused too, though it holds no kind that is missing from the list.
  EXPECT_EQ(courier.IsAllowed(notes), 0);
  VEntity item(u"Red", IdENUI), group(u"Group", IdNOGR), method(u"Draw", IdMETH);
  courier.Add(&item);
  courier.Add(&group);
  EXPECT_NE(courier.IsAllowed(notes), 0);
  EXPECT_EQ(courier.IsAllowed(nullptr), 0);
  courier.Add(&method);
  EXPECT_EQ(courier.IsAllowed(notes), 0);
}

TEST(Courier, SourceIdsMatchUnlessGivenAndDifferent) {
  VCourier courier(3, 4);
  struct {
    // An id of 0 in the question matches anything, so (3, 0) passes on the first id alone, while
    // (0, 5) fails because 5 is given and is not 4.
    int a, b, expected;
  } cases[] = {{0, 0, 1}, {3, 0, 1}, {0, 4, 1}, {3, 4, 1}, {5, 0, 0}, {0, 5, 0}, {3, 5, 0}};
  for (auto c : cases) EXPECT_EQ(courier.IsSource(c.a, c.b) != 0, c.expected != 0) << c.a << "," << c.b;
}

TEST(Courier, ContentTextIsRewrittenEntityByEntity) {
  VCourier courier;
  FillFromText(courier,
               u"$version 10.00\n// Counts clicks.\n$scope App::View\n\nvar int32 Counter = 0;\n"
               u"method void Increment()\n{\n  Counter = Counter + 1;\n}\n");
  EXPECT_EQ(courier.GetNames(), VStringVector(VString(u"Counter"), VString(u"Increment")));
  EXPECT_EQ(courier.GetScope(), VString(u"App::View"));
  EXPECT_EQ(courier.GetDescription(), VString(u"Counts clicks."));
  std::string text = Content(courier);
  EXPECT_NE(text.find("$scope App::View\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Counter = Counter + 1;\n"), std::string::npos) << text;

  // A copy has to store the same stream and be readable from its first entity.
  VCourier copy(courier);
  EXPECT_EQ(Stored(copy), Stored(courier));
  std::unique_ptr<VEntity> first(copy.GetFirst());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), VString(u"Counter"));
}

// A remove command refills its courier on every redo and reads it on every
// undo; the reader left from the last read must go quietly each time.
TEST(Courier, RefilledAndReadAnyNumberOfTimes) {
  // The names differ in length so that a leftover of the longer content would show when the
  // shorter one follows it.
  VEntity long_(u"ALongerNameThanTheOther", IdVARI);
  VEntity short_(u"b", IdVARI);
  VCourier courier;
  for (int round = 0; round < 4; ++round) {
    VEntity& entity = round % 2 ? short_ : long_;
    courier.Reset();
    courier.Add(&entity);
    std::unique_ptr<VEntity> first(courier.GetFirst());
    ASSERT_NE(first, nullptr) << round;
    EXPECT_EQ(first->GetName(), entity.GetName()) << round;
  }
}

TEST(Courier, AssignmentReplacesWhatTheTargetHeld) {
  VCourier source(1, 2), target(8, 9);
  source.SetName(u"Source");
  FillFromText(source, u"var int32 a = 0;\n");
  FillFromText(target, u"var int32 b = 0;\nvar int32 c = 0;\n");
  target = source;
  EXPECT_EQ(Stored(target), Stored(source));
  // Assigning the target to itself must not empty it before the copy is taken.
  const VCourier& self = target;
  target = self;
  EXPECT_EQ(Stored(target), Stored(source));
  std::unique_ptr<VEntity> first(target.GetFirst());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), VString(u"a"));
  EXPECT_EQ(target.GetNext(), nullptr);
}

// Broken streams from outside: each is refused before anything is allocated
// for its counts, and what was read before the fault stays.
TEST(Courier, BrokenStreamsAreInvalidData) {
  // A sound start with ids 1 and 2 and the name Ab, for faults placed further on. The deduced
  // return type is a plain StreamBuilder, so the caller gets a copy and not a reference to the
  // temporary.
  auto head = [] { return StreamBuilder().Marker().Int(1).Int(2).Marker().Str(u"Ab"); };
  struct Case {
    const char* what;
    // Each stream breaks the frame at one place, for example a name said to have 3 units, 6 bytes,
    // with only 4 bytes following, or a content of 1000 bytes with 4 there.
    Bytes bytes;
    bool headRead;
  } cases[] = {
      {"empty", {}, false},
      {"no marker", StreamBuilder().Int(0x434F5553).bytes, false},
      {"wrong third marker", head().Int(0).bytes, true},
      {"truncated name", StreamBuilder().Marker().Int(1).Int(2).Marker().Int(3).Int(0x00410041).bytes, false},
      {"negative name", StreamBuilder().Marker().Int(1).Int(2).Marker().Int(-1).bytes, false},
      {"huge link count", head().Marker().Int(0x7FFFFFFF).bytes, true},
      {"link past the end", head().Marker().Int(1).Int(100).bytes, true},
      {"negative kinds", head().Marker().Int(0).Marker().Str(u"").Marker().Int(-4).bytes, true},
      {"content past the end",
       head().Marker().Int(0).Marker().Str(u"").Marker().Int(0).Marker().Int(1000).Int(0).bytes, true},
      {"missing last marker", head().Marker().Int(0).Marker().Str(u"").Marker().Int(0).Marker().Int(0).bytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VCourier courier;
    EXPECT_EQ(Thrown<VCourier::VInvalidData>([&] { LoadBytes(courier, c.bytes); }),
              VString(u"Invalid courier stream content"));
    if (c.headRead) {
      EXPECT_TRUE(courier.IsSource(1, 2));
      EXPECT_EQ(courier.GetName(), VString(u"Ab"));
    }
  }
  // The case without the last marker, completed: with it the same bytes are accepted, here by the
  // constructor that reads a stream.
  Bytes good = head().Marker().Int(0).Marker().Str(u"").Marker().Int(0).Marker().Int(0).Marker().bytes;
  VBufferStream stream(good.data(), static_cast<int>(good.size()), VStream::amRead);
  EXPECT_EQ(VCourier(&stream).GetName(), VString(u"Ab"));
}

TEST(Courier, ContentThatIsNoModelTextGivesNoEntities) {
  std::u16string junk = u"}}} not a definition";
  Bytes bytes = StreamBuilder()
                    .Marker().Int(0).Int(0).Marker().Str(u"").Marker().Int(0).Marker().Str(u"").Marker()
                    .Int(1).Int(IdCLAS).Marker().Int(static_cast<int32_t>(junk.size() * 2)).Units(junk)
                    .Marker().bytes;
  VCourier courier;
  LoadBytes(courier, bytes);
  // Load accepted the frame, which is sound: 20 units announced as 40 bytes. Only the parsing
  // fails, and that shows as null, not as an exception.
  EXPECT_EQ(courier.GetFirst(), nullptr);
  EXPECT_EQ(courier.GetNext(), nullptr);
}

}  // namespace
