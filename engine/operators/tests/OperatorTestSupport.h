#pragma once

#include <initializer_list>

#include "foundation/VStringVector.h"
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
