#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/VString.h"
#include "frontend/VExpression.h"
#include "frontend/VToken.h"

class VAllocator;
class VGenerator;

// A statement node of a syntax tree. A statement owns its four expressions,
// its three child statements and Next, so deleting the first statement of a
// tree deletes the tree.
class VStatement {
public:
  VStatement(VToken token, const VStringCursor& cursor) : Token(token), Cursor(cursor) {}
  VStatement(const VStatement&) = delete;
  VStatement& operator=(const VStatement&) = delete;
  // Frees every node it owns without recursing along chains.
  ~VStatement();

  static void* operator new(size_t size);
  static void operator delete(void* block);
  static VAllocator& Allocator();

  // A deep copy of this statement, its children and the rest of its chain.
  VStatement* Clone() const;
  // Statements from this one to the end of its chain.
  int Count() const;
  VStatement* FindLast();
  int IsToken(const VToken* list) const;
  void DebugPrint(VGenerator* out) const;

  VToken Token;
  VStringCursor Cursor;
  VExpression* Init = nullptr;
  VExpression* Condition = nullptr;
  VExpression* Expression = nullptr;
  VExpression* Declaration = nullptr;
  VStatement* True = nullptr;
  VStatement* False = nullptr;
  VStatement* Cases = nullptr;
  VStatement* Next = nullptr;
  int32_t InitOperator = 0;
  int32_t Breakpoint = 0;
  // The code generator's label for leaving the statement; 0 until it sets one.
  int32_t ExitLabel = 0;

private:
  VStatement* CloneNode() const;
};
