// Variables, member access, assignments and operators in method bodies.
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "BodyTesting.h"
#include "ClassEmission.h"
#include "GccCheck.h"
#include "Expressions.h"
#include "VTemplates.h"

namespace {

// Source text of the unit Cases that the tests below translate. Shape sits two steps above its
// root: Middle is its direct super class and Base the one beyond, so inherited fields show up at
// both depths. Expected strings quote names, array sizes and constants from here, so a change to a
// member also changes the texts compared below. Items has 8 elements of int32, Bytes 10 of int8:
// the narrower type is what forces conversions after arithmetic.
constexpr std::u16string_view kUnit = uR"(
const int32 Limit =
(
  Default = 5;
);

const string Title =
(
  Default = "Title";
);

class Base
{
  var int32 Deep = 0;
  property int32 Size = 0;

  method void Show( arg int32 aValue )
  {
    trace aValue;
  }
}

class Middle : Cases::Base
{
  var int32 Level = 0;
}

class Holder
{
  object Core::View Inner;
}

class Shape : Cases::Middle
{
  array int32 Items[ 8 ];
  array int32 Grid[ 3,4 ];
  array int8 Bytes[ 10 ];
  var string Text = "";
  object Cases::Holder Outer;

  method void Take( arg Core::View aView )
  {
    trace aView;
  }

  method int32 Value()
  {
    return 1;
  }

  method Cases::Shape Make()
  {
    return this;
  }

  method void Arrays( arg int32 i, arg int32 j )
  {
    Items[ i ] = 1;
    Items[ 2 ] = j;
    Grid[ i, j ] = 0;
    Items[ j ] += 3;
    Bytes[ j ] += 1;
  }

  method void Constant( arg int32 j )
  {
    Items[ 2 ] = j;
  }

  method void Strings( arg string s )
  {
    Text = "";
    Text = s;
    var string t = s;
    t = s;
    trace t;
  }

  method void Shared( arg string s )
  {
    var string t = s;
    var string u = t;
    var string v = "";
    t[ 0 ] = 'x';
    u = t;
    v = u;
    trace u, v;
  }

  method int32 Referenced()
  {
    var ^int32 r = ^Size;
    r^ += 1;
    r^ = 5;
    return r^ += 1;
  }

  method int32 Constants()
  {
    trace Cases::Title;
    return Cases::Limit;
  }

  method void Members()
  {
    Deep = Level;
    Take( Outer.Inner );
    trace Outer.Inner;
  }

  method void Show( arg int32 aValue )
  {
    super( aValue + 1 );
  }

  method void Compound( arg int32 i )
  {
    var int8 b = 0;
    i += 2;
    b += 1;
    trace b;
  }

  method bool Same( arg Core::View aView, arg Core::Group aGroup )
  {
    return ( aView == aGroup ) && ( aGroup != aView ) && ( aView == aView );
  }

  method int32 Properties( arg int32 i )
  {
    Size += 1;
    i++;
    Size++;
    var int32 x = Size++;
    var int32 y = ( Size = Value());
    Make().Size++;
    return Size += x + y;
  }
}
)";

// Each test makes its own fixture, so terms, imports and numbered constants recorded by one test
// cannot show up in the expected text of another.
struct Fixture {
  BodyBuild build{kUnit};
};

// Every node of the tree's expressions, depth first.
void ForEachNode(VStatement* s, const std::function<void(VExpression*)>& visit) {
  // A std::function rather than auto, because the lambda has to call itself. A node is visited
  // before its scope and its arguments, and Next leads on through its siblings, so the callback
  // may change flags of the node it is given.
  std::function<void(VExpression*)> walk = [&](VExpression* e) {
    for (; e; e = e->Next) {
      visit(e);
      walk(e->Scope);
      walk(e->Arguments);
    }
  };
  // Next is followed by the loop and only the nested statements by recursion. Parts that a
  // statement lacks are null and end their loop at once, so no kind of statement needs a case of
  // its own.
  for (; s; s = s->Next) {
    for (VExpression* e : {s->Init, s->Condition, s->Expression, s->Declaration}) walk(e);
    for (VStatement* child : {s->True, s->False, s->Cases}) ForEachNode(child, visit);
  }
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". The part must not be empty, since an empty one matches at each position.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

// Five indices in this body are variable: one in each use of Items[ i ], Items[ j ] and Bytes[ j
// ], and two in Grid, where each dimension is checked against its own range, 3 and 4. The literal
// index 2 is written without a check. An int32 element takes += in place; the int8 one has to be
// converted back after the addition and so names its element twice.
TEST(Variables, IndexChecksAndTheirHelperOncePerFile) {
  Fixture f;
  const std::string body = f.build.Body(u"Cases::Shape", u"Arrays");
  EXPECT_TRUE(Contains(body, "_this->Items[ KvCheckIndex( i, 8 ) ] = 1;\n")) << body;
  EXPECT_TRUE(Contains(body, "_this->Items[ 2 ] = j;\n")) << body;
  EXPECT_TRUE(Contains(body, "_this->Grid[ KvCheckIndex( i, 3 ) ][ KvCheckIndex( j, 4 ) ] = 0;\n")) << body;
  EXPECT_TRUE(Contains(body, "_this->Items[ KvCheckIndex( j, 8 ) ] += 3;\n")) << body;
  // Read and written through one checked index in a temporary.
  EXPECT_TRUE(Contains(body, "( _tmpE0 = KvCheckIndex( j, 10 ), _this->Bytes[ _tmpE0 ] = (XInt8)( _this->Bytes[ _tmpE0 ] "
                             "+ 1 ));\n"))
      << body;
  // The translated body must have registered the helper before the flush, or the section read
  // below would have nothing to show.
  ASSERT_NE(f.build.emitter->GetTerm(VCheckIndexTerm::Key), nullptr);
  EXPECT_EQ(f.build.emitter->Flush(), 1);
  const std::string helpers = f.build.Section(VEmitter::secHelpers);
  // Five checked indices in the body, yet one definition in the helpers: the term is kept under
  // its key.
  EXPECT_EQ(Count(helpers, "#ifndef KV_DONT_CHECK_INDEX\n"), 1);
  // The macro carries the name of the function it calls. The C preprocessor does not expand a
  // macro again inside its own expansion, so the inner name reaches the four-argument function
  // with the file and line of the use.
  EXPECT_TRUE(Contains(helpers, "  #define KvCheckIndex( aIndex, aRange ) \\\n"
                                "    KvCheckIndex( aIndex, aRange, __FILE__, __LINE__ )\n#else\n"));
}

// The counterpart of the test above: index 2 lies within the 8 elements of Items, so neither the
// check nor the helper's term may appear. The whole body is compared, which also rules out stray
// declarations.
TEST(Variables, ConstantIndicesNeedNoHelper) {
  Fixture f;
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Constant"), "_this->Items[ 2 ] = j;\n");
  EXPECT_EQ(f.build.emitter->GetTerm(VCheckIndexTerm::Key), nullptr);
}

TEST(Variables, StringMembersAreSharedUnlessNullAndLocalsArePlain) {
  Fixture f;
  // The empty string is stored in the member as 0, without a call. The parameter is shared before
  // the member keeps it, while the local t takes it as it is: no character of t is assigned in
  // this method, unlike in Shared further down.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Strings"),
            "XString t;\n"
            "\n"
            "_this->Text = 0;\n"
            "_this->Text = KvShareString( s );\n"
            "t = s;\n"
            "t = s;\n"
            "KvTrace( \"%s\", t );\n");
}

// The verifier folds the int32 constant into its value; the string stays a constant.
TEST(Variables, StringConstantsAreLoadedByTheirCName) {
  Fixture f;
  // Limit has the default 5 and arrives as the literal in the return statement. Title keeps its C
  // name and is loaded through its address.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Constants"),
            "KvTrace( \"%s\", KvLoadString( &CasesTitle ));\nreturn 5;\n");
  // The body now names CasesTitle, so the emitter must have recorded an import for it; otherwise
  // the generated file would use an undeclared name.
  EXPECT_NE(f.build.emitter->GetImports()->Find(VPath(u"Cases::Title")), nullptr);
}

// Characters of t are assigned: whatever may share t's text takes a copy.
TEST(Variables, LocalStringsAreSharedAroundIndexAssignedLocals) {
  Fixture f;
  const std::string body = f.build.Body(u"Cases::Shape", u"Shared");
  EXPECT_TRUE(Contains(body, "XString t = KvShareString( s );\nXString u = KvShareString( t );\nXString v = 0;\n"))
      << body;
  // Between the declarations and these lines t[ 0 ] is assigned. The assignment from t therefore
  // shares again, while v = u stays plain, because neither u nor v has a character assigned.
  EXPECT_TRUE(Contains(body, "u = KvShareString( t );\nv = u;\n")) << body;
}

// The number after Super counts the steps up from Shape: Level belongs to Middle, one step up, and
// becomes Super1.Level; Deep belongs to Base, two steps up, and becomes Super2.Deep. An embedded
// object is passed by its address, also where the path leads through another embedded object.
TEST(MemberAccess, InheritedFieldsEmbeddedObjectsAndSuperCalls) {
  Fixture f;
  const std::string members = f.build.Body(u"Cases::Shape", u"Members");
  EXPECT_TRUE(Contains(members, "_this->Super2.Deep = _this->Super1.Level;\n")) << members;
  EXPECT_TRUE(Contains(members, "CasesShape__Take( _this, &_this->Outer.Inner );\n")) << members;
  EXPECT_TRUE(Contains(members, "KvTrace( \"%*\", &_this->Outer.Inner );\n")) << members;
  // Middle has no Show, so the super call goes on to the one in Base, and the object is cast to
  // the class where the method was found.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Show"), "CasesBase_Show((CasesBase)_this, aValue + 1 );\n");

  // The lookups behind the texts above, asked directly. The last argument of MethodCName says
  // where the search starts: 0 finds Show in Shape itself, 1 passes Shape over and ends at Base. A
  // name that is not found gives an empty string, which callers have to tell from a real name.
  VEntity* shape = f.build.Class(u"Cases::Shape");
  EXPECT_EQ(MemberName(shape, u"Deep"), u"Super2.Deep");
  EXPECT_EQ(MemberName(shape, u"Items"), u"Items");
  EXPECT_EQ(MemberName(shape, u"Nothing"), u"");
  EXPECT_EQ(MethodCName(shape, u"Show", 0), u"CasesShape_Show");
  EXPECT_EQ(MethodCName(shape, u"Show", 1), u"CasesBase_Show");
  EXPECT_EQ(MethodCName(shape, u"Invalidate", 0), u"");
}

TEST(MemberAccess, VariantMembersGoThroughTheVariantPointer) {
  Fixture f;
  // The returned text is dropped. The call is made for the translation state it leaves behind:
  // TranslateExpression below is given neither a builder nor a class and relies on that state.
  f.build.Body(u"Cases::Shape", u"Constant");
  VExpression node(tokVariable, VStringCursor());
  node.Name = u"Items";
  node.Cast = u"int32";
  node.VariantName = u"Cases::Shape";
  // With a fourth argument the same node is written as an assignment of that text, without a
  // semicolon, as the statement around it adds that.
  EXPECT_EQ(TranslateExpression(&node, 0, 0, u"5"), u"_vthis->Items = 5");
  // An empty variant name puts the access back on the object itself, so the name alone decides
  // between _vthis and _this.
  node.VariantName = VString();
  EXPECT_EQ(TranslateExpression(&node), u"_this->Items");
}

TEST(Assignments, InPlaceAndDecomposedCompoundForms) {
  Fixture f;
  int bytes = 0;
  const std::string body = f.build.Body(u"Cases::Shape", u"Compound", &bytes);
  EXPECT_TRUE(Contains(body, "i += 2;\n")) << body;
  // The conversion after the operator rules the in-place form out.
  EXPECT_TRUE(Contains(body, "b = (XInt8)( b + 1 );\n")) << body;
  // The size must at least cover the template of the compound addition, its weight taken times
  // four. The body holds more statements than this one, so only a lower bound is checked.
  EXPECT_GE(bytes, VTemplates::Table().GetWeight(u"=+(int32,int32)") * 4);
}

// A property has no storage that C could modify in place, so each form becomes a call of the
// getter, the setter or both. Where the statement's value is not used, the setter call stands
// alone; where it is used, a temporary carries the value out as the last operand of a comma
// expression.
TEST(Assignments, PropertiesIncrementsAndCallsAreEvaluatedOnce) {
  Fixture f;
  const std::string body = f.build.Body(u"Cases::Shape", u"Properties");
  EXPECT_TRUE(Contains(body, "CasesBase__OnSetSize( _this, CasesBase__OnGetSize( _this ) + 1 );\n")) << body;
  EXPECT_TRUE(Contains(body, "i++;\n")) << body;
  EXPECT_TRUE(Contains(body, "CasesBase__OnSetSize( _this, (XInt32)( CasesBase__OnGetSize( _this ) + 1 ));\n"))
      << body;
  // The postfix form yields the value from before the addition, so the temporary takes the
  // getter's result and the addition follows outside that assignment.
  EXPECT_TRUE(Contains(body, "x = ( CasesBase__OnSetSize( _this, (XInt32)(( _tmpE0 = CasesBase__OnGetSize( _this )) "
                             "+ 1 )), _tmpE0 );\n"))
      << body;
  // Value() may have side effects, so its result goes into the temporary first; setter and outer
  // assignment both read it from there.
  EXPECT_TRUE(Contains(body, "y = ( _tmpE0 = CasesShape__Value( _this ), CasesBase__OnSetSize( _this, _tmpE0 ), "
                             "_tmpE0 );\n"))
      << body;
  // Getter and setter both need the object, but Make() may run only once: its result goes into
  // _tmpO0, which both calls then use.
  EXPECT_EQ(Count(body, "CasesShape__Make( _this )"), 1) << body;
  EXPECT_TRUE(Contains(body, "( _tmpO0 = CasesShape__Make( _this ), CasesBase__OnSetSize( _tmpO0, (XInt32)( "
                             "CasesBase__OnGetSize( _tmpO0 ) + 1 )));\n"))
      << body;
  // Here the new value is wanted, unlike in the postfix form: the temporary takes the finished
  // sum, inside the setter's argument.
  EXPECT_TRUE(Contains(body, "return ( CasesBase__OnSetSize( _this, _tmpE0 = ( CasesBase__OnGetSize( _this ) + ( x "
                             "+ y ))), _tmpE0 );\n"))
      << body;
}

TEST(Assignments, ThroughAReferenceDiscardedAndUsed) {
  Fixture f;
  // A reference to a property is made from the object and its two accessors, so reads and writes
  // through r become calls too. The first two statements discard their value and need no
  // temporary; the return statement uses the new value and takes one.
  EXPECT_EQ(f.build.Body(u"Cases::Shape", u"Referenced"),
            "XRef r = KvNewRef( _this, CasesBase__OnGetSize, CasesBase__OnSetSize );\n"
            "\n"
            "KvOnSetInt32( r, KvOnGetInt32( r ) + 1 );\n"
            "KvOnSetInt32( r, 5 );\n"
            "return ( KvOnSetInt32( r, _tmpE0 = ( KvOnGetInt32( r ) + 1 )), _tmpE0 );\n");
}

TEST(Assignments, DirectAccessorsCastTheObjectToTheirClass) {
  Fixture f;
  VStatement* tree = f.build.Tree(u"Cases::Shape", u"Properties");
  // Marks the property nodes before the rewriting, so that the forms derived from them are built
  // from marked nodes. With these bits set the accessors are called by names with a single
  // underscore, which take an object of their own class and hence need the cast to CasesBase.
  ForEachNode(tree, [](VExpression* e) {
    if (e->Token == tokProperty) e->Flags |= 0x600u;
  });
  // The rewriting gets the address of the pointer, because it may put another node in the place of
  // the root.
  RewriteForCodeGeneration(&tree);
  // The fixture still holds the root from before the rewriting. It is released rather than
  // deleted, since the rewritten tree may contain it or have disposed of it already; reset then
  // makes the fixture the owner of the new root.
  f.build.trees.back().release();
  f.build.trees.back().reset(tree);
  const std::string body = f.build.Text(u"Cases::Shape", tree);
  EXPECT_TRUE(Contains(body, "CasesBase_OnSetSize((CasesBase)_this, CasesBase_OnGetSize((CasesBase)_this ) + 1 );\n"))
      << body;
  EXPECT_TRUE(Contains(body, "( _tmpO0 = CasesShape__Make( _this ), CasesBase_OnSetSize((CasesBase)_tmpO0, "
                             "(XInt32)( CasesBase_OnGetSize((CasesBase)_tmpO0 ) + 1 )));\n"))
      << body;
}

TEST(Operators, ParenthesisingAndSetCasts) {
  // Brackets are added only for an operator outside of quotes and inner brackets. The arrow in
  // a->b is no subtraction, a leading minus binds tightly enough, and the plus in f(a + b) is
  // already enclosed by the call.
  const struct {
    const char16_t* operand;
    const char16_t* result;
  } cases[] = {{u"-x", u"-x"}, {u"a->b", u"a->b"}, {u"a->b + c", u"( a->b + c )"}, {u"'-'", u"'-'"}, {u"f(a + b)", u"f(a + b)"}};
  for (const auto& c : cases) EXPECT_EQ(ParenthesizeOperand(c.operand), VString(c.result)) << VString(c.operand).ToUtf8();

  Fixture f;
  f.build.Body(u"Cases::Shape", u"Constant");
  // One operand serves three casts in turn. The unique_ptr stays its owner during the first two.
  auto operand = std::make_unique<VExpression>(tokLocalVariable, VStringCursor());
  operand->Name = u"flags";
  operand->Cast = u"set";
  for (VToken token : {tokSetToInt64Cast, tokSetToInt32Cast}) {
    VExpression cast(token, VStringCursor());
    cast.Arguments = operand.get();
    EXPECT_EQ(TranslateExpression(&cast), u"(XInt32)flags");
    // Detached before the cast goes out of scope, so that destroying the cast does not take along
    // the operand that the next round needs.
    cast.Arguments = nullptr;
  }
  VExpression unsignedCast(tokSetToUInt64Cast, VStringCursor());
  // The last cast takes the operand over for good, so nothing is detached after this one.
  unsignedCast.Arguments = operand.release();
  EXPECT_EQ(TranslateExpression(&unsignedCast), u"flags");
}

// The run-time's C types of two classes differ: one side is cast so that the
// compiler sees pointers of one type.
TEST(Operators, ObjectsOfTwoClassesCompareAsOneType) {
  Fixture f;
  const std::string body = f.build.Body(u"Cases::Shape", u"Same");
  // The cast sits on aGroup whichever side it stands on, and two operands of one class get none.
  // The count of zero at the end makes sure that aView is not cast the other way.
  EXPECT_NE(body.find("aView == (CoreView)aGroup"), std::string::npos) << body;
  EXPECT_NE(body.find("(CoreView)aGroup != aView"), std::string::npos) << body;
  EXPECT_NE(body.find("aView == aView"), std::string::npos) << body;
  EXPECT_EQ(Count(body, "(CoreGroup)"), 0) << body;
}

TEST(MemberAccess, AVariantsSuperCallReachesTheMovedImplementation) {
  Fixture f;
  f.build.Body(u"Cases::Shape", u"Constant");
  // A hand-made variant of Shape, since the unit declares none. Making it the entity of the
  // current translation is what makes the super call below count as coming from a variant.
  VEntity variant(u"Bright", IdVCLA);
  variant.Add(new VAttribute(AttrVariantOf, u"Cases::Shape"), nullptr);
  Translation().Entity = &variant;
  VExpression call(tokSuper, VStringCursor());
  call.Name = u"Show";
  call.Arguments = new VExpression(tokValue, VStringCursor());
  call.Arguments->Cast = u"int32";
  call.Arguments->Value = u"5";
  // Called from a variant, super means the class it varies, not that class's own super class: the
  // call goes to Shape's implementation, under a name with three underscores.
  EXPECT_EQ(TranslateExpression(&call), u"CasesShape___Show((CasesShape)_this, 5 )");
  // A switch stub passes the search on to the super class.
  VEntity* show = dynamic_cast<VEntity*>(f.build.Class(u"Cases::Shape")->Find(u"Show"));
  ASSERT_NE(show, nullptr);
  // The bit is added to the flags already there, so only this one difference separates the two
  // translations of the same call node.
  show->SetEnvFlags(show->GetEnvFlags() | 0x2000u);
  EXPECT_EQ(TranslateExpression(&call), u"CasesBase_Show((CasesBase)_this, 5 )");
}

// Synthesized initialisation: each member is assigned its value in place.
TEST(Assignments, InitStatementsAssignTheirMember) {
  Fixture f;
  // Builds a typed leaf on the heap; the statement it is later hung into takes it over.
  auto node = [](VToken token, const char16_t* name, const char16_t* type, const char16_t* value = u"") {
    auto* e = new VExpression(token, VStringCursor());
    e->Name = name;
    e->Cast = type;
    e->Value = value;
    return e;
  };
  const struct {
    VExpression* member;
    VExpression* value;
    const char* text;
  } cases[] = {
      {node(tokVariable, u"Deep", u"int32"), node(tokValue, u"", u"int32", u"5"), "_this->Super2.Deep = 5;\n"},
      {node(tokVariable, u"Text", u"string"), node(tokValue, u"", u"string", u"\"abc\""),
       "_this->Text = KvShareString( KvLoadString( &_Const0000 ));\n"},
      {node(tokProperty, u"Size", u"int32"), node(tokValue, u"", u"int32", u"3"),
       "CasesBase__OnSetSize( _this, 3 );\n"},
  };
  // The member is the statement's expression and the value follows it as Next. The three cases
  // take different paths: a field two classes up is assigned directly, a string literal becomes
  // the file's first numbered constant, which is loaded and shared, and a property goes through
  // its setter.
  for (const auto& c : cases) {
    VStatement init(tokInit, VStringCursor());
    init.Expression = c.member;
    c.member->Next = c.value;
    EXPECT_EQ(f.build.Text(u"Cases::Shape", &init), c.text);
  }
}

// A flat chain as the parser leaves it, leaning left: the operator of step i
// (from the innermost) over the operands 0 .. n, by default locals o0 .. on
// of the type.
std::unique_ptr<VExpression> Chain(const std::vector<std::u16string>& keys, const char16_t* type,
                                   const std::function<VExpression*(size_t)>& operand = {}) {
  // Operand i is o followed by i, so that the expected texts can name each one by its place.
  auto local = [&](size_t i) {
    auto* e = new VExpression(tokLocalVariable, VStringCursor());
    e->Name = VString(u"o") + VString::Int(static_cast<int>(i));
    e->Cast = type;
    return e;
  };
  // Each round wraps what is there so far as the first argument of a new step and hangs the next
  // operand behind it, so n keys take n + 1 operands. The keys plus and minus give minus( plus(
  // o0, o1 ), o2 ). The returned root is the last step and owns the whole chain.
  VExpression* chain = operand ? operand(0) : local(0);
  for (size_t i = 0; i < keys.size(); ++i) {
    // Runs of && and || have node types of their own; the other keys, comparisons included, make
    // binary operators that are told apart by the key in Name.
    const bool logic = keys[i].rfind(u"&&", 0) == 0 || keys[i].rfind(u"||", 0) == 0;
    auto* step = new VExpression(logic ? (keys[i][0] == u'&' ? tokLogicAndOperator : tokLogicOrOperator)
                                       : tokBinaryOperator,
                                 VStringCursor());
    step->Name = VString(keys[i].data(), static_cast<int>(keys[i].size()));
    step->Cast = type;
    step->Arguments = chain;
    chain->Next = operand ? operand(i + 1) : local(i + 1);
    chain = step;
  }
  return std::unique_ptr<VExpression>(chain);
}

std::string Operands(int from, int to, const std::string& op) {
  // Both ends are included: 0 to 2 with "+" gives o0 + o1 + o2, and equal ends give that single
  // operand.
  std::string text = "o" + std::to_string(from);
  for (int i = from + 1; i <= to; ++i) text += " " + op + " o" + std::to_string(i);
  return text;
}

// Short chains keep one bracket pair per operand. A long one goes in parts
// of 32 operators, each part's value into one temporary that the next part
// starts from, and each part without the brackets C does not need; the parts
// are bracketed 32 at a time, so that neither operators nor commas nest
// deeper than that. A long run of && or || is bracketed 32 operands at a
// time instead, without a temporary.
TEST(Operators, LongChainsGoInPartsThroughOneTemporary) {
  Fixture f;
  f.build.Body(u"Cases::Shape", u"Constant");
  // The chains are translated outside of a method's body, so the code they are counted for has to
  // be opened here. DoneCodeMetric at the end closes it again.
  f.build.builder->InitCodeMetric(u"Cases::Shape.Chains", u"Class");
  const std::u16string plus = u"+(int32,int32)", minus = u"-(int32,int32)", times = u"*(int32,int32)",
                       rest = u"%(int32,int32)", less = u"<(int32,int32)", both = u"&&(bool,bool)",
                       same = u"==(bool,bool)";
  // With 40 equal operators a chain splits into a part of 32, with operands 0 to 32, and a rest of
  // 8, with operands 33 to 40. 1056 is 33 times 32, one full part more than a single bracket
  // holds.
  std::vector<std::u16string> added(40, plus), mixed(40, minus), remainders(40, rest), many(1056, plus),
      conditions(40, both), compared(40, both);
  // Two additions, then a multiplication of their sum: the brackets around o0 + o1 + o2 must
  // survive, while the subtractions after the product need none.
  mixed[0] = mixed[1] = plus;
  mixed[2] = times;
  added.push_back(less);
  compared.insert(compared.begin(), less);
  compared.push_back(same);
  // 33 parts: the first 32 in one bracket, the last in another.
  std::string parts = "( ( _tmpE0 = " + Operands(0, 32, "+");
  // Each later part covers 32 operands: 33 to 64, then 65 to 96, and so on. The one from 1025 is
  // the 33rd and opens the second bracket.
  for (int from = 33; from < 1056; from += 32)
    parts += (from == 1025 ? " ), ( _tmpE0 + " : ", _tmpE0 = _tmpE0 + ") + Operands(from, from + 31, "+");
  const struct {
    std::vector<std::u16string> keys;
    const char16_t* type;
    std::string text;
  } cases[] = {
      {{plus, minus, times}, u"int32", "(( o0 + o1 ) - o2 ) * o3"},
      {added, u"int32",
       "( _tmpE0 = " + Operands(0, 32, "+") + ", ( _tmpE0 + " + Operands(33, 40, "+") + " ) < o41 )"},
      {mixed, u"int32",
       "( _tmpE0 = ( o0 + o1 + o2 ) * o3 - " + Operands(4, 32, "-") + ", _tmpE0 - " + Operands(33, 40, "-") + " )"},
      {remainders, u"int32", "( _tmpE0 = " + Operands(0, 32, "%") + ", _tmpE0 % " + Operands(33, 40, "%") + " )"},
      {many, u"int32", parts + " ) )"},
      {conditions, u"bool", "( " + Operands(0, 31, "&&") + " ) && ( " + Operands(32, 40, "&&") + " )"},
      // The comparison before the run is its first operand; the run's value
      // goes into a temporary as a part's does.
      {compared, u"bool",
       "( _tmpN0 = (( o0 < o1 ) && " + Operands(2, 32, "&&") + " ) && ( " + Operands(33, 41, "&&") +
           " ), _tmpN0 == o42 )"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateExpression(Chain(c.keys, c.type).get()).ToUtf8(), c.text);
  // Templates that call the run-time nest as they do in short chains.
  const std::vector<std::u16string> concatenations(70, u"+(string,string)");
  // 70 operators make parts of 32, 32 and 6. The second part therefore starts with 32 nested calls
  // around the temporary and o33, the last with 6 around the temporary and o65.
  const std::string joined = TranslateExpression(Chain(concatenations, u"string").get()).ToUtf8();
  // The prefix for the type is asked for instead of spelled out, so this check follows the naming
  // of string temporaries.
  const std::string temporary = TemporaryPrefix(u"string").ToUtf8() + "0";
  EXPECT_EQ(joined.rfind("( " + temporary + " = KvConcatString( KvConcatString(", 0), 0u) << joined;
  const std::string resumed = "), " + temporary + " = KvConcatString( KvConcatString( KvConcatString( "
                              "KvConcatString( KvConcatString( KvConcatString( KvConcatString( KvConcatString( "
                              "KvConcatString( KvConcatString( KvConcatString( KvConcatString( KvConcatString( "
                              "KvConcatString( KvConcatString( KvConcatString( KvConcatString( KvConcatString( "
                              "KvConcatString( KvConcatString( KvConcatString( KvConcatString( KvConcatString( "
                              "KvConcatString( KvConcatString( KvConcatString( KvConcatString( KvConcatString( "
                              "KvConcatString( KvConcatString( KvConcatString( KvConcatString( " +
                              temporary + ", o33 ), o34 )";
  EXPECT_NE(joined.find(resumed), std::string::npos) << joined;
  EXPECT_NE(joined.find("), KvConcatString( KvConcatString( KvConcatString( KvConcatString( KvConcatString( "
                        "KvConcatString( " + temporary + ", o65 ), o66 )"),
            std::string::npos)
      << joined;
  f.build.builder->DoneCodeMetric();
}

// FNV-1a over the text's UTF-8: a long text checked byte for byte.
uint64_t Digest(const std::string& text) {
  // The bytes are read as unsigned, because a signed char above 0x7f would be sign extended and
  // change the upper bits of the hash. The arithmetic wraps modulo 2^64, which unsigned types
  // define.
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Long chains of every layout keep the text and code size they were first
// written with: runs of && and || over one and two levels of brackets,
// operands that start or end with a bracket or are empty, a comparison that
// starts a run, runs that follow runs, a chain nested in the first part of
// another (its temporary is made first), parts by the templates, and more
// than 1024 parts.
TEST(Operators, LongChainsKeepTheirText) {
  Fixture f;
  f.build.Body(u"Cases::Shape", u"Constant");
  f.build.builder->InitCodeMetric(u"Cases::Shape.Chains", u"Class");
  const std::u16string plus = u"+(int32,int32)", times = u"*(int32,int32)", less = u"<(int32,int32)",
                       both = u"&&(bool,bool)", either = u"||(bool,bool)", same = u"==(bool,bool)";
  // Operands cycle through five shapes by their index, so bracketed, empty and comparison texts
  // land on different places within the parts. The type is captured by value, as the inner lambda
  // is used after the outer one has returned.
  auto native = [](const char16_t* type) {
    return [type](size_t i) {
      static const char* const shapes[] = {"(v)", "", "a[ 1 ]", "x > 0", "f( 2 )"};
      auto* e = new VExpression(tokNativeExpression, VStringCursor());
      e->Value = VString::FromUtf8(shapes[i % 5]);
      e->Cast = type;
      return e;
    };
  };
  auto run = [](size_t n, const std::u16string& key) { return std::vector<std::u16string>(n, key); };
  auto joined = [](std::initializer_list<std::vector<std::u16string>> runs) {
    std::vector<std::u16string> keys;
    for (const auto& r : runs) keys.insert(keys.end(), r.begin(), r.end());
    return keys;
  };
  // Operand 3 is a whole chain of 40 operators. It lies in the first part of the outer chain, so
  // both chains need a temporary while that part is being written.
  auto nested = [&](size_t i) -> VExpression* {
    if (i == 3) return Chain(run(40, plus), u"int32").release();
    auto* e = new VExpression(tokLocalVariable, VStringCursor());
    e->Name = VString(u"o") + VString::Int(static_cast<int>(i));
    e->Cast = u"int32";
    return e;
  };
  std::vector<std::u16string> compared = run(40, plus);
  // Step 20 lies within the first part of 32 operators, so a step of another kind interrupts the
  // run of additions there.
  compared[20] = u"==(object,object)";
  // Sizes can be checked by hand: a local operand and an operator here count 4 bytes each, a
  // string concatenation 8, a native operand nothing. 33 additions over 34 locals give 67 times 4,
  // or 268. The last chain has 33000 operators, which makes 1032 parts.
  const struct {
    std::unique_ptr<VExpression> chain;
    size_t length;
    uint64_t digest;
    int bytes;
  } cases[] = {
      {Chain(run(33, both), u"bool"), 232, 7394016481976863928u, 268},
      {Chain(run(33, plus), u"int32"), 212, 3133077338868308851u, 268},
      {Chain(run(1100, both), u"bool", native(u"bool")), 9785, 3417492301965820867u, 4400},
      {Chain(run(1100, either), u"bool"), 8939, 645473748425993331u, 8804},
      {Chain(joined({run(40, plus), {less}, run(50, both), run(45, either), {same}, run(70, both), run(20, times)}),
             u"bool", native(u"bool")),
       2036, 13487393066491385684u, 908},
      {Chain(run(40, plus), u"int32", nested), 506, 1663942754499481571u, 644},
      {Chain(run(70, u"+(string,string)"), u"string"), 1641, 11161456795251742935u, 844},
      {Chain(compared, u"int32"), 349, 10233802609957662008u, 324},
      {Chain(run(33000, plus), u"int32"), 303567, 14409490757265769979u, 264004},
  };
  VCodeMetrics* metrics = f.build.builder->GetCodeMetrics();
  for (const auto& c : cases) {
    // The metric keeps adding up over the cases, so the size of one chain is the difference
    // between before and after.
    const int before = metrics->GetCurrent()->GetCodeSize();
    const std::string text = TranslateExpression(c.chain.get()).ToUtf8();
    // The length is compared besides the digest because it tells how far off a text is; the digest
    // alone only says that it differs.
    EXPECT_EQ(text.size(), c.length) << &c - cases << ": " << text.substr(0, 2000);
    EXPECT_EQ(Digest(text), c.digest) << &c - cases;
    EXPECT_EQ(metrics->GetCurrent()->GetCodeSize() - before, c.bytes) << &c - cases;
  }
  f.build.builder->DoneCodeMetric();
}

// The parts keep the order of the operands and the short cut of && and ||,
// and a float chain rounds at every step as one left to right does: the
// functions, their temporaries declared by the generator, compiled and run.
TEST(Operators, LongChainsComputeWhatOneStepAfterTheOtherDoes) {
  Fixture f;
  f.build.Body(u"Cases::Shape", u"Constant");
  f.build.builder->InitCodeMetric(u"Cases::Shape.Chains", u"Class");
  // Native operands: C text that calls the program's own functions.
  auto native = [](const char16_t* type, std::string (*text)(size_t)) {
    return [type, text](size_t i) {
      auto* e = new VExpression(tokNativeExpression, VStringCursor());
      e->Value = VString::FromUtf8(text(i));
      e->Cast = type;
      return e;
    };
  };
  // Operand 0 is the parameter o and the others are one second name, so a function with two
  // parameters can drive a chain of 300 operands.
  auto local = [](const char16_t* name, const char16_t* type) {
    return [name, type](size_t i) {
      auto* e = new VExpression(tokLocalVariable, VStringCursor());
      e->Name = i ? name : u"o";
      e->Cast = type;
      return e;
    };
  };
  std::vector<std::u16string> alternating(299, u"+(int32,int32)");
  // Even steps multiply and odd ones add, strictly from left to right: ((( o * p ) + p ) * p ) and
  // so on. Plain C precedence would give another value, so the brackets are put to the test.
  for (size_t i = 0; i < alternating.size(); i += 2) alternating[i] = u"*(int32,int32)";
  // Runs of 40 && joined by ||: temporaries between the runs.
  std::vector<std::u16string> logic(491, u"&&(bool,bool)");
  // The 11 || at 40, 81 up to 450 separate 12 runs of 40 &&. As the chain leans left, an && after
  // an || applies to the whole result so far, not just to the operand before it.
  for (size_t i = 40; i < logic.size(); i += 41) logic[i] = u"||(bool,bool)";
  const struct {
    std::unique_ptr<VExpression> chain;
    const char* head;
  } functions[] = {
      // True up to operand 1000, then false; false up to operand 700, then true.
      {Chain(std::vector<std::u16string>(1099, u"&&(bool,bool)"), u"bool",
             native(u"bool", [](size_t i) { return "Visit( " + std::to_string(i) + (i != 1000 ? ", 1 )" : ", 0 )"); })),
       "XBool All( void )"},
      {Chain(std::vector<std::u16string>(1099, u"||(bool,bool)"), u"bool",
             native(u"bool", [](size_t i) { return "Visit( " + std::to_string(i) + (i == 700 ? ", 1 )" : ", 0 )"); })),
       "XBool Any( void )"},
      {Chain(logic, u"bool",
             native(u"bool", [](size_t i) { return "Visit( " + std::to_string(i) + (i % 13 ? ", 1 )" : ", 0 )"); })),
       "XBool Both( void )"},
      {Chain(std::vector<std::u16string>(299, u"+(float,float)"), u"float", local(u"p", u"float")),
       "XFloat Drift( XFloat o, XFloat p )"},
      {Chain(std::vector<std::u16string>(299, u"*(float,float)"), u"float", local(u"p", u"float")),
       "XFloat Scale( XFloat o, XFloat p )"},
      {Chain(alternating, u"int32", local(u"p", u"int32")), "XInt32 Mixed( XInt32 o, XInt32 p )"},
      {Chain(std::vector<std::u16string>(299, u"+(string,string)"), u"string",
             native(u"string", [](size_t i) { return "Digit( " + std::to_string(i % 10) + " )"; })),
       "XString Join( void )"},
  };
  VMemoryStream stream;
  VGenerator out(&stream, 1000);
  // Visit notes the index of each operand in the order of evaluation, so the program can report
  // which operands ran and when. The longest chain has 1100 operands, and main sets visits back to
  // 0 between the functions, so 2000 entries suffice.
  out.Put(u"#include <stdio.h>\n#include <stdlib.h>\n#include \"kvrte.h\"\n\nstatic int order[2000], visits;\n\n"
          u"static XBool Visit( int at, int result )\n{\n  order[visits++] = at;\n  return result;\n}\n\n"
          u"static XString Digit( int digit )\n{\n  XString text = calloc( 2, sizeof( XChar ));\n"
          u"  text[0] = (XChar)( '0' + digit );\n  return text;\n}\n\n"
          u"XString KvConcatString( XString aString1, XString aString2 )\n{\n"
          u"  int n = 0, m = 0;\n  while ( aString1[n] ) n++;\n  while ( aString2[m] ) m++;\n"
          u"  XString text = calloc( n + m + 1, sizeof( XChar ));\n"
          u"  for ( int i = 0; i < n + m; i++ ) text[i] = i < n ? aString1[i] : aString2[i - n];\n"
          u"  return text;\n}\n");
  for (const auto& function : functions) {
    out.Put(VString::FromUtf8(std::string("\n") + function.head + "\n{\n"));
    out.Indent(2);
    VStatement body(tokReturnStatement, VStringCursor());
    body.Expression = function.chain.get();
    {
      // One list of temporaries per function, in a block of its own: it is finished before the
      // closing brace of the C function is written.
      XTemporaries temporaries(f.build.builder.get(), &out);
      TranslateMethodBody(f.build.builder.get(), f.build.emitter, &out, f.build.Class(u"Cases::Shape"), &body,
                          u"Cases", temporaries.List());
    }
    // The chain belongs to the table of functions. Without this the statement would delete it as
    // well when it goes out of scope.
    body.Expression = nullptr;
    out.Indent(-2);
    out.Put(u"}\n");
  }
  // Left to right, 2^24 + 1 rounds back to 2^24 at every step.
  out.Put(u"\nint main( void )\n{\n"
          u"  int all = All(), allVisits = visits, allLast = order[visits - 1];\n"
          u"  visits = 0;\n"
          u"  int any = Any(), anyVisits = visits, anyLast = order[visits - 1], sum = 0;\n"
          u"  visits = 0;\n"
          u"  int both = Both();\n"
          u"  for ( int i = 0; i < visits; i++ ) sum += ( i + 1 ) * order[i];\n"
          u"  printf( \"%d %d %d %d %d %d %d %d %d \",\n"
          u"          all, allVisits, allLast, any, anyVisits, anyLast, both, visits, sum );\n"
          u"  printf( \"%.1f %.9g %d\\n\",\n"
          u"          Drift( 16777216.0f, 1.0f ), Scale( 3.0f, 1.01f ), Mixed( 1, -1 ) );\n"
          u"  for ( XString digits = Join(); *digits; digits++ ) putchar( *digits );\n"
          u"  return 0;\n}\n");
  f.build.builder->DoneCodeMetric();
  // The generator writes UTF-16, and the stream's size counts bytes, hence the division by 2.
  auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
  const std::string c = VString(units, units + stream.GetSize() / 2).ToUtf8();
  // Volatile forces each product to be stored as a float, so the expected value is rounded at
  // every one of the 299 steps and is not kept in higher precision in between.
  volatile float scale = 3.0f;
  for (int i = 0; i < 299; ++i) scale = scale * 1.01f;
  int mixed = 1;
  // The same steps with p = -1: multiplying negates and adding subtracts 1. From 1 the values run
  // -1, -2, 2, 1 and repeat, so after 299 steps the result is 2.
  for (size_t i = 0; i < alternating.size(); ++i) mixed = i % 2 ? mixed - 1 : -mixed;
  // Operand i of Both is false when i is a multiple of 13; an operand whose
  // step cannot change the value is not evaluated.
  bool both = false;  // operand 0
  // Operand 0 is evaluated in any case, hence one visit from the start; its share of the sum is 1
  // times 0.
  int visits = 1, sum = 0;
  for (size_t i = 1; i <= logic.size(); ++i) {
    // True before || or false before && settles the step, so its operand is skipped and counts
    // neither as a visit nor in the sum.
    if (both == (logic[i - 1][0] == u'|')) continue;
    both = i % 13 != 0;
    // Weighting each index by its position makes the sum depend on the order as well: two operands
    // swapped keep the count of visits but change this number.
    sum += static_cast<int>(++visits * i);
  }
  char expected[160];
  // The && chain stops at the false operand 1000 after 1001 visits, the || chain at the true
  // operand 700 after 701. Drift stays at 16777216.0, since adding 1 is lost at each step; adding
  // up the ones first would give a larger number.
  std::snprintf(expected, sizeof expected, "0 1001 1000 1 701 700 %d %d %d 16777216.0 %.9g %d\n", both, visits, sum,
                static_cast<double>(scale), mixed);
  std::string digits;
  // 299 concatenations join 300 digits, so the program ends its output with 0 to 9 repeated 30
  // times.
  for (int i = 0; i < 300; ++i) digits += static_cast<char>('0' + i % 10);

  const VFile folder = NewFolder();
  const std::string path = folder.ToHost() + "/chains.c", program = folder.ToHost() + "/chains";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before a compiler reads it.
  std::ofstream(path) << c;
  EXPECT_EQ(CompileAllC(folder.ToHost(), {KORVANE_RTE}, "clang -Wall -Werror"), "ok") << c.substr(0, 3000);
  // The program brings the one run-time function it calls.
  const std::string build = "gcc -std=gnu11 -fms-extensions -Wall -Werror -Wno-unused-function -I'" KORVANE_RTE
                            "' -o '" + program + "' '" + path + "' 2>&1 && '" + program + "'";
  std::string output;
  // If the pipe cannot be opened, the output stays empty and the comparison fails, so no check of
  // its own is needed.
  if (FILE* pipe = popen(build.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  EXPECT_EQ(output, expected + digits);
  // Deleting is done through a copy, because the folder itself is const.
  VFile(folder).DeleteDirectory(1);
}

// The structures stand in for the class headers, with the super class parts
// as the class emission lays them out.
TEST(Assignments, TranslatedBodiesCompile) {
  Fixture f;
  // The union in CasesShape_ lets the generated names reach both super classes at one address:
  // CasesMiddle_ starts with its CasesBase_, so Super2.Deep and Super1.Super1.Deep are the same
  // field. The text of the index check is put in front because Arrays calls it.
  std::string c = "#include \"kvrte.h\"\n" + VCheckIndexTerm::Text.ToUtf8() +
                  "struct CoreView_ { XInt32 Bounds; };\n"
                  "typedef struct CoreView_* CoreView;\n"
                  "struct CasesHolder_ { struct CoreView_ Inner; };\n"
                  "struct CasesBase_ { XInt32 Deep; XInt32 Size; };\n"
                  "typedef struct CasesBase_* CasesBase;\n"
                  "struct CasesMiddle_ { struct CasesBase_ Super1; XInt32 Level; };\n"
                  "typedef struct CasesShape_* CasesShape;\n"
                  "struct CasesShape_ { union { struct CasesMiddle_ Super1; struct CasesBase_ Super2; };\n"
                  "  XInt32 Items[8]; XInt32 Grid[3][4]; XInt8 Bytes[10]; XString Text; struct CasesHolder_ Outer; };\n"
                  "void CasesShape__Take( void* _this, CoreView aView );\n"
                  "XInt32 CasesShape__Value( void* _this );\n"
                  "CasesShape CasesShape__Make( void* _this );\n"
                  "XInt32 CasesBase__OnGetSize( void* _this );\n"
                  "void CasesBase__OnSetSize( void* _this, XInt32 aValue );\n"
                  "void CasesBase_Show( CasesBase _this, XInt32 aValue );\n";
  // The heads are written by hand: parameter names and types have to match the methods in the
  // unit, as the translated bodies use these names.
  const struct {
    const char16_t* method;
    const char* head;
  } methods[] = {
      {u"Arrays", "void Arrays( CasesShape _this, XInt32 i, XInt32 j )"},
      {u"Strings", "void Strings( CasesShape _this, XString s )"},
      {u"Members", "void Members( CasesShape _this )"},
      {u"Show", "void Show( CasesShape _this, XInt32 aValue )"},
      {u"Compound", "void Compound( CasesShape _this, XInt32 i )"},
      {u"Properties", "XInt32 Properties( CasesShape _this, XInt32 i )"},
      {u"Referenced", "XInt32 Referenced( CasesShape _this )"},
  };
  // The functions go into one source and are compiled together, so a failure prints the whole
  // text.
  for (const auto& m : methods) c += f.build.Function(u"Cases::Shape", m.method, m.head);
  EXPECT_EQ(CompileC(c), 0) << c;
}
