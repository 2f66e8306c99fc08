#pragma once

#include "Translator.h"

// Rewrites of a verified method tree into the shape the C output needs. Each
// takes the link that holds the first statement of a chain, so that it can
// replace that statement; the tree is changed in place, once per method.

// Every throw is followed by a return of the method's zero value.
void RewriteThrow(VStatement** link);
// A do-while with a constant condition becomes an endless loop; with the
// condition false its continues leave it and its body ends with a break.
void RewriteConstantDoWhile(VStatement** link, int onceOnly);
// Breaks inside a switch inside a loop jump behind the loop, to a label
// statement added there. Returns how many such breaks are still unlabelled
// above the chain.
int NumberLoopExits(VStatement** link, int block, int loop, int inSwitch, int& counter);
// Cases are numbered through the method; a fallthrough nested below a case
// body jumps to the end of its case.
int NumberCaseExits(VStatement** link, int nesting, int& counter);
// Declarations move to the start of their block; one with an initialiser
// leaves an assignment at its place.
void HoistDeclarations(VStatement** link);
void AddUnusedArgument(VStatement** link, const VString& name);
// The five rewrites in their order, counters from 0.
void RewriteForCodeGeneration(VStatement** link);

// 1 when the chain ends with a jump that leaves it, -1 when it ends with a
// plain break or continue, 0 otherwise.
int EndsWithJump(const VStatement* chain);
bool TreeUsesVariantMembers(const VStatement* tree);
bool ExpressionUsesVariantMembers(const VExpression* node);
// Whether an object expression is worth a temporary before a read and a write.
bool IsComplexScope(const VExpression* node, int depth);
bool UsesStringLocal(const VExpression* node, const VString& name);
bool UsesIndexAssignedLocal(const VExpression* node, const VStringList& list, const VString& name);
void CollectIndexAssignedLocals(const VStatement* tree, VStringList& list);
VStatement* FindArrayDeclaration(VStatement* tree, const VString& name);
int AcceptTree(const VStatement* tree);
