#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "foundation/VStringVector.h"
#include "foundation/tests/Thrown.h"
#include "operators/VOperator.h"

// One table with the built-in operators, loaded once for all tests.
inline VOperators& BuiltInOperators() {
  static VOperators table;
  static const bool loaded = (LoadInstantOperators(&table), true);
  (void)loaded;
  return table;
}

inline VStringVector Arguments(std::initializer_list<const char16_t*> texts) {
  VStringVector arguments(static_cast<int>(texts.size()));
  int i = 0;
  for (const char16_t* text : texts) arguments.Set(i++, VString(text));
  return arguments;
}

inline VString CallBuiltIn(const char16_t* key, std::initializer_list<const char16_t*> texts) {
  VOperator* op = BuiltInOperators().Find(key);
  if (!op) return VString(u"<no such operator>");
  return op->Call(Arguments(texts));
}

// One call of a built-in operator and the literal text it must give.
struct OperatorCase {
  const char16_t* key;
  std::initializer_list<const char16_t*> arguments;
  const char16_t* result;
};

inline void ExpectResults(std::initializer_list<OperatorCase> cases) {
  for (const OperatorCase& c : cases) {
    SCOPED_TRACE(VString(c.key).ToUtf8() + " " + Arguments(c.arguments).CommaList(0).ToUtf8());
    try {
      EXPECT_EQ(CallBuiltIn(c.key, c.arguments), VString(c.result));
    } catch (const VException& e) {
      ADD_FAILURE() << "raised: " << e.ToUtf8();
    }
  }
}

// The message of the E that calling key with the arguments raises.
template <class E>
VString RaisedBy(const char16_t* key, std::initializer_list<const char16_t*> arguments) {
  return Thrown<E>([&] { CallBuiltIn(key, arguments); });
}
