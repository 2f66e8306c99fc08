#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VIndexVector.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frontend/VExpression.h"
#include "frontend/VStatement.h"
#include "frontend/VSymbols.h"
#include "frontend/VToken.h"
#include "model/VPath.h"

class VLogSink;
class VOperator;
class VOperators;

// The last stage of translating a member body: resolves names through its
// context, operators through the operator table, inserts casts, folds
// constants, checks control flow and returns a rewritten copy of the tree.
// The first error ends a body; warnings never do.
class VVerifier {
 public:
  // The model as the member being verified sees it: a cursor that some
  // operations move and the others describe. The base answers every question
  // with nothing, and every member as safe for a destructor.
  class VContext {
   public:
    VContext() = default;
    VContext(const VContext&) = default;
    VContext& operator=(const VContext&) = default;
    virtual ~VContext() = default;

    virtual VToken SetScope(const VPath& path);
    virtual VToken DescendScope();
    virtual VToken FindSuper();
    virtual VToken Find(const VString& name);
    virtual VString GetVariantName();
    virtual VString GetType();
    virtual int NoOfDimensions();
    virtual VIndexVector GetDimensions();
    virtual VStringVector GetParameterNames();
    virtual VStringVector GetParameterTypes();
    virtual int IsNative();
    virtual int IsPrototyper();
    virtual VStringVector GetConstValues();
    virtual int IsMultiVariant();
    virtual VToken GetToken();
    virtual VPath GetScope();
    virtual void Reset();
    virtual VString GetEnumValue(const VPath& enumeration, const VString& item);
    virtual VString GetSetValue(const VPath& set, const VString& items);
    virtual int IsClass(const VPath& path);
    virtual int IsDestructorComplient(const VPath& classPath, const VString& member);
    virtual VString GetZero(const VString& type);
    virtual VString GetPlatform();
  };

  // How an operand is reached: read, or the target of a modification.
  enum VAccess : int {
    accRead = 0,
    accAssign = 1,
    accIncrement = 2,
    accDecrement = 3,
    accCompound = 4,
  };

  // Thrown by LogError after logging; only Pass catches it.
  V_EXCEPTION_BEGIN(VSyntaxError)
  V_EXCEPTION_END;

  // The three are borrowed and must outlive the verifier; the log may be null.
  VVerifier(VContext* context, VOperators* operators, VLogSink* log);
  VVerifier(const VVerifier&) = delete;
  VVerifier& operator=(const VVerifier&) = delete;
  ~VVerifier();

  // Verifies a copy of the tree, which stays the caller's. The new tree is
  // the caller's; null after an error. compliance is written only on success:
  // 1 safe in a destructor, 0 safe if what it calls is, -1 unsafe.
  VStatement* Pass(const VStatement* tree, const VPath& memberPath, const VPath& classPath, int inDestructor,
                   int& compliance);

  // The common integer type of two integer types.
  static VString GetCommonIntegerType(const VString& a, const VString& b);
  // Index in the built-in type table, -1 for any other type.
  static int TypeIndex(const VString& type);

 protected:
  // --- Frame ---
  void Init(const VPath& memberPath, const VPath& classPath, int inDestructor);
  void Done(VStatement* tree);
  [[noreturn]] void LogError(const VString& message);
  [[noreturn]] void LogError(const VString& message, const VExpression* node);
  [[noreturn]] void LogError(const VString& message, const VStatement* node);
  void LogWarning(const VString& message);
  void LogWarning(const VString& message, const VExpression* node);
  void LogWarning(const VString& message, const VStatement* node);
  void Insert(VStatement*& link, VStatement* statement);
  void Remove(VStatement*& link);
  void Replace(VStatement*& link, VStatement*& replacement);
  void Remove(VExpression*& link);
  void Replace(VExpression*& link, VExpression*& replacement);
  void Lower() {
    if (compliance_ > 0) compliance_ = 0;
  }
  void Unsafe() { compliance_ = -1; }
  // Marks the body unsafe and, in a destructor, reports the message.
  void Unsafe(const VString& message, const VExpression* node);

  // --- Statements ---
  void Block(VStatement*& link);
  void Statement(VStatement*& link);
  // Walks a branch or loop body outside a block's own walk.
  void WalkBranch(VStatement*& link);
  void LoopBody(VStatement* loop, int isConst, int value);
  // The state after a loop whose condition is the constant true.
  void EndlessLoop(VStatement* loop, const VString& message, const VExpression* at);
  // The common start of both declarations: type, "any" and redefinitions.
  void DeclarationType(VExpression* declaration, const VString& expected, const VString& any,
                       const VString& redefinition);
  void DeclareVariable(VStatement*& link);
  void DeclareArray(VStatement*& link);
  void Condition(VExpression*& link, const VString& where, int forLoop);
  void AssignInCondition(VExpression* start, int startFlag);
  void IfSelection(VStatement*& link);
  void WhileIteration(VStatement*& link);
  void DoWhileIteration(VStatement*& link);
  void ForIteration(VStatement*& link);
  void SwitchSelection(VStatement*& link);
  void Return(VStatement*& link);
  void Exception(VStatement*& link);
  void Break(VStatement*& link);
  void Continue(VStatement*& link);
  void FallThrough(VStatement*& link);
  void EmptyStatement(VStatement*&) {}
  static int DoesBreakLoop(const VStatement* statement, int nested);
  static int DoesContinueLoop(const VStatement* statement, int nested);
  static int DoesExitLoop(const VStatement* statement, int inSwitch);
  void ExpStatement(VStatement*& link);
  void Trace(VStatement*& link);
  void TraceStack(VStatement*& link);
  void Signal(VStatement*& link);
  void PostSignal(VStatement*& link);
  void IdleSignal(VStatement*& link);
  void SignalChain(VStatement* statement, const VString& where);
  void Observer(VStatement*& link, const VString& where, const VString& wrongOperand, const VString& unsafe);
  void AttachObserver(VStatement*& link);
  void DetachObserver(VStatement*& link);
  void NotifyObservers(VStatement*& link);
  void ObservedOperand(VExpression* node, const VString& message);
  void Native(VStatement*& link);
  void Init(VStatement*& link);
  void ReInit(VStatement*& link);
  void ConstInit(VStatement*& link);
  // The statement at link becomes a tokNOP at its cursor, its subtrees gone.
  void MakeNOP(VStatement*& link);

  // --- Expressions: dispatch, operators and folding ---
  void Expression(VExpression*& link, VAccess access, int flag);
  void ExpressionList(VExpression*& link, int nested);
  VString Promote(const VString& type, int promote, int keepUnsigned);
  VOperator* FindOperator(const VString& name, const VExpression* first);
  void LiteralCheck(VExpression* node, int signedOnly, int unsignedOnly);
  void ApplyOperator(VExpression*& link, VOperator* op);
  void UnaryOperator(VExpression*& link);
  void BinaryOperator(VExpression*& link);
  void Assignment(VExpression*& link);
  void CompAssignment(VExpression*& link);
  void PreOperator(VExpression*& link);
  void PostOperator(VExpression*& link);
  void IncDec(VExpression*& link, int prefix);
  void ConditionalExp(VExpression*& link);
  void InstantType(VExpression*& link);
  void Value(VExpression*& link);
  void TypeToValue(VExpression*& link);
  void DetectSideEffects(VExpression* start, VExpression* root);
  // A binary or logic operator node not checked yet.
  static int IsUncheckedOperator(const VExpression* node);
  static int IsConstExpression(const VExpression* node);
  static int IsConstExpressions(const VExpression* node);
  static int IsConstScope(const VExpression* node);
  static int IsThisScope(const VExpression* node);
  static int IsTypeExpression(const VExpression* node);
  static int IsAssignable(const VExpression* node, int withLanguage);
  static VExpression* FindModifyExp(VExpression* node);
  void JavaScriptBinaryWarnings(const VExpression* node, const VString& left, const VString& right);

  // --- Casts ---
  void AutoCast(VExpression*& link, const VString& type, const VString& where, int silent);
  void AutoCast(VExpression*& link, const VStringVector& types, const VStringVector& names, const VString& setType,
                const VString& where);
  int TryAutoCastToBool(VExpression*& link);
  void InstantCast(VExpression*& link);
  // Puts a new node of that kind and type above the node at link.
  VExpression* Wrap(VExpression*& link, VToken token, const VString& type);
  // The numeric value of an enumeration item or set literal constant.
  VString EnumSetValue(const VExpression* node, int isSet);
  // The cast entry to type for an integer constant of index 0 to 6, preferring
  // safe entries and the unsigned reading; literalType receives the reading.
  VOperator* FindLiteralCast(const VString& type, const VExpression* node, int preferSafe, VString* literalType);

  // --- Names, members and calls ---
  void Variable(VExpression*& link, VAccess access, int asScope);
  // A member of the class under the context, found by the node's name; 0 when none.
  int ClassMember(VExpression*& link, VAccess access, int asScope, const VPath& owner);
  void Member(VExpression*& link, VAccess access, VToken token, const VPath& owner);
  void InstantProperty(VExpression*& link, VAccess access);
  void ArraySize(VExpression*& link, VAccess access);
  void EnumItem(VExpression*& link, VAccess access);
  void Unit(VExpression*& link);
  void Class(VExpression*& link);
  void This(VExpression*& link);
  void Super(VExpression*& link);
  void Pure(VExpression*& link);
  void New(VExpression*& link);
  void ClassOf(VExpression*& link);
  void Method(VExpression*& link);
  void ClassMethod(VExpression*& link, const VPath& owner, int count);
  void OperatorCall(VExpression*& link, const VString& name, VToken kind, int fold, int count);
  void VariadicFunction(VExpression*& link, int count);
  void Reference(VExpression*& link);
  void Indirection(VExpression*& link);
  void TypeReference(VExpression*& link);
  void Language(VExpression*& link, VAccess access);
  void Styles(VExpression*& link, VAccess access);
  void StyleSet(VExpression*& link);
  void NativeExpression(VExpression*& link);
  void Array(VExpression*& link, VAccess access);
  void MemberArray(VExpression*& link, VAccess access, const VPath& owner, int count);
  void IndexOperator(VExpression*& link, VAccess access, int indicesChecked);
  VToken FindMethod(const VString& name, const VPath& classPath);
  int IsDerivedFrom(const VPath& classPath, const VPath& basePath);
  VStringVector GetClassHierarchy(const VPath& classPath);
  VPath GetCommonBaseClass(const VPath& a, const VPath& b);
  int IsObjectRefType(const VString& type);
  static VExpression* FindIndexOutOfRange(VExpression* first, const VIndexVector& dimensions);
  // The property's OnSet or OnGet must be safe when the body is the destructor.
  void CheckAccessor(const VPath& owner, const VString& property, const VString& prefix, const VExpression* node);

  VContext* context_;
  VOperators* operators_;
  VLogSink* log_;
  VPath memberPath_;
  VPath classPath_;
  VToken scopeToken_ = tokNone;
  int native_ = 0;
  int prototyper_ = 0;
  int inDestructor_ = 0;
  int compliance_ = 1;
  VString returnType_;
  VSymbols symbols_;
  int unreachable_ = 0;
  int loopDepth_ = 0;
  int switchDepth_ = 0;
  int defaultDepth_ = 0;
  int lastCaseDepth_ = 0;
  VString initName_;
  int expressionDepth_ = 0;
  // The units of the string literals that folding made in this body.
  int64_t foldedUnits_ = 0;
  VString platform_;
  int javaScript_ = 0;
  // A statement that a check put in place already verified; the walk steps over it.
  VStatement* verified_ = nullptr;
};
