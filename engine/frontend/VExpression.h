#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frontend/VToken.h"
#include "model/VPath.h"
#include "operators/VLiteralValue.h"

class VAllocator;
class VExpression;
class VGenerator;
class VOperator;
class VStatement;
class VSymbol;

// The interpreter's binding of a call site: the method that the last call on
// this receiver and start class ran, its tree and parameter list, valid while
// the run-time context's cache epoch stays the same.
struct VCallBinding {
  uint64_t Epoch = 0;
  VString Name;
  VString Receiver;
  VString Scope;
  int Super = 0;
  VPath Method;
  VPath Class;
  VString MethodName;
  VStatement* Tree = nullptr;
  const VStringVector* Parameters = nullptr;
  // The accessor name a property node calls, built once.
  VString Accessor;
  // Set by a caller that knows the call reaches this method whatever the
  // receiver, until the caller drops the binding: no lookup at all then.
  int Fixed = 0;
  // Set once the context said that what was found holds for every receiver
  // of the class Scope, for as long as Epoch stands.
  int EveryReceiver = 0;
};

// Answers FindEqual for the nodes of one tree without walking it per
// question: every node of the chain at list is hashed by what IsEqual (flag 1)
// compares and numbered in FindEqual's walk order, so a question looks only at
// the nodes of its hash, in that order, jumping over skip's subtree. The tree
// must not change while the index is used.
class VEqualIndex {
public:
  explicit VEqualIndex(VExpression* list);
  // What operand->FindEqual(list, skip) returns; operand is a node of the tree.
  VExpression* Find(VExpression* operand, VExpression* skip) const;

private:
  struct Entry {
    VExpression* node;
    uint64_t hash;
    // One past the last node of its Scope and Arguments in walk order.
    uint32_t end;
  };
  VExpression* list_;
  std::vector<Entry> order_;
  std::unordered_map<const VExpression*, uint32_t> position_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> byHash_;
};

// An expression node of a syntax tree. A node owns its Scope, Arguments, Type
// and Next, so deleting the first node of a chain deletes the chain; the two
// operators are borrowed from the operator table. The verifier, the
// interpreter and the code generator read and write the fields directly.
class VExpression {
public:
  VExpression(VToken token, const VStringCursor& cursor) : Token(token), Cursor(cursor) {}
  VExpression(const VExpression&) = delete;
  VExpression& operator=(const VExpression&) = delete;
  // Frees every node it owns without recursing along chains.
  ~VExpression();

  // Every node comes from the class pool, whatever size is asked.
  static void* operator new(size_t size);
  static void operator delete(void* block);
  // The pool, made on first use and kept for the life of the library.
  static VAllocator& Allocator();

  // A deep copy of this node, its subtrees and the rest of its chain.
  VExpression* Clone() const;
  // Nodes from this one to the end of its chain; 0 for no node.
  int Count() const;
  VExpression* FindLast();
  // The innermost node of a postfix chain linked through Scope.
  VExpression* FindLastScope();
  // The node that starts first in the source text.
  VExpression* Head();
  // Structural equality; flag 1 compares this node with its operands only,
  // flag 0 also the rest of the chains.
  int IsEqual(const VExpression* other, int flag) const;
  // Another occurrence of this expression in the chain at list, not looking
  // inside skip. Walks the whole chain; VEqualIndex answers many such
  // questions about one tree.
  VExpression* FindEqual(VExpression* list, VExpression* skip);
  // The list ends with tokNone; a tokNone node matches every list.
  int IsToken(const VToken* list) const;
  void DebugPrint(VGenerator* out) const;

  VToken Token;
  VStringCursor Cursor;
  VExpression* Scope = nullptr;
  VString Name;
  VString Value;
  VExpression* Arguments = nullptr;
  VExpression* Type = nullptr;
  VString Cast;
  VExpression* Next = nullptr;
  VOperator* Operator = nullptr;
  VOperator* SecondOperator = nullptr;
  uint32_t Flags = 0;
  VString VariantName;
  // The interpreter's binding, made at the first evaluation and never copied:
  // 0 unbound; a literal's value kept decoded.
  uint8_t Bound = 0;
  VLiteralValue Decoded;
  // A local's symbol in the frame whose symbol epoch is BoundEpoch.
  VSymbol* BoundSymbol = nullptr;
  uint64_t BoundEpoch = 0;
  std::unique_ptr<VCallBinding> Binding;
  // The native form of Operator, looked up once (NativeBound 1 + its int32 kernel).
  VLiteralValue (*Native)(const VLiteralValue* operands) = nullptr;
  uint8_t NativeBound = 0;

private:
  friend class VStatement;
  // Deletes the chains pushed on the list through Next, children spliced in
  // front, so that no tree shape deepens the stack.
  static void DeleteChains(VExpression* list);
  // Moves the node's children and Next onto the list and clears them.
  VExpression* Detach(VExpression* list);
};
