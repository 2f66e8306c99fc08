/*
 * Maps the type names of the language to C type names, target sizes and temporary names, and turns
 * literal values into C constants. A type is first sought among the built-in names, whose position
 * selects its C name and size; references and class, enum or set paths are handled after that.
 * LiteralText() chooses the notation by the C type, while strings are kept apart and go through
 * PutStringConstant(). The Emit functions build constants, language tables and variant tables on
 * top of this and count their size in the builder's metric.
 */
#include "CTypes.h"
#include "ClassEmission.h"

#include "StringTables.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "foundation/VStringList.h"
#include "model/VPath.h"
#include "model/VAttribute.h"
#include "operators/VConvert.h"

// The position in this list is the index into ScribantCTypeNames and kTypeSizes as well, so a new
// type has to be inserted at the same place in all three. For example, rect has index 11, which
// gives XRect and 16 bytes.
const VStringVector ScribantTypeNames(VString(u"int8,int16,int32,uint8,uint16,uint32,bool,float,char,string,point,"
                                              u"rect,color,slot,object,language,styles,class,handle,enum,set,"
                                              u"int64,uint64"),
                                      -1);
const VStringVector ScribantCTypeNames(VString(u"XInt8,XInt16,XInt32,XUInt8,XUInt16,XUInt32,XBool,XFloat,XChar,"
                                               u"XString,XPoint,XRect,XColor,XSlot,XObject,XLangId,XStylesSet,"
                                               u"XClass,XHandle,XEnum,XSet,XInt64,XUInt64"),
                                       -1);

namespace {

// Sizes in bytes for a 32-bit target. TypeSize() doubles the entries of the types listed in
// kPointerTypes for a 64-bit one.
constexpr int kTypeSizes[] = {1, 2, 4, 1, 2, 4, 1, 4, 2, 4, 8, 16, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 8};
// Types that hold an address on the target.
const VString kPointerTypes[] = {u"string", u"slot", u"object", u"class", u"handle"};

struct Temporary {
  const char16_t* type;
  const char16_t* prefix;
};
// Each prefix must be unique and exactly five characters long, because TemporaryType() compares
// just the first five characters of a name.
constexpr Temporary kTemporaries[] = {
    {u"object", u"_tmpO"}, {u"float", u"_tmpI"},  {u"int8", u"_tmpA"},     {u"uint8", u"_tmpB"},
    {u"int16", u"_tmpC"},  {u"uint16", u"_tmpD"}, {u"int32", u"_tmpE"},    {u"uint32", u"_tmpF"},
    {u"int64", u"_tmpG"},  {u"uint64", u"_tmpH"}, {u"point", u"_tmpJ"},    {u"rect", u"_tmpK"},
    {u"color", u"_tmpL"},  {u"char", u"_tmpM"},   {u"bool", u"_tmpN"},     {u"set", u"_tmpQ"},
    {u"styles", u"_tmpP"}, {u"class", u"_tmpS"},  {u"string", u"_tmpT"},   {u"enum", u"_tmpU"},
    {u"language", u"_tmpV"}, {u"handle", u"_tmpW"}, {u"slot", u"_tmpX"}, {u"^any", u"_tmpR"},
};

int TypeIndex(const VString& type) {
  for (int i = 0; i < ScribantTypeNames.GetSize(); ++i)
    if (ScribantTypeNames.Get(i) == type) return i;
  return -1;
}

// Widens each char to one UTF-16 unit, which is correct for the ASCII digits and signs that
// to_chars produces.
VString FromAscii(const char* begin, const char* end) {
  VString text;
  for (const char* c = begin; c < end; ++c) {
    const char16_t unit = static_cast<char16_t>(*c);
    text += VString(&unit, &unit + 1);
  }
  return text;
}

VString Int32Literal(int32_t value) {
  if (value == INT32_MIN) return u"-(int)2147483648";
  return VString::Int(value);
}

// From 2147483648 on the value no longer fits a 32-bit int, so it gets the suffix U.
VString UInt32Literal(uint32_t value) { return VString::Int(value) + (value >= 0x80000000u ? u"U" : u""); }

VString Int64Literal(int64_t value) {
  // The minimum has no positive counterpart in C.
  if (value == INT64_MIN) return u"(-9223372036854775807LL - 1)";
  // Only values outside the int32 range need a suffix: 5 stays "5", while 3000000000 becomes
  // "3000000000LL".
  return VString::Int(static_cast<long long>(value)) + (value < INT32_MIN || value > INT32_MAX ? u"LL" : u"");
}

VString UInt64Literal(uint64_t value) {
  // The suffix grows with the value: none up to 2147483647, U up to 4294967295, LL up to
  // 9223372036854775807 and ULL above.
  const char16_t* suffix = value < 0x80000000ull ? u"" : value < 0x100000000ull ? u"U"
                           : value < 0x8000000000000000ull ? u"LL" : u"ULL";
  return VString::Int(static_cast<unsigned long long>(value)) + suffix;
}

// Fixed notation with six decimals whatever the locale.
VString FloatLiteral(float value) {
  // C has no literal for NaN or infinity, so they are written as constant divisions.
  if (std::isnan(value)) return u"(0.0f/0.0f)";
  if (std::isinf(value)) return value > 0 ? u"(1.0f/0.0f)" : u"(-1.0f/0.0f)";
  // The longest float in this notation has a sign, 39 digits, a point and six decimals, 47
  // characters in all, so 64 are enough. The value 0.5 gives "0.500000f".
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
  return FromAscii(buffer, end) + u"f";
}

VString CharLiteral(char16_t c) {
  // Backslash and apostrophe must be escaped inside a C character literal. A space or a character
  // beyond the quoted range is written as a hexadecimal number instead.
  if (c == u'\\') return u"'\\\\'";
  if (c == u'\'') return u"'\\''";
  if (c >= 33 && c <= 127) return u"'" + VString(&c, &c + 1) + u"'";
  return u"0x" + VString::Hex(static_cast<unsigned>(c), 4);
}

// The items of a set or styles literal joined by " | "; "0" for none.
VString JoinItems(const VString& literal, const VString& prefix) {
  VStringList items(1);
  ToList(literal, &items);
  if (items.GetCount() == 0) return u"0";
  VString joined;
  for (int i = 0; i < items.GetCount(); ++i) joined += (i ? u" | " : u"") + prefix + items.GetString(i);
  return joined;
}

// A string constant counts 6 bytes plus 4 extra whatever the target; other types count their
// target size and nothing extra.
int ConstSize(VBuilder* builder, const VString& type, int* extra) {
  *extra = 0;
  if (type == u"string") {
    *extra = 4;
    return 6;
  }
  return TypeSize(builder, type);
}

}  // namespace

// Built-in names and references work without a builder. Only paths need it, to find out whether
// the entity is a class, an enum or a set.
VString CTypeOf(VBuilder* builder, const VString& type) {
  if (type == u"void") return type;
  const int index = TypeIndex(type);
  if (index >= 0) return ScribantCTypeNames.Get(index);
  if (type[0] == u'^') return u"XRef";
  VEntity* entity = builder ? builder->GetEntity(VPath(type)) : nullptr;
  if (!entity) return VString();
  if (entity->GetEntityID() == IdCLAS) return CNameOfPath(type);
  if (entity->GetEntityID() == IdENUM) return u"XEnum";
  if (entity->GetEntityID() == IdSET) return u"XSet";
  return VString();
}

int TypeSize(VBuilder* builder, const VString& type) {
  if (type == u"void") return 0;
  // Factor for everything that holds addresses: a reference takes 12 bytes on a 32-bit target and
  // 24 on a 64-bit one, while enums and sets stay at 4.
  const int wide = builder && builder->Is64BitTarget() ? 2 : 1;
  const int index = TypeIndex(type);
  if (index >= 0) {
    for (const VString& pointer : kPointerTypes)
      if (pointer == type) return kTypeSizes[index] * wide;
    return kTypeSizes[index];
  }
  if (type[0] == u'^') return 12 * wide;
  VEntity* entity = builder ? builder->GetEntity(VPath(type)) : nullptr;
  if (!entity) return 0;
  if (entity->GetEntityID() == IdCLAS) return 4 * wide;
  if (entity->GetEntityID() == IdENUM || entity->GetEntityID() == IdSET) return 4;
  return 0;
}

VString TemporaryPrefix(const VString& type) {
  // Tested before the table, which knows references only as "^any" and would not match a concrete
  // reference type.
  if (type[0] == u'^') return u"_tmpR";
  for (const Temporary& temporary : kTemporaries)
    if (type == temporary.type) return temporary.prefix;
  return VString();
}

// Reverses TemporaryPrefix() from the first five characters, so whatever follows the prefix in the
// name does not matter.
VString TemporaryType(const VString& name) {
  const VString prefix = name.Left(5);
  for (const Temporary& temporary : kTemporaries)
    if (prefix == temporary.prefix) return temporary.type;
  return VString();
}

VString CNameOfPath(const VString& path) {
  const int at = path.Find(VPath::DoubleColon);
  if (at < 0) return VString();
  // Skips the two colons: for "Unit::Class" they are at 4, so the left 4 and the right 11 - 4 - 2
  // = 5 characters give "UnitClass".
  return path.Left(at) + path.Right(path.Length() - at - 2);
}

VString EntityCName(VEntity* entity) { return entity ? CNameOfPath(entity->GetPath()) : VString(u"XObject"); }

VString DimensionsText(const VString& dimensions) {
  const VStringVector elements(dimensions, -1);
  VString text;
  for (int i = 0; i < elements.GetSize(); ++i) text += u"[" + VString::Int(ToInt32(elements.Get(i))) + u"]";
  return text;
}

// A path that is not absolute is ignored, so callers may pass a type without checking it first.
void ImportPath(VEmitter* emitter, const VString& path) {
  if (VPath(path).IsAbsolute()) emitter->AddImport(VPath(path));
}

void ForwardPath(VEmitter* emitter, const VString& path) {
  if (VPath(path).IsAbsolute()) emitter->AddForward(VPath(path));
}

// The choice depends on the C type, not the type name, so an enum or set declared by its own path
// reaches the same branches as the built-in ones.
VString LiteralText(VBuilder* builder, const VString& type, const VString& literal) {
  const VString ctype = CTypeOf(builder, type);
  if (ctype == u"XInt8" || ctype == u"XInt16" || ctype == u"XInt32") return Int32Literal(ToInt32(literal));
  if (ctype == u"XUInt8" || ctype == u"XUInt16" || ctype == u"XUInt32") return UInt32Literal(ToUInt32(literal));
  if (ctype == u"XInt64") return Int64Literal(ToInt64(literal));
  if (ctype == u"XUInt64") return UInt64Literal(ToUInt64(literal));
  if (ctype == u"XBool") return ToBool(literal) ? u"1" : u"0";
  if (ctype == u"XFloat") return FloatLiteral(ToFloat(literal));
  if (ctype == u"XChar") return CharLiteral(ToChar(literal));
  if (ctype == u"XPoint") {
    int x = 0, y = 0;
    ToPoint(literal, &x, &y);
    return VString(u"{ %0, %1 }").Format(Int32Literal(x), Int32Literal(y));
  }
  if (ctype == u"XRect") {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ToRect(literal, &x1, &y1, &x2, &y2);
    return VString(u"{{ %0, %1 }, { %2, %3 }}")
        .Format(Int32Literal(x1), Int32Literal(y1), Int32Literal(x2), Int32Literal(y2));
  }
  if (ctype == u"XColor") {
    int red = 0, green = 0, blue = 0, alpha = 0;
    ToColor(literal, &red, &green, &blue, &alpha);
    return VString(u"{ 0x%0, 0x%1, 0x%2, 0x%3 }")
        .Format(VString::Hex(red, 2), VString::Hex(green, 2), VString::Hex(blue, 2), VString::Hex(alpha, 2));
  }
  // Items are prefixed with the C name of their type: Red of Unit::Color becomes UnitColorRed.
  // Sets do this for each item, whereas styles are joined without a prefix.
  if (ctype == u"XEnum") return CNameOfPath(type) + literal.SimpleTrim();
  if (ctype == u"XSet") return JoinItems(literal, CNameOfPath(type));
  if (ctype == u"XLangId") return literal;
  if (ctype == u"XStylesSet") return JoinItems(literal, VString());
  return VString();
}

void LiteralOf(VBuilder* builder, VGenerator* generator, const VString& type, const VString& literal) {
  generator->Put(LiteralText(builder, type, literal));
}

// Strings are declared as XStringRes and registered under the language Default; other types get
// their literal directly in the definition.
void EmitConstValue(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& unit,
                    const VString& cname,
                    const VString& type, const VString& literal, int isStatic) {
  const VString ctype = type == u"string" ? VString(u"XStringRes") : CTypeOf(builder, type);
  int extra = 0;
  const int bytes = ConstSize(builder, type, &extra);
  builder->AddCodeMetric(bytes, extra);
  generator->Put(VString(isStatic ? u"static const %0 %1 = " : u"const %0 %1 = ").Format(ctype, cname));
  if (type == u"string")
    PutStringConstant(builder, emitter, generator, unit, u"Default", literal);
  else
    LiteralOf(builder, generator, type, literal);
  generator->Put(u";\n");
}

// The unit whose C file the emitter writes: its file name.
static VString EmitterUnit(VEmitter* emitter) { return emitter->GetFile().GetFileName(); }

void EmitLanguageEntry(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& type,
                       const VString& language, const VString& literal) {
  generator->Put(VString(u"{ %0, ").Format(language));
  generator->Tabulator(15);
  int extra = 0;
  const int bytes = ConstSize(builder, type, &extra);
  builder->AddCodeMetric(bytes, extra);
  builder->AddCodeMetric(4, 0);
  if (type == u"string")
    PutStringConstant(builder, emitter, generator, EmitterUnit(emitter), language, literal);
  else
    LiteralOf(builder, generator, type, literal);
  // A literal that already ends in a brace is closed without a space, so a point gives "{ Default,
  // { 1, 2 }}" and a number "{ Default, 5 }".
  generator->Put(generator->GetLastChar() == u'}' ? u"}" : u" }");
}

void EmitLanguageTable(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& cname,
                       const VString& type, VEntity* constant, const VStringVector& languages) {
  const VString ctype = type == u"string" ? VString(u"XString") : CTypeOf(builder, type);
  // Dropping the leading X of the C type gives the name of the row type, so XInt32 becomes
  // XVariantOfInt32.
  generator->Put(VString(u"const XVariantOf%0 _%1[] = \n{\n").Format(ctype.Right(ctype.Length() - 1), cname));
  const int undo = generator->Indent(2);
  const VString fallback(u"Default");
  int written = 0;
  // Languages without a value are skipped. The comma is written before each entry but the first,
  // so skipping leaves no stray separator.
  auto entry = [&](const VString& language) {
    auto* value = dynamic_cast<VValue*>(constant->Find(language));
    if (!value) return;
    if (written++) generator->Put(u",\n");
    EmitLanguageEntry(builder, emitter, generator, type, language, value->GetValue());
  };
  // Two passes put Default behind the other languages, wherever it stands in the list.
  for (int i = 0; i < languages.GetSize(); ++i)
    if (languages.Get(i) != fallback) entry(languages.Get(i));
  for (int i = 0; i < languages.GetSize(); ++i)
    if (languages.Get(i) == fallback) entry(fallback);
  generator->NewLine();
  generator->Indent(undo);
  generator->Put(u"};\n");
}

int EmitConstVariants(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& cname,
                      VEntity* constant) {
  builder->AddCodeMetric(12, 8);
  generator->SoftNewLine(1);
  CommentBlock(generator, VString(u"Table with links to derived variants of the constant : '%0'")
                              .Format(constant->GetPath()));
  const std::vector<XVariantRow> rows = VariantRows(builder, constant);
  const int languages = builder->GetLanguagesOf(constant, 1).GetSize();
  if (rows.empty()) {
    generator->Put(VString(u"KV_CONST_WITHOUT_VARIANTS( %0 )\n").Format(cname));
    return 1;
  }
  // Whether the constant has language values selects the macro. The closing macro below must be
  // chosen by the same condition, or the pair would not match.
  generator->Put(VString(languages ? u"KV_DEFINE_CONST_WITH_VARIANTS( %0 )\n" : u"KV_DEFINE_CONST_VARIANTS_ONLY( %0 )\n")
                     .Format(cname));
  // Starts at 1, so the table counts one entry more than it has variants: two rows give 3 entries,
  // 24 and 12 in the metric.
  int count = 1;
  const int undo = generator->Indent(2);
  for (const XVariantRow& row : rows) {
    ImportPath(emitter, row.Path);
    // A row without a style is a static variant and gives its name alone; any other row also names
    // the style that selects it.
    if (row.Style.Length() == 0)
      generator->Put(VString(u"KV_STATIC_CONST_VARIANT( %0 ),\n").Format(CNameOfPath(row.Path)));
    else
      generator->Put(VString(u"KV_CONST_VARIANT( %0, %1 ),\n").Format(row.Style, CNameOfPath(row.Path)));
    ++count;
  }
  generator->Indent(undo);
  generator->Put(VString(languages ? u"KV_END_OF_CONST_WITH_VARIANTS( %0 )\n" : u"KV_END_OF_CONST_VARIANTS_ONLY( %0 )\n")
                     .Format(cname));
  builder->AddCodeMetric(count * 8, count * 4);
  return 1;
}
