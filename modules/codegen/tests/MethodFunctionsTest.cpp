// Method functions, wrappers and the dispatch of methods that class variants
// override.
#include "ClassEmission.h"
#include "CodegenTesting.h"
#include "MemberMarks.h"
#include "build/VVariantsTag.h"

namespace {

// Compiles a small unit of classes and class variants, then compares the C text generated for its
// methods with expected snippets. Tests fetch entities by path, set mark bits that stand for usage
// or virtual calls, and only then run an emitter, because the marks decide which functions appear.
// The emitted text comes back as UTF-8 and is searched by substring or compared whole. Prototypes,
// bodies, wrappers, dispatchers and variant tables are covered in turn. Each test builds its own
// fixture, so marks, macros and attribute changes do not leak between tests.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The class layout selects the cases. ViewDark overrides Measure, which View implements itself, so
// View.Measure becomes a switch method. PanelLight overrides Bounds, which Panel merely inherits,
// so Panel gets a switch stub without a body of its own. Panel.Show is an ordinary override in a
// derived class, and Twice is the native method. Renaming or reordering members changes expected
// names, table rows and assembler offsets.
constexpr std::u16string_view kUnit = uR"(
class View
{
  var int32 Count;
  property int32 Size = 0;

  method void Show()
  {
    Count = Count + 1;
  }

  method int32 Measure( arg int32 aWidth, arg int32 aHeight )
  {
    var int32 x = Size++ + Size++;
    Make().Size++;
    return x;
  }

  method rect Bounds()
  {
    return <0,0,10,10>;
  }

  method Cases::View Make()
  {
    return this;
  }

  method native int32 Twice( arg int32 a )
  {
    return a * 2;
  }
}

class Panel : Cases::View
{
  inherited method Show()
  {
    super();
  }
}

$variant Dark
vclass ViewDark : Cases::View
{
  var int32 Shade;

  inherited method Measure()
  {
    return aHeight + Shade;
  }
}

$variant Light
vclass PanelLight : Cases::Panel
{
  inherited method Bounds()
  {
    return <1,1,2,2>;
  }
}
)";

// Builds kUnit and marks the switch methods up front, since the tests expect those marks without
// setting them. The builder is tested first because it can be null when the base could not create
// one.
struct MethodBuild : DemoBuild {
  MethodBuild() : DemoBuild(u"Demo", u"Cases", kUnit) {
    if (builder) builder->MarkSwitches();
  }

  // The cast gives null when the path finds nothing or finds a tag that is not an entity.
  VEntity* Entity(const char16_t* path) { return dynamic_cast<VEntity*>(builder->FindTag(VPath(path))); }

  // New marks are or-ed in, so switch marks already present survive. A failed ASSERT leaves only
  // this helper, not the calling test.
  void Mark(const char16_t* path, uint32_t marks) {
    VEntity* entity = Entity(path);
    ASSERT_NE(entity, nullptr) << VString(path).ToUtf8();
    entity->SetEnvFlags(entity->GetEnvFlags() | marks);
  }


  // The functions of one method as the unit source receives them.
  std::string Functions(const char16_t* path) {
    // The section already holds text from earlier calls, so its size is noted first and only what
    // is appended afterwards is returned. A missing stream counts as size 0.
    VEmitter* source = builder->GetSrcEmitter(u"Cases.c");
    VMemoryStream* body = source->GetSectionStream(VEmitter::secBody);
    const int64_t start = body ? body->GetSize() : 0;
    VEntity* method = Entity(path);
    VGenerator* out = source->GetSection(VEmitter::secBody);
    // The code metric has to be open while the functions are emitted, and its size must be read
    // before DoneCodeMetric closes it.
    builder->InitCodeMetric(method->GetPath(), u"Class");
    // A switch method yields a dispatcher followed by its own implementation, while a stub has no
    // implementation to emit. The wrapper comes last, if the method has one.
    if (MemberMarks::Has(method, MemberMarks::kSwitchMethod)) EmitDispatcher(builder.get(), out, method);
    if (!MemberMarks::Has(method, MemberMarks::kSwitchStub)) EmitMethodFunction(builder.get(), source, method);
    if (HasWrapper(method)) EmitWrapper(builder.get(), out, method);
    bytes = builder->GetCodeMetrics()->GetCurrent()->GetCodeSize();
    builder->DoneCodeMetric();
    // The stream is fetched again because it may not have existed before GetSection was called.
    body = source->GetSectionStream(VEmitter::secBody);
    auto* units = static_cast<const char16_t*>(static_cast<const void*>(body->GetMemory()));
    // Stream sizes are in bytes but the text is UTF-16, so both are halved: a start of 40 bytes is
    // character 20.
    return VString(units + start / 2, units + body->GetSize() / 2).ToUtf8();
  }
  // Code size measured by the latest Functions call; each call overwrites it.
  int bytes = 0;
};

}  // namespace

TEST(MethodFunctions, PrototypesFollowTheWrapperRule) {
  MethodBuild build;
  VBuilder* builder = build.builder.get();
  build.Mark(u"Cases::View.Show", MemberMarks::kUsed);
  build.Mark(u"Cases::View.Bounds", MemberMarks::kVirtual);
  // Panel.Show carries both marks that would give a wrapper, so its absence below can only come
  // from it being an override.
  build.Mark(u"Cases::Panel.Show", MemberMarks::kUsed | MemberMarks::kVirtual);
  VAttribute* generator = dynamic_cast<VAttribute*>(build.Entity(u"Cases::View.Show")->Find(AttrGenerator));
  ASSERT_NE(generator, nullptr);
  generator->SetValue(u"true");
  const std::string view = build.Text([&](VGenerator* out) { EmitMethodPrototypes(builder, out, build.Entity(u"Cases::View")); });
  EXPECT_TRUE(Contains(view, "/* 'C' function for method : 'Cases::View.Show()' */\n"
                             "void CasesView_Show( CasesView _this );\n"
                             "\n/* Wrapper function for the non virtual method : 'Cases::View.Show()' */\n"
                             "void CasesView__Show( void* _this );\n"
                             "\n/* The following define announces the presence of the method Cases::View.Show(). */\n"
                             "#define _CasesView__Show_\n"))
      << view;
  // The switch method announces the dispatcher and gets the moved implementation.
  EXPECT_TRUE(Contains(view, "/* 'C' function for method : 'Cases::View.Measure()'\n"
                             "   Please note, this function serves as the dispatcher to the methods overriden \n"
                             "   in the derived class variants. */\n"))
      << view;
  // Underscores tell the functions of a method apart: one for the name callers use, two for the
  // wrapper, three for the implementation that had to give up its name to the dispatcher.
  EXPECT_TRUE(Contains(view, "XInt32 CasesView___Measure( CasesView _this, XInt32 aWidth, XInt32 aHeight );\n"))
      << view;
  // The virtual mark alone is enough for a wrapper; Bounds was not marked as used.
  EXPECT_TRUE(Contains(view, "XRect CasesView__Bounds( void* _this );\n")) << view;
  // Neither used nor virtual: no wrapper.
  EXPECT_FALSE(Contains(view, "CasesView__Make")) << view;
  // A description ends its comment only where the comment ends.
  auto* description = dynamic_cast<VAttribute*>(build.Entity(u"Cases::View.Twice")->Find(AttrDescription));
  ASSERT_NE(description, nullptr);
  // An unchanged end-of-comment sequence would close the generated C comment early and leave the
  // rest of the description as code, so a space is expected inside it.
  description->SetValue(u"Doubles */ the value");
  EXPECT_TRUE(Contains(build.Text([&](VGenerator* out) { EmitMethodPrototypes(builder, out, build.Entity(u"Cases::View")); }),
                       "/* Doubles * / the value */\nXInt32 CasesView_Twice("));
  EXPECT_FALSE(Contains(view, "CasesView__Measure")) << view;

  // The override has no wrapper; the stub of the variant's override has a prototype only.
  const std::string panel = build.Text([&](VGenerator* out) { EmitMethodPrototypes(builder, out, build.Entity(u"Cases::Panel")); });
  EXPECT_FALSE(Contains(panel, "CasesPanel__Show")) << panel;
  EXPECT_TRUE(Contains(panel, "XRect CasesPanel_Bounds( CasesPanel _this );\n")) << panel;
  // Panel has no Bounds body to move aside, so no function with three underscores may be declared.
  EXPECT_FALSE(Contains(panel, "CasesPanel___Bounds")) << panel;
  // A variant's function takes the object of its origin class.
  const std::string dark = build.Text([&](VGenerator* out) { EmitMethodPrototypes(builder, out, build.Entity(u"Cases::ViewDark")); });
  // ViewDark writes Measure without parameters; the list is taken from the declaration in View.
  EXPECT_TRUE(Contains(dark, "XInt32 CasesViewDark_Measure( CasesView _this, XInt32 aWidth, XInt32 aHeight );\n"))
      << dark;
}

TEST(MethodFunctions, BodiesDeclareTheirTemporariesFirst) {
  MethodBuild build;
  build.Mark(u"Cases::View.Make", MemberMarks::kUsed);
  const std::string measure = build.Functions(u"Cases::View.Measure");
  // The two Size++ operands sit in one expression and need a temporary each, _tmpE0 and _tmpE1.
  // The object returned by Make() is held in _tmpO0 while its Size is incremented.
  EXPECT_TRUE(Contains(measure, "XInt32 CasesView___Measure( CasesView _this, XInt32 aWidth, XInt32 aHeight )\n{\n"
                                "  /* List of temporarily used variables */\n"
                                "  XInt32 _tmpE0, _tmpE1;\n"
                                "  void* _tmpO0;\n"))
      << measure;
  // Measure in View reads neither parameter, so both are expected to be marked as unused.
  EXPECT_TRUE(Contains(measure, "KV_UNUSED_ARG( aWidth );\n")) << measure;
  EXPECT_TRUE(Contains(measure, "KV_UNUSED_ARG( aHeight );\n")) << measure;
  EXPECT_TRUE(Contains(measure, "  return x;\n}\n")) << measure;

  // A body without temporaries has no list; a variant member brings the local _vthis.
  const std::string dark = build.Functions(u"Cases::ViewDark.Measure");
  EXPECT_FALSE(Contains(dark, "List of temporarily")) << dark;
  // _this is the View object, whereas Shade belongs to the variant object, so the body reaches it
  // through the cast _vthis pointer.
  EXPECT_TRUE(Contains(dark, "{\n  register CasesViewDark _vthis = (CasesViewDark)_this->_vthis;\n")) << dark;
  EXPECT_TRUE(Contains(dark, "_vthis->Shade")) << dark;

  // A native body is its preprocessed text, without _vthis and temporaries.
  const std::string twice = build.Functions(u"Cases::View.Twice");
  EXPECT_TRUE(Contains(twice, "XInt32 CasesView_Twice( CasesView _this, XInt32 a )\n{\n  return a * 2;\n}\n")) << twice;
  EXPECT_EQ(build.bytes, 4);
}

TEST(MethodFunctions, WrappersInPortableCAndAssembler) {
  MethodBuild build;
  build.Mark(u"Cases::View.Show", MemberMarks::kUsed);
  build.Mark(u"Cases::View.Bounds", MemberMarks::kVirtual);
  build.Mark(u"Cases::View.Make", MemberMarks::kVirtual);
  build.Mark(u"Cases::Panel.Bounds", MemberMarks::kUsed);
  VEntity* show = build.Entity(u"Cases::View.Show");
  VEntity* bounds = build.Entity(u"Cases::View.Bounds");
  VEntity* make = build.Entity(u"Cases::View.Make");
  VBuilder* b = build.builder.get();
  // A non virtual wrapper only casts the untyped pointer and calls the function directly. The
  // virtual one below looks the function up in _VMT, so an override in a derived class is reached.
  EXPECT_EQ(build.Text([&](VGenerator* out) { EmitWrapper(b, out, show); }),
            "\n/* Wrapper function for the non virtual method : 'Cases::View.Show()' */\n"
            "void CasesView__Show( void* _this )\n{\n  CasesView_Show((CasesView)_this );\n}\n");
  EXPECT_EQ(build.Text([&](VGenerator* out) { EmitWrapper(b, out, bounds); }),
            "\n/* Wrapper function for the virtual method : 'Cases::View.Bounds()' */\n"
            "XRect CasesView__Bounds( void* _this )\n{\n"
            "  return ((CasesView)_this)->_VMT->Bounds((CasesView)_this );\n}\n");

  b->DefineMacro(u"EmitInlineAssembler", u"true");
  const std::string rect = build.Text([&](VGenerator* out) { EmitWrapper(b, out, bounds); });
  // A naked function has no prologue, so the arguments stay where the caller pushed them, and
  // jumping instead of calling lets the target return straight to that caller. Above the return
  // address at esp, a returned XRect puts the hidden result pointer at esp + 4, which moves _this
  // to esp + 8.
  EXPECT_TRUE(Contains(rect, "__declspec( naked ) XRect CasesView__Bounds( void* _this )\n{\n"
                             "  KV_UNUSED_ARG( _this );\n\n"
                             "  __asm\n  {\n    /* Call the method via _this->VMT */\n"
                             "    mov eax, DWORD PTR [ esp + 8 ]\n    mov eax, DWORD PTR [ eax ]\n"
                             "    jmp      DWORD PTR [ eax + 56 ]\n  }\n}\n"))
      << rect;
  const std::string object = build.Text([&](VGenerator* out) { EmitWrapper(b, out, make); });
  // Make returns a pointer, so there is no hidden result argument and _this is found at esp + 4.
  // Its table entry directly follows Bounds: 56 + 4 = 60.
  EXPECT_TRUE(Contains(object, "[ esp + 4 ]")) << object;
  EXPECT_TRUE(Contains(object, "[ eax + 60 ]")) << object;
  // Without a table lookup the whole wrapper shrinks to one jump.
  EXPECT_TRUE(Contains(build.Text([&](VGenerator* out) { EmitWrapper(b, out, show); }), "  __asm jmp CasesView_Show\n"));
  // Any other value than "true" keeps portable C.
  b->DefineMacro(u"EmitInlineAssembler", u"TRUE");
  EXPECT_FALSE(Contains(build.Text([&](VGenerator* out) { EmitWrapper(b, out, bounds); }), "__asm"));
}

TEST(VariantDispatch, DispatchersTablesAndVariantEntries) {
  MethodBuild build;
  VBuilder* b = build.builder.get();
  VEntity* measure = build.Entity(u"Cases::View.Measure");
  VEntity* stub = build.Entity(u"Cases::Panel.Bounds");
  // Panel does not declare Bounds in the source, so this entity exists only because a variant of
  // Panel overrides the method.
  ASSERT_NE(stub, nullptr);
  EXPECT_TRUE(MemberMarks::Has(measure, MemberMarks::kSwitchMethod));
  EXPECT_TRUE(MemberMarks::Has(stub, MemberMarks::kSwitchStub));

  const std::string dispatcher = build.Text([&](VGenerator* out) { EmitDispatcher(b, out, measure); });
  // The variant is asked only if a variant object is attached and has a method table; otherwise
  // the implementation in the class runs. Both branches pass the original _this, as variant
  // functions take the origin object.
  EXPECT_TRUE(Contains(dispatcher, "XInt32 CasesView_Measure( CasesView _this, XInt32 aWidth, XInt32 aHeight )\n{\n"
                                   "  register XObject _vthis = _this->_vthis;\n\n"
                                   "  if ( _vthis && _vthis->_VMT )\n"
                                   "    return ((const struct _dmt_CasesView*)(_vthis->_VMT))->Measure( _this, aWidth\n"
                                   "  , aHeight );\n"
                                   "  else\n    return CasesView___Measure( _this, aWidth, aHeight );\n}\n"))
      << dispatcher;
  // The stub falls back to the inherited implementation with a cast.
  const std::string fallback = build.Text([&](VGenerator* out) { EmitDispatcher(b, out, stub); });
  // With no body in Panel, the fallback is the function of View, which expects a CasesView.
  EXPECT_TRUE(Contains(fallback, "  else\n    return CasesView_Bounds((CasesView)_this );\n}\n")) << fallback;

  b->DefineMacro(u"EmitInlineAssembler", u"true");
  const std::string naked = build.Text([&](VGenerator* out) { EmitDispatcher(b, out, stub); });
  EXPECT_TRUE(Contains(naked, "__declspec( naked ) XRect CasesPanel_Bounds( CasesPanel _this )\n")) << naked;
  // Same stack layout as in the wrapper: the hidden XRect pointer moves _this to esp + 8. Label L1
  // is the fallback path to the inherited function.
  EXPECT_TRUE(Contains(naked, "    mov eax, DWORD PTR [ esp + 8 ]\n    add eax, __vthis_CasesPanel\n")) << naked;
  EXPECT_TRUE(Contains(naked, "    jmp      DWORD PTR [ eax + 56 ]\n\n   L1:\n    jmp      CasesView_Bounds\n"))
      << naked;
  // The macro stays set on the builder, so it is switched off before the tables are emitted.
  b->DefineMacro(u"EmitInlineAssembler", u"false");

  // Only Measure gets an entry, because no variant derived directly from View overrides Show,
  // Bounds, Make or Twice.
  EXPECT_EQ(build.Text([&](VGenerator* out) { EmitDispatcherTable(b, out, build.Entity(u"Cases::View")); }),
            "\n/* Variant Dispatch Method Table for the class : 'Cases::View' */\n"
            "KV_DEFINE_DISPATCHER( CasesView, XObject )\n"
            "  KV_METHOD( Measure,           XInt32 )( CasesView _this, XInt32 aWidth, XInt32 \n"
            "    aHeight )\n"
            "KV_END_OF_DISPATCHER( CasesView )\n");
  // The variant's VMT and class table start with the switch methods of its origin.
  const std::string vmt =
      build.Text([&](VGenerator* out) { EmitVariantMethodsTable(b, out, build.Entity(u"Cases::PanelLight")); });
  // The dispatcher casts the variant's _VMT to the dispatch table struct of the origin class. The
  // switch methods must therefore lead the variant's table in the same order, or the wrong
  // function would be called.
  EXPECT_TRUE(Contains(vmt, "KV_DEFINE_VMETHODS( CasesPanelLight, XObject, CasesPanel )\n"
                            "  KV_METHOD( Bounds,            XRect )( CasesPanel _this )\n"))
      << vmt;
  const std::string table =
      build.Text([&](VGenerator* out) { EmitVariantClassTable(b, out, build.Entity(u"Cases::PanelLight")); });
  EXPECT_TRUE(Contains(table, "  CasesPanelLight_Bounds,\nKV_END_OF_VCLASS( CasesPanelLight )\n")) << table;
  const std::string dark =
      build.Text([&](VGenerator* out) { EmitVariantClassTable(b, out, build.Entity(u"Cases::ViewDark")); });
  EXPECT_TRUE(Contains(dark, "  CasesViewDark_Measure,\nKV_END_OF_VCLASS( CasesViewDark )\n")) << dark;
}

TEST(VariantDispatch, ClassVariantsTablesListTheStylesOfTheProfile) {
  MethodBuild build;
  auto files = build.EmitMembers(u"Cases", {u"Cases::View", u"Cases::Panel", u"Cases::ViewDark", u"Cases::PanelLight"});
  const std::string& source = files["kvCases.c"];
  // PanelLight is absent here although Panel derives from View: a table names only the variants
  // derived directly from its class.
  EXPECT_TRUE(Contains(source, "/* Variants derived from the class : 'Cases::View' */\n"
                               "KV_DEFINE_CLASS_VARIANTS( CasesView )\n"
                               "  KV_CLASS_VARIANT( Dark, CasesViewDark ),\n"
                               "KV_END_OF_CLASS_VARIANTS( CasesView )\n"))
      << source;
  // The second style's name; a variant without variants of its own has an empty table.
  EXPECT_TRUE(Contains(source, "KV_DEFINE_CLASS_VARIANTS( CasesPanel )\n  KV_CLASS_VARIANT( Light, CasesPanelLight ),\n"))
      << source;
  EXPECT_TRUE(Contains(source, "KV_DEFINE_CLASS_VARIANTS( CasesViewDark )\nKV_END_OF_CLASS_VARIANTS( CasesViewDark )\n"))
      << source;
  // Dispatcher table in the header of a class with variants only.
  EXPECT_TRUE(Contains(files["kv_CasesView.h"], "KV_DEFINE_DISPATCHER( CasesView, XObject )\n"));
  EXPECT_FALSE(Contains(files["kv_CasesViewDark.h"], "KV_DEFINE_DISPATCHER"));
}

TEST(VariantDispatch, TheDefaultVariantStandsInForTheStaticOneAndNoSlotReadsPastTheStyles) {
  MethodBuild build;
  VEntity* panel = build.Entity(u"Cases::Panel");
  // Slot 1 belongs to the second style, Light. Slot 5 lies beyond the two styles of the unit, so
  // its unknown class must not produce a row.
  VStringVector table(VVariantsTag::Slots);
  table.Set(1, u"Cases::PanelLight");
  table.Set(5, u"Cases::Unknown");
  table.Set(VVariantsTag::DefaultSlot, u"Cases::ViewDark");
  delete VVariantsTag::Of(panel);
  panel->Add(new VVariantsTag(table), nullptr);
  VEmitter* source = build.builder->GetSrcEmitter(u"Cases.c");
  const std::string lines = build.Text([&](VGenerator* out) {
    // The first format serves rows with a style, %0 being the style and %1 the class; the second
    // serves the default variant, which has no style name. Two rows are expected: Light from slot
    // 1 and the default.
    EXPECT_EQ(EmitVariantLines(build.builder.get(), source, out, panel, u"V( %0, %1 )\n", u"S( %1 )\n"), 2);
  });
  EXPECT_EQ(lines, "V( Light, CasesPanelLight )\nS( CasesViewDark )\n");
  // Emitting a row must also import the class it names, here ViewDark, which is not a variant of
  // Panel in the unit.
  EXPECT_NE(source->GetImports()->Find(VPath(u"Cases::ViewDark")), nullptr);
  // With a variant for the whole profile the default one is left out.
  table.Set(VVariantsTag::TrueSlot, u"Cases::PanelLight");
  VVariantsTag::Of(panel)->SetVariants(table);
  const std::vector<XVariantRow> rows = VariantRows(build.builder.get(), panel);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Style, VString());
  EXPECT_EQ(rows[1].Path, VString(u"Cases::PanelLight"));
}
