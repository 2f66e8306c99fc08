// Weak stand-ins for the method body translator, so that class emission
// links on its own; the translator's own definitions replace them.
#include "ClassEmission.h"
#include "frontend/VStatement.h"

namespace {

// The loop follows the siblings, and the recursion goes into scope, arguments and type. Only a
// node without a scope that carries a variant name counts, and the first hit ends the search.
bool ExpressionUsesVariantMembers(const VExpression* node) {
  for (; node; node = node->Next) {
    const VToken token = node->Token;
    if (!node->Scope && node->VariantName.Length() &&
        (token == tokVariable || token == tokArray || token == tokProperty || token == tokObject ||
         token == tokPure || token == tokParent))
      return true;
    if (ExpressionUsesVariantMembers(node->Scope) || ExpressionUsesVariantMembers(node->Arguments) ||
        ExpressionUsesVariantMembers(node->Type))
      return true;
  }
  return false;
}

}  // namespace

// Being weak, this empty body yields to a normal definition at link time. Without one, the emitted
// functions get no translated statements.
__attribute__((weak)) void TranslateMethodBody(VBuilder*, VEmitter*, VGenerator*, VEntity*, VStatement*,
                                               const VString&, VStringList*) {}

// Checks the four expressions of each statement before its nested branches and cases. A null tree
// gives false.
__attribute__((weak)) bool TreeUsesVariantMembers(const VStatement* tree) {
  for (const VStatement* s = tree; s; s = s->Next) {
    for (const VExpression* e : {s->Init, s->Condition, s->Expression, s->Declaration})
      if (ExpressionUsesVariantMembers(e)) return true;
    if (TreeUsesVariantMembers(s->True) || TreeUsesVariantMembers(s->False) || TreeUsesVariantMembers(s->Cases))
      return true;
  }
  return false;
}
