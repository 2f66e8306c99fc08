#pragma once

#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frontend/VStatement.h"
#include "frontend/VSymbols.h"
#include "model/VPath.h"
#include "operators/VLiteralValue.h"

class VLogSink;

// The arguments of a call, borrowed from the caller: the texts of a caller
// outside the machine, or the values the machine keeps decoded, whose texts
// are written when someone asks for them.
class VCallArguments {
public:
  VCallArguments(const VStringVector& texts) : texts_(&texts), count_(texts.GetSize()) {}
  VCallArguments(const VLiteralValue* values, int count) : values_(values), count_(count) {}

  int GetSize() const { return count_; }
  // VStringVector::VInvalidIndex past the end, as the vector throws.
  const VString& Get(int i) const;
  // Argument i as a value of a parameter of the type, decoded as the text would decode.
  VLiteralValue Decoded(int i, const VString& type) const;
  VString CommaList() const;
  // Argument i kept decoded, null for a text argument.
  const VLiteralValue* Value(int i) const { return values_ && i >= 0 && i < count_ ? values_ + i : nullptr; }

private:
  const VStringVector* texts_ = nullptr;
  const VLiteralValue* values_ = nullptr;
  int count_;
};

// One active invocation of a method body. Frames live on the stack of the
// invocation that made them and link to their caller.
class VCallFrame {
public:
  // The arguments are borrowed: the caller's vector outlives the frame.
  VCallFrame(const VPath& method, const VPath& object, VStatement* body, const VStringVector& arguments,
             VCallFrame* caller);
  // With the class path and method name of the method path known already.
  VCallFrame(const VPath& method, const VPath& cls, const VString& methodName, const VPath& object,
             VStatement* body, const VCallArguments& arguments, VCallFrame* caller);
  VCallFrame(const VCallFrame&) = delete;
  VCallFrame& operator=(const VCallFrame&) = delete;
  ~VCallFrame();

  // Makes the frame a new invocation, for a frame the machine uses call after
  // call; the symbols are left to the machine.
  void Reuse(const VPath& method, const VPath& cls, const VString& methodName, const VPath& object,
             VStatement* body, const VCallArguments& arguments, VCallFrame* caller);

  // The method path; inside a generated member initialisation the path of
  // that member, so that messages point at the member.
  VPath GetLocationPath() const;
  // One trace item: the call with its arguments and the initialised locals.
  void LogCallFrame(VLogSink* log, int level) const;

  VPath Method;
  VPath Class;
  VString MethodName;
  VPath Object;
  VCallArguments Arguments;
  VSymbols Symbols;
  VStatement* Body;
  VStatement* Current = nullptr;
  VStatement* Previous = nullptr;
  VStringCursor Position;
  VCallFrame* Caller;
  VString InitializedMember;
  int AutoCoded = 0;
  int EndStopDone = 0;
  // Renewed whenever the symbols change, unique in the process: a node that
  // bound a local in this frame at this epoch may use the symbol directly.
  uint64_t Epoch = 0;
};
