/*
 * Holds the state of one method call in the interpreter: method, object, arguments, local symbols,
 * current position and the calling frame. Arguments come either as a vector of texts or as an
 * array of values, and VCallArguments hides the difference. A frame can be used again for a later
 * call through Reuse, and LogCallFrame writes it out as one level of a backtrace.
 */
#include "prototyper/VCallFrame.h"

#include <memory>

#include "foundation/VLogSink.h"
#include "model/VPathLocator.h"

const VString& VCallArguments::Get(int i) const {
  if (texts_) return texts_->Get(i);
  // A bad index raises the same exception type as the text vector does, so callers need not know
  // which form they have.
  if (i < 0 || i >= count_) throw VStringVector::VInvalidIndex();
  return values_[i].Text();
}

VLiteralValue VCallArguments::Decoded(int i, const VString& type) const {
  if (texts_) return VLiteralValue::Decode(texts_->Get(i), type);
  if (i < 0 || i >= count_) throw VStringVector::VInvalidIndex();
  return VLiteralValue::Decode(values_[i], type);
}

// Values are first turned into texts, so both forms go through the same CommaList and look alike.
VString VCallArguments::CommaList() const {
  if (texts_) return texts_->CommaList(0);
  VStringVector texts(count_);
  for (int i = 0; i < count_; ++i) texts.Set(i, values_[i].Text());
  return texts.CommaList(0);
}

// Derives class and method name from the method path, for callers that do not have them at hand.
VCallFrame::VCallFrame(const VPath& method, const VPath& object, VStatement* body, const VStringVector& arguments,
                       VCallFrame* caller)
    : VCallFrame(method, method.GetMainScope(), method.GetLastScope(), object, body, arguments, caller) {}

VCallFrame::VCallFrame(const VPath& method, const VPath& cls, const VString& methodName, const VPath& object,
                       VStatement* body, const VCallArguments& arguments, VCallFrame* caller)
    : Method(method),
      Class(cls),
      MethodName(methodName),
      Object(object),
      Arguments(arguments),
      Body(body),
      Caller(caller) {}

VCallFrame::~VCallFrame() { Symbols.DeleteAll(); }

// Sets a used frame up for the next call. Symbols is left as it is, so the earlier call's symbols
// are still in it afterwards.
void VCallFrame::Reuse(const VPath& method, const VPath& cls, const VString& methodName, const VPath& object,
                       VStatement* body, const VCallArguments& arguments, VCallFrame* caller) {
  // The next call at a depth is mostly the same method on the same object.
  if (Method.Get() != method.Get()) Method = method;
  if (Class.Get() != cls.Get()) Class = cls;
  // Get gives the text buffer, so equal pointers mean equal text and the copy can be skipped.
  // Equal text in another buffer is just assigned again.
  if (MethodName.Get() != methodName.Get()) MethodName = methodName;
  if (Object.Get() != object.Get()) Object = object;
  Arguments = arguments;
  Body = body;
  // State of the earlier call must not leak into the next one, so a new field of this sort needs
  // its reset here too.
  Current = nullptr;
  Previous = nullptr;
  Position = VStringCursor();
  Caller = caller;
  if (InitializedMember.Length() > 0) InitializedMember = VString();
  AutoCoded = 0;
  EndStopDone = 0;
  Epoch = 0;
}

VPath VCallFrame::GetLocationPath() const {
  // While a member is being initialized, the location is that member in the method's main scope,
  // not the method.
  if (InitializedMember.Length() == 0) return Method;
  VPath path = Method.GetMainScope();
  path.Ascend(InitializedMember);
  return path;
}

void VCallFrame::LogCallFrame(VLogSink* log, int level) const {
  if (!log) return;
  VString text = VString(u"Callstack backtrace level #%0\n").Format(VString::Int(level));
  if (Arguments.GetSize() > 0)
    text += VString(u"%0.%1( %2 )").Format(Object, MethodName, Arguments.CommaList());
  else
    text += VString(u"%0.%1()").Format(Object, MethodName);
  for (int i = 0; i < Symbols.GetCount(); ++i) {
    VSymbol* symbol = Symbols.At(i);
    // Only local variables that already have a value are listed.
    if (symbol->GetToken() == tokLocalVariable && symbol->IsInitialized())
      text += VString(u"\nvar %0 %1 = %2").Format(symbol->GetType(), symbol->GetName(), symbol->GetValue());
  }
  // The pointer owns the item until Add has returned, so an exception in Add still frees it. After
  // that the log owns it, and release prevents a second delete.
  std::unique_ptr<VLogItem> item(new VLogTrace(text, VCursorLocator::New(Method, Position)));
  log->Add(item.get(), 2);
  item.release();
}
