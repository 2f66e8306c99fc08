#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "operators/tests/OperatorTestSupport.h"

namespace {

// Literals at the edges of each type: the smallest and largest values, the
// float specials, empty and NUL-holding strings, inverted rectangles.
const std::map<std::u16string, std::vector<std::u16string>>& ExtremeLiterals() {
  static const std::map<std::u16string, std::vector<std::u16string>> literals = {
      {u"int8", {u"-2147483648", u"2147483647", u"-128", u"0"}},
      {u"int16", {u"-2147483648", u"2147483647", u"-1"}},
      {u"int32", {u"-2147483648", u"2147483647", u"-1", u"0", u"32", u"64"}},
      {u"uint8", {u"0", u"4294967295"}},
      {u"uint16", {u"0", u"4294967295"}},
      {u"uint32", {u"0", u"4294967295", u"2147483648"}},
      {u"int64", {u"-9223372036854775808", u"9223372036854775807", u"-1", u"0", u"64"}},
      {u"uint64", {u"0", u"18446744073709551615", u"9223372036854775808"}},
      {u"float",
       {u"NAN", u"+INF", u"-INF", u"3402823466.0e29", u"-3402823466.0e29", u"1e-45", u"-0.0", u"2147483648.0",
        u"-2147483904.0", u"1e19"}},
      {u"char", {u"'\\0'", u"'\\xFFFF'", u"'a'"}},
      {u"string", {u"\"\"", u"\"a\\0b\""}},
      {u"bool", {u"true", u"false"}},
      {u"point", {u"<-2147483648,2147483647>", u"<2147483647,-2147483648>"}},
      {u"rect",
       {u"<-2147483648,2147483647,2147483647,-2147483648>", u"<0,0,0,0>",
        u"<2147483647,2147483647,-2147483648,-2147483648>"}},
      {u"color", {u"#00000000", u"#FFFFFFFF"}},
      {u"set", {u"[]", u"[a,b]"}},
      {u"styles", {u"[]", u"[a]"}},
      {u"handle", {u"null", u"0xFFFFFFFF"}},
      {u"null", {u"null"}},
      {u"class", {u"null", u"C"}},
      {u"object", {u"null"}},
      {u"ref", {u"null"}},
      {u"slot", {u"null"}},
      {u"enum", {u"A"}},
      {u"language", {u"Default"}},
  };
  return literals;
}

// The operand types of a call in argument order: the owner first for
// properties, setters and methods, the assigned value last for setters.
std::vector<std::u16string> OperandTypes(const VOperator& op) {
  const std::u16string name(op.GetName().View());
  std::vector<std::u16string> types;
  const VStringVector& declared = op.GetParameterTypes();
  for (int i = 0; i < declared.GetSize(); ++i)
    if (declared.Get(i) != VString(u"void")) types.emplace_back(declared.Get(i).View());
  const size_t dot = name.find(u'.');
  if (name[0] != u'[' && dot != std::u16string::npos && dot < name.find(u'(')) {
    types.insert(types.begin(), name.substr(0, dot));
    if (name.back() == u'=') types.emplace_back(op.GetType().View());
  }
  if (name == u"[](string,int32)=") types.emplace_back(u"char");
  if (name.starts_with(u"math_min") || name.starts_with(u"math_max")) types.push_back(types[0]);
  return types;
}

// Every combination of extreme operands for every built-in operator: wrap
// rules apply, so the only failures are the operations' own errors, and
// the sanitizers see no overflow, bad cast or stray memory access.
TEST(BuiltInOperators, EveryOperatorTakesExtremeOperands) {
  VOperators& table = BuiltInOperators();
  for (int k = 0; k < table.GetCount(); ++k) {
    VOperator* op = table.At(k);
    const std::vector<std::u16string> types = OperandTypes(*op);
    std::vector<size_t> pick(types.size(), 0);
    for (;;) {
      VStringVector arguments(static_cast<int>(types.size()));
      for (size_t i = 0; i < types.size(); ++i)
        arguments.Set(static_cast<int>(i), VString(ExtremeLiterals().at(types[i])[pick[i]].c_str()));
      try {
        op->Call(arguments);
      } catch (const VOperator::VError&) {
      } catch (const VOperator::VTooLong&) {  // a repeated character beyond the longest string
      } catch (const VException& e) {
        ADD_FAILURE() << op->GetName().ToUtf8() << " " << arguments.CommaList(0).ToUtf8() << ": " << e.ToUtf8();
      }
      size_t i = 0;
      while (i < types.size() && ++pick[i] == ExtremeLiterals().at(types[i]).size()) pick[i++] = 0;
      if (i == types.size()) break;
    }
  }
}

}  // namespace
