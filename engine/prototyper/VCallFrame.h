#pragma once

#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frontend/VStatement.h"
#include "frontend/VSymbols.h"
#include "model/VPath.h"

class VLogSink;

// One active invocation of a method body. Frames live on the stack of the
// invocation that made them and link to their caller.
class VCallFrame {
public:
  // The arguments are borrowed: the caller's vector outlives the frame.
  VCallFrame(const VPath& method, const VPath& object, VStatement* body, const VStringVector& arguments,
             VCallFrame* caller);
  // With the class path and method name of the method path known already.
  VCallFrame(const VPath& method, const VPath& cls, const VString& methodName, const VPath& object,
             VStatement* body, const VStringVector& arguments, VCallFrame* caller);
  VCallFrame(const VCallFrame&) = delete;
  VCallFrame& operator=(const VCallFrame&) = delete;
  ~VCallFrame();

  // The method path; inside a generated member initialisation the path of
  // that member, so that messages point at the member.
  VPath GetLocationPath() const;
  // One trace item: the call with its arguments and the initialised locals.
  void LogCallFrame(VLogSink* log, int level) const;

  VPath Method;
  VPath Class;
  VString MethodName;
  VPath Object;
  const VStringVector* Arguments;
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
