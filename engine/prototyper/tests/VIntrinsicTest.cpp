// Type strings, marshalling of every type code, string results and the fault
// guard of intrinsics, through the Demo.kvi stand-in.
#include <regex>
#include <thread>

#include "IntrinsicsTesting.h"
#include "operators/VConvert.h"

namespace {

// One row for the constructor. The type string it expects holds one character for the result and
// then one for each parameter, so an int32 result with a string and a point gives 3sp. An empty
// parameter list still takes a character, which makes a void function without arguments vv.
struct DefinitionCase {
  const char16_t* result;
  const char16_t* types;
  const char16_t* names;
  const char16_t* typeString;  // null: Msg, empty: Msg1
};

TEST(VIntrinsicTest, DefinitionsGiveTypeStringsOrAreRejected) {
  // The rejected rows fall into two groups. Two types with one name are a count mismatch and give
  // Msg1. An empty list element, a missing result type or an unknown type gives Msg, and Int32 is
  // unknown because type names are case-sensitive.
  const DefinitionCase cases[] = {
      {u"void", u"", u"", u"vv"},
      {u"int32", u"string,point", u"text,at", u"3sp"},
      {u"object", u"int8,int16,int32,uint8,uint16,uint32,int64,uint64,bool,float,char,handle,color,rect",
       u"a,b,c,d,e,f,g,h,i,j,k,l,m,n", u"*12345678bfchor"},
      {u"int32", u"int32,int32", u"a", u""},
      {u"int32", u"int32,,int32", u"a,b,c", nullptr},
      {u"int32", u"double", u"a", nullptr},
      {u"double", u"", u"", nullptr},
      {u"", u"int32", u"a", nullptr},
      {u"int32", u"Int32", u"a", nullptr},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(VString(c.types).ToUtf8() + " -> " + VString(c.result).ToUtf8());
    // Both outcomes are checked: a row that should be rejected fails inside the try block if the
    // constructor accepts it, and a valid row fails in the handler if the constructor throws.
    try {
      VIntrinsic intrinsic(u"F()", c.types, c.names, c.result, nullptr, nullptr);
      ASSERT_NE(c.typeString, nullptr);
      EXPECT_EQ(intrinsic.GetTypeString(), VString(c.typeString));
      EXPECT_EQ(intrinsic.HasSideEffect(), 0);
      EXPECT_EQ(intrinsic.GetCategory(), VString(u"intrinsic function"));
    } catch (const VIntrinsic::VInvalidIntrinsic& e) {
      ASSERT_TRUE(c.typeString == nullptr || VString(c.typeString).Length() == 0);
      const VString& message = c.typeString ? VIntrinsic::VInvalidIntrinsic::Msg1 : VIntrinsic::VInvalidIntrinsic::Msg;
      EXPECT_EQ(VString(e), message.Format(u"F()"));
    }
  }
}

TEST(VIntrinsicTest, AtMost255ArgumentTypes) {
  // Repeats the item n times with commas between. Types and names get lists of the same length, so
  // the 256 case is refused for its size and not for a count mismatch.
  auto List = [](int n, const VString& item) {
    VString list;
    for (int i = 0; i < n; ++i) list += (i ? VString(u",") : VString()) + item;
    return list;
  };
  // 255 parameters plus the result make 256 characters.
  EXPECT_EQ(VIntrinsic(u"F()", List(255, u"int32"), List(255, u"a"), u"void", nullptr, nullptr).GetTypeString().Length(),
            256);
  EXPECT_THROW(VIntrinsic(u"F()", List(256, u"int32"), List(256, u"a"), u"void", nullptr, nullptr),
               VIntrinsic::VInvalidIntrinsic);
}

// The tests of this suite share one world, created before the first and deleted after the last.
// State kept by the module therefore carries over from test to test, so counters have to be
// compared with a value read earlier in the same test.
class DemoTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { world = new IntrinsicsWorld(kTestPackage); }
  static void TearDownTestSuite() {
    delete world;
    world = nullptr;
  }
  static VString Call(const VString& name, const VStringVector& arguments = VStringVector()) {
    return world->Call(name, arguments);
  }
  static IntrinsicsWorld* world;
};
IntrinsicsWorld* DemoTest::world = nullptr;

// Each row sends a literal through the module and compares the literal that comes back. Values too
// wide for the parameter keep their low bits: 70000 - 65536 is 4464 for int16, and 65537 becomes 1
// for uint16. The 64-bit rows, the point with 70000 and the character U+20AC would show a value
// cut to 32, 16 or 8 bits on the way.
TEST_F(DemoTest, EveryTypeCodeTravelsBothWays) {
  struct Case {
    const char16_t* name;
    VString argument;  // empty: no argument
    VString result;
  } cases[] = {
      {u"DemoVoid", VString(), u"void"},
      {u"DemoUInt8", VString(), u"255"},
      {u"DemoInt8", VString(), u"-1"},
      {u"DemoInt16", u"-2", u"-2"},
      {u"DemoInt16", u"70000", u"4464"},
      {u"DemoUInt16", u"65537", u"1"},
      {u"DemoInt32", u"-2147483648", u"-2147483648"},
      {u"DemoUInt32", u"4294967295", u"4294967295"},
      {u"DemoInt64", u"-9000000000", u"-9000000000"},
      {u"DemoUInt64", u"18446744073709551615", u"18446744073709551615"},
      {u"DemoBool", u"true", FromBool(1)},
      {u"DemoBool", u"false", FromBool(0)},
      {u"DemoFloat", FromFloat(-1.25f), FromFloat(-1.25f)},
      {u"DemoChar", FromChar(u'\u20AC'), FromChar(u'\u20AC')},
      {u"DemoHandle", FromHandle(0x1234), FromHandle(0x1234)},
      {u"DemoColor", FromColor(1, 2, 3, 250), FromColor(1, 2, 3, 250)},
      {u"DemoPoint", FromPoint(-3, 70000), FromPoint(-3, 70000)},
      {u"DemoRect", FromRect(-1, 2, 300, -400), FromRect(-1, 2, 300, -400)},
      {u"DemoObject", u"Application::Device", u"Application::Device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.name).ToUtf8() + "(" + c.argument.ToUtf8() + ")");
    EXPECT_EQ(Call(c.name, c.argument.Length() ? Args({c.argument}) : VStringVector()), c.result);
  }
}

// The result 40303 fits length 3 + 100 * 3 + 10000 * 4, so swapped coordinates or a wrong length
// would change it. The text holds a quote and a non-ASCII character to exercise the escaping in
// both directions.
TEST_F(DemoTest, StringAndPointArriveInOrderWithTheContextLast) {
  EXPECT_EQ(world->operators.Find(u"DemoMeasure()")->GetParameterTypes(), Args({u"string", u"point"}));
  // Demo.kvi aborts when the context is not the last argument.
  EXPECT_EQ(Call(u"DemoMeasure", Args({FromString(u"a\"\u00E9", 3), FromPoint(3, 4)})), VString(u"40303"));
  EXPECT_EQ(Call(u"DemoLastText"), FromString(u"a\"\u00E9", 3));
}

// A length kept in 16 bits would turn 70000 into 4464. The second call passes two long strings at
// once, and their sum of 110000 shows that neither is cut short.
TEST_F(DemoTest, StringArgumentsBeyondSixtyFourKiloUnitsArriveWhole) {
  const std::u16string a(70000, u'x'), b(40000, u'y');
  EXPECT_EQ(Call(u"DemoMeasure", Args({FromString(a.data(), 70000), FromPoint(0, 0)})), VString(u"70000"));
  EXPECT_EQ(Call(u"DemoTotalLength", Args({FromString(a.data(), 70000), FromString(b.data(), 40000)})),
            VString(u"110000"));
}

TEST_F(DemoTest, StringResultsAreReleasedOnlyWhenTheyNameAReleaseFunction) {
  // Read first, because earlier tests may already have raised the counters.
  const VString calls = Call(u"DemoReleaseCalls"), matches = Call(u"DemoReleaseMatches");
  EXPECT_EQ(Call(u"DemoReleased"), FromString(u"made \"here\"", 11));
  EXPECT_EQ(ToUInt32(Call(u"DemoReleaseCalls")), ToUInt32(calls) + 1);
  EXPECT_EQ(ToUInt32(Call(u"DemoReleaseMatches")), ToUInt32(matches) + 1);
  Call(u"DemoLastText");
  EXPECT_EQ(Call(u"DemoNull"), FromString(u"", 0));
  // Still one above the start: neither the plain text result nor the null one led to a release
  // call.
  EXPECT_EQ(ToUInt32(Call(u"DemoReleaseCalls")), ToUInt32(calls) + 1);
}

TEST_F(DemoTest, BadLiteralRaisesTheCodecErrorBeforeTheCall) {
  EXPECT_THROW(Call(u"DemoInt32", Args({u"twelve"})), VConvertError);
  EXPECT_THROW(Call(u"DemoPoint", Args({u"(1,"})), VConvertError);
  // A well-formed literal still gets through after the two conversion errors.
  EXPECT_EQ(Call(u"DemoInt32", Args({u"12"})), VString(u"12"));
}

TEST_F(DemoTest, FaultNamesTheModuleAndTheNextCallWorks) {
  // The second round shows that catching one fault leaves the guard ready for the next.
  for (int round = 0; round < 2; ++round) {
    try {
      Call(u"DemoCrash");
      FAIL() << "no fault reported";
    } catch (const VIntrinsic::VAccessViolation& e) {
      const std::string text = VString(e).ToUtf8();
      // The offset depends on how the module was built, so only its form is matched: at least
      // eight uppercase hex digits.
      EXPECT_TRUE(std::regex_search(text, std::regex("'DemoCrash\\(\\)' has raised .* at the offset 0x[0-9A-F]{8,} "
                                                     "within 'Demo.kvi'\\.")))
          << text;
    }
    EXPECT_EQ(Call(u"DemoInt32", Args({u"7"})), VString(u"7"));
  }
}

// Each thread must catch its own 20 faults, 40 in total. An exception of another type would leave
// the thread function and end the process.
TEST_F(DemoTest, FaultsOnSeveralThreadsAreEachCaughtByTheirOwnCall) {
  std::atomic<int> caught{0};
  auto run = [&] {
    for (int i = 0; i < 20; ++i) {
      try {
        Call(u"DemoCrash");
      } catch (const VIntrinsic::VAccessViolation&) {
        ++caught;
      }
    }
  };
  std::thread first(run), second(run);
  first.join();
  second.join();
  EXPECT_EQ(caught.load(), 40);
}

TEST(VIntrinsicTest, FaultOutsideEveryModuleGivesTheAddress) {
  // Address 16 serves as the entry point. It lies in no loaded module, so the message gives the
  // address itself, 0x10 padded to eight digits, in place of a module name and offset.
  VIntrinsic wild(u"Wild()", u"", u"", u"void", reinterpret_cast<void*>(uintptr_t{16}), nullptr);
  try {
    wild.Call(VStringVector());
    FAIL() << "no fault reported";
  } catch (const VIntrinsic::VAccessViolation& e) {
    EXPECT_EQ(VString(e), VIntrinsic::VAccessViolation::Msg1.Format(u"Wild()", u"00000010"));
  }
}

}  // namespace
