#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/VException.h"
#include "foundation/VIndexVector.h"
#include "foundation/VList.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frontend/VToken.h"
#include "operators/VLiteralValue.h"

// One local of a method body: a parameter, a local variable or a local array
// with its declared type, its value texts and three flow flags. The usage
// stack saves the flags around branching constructs so that a local counts
// as initialised afterwards only when every path initialised it, while a
// read on any path counts.
class VSymbol : public VNamedItem {
public:
  V_EXCEPTION_BEGIN(VInvalidIndex)
  static const VString Msg1;
  static const VString Msg2;
  V_EXCEPTION_END;

  // Initialised, with that value.
  VSymbol(VToken token, const VString& name, const VString& type, const VString& value);
  VSymbol(VToken token, const VString& name, const VString& type);
  // An array of CalculateSize(dimensions) elements, each set to value.
  VSymbol(VToken token, const VString& name, const VString& type, const VIndexVector& dimensions,
          const VString& value);
  VSymbol(VToken token, const VString& name, const VString& type, const VIndexVector& dimensions);
  VSymbol(const VSymbol&) = delete;
  VSymbol& operator=(const VSymbol&) = delete;
  ~VSymbol() override;

  VToken GetToken() const { return token_; }
  const VString& GetType() const { return type_; }
  const VIndexVector& GetDimensions() const { return dimensions_; }
  // The literal text of the value; the interpreter may hold it decoded.
  const VString& GetValue() const { return value_.Text(); }
  const VLiteralValue& GetDecoded() const { return value_; }
  VLiteralValue& GetDecoded() { return value_; }
  const VStringVector& GetValues() const { return values_; }
  const VString& GetValue(const VIndexVector& index) const;
  void SetValue(const VString& value) { value_ = value; }
  void SetDecoded(const VLiteralValue& value) { value_ = value; }
  void SetDecoded(VLiteralValue&& value) { value_ = std::move(value); }
  void SetValue(const VIndexVector& index, const VString& value);

  void Initialize() { initialized_ = 1; }
  // A read: one before any assignment makes the symbol need a zero.
  void Use();
  int IsInitialized() const { return initialized_; }
  int IsUsed() const { return used_; }
  int Zero() const { return zero_; }

  // Saves count copies of the current flags.
  void PushUsage(int count);
  // Keeps the outcome of one path of a depth-way construct and restores the
  // state on entry for the next path.
  void ShiftUsage(int depth);
  // Merges the outcomes of count paths into the state before the construct.
  void PopUsage(int count, int excludeInitialization, int discard);

protected:
  int CalculateSize(const VIndexVector& dimensions) const;
  // Row-major: the last index varies fastest.
  int CalculateIndex(const VIndexVector& index) const;

private:
  uint32_t Pack() const;
  void Unpack(uint32_t entry);
  // Throws VAssertion when fewer than count entries are saved.
  void CheckUsage(int count, const char16_t* where) const;

  VToken token_;
  VString type_;
  VIndexVector dimensions_;
  std::unique_ptr<uint32_t[]> usage_;
  int32_t usageCapacity_ = 0;
  int32_t usageEnd_ = 0;
  uint8_t initialized_;
  uint8_t used_ = 0;
  uint8_t zero_ = 0;
  VLiteralValue value_;
  VStringVector values_;
};

// The locals in scope at one point of a body, sorted by name, without
// duplicates. The table owns its symbols; deleting one takes it out.
class VSymbols : public VNamedList {
public:
  VSymbols() : VNamedList(0) {}
  ~VSymbols() override;

  // Takes ownership; VList::VDuplicateError when the name is taken.
  int Add(VSymbol* symbol) { return VNamedList::Add(symbol); }
  VSymbol* At(int index) const;
  // Null when absent.
  VSymbol* Find(const VString& name) const;

  void PushUsage(int count);
  void ShiftUsage(int depth);
  void PopUsage(int count, int excludeInitialization, int discard);
};
