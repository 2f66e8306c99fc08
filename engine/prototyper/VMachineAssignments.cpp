/*
 * Stores values into assignment targets for the virtual machine: plain assignments, compound
 * assignments, and operators applied before or after a read. A plain assignment evaluates the
 * value and hands it to a switch on the target's token. The other forms work on the symbol itself
 * for a local or parameter; for other targets they get a proxy, whose Read and Write hide whether
 * the value lives in a variable, behind accessors or inside a larger value. Empty text means "no
 * value" throughout: it marks uninitialized members as well as unfilled proxy caches.
 */
#include <memory>
#include <optional>

#include "operators/VConvert.h"
#include "operators/VOperator.h"
#include "prototyper/VMachine.h"
#include "prototyper/VMachineProxies.h"

// Format numbers its arguments from 0, so the array name is passed first and the index second:
// name A and index 7 give "Index '7' out of range in access to the array 'A'."
const VString VMachine::MsgIndexOutOfRange = u"Index '%1' out of range in access to the array '%0'.";

namespace {
const VString kNull = u"null";
const VString kOnGet = u"OnGet";
const VString kOnSet = u"OnSet";
// Compared with the whole operator name in StoreCharacterInPlace. The final '=' is also the mark
// by which GetterAndSetter tells a setter from a getter.
const VString kStringStore = u"[](string,int32)=";
}  // namespace

// --- Proxies --------------------------------------------------------------------------------

VString VMachine::VSymbolProxy::Read() {
  return indices_.GetSize() > 0 ? symbol_->GetValue(indices_) : symbol_->GetValue();
}

// An empty index vector stands for a scalar symbol. The symbol is marked initialized after the
// store, so that later checks accept it.
void VMachine::VSymbolProxy::Write(const VString& value) {
  if (indices_.GetSize() > 0)
    symbol_->SetValue(indices_, value);
  else
    symbol_->SetValue(value);
  symbol_->Initialize();
}

// Reads the slot directly when there is one, otherwise looks the member up by name. A member that
// is not found gives empty text, which CheckInitialized turns into a trap.
const VString& VMachine::VVariableProxy::Stored() {
  if (VString* slot = Located()) return *slot;
  return indices_.GetSize() > 0 ? context_->GetValue(object_, scopeClass_, name_, indices_)
                                : context_->GetValue(object_, scopeClass_, name_);
}

void VMachine::VVariableProxy::Write(const VString& value) {
  if (VString* slot = Located())
    *slot = value;
  else if (indices_.GetSize() > 0)
    context_->SetValue(object_, scopeClass_, name_, indices_, value);
  else
    context_->SetValue(object_, scopeClass_, name_, value);
}

VString VMachine::VPropertyProxy::Read() {
  // An empty cache_ means "not read yet". A getter's result is therefore kept for further reads
  // unless it is empty, in which case the next Read calls the getter again.
  if (cache_.Length() == 0)
    cache_ = machine_->Invoke(object_, kOnGet + name_, machine_->StartClass(object_, scopeClass_), VStringVector(),
                              0, 0);
  return cache_;
}

void VMachine::VPropertyProxy::Write(const VString& value) {
  machine_->WriteProperty(object_, scopeClass_, name_, value);
  // The getter may answer with something other than the value just set, so the cached text is
  // dropped and the next Read asks again. PreOperator depends on this for its result.
  cache_ = VString();
}

// The proxy owns its parent, which ExpressionProxy hands over with release(); deleting the
// outermost proxy frees the whole chain.
VMachine::VOperatorProxy::~VOperatorProxy() { delete parent_; }

VString VMachine::VOperatorProxy::Read() {
  if (cache_.Length() == 0)
    cache_ = indexed_ ? getter_->Call(VStringVector(parent_->Read(), index_))
                      : getter_->Call(VStringVector(parent_->Read()));
  return cache_;
}

// Changes a part by replacing the whole: the parent's current value goes to the setter, and the
// value the setter returns is written to the parent. If the parent is itself an operator proxy,
// the same happens one level up, until a target that stores directly is reached.
void VMachine::VOperatorProxy::Write(const VString& value) {
  VString current = parent_->Read();
  parent_->Write(indexed_ ? setter_->Call(VStringVector(current, index_, value))
                          : setter_->Call(VStringVector(current, value)));
  cache_ = VString();
}

VString VMachine::VIndirectionProxy::Read() {
  // The object and start class were fixed when the proxy was made, so a read followed by a write
  // does not evaluate the reference expression twice.
  if (cache_.Length() == 0) cache_ = machine_->Invoke(object_, kOnGet + property_, startClass_, VStringVector(), 0, 0);
  return cache_;
}

void VMachine::VIndirectionProxy::Write(const VString& value) {
  machine_->Invoke(object_, kOnSet + property_, startClass_, VStringVector(value), 0, 0);
  cache_ = VString();
}

VString VMachine::VStylesProxy::Read() { return VString(u"[%0]").Format(context_->GetStyles().CommaList(1)); }

// Drops the first and the last character, the brackets that Read puts there. "[A, B]" has 6
// characters, so Middle(1, 4) leaves "A, B".
void VMachine::VStylesProxy::Write(const VString& value) {
  // Only the whole text is trimmed: "[A, B]" passes " B".
  VString list = value.Middle(1, value.Length() - 2).SimpleTrim();
  context_->SetStyles(VStringVector(list, -1));
}

// --- Writes ---------------------------------------------------------------------------------

void VMachine::WriteProperty(const VPath& object, const VString& scopeClass, const VString& name,
                             const VLiteralValue& value, VCallBinding* binding) {
  // The monitor is told before and after the change. If the setter throws, the second notice is
  // not sent.
  if (monitor_) monitor_->OnPreChangeProperty(object, name);
  // The accessor name is built once and kept in the binding, so repeated writes through the same
  // node need no new concatenation.
  if (binding && binding->Accessor.Length() == 0) binding->Accessor = kOnSet + name;
  // An implicit setter found for this receiver, or for another of the same
  // class, stores the value as its call would, without the call.
  if (binding && binding->Tree && binding->Tree->Token == tokAutoOnSet && depth_ > 0 && depth_ < MaxDepth &&
      !binding->Super && !scopeClass.Length() && binding->Epoch && binding->Epoch == context_->GetCacheEpoch() &&
      binding->Name == binding->Accessor &&
      (binding->Receiver == object || (binding->EveryReceiver && context_->IsOfClass(object, binding->Scope)))) {
    // Getting here needs a nonzero binding epoch equal to the context's. GetCacheEpoch returns 0
    // while the cache is disabled, so in that state writes go through the full call. The depth
    // test likewise leaves calls at the limit to InvokeValue. The write still counts as an
    // invocation.
    ++invocations_;
    const VStatement* tree = binding->Tree;
    // The name comes from the declaration of the setter's tree, not from the property, because the
    // value has to land in the variable that the setter would fill.
    context_->SetValue(object, VString(), tree->Declaration ? tree->Declaration->Name : VString(), value.Text());
    if (monitor_) monitor_->OnChangeProperty(object, name);
    return;
  }
  // The value goes as it is: no vector is made for every write.
  InvokeValue(object, binding ? binding->Accessor : kOnSet + name,
              binding ? StartClass(object, scopeClass, binding) : StartClass(object, scopeClass),
              VCallArguments(&value, 1), 0, 0, binding);
  if (monitor_) monitor_->OnChangeProperty(object, name);
}

// Stores an already evaluated value and returns that same value, not what the target holds
// afterwards, so a setter that alters it does not affect an enclosing expression. A token without
// a case stores nothing.
VLiteralValue VMachine::Expression(VExpression* target, const VLiteralValue& value) {
  switch (target->Token) {
    case tokLocalVariable:
    case tokParameter: {
      VSymbol* symbol = Local(target);
      symbol->SetDecoded(value);
      symbol->Initialize();
      break;
    }
    case tokLocalArray: {
      VSymbol* symbol = Local(target);
      symbol->SetValue(ToInt32Vector(ExpressionList(target->Arguments)), value.Text());
      break;
    }
    case tokVariable:
    case tokPure: context_->SetValue(Scope(target, target->Name), target->VariantName, target->Name, value); break;
    case tokArray: {
      VPath receiver = Scope(target, target->Name);
      VStringVector indices = ExpressionList(target->Arguments);
      // SetValue returns 0 when no such element is found. The index texts are kept in a variable
      // because the message needs them again.
      if (!context_->SetValue(receiver, target->VariantName, target->Name, indices, value))
        Trap(MsgIndexOutOfRange.Format(target->Name, indices.CommaList(0)), frame_->Position);
      break;
    }
    case tokProperty:
      WriteProperty(Scope(target, target->Name), target->VariantName, target->Name, value, BindingOf(target));
      break;
    case tokInstantProperty: {
      // The member cannot be stored alone: the enclosing value is read, the operator computes a
      // new one from it, and that is written back. Without a proxy for the enclosing value nothing
      // is stored.
      std::unique_ptr<VProxy> proxy(ExpressionProxy(target->Scope));
      if (proxy) proxy->Write(Call(target, VStringVector(proxy->Read(), value)));
      break;
    }
    case tokIndexOperator: {
      // A local string is changed without a proxy, in place when nothing shares it.
      if (VSymbol* symbol = LocalTarget(target->Scope)) {
        // operands[0] stays empty until the index is evaluated and the in-place store has been
        // tried. Filling it earlier would share the symbol's text and prevent the in-place change,
        // and would miss a change made by the index expression.
        VLiteralValue operands[3] = {VLiteralValue(), Expression(target->Arguments, 0), value};
        if (StoreCharacterInPlace(target, operands[1], value)) break;
        operands[0] = symbol->GetDecoded();
        VLiteralValue stored = Call(target, operands, 3);
        symbol->SetDecoded(VLiteralValue::StringLiteral(stored.TakeText()));
        symbol->Initialize();
        break;
      }
      // The order is scope, then index, then the read of the current text, so the read sees
      // whatever the index expression changed.
      std::unique_ptr<VProxy> proxy(ExpressionProxy(target->Scope));
      VString index = Expression(target->Arguments, 0).TakeText();
      if (proxy) proxy->Write(Call(target, VStringVector(proxy->Read(), index, value.Text())));
      break;
    }
    case tokIndirection: {
      // The reference is a path holding both the object and the property name. Null has no such
      // parts, so it has to trap before the path is split.
      VPath reference = Expression(target->Scope, 0).TakeText();
      if (reference == kNull) Trap(MsgNullIndirection, target->Cursor);
      VPath object = reference.GetMainScope();
      VPath start = ReferenceClass(object);
      Invoke(object, kOnSet + reference.GetLastScope(), start, VStringVector(value), 0, 0);
      break;
    }
    case tokLanguage: context_->SetLanguage(value); break;
    case tokStyles: VStylesProxy(context_).Write(value); break;
    default: break;
  }
  return value;
}

void VMachine::CheckInitialized(const VString& value, const VString& message, VExpression* node) {
  if (value.Length() == 0) Trap(message, node->Cursor);
}

// The message is formatted only on failure, so a successful check builds no text.
void VMachine::CheckInitialized(const VLiteralValue& value, const VString& message, const VString& name,
                                VExpression* node) {
  if (value.IsEmpty()) Trap(message.Format(name), node->Cursor);
}

VSymbol* VMachine::LocalTarget(VExpression* target) {
  if (!target || (target->Token != tokLocalVariable && target->Token != tokParameter)) return nullptr;
  // The symbol kept in the node belongs to one frame; it may be used only while the node's epoch
  // equals the frame's. Otherwise Local finds it again.
  VSymbol* symbol = target->BoundEpoch == frame_->Epoch ? target->BoundSymbol : Local(target);
  // Parameters pass without this check; only local variables can trap here.
  if (target->Token == tokLocalVariable)
    CheckInitialized(symbol->GetDecoded(), MsgUninitializedLocalVariable, target->Name, target);
  return symbol;
}

// Returns 1 when the character was stored. A result of 0 means that the text is unchanged and the
// caller has to run the operator. The test of the operator's name is made once per node and
// remembered in Bound.
int VMachine::StoreCharacterInPlace(VExpression* target, const VLiteralValue& index, const VLiteralValue& value) {
  // Bound 3: the node stores a string character; 4: it does something else.
  if (!target->Bound) target->Bound = target->Operator && target->Operator->GetName() == kStringStore ? 3 : 4;
  if (target->Bound != 3) return 0;
  VString* text = Local(target->Scope)->GetDecoded().UnsharedString();
  if (!text) return 0;
  // The literal has one extra unit at each end. For abc the length is 5, so indices 0 to 2 pass
  // the range test, and index 1 replaces unit 2.
  try {
    int32_t at = index.GetKind() == VLiteralValue::vkInt32 ? static_cast<int32_t>(index.GetBits()) : ToInt32(index.Text());
    char16_t unit = ToChar(value.Text());
    // Out of range, or a unit the literal escapes: the operator decides.
    if (at < 0 || at >= text->Length() - 2 || !VLiteralValue::IsPlainUnit(unit)) return 0;
    (*text)[at + 1] = unit;
    return 1;
  } catch (const VConvertError&) {
    // Both conversions come before the store, so a failed one leaves the text as it was.
    return 0;
  }
}

// The node may hold the two operators in either order. The one whose name ends in '=' becomes the
// setter; if either is absent, the assertion is thrown.
void VMachine::GetterAndSetter(VExpression* node, VOperator*& getter, VOperator*& setter) {
  getter = node->Operator;
  setter = node->SecondOperator;
  if (getter && getter->GetName().GetLastChar() == u'=') std::swap(getter, setter);
  if (!getter || !setter) throw VAssertion();
}

// Makes a proxy for a target that is read before it is written, which is why variables and array
// members are checked here already. The caller owns the result; null means that the target cannot
// be assigned through a proxy.
VMachine::VProxy* VMachine::ExpressionProxy(VExpression* target) {
  if (!target) return nullptr;
  switch (target->Token) {
    case tokLocalVariable: {
      VSymbol* symbol = Local(target);
      CheckInitialized(symbol->GetDecoded(), MsgUninitializedLocalVariable, target->Name, target);
      return new VSymbolProxy(symbol);
    }
    case tokParameter: return new VSymbolProxy(Local(target));
    case tokLocalArray: {
      VSymbol* symbol = Local(target);
      VStringVector values = ExpressionList(target->Arguments);
      VIndexVector indices = ToInt32Vector(values);
      if (symbol->GetValue(indices).Length() == 0)
        Trap(MsgUninitializedLocalArrayMember.Format(target->Name, values.CommaList(0)), target->Cursor);
      return new VSymbolProxy(symbol, indices);
    }
    case tokVariable:
    case tokPure: {
      // Held by a smart pointer until the check is over, so the proxy is freed if the check
      // throws.
      auto member = std::make_unique<VVariableProxy>(context_, Scope(target, target->Name), target->VariantName,
                                                     target->Name);
      CheckInitialized(*member, target);
      return member.release();
    }
    case tokArray: {
      VPath receiver = Scope(target, target->Name);
      VStringVector indices = ExpressionList(target->Arguments);
      if (context_->GetValue(receiver, target->VariantName, target->Name, indices).Length() == 0)
        Trap(MsgUninitializedArrayMember.Format(target->Name, indices.CommaList(0)), target->Cursor);
      return new VVariableProxy(context_, receiver, target->VariantName, target->Name, indices);
    }
    case tokProperty: return new VPropertyProxy(this, Scope(target, target->Name), target->VariantName, target->Name);
    case tokInstantProperty:
    case tokIndexOperator: {
      VOperator* getter;
      VOperator* setter;
      GetterAndSetter(target, getter, setter);
      // The enclosing target gets its own proxy first, recursively. It stays in the smart pointer
      // while the index is evaluated, so an exception there does not leak the chain.
      std::unique_ptr<VProxy> parent(ExpressionProxy(target->Scope));
      if (!parent) return nullptr;
      if (target->Token == tokInstantProperty) return new VOperatorProxy(parent.release(), getter, setter);
      VString index = Expression(target->Arguments, 0).TakeText();
      return new VOperatorProxy(parent.release(), index, getter, setter);
    }
    case tokIndirection: {
      VPath reference = Expression(target->Scope, 0).TakeText();
      if (reference == kNull) Trap(MsgNullIndirection, target->Cursor);
      VPath object = reference.GetMainScope();
      VPath start = ReferenceClass(object);
      return new VIndirectionProxy(this, object, start, reference.GetLastScope());
    }
    case tokLanguage: return new VLanguageProxy(context_);
    case tokStyles: return new VStylesProxy(context_);
    default: return nullptr;
  }
}

void VMachine::CheckInitialized(VVariableProxy& member, VExpression* target) {
  if (member.Stored().Length() == 0)
    Trap((target->Token == tokVariable ? MsgUninitializedVariable : MsgUninitializedProperty).Format(target->Name),
         target->Cursor);
}

// Puts the proxy of a plain variable into the caller's optional, which saves a heap allocation;
// other proxies go to owned. The returned pointer is valid as long as those two objects live, and
// the caller must not delete it.
VMachine::VProxy* VMachine::TargetProxy(VExpression* target, std::optional<VVariableProxy>& member,
                                        std::unique_ptr<VProxy>& owned) {
  if (target && (target->Token == tokVariable || target->Token == tokPure)) {
    member.emplace(context_, Scope(target, target->Name), target->VariantName, target->Name);
    CheckInitialized(*member, target);
    return &*member;
  }
  owned.reset(ExpressionProxy(target));
  return owned.get();
}

// --- Assignment expressions -------------------------------------------------------------------

VLiteralValue VMachine::Assignment(VExpression* node) {
  // The right operand is the target's next sibling. It is evaluated before the target's scope and
  // indices, whereas CompAssignment resolves a proxy target first.
  VExpression* target = node->Arguments;
  VLiteralValue value = Expression(target ? target->Next : nullptr, 0);
  return target ? Expression(target, value) : value;
}

// Locals are read and written in their symbol; every other target through
// its proxy. Both read the target after the right operand, as a proxy does.
VLiteralValue VMachine::CompAssignment(VExpression* node, int) {
  VExpression* target = node->Arguments;
  if (VSymbol* symbol = LocalTarget(target)) {
    VLiteralValue operands[2];
    Operand(target->Next, operands[1]);
    // Read only after the right operand has run. With x at 1, an adding assignment x += (x = 5)
    // finds 5 here and stores 10.
    operands[0] = symbol->GetDecoded();
    CallInPlace(node, operands, 2);
    if (node->SecondOperator) operands[0] = Call(node->SecondOperator, operands, 1);
    symbol->SetDecoded(operands[0]);
    symbol->Initialize();
    return std::move(operands[0]);
  }
  std::optional<VVariableProxy> member;
  std::unique_ptr<VProxy> owned;
  VProxy* proxy = TargetProxy(target, member, owned);
  VLiteralValue operands[2];
  operands[1] = Expression(target ? target->Next : nullptr, 0);
  // The right operand has been evaluated by now, so its effects take place even when there is
  // nothing to store into.
  if (!proxy) return VLiteralValue();
  operands[0] = proxy->Read();
  VLiteralValue result = Call(node, operands, 2);
  if (node->SecondOperator) result = Call(node->SecondOperator, &result, 1);
  // The operand's share of the stored text would keep it from being rewritten.
  operands[0] = VLiteralValue();
  // An int32 result for a plain variable is first offered for rewriting in the existing text. If
  // RewriteInt32 declines, or the target or kind is another, the text is written normally.
  if (!member || result.GetKind() != VLiteralValue::vkInt32 ||
      !member->RewriteInt32(static_cast<int32_t>(result.GetBits())))
    proxy->Write(result.Text());
  return result;
}

VLiteralValue VMachine::PreOperator(VExpression* node, int statementLevel) {
  if (VSymbol* symbol = LocalTarget(node->Arguments)) {
    CallInPlace(node, &symbol->GetDecoded(), 1);
    symbol->Initialize();
    // At statement level nobody uses the result, so the copy is spared.
    return statementLevel ? VLiteralValue() : symbol->GetDecoded();
  }
  std::optional<VVariableProxy> member;
  std::unique_ptr<VProxy> owned;
  VProxy* proxy = TargetProxy(node->Arguments, member, owned);
  if (!proxy) return VLiteralValue();
  VLiteralValue operand = proxy->Read();
  proxy->Write(Call(node, &operand, 1).Text());
  // The result is read back after the write, so for a property it is what the getter now returns.
  // At statement level that extra getter call is left out.
  return statementLevel ? VLiteralValue() : VLiteralValue(proxy->Read());
}

VLiteralValue VMachine::PostOperator(VExpression* node) {
  if (VSymbol* symbol = LocalTarget(node->Arguments)) {
    // The copy has to be taken first, because CallInPlace changes the symbol's own value.
    VLiteralValue old = symbol->GetDecoded();
    CallInPlace(node, &symbol->GetDecoded(), 1);
    symbol->Initialize();
    return old;
  }
  std::optional<VVariableProxy> member;
  std::unique_ptr<VProxy> owned;
  VProxy* proxy = TargetProxy(node->Arguments, member, owned);
  if (!proxy) return VLiteralValue();
  VLiteralValue old = proxy->Read();
  proxy->Write(Call(node, &old, 1).Text());
  // Returns the value read before the write, so there is no second read as in PreOperator.
  return old;
}
