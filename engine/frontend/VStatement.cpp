/*
 * Keeps statement trees alive and takes them apart: pooled storage, teardown, deep copies, chain
 * queries and a debug dump. Teardown flattens a tree into one list of statements and one of
 * expressions, so neither deep nesting nor long chains of statements use up the stack. Copying
 * loops along a chain and recurses only into children. Both rely on each node having a single
 * owner, the link that points to it.
 */
#include "frontend/VStatement.h"

#include "foundation/VAllocator.h"
#include "foundation/VGenerator.h"

namespace {

// Appends list behind the last node of chain, so the cost is the length of chain, not of list. An
// empty chain gives list back.
template <typename Node>
Node* Push(Node* chain, Node* list) {
  if (!chain) return list;
  chain->FindLast()->Next = list;
  return chain;
}

// Moves the statement's children and Next onto the two lists and clears them.
void Detach(VStatement* s, VStatement*& statements, VExpression*& expressions) {
  statements = Push(s->Next, statements);
  statements = Push(s->True, statements);
  statements = Push(s->False, statements);
  statements = Push(s->Cases, statements);
  expressions = Push(s->Init, expressions);
  expressions = Push(s->Condition, expressions);
  expressions = Push(s->Expression, expressions);
  expressions = Push(s->Declaration, expressions);
  s->Next = s->True = s->False = s->Cases = nullptr;
  s->Init = s->Condition = s->Expression = s->Declaration = nullptr;
}

template <typename Node>
void PutChild(VGenerator* out, const char16_t* label, const Node* child) {
  if (!child) return;
  out->Put(label);
  child->DebugPrint(out);
}

}  // namespace

VAllocator& VStatement::Allocator() {
  // Never destroyed: nodes may outlive every other static object.
  static VAllocator* pool = new VAllocator(static_cast<int>(sizeof(VStatement)));
  return *pool;
}

// The requested size is ignored because the pool is built for sizeof(VStatement); a derived class
// with more fields would not fit.
void* VStatement::operator new(size_t) { return Allocator().Alloc(); }

void VStatement::operator delete(void* block) {
  if (block) Allocator().Free(block);
}

VStatement::~VStatement() {
  VStatement* statements = nullptr;
  VExpression* expressions = nullptr;
  Detach(this, statements, expressions);
  while (statements) {
    VStatement* s = statements;
    statements = s->Next;
    // Must precede Detach, which would otherwise append the remaining list to itself and close it
    // into a ring.
    s->Next = nullptr;
    Detach(s, statements, expressions);
    // Runs this destructor again, but on a node without children or Next, so the recursion ends
    // one level down.
    delete s;
  }
  VExpression::DeleteChains(expressions);
}

// Leaves Next null; Clone links the copies.
VStatement* VStatement::CloneNode() const {
  VStatement* copy = new VStatement(Token, Cursor);
  copy->InitOperator = InitOperator;
  copy->Breakpoint = Breakpoint;
  copy->ExitLabel = ExitLabel;
  try {
    if (Init) copy->Init = Init->Clone();
    if (Condition) copy->Condition = Condition->Clone();
    if (Expression) copy->Expression = Expression->Clone();
    if (Declaration) copy->Declaration = Declaration->Clone();
    if (True) copy->True = True->Clone();
    if (False) copy->False = False->Clone();
    if (Cases) copy->Cases = Cases->Clone();
  } catch (...) {
    // The copy already owns the children cloned so far, so they go with it.
    delete copy;
    throw;
  }
  return copy;
}

VStatement* VStatement::Clone() const {
  VStatement* head = nullptr;
  VStatement** tail = &head;
  try {
    for (const VStatement* s = this; s; s = s->Next) {
      *tail = s->CloneNode();
      tail = &(*tail)->Next;
    }
  } catch (...) {
    // A failed CloneNode leaves *tail null, so head is a well-formed chain of the finished copies.
    delete head;
    throw;
  }
  return head;
}

int VStatement::Count() const {
  int count = 0;
  for (const VStatement* s = this; s; s = s->Next) ++count;
  return count;
}

VStatement* VStatement::FindLast() {
  VStatement* s = this;
  while (s->Next) s = s->Next;
  return s;
}

// The list must end with tokNone. The terminator is compared too, so a statement whose Token is
// tokNone gives 1 for any list.
int VStatement::IsToken(const VToken* list) const {
  while (*list != Token && *list != tokNone) ++list;
  return *list == Token ? 1 : 0;
}

void VStatement::DebugPrint(VGenerator* out) const {
  for (const VStatement* s = this; s; s = s->Next) {
    out->NewLine(GetDebugHeader(u"VStatement", s->Token, s->Cursor));
    out->Indent(2);
    PutChild(out, u"Init = ", s->Init);
    PutChild(out, u"Condition = ", s->Condition);
    PutChild(out, u"Expression = ", s->Expression);
    PutChild(out, u"Declaration = ", s->Declaration);
    PutChild(out, u"True = ", s->True);
    PutChild(out, u"False = ", s->False);
    PutChild(out, u"Cases = ", s->Cases);
    out->Indent(-2);
  }
}
