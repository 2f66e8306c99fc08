#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/VException.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frontend/VExpression.h"
#include "frontend/VStatement.h"
#include "model/VPath.h"
#include "operators/VInt32Kernels.h"
#include "operators/VLiteralValue.h"
#include "prototyper/VCallFrame.h"
#include "prototyper/VStopThread.h"
#include "prototyper/VTulanProfiler.h"

class VLogSink;
class VOperators;

// The tree-walking interpreter of verified method bodies. Every value is the
// literal text of the codec: "" no value, "void" no result, "null" no object,
// and only "true" is a true condition. Everything about the running program
// comes through the context; a debugger attaches as the monitor.
class VMachine {
public:
  // The running program as the interpreter sees it. The base finds nothing.
  class VContext {
  public:
    VContext() = default;
    VContext(const VContext&) = default;
    VContext& operator=(const VContext&) = default;
    virtual ~VContext() = default;

    virtual void EnableCache(int enable);
    virtual void ClearCache();
    virtual VPath FindMethod(const VPath& object, const VString& name, const VPath& scope, int super, int plain);
    virtual VPath GetClassOf(const VPath& object);
    virtual VPath GetSuperClassOf(const VPath& cls);
    virtual VPath GetVariantClassOf(const VPath& object, const VString& scopeClass);
    virtual VPath GetVariantScopeOf(const VPath& object, const VString& scopeClass);
    virtual VPath GetMainScopeOf(const VPath& path);
    virtual VString GetVariantNameOf(const VPath& object);
    virtual const VString& GetValue(const VString& object, const VString& scopeClass, const VString& name,
                                    const VStringVector& indices);
    virtual const VString& GetValue(const VString& object, const VString& scopeClass, const VString& name);
    virtual int SetValue(const VString& object, const VString& scopeClass, const VString& name,
                         const VStringVector& indices, const VString& value);
    virtual int SetValue(const VString& object, const VString& scopeClass, const VString& name,
                         const VString& value);
    virtual VStatement* GetSyntaxTree(const VPath& method);
    virtual VStringVector& GetParameterList(const VPath& method);
    virtual int PostSignal(const VPath& slot, const VString& sender, int idle);
    virtual int AttachObserver(const VPath& slot, const VPath& target, unsigned long id);
    virtual int DetachObserver(const VPath& slot, const VPath& target, unsigned long id);
    virtual int NotifyObservers(const VPath& target, unsigned long id);
    virtual VPath NewObject(const VPath& cls, const VPath& location, const VStringCursor& position);
    virtual VString GetConstant(const VPath& constant);
    virtual VPath GetResource(const VPath& resource, const VPath& type, const VPath& location,
                              const VStringCursor& position);
    virtual VPath GetAutoObject(const VPath& autoObject, const VPath& type, const VPath& location,
                                const VStringCursor& position);
    virtual VString GetLanguage();
    virtual void SetLanguage(const VString& language);
    virtual VStringVector GetStyles();
    virtual void SetStyles(const VStringVector& styles);
    virtual void Reset();
    virtual VString GetEnumValue(const VString& enumeration, const VString& literal);
    virtual VString GetEnumLiteral(const VString& enumeration, const VString& number);
    virtual VString GetSetValue(const VString& set, const VString& literal);
    virtual VString GetSetLiteral(const VString& set, const VString& number);
    virtual void CollectConstString(const VString& text);
    virtual VString GetZero(const VString& type) const;
    // While this stays the same non-zero number, what FindMethod,
    // GetSyntaxTree and GetParameterList answered for a call may be kept and
    // used again for the same receiver, scope and flags. The base answers 0:
    // nothing may be kept.
    virtual uint64_t GetCacheEpoch() const;
    // The stored text of a member, read and written in place while the cache
    // epoch stays the same non-zero number; null when the member has none or
    // the context keeps none. The base keeps none.
    virtual VString* LocateValue(const VString&, const VString&, const VString&) { return nullptr; }
    // Whether FindMethod answers alike for every receiver whose class is the
    // scope, while the cache epoch stands, as when neither the class nor a
    // super class of it has variants: a call site may then keep what it
    // found for the next receiver of that class. The base answers 0.
    virtual int HoldsForEveryReceiver(const VPath&) { return 0; }
    // Whether the object's class is cls, as GetClassOf answers.
    virtual int IsOfClass(const VString& object, const VString& cls) { return GetClassOf(VPath(object)) == cls; }
  };

  // The debugger. OnMonitor shows the current statement of the frame and
  // answers how to go on.
  class VMonitor {
  public:
    enum VStatus : int {
      stContinue = 0,
      stStepIn = 1,
      stStepOut = 2,
      stStepOver = 3,
      stStepThrough = 4,
      stReset = 5,
      stUnhandled = 6,
    };

    // reason 0: a breakpoint, a step or a trap; 1: the user interrupted a long run.
    virtual VStatus OnMonitor(VCallFrame* frame, int reason);
    virtual void OnPreChangeProperty(const VPath& object, const VString& property);
    virtual void OnChangeProperty(const VPath& object, const VString& property);
    // 1 when the answer that ended the run was the user's own stop, which
    // is no error of the code.
    virtual int IsStopByUser() const { return 0; }

  protected:
    ~VMonitor() = default;
  };

  // An l-value that can be read and written repeatedly without evaluating
  // the target's operands again.
  class VProxy {
  public:
    VProxy() = default;
    VProxy(const VProxy&) = default;
    VProxy& operator=(const VProxy&) = default;
    virtual ~VProxy() = default;
    virtual VString Read() = 0;
    virtual void Write(const VString& value) = 0;
  };
  class VSymbolProxy;
  class VVariableProxy;
  class VPropertyProxy;
  class VOperatorProxy;
  class VIndirectionProxy;
  class VLanguageProxy;
  class VStylesProxy;

  // A run-time error, already logged.
  V_EXCEPTION_BEGIN(VTrap)
  V_EXCEPTION_END;
  // The end of a run on request: not logged.
  V_EXCEPTION_BEGIN(VReset)
  V_EXCEPTION_END;

  static const VString MsgEndlessRecursion;
  static const VString MsgCanNotExecute;
  static const VString MsgRuntimeError;
  static const VString MsgUnexpectedException;
  static const VString MsgExecutionAborted;
  static const VString MsgInterrupted;
  static const VString MsgTulanException;
  static const VString MsgSignalInProgress;
  static const VString MsgTrace;
  static const VString MsgNullScope;
  static const VString MsgUninitializedVariable;
  static const VString MsgUninitializedProperty;
  static const VString MsgUninitializedArrayMember;
  static const VString MsgUninitializedLocalVariable;
  static const VString MsgUninitializedLocalArrayMember;
  static const VString MsgNullIndirection;
  static const VString MsgNoAutoObject;
  static const VString MsgNewNullClass;
  static const VString MsgIntToEnum;
  static const VString MsgIntToSet;
  static const VString MsgEnumToInt;
  static const VString MsgSetToInt;
  static const VString MsgEnumToBool;
  static const VString MsgIndexOutOfRange;

  // Milliseconds of a monotonic clock, wrapping at 32 bits.
  using VTickSource = uint32_t (*)();
  // A run this long starts the stop thread.
  static constexpr uint32_t AbortDelay = 3000;

  // The most invocations active at once.
  static constexpr int MaxDepth = 256;

  // The four are borrowed; monitor and log may be null.
  VMachine(VContext* context, VMonitor* monitor, VOperators* operators, VLogSink* log);
  VMachine(const VMachine&) = delete;
  VMachine& operator=(const VMachine&) = delete;
  ~VMachine();

  // Runs the method name found from the class scope for the object; with an
  // empty scope, name is the full method path. The outermost call never
  // throws: a trap or a reset ends it with "".
  VString Invoke(const VPath& object, const VString& name, const VPath& scope, const VStringVector& arguments,
                 int super, int plain);
  // The same with a binding that the caller keeps for one callee: while the
  // context's cache epoch holds it spares the method lookup.
  VString Invoke(const VPath& object, const VString& name, const VPath& scope, const VStringVector& arguments,
                 int super, int plain, VCallBinding* binding);
  // A bracket of outermost calls that counts as one run.
  void Begin();
  void End();
  // Every active frame, innermost first.
  void LogCallStack();

  VContext* GetContext() const { return context_; }
  VMonitor* GetMonitor() const { return monitor_; }
  VOperators* GetOperators() const { return operators_; }
  VLogSink* GetLog() const { return log_; }
  VCallFrame* GetCurrentFrame() const { return frame_; }
  VStopThread* GetStopThread() const { return stopThread_.get(); }
  // Both default to the engine's own: the monotonic clock, a surface that shows nothing.
  void SetTickSource(VTickSource ticks) { ticks_ = ticks ? ticks : &CoarseTicks; }
  // The default: the system's coarse monotonic tick, read at every statement,
  // so it must be cheap; its few milliseconds of grain do not matter to a
  // three-second limit.
  static uint32_t CoarseTicks();
  // A new symbol epoch for a frame whose symbols changed.
  static uint64_t NewEpoch();
  void SetStopSurface(VStopSurface* surface) { surface_ = surface; }
  int GetDepth() const { return depth_; }
  // Whether a debugger command asked to stop at statements to come.
  int IsStepping() const { return stepTarget_ != 0; }
  // 1 when the last outermost call was ended by the user from the debugger.
  int WasStoppedByUser() const { return stoppedByUser_; }
  // Counts the invocations of methods, nested ones included: while it
  // stands, no code ran and no call site took anything in.
  uint64_t GetInvocations() const { return invocations_; }
  // Times recorded by callers; reported when the interpreter goes.
  VTulanProfilerList& GetProfiler() { return profiler_; }

protected:
  // --- Exits ---
  void Log(const VString& text, const VStringCursor& position);
  [[noreturn]] void Trap(const VString& text, const VStringCursor& position);
  [[noreturn]] void Reset(const VString& text, const VStringCursor& position);
  // The frame's statement stops for the debugger when the step rule says so.
  int IsStepStop() const;
  void Step();
  // Takes the monitor's answer at a stop; 1 when it asks for a reset.
  int ApplyStatus(VMonitor::VStatus status);
  void Halt();
  // Ends the run on the monitor's answer.
  [[noreturn]] void Abandon();
  int AbortCondition();
  void EndStopThread();
  // Runs the call: depth and bracket bookkeeping are the caller's.
  VLiteralValue Run(const VPath& object, const VString& name, const VPath& scope, const VCallArguments& arguments,
                    int super, int plain, VCallBinding* binding);
  // Invoke for the machine itself: the result stays decoded, and a call site
  // may bring its binding.
  VLiteralValue InvokeValue(const VPath& object, const VString& name, const VPath& scope,
                            const VCallArguments& arguments, int super, int plain, VCallBinding* binding);
  static VCallBinding* BindingOf(VExpression* node);
  // Runs the method found: an automatic accessor at once, any other body in
  // a new frame. The binding, when given, holds the class and name of the method.
  VLiteralValue Execute(const VPath& object, const VPath& method, VStatement* tree,
                        const VStringVector* parameterList, const VCallArguments& arguments,
                        const VCallBinding* binding);
  // A frame kept for the invocations at one depth, with the parameter
  // symbols of the last one in their order, and the epoch at which the frame
  // held just them.
  struct VFrameSlot {
    std::unique_ptr<VCallFrame> frame;
    std::vector<VSymbol*> parameters;
    uint64_t epoch = 0;
  };
  VFrameSlot& SlotAtDepth();
  // Gives the frame's symbol table the parameters with the arguments' values:
  // the last invocation's symbols when they have the same names and types.
  void BindParameters(VFrameSlot& slot, const VStringVector& parameters, const VCallArguments& arguments);
  // A parameter symbol, one of an earlier call's when its name and type fit.
  std::unique_ptr<VSymbol> ParameterSymbol(const VString& name, const VString& type);
  // Ends the frame's locals when its invocation ends; the parameters stay for the next one.
  void ReleaseSymbols(VFrameSlot& slot);
  // The kind a parameter of the type decodes to, remembered for the last types met.
  VLiteralValue::VKind ParameterKind(const VString& type);
  // A new symbol epoch for a frame, unique in the process.
  uint64_t FrameEpoch();

  // --- Statements ---
  void Statement(VStatement* node);
  void Dispatch(VStatement* node);
  void Block(VStatement* first);
  void DeclareVariable(VStatement* node);
  void DeclareArray(VStatement* node);
  void ExpStatement(VStatement* node);
  void IfSelection(VStatement* node);
  // The end of a loop pass: 0 when the loop ends.
  int LoopPass(VStatement* loop, const VStringCursor& position);
  void WhileIteration(VStatement* node);
  void DoWhileIteration(VStatement* node);
  void ForIteration(VStatement* node);
  void SwitchSelection(VStatement* node);
  void Return(VStatement* node);
  void Exception(VStatement* node);
  void Trace(VStatement* node);
  void Init(VStatement* node);
  void Signal(VStatement* node);
  void PostSignal(VStatement* node, int idle);
  void Observer(VStatement* node, int attach);
  void NotifyObservers(VStatement* node);

  // --- Expressions ---
  // Values inside the machine stay decoded where they can (VLiteralValue); their
  // text is written where it becomes visible.
  VLiteralValue Expression(VExpression* node, int statementLevel);
  // An operand: a local or a literal of a number is taken at once, since
  // neither raises what Expression turns into a trap at its node.
  VLiteralValue Operand(VExpression* node) {
    if (const VLiteralValue* value = ReadyOperand(node)) return *value;
    return Expression(node, 0);
  }
  // The same, assigned to out.
  void Operand(VExpression* node, VLiteralValue& out) {
    if (const VLiteralValue* value = ReadyOperand(node))
      out = *value;
    else
      out = Evaluated(node);
  }
  // The value of a local or a number literal where it is kept; null for any other node.
  const VLiteralValue* ReadyOperand(VExpression* node) {
    if (!node) return nullptr;
    if (node->Token == tokLocalVariable || node->Token == tokParameter) {
      VSymbol* symbol = node->BoundEpoch == frame_->Epoch ? node->BoundSymbol : Local(node);
      const VLiteralValue& value = symbol->GetDecoded();
      if (node->Token == tokLocalVariable && value.IsEmpty()) UninitializedLocal(node);
      return &value;
    }
    if (node->Token == tokValue && node->Bound == 1) return &node->Decoded;
    return nullptr;
  }
  [[noreturn]] void UninitializedLocal(VExpression* node);
  // The dispatch alone: every kind it reaches is a call of its own, so that
  // this stays a jump.
  [[gnu::noinline]] VLiteralValue Evaluate(VExpression* node, int statementLevel);
  [[gnu::noinline]] VLiteralValue EvaluateText(VExpression* node);
  // Runs f for the node, turning what it throws into the node's trap as
  // Expression does.
  template <class F>
  auto Guarded(VExpression* node, F f) -> decltype(f()) {
    return Guarded(node->Cursor, f);
  }
  // The same for the statement or expression at the cursor.
  template <class F>
  auto Guarded(const VStringCursor& cursor, F f) -> decltype(f()) {
    try {
      return f();
    } catch (const VTrap&) {
      throw;
    } catch (const VReset&) {
      throw;
    } catch (const VException& e) {
      Trap(MsgRuntimeError.Format(e), cursor);
    } catch (...) {
      Trap(MsgUnexpectedException, cursor);
    }
  }
  static bool IsOperatorToken(VToken token) {
    return token == tokBinaryOperator || token == tokLogicOrOperator || token == tokLogicAndOperator;
  }
  // Expression at statement level, with the assignments worked at once.
  void Perform(VExpression* node) {
    switch (node->Token) {
      case tokCompoundAssignment: Guarded(node, [&] { return CompAssignment(node, 1); }); break;
      case tokPostOperator: Guarded(node, [&] { return PostOperator(node); }); break;
      case tokPreOperator: Guarded(node, [&] { return PreOperator(node, 1); }); break;
      case tokAssignment: Guarded(node, [&] { return Assignment(node); }); break;
      default: Expression(node, 1); break;
    }
  }
  // Expression, with an operator node worked at once.
  VLiteralValue Evaluated(VExpression* node) {
    if (node && IsOperatorToken(node->Token)) return Guarded(node, [&] { return OperatorChain(node); });
    return Expression(node, 0);
  }
  VStringVector ExpressionList(VExpression* first);
  VPath Scope(VExpression* node, const VString& name);
  VPath StartClass(const VPath& receiver, const VString& scopeClass);
  // The same, taken from the binding when it was made for this receiver in this epoch.
  VPath StartClass(const VPath& receiver, const VString& scopeClass, const VCallBinding* binding);
  // The start class of a call through a reference to an object's member.
  VPath ReferenceClass(VPath& object);
  VSymbol* Local(VExpression* node);
  VString Call(VExpression* node, const VStringVector& arguments);
  // The node's operator on count decoded operands.
  VLiteralValue Call(VExpression* node, const VLiteralValue* operands, int count) {
    if (node->NativeBound && node->Native) return node->Native(operands);
    return BindAndCall(node, operands, count);
  }
  VLiteralValue BindAndCall(VExpression* node, const VLiteralValue* operands, int count);
  // The same with the result in operands[0]; an int32 kernel of the
  // operator is computed in line.
  void CallInPlace(VExpression* node, VLiteralValue* operands, int count) {
    if (!node->NativeBound) BindNative(node);
    if (node->NativeBound > 1 && ApplyInt32Kernel(static_cast<VInt32Kernel>(node->NativeBound - 1), operands, count))
      return;
    operands[0] = Call(node, operands, count);
  }
  // Looks up the node's native form and its kernel: NativeBound is 1 + the kernel.
  static void BindNative(VExpression* node);
  static VLiteralValue Call(VOperator* op, const VLiteralValue* operands, int count);

  VString Resource(VExpression* node);
  VString Constant(VExpression* node);
  VString Slot(VExpression* node);
  VString Array(VExpression* node);
  VString Variable(VExpression* node);
  [[gnu::noinline]] VLiteralValue Property(VExpression* node);
  VString Pure(VExpression* node);
  [[gnu::noinline]] VLiteralValue Method(VExpression* node);
  VString Intrinsic(VExpression* node);
  VLiteralValue Parameter(VExpression* node);
  VLiteralValue LocalVariable(VExpression* node);
  VString LocalArray(VExpression* node);
  VString InstantConstructor(VExpression* node);
  [[gnu::noinline]] VLiteralValue InstantProperty(VExpression* node);
  VString InstantMethod(VExpression* node);
  [[gnu::noinline]] VLiteralValue IndexOperator(VExpression* node);
  VString This(VExpression* node);
  VString Super(VExpression* node);
  VString Language(VExpression* node);
  VLiteralValue Value(VExpression* node);
  VString New(VExpression* node);
  [[gnu::noinline]] VLiteralValue UnaryOperator(VExpression* node);
  // Binary and logic operators, with the chain of such operators that leans
  // left below the node; one step applies one operator to its left value.
  [[gnu::noinline]] VLiteralValue OperatorChain(VExpression* node);
  // The chain of operators that leans left from node, its value into operands[0].
  [[gnu::noinline]] void LeftChain(VExpression* node, VLiteralValue* operands);
  // operands[0] holds the left value and receives the result.
  void ApplyOperator(VExpression* node, VLiteralValue* operands);
  VString ObjectCast(VExpression* node);
  VString RefDownCast(VExpression* node);
  VString Reference(VExpression* node);
  VString Indirection(VExpression* node);
  VString Styles(VExpression* node);
  VString Parent(VExpression* node);
  VString ClassCast(VExpression* node);
  VString ClassOf(VExpression* node);
  VString AutoObject(VExpression* node);
  VString IntToEnumCast(VExpression* node);
  VString IntToSetCast(VExpression* node);
  VString EnumToIntCast(VExpression* node);
  VString SetToIntCast(VExpression* node);
  [[gnu::noinline]] VLiteralValue ConditionalExp(VExpression* node);
  VString EnumToBoolCast(VExpression* node);

  // --- Assignments ---
  // The write dispatcher: writes value to the target and returns it.
  VLiteralValue Expression(VExpression* target, const VLiteralValue& value);
  // A new proxy for the target, null for a node that is no l-value.
  VProxy* ExpressionProxy(VExpression* target);
  // Traps when the variable or pure member target of the proxy has no value.
  void CheckInitialized(VVariableProxy& member, VExpression* target);
  // The same proxy; a member variable's lives in member instead of the heap.
  VProxy* TargetProxy(VExpression* target, std::optional<VVariableProxy>& member, std::unique_ptr<VProxy>& owned);
  VLiteralValue Assignment(VExpression* node);
  VLiteralValue CompAssignment(VExpression* node, int statementLevel);
  VLiteralValue PreOperator(VExpression* node, int statementLevel);
  VLiteralValue PostOperator(VExpression* node);
  // The local variable or parameter that target names, checked as a proxy
  // checks it; null when target is no local.
  VSymbol* LocalTarget(VExpression* target);
  // A character stored in place into an unshared local string; 0 when the
  // store must go through the operator.
  int StoreCharacterInPlace(VExpression* target, const VLiteralValue& index, const VLiteralValue& value);
  // Property writes tell the monitor before and after OnSet.
  void WriteProperty(const VPath& object, const VString& scopeClass, const VString& name,
                     const VLiteralValue& value, VCallBinding* binding = nullptr);
  // The current value of a member of an object; an empty one traps with message.
  void CheckInitialized(const VString& value, const VString& message, VExpression* node);
  // The same check; the message is formatted only when it traps.
  void CheckInitialized(const VLiteralValue& value, const VString& message, const VString& name, VExpression* node);
  // Of the two operators of an instant property or index node, the setter ends with "=".
  static void GetterAndSetter(VExpression* node, VOperator*& getter, VOperator*& setter);
  // The class walk of both casts: value when a class from start on is target.
  VString DerivedOrNull(const VPath& start, const VString& target, const VString& value);
  VString IntToItemCast(VExpression* node, int isSet);
  VString ItemToIntCast(VExpression* node, int isSet);

  VContext* context_;
  VMonitor* monitor_;
  VOperators* operators_;
  VLogSink* log_;
  VCallFrame* frame_ = nullptr;
  VLiteralValue return_;
  int break_ = 0;
  int continue_ = 0;
  int fallThrough_ = 0;
  int depth_ = 0;
  int stepTarget_ = 0;
  int stepThrough_ = 0;
  int stoppedByUser_ = 0;
  int nesting_ = 0;
  uint32_t abortStart_ = 0;
  // Statements left until the abort condition is checked again.
  static constexpr int kAbortCheckEvery = 16;
  int abortCountdown_ = 0;
  std::unique_ptr<VStopThread> stopThread_;
  VTickSource ticks_ = &CoarseTicks;
  VStopSurface* surface_ = nullptr;
  VTulanProfilerList profiler_;
  // Frames by depth, and parameter symbols to use again.
  std::vector<std::unique_ptr<VFrameSlot>> frames_;
  std::vector<std::unique_ptr<VSymbol>> spareSymbols_;
  static constexpr int KindRoom = 4;
  VString kindTypes_[KindRoom];
  VLiteralValue::VKind kinds_[KindRoom] = {};
  int nextKind_ = 0;
  uint64_t epochOwner_;
  uint64_t epochCount_ = 0;
  uint64_t invocations_ = 0;
  // The binding of the last call that came without one (the prototyper's
  // calls, signals, indirections), for a run of the same call.
  VCallBinding lastCall_;
};
