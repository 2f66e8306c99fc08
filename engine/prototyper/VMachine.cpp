/*
 * Runs the methods of interpreted code and lets a debugger or the user stop them. InvokeValue
 * counts the call depth, Run finds the method through the context or a binding remembered from an
 * earlier call, and Execute fills the frame of that depth and runs the body. Frames and parameter
 * symbols are reused between calls, and epochs tell whether what was bound to them still holds.
 * Stops, traps and resets travel as exceptions through the nested calls; the outermost InvokeValue
 * catches them and returns an empty value.
 */
#include "prototyper/VMachine.h"

#include <atomic>
#include <ctime>
#include <memory>

#include "foundation/VLogSink.h"
#include "foundation/VThread.h"
#include "model/VPathLocator.h"

// The number in this text is fixed, while the limit tested is MaxDepth; the two have to be changed
// together.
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
// GetValue returns a reference, so the empty answer has to be an object that outlives the call.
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
// Null means that there is nothing to run; Run turns it into a reset with MsgCanNotExecute.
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
// Answers the text "null" and not an empty path, as do the resource and auto object lookups below.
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
// 0 means that nothing may be remembered: Run compares epochs only when they are not 0, so under
// this answer a call without a fixed binding is looked up again.
uint64_t VMachine::VContext::GetCacheEpoch() const { return 0; }

// Asks for a reset, so a monitor that does not override this ends the execution at the first step
// stop.
VMachine::VMonitor::VStatus VMachine::VMonitor::OnMonitor(VCallFrame*, int) { return stReset; }
void VMachine::VMonitor::OnPreChangeProperty(const VPath&, const VString&) {}
void VMachine::VMonitor::OnChangeProperty(const VPath&, const VString&) {}

// --- The machine ----------------------------------------------------------------------

uint32_t VMachine::CoarseTicks() {
  // Milliseconds cut to 32 bits: 3 s and 250000000 ns give 3250. The value wraps after about 49.7
  // days, so ticks may only be compared by unsigned subtraction.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

namespace {
// Epochs are unique in the process without a shared counter on every call: a
// number per owner (a thread, a machine) in the high bits, a count of the
// owner's own in the low ones.
constexpr int kEpochCountBits = 40;
// The low 40 bits count and the upper 24 name the owner, so two owners with equal counts still
// have different epochs.
constexpr uint64_t kEpochCountMask = (uint64_t(1) << kEpochCountBits) - 1;

// Numbers start at 1, which keeps 0 free to mean no owner and no epoch. Relaxed order is enough,
// because only uniqueness matters and no other data is published with it.
uint64_t NewEpochOwner() {
  static std::atomic<uint64_t> owners{0};
  return owners.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Symbols of ended calls kept for the next ones.
constexpr size_t kSpareSymbols = 64;
// How far back the spare symbols are searched for a fitting one.
constexpr size_t kSpareSearch = 4;
}  // namespace

uint64_t VMachine::NewEpoch() {
  // Plain data of the thread, found without a call into the runtime: the
  // chains renew the epoch at every class level they set.
  static thread_local uint64_t thread __attribute__((tls_model("initial-exec"))) = 0;
  static thread_local uint64_t count __attribute__((tls_model("initial-exec"))) = 0;
  // The shared counter is touched only once per thread, on its first epoch. With owner 2 that
  // first epoch is 2 * 2^40 + 1.
  if (!thread) [[unlikely]]
    thread = NewEpochOwner();
  return thread << kEpochCountBits | (++count & kEpochCountMask);
}

// When the count outgrows its 40 bits the machine takes a new owner number and starts again at 1,
// so old epochs are not given out a second time.
uint64_t VMachine::FrameEpoch() {
  if (++epochCount_ > kEpochCountMask) {
    epochOwner_ = NewEpochOwner();
    epochCount_ = 1;
  }
  return epochOwner_ << kEpochCountBits | epochCount_;
}

// One frame place more than MaxDepth, because a body runs at depth 1 to MaxDepth and indexes the
// frames with it; place 0 stays unused.
VMachine::VMachine(VContext* context, VMonitor* monitor, VOperators* operators, VLogSink* log)
    : context_(context),
      monitor_(monitor),
      operators_(operators),
      log_(log),
      frames_(MaxDepth + 1),
      epochOwner_(NewEpochOwner()) {}

VMachine::~VMachine() = default;

// Passes no binding, so Run falls back to the machine's single memory of the last call unless the
// call is plain.
VString VMachine::Invoke(const VPath& object, const VString& name, const VPath& scope,
                         const VStringVector& arguments, int super, int plain) {
  return InvokeValue(object, name, scope, VCallArguments(arguments), super, plain, nullptr).TakeText();
}

VString VMachine::Invoke(const VPath& object, const VString& name, const VPath& scope,
                         const VStringVector& arguments, int super, int plain, VCallBinding* binding) {
  return InvokeValue(object, name, scope, arguments, super, plain, binding).TakeText();
}

VLiteralValue VMachine::InvokeValue(const VPath& object, const VString& name, const VPath& scope,
                                    const VCallArguments& arguments, int super, int plain, VCallBinding* binding) {
  ++invocations_;
  // Tested before the depth is raised and outside the try: the trap unwinds into the calling
  // InvokeValue, which lowers only its own level.
  if (depth_ == MaxDepth) Trap(MsgEndlessRecursion, frame_ ? frame_->Position : VStringCursor());
  // Only the outermost call clears what an earlier run left: its return value, step target and
  // stop flag.
  if (depth_++ == 0) {
    return_ = VLiteralValue();
    stepTarget_ = 0;
    stoppedByUser_ = 0;
    Begin();
  }
  VLiteralValue result;
  try {
    result = Run(object, name, scope, arguments, super, plain, binding);
  } catch (...) {
    // Inner levels pass the exception on. The outermost one ends it, whatever its type, so its
    // caller sees an empty value and no exception.
    if (--depth_ > 0) throw;
    End();
    return VLiteralValue();
  }
  if (--depth_ == 0) End();
  return result;
}

// Created on the first request and owned by the node, so the pointer is valid as long as the node
// keeps it.
VCallBinding* VMachine::BindingOf(VExpression* node) {
  if (!node->Binding) node->Binding = std::make_unique<VCallBinding>();
  return node->Binding.get();
}

VLiteralValue VMachine::Run(const VPath& object, const VString& name, const VPath& scope,
                            const VCallArguments& arguments, int super, int plain, VCallBinding* binding) {
  // The shared memory of one call helps only when the same call is repeated; another call
  // overwrites it.
  if (!binding && !plain) binding = &lastCall_;
  // A fixed binding is dropped by its keeper, not by the epoch.
  const int fixed = binding && binding->Fixed;
  const uint64_t epoch = binding && !fixed ? context_->GetCacheEpoch() : 0;
  VStatement* tree;
  const VStringVector* parameters = nullptr;
  // The same call as the last one from this site: the context would answer alike.
  if (fixed) {
    // Taken without comparing name, scope or receiver. Whoever fixed the binding must drop it when
    // any of these could change.
    tree = binding->Tree;
    parameters = binding->Parameters;
  } else if (epoch && binding->Epoch == epoch && binding->Super == super && !plain && binding->Name == name &&
             binding->Scope == scope &&
             (binding->Receiver == object || binding->EveryReceiver ||
              (binding->EveryReceiver = context_->HoldsForEveryReceiver(scope)))) {
    // Reached for another receiver too, once the context has said that the scope's answer holds
    // for all of them. That yes is kept in EveryReceiver, so the context is asked no further until
    // the binding is refilled.
    tree = binding->Tree;
    parameters = binding->Parameters;
  } else {
    // With an empty scope the name is already the full path of the method, and no lookup takes
    // place.
    VPath method = scope.Length() > 0 ? context_->FindMethod(object, name, scope, super, plain) : VPath(name);
    tree = context_->GetSyntaxTree(method);
    // Reset throws, so the tree is not null from here on.
    if (!tree) Reset(MsgCanNotExecute.Format(object, name), VStringCursor());
    // Automatic getters and setters have no parameter list. The pointer stays null for them, and
    // Execute returns before it would be dereferenced.
    if (tree->Token != tokAutoOnGet && tree->Token != tokAutoOnSet)
      parameters = &context_->GetParameterList(method);
    if (!binding) return Execute(object, method, tree, parameters, arguments, nullptr);
    // A plain lookup is stored with epoch 0, which matches no later call; its result must not
    // answer an ordinary one.
    binding->Epoch = epoch && !plain ? epoch : 0;
    binding->EveryReceiver = 0;
    binding->Name = name;
    binding->Receiver = object;
    binding->Scope = scope;
    binding->Super = super;
    binding->Method = method;
    // Class and name are split off once here, so that later calls through this binding need not
    // take the path apart again.
    binding->Class = method.GetMainScope();
    binding->MethodName = method.GetLastScope();
    binding->Tree = tree;
    binding->Parameters = parameters;
  }
  return Execute(object, binding->Method, tree, parameters, arguments, binding);
}

// The method and the binding may lie in lastCall_, which a nested call in the body can refill.
// Everything needed from them must therefore be read before Block runs.
VLiteralValue VMachine::Execute(const VPath& object, const VPath& method, VStatement* tree,
                                const VStringVector* parameterList, const VCallArguments& arguments,
                                const VCallBinding* binding) {
  // An automatic getter reads the variable named in its declaration straight from the context,
  // without a frame or symbols.
  if (tree->Token == tokAutoOnGet) {
    VString variable = tree->Declaration ? tree->Declaration->Name : VString();
    return VLiteralValue(context_->GetValue(object, VString(), variable));
  }
  // An automatic setter stores the first argument and answers "void", again without a frame.
  if (tree->Token == tokAutoOnSet) {
    VString variable = tree->Declaration ? tree->Declaration->Name : VString();
    context_->SetValue(object, VString(), variable, arguments.Get(0));
    return VLiteralValue(u"void");
  }
  VFrameSlot& slot = SlotAtDepth();
  VCallFrame& frame = *slot.frame;
  // A binding knows the class and name of the method already.
  if (binding)
    frame.Reuse(method, binding->Class, binding->MethodName, object, tree, arguments, frame_);
  else
    frame.Reuse(method, method.GetMainScope(), method.GetLastScope(), object, tree, arguments, frame_);
  // Clears the symbols on every way out, including an exception while the parameters are being
  // bound.
  struct Release {
    VMachine* machine;
    VFrameSlot& slot;
    ~Release() { machine->ReleaseSymbols(slot); }
  } release{this, slot};
  // The body starts at the following statement here. The flag lets IsStepStop pass over this frame
  // while stepping through.
  if (tree->Token == tokAutoCoded) {
    frame.AutoCoded = 1;
    frame.Body = tree->Next;
  }
  BindParameters(slot, *parameterList, arguments);
  // Set only after the parameters are bound, so a failure there leaves the caller as the current
  // frame.
  frame_ = &frame;
  try {
    Block(frame.Body);
    if (IsStepStop() && frame.Current && !frame.EndStopDone) {
      // Marked before the step, so the stop at the end of a method happens once per call.
      frame.EndStopDone = 1;
      Step();
    }
  } catch (...) {
    frame_ = frame.Caller;
    throw;
  }
  frame_ = frame.Caller;
  // The body leaves its result in return_. It is moved out and cleared, or the caller's body would
  // find it as its own; an empty result becomes "void".
  VLiteralValue result = std::move(return_);
  return_ = VLiteralValue();
  return result.IsEmpty() ? VLiteralValue(u"void") : result;
}

VMachine::VFrameSlot& VMachine::SlotAtDepth() {
  // Every body runs in InvokeValue's count of depth, one frame a level.
  std::unique_ptr<VFrameSlot>& slot = frames_[static_cast<size_t>(depth_)];
  // Created when a depth is first reached and then kept. The slot sits behind a pointer, so
  // references to it do not depend on its place in the vector.
  if (!slot) {
    slot = std::make_unique<VFrameSlot>();
    slot->frame = std::make_unique<VCallFrame>(VPath(), VPath(), VString(), VPath(), nullptr,
                                               VCallArguments(nullptr, 0), nullptr);
  }
  return *slot;
}

// Compares the address of the text and not its characters. An equal text in another buffer only
// misses and is looked up by KindOf; it then replaces the entries in turn, starting over after the
// last place.
VLiteralValue::VKind VMachine::ParameterKind(const VString& type) {
  // The slots hold their type, so that its buffer stays the one compared.
  for (int k = 0; k < KindRoom; ++k)
    if (kindTypes_[k].Get() == type.Get() && kindTypes_[k].Length() == type.Length()) return kinds_[k];
  int k = nextKind_;
  nextKind_ = (nextKind_ + 1) % KindRoom;
  kindTypes_[k] = type;
  kinds_[k] = VLiteralValue::KindOf(type);
  return kinds_[k];
}

// The list holds names and types in turn: parameter i has its name at 2 * i and its type at 2 * i
// + 1, so six strings describe three parameters. Symbols that match from the last call at this
// depth stay and only get new values.
void VMachine::BindParameters(VFrameSlot& slot, const VStringVector& parameters, const VCallArguments& arguments) {
  VCallFrame& frame = *slot.frame;
  const int count = parameters.GetSize() / 2;
  bool same = frame.Symbols.GetCount() == count && slot.parameters.size() == static_cast<size_t>(count);
  for (int i = 0; same && i < count; ++i)
    same = slot.parameters[i]->GetName() == parameters.Get(2 * i) &&
           slot.parameters[i]->GetType() == parameters.Get(2 * i + 1);
  if (!same) {
    // Other parameters: the symbols go to the spare ones, new ones come in.
    slot.parameters.clear();
    // Goes backwards, so removing an entry does not shift those still to be visited.
    for (int i = frame.Symbols.GetCount(); i-- > 0;) {
      std::unique_ptr<VSymbol> symbol(frame.Symbols.At(i));
      frame.Symbols.Remove(i);
      // When all 64 places are taken the oldest spare symbol is deleted; the search looks at the
      // newest ones.
      if (spareSymbols_.size() == kSpareSymbols) spareSymbols_.erase(spareSymbols_.begin());
      spareSymbols_.push_back(std::move(symbol));
    }
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<VSymbol> symbol = ParameterSymbol(parameters.Get(2 * i), parameters.Get(2 * i + 1));
      frame.Symbols.Add(symbol.get());
      slot.parameters.push_back(symbol.release());
    }
    // New symbols make earlier node bindings stale, and 0 forces a fresh epoch just below.
    slot.epoch = 0;
  }
  if (slot.epoch == 0) slot.epoch = FrameEpoch();
  for (int i = 0; i < count; ++i) {
    const VString& type = parameters.Get(2 * i + 1);
    const VLiteralValue* value = arguments.Value(i);
    // The kind decides among three ways: a value that already has it is taken over, a plain text
    // for a text type is stored as text, and the rest is converted by Decoded.
    VLiteralValue::VKind kind = ParameterKind(type);
    // A value decoded as the parameter's type decodes is taken as it is; a
    // text for a type that decodes nothing is taken as its text.
    if (value && kind != VLiteralValue::vkText && value->GetKind() == kind)
      slot.parameters[i]->SetDecoded(*value);
    else if (!value && kind == VLiteralValue::vkText)
      slot.parameters[i]->SetDecoded(VLiteralValue(arguments.Get(i)));
    else
      slot.parameters[i]->SetDecoded(arguments.Decoded(i, type));
  }
  // The same symbols as at the slot's epoch: what nodes bound then holds.
  frame.Epoch = slot.epoch;
}

std::unique_ptr<VSymbol> VMachine::ParameterSymbol(const VString& name, const VString& type) {
  size_t count = spareSymbols_.size();
  // Looks at the last four at most: with 10 spares these are positions 9 down to 6. Adding to k
  // instead of subtracting from count avoids an unsigned underflow when there are fewer than four.
  for (size_t k = count; k > 0 && k + kSpareSearch > count; --k) {
    VSymbol* spare = spareSymbols_[k - 1].get();
    if (spare->GetName() == name && spare->GetType() == type) {
      std::unique_ptr<VSymbol> symbol = std::move(spareSymbols_[k - 1]);
      spareSymbols_.erase(spareSymbols_.begin() + static_cast<std::ptrdiff_t>(k - 1));
      return symbol;
    }
  }
  return std::make_unique<VSymbol>(tokParameter, name, type, VString());
}

// Deletes the locals but keeps the parameter symbols for the next call at this depth, which
// BindParameters can then reuse.
void VMachine::ReleaseSymbols(VFrameSlot& slot) {
  VSymbols& symbols = slot.frame->Symbols;
  size_t kept = 0;
  for (int i = symbols.GetCount(); i-- > 0;) {
    VSymbol* symbol = symbols.At(i);
    if (symbol->GetToken() == tokParameter) {
      // Drops the value now, so that it is not held until this depth is reached again.
      symbol->SetDecoded(VLiteralValue());
      ++kept;
      continue;
    }
    symbols.Remove(i);
    delete symbol;
  }
  // A parameter gone (a local of its name replaced it): the list of them no longer holds.
  if (kept != slot.parameters.size()) {
    for (int i = symbols.GetCount(); i-- > 0;) delete symbols.At(i);
    slot.parameters.clear();
  }
}

// Calls may nest; only the first one starts the clock for the abort delay.
void VMachine::Begin() {
  if (nesting_++ == 0) abortStart_ = ticks_();
}

// The last End of a nest shuts down the stop thread. A call without a matching Begin changes
// nothing.
void VMachine::End() {
  if (nesting_ > 0 && --nesting_ == 0) EndStopThread();
}

// Level 0 is the innermost frame, and the numbers rise towards the first caller.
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

// Logs before the monitor is called and then throws in any case: the monitor's answer is not used,
// so a trap cannot be continued. No monitor call is made while a member is being initialized.
void VMachine::Trap(const VString& text, const VStringCursor& position) {
  EndStopThread();
  Log(text, position);
  if (frame_ && monitor_ && frame_->InitializedMember.Length() == 0) monitor_->OnMonitor(frame_, 0);
  throw VTrap(text);
}

// Unlike Trap it writes no log entry and asks no monitor; the text travels only in the exception.
void VMachine::Reset(const VString& text, const VStringCursor&) {
  EndStopThread();
  throw VReset(text);
}

// --- Debugger control -----------------------------------------------------------------

int VMachine::IsStepStop() const {
  // The unsigned comparison makes one number cover all modes. Target 0 never stops a running body,
  // whose depth is at least 1; -1 becomes the largest value and stops at any depth; 3 stops at
  // depth 3 and above it in the call chain, but not in a call at depth 4.
  return static_cast<uint32_t>(depth_) <= static_cast<uint32_t>(stepTarget_) &&
         !(frame_ && frame_->AutoCoded && stepThrough_);
}

// Returns 1 when the execution is to be abandoned, and otherwise sets the target that IsStepStop
// compares with.
int VMachine::ApplyStatus(VMonitor::VStatus status) {
  switch (status) {
    case VMonitor::stContinue: stepTarget_ = 0; break;
    case VMonitor::stStepIn: stepTarget_ = -1; break;
    // From depth 3 the target is 2, the caller. From depth 1 it is 0, so the run goes on without
    // another step stop.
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
  // Cleared before the monitor is asked, so stepping through lasts only as long as each answer
  // chooses it again.
  stepThrough_ = 0;
  if (!monitor_) return;
  if (ApplyStatus(monitor_->OnMonitor(frame_, 0))) Abandon();
  // Time in the debugger does not count towards the abort delay.
  abortStart_ = 0;
}

// The second argument of 1 tells the monitor that this is an interruption and not a step. Without
// a monitor nobody can decide to go on, so the call stack is logged and the run ends.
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
  if (ApplyStatus(status)) Abandon();
  abortStart_ = 0;
}

void VMachine::Abandon() {
  // Recorded before the throw, because the outermost InvokeValue swallows the exception. The flag
  // lasts until the next outermost call starts.
  stoppedByUser_ = monitor_ && monitor_->IsStopByUser();
  throw VReset(MsgExecutionAborted);
}

// Answers 1 when the user has asked to stop. Each check also reloads the countdown to the next
// one.
int VMachine::AbortCondition() {
  abortCountdown_ = kAbortCheckEvery;
  uint32_t now = ticks_();
  // 0 stands for a clock that is not running, as after a debugger stop; the delay then starts over
  // from now.
  if (abortStart_ == 0) {
    abortStart_ = now;
    return 0;
  }
  // Stays right when the ticks wrap: a start of 0xFFFFFFF0 and a now of 0x10 differ by 32.
  if (now - abortStart_ < AbortDelay) return 0;
  // The thread is created only once the delay has passed, so short runs do without it.
  if (!stopThread_) stopThread_ = std::make_unique<VStopThread>(surface_);
  if (!stopThread_->IsStopRequested()) return 0;
  abortStart_ = 0;
  EndStopThread();
  return 1;
}

// May be called at any time; without a thread it does nothing. A later AbortCondition creates a
// new one when it is needed.
void VMachine::EndStopThread() {
  if (!stopThread_) return;
  stopThread_->Terminate();
  stopThread_.reset();
}
