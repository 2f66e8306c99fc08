#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VList.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "operators/VLiteralValue.h"

// One built-in operation of the language, named by its signature text:
// "+(int32,uint32)", "int32(float)", "rect.w", "rect.w=", "++int32",
// "string(int32,#1)". Operands and results travel as literal texts.
class VOperator : public VNamedItem {
public:
  // Side-effect values: exactly one per operator, never combined.
  static constexpr int seOk = 0;
  static constexpr int seTruncates = 1;   // a cast that may lose data
  static constexpr int seMixesSigns = 2;  // a comparison of a signed with an unsigned operand
  static constexpr int seLostsSign = 4;   // a cast that may lose the sign

  // The run-time failure of an evaluator; its text is the message.
  V_EXCEPTION_BEGIN(VError)
  static const VString Msg1, Msg2, Msg3, Msg4;
  V_EXCEPTION_END;

  // A string result longer than the calling thread's limit, raised before the
  // result is built: at run time an error, while constant folding leaves such
  // an operation to run time instead.
  V_EXCEPTION_BEGIN(VTooLong)
  static const VString Msg;
  V_EXCEPTION_END;

  // The longest string the engine builds, in code units.
  static constexpr int kMaxStringLength = 1 << 24;

  // Lowers the calling thread's string limit while it lives.
  class VStringLimit {
  public:
    explicit VStringLimit(int length);
    ~VStringLimit();
    VStringLimit(const VStringLimit&) = delete;
    VStringLimit& operator=(const VStringLimit&) = delete;

  private:
    int previous_;
  };

  // Raises VTooLong when a string of this many code units passes the limit.
  static void CheckStringLength(int64_t length);

  // Both lists are split at every "," without trimming; "" gives no entry.
  VOperator(const VString& name, const VString& parameterTypes, const VString& parameterNames, const VString& type,
            int sideEffect);
  ~VOperator() override;

  // The operation on decoded operands, with the results and errors of Call;
  // null for an operator that only computes on texts.
  using VNative = VLiteralValue (*)(const VLiteralValue* arguments);

  virtual VString Call(const VStringVector& arguments);
  virtual VNative GetNative() const;
  virtual int HasSideEffect() const;
  virtual const VString& GetCategory() const;

  const VStringVector& GetParameterTypes() const { return parameterTypes_; }
  const VStringVector& GetParameterNames() const { return parameterNames_; }
  const VString& GetType() const { return type_; }

private:
  VStringVector parameterTypes_;
  VStringVector parameterNames_;
  VString type_;
  int sideEffect_;
};

// An operator computed natively by a stateless evaluator.
class VInstantOperator : public VOperator {
public:
  using VEvaluator = VString (*)(const VStringVector& arguments);
  VInstantOperator(const VString& name, const VString& parameterTypes, const VString& parameterNames,
                   const VString& type, VEvaluator evaluator, int sideEffect, VNative native = nullptr);

  VString Call(const VStringVector& arguments) override;
  VEvaluator GetEvaluator() const { return evaluator_; }
  VNative GetNative() const override { return native_; }

private:
  VEvaluator evaluator_;
  VNative native_;
};

// The operator table of an environment: sorted by signature text in code-unit
// order, equal texts refused. The table owns its operators.
class VOperators : public VNamedList {
public:
  VOperators();
  ~VOperators() override;
  VOperators(const VOperators&) = delete;
  VOperators& operator=(const VOperators&) = delete;

  // Takes ownership when it succeeds; when it throws (VList::VDuplicateError,
  // VList::VInvalidItem) the operator stays the caller's.
  int Add(VOperator* op);
  // Exact signature texts only; null when absent.
  VOperator* Find(const VString& signature) const;
  VOperator* At(int index) const;
};

// Registers the built-in operators of the language.
void LoadInstantOperators(VOperators* operators);
