// Observer statements and native code in method bodies.
#include "BodyTesting.h"

namespace {

// The blank-looking line in Embedded holds two spaces on purpose; it tests how the common indent
// is worked out.
constexpr std::u16string_view kUnit = uR"(
class Watch : Core::View
{
  property int32 Level = 0;

  method void Observe( arg slot aSlot, arg Core::View aView )
  {
    attachobserver aSlot, aView;
    attachobserver aSlot, ^Level, 5;
    detachobserver aSlot, null, 7;
    notifyobservers null;
    notifyobservers aView, 2;
    notifyobservers ^Level;
  }

  method void Natives( arg int32 a )
  {
    native ( a ) { a = 1; }
    native ( a ) { a = 1; a = 2; }
    native ( this ) { _this->Level = 1; }
  }

  method string Embedded( arg int32 a, arg string s )
  {
    a = int32[<
    foo(
      [<a>],
  
      [<s>] )>];
    return string[< bar([<s>]) >];
  }

  method int32 Ordered( arg int32 a )
  {
    return int32[< twice(
      [<a>] ) >];
  }
}
)";

struct ObserverBodies : ::testing::Test {
  BodyBuild build{kUnit};
};

}  // namespace

// A ^Level operand becomes a reference made of the object, its getter and its setter. An omitted
// number is passed as 0, and a null target selects the call without a target argument.
TEST_F(ObserverBodies, ObserverStatementsCallTheRunTime) {
  int bytes = 0;
  const std::string body = build.Body(u"Cases::Watch", u"Observe", &bytes);
  EXPECT_EQ(body,
            "KvAttachObjObserver( aSlot, (XObject)aView, 0 );\n"
            "KvAttachRefObserver( aSlot, KvNewRef( _this, CasesWatch__OnGetLevel, CasesWatch__OnSetLevel ), 5 );\n"
            "KvDetachObserver( aSlot, 7 );\n"
            "KvNotifyObservers( 0 );\n"
            "KvNotifyObjObservers((XObject)aView, 2 );\n"
            "KvNotifyRefObservers( KvNewRef( _this, CasesWatch__OnGetLevel, CasesWatch__OnSetLevel ), 0 );\n");
  // Six calls are expected, each counted with at least 8 bytes.
  EXPECT_GE(bytes, 6 * 8);
}

// A single native statement is copied bare, while several get braces so that they remain one
// block. When "this" is passed, a macro maps it to _this and is removed again before the brace
// closes.
TEST_F(ObserverBodies, NativeStatementsAreCopiedWithBracesWhereNeeded) {
  const std::string body = build.Body(u"Cases::Watch", u"Natives");
  EXPECT_EQ(body,
            "a = 1;\n"
            "{\n"
            "  a = 1; a = 2;\n"
            "}\n"
            "{\n"
            "  #define this _this\n"
            "\n"
            "  _this->Level = 1;\n"
            "\n"
            "  #undef this\n"
            "}\n")
      << body;
}

TEST_F(ObserverBodies, NativeExpressionsLoseTheirCommonIndentAndGuardStrings) {
  const std::string body = build.Body(u"Cases::Watch", u"Embedded");
  // The common indent is 4, taken from "foo("; the line of two blanks does not lower it and comes
  // out empty.
  EXPECT_TRUE(Contains(body, "foo(\n  a,\n\n  KV_SAFE_STRING( s ) )")) << body;
  // The string-typed expression is guarded as a whole, its own blanks kept.
  EXPECT_TRUE(Contains(body, "return KV_SAFE_STRING( bar(KV_SAFE_STRING( s ))  );")) << body;
  // Lines keep their order whatever their text.
  const std::string ordered = build.Body(u"Cases::Watch", u"Ordered");
  ASSERT_TRUE(Contains(ordered, "return twice(\n")) << ordered;
  // The line holding the operand must not move ahead of the line that opens the call.
  EXPECT_LT(ordered.find("twice("), ordered.find("a )")) << ordered;
}
