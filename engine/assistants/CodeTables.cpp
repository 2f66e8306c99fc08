/*
 * Feeds code completion its fixed vocabulary from constant tables compiled into the program. The
 * tables are private to this file, and the Add functions at its end are the only way to them. Each
 * turns its rows into VAssistantEntry objects through AddRow, the member tables by way of
 * AddMembers. Nothing is read from the project, and the only state kept between calls is the
 * cached words for the kind. Since the list refuses a row equal to one it holds, a caller that
 * mixes these rows with other names has to reckon with VDuplicateError.
 */
#include "assistants/CodeTables.h"

#include <memory>

#include "assistants/VAssistantEntries.h"

namespace {

// One statement skeleton: the form the list shows beside the text that goes into the source. The
// shown form writes init-expression where the inserted text has the single word init_expression.
struct VTemplate {
  const char16_t* name;
  // A line break inside starts a new source line, so "if ( condition ) ..." arrives as two lines,
  // the second indented by two spaces.
  const char16_t* code;
};

// The rows reach the list in this order. Variants of one statement are separate rows, so each
// needs a name of its own: "return" inserts "return;" and "return expression" inserts "return
// expression;".
const VTemplate kTemplates[] = {
    {u"var data_type name", u"var data_type name;"},
    {u"var data_type name = init-expression", u"var data_type name = init_expression;"},
    {u"array data-type name[...]", u"array data_type name[ size_expression ];"},
    {u"for ( ; condition; loop-expression ) ...", u"for ( ; condition; loop_expression )\n  statement;"},
    {u"for ( init-expression; condition; loop-expression ) ...",
     u"for ( init_expression; condition; loop_expression )\n  statement;"},
    {u"while ( condition ) ...", u"while ( condition )\n  statement;"},
    {u"do ... while ( condition )", u"do\n{\n}\nwhile ( condition );"},
    {u"if ( condition ) ...", u"if ( condition )\n  statement;"},
    {u"if ( condition ) ... else ...", u"if ( condition )\n  statement;\nelse\n  statement;"},
    {u"switch ( expression ) ...",
     u"switch ( expression )\n{\n  case : const_value_1 : statement;\n  case : const_value_2 : statement;\n"
     u"  case : const_value_3 : statement;\n  default : statement;\n}"},
    {u"return", u"return;"},
    {u"return expression", u"return expression;"},
    {u"signal slot", u"signal slot_expression;"},
    {u"signal slot, sender-object", u"signal slot_expression, sender_object_expression;"},
    {u"postsignal slot", u"postsignal slot_expression;"},
    {u"postsignal slot, sender-object", u"postsignal slot_expression, sender_object_expression;"},
    {u"idlesignal slot", u"idlesignal slot_expression;"},
    {u"idlesignal slot, sender-object", u"idlesignal slot_expression, sender_object_expression;"},
    {u"throw \"error message\"", u"throw \"error message\";"},
    {u"trace expression", u"trace expression;"},
    {u"trace expression_1, expression_2, ...", u"trace expression_1, expression_2, ...;"},
    {u"tracestack", u"tracestack;"},
    {u"attachobserver slot, null, id", u"attachobserver slot_expression, null, id_expression;"},
    {u"attachobserver slot, object", u"attachobserver slot_expression, object_expression;"},
    {u"attachobserver slot, property-reference", u"attachobserver slot_expression, property_reference_expression;"},
    {u"attachobserver slot, object, id", u"attachobserver slot_expression, object_expression, id_expression;"},
    {u"attachobserver slot, property-reference, id",
     u"attachobserver slot_expression, property_reference_expression, id_expression;"},
    {u"detachobserver slot, null, id", u"detachobserver slot_expression, null, id_expression;"},
    {u"detachobserver slot, object", u"detachobserver slot_expression, object_expression;"},
    {u"detachobserver slot, property-reference", u"detachobserver slot_expression, property_reference_expression;"},
    {u"detachobserver slot, object, id", u"detachobserver slot_expression, object_expression, id_expression;"},
    {u"detachobserver slot, property-reference, id",
     u"detachobserver slot_expression, property_reference_expression, id_expression;"},
    {u"notifyobservers null, id", u"notifyobservers null, id_expression;"},
    {u"notifyobservers object", u"notifyobservers object_expression;"},
    {u"notifyobservers property-reference", u"notifyobservers property_reference_expression;"},
    {u"notifyobservers object, id", u"notifyobservers object_expression, id_expression;"},
    {u"notifyobservers property-reference, id", u"notifyobservers property_reference_expression, id_expression;"},
    {u"native { ... }", u"native\n{\n}"},
    {u"native ( variables ) { ... }", u"native ( variable_1, variable_2, ... )\n{\n}"},
    {u"break", u"break"},
    {u"continue", u"continue"},
    {u"fallthrough", u"fallthrough"},
};

// Each text serves as both name and code, so the parameter names are inserted with the call.
// Overloads need a row each and are told apart by their parameters: math_length has one row with
// aX, aY and one with aPoint.
const char16_t* const kMathFunctions[] = {
    u"math_sin( aAngle )",         u"math_cos( aAngle )",         u"math_tan( aAngle )",
    u"math_asin( aValue )",        u"math_acos( aValue )",        u"math_atan( aValue )",
    u"math_atan2( aY, aX )",       u"math_length( aX, aY )",      u"math_length( aPoint )",
    u"math_sqrt( aValue )",        u"math_rand( aValue1, aValue2 )", u"math_pow( aBase, aExponent )",
    u"math_exp( aValue )",         u"math_log( aValue )",         u"math_log10( aValue )",
    u"math_round( aValue )",       u"math_ceil( aValue )",        u"math_floor( aValue )",
    u"math_trunc( aValue )",       u"math_fract( aValue )",       u"math_min( aValue1, aValue2 )",
    u"math_min( aValue1, aValue2, ... )", u"math_max( aValue1, aValue2 )", u"math_max( aValue1, aValue2, ... )",
};

// Name and code are the same text here too. Some rows differ in nothing but a parameter name, such
// as string( aIntValue ) and string( aUIntValue ), and that name is what keeps them two different
// rows.
const char16_t* const kInstantConstructors[] = {
    u"color()",
    u"color( aRed, aGreen, aBlue )",
    u"color( aRed, aGreen, aBlue, aAlpha )",
    u"point()",
    u"point( aX, aY )",
    u"rect()",
    u"rect( aX1, aY1, aX2, aY2 )",
    u"rect( aPoint1, aPoint2 )",
    u"string()",
    u"string( aIntValue )",
    u"string( aUIntValue )",
    u"string( aFloatValue )",
    u"string( aIntValue, aNoOfDigits )",
    u"string( aUIntValue, aNoOfDigits )",
    u"string( aFloatValue, aNoOfDigits )",
    u"string( aFloatValue, aNoOfDigits, aPrecision )",
    u"string( aCharValue, aCount )",
    u"string( aIntValue, aNoOfDigits, aRadix )",
    u"string( aUIntValue, aNoOfDigits, aRadix )",
    u"float_nan()",
    u"float_infp()",
    u"float_infn()",
};

// Plain names only: AddTypeNames derives the "^" form from each, so a type added here brings two
// rows.
const char16_t* const kTypeNames[] = {u"any",    u"bool",   u"char",   u"class",    u"color",  u"float",
                                      u"handle", u"int8",   u"int16",  u"int32",    u"int64",  u"uint8",
                                      u"uint16", u"uint32", u"uint64", u"language", u"object", u"point",
                                      u"rect",   u"slot",   u"string", u"styles"};

// A member row: 'm' for a method, 'p' for a property.
struct VMemberRow {
  // Only 'm' is tested; any other letter comes out as "property".
  char kind;
  // Name and code in one: a method's text carries its parameter list, a property's is the bare
  // word.
  const char16_t* text;
};

// Where a parameter can be left out, the shorter and the longer call are separate rows, as with
// parse_int32( aDefault ) and parse_int32( aDefault, aRadix ).
const VMemberRow kStringMembers[] = {
    {'p', u"upper"},
    {'p', u"lower"},
    {'p', u"length"},
    {'m', u"left( aCount )"},
    {'m', u"right( aCount )"},
    {'m', u"middle( aIndex, aCount )"},
    {'m', u"insert( aString, aIndex )"},
    {'m', u"remove( aIndex, aCount )"},
    {'m', u"find( aChar, aStartIndex )"},
    {'m', u"find( aString, aStartIndex )"},
    {'m', u"parse_int32( aDefault )"},
    {'m', u"parse_int32( aDefault, aRadix )"},
    {'m', u"parse_uint32( aDefault )"},
    {'m', u"parse_uint32( aDefault, aRadix )"},
    {'m', u"parse_int64( aDefault )"},
    {'m', u"parse_int64( aDefault, aRadix )"},
    {'m', u"parse_uint64( aDefault )"},
    {'m', u"parse_uint64( aDefault, aRadix )"},
    {'m', u"parse_float( aDefault )"},
};
const VMemberRow kCharMembers[] = {{'p', u"upper"}, {'p', u"lower"}};
const VMemberRow kIntegerMembers[] = {{'p', u"abs"}, {'p', u"uabs"}};
// These are all properties and go in without brackets: a value takes floor behind its dot, while
// the math table offers the call math_floor( aValue ).
const VMemberRow kFloatMembers[] = {{'p', u"floor"}, {'p', u"ceil"},  {'p', u"round"},  {'p', u"trunc"},
                                    {'p', u"fract"}, {'p', u"abs"},   {'p', u"isnan"},  {'p', u"isinfp"},
                                    {'p', u"isinfn"}, {'p', u"isinf"}};
const VMemberRow kPointMembers[] = {{'p', u"x"}, {'p', u"y"}, {'p', u"abs"}, {'p', u"length"}, {'p', u"area"}};
const VMemberRow kRectMembers[] = {{'p', u"x1"},     {'p', u"y1"},     {'p', u"x2"},     {'p', u"y2"},
                                   {'p', u"x"},      {'p', u"y"},      {'p', u"w"},      {'p', u"h"},
                                   {'p', u"point1"}, {'p', u"point2"}, {'p', u"origin"}, {'p', u"size"},
                                   {'p', u"orect"},  {'p', u"center"}, {'p', u"area"},   {'p', u"isempty"},
                                   {'p', u"abs"}};
const VMemberRow kColorMembers[] = {{'p', u"red"}, {'p', u"green"}, {'p', u"blue"}, {'p', u"alpha"}};
const VMemberRow kStylesMembers[] = {{'p', u"isempty"}, {'m', u"contains( aStyles )"}};
const VMemberRow kArrayMembers[] = {{'p', u"size"}};
// Has the shape of the styles table but its own parameter name, aSet instead of aStyles, so the
// two can't share one table.
const VMemberRow kSetValueMembers[] = {{'p', u"isempty"}, {'m', u"contains( aSet )"}};

// Every table reaches the list through here. The type and the two texts after it stay empty, so a
// row carries only name, code and kind. Ownership passes to the list with the unique_ptr; if Add
// throws on an equal row, the rows added before it stay in the list.
void AddRow(VAssistantEntries* list, const VString& text, const VString& code, const VString& kind) {
  list->Add(std::make_unique<VAssistantEntry>(text, code, kind, VString::Empty, VString::Empty, VString::Empty));
}

// Built on the first call and kept, so the word is converted once for the math, constructor and
// member rows alike.
const VString& MethodKind() {
  static const VString kind(u"method");
  return kind;
}

// N is deduced from the array, so a table can grow without a count or an end marker. It also means
// that a real array must be passed; a pointer to the first row doesn't compile.
template <size_t N>
void AddMembers(VAssistantEntries* list, const VMemberRow (&rows)[N]) {
  // Each table size N has its own copy, as a static belongs to one instantiation of the template.
  static const VString property(u"property");
  // The row {'m', u"left( aCount )"} becomes an entry with left( aCount ) as name and code and
  // "method" as kind; {'p', u"upper"} gets "property".
  for (const VMemberRow& row : rows) AddRow(list, row.text, row.text, row.kind == 'm' ? MethodKind() : property);
}

}  // namespace

// The one function here whose rows can have a code that differs from the name.
void AddStatementTemplates(VAssistantEntries* list) {
  for (const VTemplate& row : kTemplates) AddRow(list, row.name, row.code, VString::Empty);
}

// Takes nothing but the list, like its neighbours, so it can be handed over directly as a step
// that fills a list; the global completion provider relies on this signature.
void AddMathFunctions(VAssistantEntries* list) {
  for (const char16_t* call : kMathFunctions) AddRow(list, call, call, MethodKind());
}

void AddInstantConstructors(VAssistantEntries* list) {
  for (const char16_t* call : kInstantConstructors) AddRow(list, call, call, MethodKind());
}

// Two passes over one table keep all plain names ahead of the references: any to styles first,
// then ^any to ^styles.
void AddTypeNames(VAssistantEntries* list) {
  for (const char16_t* name : kTypeNames) AddRow(list, name, name, VString::Empty);
  for (const char16_t* name : kTypeNames) {
    // The first operand has to be a VString, because + can't join two plain character pointers.
    VString reference = VString(u"^") + name;
    AddRow(list, reference, reference, VString::Empty);
  }
}

// The member functions are thin because AddMembers needs the array type to find N, and that type
// is visible only in this file.
void AddStringMembers(VAssistantEntries* list) { AddMembers(list, kStringMembers); }
void AddCharMembers(VAssistantEntries* list) { AddMembers(list, kCharMembers); }
void AddIntegerMembers(VAssistantEntries* list) { AddMembers(list, kIntegerMembers); }
void AddFloatMembers(VAssistantEntries* list) { AddMembers(list, kFloatMembers); }
void AddPointMembers(VAssistantEntries* list) { AddMembers(list, kPointMembers); }
void AddRectMembers(VAssistantEntries* list) { AddMembers(list, kRectMembers); }
void AddColorMembers(VAssistantEntries* list) { AddMembers(list, kColorMembers); }
void AddStylesMembers(VAssistantEntries* list) { AddMembers(list, kStylesMembers); }
void AddArrayMembers(VAssistantEntries* list) { AddMembers(list, kArrayMembers); }
void AddSetValueMembers(VAssistantEntries* list) { AddMembers(list, kSetValueMembers); }
