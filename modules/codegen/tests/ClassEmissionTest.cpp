/*
 * Generates the C form of classes and class variants and checks it at three levels: whole headers
 * and sources, the layout of method tables and field markers, and the constructors and finalizers.
 * ClassBuild and MethodBuild each translate a small unit written for the purpose. Some tests emit
 * whole members and look into the resulting files, while others call a single emitting function
 * and compare its text. Entities, marks and attributes are changed by hand where a case needs
 * them, and always before the code is emitted, since the emitters read them from the tree. The
 * chain of shapes and the header with awkward descriptions are also compiled with gcc.
 */
#include <cstdlib>

#include "ClassEmission.h"
#include "CodegenTesting.h"
#include "ImplementationNames.h"
#include "build/VSyntaxTreeTag.h"
#include "frontend/VStatement.h"
#include "MemberMarks.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// gcc's diagnostics for the file, compiled against the stand-in headers;
// "ok" alone when it compiled without a word.
std::string CompileC(const VFile& file, const VString& includes) {
  // Error output is joined to standard output, because the pipe carries only the latter.
  const std::string command = "gcc -std=gnu11 -fms-extensions -Wall -x c -c -o /dev/null -I'" KORVANE_RTE "' -I'" +
                              includes.ToUtf8() + "' '" + file.ToHost() + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // A failure without any message must not pass for "ok", so the exit status leaves a mark of
    // its own.
    if (pclose(pipe) != 0) output += "(failed)";
  }
  return output.empty() ? "ok" : output;
}

// A chain of classes with fields of every group, an array, embedded objects
// and class variants, none with initial values or methods of its own.
constexpr std::u16string_view kShapes = uR"(
class Part
{
  var int32 Count;
}

class Shape
{
  var Shapes::Shape Next;
  var object Any;
  var slot Action;
  var ^int32 Ref;
  object Shapes::Part Body;
  var string Title;
  var string Note;
  array int32 Grid[ 2, 3 ];
  var bool Visible;
}

class Box : Shapes::Shape
{
  var slot Pressed;
  var int32 Depth;
}

class Crate : Shapes::Box
{
  object Shapes::Part Lid;
  var color Tint;
}

$variant Dark
vclass BoxDark : Shapes::Box
{
  object Shapes::Part Extra;
  var int32 Shade;
}

$variant Dark
vclass BoxDarker : Shapes::BoxDark
{
  var string Label;
}
)";

// A Demo project with one more unit. Without arguments that is the chain of shapes; MethodBuild
// passes another unit and its name.
struct ClassBuild : DemoBuild {
  explicit ClassBuild(const VString& unit = u"Shapes", std::u16string_view text = kShapes)
      : DemoBuild(u"Demo", unit, text) {}

  VEntity* Entity(const char16_t* path) { return builder->FindEntity(VPath(path)); }

  // Returns the text of the generated files by file name. The unit is fixed, so this serves only
  // builds of Shapes.
  std::map<std::string, std::string> Emit(std::initializer_list<const char16_t*> members) {
    return EmitMembers(u"Shapes", members);
  }

};

// Adds to the marks the entity already has instead of replacing them.
void Mark(VEntity* entity, uint32_t marks) { entity->SetEnvFlags(entity->GetEnvFlags() | marks); }

}  // namespace

TEST(ClassEmission, FilesGuardsCommentsAndDependencyEntries) {
  DemoBuild build;
  VEntity* view = build.builder->FindEntity(VPath(u"Core::View"));
  ASSERT_NE(view, nullptr);
  build.Frame({u"Core"});
  ASSERT_EQ(build.scribant->Emit(u"Class", build.builder.get(), view, nullptr), 1);
  VEmitter* header = build.builder->GetIncEmitter(u"_CoreView.h");
  EXPECT_EQ(header->GetFile().GetShortPath(), u"kv_CoreView.h");
  // Lies in the build's own folder because, unlike a target that only collects entries, it is
  // saved and read back.
  VEmitter target(VFile(build.folder, u"target", u"h"));
  // All three entries succeed, but the target ends up with one include and one declaration:
  // ForwardClass and ForwardVariant together leave a single block. Its #ifndef lets several
  // headers repeat the declaration.
  EXPECT_EQ(build.scribant->Emit(u"ImportClass", build.builder.get(), view, &target), 1);
  EXPECT_EQ(build.scribant->Emit(u"ForwardClass", build.builder.get(), view, &target), 1);
  EXPECT_EQ(build.scribant->Emit(u"ForwardVariant", build.builder.get(), view, &target), 1);
  target.Save();
  EXPECT_EQ(ReadText(target.GetFile()),
            "#include \"kv_CoreView.h\"\n\n"
            "/* Forward declaration of the class Core::View */\n#ifndef _CoreView_\n  KV_DECLARE_CLASS( CoreView )\n"
            "#define _CoreView_\n#endif\n");
  header->Save();
  const std::string text = ReadText(header->GetFile());
  EXPECT_TRUE(Contains(text, "\n\n#ifndef _CoreView_H\n#define _CoreView_H\n\n#ifdef __cplusplus\n  extern \"C\"\n"));
  EXPECT_TRUE(Contains(text, "\n#endif /* _CoreView_H */\n\n/* End of the code generated for Demo. */\n")) << text;
  EXPECT_TRUE(Contains(text, "\n\n/* Deklaration of class : 'Core::View' */\nKV_DEFINE_FIELDS( CoreView, XObject )\n"))
      << text;
  // The class is its own forward declaration, beside the types of its
  // variables, and is included by the unit's files.
  EXPECT_NE(header->GetForwards()->Find(VPath(u"Core::View")), nullptr);
  // Three forwards in all: the class itself, Core::Group and one more. There is no import, as the
  // variables need only the declared names of their classes.
  EXPECT_NE(header->GetForwards()->Find(VPath(u"Core::Group")), nullptr);
  EXPECT_EQ(header->GetForwards()->GetCount(), 3);
  EXPECT_EQ(header->GetImports()->GetCount(), 0);
  // The import goes to the header and to the source of the unit, so both see the full class.
  EXPECT_NE(build.builder->GetIncEmitter(u"Core.h")->GetImports()->Find(VPath(u"Core::View")), nullptr);
  EXPECT_NE(build.builder->GetSrcEmitter(u"Core.c")->GetImports()->Find(VPath(u"Core::View")), nullptr);
}

TEST(ClassEmission, ChainOfClassesAndVariantsCompiles) {
  ClassBuild build;
  auto files = build.Emit({u"Shapes::Part", u"Shapes::Shape", u"Shapes::Box", u"Shapes::Crate", u"Shapes::BoxDark",
                           u"Shapes::BoxDarker"});
  // The notice of generation is the only message, which rules out warnings and errors.
  EXPECT_EQ(Messages(build.project.sink),
            std::vector<std::string>{"Information: " + VBuilder::MsgGenerating.Format(u"Demo").ToUtf8()});
  const std::string& shape = files["kv_ShapesShape.h"];
  EXPECT_TRUE(Contains(shape, "KV_DEFINE_FIELDS( ShapesShape, XObject )\n"
                              "  KV_VARIABLE( Next,            ShapesShape )\n"
                              "  KV_VARIABLE( Any,             XObject )\n"
                              "  KV_VARIABLE( Action,          XSlot )\n"
                              "  KV_VARIABLE( Ref,             XRef )\n"
                              "  KV_OBJECT  ( Body,            ShapesPart )\n"
                              "  KV_VARIABLE( Title,           XString )\n"
                              "  KV_VARIABLE( Note,            XString )\n"
                              "  KV_ARRAY   ( Grid,            XInt32, [2][3])\n"
                              "  KV_VARIABLE( Visible,         XBool )\n"
                              "KV_END_OF_FIELDS( ShapesShape )\n"))
      << shape;
  // An embedded object is stored by value, and C needs its complete type for that; a forward
  // declaration would do only for a pointer such as Next.
  EXPECT_TRUE(Contains(shape, "#include \"kv_ShapesPart.h\"\n"));
  // The box has variants: the variant pointer leads its own fields.
  EXPECT_TRUE(Contains(files["kv_ShapesBox.h"], "KV_DEFINE_FIELDS( ShapesBox, ShapesShape )\n  KV_VTHISPTR()\n"
                                                "  KV_VARIABLE( Pressed,         XSlot )\n"));
  // The second name is the variant this one is based on, the third the class it varies. BoxDark is
  // based directly on Box, so XObject stands in for the second; BoxDarker has BoxDark there and
  // still Box as the third.
  EXPECT_TRUE(Contains(files["kv_ShapesBoxDark.h"], "KV_DEFINE_VFIELDS( ShapesBoxDark, XObject, ShapesBox )\n"
                                                    "  KV_OBJECT  ( Extra,           ShapesPart )\n"));
  EXPECT_TRUE(Contains(files["kv_ShapesBoxDarker.h"],
                       "KV_DEFINE_VFIELDS( ShapesBoxDarker, ShapesBoxDark, ShapesBox )\n"));
  EXPECT_FALSE(Contains(files["kv_ShapesBoxDark.h"], "Forward declaration of the class Shapes::BoxDark"));
  const std::string& source = files["kvShapes.c"];
  // The six names after the super class mark where the groups of fields begin: objects, slots,
  // references, embedded objects, strings and the rest. Note is not named, because Title already
  // starts the strings.
  EXPECT_TRUE(Contains(source, "KV_DEFINE_CLASS( ShapesShape, XObject, Next, Action, Ref, Body, Title, Grid, \"Shapes::Shape\" )\n"
                               "KV_END_OF_CLASS( ShapesShape )\n"))
      << source;
  // Extra is an embedded object, and the three groups before it are empty, so they take its name
  // as well. The empty group of strings takes Shade in the same way.
  EXPECT_TRUE(Contains(source, "KV_DEFINE_VCLASS( ShapesBoxDark, XObject, ShapesBox, Extra, Extra, Extra, Extra, \n"
                               "                  Shade, Shade, \"Shapes::BoxDark\" )\n"))
      << source;
  EXPECT_TRUE(Contains(files["kvShapes.h"], "#include \"kv_ShapesBoxDarker.h\"\n"));
  // Constructors, finalizer and class table of the part are booked to it, and the metric is closed.
  VCodeMetrics* metrics = build.builder->GetCodeMetrics();
  EXPECT_EQ(metrics->GetCurrent(), nullptr);
  // Stays at -1 when no metric has this member and content, so a missing metric fails too. In the
  // sum below, the last 12 + 1 are the length of "Shapes::Part" and one more for its end; the
  // total is 165.
  int partBytes = -1;
  for (int i = 0; i < metrics->GetCount(); ++i)
    if (metrics->At(i)->GetMember() == u"Shapes::Part" && metrics->At(i)->GetContent() == u"Class")
      partBytes = metrics->At(i)->GetCodeSize();
  // Constructors, finalizer, the empty class-variants table and the class table.
  EXPECT_EQ(partBytes, 40 + 16 + 24 + 8 + 64 + 12 + 1);

  const VString includes = build.builder->GetIncDirectory();
  // Every file is compiled by itself, so a header that leans on another without including it is
  // found.
  for (const char* file : {"kv_ShapesPart.h", "kv_ShapesShape.h", "kv_ShapesBox.h", "kv_ShapesCrate.h",
                           "kv_ShapesBoxDark.h", "kv_ShapesBoxDarker.h", "kvShapes.h", "kvShapes.c"})
    EXPECT_EQ(CompileC(VFile(includes + u"/" + VString::FromUtf8(file)), includes), "ok") << file << "\n"
                                                                                            << files[file];
}

namespace {

// Derived overrides Draw and adds Extra; the variants override Measure and Extra further down.
// Init and Done have names reserved for constructor and destructor. Marked and Plain serve the
// field markers and the constructor tests.
constexpr std::u16string_view kMethods = uR"(
class Base
{
  method void Init( arg handle aArg )
  {
  }
  method void Draw()
  {
  }
  method int32 Measure( arg int32 aWidth, arg Cases::Base aOther )
  {
    return aWidth;
  }
}

class Derived : Cases::Base
{
  inherited method Draw()
  {
  }
  method void Extra()
  {
  }
  method void Done()
  {
  }
}

$variant Dark
vclass DerivedDark : Cases::Derived
{
  inherited method Measure()
  {
    return 0;
  }
}

$variant Dark
vclass DerivedDarker : Cases::DerivedDark
{
  inherited method Extra()
  {
  }
}

class Marked
{
  var slot A;
  var string S;
  var int32 I;
}

class Plain
{
  var int32 X;
  method void Y()
  {
  }
}
)";

struct MethodBuild : ClassBuild {
  MethodBuild() : ClassBuild(u"Cases", kMethods) {
    // Sets the virtual marks by hand. Init and Done get them too, so their absence from the method
    // table comes from their names and not from a missing mark.
    for (const char16_t* path : {u"Cases::Base.Init", u"Cases::Base.Draw", u"Cases::Base.Measure",
                                 u"Cases::Derived.Draw", u"Cases::Derived.Extra", u"Cases::Derived.Done",
                                 u"Cases::DerivedDark.Measure", u"Cases::DerivedDarker.Extra"}) {
      auto* method = dynamic_cast<VEntity*>(builder->FindTag(VPath(path)));
      EXPECT_NE(method, nullptr) << VString(path).ToUtf8();
      if (method) Mark(method, MemberMarks::kVirtual);
    }
  }
};

}  // namespace

TEST(ClassLayout, VmtKeepsTheSlotOfTheFirstDefinitionAndSkipsConstructors) {
  MethodBuild build;
  VBuilder* builder = build.builder.get();
  VEntity* base = build.Entity(u"Cases::Base");
  VEntity* derived = build.Entity(u"Cases::Derived");
  ASSERT_NE(derived, nullptr);
  // Draw keeps slot 0, where Base defined it, although Derived overrides it; only the type of
  // _this changes. Measure is not overridden and keeps CasesBase. Extra is new and goes to the
  // end. A long entry is wrapped, and its rest is indented.
  EXPECT_EQ(build.Text([&](VGenerator* out) { EmitMethodsTable(builder, out, derived); }),
            "\n/* Virtual Method Table (VMT) for the class : 'Cases::Derived' */\n"
            "KV_DEFINE_METHODS( CasesDerived, CasesBase )\n"
            "  KV_METHOD( Draw,              void )( CasesDerived _this )\n"
            "  KV_METHOD( Measure,           XInt32 )( CasesBase _this, XInt32 aWidth, CasesBase \n"
            "    aOther )\n"
            "  KV_METHOD( Extra,             void )( CasesDerived _this )\n"
            "KV_END_OF_METHODS( CasesDerived )\n");
  // Set before the table is emitted, so that the 64-bit share is booked.
  build.builder->Set64Bit(1);
  build.builder->InitCodeMetric(u"Cases::Derived", u"Class");
  EXPECT_EQ(build.Text([&](VGenerator* out) { EmitClassTable(builder, out, derived); }),
            "\n/* Virtual Method Table (VMT) for the class : 'Cases::Derived' */\n"
            "KV_DEFINE_CLASS( CasesDerived, CasesBase, _None, _None, _None, _None, _None, _None, \n"
            "                 \"Cases::Derived\" )\n"
            "  CasesDerived_Draw,\n  CasesBase_Measure,\n  CasesDerived_Extra,\n"
            "KV_END_OF_CLASS( CasesDerived )\n");
  // 64 + path + 1 and 4 per entry, each with its share for 64-bit targets.
  EXPECT_EQ(build.builder->GetCodeMetrics()->GetCurrent()->GetCodeSize(), 64 + 14 + 1 + 24 + 3 * 8);
  build.builder->DoneCodeMetric();

  // Without a member, the index is the number of slots, that is, where the next new method would
  // go: 2 for Base and 3 for Derived.
  const struct {
    VEntity* entity;
    const char16_t* member;
    int index;
  } slots[] = {{base, u"Draw", 0}, {base, u"Measure", 1}, {base, nullptr, 2}, {derived, u"Extra", 2},
               {derived, nullptr, 3}};
  for (const auto& slot : slots) {
    VEntity* member = slot.member ? dynamic_cast<VEntity*>(slot.entity->Find(slot.member)) : nullptr;
    EXPECT_EQ(VmtSlotIndex(builder, slot.entity, member), slot.index) << slot.index;
  }
}

TEST(ClassLayout, VariantVmtAndImplementationNames) {
  MethodBuild build;
  VBuilder* builder = build.builder.get();
  VEntity* derived = build.Entity(u"Cases::Derived");
  VEntity* dark = build.Entity(u"Cases::DerivedDark");
  VEntity* darker = build.Entity(u"Cases::DerivedDarker");
  ASSERT_NE(darker, nullptr);
  // The origin dispatches the method its variant overrides.
  auto* measure = new VEntity(u"Measure", IdMETH, 0, MemberMarks::kSwitchMethod | MemberMarks::kSwitchStub);
  measure->Add(new VAttribute(AttrReturnType, u"int32"), nullptr);
  derived->Add(measure, nullptr);
  // Tells the emitters that Derived has variants, as the hand-made switch method alone is not a
  // variant.
  Mark(derived, MemberMarks::kHasVariants);

  // The last argument chooses where the search begins: 0 at the class itself, 1 above it. Draw
  // therefore leads to Derived first and then to Base.
  EXPECT_EQ(MethodCName(builder, derived, u"Draw", 0), u"CasesDerived_Draw");
  EXPECT_EQ(MethodCName(builder, derived, u"Draw", 1), u"CasesBase_Draw");
  EXPECT_EQ(MethodCName(builder, dark, u"Measure", 0), u"CasesDerivedDark_Measure");
  // The variant does not override Draw, so the name points at the class it varies, with three
  // underscores instead of one.
  EXPECT_EQ(MethodCName(builder, dark, u"Draw", 0), u"CasesDerived___Draw");
  // The stub stands for the implementation above its class.
  EXPECT_EQ(MethodCName(builder, dark, u"Measure", 1), u"CasesBase_Measure");
  EXPECT_EQ(MethodCName(builder, darker, u"Extra", 0), u"CasesDerivedDarker_Extra");
  // An unknown method gives an empty name, not an error.
  EXPECT_EQ(MethodCName(builder, darker, u"Nothing", 0), u"");

  // The variant's own slots follow the switch-method slots.
  EXPECT_EQ(VmtSlotIndex(builder, dark, nullptr), 1);
  // Derived has one switch method, Measure, so the count is 1 for both variants. The Extra that
  // this variant overrides does not raise it, as Derived has no switch method for it.
  EXPECT_EQ(VmtSlotIndex(builder, darker, nullptr), 1);
  const std::string table = build.Text([&](VGenerator* out) { EmitVariantClassTable(builder, out, darker); });
  EXPECT_TRUE(Contains(table, "KV_DEFINE_VCLASS( CasesDerivedDarker, CasesDerivedDark, CasesDerived, _None, _None, "))
      << table;
  EXPECT_TRUE(Contains(table, "KV_END_OF_VCLASS( CasesDerivedDarker )\n")) << table;
}

// A group without fields takes the marker of the next group that has some. Marked has no object,
// so the first marker is its slot A; with no reference or embedded object, the third and fourth
// fall to the string S. A class with nothing but plain values, such as Plain, gets _None
// throughout.
TEST(ClassLayout, FieldMarkersNameTheFirstOwnFieldOfEachGroup) {
  MethodBuild build;
  VBuilder* builder = build.builder.get();
  const struct {
    const char16_t* cls;
    std::string markers;
  } cases[] = {
      {u"Cases::Marked", "A, A, S, S, S, I, "},
      {u"Cases::Plain", "_None, _None, _None, _None, _None, _None, "},
      {u"Cases::Base", "_None, _None, _None, _None, _None, _None, "},
  };
  for (const auto& c : cases) {
    VEntity* cls = build.Entity(c.cls);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(build.Text([&](VGenerator* out) { EmitFieldMarkers(builder, out, cls); }), c.markers)
        << VString(c.cls).ToUtf8();
  }
  // The shapes live in a project of their own, so a second build is needed.
  ClassBuild shapes;
  const struct {
    const char16_t* cls;
    std::string markers;
  } inherited[] = {
      // Inherited fields never count: the box's own slot and integer.
      {u"Shapes::Box", "Pressed, Pressed, Depth, Depth, Depth, Depth, "},
      {u"Shapes::Crate", "Lid, Lid, Lid, Lid, Tint, Tint, "},
      {u"Shapes::BoxDarker", "Label, Label, Label, Label, Label, _None, "},
  };
  for (const auto& c : inherited) {
    VEntity* cls = shapes.Entity(c.cls);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(shapes.Text([&](VGenerator* out) { EmitFieldMarkers(shapes.builder.get(), out, cls); }), c.markers)
        << VString(c.cls).ToUtf8();
  }
}

namespace {

// The text of one function of the source: from its comment to its closing brace.
std::string Function(const std::string& source, const std::string& head) {
  const auto begin = source.find(head);
  if (begin == std::string::npos) return "<none>";
  return source.substr(begin, source.find("\n}\n", begin) + 3 - begin);
}

// Every search starts where the previous part was found, so parts may overlap but must not come in
// reverse order.
bool InOrder(const std::string& text, std::initializer_list<const char*> parts) {
  size_t at = 0;
  for (const char* part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

}  // namespace

TEST(ClassConstructors, ChainToTheSuperClassAndTheEmbeddedObjects) {
  ClassBuild build;
  auto files = build.Emit({u"Shapes::Part", u"Shapes::Box", u"Shapes::Crate", u"Shapes::BoxDark", u"Shapes::BoxDarker"});
  const std::string& source = files["kvShapes.c"];
  // Without a super class, XObject stands in.
  EXPECT_TRUE(InOrder(Function(source, "void ShapesPart__Init("),
                      {"XObject__Init( &_this->_Super, aLink, aArg );\n", "_this->_GCT = KV_CLASS_GCT( ShapesPart );\n",
                       "_this->_VMT = KV_CLASS( ShapesPart );\n"}));
  // The VMT pointer goes back to the super class before its finalizer runs, so that from then on
  // virtual calls reach the methods of the class being finalized.
  EXPECT_TRUE(InOrder(Function(source, "void ShapesPart__Done("),
                      {"_this->_Super._VMT = KV_CLASS( XObject );\n", "XObject__Done( &_this->_Super );\n"}));
  // Only its own embedded objects; the inherited body is the super class's.
  const std::string crate = Function(source, "void ShapesCrate__Init(");
  // The super class comes first, then the embedded objects, and the own VMT pointer last. Lid is
  // linked to the object that holds it.
  EXPECT_TRUE(InOrder(crate, {"ShapesBox__Init( &_this->_Super, aLink, aArg );\n",
                              "/* ... then construct all embedded objects */\n",
                              "ShapesPart__Init( &_this->Lid, &_this->_XObject, 0 );\n\n  /* Setup the VMT pointer */\n"}))
      << crate;
  // Body belongs to Shape and is constructed by Shape's own function, reached through the chain;
  // naming it here would construct it twice.
  EXPECT_FALSE(Contains(crate, "Body"));
  EXPECT_TRUE(InOrder(Function(source, "void ShapesCrate__Done("),
                      {"_this->_Super._VMT = KV_CLASS( ShapesBox );\n", "/* Finalize all embedded objects */\n"
                       "  ShapesPart__Done( &_this->Lid );\n", "ShapesBox__Done( &_this->_Super );\n}"}));
  // Re-initialization reaches the embedded objects too, not only the first construction.
  EXPECT_TRUE(Contains(Function(source, "void ShapesCrate__ReInit("), "ShapesPart__ReInit( &_this->Lid );\n"));

  // The variant is attached last, re-initialised last and detached first.
  EXPECT_TRUE(Contains(Function(source, "void ShapesBox__Init("),
                       "KvAttachObjectVariant( &_this->_XObject, aLink, aArg );\n}\n"));
  // The call depends on _vthis, since an object may have no variant attached.
  EXPECT_TRUE(Contains(Function(source, "void ShapesBox__ReInit("),
                       "/* Reinitialize the variant */\n  if ( _this->_vthis )\n"
                       "    _this->_vthis->_VMT->_ReInit( &_this->_XObject );\n}\n"));
  // Detaching comes before the class finalizes itself, while the fields of the object are still
  // whole.
  EXPECT_TRUE(Contains(Function(source, "void ShapesBox__Done("),
                       "{\n  /* Deinitialize the variant */\n  KvDetachObjectVariant( &_this->_XObject );\n\n"
                       "  /* Finalize this class */\n"));

  // Based directly on its origin: both dummies and a cleared VMT pointer.
  EXPECT_EQ(Function(source, "void ShapesBoxDark__Init("),
            "void ShapesBoxDark__Init( ShapesBox _this, XObject aLink, XHandle aArg )\n{\n"
            "  register ShapesBoxDark _vthis = (ShapesBoxDark)_this->_vthis;\n\n"
            "  /* Dummy expressions to avoid the 'C' warning 'unused argument'. */\n"
            "  KV_UNUSED_ARG( aLink );\n  KV_UNUSED_ARG( aArg );\n\n"
            "  /* Allow the Immediate Garbage Collection to evalute the members of this class variant. */\n"
            "  _vthis->_GCT = KV_VCLASS_GCT( ShapesBoxDark );\n\n"
            "  /* ... then construct all embedded objects */\n"
            "  ShapesPart__Init( &_vthis->Extra, &_this->_XObject, 0 );\n\n"
            "  /* Setup the VMT pointer */\n  _vthis->_VMT = KV_VCLASS( ShapesBoxDark );\n}\n");
  // There is no variant below this one to fall back to, so the VMT pointer is cleared instead of
  // being set to another table.
  EXPECT_TRUE(InOrder(Function(source, "void ShapesBoxDark__Done("),
                      {"register ShapesBoxDark _vthis", "/* Finalize this class */\n  _vthis->_VMT = 0;\n",
                       "ShapesPart__Done( &_vthis->Extra );\n}"}));
  EXPECT_TRUE(Contains(Function(source, "void ShapesBoxDark__ReInit("),
                       "{\n  register ShapesBoxDark _vthis = (ShapesBoxDark)_this->_vthis;\n\n"
                       "  /* ... then re-construct all embedded objects */\n  ShapesPart__ReInit( &_vthis->Extra );\n}"));
  // Based on another variant: its functions take the plain object.
  const std::string darker = Function(source, "void ShapesBoxDarker__Init(");
  // The first call hands on both aLink and aArg to the variant below, so neither is unused and no
  // dummy expression is written.
  EXPECT_TRUE(InOrder(darker, {"ShapesBoxDark__Init( _this, aLink, aArg );\n",
                               "_vthis->_GCT = KV_VCLASS_GCT( ShapesBoxDarker );\n"}));
  EXPECT_FALSE(Contains(darker, "KV_UNUSED_ARG"));
  // BoxDarker embeds no object, so the function has no use for _vthis and does not declare it; gcc
  // would warn of an unused variable.
  EXPECT_EQ(Function(source, "void ShapesBoxDarker__ReInit("),
            "void ShapesBoxDarker__ReInit( ShapesBox _this )\n{\n\n"
            "  /* At first re-initialize the super class ... */\n  ShapesBoxDark__ReInit( _this );\n}\n");
  // Here a variant lies below, so the pointer is set to its table before its finalizer is called.
  EXPECT_TRUE(InOrder(Function(source, "void ShapesBoxDarker__Done("),
                      {"_vthis->_Super._VMT = KV_VCLASS( ShapesBoxDark );\n", "ShapesBoxDark__Done( _this );\n}"}));
}

TEST(ClassConstructors, UserConstructorsAndSynthesizedCode) {
  MethodBuild build;
  VBuilder* builder = build.builder.get();
  VEntity* base = build.Entity(u"Cases::Base");
  VEntity* derived = build.Entity(u"Cases::Derived");
  VEntity* dark = build.Entity(u"Cases::DerivedDark");
  VEntity* plain = build.Entity(u"Cases::Plain");
  ASSERT_NE(plain, nullptr);
  VEmitter* source = builder->GetSrcEmitter(u"Cases.c");
  // Runs one emitting function and returns only what it added. The body section grows with each
  // call, so the length before is remembered, in characters of two bytes. The section may not
  // exist before the first call, which is why its stream is asked for again afterwards.
  auto text = [&](auto emit, VEntity* entity) {
    VMemoryStream* before = source->GetSectionStream(VEmitter::secBody);
    const int start = before ? before->GetSize() / 2 : 0;
    emit(builder, source, entity);
    VMemoryStream* stream = source->GetSectionStream(VEmitter::secBody);
    auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream->GetMemory()));
    return VString(units + start, units + stream->GetSize() / 2).ToUtf8();
  };
  EXPECT_TRUE(Contains(text(EmitClassInit, base), "/* Call the user defined constructor */\n  CasesBase_Init( _this, aArg );\n}"));
  // Derived has no Init of its own. Base's is called from the constructor of Base, so a call here
  // would run it a second time.
  EXPECT_FALSE(Contains(text(EmitClassInit, derived), "_Init( _this, aArg )"));
  // The user's destructor runs first, while the VMT pointer and the embedded objects are still in
  // place.
  EXPECT_TRUE(InOrder(text(EmitClassDone, derived),
                      {"/* Call the user defined destructor of the class */\n  CasesDerived_Done( _this );\n\n",
                       "/* Finalize this class */\n"}));
  // Base defines no Done, so only the call to the finalizer of XObject remains, whose argument is
  // &_this->_Super.
  EXPECT_FALSE(Contains(text(EmitClassDone, base), "_Done( _this );"));

  // A user constructor of a variant takes the argument, so only the link is a dummy.
  dark->Add(new VEntity(u"Init", IdMETH), nullptr);
  const std::string init = text(EmitVariantInit, dark);
  EXPECT_TRUE(InOrder(init, {"KV_UNUSED_ARG( aLink );\n\n", "CasesDerivedDark_Init( _this, aArg );\n}"})) << init;
  EXPECT_FALSE(Contains(init, "KV_UNUSED_ARG( aArg )"));
  // A reserved name that is no method calls nothing.
  plain->Add(new VEntity(u"ReInit", IdPROP), nullptr);
  EXPECT_FALSE(Contains(text(EmitClassReInit, plain), "CasesPlain_ReInit"));

  // The synthesized code follows the VMT setup.
  VEntity* shape = build.Entity(u"Cases::Marked");
  // A verified tree with one empty statement is enough: the section appears because the tag is
  // there, not because of what the tree does.
  auto* tag = new VTag(AttrClassConstructor);
  tag->Add(new VSyntaxTreeTag(AttrVerified, new VStatement(tokEmptyStatement, VStringCursor())), nullptr);
  shape->Add(tag, nullptr);
  EXPECT_TRUE(InOrder(text(EmitClassInit, shape),
                      {"_this->_VMT = KV_CLASS( CasesMarked );\n\n",
                       "  /* ... and initialize objects, variables, properties, etc. */\n"}));
  // The tag holds code for the constructor alone; re-initialization does not pick it up.
  EXPECT_FALSE(Contains(text(EmitClassReInit, shape), "re-initialize objects"));
}

TEST(ClassEmission, CommentEndsInDescriptionsStayInsideTheComment) {
  ClassBuild build;
  VEntity* shape = build.Entity(u"Shapes::Shape");
  ASSERT_NE(shape, nullptr);
  dynamic_cast<VAttribute*>(shape->Find(AttrDescription))->SetValue(u"A shape */ int broken;");
  auto* title = dynamic_cast<VEntity*>(shape->Find(u"Title"));
  // For a member the rest would even be an #error directive, so the compilation below would fail
  // if the split were missing.
  dynamic_cast<VAttribute*>(title->Find(AttrDescription))->SetValue(u"The title */ #error");
  auto files = build.Emit({u"Shapes::Part", u"Shapes::Shape"});
  const std::string& header = files["kv_ShapesShape.h"];
  EXPECT_TRUE(Contains(header, "/* A shape * / int broken; */\n")) << header;
  EXPECT_TRUE(Contains(header, "\n  /* The title * / #error */\n  KV_VARIABLE( Title,")) << header;
  const VString includes = build.builder->GetIncDirectory();
  EXPECT_EQ(CompileC(VFile(includes, u"kv_ShapesShape", u"h"), includes), "ok");

  // Member descriptions only for a verbose profile; the class comment always.
  ClassBuild quiet;
  // Must be switched off before the header is emitted. The description of the member then
  // disappears, while that of the class stays.
  quiet.builder->SetVerbose(0);
  VEntity* part = quiet.Entity(u"Shapes::Part");
  ASSERT_NE(part, nullptr);
  dynamic_cast<VAttribute*>(part->Find(AttrDescription))->SetValue(u"A part");
  auto* count = dynamic_cast<VEntity*>(part->Find(u"Count"));
  dynamic_cast<VAttribute*>(count->Find(AttrDescription))->SetValue(u"How many");
  const std::string text = quiet.Emit({u"Shapes::Part"})["kv_ShapesPart.h"];
  EXPECT_TRUE(Contains(text, "/* A part */\nKV_DEFINE_FIELDS( ShapesPart, XObject )\n  KV_VARIABLE( Count,")) << text;
  EXPECT_FALSE(Contains(text, "How many"));
}

TEST(ClassEmission, EmptyHeadOrFootStopsTheBuild) {
  for (const char16_t* name : {u"head", u"foot"}) {
    ClassBuild build;
    // One of the two templates is emptied in each round and the other keeps its text, so either
    // alone must stop the build.
    build.builder->templates[name] = VString();
    ASSERT_NE(build.Entity(u"Shapes::Box"), nullptr);
    // The entries for classes and variants must both return 0, the value for failure.
    EXPECT_EQ(build.scribant->Emit(u"Class", build.builder.get(), build.Entity(u"Shapes::Part"), nullptr), 0);
    EXPECT_EQ(build.scribant->Emit(u"Variant", build.builder.get(), build.Entity(u"Shapes::BoxDark"), nullptr), 0);
    // The failure comes before any body text is written, so no half-finished header is left in the
    // emitter.
    EXPECT_FALSE(build.builder->GetIncEmitter(u"_ShapesPart.h")->HasSection(VEmitter::secBody));
  }
}
