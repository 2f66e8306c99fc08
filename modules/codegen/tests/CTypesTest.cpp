/*
 * Checks how types, literals and constants of the language become C text, and how many bytes they
 * are booked with. TypesBuild supplies a builder with a small unit of its own, and its Written
 * catches what a function writes into a generator, so that the text can be compared whole. The
 * tests go from the bare mapping of types through literals to complete definitions and variant
 * tables. Sizes are booked to the builder's current code metric, so the tests of definitions open
 * one with InitCodeMetric, read it and close it with DoneCodeMetric. The emitters name a file that
 * is never saved; they only collect imports and forwards.
 */
#include "CTypes.h"
#include "CodegenTesting.h"
#include "operators/VConvert.h"

namespace {

// A builder with a unit "Views" holding a class, an enumeration and a set.
struct TypesBuild : DemoBuild {
  // Kept so that a test can add constants to the unit later.
  VEntity* views;
  TypesBuild() {
    views = new VUnitEntity(u"Views");
    // The unit hangs below the builder's root, so that paths such as Views::Panel can be resolved
    // through the builder.
    builder->GetRoot()->Add(views, nullptr);
    AddEntity(views, u"Panel", IdCLAS);
    AddEntity(views, u"Mode", IdENUM);
    AddEntity(views, u"Flags", IdSET);
  }

  // What the generator writes into a fresh generator.
  template <class Write>
  std::string Written(Write write) {
    VMemoryStream stream(256);
    {
      // The inner block ends the generator's life before the stream is read, so text it might
      // write at its end is included.
      VGenerator generator(&stream, 80);
      write(&generator);
    }
    // Writing has moved the position to the end; reading has to start from the front.
    stream.SetPosition(0);
    return stream.ReadString().ToUtf8();
  }
};

}  // namespace

TEST(CTypeMap, NamesAndSizesOnBothTargets) {
  TypesBuild build;
  TestBuilder* b = build.builder.get();
  struct Case {
    const char16_t* type;
    const char16_t* ctype;
    int size32, size64;
  };
  // Strings, objects, classes and handles grow from 4 to 8 bytes on a 64-bit target, slots from 8
  // to 16 and references from 12 to 24, while enumerations and sets stay at 4. Unknown types such
  // as Views::Nothing or double give an empty name and size 0. As void also has size 0, only the
  // empty name tells them apart.
  const Case cases[] = {
      {u"void", u"void", 0, 0},           {u"int8", u"XInt8", 1, 1},         {u"uint16", u"XUInt16", 2, 2},
      {u"bool", u"XBool", 1, 1},          {u"char", u"XChar", 2, 2},         {u"string", u"XString", 4, 8},
      {u"point", u"XPoint", 8, 8},        {u"rect", u"XRect", 16, 16},       {u"slot", u"XSlot", 8, 16},
      {u"object", u"XObject", 4, 8},      {u"language", u"XLangId", 4, 4},  {u"styles", u"XStylesSet", 4, 4},
      {u"class", u"XClass", 4, 8},        {u"handle", u"XHandle", 4, 8},     {u"int64", u"XInt64", 8, 8},
      {u"uint64", u"XUInt64", 8, 8},      {u"^int32", u"XRef", 12, 24},      {u"^any", u"XRef", 12, 24},
      {u"Views::Panel", u"ViewsPanel", 4, 8}, {u"Views::Mode", u"XEnum", 4, 4}, {u"Views::Flags", u"XSet", 4, 4},
      {u"Views::Nothing", u"", 0, 0},     {u"double", u"", 0, 0},
  };
  for (const Case& c : cases) {
    // The target is set anew for every row, because the row before left the builder at 64 bits.
    b->Set64Bit(0);
    EXPECT_EQ(CTypeOf(b, c.type), c.ctype) << VString(c.type).ToUtf8();
    EXPECT_EQ(TypeSize(b, c.type), c.size32) << VString(c.type).ToUtf8();
    b->Set64Bit(1);
    EXPECT_EQ(TypeSize(b, c.type), c.size64) << VString(c.type).ToUtf8();
  }
  // Both counts are pinned, so a type added to one list but not to the other is noticed.
  EXPECT_EQ(ScribantTypeNames.GetSize(), 23);
  EXPECT_EQ(ScribantCTypeNames.GetSize(), 23);
}

TEST(CTypeMap, TemporariesPathsAndDimensions) {
  for (int i = 0; i < ScribantTypeNames.GetSize(); ++i) {
    const VString type = ScribantTypeNames.Get(i);
    // A prefix is "_tmp" and one letter. For int32 it is "_tmpE", so the temporary "_tmpE12" must
    // lead back to int32 whatever number follows.
    ASSERT_EQ(TemporaryPrefix(type).Length(), 5) << type.ToUtf8();
    EXPECT_EQ(TemporaryType(TemporaryPrefix(type) + u"12"), type);
  }
  EXPECT_EQ(TemporaryPrefix(u"int32"), u"_tmpE");
  // All references share the letter R, so the way back gives only ^any; the type referred to is
  // lost.
  EXPECT_EQ(TemporaryPrefix(u"^Core::View"), u"_tmpR");
  EXPECT_EQ(TemporaryType(u"_tmpR3"), u"^any");
  // An unknown letter or a name too short to hold one gives an empty type. In the other direction,
  // a class path has no prefix.
  EXPECT_EQ(TemporaryType(u"_tmpZ1"), u"");
  EXPECT_EQ(TemporaryType(u"_tm"), u"");
  EXPECT_EQ(TemporaryPrefix(u"Core::View"), u"");

  EXPECT_EQ(CNameOfPath(u"Core::View"), u"CoreView");
  // A path without a member has no C name.
  EXPECT_EQ(CNameOfPath(u"Core"), u"");
  EXPECT_EQ(EntityCName(nullptr), u"XObject");
  EXPECT_EQ(DimensionsText(u"3,4"), u"[3][4]");
  EXPECT_EQ(DimensionsText(u"7"), u"[7]");

  // Paths without a unit, "Panel" and ".Mode", are dropped without an entry, which leaves one
  // import and one forward.
  VEmitter emitter(VFile(u"/nowhere/x.c"));
  ImportPath(&emitter, u"Views::Panel");
  ImportPath(&emitter, u"Panel");
  ForwardPath(&emitter, u"Views::Mode");
  ForwardPath(&emitter, u".Mode");
  ASSERT_EQ(emitter.GetImports()->GetCount(), 1);
  EXPECT_EQ(emitter.GetImports()->At(0)->GetName(), u"Views::Panel");
  ASSERT_EQ(emitter.GetForwards()->GetCount(), 1);
  EXPECT_EQ(emitter.GetForwards()->At(0)->GetName(), u"Views::Mode");
}

TEST(CTypeMap, LiteralsOfEveryValueType) {
  TypesBuild build;
  struct Case {
    const char16_t* type;
    VString literal;
    const char* expected;
  };
  // The suffix depends on type and value: for uint64, 2147483647 is plain, 2147483648 takes U,
  // 4294967296 takes LL and 9223372036854775808 takes ULL. The smallest int64 is written as a
  // difference, since C has no negative literals and its magnitude does not fit a signed 64-bit
  // type. Characters from '!' to '~' are quoted, with backslash and quote escaped; the space and
  // the rest become four hex digits. An empty set is 0, a null handle or object is empty text.
  const Case cases[] = {
      {u"int32", u"-2147483648", "-(int)2147483648"},
      {u"int32", u"42", "42"},
      {u"int8", u"-5", "-5"},
      {u"uint32", u"2147483647", "2147483647"},
      {u"uint32", u"2147483648", "2147483648U"},
      {u"int64", u"-2147483648", "-2147483648"},
      {u"int64", u"2147483648", "2147483648LL"},
      {u"int64", u"-9223372036854775808", "(-9223372036854775807LL - 1)"},
      {u"uint64", u"2147483647", "2147483647"},
      {u"uint64", u"2147483648", "2147483648U"},
      {u"uint64", u"4294967296", "4294967296LL"},
      {u"uint64", u"9223372036854775808", "9223372036854775808ULL"},
      {u"bool", u"true", "1"},
      {u"bool", u"false", "0"},
      {u"float", u"1.5", "1.500000f"},
      {u"float", u"-0.25", "-0.250000f"},
      {u"float", u"NAN", "(0.0f/0.0f)"},
      {u"float", u"+INF", "(1.0f/0.0f)"},
      {u"float", u"-INF", "(-1.0f/0.0f)"},
      {u"char", FromChar(u' '), "0x0020"},
      {u"char", FromChar(u'\n'), "0x000A"},
      {u"char", FromChar(u'~'), "'~'"},
      {u"char", FromChar(u'!'), "'!'"},
      {u"char", FromChar(u'\\'), "'\\\\'"},
      {u"char", FromChar(u'\''), "'\\''"},
      {u"char", FromChar(0x20AC), "0x20AC"},
      {u"point", u"<1,-2>", "{ 1, -2 }"},
      {u"rect", u"<1,2,3,4>", "{{ 1, 2 }, { 3, 4 }}"},
      {u"color", FromColor(0x12, 0x34, 0xAB, 0xFF), "{ 0x12, 0x34, 0xAB, 0xFF }"},
      {u"Views::Mode", u"Fast", "ViewsModeFast"},
      {u"Views::Flags", u"[A,B]", "ViewsFlagsA | ViewsFlagsB"},
      {u"Views::Flags", u"[]", "0"},
      {u"language", u"German", "German"},
      {u"styles", u"[Day,Night]", "Day | Night"},
      {u"styles", u"[]", "0"},
      {u"handle", u"null", ""},
      {u"Views::Panel", u"null", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiteralText(build.builder.get(), c.type, c.literal).ToUtf8(), c.expected)
        << VString(c.type).ToUtf8() << " " << c.literal.ToUtf8();
    // LiteralText returns the text and LiteralOf writes it; both must agree for every row.
    EXPECT_EQ(build.Written([&](VGenerator* g) { LiteralOf(build.builder.get(), g, c.type, c.literal); }),
              c.expected);
  }
}

TEST(ConstantEmission, PlainAndPerLanguageDefinitions) {
  TypesBuild build;
  TestBuilder* b = build.builder.get();
  VEmitter emitter(VFile(u"/nowhere/x.c"));
  b->InitCodeMetric(u"Views::Answer", u"Constants");
  EXPECT_EQ(build.Written([&](VGenerator* g) {
    // The last argument makes the definition static. The underscore of _ViewsArea is part of the
    // name passed in, whereas EmitLanguageTable below adds its own.
    EmitConstValue(b, &emitter, g, u"Views", u"ViewsAnswer", u"int32", u"42", 0);
    EmitConstValue(b, &emitter, g, u"Views", u"_ViewsArea", u"rect", u"<1,2,3,4>", 1);
  }),
            "const XInt32 ViewsAnswer = 42;\nstatic const XRect _ViewsArea = {{ 1, 2 }, { 3, 4 }};\n");
  // 4 bytes for the int32 and 16 for the rect.
  EXPECT_EQ(b->GetCodeMetrics()->GetCurrent()->GetCodeSize(), 4 + 16);
  b->DoneCodeMetric();

  // Every language but Default in list order, Default last.
  VEntity constant(u"Area", IdCONS);
  // The x of each rect is the length of the language's name, 7 for Default and 6 for the others,
  // so a value in the wrong row would show, at least for Default.
  for (const char16_t* language : {u"Default", u"German", u"French"})
    constant.Add(new VValue(language, VString(u"<%0,0,1,1>").Format(VString::Int(int(VString(language).Length()))), 0),
                 nullptr);
  b->Set64Bit(1);
  b->InitCodeMetric(u"Views::Area", u"Constants");
  EXPECT_EQ(build.Written([&](VGenerator* g) {
    EmitLanguageTable(b, &emitter, g, u"ViewsArea", u"rect", &constant, VStringVector(u"Default", u"German", u"French"));
  }),
            "const XVariantOfRect _ViewsArea[] = \n{\n"
            "  { German,    {{ 6, 0 }, { 1, 1 }}},\n"
            "  { French,    {{ 6, 0 }, { 1, 1 }}},\n"
            "  { Default,   {{ 7, 0 }, { 1, 1 }}}\n"
            "};\n");
  // Three rows, each a rect of 16 bytes and a language id of 4. Neither grows on the 64-bit target
  // set above.
  EXPECT_EQ(b->GetCodeMetrics()->GetCurrent()->GetCodeSize(), 3 * (16 + 4));
  b->DoneCodeMetric();
}

TEST(ConstantEmission, VariantTables) {
  TypesBuild build;
  TestBuilder* b = build.builder.get();
  // The position in this list is the slot number of a style: Dark is 0 and Large is 3.
  b->SetStyles(VStringVector(u"Dark", u"Light", u"Small", u"Large"));
  struct Case {
    std::vector<std::pair<int, const char16_t*>> slots;
    int languages;
    const char* expected;
  };
  // Slots below 32 belong to styles and are written with the style's name. Slot 32 and slot 33,
  // the default, are written as static variants, and 33 is left out when 32 is filled. A constant
  // with a value of its own gets the WITH_VARIANTS macros, one without gets VARIANTS_ONLY.
  const Case cases[] = {
      {{}, 0,
       "\n/* Table with links to derived variants of the constant : 'Views::Answer' */\n"
       "KV_CONST_WITHOUT_VARIANTS( ViewsAnswer )\n"},
      {{{3, u"Views::AnswerLarge"}, {32, u"Views::AnswerAll"}}, 0,
       "\n/* Table with links to derived variants of the constant : 'Views::Answer' */\n"
       "KV_DEFINE_CONST_VARIANTS_ONLY( ViewsAnswer )\n"
       "  KV_CONST_VARIANT( Large, ViewsAnswerLarge ),\n"
       "  KV_STATIC_CONST_VARIANT( ViewsAnswerAll ),\n"
       "KV_END_OF_CONST_VARIANTS_ONLY( ViewsAnswer )\n"},
      // The default variant is the static one only when there is none.
      {{{0, u"Views::AnswerDark"}, {33, u"Views::AnswerDefault"}}, 1,
       "\n/* Table with links to derived variants of the constant : 'Views::Answer' */\n"
       "KV_DEFINE_CONST_WITH_VARIANTS( ViewsAnswer )\n"
       "  KV_CONST_VARIANT( Dark, ViewsAnswerDark ),\n"
       "  KV_STATIC_CONST_VARIANT( ViewsAnswerDefault ),\n"
       "KV_END_OF_CONST_WITH_VARIANTS( ViewsAnswer )\n"},
      {{{32, u"Views::AnswerAll"}, {33, u"Views::AnswerDefault"}}, 0,
       "\n/* Table with links to derived variants of the constant : 'Views::Answer' */\n"
       "KV_DEFINE_CONST_VARIANTS_ONLY( ViewsAnswer )\n"
       "  KV_STATIC_CONST_VARIANT( ViewsAnswerAll ),\n"
       "KV_END_OF_CONST_VARIANTS_ONLY( ViewsAnswer )\n"},
  };
  for (const Case& c : cases) {
    VEntity* constant = AddEntity(build.views, u"Answer", IdCONS);
    // One value in one language is enough to give the constant a value of its own.
    if (c.languages) constant->Add(new VValue(u"German", u"1", 0), nullptr);
    VStringVector table(VVariantsTag::Slots);
    for (auto [slot, path] : c.slots) table.Set(slot, path);
    if (!c.slots.empty()) constant->Add(new VVariantsTag(table), nullptr);
    VEmitter emitter(VFile(u"/nowhere/x.c"));
    // The index of the case is appended, so that each case books to a metric of its own.
    b->InitCodeMetric(VString(u"Views::Answer") + VString::Int(static_cast<int>(&c - cases)), u"Variants");
    int result = 0;
    EXPECT_EQ(build.Written([&](VGenerator* g) { result = EmitConstVariants(b, &emitter, g, u"ViewsAnswer", constant); }),
              c.expected);
    EXPECT_EQ(result, 1);
    // Only the last case starts with slot 32 and has two slots; its default is not written, so 2 -
    // 1 = 1 entry remains.
    const int entries = static_cast<int>(c.slots.size()) - (c.slots.size() == 2 && c.slots[0].first == 32 ? 1 : 0);
    // 12 bytes for the constant, then 8 per entry and 8 more to close the table: two entries make
    // 12 + 3 * 8 = 36, an empty table just 12.
    EXPECT_EQ(b->GetCodeMetrics()->GetCurrent()->GetCodeSize(), 12 + (c.slots.empty() ? 0 : (entries + 1) * 8));
    // Each written entry imports its variant; the default left out is not imported.
    EXPECT_EQ(emitter.GetImports()->GetCount(), entries);
    b->DoneCodeMetric();
    // Removed again, so the next case can add a constant of the same name.
    delete constant;
  }
}
