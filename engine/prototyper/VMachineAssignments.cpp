#include <memory>

#include "operators/VConvert.h"
#include "operators/VOperator.h"
#include "prototyper/VMachine.h"
#include "prototyper/VMachineProxies.h"

const VString VMachine::MsgIndexOutOfRange = u"Index '%1' out of range in access to the array '%0'.";

namespace {
const VString kNull = u"null";
const VString kOnGet = u"OnGet";
const VString kOnSet = u"OnSet";
}  // namespace

// --- Proxies --------------------------------------------------------------------------------

VString VMachine::VSymbolProxy::Read() {
  return indices_.GetSize() > 0 ? symbol_->GetValue(indices_) : symbol_->GetValue();
}

void VMachine::VSymbolProxy::Write(const VString& value) {
  if (indices_.GetSize() > 0)
    symbol_->SetValue(indices_, value);
  else
    symbol_->SetValue(value);
  symbol_->Initialize();
}

VString VMachine::VVariableProxy::Read() {
  return indices_.GetSize() > 0 ? context_->GetValue(object_, scopeClass_, name_, indices_)
                                : context_->GetValue(object_, scopeClass_, name_);
}

void VMachine::VVariableProxy::Write(const VString& value) {
  if (indices_.GetSize() > 0)
    context_->SetValue(object_, scopeClass_, name_, indices_, value);
  else
    context_->SetValue(object_, scopeClass_, name_, value);
}

VString VMachine::VPropertyProxy::Read() {
  if (cache_.Length() == 0)
    cache_ = machine_->Invoke(object_, kOnGet + name_, machine_->StartClass(object_, scopeClass_), VStringVector(),
                              0, 0);
  return cache_;
}

void VMachine::VPropertyProxy::Write(const VString& value) {
  machine_->WriteProperty(object_, scopeClass_, name_, value);
  cache_ = VString();
}

VMachine::VOperatorProxy::~VOperatorProxy() { delete parent_; }

VString VMachine::VOperatorProxy::Read() {
  if (cache_.Length() == 0)
    cache_ = indexed_ ? getter_->Call(VStringVector(parent_->Read(), index_))
                      : getter_->Call(VStringVector(parent_->Read()));
  return cache_;
}

void VMachine::VOperatorProxy::Write(const VString& value) {
  VString current = parent_->Read();
  parent_->Write(indexed_ ? setter_->Call(VStringVector(current, index_, value))
                          : setter_->Call(VStringVector(current, value)));
  cache_ = VString();
}

VString VMachine::VIndirectionProxy::Read() {
  if (cache_.Length() == 0) cache_ = machine_->Invoke(object_, kOnGet + property_, startClass_, VStringVector(), 0, 0);
  return cache_;
}

void VMachine::VIndirectionProxy::Write(const VString& value) {
  machine_->Invoke(object_, kOnSet + property_, startClass_, VStringVector(value), 0, 0);
  cache_ = VString();
}

VString VMachine::VStylesProxy::Read() { return VString(u"[%0]").Format(context_->GetStyles().CommaList(1)); }

void VMachine::VStylesProxy::Write(const VString& value) {
  // Only the whole text is trimmed: "[A, B]" passes " B".
  VString list = value.Middle(1, value.Length() - 2).SimpleTrim();
  context_->SetStyles(VStringVector(list, -1));
}

// --- Writes ---------------------------------------------------------------------------------

void VMachine::WriteProperty(const VPath& object, const VString& scopeClass, const VString& name,
                             const VString& value) {
  if (monitor_) monitor_->OnPreChangeProperty(object, name);
  Invoke(object, kOnSet + name, StartClass(object, scopeClass), VStringVector(value), 0, 0);
  if (monitor_) monitor_->OnChangeProperty(object, name);
}

VString VMachine::Expression(VExpression* target, const VString& value) {
  switch (target->Token) {
    case tokLocalVariable:
    case tokParameter: {
      VSymbol* symbol = Local(target);
      symbol->SetValue(value);
      symbol->Initialize();
      break;
    }
    case tokLocalArray: {
      VSymbol* symbol = Local(target);
      symbol->SetValue(ToInt32Vector(ExpressionList(target->Arguments)), value);
      break;
    }
    case tokVariable:
    case tokPure: context_->SetValue(Scope(target, target->Name), target->VariantName, target->Name, value); break;
    case tokArray: {
      VPath receiver = Scope(target, target->Name);
      VStringVector indices = ExpressionList(target->Arguments);
      if (!context_->SetValue(receiver, target->VariantName, target->Name, indices, value))
        Trap(MsgIndexOutOfRange.Format(target->Name, indices.CommaList(0)), frame_->Position);
      break;
    }
    case tokProperty: WriteProperty(Scope(target, target->Name), target->VariantName, target->Name, value); break;
    case tokInstantProperty: {
      std::unique_ptr<VProxy> proxy(ExpressionProxy(target->Scope));
      if (proxy) proxy->Write(Call(target, VStringVector(proxy->Read(), value)));
      break;
    }
    case tokIndexOperator: {
      std::unique_ptr<VProxy> proxy(ExpressionProxy(target->Scope));
      VString index = Expression(target->Arguments, 0);
      if (proxy) proxy->Write(Call(target, VStringVector(proxy->Read(), index, value)));
      break;
    }
    case tokIndirection: {
      VPath reference = Expression(target->Scope, 0);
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

void VMachine::GetterAndSetter(VExpression* node, VOperator*& getter, VOperator*& setter) {
  getter = node->Operator;
  setter = node->SecondOperator;
  if (getter && getter->GetName().GetLastChar() == u'=') std::swap(getter, setter);
  if (!getter || !setter) throw VAssertion();
}

VMachine::VProxy* VMachine::ExpressionProxy(VExpression* target) {
  if (!target) return nullptr;
  switch (target->Token) {
    case tokLocalVariable: {
      VSymbol* symbol = Local(target);
      CheckInitialized(symbol->GetValue(), MsgUninitializedLocalVariable.Format(target->Name), target);
      return new VSymbolProxy(symbol);
    }
    case tokParameter: return new VSymbolProxy(Local(target));
    case tokLocalArray: {
      VSymbol* symbol = Local(target);
      VStringVector values = ExpressionList(target->Arguments);
      VIndexVector indices = ToInt32Vector(values);
      CheckInitialized(symbol->GetValue(indices),
                       MsgUninitializedLocalArrayMember.Format(target->Name, values.CommaList(0)), target);
      return new VSymbolProxy(symbol, indices);
    }
    case tokVariable:
    case tokPure: {
      VPath receiver = Scope(target, target->Name);
      CheckInitialized(context_->GetValue(receiver, target->VariantName, target->Name),
                       (target->Token == tokVariable ? MsgUninitializedVariable : MsgUninitializedProperty)
                           .Format(target->Name),
                       target);
      return new VVariableProxy(context_, receiver, target->VariantName, target->Name);
    }
    case tokArray: {
      VPath receiver = Scope(target, target->Name);
      VStringVector indices = ExpressionList(target->Arguments);
      CheckInitialized(context_->GetValue(receiver, target->VariantName, target->Name, indices),
                       MsgUninitializedArrayMember.Format(target->Name, indices.CommaList(0)), target);
      return new VVariableProxy(context_, receiver, target->VariantName, target->Name, indices);
    }
    case tokProperty: return new VPropertyProxy(this, Scope(target, target->Name), target->VariantName, target->Name);
    case tokInstantProperty:
    case tokIndexOperator: {
      VOperator* getter;
      VOperator* setter;
      GetterAndSetter(target, getter, setter);
      std::unique_ptr<VProxy> parent(ExpressionProxy(target->Scope));
      if (!parent) return nullptr;
      if (target->Token == tokInstantProperty) return new VOperatorProxy(parent.release(), getter, setter);
      VString index = Expression(target->Arguments, 0);
      return new VOperatorProxy(parent.release(), index, getter, setter);
    }
    case tokIndirection: {
      VPath reference = Expression(target->Scope, 0);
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

// --- Assignment expressions -------------------------------------------------------------------

VString VMachine::Assignment(VExpression* node) {
  VExpression* target = node->Arguments;
  VString value = Expression(target ? target->Next : nullptr, 0);
  return target ? Expression(target, value) : value;
}

VString VMachine::CompAssignment(VExpression* node, int) {
  std::unique_ptr<VProxy> proxy(ExpressionProxy(node->Arguments));
  VString right = Expression(node->Arguments ? node->Arguments->Next : nullptr, 0);
  if (!proxy) return VString();
  VString result = Call(node, VStringVector(proxy->Read(), right));
  if (node->SecondOperator) result = node->SecondOperator->Call(VStringVector(result));
  proxy->Write(result);
  return result;
}

VString VMachine::PreOperator(VExpression* node, int statementLevel) {
  std::unique_ptr<VProxy> proxy(ExpressionProxy(node->Arguments));
  if (!proxy) return VString();
  proxy->Write(Call(node, VStringVector(proxy->Read())));
  return statementLevel ? VString() : proxy->Read();
}

VString VMachine::PostOperator(VExpression* node) {
  std::unique_ptr<VProxy> proxy(ExpressionProxy(node->Arguments));
  if (!proxy) return VString();
  VString old = proxy->Read();
  proxy->Write(Call(node, VStringVector(old)));
  return old;
}
