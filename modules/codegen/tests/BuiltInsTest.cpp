// Characters of strings, built-in members and functions, the language.
#include "BodyTesting.h"

namespace {

constexpr std::u16string_view kUnit = uR"(
class Text : Core::View
{
  method char Chars( arg string t, arg int32 i )
  {
    var string s = t;
    s[i] = 'a';
    var char c = s[i];
    s[i] = c;
    return s[i];
  }

  method int32 Largest( arg int32 a, arg int32 b, arg int32 c )
  {
    return math_max( a, b, c );
  }

  method void Speak()
  {
    language = Default;
  }
}
)";

struct BuiltInBodies : ::testing::Test {
  BodyBuild build{kUnit};
};

}  // namespace

TEST_F(BuiltInBodies, StringCharactersAreReadAndReplaced) {
  const std::string body = build.Body(u"Cases::Text", u"Chars");
  EXPECT_TRUE(Contains(body, "s = KvSetStringChar( s, i, 'a' );\n")) << body;
  EXPECT_TRUE(Contains(body, "KvGetStringChar( s, i )")) << body;
}

TEST_F(BuiltInBodies, VariadicFunctionsCountTheirArguments) {
  EXPECT_EQ(build.Body(u"Cases::Text", u"Largest"), "return KvGetInt32Max( 3, a, b, c );\n");
}

TEST_F(BuiltInBodies, LanguageIsSetThroughTheRunTime) {
  EXPECT_EQ(build.Body(u"Cases::Text", u"Speak"), "KvSetLanguage( Default );\n");
}
