// A whole project through the builder's own passes and entries, its every
// generated file compiled with gcc against the run-time stand-in.

#include "CodegenTesting.h"
#include "GccCheck.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The members cover each kind the compile test looks for: plain and multilingual constants, inline
// code, classes with inheritance, Dark variants of a class and of an object, and native
// expressions. Caption holds a comment end, which must not break a comment in the generated C.
constexpr std::u16string_view kSample = uR"(
$output true
enum Align
{
  item Left = 0;
  item Right = 1;
}

$output true
set Sides
{
  item Top = 1;
  item Bottom = 2;
}

$output true
const string Caption = "Caption */ text";

$output true
const int32 Limit = 7;

$output true
const string Greeting =
(
  Default = "Hello";
  French = "Bonjour";
);

$variant Dark
vconst GreetingDark : Sample::Greeting = "Dark";

$output true
inline Helpers
{
  static XInt32 SampleTwice( XInt32 a ) { return 2 * a; }
}

$output true
class Gauge : Core::View
{
  var int32 Count = 0;
  var string Text = "Gauge";
  var rect Area = <1,2,3,4>;
  var Sample::Align Mode;
  var Sample::Sides Edges;
  property int32 Level = 0;
  array int32 Items[ 4 ];
  object Core::View Frame;
  var slot Action;
  var Core::View Other;

  $output true
  method int32 Update( arg int32 aDelta, arg string aName )
  {
    var int32 i;
    var string s = aName + "!";
    for ( i = 0; i < 4; i = i + 1 )
      Items[ i ] = aDelta * i;
    while ( Count < 10 )
    {
      Count++;
      if ( Count == 5 )
        break;
    }
    switch ( aDelta )
    {
      case 1 : Level = Level + 1;
      case 2, 3 : Level += 2;
      default : Level++;
    }
    do
      Count--;
    while ( Count > 0 );
    Text = s + Sample::Caption + Sample::Greeting;
    s[ 0 ] = 'a';
    trace i, s;
    Frame.Bounds = Area;
    Invalidate();
    signal Action;
    postsignal Action;
    attachobserver Action, ^Level;
    notifyobservers ^Level;
    native ( i ) { i = i + 1; }
    if ( Other != null )
      Other.Visible = !Other.Visible;
    Edges = Sample::Sides[ Top, Bottom ];
    Mode = Sample::Align.Right;
    return Level + Sample::Limit + ( aDelta > 0 ? 1 : 2 ) + (int32)Mode;
  }

  $output true
  method string Describe()
  {
    return Text + "abc" + string( Count );
  }

  $output true
  slot OnTick
  {
    Update( 1, "tick" );
    Other = Sample::Main;
  }

  $output true
  method native int32 Twice( arg int32 a )
  {
    return SampleTwice( a );
  }
}

$output true
class Dial : Sample::Gauge
{
  inherited method Update()
  {
    if ( aDelta < 0 )
      throw "negative";
    return super( aDelta, aName ) + 1;
  }
}

$output true
class Extras : Core::View
{
  property rect Area = <0,0,0,0>;
  property int32 Level = 0;
  var color Tint = #10203040;
  var point Spot = <3,4>;

  $output true
  method char Chars( arg string t, arg int32 i )
  {
    var string s = t;
    s[i] = 'a';
    var char c = s[i];
    s[i] = c;
    return s[i];
  }

  $output true
  method int32 Largest( arg int32 a, arg int32 b, arg int32 c )
  {
    return math_max( a, b, c );
  }

  $output true
  method Core::View Pick( arg bool c, arg Core::View x, arg Core::View y )
  {
    return c ? x : y;
  }

  $output true
  method Core::View Make()
  {
    return new Core::View;
  }

  $output true
  method int32 Corners( arg rect r )
  {
    var rect q = r;
    q.x1 = 5;
    q.x2 += 2;
    Area.x1 = 5;
    Spot = Spot + <1,1>;
    Tint = #FFFFFFFF;
    return r.point1.x + r.orect.x1;
  }

  $output true
  method string Blank()
  {
    return string();
  }

  $output true
  method void Speak()
  {
    language = Default;
  }

  $output true
  method void Observe( arg slot aSlot, arg Core::View aView )
  {
    attachobserver aSlot, aView;
    attachobserver aSlot, ^Level, 5;
    detachobserver aSlot, null, 7;
    notifyobservers null;
    notifyobservers aView, 2;
    notifyobservers ^Level;
  }

  $output true
  method void Natives( arg int32 a )
  {
    native ( a ) { a = 1; }
    native ( a ) { a = 1; a = 2; }
    a = int32[< SampleTwice(
      [<a>] ) >];
  }

  $output true
  method int32 Referenced()
  {
    var ^int32 r = ^Level;
    r^ += 1;
    r^ = 5;
    return r^ += 1;
  }
}

$variant Dark
vclass GaugeDark : Sample::Gauge
{
  var int32 Shade = 2;

  inherited method Describe()
  {
    return "dark";
  }

  inherited method Invalidate()
  {
    Shade = Shade + 1;
    super();
  }

  $output true
  method int32 Tone( arg int32 aLevel )
  {
    return Shade + aLevel;
  }
}

$variant Dark
vclass GaugeDarker : Sample::GaugeDark
{
  inherited method Tone()
  {
    return super( aLevel ) * 2;
  }
}

$output true
autoobject Sample::Gauge Main
{
  preset Count = 3;
}

$variant Dark
vautoobject MainDark : Sample::Main
{
  preset Count = 4;
}
)";

// A demo project with one Sample unit and a builder writing to a folder of its own. The builder is
// given pointers to the project's storage and message sink, so project is declared first and
// outlives it. Run has to succeed before Compile or File is used, since both read what Save wrote.
struct ProjectBuild {
  DemoProject project;
  VFile folder{NewFolder()};
  std::unique_ptr<VBuilder> builder;

  // Tests with their own source pass it as members; otherwise the Sample unit gets kSample.
  explicit ProjectBuild(const VString& stringsMode, std::u16string_view members = kSample) {
    VUnitEntity* unit = project.AddUnit(u"Sample", members);
    // A unit that could not be added is left alone here.
    if (unit) {
      unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
      unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
    }
    // The output folder and strings mode are set before the builder exists, so it finds them
    // whenever it reads the profile.
    project.Attribute(AttrOutputDirectory)->SetValue(folder.GetPath());
    project.Attribute(AttrStringsMode)->SetValue(stringsMode);
    builder = std::make_unique<VBuilder>(&project.storage, u"Demo", &project.sink);
  }
  ~ProjectBuild() {
    // The builder is destroyed before the folder it writes to is deleted, rather than after this
    // body as member order would have it.
    builder.reset();
    folder.DeleteDirectory(1);
  }

  std::string Run() {
    // The passes run in this order and the first one not returning 1 stops the rest. The collected
    // messages then take the place of "ok", so a failed assertion shows what went wrong.
    if (builder->Init() != 1 || builder->Emit() != 1 || builder->Save() != 1)
      return ::testing::PrintToString(Messages(project.sink));
    return "ok";
  }

  // gcc's words on every C file of the output; "ok" when it had none.
  std::string Compile() {
    // The run-time headers and the generated ones are both needed, because generated sources
    // include files from each.
    return CompileAllC(builder->GetSrcDirectory().ToUtf8(), {KORVANE_RTE, builder->GetIncDirectory().ToUtf8()});
  }

  // The flag picks the folder: true for the source output, false for the headers. The name
  // includes its extension.
  std::string File(const VString& name, bool source) {
    return ReadText(source ? builder->GetSrcEmitterFile(name) : builder->GetIncEmitterFile(name));
  }
};

}  // namespace

TEST(ProjectCompile, EveryGeneratedFileCompilesWithPlainAndCompressedStrings) {
  // Each mode gets a fresh project, builder and folder, so nothing from the first run can satisfy
  // the second.
  for (const char16_t* mode : {u"Compressed", u"DirectAccess"}) {
    ProjectBuild build(mode);
    // Without a successful run there would be no files to read, so the test ends here.
    ASSERT_EQ(build.Run(), "ok") << VString(mode).ToUtf8();
    const std::string source = build.File(u"Sample.c", true);
    // Every kind of member reached the output.
    for (const char* part : {"KV_DEFINE_CLASS_VARIANTS( SampleGauge )", "KV_DEFINE_AUTOOBJECT( SampleMain",
                             "SampleGauge_Describe", "SampleGauge___Describe",
                             "return ((SampleGauge)_this)->_VMT->Update((SampleGauge)_this, aDelta, aName );", "SampleGaugeDark_Invalidate",
                             "static XInt32 SampleTwice",
                             "return ((SampleGaugeDark)_vthis)->_VMT->Tone((SampleGauge)_this, aLevel );", "KV_DECLARE_CONST( SampleGreeting )"})
      EXPECT_TRUE(Contains(source + build.File(u"Sample.h", false) + build.File(u"_SampleGauge.h", false), part))
            << part << "\n" << source;
    // Finding the parts proves little about syntax, so every C file is compiled as well.
    EXPECT_EQ(build.Compile(), "ok") << VString(mode).ToUtf8() << "\n" << source;
  }
}

namespace {

// "a op a op ... op a" with the given number of operands; lines of a
// method body end every few operands, an initial value is one line.
std::u16string Chain(std::u16string_view operand, std::u16string_view op, int operands, bool lines = false) {
  // Three operands "a" with "+" give "a + a + a", and one operand gives just "a".
  std::u16string text(operand);
  // An estimate that avoids repeated growth: 30,000 operands "a" with "+" need about 4 characters
  // each. Line breaks add a little more, and the string grows for them if it has to.
  text.reserve(operands * (operand.size() + op.size() + 2));
  for (int i = 1; i < operands; ++i) {
    // A break comes before operands 8, 16 and so on, counted from 0, so each line holds eight.
    text += lines && i % 8 == 0 ? u"\n      " : u" ";
    text += std::u16string(op) + u" " + std::u16string(operand);
  }
  return text;
}

}  // namespace

// Chains longer than the 32 operators that go into one temporary, in every
// place that code is written from: the temporaries are declared wherever
// they are used, and the depth a compiler recurses through stays bounded.
TEST(ProjectCompile, LongChainsCompileWhereverTheyStand) {
  // 40 operands have 39 operators, which is past the 32 that fit into one temporary, so each chain
  // of strings or points has to be split.
  const std::u16string strings = Chain(u"A", u"+", 40), points = Chain(u"P", u"+", 40),
                       conditions = Chain(u"N > 0", u"&&", 40);
  // Method bodies get far longer chains than the initial values, to test that nesting stays
  // bounded when the length grows.
  const int n = 30000;
  // Short chains stand in variables, properties, an embedded object, autoobject presets and
  // variants, the long ones in method bodies. M and D also read the multilingual Greeting, so
  // their chains have to be written in the __ReInit functions too, not only in __Init.
  const std::u16string members = uR"(
$output true
$multilingual true
class Chains : Core::Group
{
  var string A = "a";
  var point P = <1,2>;
  var int32 N = 1;
  var string S = )" + strings + uR"(;
  var point Q = )" + points + uR"(;
  var bool B = )" + conditions + uR"(;
  property string T = )" + strings + uR"(;
  var string M = Sample::Greeting + )" + strings + uR"(;
  object Core::View Inner
  {
    preset Point1 = )" + points + uR"(;
    preset Visible = )" + conditions + uR"(;
  }

  $output true
  method int32 Sum( arg int32 a )
  {
    return )" + Chain(u"a", u"+", n, true) + uR"(;
  }

  $output true
  method string Join( arg string a )
  {
    return )" + Chain(u"a", u"+", n, true) + uR"(;
  }

  $output true
  method bool All( arg int32 a )
  {
    return )" + Chain(u"a > 0", u"&&", n, true) + uR"(;
  }
}

$variant Dark
$multilingual true
vclass ChainsDark : Sample::Chains
{
  var string D = Sample::Greeting + )" + strings + uR"(;
}

$output true
const string Greeting =
(
  Default = "Hello";
  French = "Bonjour";
);

$output true
autoobject Sample::Chains Main
{
  preset S = )" + strings + uR"(;
  preset B = )" + conditions + uR"(;
}

$variant Dark
vautoobject MainDark : Sample::Main
{
  preset Q = )" + points + uR"(;
}
)";
  // The members are passed as a view, and the string behind it is declared earlier, so it outlives
  // the build.
  ProjectBuild build(u"DirectAccess", members);
  ASSERT_EQ(build.Run(), "ok");
  const std::string source = build.File(u"Sample.c", true);
  // Each of them declares the temporaries of its chains; a run of && needs none.
  for (const char* function : {"void SampleChains__Init(", "void SampleChains__ReInit(", "void SampleChainsDark__Init(",
                               "void SampleChainsDark__ReInit(", "void SampleMain__Init(", "void SampleMainDark__Init(",
                               "XInt32 SampleChains_Sum(", "XString SampleChains_Join("}) {
    // The search text includes the return type and the opening parenthesis, so it matches the
    // function's signature and not a mere use of its name.
    const size_t at = source.find(function);
    ASSERT_NE(at, std::string::npos) << function;
    // A closing brace in the first column ends the function, because braces inside a body are
    // indented. This keeps the check from finding temporaries declared by a later function.
    const std::string body = source.substr(at, source.find("\n}\n", at) - at);
    // The printed text is cut to 2,000 characters, as the bodies of Sum and Join hold 30,000
    // operands.
    EXPECT_TRUE(Contains(body, "/* List of temporarily used variables */")) << body.substr(0, 2000);
  }
  // The variant's re-initializer reaches its own member through _vthis.
  EXPECT_TRUE(Contains(source, "void SampleChainsDark__ReInit( SampleChains _this )\n{\n"
                               "  register SampleChainsDark _vthis = (SampleChainsDark)_this->_vthis;\n"));
  // These are the same folders that Compile passes to gcc, repeated here for the second compiler.
  const std::vector<std::string> includes{KORVANE_RTE, build.builder->GetIncDirectory().ToUtf8()};
  EXPECT_EQ(build.Compile(), "ok");
  // clang refuses brackets nested deeper than 256 by default, so it would reject a long chain
  // written as one nested expression. With -Wall -Werror any warning in the generated code fails
  // the test too.
  EXPECT_EQ(CompileAllC(build.builder->GetSrcDirectory().ToUtf8(), includes, "clang -fms-extensions -Wall -Werror"),
            "ok");
}
