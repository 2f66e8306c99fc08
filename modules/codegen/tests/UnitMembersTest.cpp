// Constants, enumerations, sets, inline code and auto objects of a unit.
#include "CodegenTesting.h"

namespace {

// Compares exact text, so line breaks, padding and commas in the expected strings count as well.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each member serves a certain check: Align has a commented item, Long has a name too wide for the
// padding, Greeting and Title have variants, Plain has no presets, and Excluded stands under a
// false output condition. TitleLight is declared before TitleDark, which matters for the order of
// the variant table.
constexpr std::u16string_view kUnit = uR"(
class Label
{
  var int32 Size;
  var string Text;
}

enum Align
{
  item Left = 0;
  // Right-hand side.
  item Right = 1;
}

set Sides
{
  item Top = 1;
  item Bottom = 2;
}

enum Long
{
  item Zero = 0;
  item AVeryLongItemNameThatPassesTheColumn = 7;
}

const string Caption = "Hello";

const int32 Limit = 5;

const string Greeting = "Hi";

$variant Dark
vconst GreetingDark : Cases::Greeting = "Dark hi";

inline Helpers
{
  static int Twice( int a ) { return 2 * a; }
}

$output false
inline Excluded
{
  static int Never( void ) { return 0; }
}

autoobject Cases::Label Plain;

autoobject Cases::Label Title
{
  preset Size = 3;
}

$variant Light
vautoobject TitleLight : Cases::Title
{
  preset Size = 5;
}

$variant Dark
vautoobject TitleDark : Cases::Title
{
  preset Size = 4;
}
)";

// Each instance builds the unit anew, so a test can change the verbosity or an entity without
// touching another build. Emit returns the generated text by file name.
struct MemberBuild : DemoBuild {
  MemberBuild() : DemoBuild(u"Demo", u"Cases", kUnit) {}
  std::map<std::string, std::string> Emit(std::initializer_list<const char16_t*> members) {
    return EmitMembers(u"Cases", members);
  }
};

}  // namespace

TEST(UnitMembers, EnumerationsAndSetsAsCEnumerations) {
  MemberBuild build;
  build.builder->SetVerbose(0);
  auto files = build.Emit({u"Cases::Align", u"Cases::Sides", u"Cases::Long"});
  const std::string& header = files["kvCases.h"];
  // The names are padded so that the equals signs line up, and the last item has no comma.
  EXPECT_TRUE(Contains(header, "/* User defined enumeration: 'Cases::Align' */\n"
                               "typedef enum\n"
                               "{\n"
                               "  CasesAlignLeft                        = 0,\n"
                               "  CasesAlignRight                       = 1\n"
                               "} CasesAlign;\n"))
      << header;
  // Set items are written as eight hex digits, so 2 becomes 0x00000002, where enumeration items
  // stay decimal.
  EXPECT_TRUE(Contains(header, "  CasesSidesTop                         = 0x00000001,\n"
                               "  CasesSidesBottom                      = 0x00000002\n"
                               "} CasesSides;\n"))
      << header;
  // A name wider than the padding is kept whole and followed by a single space.
  EXPECT_TRUE(Contains(header, "  CasesLongAVeryLongItemNameThatPassesTheColumn = 7\n")) << header;
  // Item descriptions only when verbose.
  EXPECT_FALSE(Contains(header, "Right-hand side.")) << header;

  // Verbosity is set before Emit, on a second build. The expected text begins at the end of the
  // Left item to pin the blank line in front of the description.
  MemberBuild verbose;
  verbose.builder->SetVerbose(1);
  EXPECT_TRUE(Contains(verbose.Emit({u"Cases::Align"})["kvCases.h"],
                       "= 0,\n\n  /* Right-hand side. */\n  CasesAlignRight"));
}

TEST(UnitMembers, ConstantsAndInlineCode) {
  MemberBuild build;
  auto files = build.Emit({u"Cases::Caption", u"Cases::Limit", u"Cases::Greeting", u"Cases::GreetingDark",
                           u"Cases::Helpers", u"Cases::Excluded"});
  const std::string& header = files["kvCases.h"];
  const std::string& source = files["kvCases.c"];
  // Caption and Limit have no variants and get plain extern declarations, unlike Greeting below,
  // which goes through the macros.
  EXPECT_TRUE(Contains(header, "/* User defined constant: 'Cases::Caption' */\nextern const XStringRes CasesCaption;\n"))
      << header;
  EXPECT_TRUE(Contains(header, "extern const XInt32 CasesLimit;\n")) << header;
  EXPECT_TRUE(Contains(source, "const XInt32 CasesLimit = 5;\n")) << source;
  EXPECT_TRUE(Contains(header, "KV_DECLARE_CONST( CasesGreeting )\n")) << header;
  EXPECT_TRUE(Contains(header, "KV_DECLARE_CONST( CasesGreetingDark )\n")) << header;
  // The entry pairs the variant's name, Dark, with the constant that replaces Greeting under it.
  EXPECT_TRUE(Contains(source, "KV_DEFINE_CONST_WITH_VARIANTS( CasesGreeting )\n  KV_CONST_VARIANT( Dark, "
                               "CasesGreetingDark ),\n"))
      << source;
  EXPECT_TRUE(Contains(source, "/* User defined inline code: 'Cases::Helpers' */\n")) << source;
  EXPECT_TRUE(Contains(source, "static int Twice( int a ) { return 2 * a; }")) << source;
  // Inline code that the preprocessor left empty writes nothing, not even its comment.
  EXPECT_FALSE(Contains(source, "Excluded")) << source;
  // The check above looks for the member's name, this one for the code it held.
  EXPECT_FALSE(Contains(source, "Never")) << source;
}

TEST(UnitMembers, AutoObjectsWithInitializersAndVariantTables) {
  MemberBuild build;
  // The light variant keeps no code of its own.
  if (VEntity* light = build.builder->FindEntity(VPath(u"Cases::TitleLight"))) delete light->Find(AttrClassConstructor);
  auto files = build.Emit({u"Cases::Label", u"Cases::Plain", u"Cases::Title", u"Cases::TitleLight",
                           u"Cases::TitleDark"});
  const std::string& header = files["kvCases.h"];
  const std::string& source = files["kvCases.c"];
  EXPECT_TRUE(Contains(header, "/* User defined auto object: 'Cases::Plain' */\nKV_DECLARE_AUTOOBJECT( CasesPlain, "
                               "CasesLabel )\n"))
      << header;
  // Without code and origin the initializer only marks its argument; the table stays.
  EXPECT_TRUE(Contains(source, "KV_DEFINE_AUTOOBJECT( CasesPlain, CasesLabel )\n\n"
                               "/* Initializer for the auto object 'Cases::Plain' */\n"
                               "void CasesPlain__Init( CasesLabel _this )\n{\n  KV_UNUSED_ARG( _this );\n}\n\n"
                               "/* Table with links to derived variants of the auto object : 'Cases::Plain' */\n"
                               "KV_DEFINE_AUTOOBJECT_VARIANTS( CasesPlain )\n"
                               "KV_END_OF_AUTOOBJECT_VARIANTS( CasesPlain )\n"))
      << source;
  // Dark comes before Light here, although both the unit and the Emit call name Light first.
  EXPECT_TRUE(Contains(source, "KV_DEFINE_AUTOOBJECT_VARIANTS( CasesTitle )\n"
                               "  KV_AUTOOBJECT_VARIANT( Dark, CasesTitleDark ),\n"
                               "  KV_AUTOOBJECT_VARIANT( Light, CasesTitleLight ),\n"
                               "KV_END_OF_AUTOOBJECT_VARIANTS( CasesTitle )\n"))
      << source;
  // A variant without code of its own only runs its origin's initializer.
  EXPECT_TRUE(Contains(source, "void CasesTitleLight__Init( CasesLabel _this )\n{\n"
                               "  /* First execute the init code for the origin of this variant */\n"
                               "  CasesTitle__Init( _this );\n}\n"))
      << source;
  // The order matters for Size: the origin sets 3 and the dark variant then sets 4. The other way
  // round, the origin would overwrite the variant's value.
  EXPECT_TRUE(Contains(source, "  CasesTitle__Init( _this );\n\n"
                               "  /* Then perform the initialization of this variant */\n"))
      << source;
  // Only TitleDark presets 4, so this line can come from no other initializer.
  EXPECT_TRUE(Contains(source, "_this->Size = 4;")) << source;
}
