#include "prototyper/VMachine.h"

#include <atomic>
#include <ctime>
#include <memory>

#include "foundation/VLogSink.h"
#include "foundation/VThread.h"
#include "model/VPathLocator.h"

const VString VMachine::MsgEndlessRecursion =
    u"Possible endless recursion detected. Endless recursion can cause the fatal stack overflow. To avoid it, "
    u"Korvane limits the number of methods called recursively to 256.";
const VString VMachine::MsgCanNotExecute = u"Can not execute the method '%0.%1'. Possible compilation failure.";
const VString VMachine::MsgRuntimeError = u"Runtime error. %0.";
const VString VMachine::MsgUnexpectedException =
    u"Unexpected exception. This is an internal problem in the Tulan interpreter of the Korvane.";
const VString VMachine::MsgExecutionAborted = u"Execution aborted.";
const VString VMachine::MsgInterrupted = u"Execution interrupted by the user.";

// --- The context's and the monitor's base answers ------------------------------------

namespace {
const VString& NoValue() {
  static const VString empty;
  return empty;
}
}  // namespace

void VMachine::VContext::EnableCache(int) {}
void VMachine::VContext::ClearCache() {}
VPath VMachine::VContext::FindMethod(const VPath&, const VString&, const VPath&, int, int) { return VPath(); }
VPath VMachine::VContext::GetClassOf(const VPath&) { return VPath(); }
VPath VMachine::VContext::GetSuperClassOf(const VPath&) { return VPath(); }
VPath VMachine::VContext::GetVariantClassOf(const VPath&, const VString&) { return VPath(); }
VPath VMachine::VContext::GetVariantScopeOf(const VPath&, const VString&) { return VPath(); }
VPath VMachine::VContext::GetMainScopeOf(const VPath&) { return VPath(); }
VString VMachine::VContext::GetVariantNameOf(const VPath&) { return VString(); }
const VString& VMachine::VContext::GetValue(const VString&, const VString&, const VString&, const VStringVector&) {
  return NoValue();
}
const VString& VMachine::VContext::GetValue(const VString&, const VString&, const VString&) { return NoValue(); }
int VMachine::VContext::SetValue(const VString&, const VString&, const VString&, const VStringVector&,
                                 const VString&) {
  return 0;
}
int VMachine::VContext::SetValue(const VString&, const VString&, const VString&, const VString&) { return 0; }
VStatement* VMachine::VContext::GetSyntaxTree(const VPath&) { return nullptr; }
VStringVector& VMachine::VContext::GetParameterList(const VPath&) {
  // Shared and empty; a caller that writes into it gets it back cleared.
  static thread_local VStringVector none;
  none.SetSize(0);
  return none;
}
int VMachine::VContext::PostSignal(const VPath&, const VString&, int) { return 0; }
int VMachine::VContext::AttachObserver(const VPath&, const VPath&, unsigned long) { return 0; }
int VMachine::VContext::DetachObserver(const VPath&, const VPath&, unsigned long) { return 0; }
int VMachine::VContext::NotifyObservers(const VPath&, unsigned long) { return 0; }
VPath VMachine::VContext::NewObject(const VPath&, const VPath&, const VStringCursor&) { return VPath(u"null"); }
VString VMachine::VContext::GetConstant(const VPath&) { return VString(); }
VPath VMachine::VContext::GetResource(const VPath&, const VPath&, const VPath&, const VStringCursor&) {
  return VPath(u"null");
}
VPath VMachine::VContext::GetAutoObject(const VPath&, const VPath&, const VPath&, const VStringCursor&) {
  return VPath(u"null");
}
VString VMachine::VContext::GetLanguage() { return VString(); }
void VMachine::VContext::SetLanguage(const VString&) {}
VStringVector VMachine::VContext::GetStyles() { return VStringVector(); }
void VMachine::VContext::SetStyles(const VStringVector&) {}
void VMachine::VContext::Reset() {}
VString VMachine::VContext::GetEnumValue(const VString&, const VString&) { return VString(); }
VString VMachine::VContext::GetEnumLiteral(const VString&, const VString&) { return VString(); }
VString VMachine::VContext::GetSetValue(const VString&, const VString&) { return VString(); }
VString VMachine::VContext::GetSetLiteral(const VString&, const VString&) { return VString(); }
void VMachine::VContext::CollectConstString(const VString&) {}
VString VMachine::VContext::GetZero(const VString&) const { return VString(); }
uint64_t VMachine::VContext::GetCacheEpoch() const { return 0; }

VMachine::VMonitor::VStatus VMachine::VMonitor::OnMonitor(VCallFrame*, int) { return stReset; }
void VMachine::VMonitor::OnPreChangeProperty(const VPath&, const VString&) {}
void VMachine::VMonitor::OnChangeProperty(const VPath&, const VString&) {}

// --- The machine ----------------------------------------------------------------------

uint32_t VMachine::CoarseTicks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

uint64_t VMachine::NewEpoch() {
  // Unique in the process without a shared counter on every call: a number
  // per thread in the high bits, a count of its own in the low ones.
  static std::atomic<uint64_t> threads{0};
  thread_local const uint64_t thread = threads.fetch_add(1, std::memory_order_relaxed) + 1;
  thread_local uint64_t count = 0;
  return thread << 40 | (++count & ((uint64_t(1) << 40) - 1));
}

VMachine::VMachine(VContext* context, VMonitor* monitor, VOperators* operators, VLogSink* log)
    : context_(context), monitor_(monitor), operators_(operators), log_(log) {}

VMachine::~VMachine() = default;

VString VMachine::Invoke(const VPath& object, const VString& name, const VPath& scope,
                         const VStringVector& arguments, int super, int plain) {
  return InvokeValue(object, name, scope, arguments, super, plain, nullptr).TakeText();
}

VString VMachine::Invoke(const VPath& object, const VString& name, const VPath& scope,
                         const VStringVector& arguments, int super, int plain, VCallBinding* binding) {
  return InvokeValue(object, name, scope, arguments, super, plain, binding).TakeText();
}

VLiteralValue VMachine::InvokeValue(const VPath& object, const VString& name, const VPath& scope,
                                    const VStringVector& arguments, int super, int plain, VCallBinding* binding) {
  if (depth_ == MaxDepth) Trap(MsgEndlessRecursion, frame_ ? frame_->Position : VStringCursor());
  if (depth_++ == 0) {
    return_ = VLiteralValue();
    stepTarget_ = 0;
    Begin();
  }
  VLiteralValue result;
  try {
    result = Run(object, name, scope, arguments, super, plain, binding);
  } catch (...) {
    if (--depth_ > 0) throw;
    End();
    return VLiteralValue();
  }
  if (--depth_ == 0) End();
  return result;
}

VCallBinding* VMachine::BindingOf(VExpression* node) {
  if (!node->Binding) node->Binding = std::make_unique<VCallBinding>();
  return node->Binding.get();
}

VLiteralValue VMachine::Run(const VPath& object, const VString& name, const VPath& scope,
                            const VStringVector& arguments, int super, int plain, VCallBinding* binding) {
  if (!binding && !plain) binding = &lastCall_;
  uint64_t epoch = binding ? context_->GetCacheEpoch() : 0;
  VStatement* tree;
  const VStringVector* parameters = nullptr;
  // The same call as the last one from this site: the context would answer alike.
  if (epoch && binding->Epoch == epoch && binding->Super == super && !plain && binding->Name == name &&
      binding->Receiver == object && binding->Scope == scope) {
    tree = binding->Tree;
    parameters = binding->Parameters;
  } else {
    VPath method = scope.Length() > 0 ? context_->FindMethod(object, name, scope, super, plain) : VPath(name);
    tree = context_->GetSyntaxTree(method);
    if (!tree) Reset(MsgCanNotExecute.Format(object, name), VStringCursor());
    if (tree->Token != tokAutoOnGet && tree->Token != tokAutoOnSet)
      parameters = &context_->GetParameterList(method);
    if (!binding) return Execute(object, method, tree, parameters, arguments, nullptr);
    binding->Epoch = epoch && !plain ? epoch : 0;
    binding->Name = name;
    binding->Receiver = object;
    binding->Scope = scope;
    binding->Super = super;
    binding->Method = method;
    binding->Class = method.GetMainScope();
    binding->MethodName = method.GetLastScope();
    binding->Tree = tree;
    binding->Parameters = parameters;
  }
  return Execute(object, binding->Method, tree, parameters, arguments, binding);
}

VLiteralValue VMachine::Execute(const VPath& object, const VPath& method, VStatement* tree,
                                const VStringVector* parameterList, const VStringVector& arguments,
                                const VCallBinding* binding) {
  if (tree->Token == tokAutoOnGet) {
    VString variable = tree->Declaration ? tree->Declaration->Name : VString();
    return VLiteralValue(context_->GetValue(object, VString(), variable));
  }
  if (tree->Token == tokAutoOnSet) {
    VString variable = tree->Declaration ? tree->Declaration->Name : VString();
    context_->SetValue(object, VString(), variable, arguments.Get(0));
    return VLiteralValue(u"void");
  }
  // A binding knows the class and name of the method already.
  VPath cls;
  VString methodName;
  if (!binding) {
    cls = method.GetMainScope();
    methodName = method.GetLastScope();
  }
  VCallFrame frame(method, binding ? binding->Class : cls, binding ? binding->MethodName : methodName, object, tree,
                   arguments, frame_);
  if (tree->Token == tokAutoCoded) {
    frame.AutoCoded = 1;
    frame.Body = tree->Next;
  }
  const VStringVector& parameters = *parameterList;
  for (int i = 0; 2 * i + 1 < parameters.GetSize(); ++i) {
    std::unique_ptr<VSymbol> symbol(
        new VSymbol(tokParameter, parameters.Get(2 * i), parameters.Get(2 * i + 1), VString()));
    symbol->SetDecoded(VLiteralValue::Decode(arguments.Get(i), parameters.Get(2 * i + 1)));
    frame.Symbols.Add(symbol.get());
    symbol.release();
  }
  frame.Epoch = NewEpoch();
  frame_ = &frame;
  try {
    Block(frame.Body);
    if (IsStepStop() && frame.Current && !frame.EndStopDone) {
      frame.EndStopDone = 1;
      Step();
    }
  } catch (...) {
    frame_ = frame.Caller;
    throw;
  }
  frame_ = frame.Caller;
  VLiteralValue result = std::move(return_);
  return_ = VLiteralValue();
  return result.IsEmpty() ? VLiteralValue(u"void") : result;
}

void VMachine::Begin() {
  if (nesting_++ == 0) abortStart_ = ticks_();
}

void VMachine::End() {
  if (nesting_ > 0 && --nesting_ == 0) EndStopThread();
}

void VMachine::LogCallStack() {
  int level = 0;
  for (VCallFrame* frame = frame_; frame; frame = frame->Caller) frame->LogCallFrame(log_, level++);
}

void VMachine::Log(const VString& text, const VStringCursor& position) {
  if (!log_) return;
  VLocator* locator = frame_ ? VCursorLocator::New(frame_->GetLocationPath(), position) : nullptr;
  std::unique_ptr<VLogItem> item(new VLogRuntime(text, locator));
  log_->Add(item.get(), 0);
  item.release();
}

void VMachine::Trap(const VString& text, const VStringCursor& position) {
  EndStopThread();
  Log(text, position);
  if (frame_ && monitor_ && frame_->InitializedMember.Length() == 0) monitor_->OnMonitor(frame_, 0);
  throw VTrap(text);
}

void VMachine::Reset(const VString& text, const VStringCursor&) {
  EndStopThread();
  throw VReset(text);
}

// --- Debugger control -----------------------------------------------------------------

int VMachine::IsStepStop() const {
  return static_cast<uint32_t>(depth_) <= static_cast<uint32_t>(stepTarget_) &&
         !(frame_ && frame_->AutoCoded && stepThrough_);
}

int VMachine::ApplyStatus(VMonitor::VStatus status) {
  switch (status) {
    case VMonitor::stContinue: stepTarget_ = 0; break;
    case VMonitor::stStepIn: stepTarget_ = -1; break;
    case VMonitor::stStepOut: stepTarget_ = depth_ - 1; break;
    case VMonitor::stStepOver: stepTarget_ = depth_; break;
    case VMonitor::stStepThrough:
      stepTarget_ = -1;
      stepThrough_ = 1;
      break;
    case VMonitor::stReset:
    case VMonitor::stUnhandled: return 1;
  }
  return 0;
}

void VMachine::Step() {
  EndStopThread();
  stepThrough_ = 0;
  if (!monitor_) return;
  if (ApplyStatus(monitor_->OnMonitor(frame_, 0))) throw VReset(MsgExecutionAborted);
  // Time in the debugger does not count towards the abort delay.
  abortStart_ = 0;
}

void VMachine::Halt() {
  EndStopThread();
  Log(MsgInterrupted, frame_ ? frame_->Position : VStringCursor());
  stepThrough_ = 0;
  if (!monitor_) {
    LogCallStack();
    throw VReset(MsgExecutionAborted);
  }
  VMonitor::VStatus status = monitor_->OnMonitor(frame_, 1);
  if (status == VMonitor::stUnhandled) LogCallStack();
  if (ApplyStatus(status)) throw VReset(MsgExecutionAborted);
  abortStart_ = 0;
}

int VMachine::AbortCondition() {
  uint32_t now = ticks_();
  if (abortStart_ == 0) {
    abortStart_ = now;
    return 0;
  }
  if (now - abortStart_ < AbortDelay) return 0;
  if (!stopThread_) stopThread_ = std::make_unique<VStopThread>(surface_);
  if (!stopThread_->IsStopRequested()) return 0;
  abortStart_ = 0;
  EndStopThread();
  return 1;
}

void VMachine::EndStopThread() {
  if (!stopThread_) return;
  stopThread_->Terminate();
  stopThread_.reset();
}
