/*
 * Gives the interpreter a common Read and Write over different targets: symbols, object members,
 * properties, operators, indirections, the language and the styles. A constructor stores the
 * operands already evaluated, so a Read and the Write after it address the same target. Machine,
 * context and symbol pointers are raw and must stay valid while the proxy is used; the proxy
 * wrapped by an operator proxy belongs to it.
 */
#pragma once

#include <utility>

#include "foundation/VIndexVector.h"
#include "operators/VConvert.h"
#include "prototyper/VMachine.h"

class VOperator;
class VSymbol;

// The l-values of the read-modify-write forms. Each reads and writes its
// target without evaluating the target's operands again.

class VMachine::VSymbolProxy : public VMachine::VProxy {
public:
  explicit VSymbolProxy(VSymbol* symbol) : symbol_(symbol) {}
  VSymbolProxy(VSymbol* symbol, const VIndexVector& indices) : symbol_(symbol), indices_(indices) {}
  VString Read() override;
  void Write(const VString& value) override;

private:
  // Not freed by this class. DeclareVariable deletes a symbol when its name is declared again, so
  // the proxy must be done with it before that.
  VSymbol* symbol_;
  VIndexVector indices_;
};

class VMachine::VVariableProxy : public VMachine::VProxy {
public:
  // Locates the member once: reads and writes go to the same stored text
  // while the context's cache epoch holds.
  VVariableProxy(VMachine::VContext* context, VPath object, const VString& scopeClass, const VString& name)
      : context_(context),
        object_(std::move(object)),
        name_(name),
        scopeClass_(scopeClass),
        epoch_(context->GetCacheEpoch()) {
    // The parameter has been moved from, so the lookup uses object_. The epoch was read first: if
    // it changes during the lookup, the slot counts as stale. Epoch 0 skips the lookup and leaves
    // slot_ null.
    if (epoch_) slot_ = context->LocateValue(object_, scopeClass_, name_);
  }
  VVariableProxy(VMachine::VContext* context, const VPath& object, const VString& scopeClass, const VString& name,
                 const VStringVector& indices)
      : context_(context), object_(object), name_(name), scopeClass_(scopeClass), indices_(indices) {}
  VString Read() override { return Stored(); }
  // The stored text itself, valid until the member is written.
  const VString& Stored();
  void Write(const VString& value) override;
  // Writes an int32 over the stored text where that keeps its buffer.
  int RewriteInt32(int32_t value) {
    // Without a valid slot the result is 0 and nothing is written. The :: is needed because this
    // member hides the global function.
    VString* slot = Located();
    return slot && ::RewriteInt32(*slot, value);
  }

private:
  // A slot located at epoch 5 is handed out while the context still reports 5; at 6 the result is
  // null, as the pointer may no longer hold.
  VString* Located() const { return slot_ && context_->GetCacheEpoch() == epoch_ ? slot_ : nullptr; }

  VMachine::VContext* context_;
  VPath object_;
  VString name_;
  VString scopeClass_;
  VStringVector indices_;
  uint64_t epoch_ = 0;
  VString* slot_ = nullptr;
};

class VMachine::VPropertyProxy : public VMachine::VProxy {
public:
  VPropertyProxy(VMachine* machine, const VPath& object, const VString& scopeClass, const VString& name)
      : machine_(machine), object_(object), name_(name), scopeClass_(scopeClass) {}
  VString Read() override;
  void Write(const VString& value) override;

private:
  VMachine* machine_;
  VPath object_;
  VString name_;
  VString scopeClass_;
  VString cache_;
};

class VMachine::VOperatorProxy : public VMachine::VProxy {
public:
  // Owns the parent.
  VOperatorProxy(VMachine::VProxy* parent, VOperator* getter, VOperator* setter)
      : parent_(parent), getter_(getter), setter_(setter) {}
  VOperatorProxy(VMachine::VProxy* parent, const VString& index, VOperator* getter, VOperator* setter)
      : parent_(parent), getter_(getter), setter_(setter), index_(index), indexed_(1) {}
  // A copy would share the raw parent_, and both owners would delete it.
  VOperatorProxy(const VOperatorProxy&) = delete;
  VOperatorProxy& operator=(const VOperatorProxy&) = delete;
  ~VOperatorProxy() override;
  VString Read() override;
  void Write(const VString& value) override;

private:
  VMachine::VProxy* parent_;
  VOperator* getter_;
  VOperator* setter_;
  VString index_;
  // Tells a given index from none, whatever text index_ holds.
  int indexed_ = 0;
  VString cache_;
};

class VMachine::VIndirectionProxy : public VMachine::VProxy {
public:
  VIndirectionProxy(VMachine* machine, const VPath& object, const VPath& startClass, const VString& property)
      : machine_(machine), object_(object), startClass_(startClass), property_(property) {}
  VString Read() override;
  void Write(const VString& value) override;

private:
  VMachine* machine_;
  VPath object_;
  VPath startClass_;
  VString property_;
  VString cache_;
};

// Keeps no text of its own: both directions go straight to the context.
class VMachine::VLanguageProxy : public VMachine::VProxy {
public:
  explicit VLanguageProxy(VMachine::VContext* context) : context_(context) {}
  VString Read() override { return context_->GetLanguage(); }
  void Write(const VString& value) override { context_->SetLanguage(value); }

private:
  VMachine::VContext* context_;
};

class VMachine::VStylesProxy : public VMachine::VProxy {
public:
  explicit VStylesProxy(VMachine::VContext* context) : context_(context) {}
  VString Read() override;
  void Write(const VString& value) override;

private:
  VMachine::VContext* context_;
};
