#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "operators/VOperator.h"

// One record of a module's intrinsics table. The table ends with a record
// whose name is null.
struct XIntrinsicEntry {
  const char16_t* name;
  const char16_t* type;           // the result type name
  int32_t count;                  // the number of arguments; not used
  const char16_t* argumentTypes;  // a comma list of type names
  const char16_t* argumentNames;  // a comma list of parameter names
  void* function;
};

// A native function called like a built-in one. The type string holds one code
// per type, the result first, then one per argument ("v" alone for none).
// Arguments travel as natural x86-64 C types: integers up to 32 bits, bool,
// char and handle as 32-bit ints; int64 and uint64 as one 64-bit value; float
// as float; colour as uint32_t (red in bits 0 to 7); a point as two int32_t
// and a rect as four; string and object as const char16_t*; the module context
// always last. A point comes back as uint64_t (x low); a rect is written
// through an int32_t[4] passed as the first argument. A string result may be
// preceded by a pointer-sized release function that receives the block start.
class VIntrinsic : public VOperator {
public:
  V_EXCEPTION_BEGIN(VInvalidIntrinsic)
  static const VString Msg, Msg1;
  V_EXCEPTION_END;

  V_EXCEPTION_BEGIN(VAccessViolation)
  static const VString Msg1, Msg2;
  V_EXCEPTION_END;

  // Lists of at most this many argument types are accepted.
  static constexpr int MaxTypes = 255;

  // Throws VInvalidIntrinsic when the definition cannot be called.
  VIntrinsic(const VString& name, const VString& argumentTypes, const VString& parameterNames,
             const VString& resultType, void* entryPoint, void* context);
  VIntrinsic(const VIntrinsic& other);

  // Literals that do not convert throw the codec's VConvertError before the
  // native function runs; a fault inside it throws VAccessViolation.
  VString Call(const VStringVector& arguments) override;
  const VString& GetCategory() const override;

  void* GetEntryPoint() const { return entryPoint_; }
  const VString& GetTypeString() const { return typeString_; }
  void* GetContext() const { return context_; }

  // The code of a type name, 0 for a name the intrinsics cannot pass.
  static char16_t GetTypeCode(const VString& type);

  // Modules loaded from an open descriptor carry no useful file name in the
  // loader; the fault message names them by what is registered here.
  static void NameModule(const void* base, const VString& fileName);
  static void ForgetModule(const void* base);

private:
  void* entryPoint_;
  VString typeString_;
  void* context_;
};
