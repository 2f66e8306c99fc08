/*
 * Turns the statements and expressions of a method into C text. TranslateMethodBody fills the one
 * shared XTranslation and goes through the statements; TranslateExpression hands each node to the
 * translator for its token and then adds an address sign or a bool cast where asked.
 * DecomposeLValue is the counterpart for nodes that are assigned to. The shared context also holds
 * the temporary names and the nesting depth, so TranslateMethodBody has to run before the other
 * functions can rely on it.
 */
#include "Translator.h"

#include "CTypes.h"
#include "Expressions.h"
#include "Statements.h"
#include "TreeRewriting.h"
#include "VTemplates.h"

namespace {

// Keeps the nesting depth right whatever a translator does.
class DepthGuard {
public:
  // Entering the outermost expression frees the temporary names of the previous one, so they can
  // be used again; nested expressions leave the list alone and share it. A name taken while Depth
  // is 0 is forgotten as soon as the next outermost expression begins.
  DepthGuard() : translation_(Translation()) {
    if (translation_.Depth++ == 0) translation_.ExpressionTemporaries.RemoveAll();
  }
  ~DepthGuard() { --translation_.Depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

private:
  XTranslation& translation_;
};

// The nodes whose text is a C operator expression. C gives comparisons and logical operators the
// type int, which is why TranslateExpression can add a cast to XBool for them.
bool IsOperator(VToken token) {
  return token == tokUnaryOperator || token == tokBinaryOperator || token == tokLogicOrOperator ||
         token == tokLogicAndOperator;
}

// Picks the translator by the node's token. Value and discarded reach only the kinds of node that
// take them and are dropped for the others. A token without a case gives an empty text, not an
// error.
VString Dispatch(VExpression* node, const VString& value, int discarded) {
  switch (static_cast<int>(node->Token)) {
    case tokConstant: return TranslateConstant(node);
    case tokObject: return TranslateObject(node);
    case tokArray: return TranslateArrayMember(node, value);
    case tokVariable:
    case tokPure: return TranslateVariable(node, value);
    case tokProperty: return TranslateProperty(node, value, discarded);
    case tokSlot: return TranslateSlot(node);
    case tokResource: return TranslateResource(node);
    case tokMethod: return TranslateMethodCall(node);
    case tokParameter: return TranslateParameter(node, value);
    case tokLocalVariable: return TranslateLocalVariable(node, value);
    case tokLocalArray: return TranslateLocalArray(node, value);
    case tokThis: return TranslateThis(node);
    case tokSuper: return TranslateSuperCall(node);
    case tokValue: return TranslateValue(node);
    case tokUnaryOperator: return TranslateUnaryOperator(node);
    case tokBinaryOperator:
    case tokLogicOrOperator:
    case tokLogicAndOperator: return TranslateBinaryOperator(node);
    case tokAssignment: return TranslateAssignment(node, discarded);
    case tokReference: return TranslateReference(node);
    case tokIndirection: return TranslateIndirection(node, value, discarded);
    case tokStyles: return TranslateStyles(node, value);
    case tokParent: return TranslateParent(node);
    case tokAutoObject: return TranslateAutoObject(node);
    case tokSetToInt32Cast:
    case tokSetToInt64Cast: return TranslateSetToIntCast(node);
    case tokSetToUInt32Cast:
    case tokSetToUInt64Cast: return TranslateSetToUIntCast(node);
    case tokRefDownCast: return TranslateRefDownCast(node);
    case tokPreOperator: return TranslatePreOperator(node, discarded);
    case tokPostOperator: return TranslatePostOperator(node, discarded);
    case tokCompoundAssignment: return TranslateCompoundAssignment(node, discarded);
    case tokUnusedArgument: return TranslateUnusedArgument(node);
    case tokNativeExpression: return TranslateNativeExpression(node);
    case tokIndexOperator: return TranslateStringChar(node, value, discarded);
    case tokInstantProperty: return TranslateInstantProperty(node, value, discarded);
    case tokInstantMethod: return TranslateInstantMethod(node);
    case tokInstantConstructor: return TranslateInstantConstructor(node);
    case tokInstantCast: return TranslateInstantCast(node);
    case tokIntrinsic: return TranslateIntrinsic(node);
    case tokLanguage: return TranslateLanguage(node, value);
    case tokConditionalExp: return TranslateConditional(node);
    case tokClassCast: return TranslateClassCast(node);
    case tokClassOf: return TranslateClassOf(node);
    case tokObjectCast: return TranslateObjectCast(node);
    case tokObjectDownCast: return TranslateObjectDownCast(node);
    case tokEnumToBoolCast:
    case tokEnumToInt32Cast:
    case tokEnumToInt64Cast:
    case tokEnumToUInt32Cast:
    case tokEnumToUInt64Cast:
    case tokInt32ToEnumCast:
    case tokUInt32ToEnumCast:
    case tokInt64ToEnumCast:
    case tokUInt64ToEnumCast:
    case tokInt32ToSetCast:
    case tokUInt32ToSetCast:
    case tokInt64ToSetCast:
    // The casts between enums or sets and integers share one translator, which has to tell
    // direction and width from the node itself.
    case tokUInt64ToSetCast: return TranslateEnumCast(node);
    case tokNew: return TranslateNew(node);
    default: return VString();
  }
}

}  // namespace

// There is a single context for the whole program, created on the first call. Two methods can't be
// translated at the same time, as they would overwrite each other's state.
XTranslation& Translation() {
  static XTranslation translation;
  return translation;
}

// Expanding a template that is nothing but one placeholder gives a text the same spacing as an
// operand has in that place of a template row.
VString SpaceLeft(const VString& text) { return VTemplates::Expand(u"%l0", VStringVector(text)); }
VString SpaceRight(const VString& text) { return VTemplates::Expand(u"%r0", VStringVector(text)); }
VString SpaceBoth(const VString& text) { return VTemplates::Expand(u"%b0", VStringVector(text)); }

// Doubles the percent signs so that a finished text can be put into a template and come out
// unchanged. For "a%b" the loop copies "a%" and adds "%", then the rest "b" follows, giving
// "a%%b". The search goes on in the source text, so the added signs aren't doubled again.
VString TemplateText(const VString& text) {
  VString result;
  int copied = 0;
  for (int at = text.Find(u'%'); at >= 0; at = text.Find(u'%', at + 1)) {
    result += text.Middle(copied, at + 1 - copied) + u"%";
    copied = at + 1;
  }
  return result + text.Right(text.Length() - copied);
}

// Sets up the context anew for one method, so nothing is carried over from the method before. The
// pointers stay in the context after the return, and NewTemporary and AddMetric go on using them.
// Temporaries may be null, in which case no list of the method's names is kept.
void TranslateMethodBody(VBuilder* builder, VEmitter* emitter, VGenerator* generator, VEntity* entity,
                         VStatement* tree, const VString& unit, VStringList* temporaries) {
  XTranslation& t = Translation();
  t.Builder = builder;
  t.Emitter = emitter;
  t.Generator = generator;
  t.Entity = entity;
  t.Tree = tree;
  t.Unit = unit;
  t.MethodTemporaries = temporaries;
  t.ExpressionTemporaries.RemoveAll();
  t.Depth = 0;
  t.DeclarationsBreak = 1;
  t.UnusedArgumentBreak = 0;
  t.IndexAssignedLocals.RemoveAll();
  // Done for the tree before the first statement is translated, so that statement can already take
  // into account an assignment that comes later.
  CollectIndexAssignedLocals(tree, t.IndexAssignedLocals);
  for (VStatement* s = tree; s; s = s->Next) TranslateStatement(s);
}

// Translates one node and adapts the text to its use. The guard comes before the null test, so
// even a null node at the outermost level clears the list of temporaries.
VString TranslateExpression(VExpression* node, int noAddress, int boolContext, const VString& value, int discarded) {
  DepthGuard depth;
  if (!node) return VString();
  VString result = Dispatch(node, value, discarded);
  // The text of an object node gets an address sign unless the caller declines it. An empty text
  // is left empty, so that no lone sign is written.
  if (!noAddress && node->Token == tokObject && result.Length()) result = VTemplates::Parenthesise(result, u"&");
  if (boolContext && node->Cast == u"bool" && IsOperator(node->Token))
    result = VTemplates::Parenthesise(result, u"(XBool)");
  return result;
}

// Translates a list linked by Next into one text per node; the vector is sized by Count()
// beforehand, which must agree with the length of the chain. Inside an expression the arguments
// share one set of temporary names; called at Depth 0, each argument starts a set of its own.
VStringVector TranslateArguments(VExpression* first, int boolContext, int discarded) {
  VStringVector texts(first ? first->Count() : 0);
  int i = 0;
  for (VExpression* node = first; node; node = node->Next)
    texts.Set(i++, TranslateExpression(node, 0, boolContext, VString::Empty, discarded));
  return texts;
}

// Splits an assignable node into the parts held by XLValue. Other nodes, and null, leave the parts
// as the caller passed them.
void DecomposeLValue(VExpression* node, XLValue& lvalue) {
  if (node) {
    switch (node->Token) {
      case tokArray: DecomposeArrayMember(node, lvalue); break;
      case tokVariable:
      case tokPure: DecomposeVariable(node, lvalue); break;
      case tokProperty: DecomposeProperty(node, lvalue); break;
      case tokParameter: DecomposeParameter(node, lvalue); break;
      case tokLocalVariable: DecomposeLocalVariable(node, lvalue); break;
      case tokLocalArray: DecomposeLocalArray(node, lvalue); break;
      case tokStyles: DecomposeStyles(node, lvalue); break;
      case tokIndirection: DecomposeIndirection(node, lvalue); break;
      case tokIndexOperator: DecomposeStringChar(node, lvalue); break;
      case tokLanguage: DecomposeLanguage(node, lvalue); break;
      case tokInstantProperty: DecomposeInstantProperty(node, lvalue); break;
      default: break;
    }
  }
  // A decomposer sets Result only where it differs from the text for reading.
  if (lvalue.Result.Length() == 0) lvalue.Result = lvalue.Read;
}

// Returns the first name of the type's prefix that the current expression doesn't use yet: with
// numbers 0 and 1 taken, it is number 2. The next outermost expression starts at 0 again.
VString NewTemporary(const VString& type) {
  XTranslation& t = Translation();
  VString kind = type;
  // A colon marks the path of an entity, whose kind decides the prefix. If there is no builder,
  // the entity isn't found or it is of another kind, the type text itself is used.
  if (type.Find(u':') >= 0 && t.Builder) {
    if (VEntity* entity = t.Builder->GetEntity(VPath(type))) {
      if (entity->GetEntityID() == IdSET) kind = u"set";
      if (entity->GetEntityID() == IdENUM) kind = u"enum";
      if (entity->GetEntityID() == IdCLAS) kind = u"object";
    }
  }
  const VString prefix = TemporaryPrefix(kind);
  VString name;
  for (int i = 0;; ++i) {
    name = prefix + VString::Int(i);
    if (t.ExpressionTemporaries.IndexOf(name) < 0) break;
  }
  t.ExpressionTemporaries.Add(name);
  // Names come back in later expressions, so the method's list takes each one only once.
  if (t.MethodTemporaries && t.MethodTemporaries->IndexOf(name) < 0) t.MethodTemporaries->Add(name);
  return name;
}

// Rounds the size up to a multiple of 4: 1 becomes 4, 6 becomes 8, and 8 stays 8.
int RoundedTypeSize(const VString& type) { return (TypeSize(Translation().Builder, type) + 3) & ~3; }

// Without a builder in the context the bytes are simply not counted.
void AddMetric(int bytes) {
  if (VBuilder* builder = Translation().Builder) builder->AddCodeMetric(bytes, 0);
}
