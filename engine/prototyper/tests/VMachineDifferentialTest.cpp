// Method bodies of every kind run through the interpreter; their results,
// messages, traces and debugger stops are compared with a stored transcript,
// so that a change inside the machine cannot change what the user sees.
// KORVANE_WRITE_EXPECTED=1 writes the transcript anew instead of comparing.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "MachineTesting.h"

namespace {

// A program is one entry of the transcript. Its text and its place in the table both show in the
// stored file, so adding, moving or changing one means writing the transcript anew.
struct Program {
  // Heads the program's section in the transcript. The stepped pass also picks its programs by
  // this name, so a renamed one silently drops out of that pass.
  const char* name;
  // Null stands for a method without a return value.
  const char16_t* type;
  // The line breaks separate the statements and also decide the line numbers in messages and
  // stops, so joining two lines changes the transcript.
  const char16_t* body;
};

// Each program runs as Core::View.<name> on the view.
const Program kPrograms[] = {
    // Operators of every family, results shown as the trace prints them.
    {"int32", nullptr,
     u"var int32 a = 2147483647;\nvar int32 b = -7;\n"
     u"trace a + 1, a - -1, a * 2, b / 2, b % 3, b >> 1, b << 3, b & 12, b | 1, b ^ 5, -b, ~b, +b;"},
    {"int32 compare", nullptr,
     u"var int32 a = 3;\nvar int32 b = -3;\ntrace a < b, a > b, a <= 3, a >= 4, a == 3, a != 3, !( a == b );"},
    {"mixed widths", nullptr,
     u"var uint32 u = 4294967295;\nvar int64 l = 9223372036854775807;\nvar uint64 w = 18446744073709551615;\n"
     u"var int32 i = -1;\nvar int8 c = 127;\nvar uint8 d = 255;\nvar int16 h = -32768;\n"
     u"trace u + 1, u + i, i + u, l + 1, w + 1, w * 2, l / i, u % 7, i < u, c + 1, d + 1, -d, h - 1, ~d, "
     u"u >> 4, w >> 63, l << 1;"},
    {"division by zero", u"int32", u"var int32 a = 1;\nvar int32 b = 0;\nreturn a / b;"},
    {"modulo by zero", u"int64", u"var int64 a = 1;\nvar int64 b = 0;\nreturn a % b;"},
    {"float", nullptr,
     u"var float f = 1.5;\nvar float g = -0.25;\nvar int32 i = 3;\n"
     u"trace f + g, f - g, f * g, f / g, f + i, i * f, f < g, f == 1.5, -f, f.floor, g.abs, "
     u"f.round, f.fract, math_sqrt( 2.0), math_min( 3, 4, 1), math_max( f, g);"},
    {"casts", nullptr,
     u"var float f = -3.75;\nvar int32 i = 300;\nvar int64 l = -5000000000;\nvar char c = 'A';\n"
     u"trace ( int32 ) f, ( uint8 ) i, ( int8 ) i, ( int32 ) l, ( uint32 ) l, ( float ) i, ( char ) 66, "
     u"( int32 ) c, ( string ) i, ( string ) c, ( string ) f, ( bool ) i, ( bool ) 0, ( uint64 ) -1, "
     u"( string ) l, ( bool ) \"\", ( int16 ) 40000;"},
    {"enumeration casts", nullptr,
     u"var int32 n = 1;\nvar Core::Color c = ( Core::Color ) n;\nvar int32 back = ( int32 ) c;\n"
     u"trace c, back, c == Core::Color.Green, ( bool ) Core::Color.Green, ( bool ) Core::Color.Red;\n"
     u"n = 7;\nc = ( Core::Color ) n;"},
    {"shapes", nullptr,
     u"var point p = <3,4>;\nvar rect r = <1,2,11,22>;\nvar color k = #10203040;\n"
     u"trace p + <1,1>, -p, p.x, p.length, r.w, r.h, r.origin, r.size, r + p, r & <5,5,20,20>, r == r, "
     u"k.red, k + k, r.center, r.isempty;\n"
     u"p.x = 9;\nr.w += 5;\nk.alpha = 255;\ntrace p, r, k;"},
    // Strings and characters.
    {"strings", nullptr,
     u"var string s = \"Hello\";\nvar char c = s[1];\n"
     u"trace s + \" world\", s + '!', c, s.length, s.upper, s.lower, s.left( 2), s.right( 3), "
     u"s.middle( 1, 3), s.insert( \"--\", 2), s.remove( 1, 2), s.find( 'l', 0), s.find( \"lo\", 0), s < \"Help\", "
     u"s == \"Hello\", c.upper, c + 1, \"12\".parse_int32( 0), \"x\\\"y\", '\\n';"},
    {"string store", u"string",
     u"var string s = \"abcdef\";\nvar string t = s;\nvar int32 i;\nfor ( i = 0; i < 6; i += 2 )\ns[i] = 'X';\n"
     u"s[1] += 1;\ntrace s, t;\nreturn s;"},
    {"string store out of range", u"string", u"var string s = \"ab\";\ns[5] = 'x';\nreturn s;"},
    {"string read out of range", u"char", u"var string s = \"ab\";\nreturn s[-1];"},
    {"string member store", u"string",
     u"Name = \"abc\";\nvar string s = Name;\ns[0] = 'z';\ns[2]++;\nName = s;\nreturn Name + s;"},
    // Locals, members and arrays.
    {"compound assignments", nullptr,
     u"var int32 a = 10;\nvar int32 b;\na += 5;\na -= 1;\na *= 3;\na /= 4;\na %= 6;\na <<= 3;\na >>= 1;\n"
     u"a |= 1;\na &= 13;\na ^= 2;\nb = a++;\ntrace a, b, ++a, --a, a--, a;"},
    {"uninitialised local", u"int32", u"var int32 a;\nvar int32 b = 1;\nreturn a + b;"},
    {"local arrays", nullptr,
     u"array int32 a[3];\narray string s[2, 2];\nvar int32 i;\nfor ( i = 0; i < 3; i++ )\na[i] = i * i;\n"
     u"s[1, 0] = \"q\";\na[1] += 10;\na[2]++;\ntrace a[0], a[1], a[2], s[1, 0], s[0, 1];"},
    {"local array out of range", u"int32", u"array int32 a[3];\nvar int32 i = 3;\nreturn a[i];"},
    {"member arrays", u"int32",
     u"var int32 i;\nfor ( i = 0; i < 4; i++ )\nItems[i] = i + 1;\nItems[2] += 5;\nItems[3]++;\n"
     u"return Items[0] + Items[1] + Items[2] + Items[3];"},
    {"member array out of range", nullptr, u"var int32 i = 4;\nItems[i] = 1;"},
    {"uninitialised member array", u"int32", u"return Other[1];"},
    {"members", u"int32",
     u"Count = 4;\nCount += 3;\nCount++;\nWidth = Count * 2;\nWidth += 1;\n++Width;\n"
     u"trace Count, Width, pure Width, Width--, Width;\nreturn Width;"},
    {"uninitialised members", u"int32", u"var int32 a = Spare;\nreturn a;"},
    {"point property", u"point", u"Pos = <1,2>;\nPos.x = 7;\nPos.y += 3;\nreturn Pos;"},
    // Objects, classes, references.
    {"objects", nullptr,
     u"var Core::View v = new Core::View;\nvar Core::Root r = v;\nvar object o = r;\n"
     u"v.Count = 5;\nv.Width = 6;\nv.Owner = this;\n"
     u"trace v.Count, v.Width, v.Owner == this, ( Core::View ) r, classof v, o != null, this, v.Num(), "
     u"v.Owner.Num();"},
    {"object casts", nullptr,
     u"var Core::Root r = new Core::Root;\nvar Core::View v = ( Core::View ) r;\nvar Core::Root n = null;\n"
     u"trace v, ( Core::View ) n, classof r, ( Core::View ) this;"},
    {"null scope", u"int32", u"var Core::View v = null;\nreturn v.Count;"},
    {"new of null class", u"object", u"var Core::Root r = null;\nreturn new classof r;"},
    {"references", u"int32",
     u"var ^int32 w = ^Width;\nvar slot s = Changed;\nWidth = 3;\nw^ = ( w^ ) + 4;\nw^++;\ntrace w, s, w^;\n"
     u"return pure Width;"},
    {"null reference", u"int32", u"var ^int32 w = null;\nreturn w^;"},
    {"methods", u"int32",
     u"var int32 s = 0;\nvar int32 i;\nfor ( i = 0; i < 5; i++ )\ns += Twice( i) + Num();\nreturn s;"},
    {"super", u"string", u"return Name2();"},
    // Signals and observers.
    {"signals", u"int32",
     u"Count = 0;\nsignal Changed;\nsignal Changed;\npostsignal Changed;\nidlesignal Changed;\n"
     u"var slot s = null;\nsignal s;\npostsignal s;\nreturn Count;"},
    {"observers", nullptr,
     u"attachobserver Changed, this, 3;\nnotifyobservers this, 3;\ndetachobserver Changed, this, 3;\n"
     u"attachobserver Changed, null;\ntrace 1;"},
    // Control flow.
    {"flow", u"int32",
     u"var int32 s = 0;\nvar int32 i = 0;\nwhile ( i < 10 ) {\ni++;\nif ( i % 2 == 0 ) continue;\n"
     u"switch ( i ) {\ncase 1: s += 1;\ncase 3: { s += 3;\nfallthrough;\n}\ncase 5: s += 5;\n"
     u"default: s += 100;\n}\nif ( i > 6 ) break;\n}\ndo\ns--;\nwhile ( s > 220 );\n"
     u"return i > 5 && s > 0 ? s : -1;"},
    {"no return", nullptr, u"var int32 a = 1;\na++;"},
    {"empty return", nullptr, u"return;"},
    // Run-time errors.
    {"throw", nullptr, u"var int32 a = 3;\nthrow \"bad \" + ( string ) a;"},
    {"trace stack", u"int32", u"var int32 a = 5;\nvar string b = \"x\";\nreturn Deep( a);"},
    {"recursion limit", u"int32", u"return Recurse( 0);"},
    {"error in a callee", u"int32", u"var int32 k = 2;\nreturn Broken( k) + 1;"},
    {"language and styles", nullptr, u"trace styles, language;"},
};

// Adds the members and methods that the programs use to the model of the base fixture. The
// programs run one after the other on the same view and nothing here resets it, so values stored
// in Count, Items or Name can reach later programs. A program that depends on a member should set
// it first, as "signals" does with Count.
struct DifferentialTest : MachineTest {
  DifferentialTest() {
    // With Red as 0 and Green as 1, "enumeration casts" turns 1 into Green and then tries 7, which
    // belongs to no item.
    model.Add(u"Core::Color", tokEnum, u"Core::Color");
    model.Add(u"Core::Color.Red", tokEnumItem).values = {u"0"};
    model.Add(u"Core::Color.Green", tokEnumItem).values = {u"1"};
    model.Add(u"Core::View.Name", tokVariable, u"string");
    // No program assigns Spare or Other, because two programs read them to show what an
    // uninitialised member gives.
    model.Add(u"Core::View.Spare", tokVariable, u"int32");
    // Valid indices are 0 to 3, so the 4 in "member array out of range" is the first one outside.
    // "member arrays" stores 1, 2, 3, 4, raises the last two to 8 and 5 and returns 16.
    model.Add(u"Core::View.Items", tokArray, u"int32").dimensions = {4};
    model.Add(u"Core::View.Other", tokArray, u"int32").dimensions = {4};
    model.Add(u"Core::View.Pos", tokProperty, u"point");
    // The word pure reaches the stored value directly; without it the getter and the setter below
    // would call themselves.
    model.Method(u"Core::View.OnGetPos", u"return pure Pos;", u"point", {}, {}, tokOnGet).autoCoded = 1;
    model.Method(u"Core::View.OnSetPos", u"pure Pos = value;", VString(), {u"value"}, {u"point"}, tokOnSet)
        .autoCoded = 1;
    model.Add(u"Core::View.Changed", tokSlot);
    // Each run adds 1 to Count, so "signals" can return how many signals were delivered before its
    // return statement.
    model.Method(u"Core::View.Changed", u"Count += 1;", VString(), {u"sender"}, {u"object"}, tokSlot);
    model.Method(u"Core::View.Num", u"return 2;", u"int32");
    // In "methods" the loop adds Twice( i) for 0 to 4, which is 20, and Num() five times, which is
    // 10, so the result is 30.
    model.Method(u"Core::View.Twice", u"return n * 2;", u"int32", {u"n"}, {u"int32"});
    model.Method(u"Core::Root.Name2", u"return \"root\";", u"string");
    // Overrides the method of Core::Root and calls it through super(), so the result "root+view"
    // proves that both bodies ran.
    model.Method(u"Core::View.Name2", u"return super() + \"+view\";", u"string");
    // Called with 5 it holds n = 5 and d = 10 when the stack is traced, with the calling program
    // one level further up.
    model.Method(u"Core::View.Deep", u"var int32 d = n * 2;\ntracestack;\nreturn d;", u"int32", {u"n"},
                 {u"int32"});
    // There is no end condition, so what ends the recursion is the limit of the machine.
    model.Method(u"Core::View.Recurse", u"var int32 m = n + 1;\nreturn Recurse( m);", u"int32", {u"n"},
                 {u"int32"});
    // Fails one level below the program, which shows how an error passes through a caller that
    // still has an addition to do.
    model.Method(u"Core::View.Broken", u"var int32 z = 0;\nreturn n / z;", u"int32", {u"n"}, {u"int32"});
  }

  // Writes one line per logged item with its path, position and text. The label tells the lists
  // apart, as both may hold items from the same place.
  static void Append(std::ostringstream& out, const char* label, const VLogSink& sink, int list) {
    for (const LoggedItem& item : Items(sink, list))
      out << label << " " << item.path << " " << item.line << ":" << item.column << " " << item.text << "\n";
  }

  // One program's transcript: its result, run-time messages, traces and
  // the signals it posted.
  std::string Transcript(const Program& program) {
    std::ostringstream out;
    // The two lists and the posted signals are emptied so that a section holds just what its own
    // program caused.
    log.Clear(0);
    log.Clear(2);
    context.posted.clear();
    // The translation log is not emptied. Its length is taken before the method is added and
    // translated, and the loop below prints what came after that.
    int errors = context.translationLog.GetCount(0);
    VString name = VString::FromUtf8(program.name);
    // A running number gives every program a method path of its own, so a second run of the same
    // program is translated afresh. The stepped stops print the method name, so an extra program
    // shifts the numbers that follow.
    VString path = VString(u"Core::View.P") + VString::Int(++tests);
    model.Method(path, program.body, program.type ? VString(program.type) : VString());
    // Under a monitor the first statement is a breakpoint, from which it steps in.
    if (monitor) {
      VStatement* tree = context.GetSyntaxTree(path);
      // A body that does not translate may have no tree. The run then goes on without a
      // breakpoint, and the errors appear in the transcript.
      if (tree) tree->Breakpoint = 1;
    }
    // The method is called by the last part of its path, the P with its number, because the view
    // supplies the rest.
    VString result = Call(view, VPath(path).GetLastScope());
    out << "== " << program.name << "\n";
    for (int i = errors; i < context.translationLog.GetCount(0); ++i)
      out << "translation: " << context.translationLog.At(i, 0)->GetMsg().ToUtf8() << "\n";
    out << "result: " << result.ToUtf8() << "\n";
    Append(out, "message", log, 0);
    Append(out, "trace", log, 2);
    for (const std::string& posted : context.posted) out << "posted: " << posted << "\n";
    return out.str();
  }
};

// Stops at every statement, stepping in, and shows where and what the frame holds.
struct SteppingMonitor : VMachine::VMonitor {
  // Has to be set before the first run, as the callbacks write through it without a check. The
  // stream belongs to the test.
  std::ostringstream* out;
  VStatus OnMonitor(VCallFrame* frame, int reason) override {
    *out << "stop " << frame->MethodName.ToUtf8() << " " << frame->Position.GetLine() << ":"
         << frame->Position.GetColumn() << " reason " << reason << " auto " << frame->AutoCoded;
    // The symbols are printed in the order of the frame, so that order is part of the transcript
    // as well.
    for (int i = 0; i < frame->Symbols.GetCount(); ++i) {
      VSymbol* symbol = frame->Symbols.At(i);
      *out << " " << symbol->GetName().ToUtf8() << "=" << symbol->GetValue().ToUtf8();
    }
    *out << "\n";
    // Stepping in at each stop leads into the called methods too, so "methods" shows the
    // statements of Twice and Num between its own.
    return stStepIn;
  }
  // Property changes go into the same stream as the stops, which fixes their order: between which
  // two stops a change was announced and carried out.
  void OnPreChangeProperty(const VPath& object, const VString& property) override {
    *out << "pre " << object.ToUtf8() << " " << property.ToUtf8() << "\n";
  }
  void OnChangeProperty(const VPath& object, const VString& property) override {
    *out << "post " << object.ToUtf8() << " " << property.ToUtf8() << "\n";
  }
};

// One path for writing and for comparing, so a transcript written anew is the one the next run
// reads.
std::string ExpectedPath() { return std::string(KORVANE_PROTOTYPER_FIXTURES) + "/Differential.txt"; }

}  // namespace

// Collects the whole transcript first, from a plain pass over the table and a stepped pass over
// four programs, and then either writes it or compares it.
TEST_F(DifferentialTest, TranscriptMatchesTheStoredOne) {
  std::string actual;
  for (const Program& program : kPrograms) actual += Transcript(program);

  // The same kinds of statement under a debugger that steps into everything.
  std::ostringstream stepped;
  SteppingMonitor stepping;
  stepping.out = &stepped;
  monitor = &stepping;
  for (const Program& program : kPrograms)
    if (std::string(program.name) == "methods" || std::string(program.name) == "members" ||
        std::string(program.name) == "error in a callee" || std::string(program.name) == "string store") {
      actual += Transcript(program);
      actual += stepped.str();
      // Without emptying the stream, the stops of one program would be repeated behind the next.
      stepped.str("");
    }
  // The monitor is a local object, so the fixture must not keep its address.
  monitor = nullptr;

  if (const char* write = std::getenv("KORVANE_WRITE_EXPECTED"); write && std::string(write) == "1") {
    // Binary mode keeps the line feeds as they are on every platform. The temporary stream is
    // closed at the end of this statement, before the test is left.
    std::ofstream(ExpectedPath(), std::ios::binary) << actual;
    // Reports the test as skipped, not passed, since nothing was compared.
    GTEST_SKIP() << "written " << ExpectedPath();
  }
  std::ifstream in(ExpectedPath(), std::ios::binary);
  ASSERT_TRUE(in) << ExpectedPath();
  std::stringstream expected;
  expected << in.rdbuf();
  // Line by line, so that a difference names its program.
  std::istringstream a(actual), e(expected.str());
  // Holds the latest heading, which the failure message prints along with the line number.
  std::string program, lineA, lineE;
  int line = 0;
  while (true) {
    bool moreA = static_cast<bool>(std::getline(a, lineA));
    bool moreE = static_cast<bool>(std::getline(e, lineE));
    if (!moreA && !moreE) break;
    ++line;
    // The heading comes from the stored text and is taken before the comparison, so a heading that
    // differs is reported under its expected name.
    if (moreE && lineE.starts_with("== ")) program = lineE;
    // Ends at the first difference, because one inserted line would make the lines behind it
    // differ as well.
    ASSERT_EQ(moreA ? lineA : "(end)", moreE ? lineE : "(end)") << "line " << line << " in " << program;
  }
}
