/*
 * Answers questions about macros and build settings, nearly all by passing them on to
 * environment_.
 */
#include "build/VPreprocessorContext.h"

#include "model/VAttribute.h"
#include "operators/VConvert.h"

int VPreprocessorContext::FindMacro(const VString& name) { return environment_->FindMacro(name) ? 1 : 0; }

// An unknown macro yields its own name, so the text stays as written.
VString VPreprocessorContext::ReplaceMacro(const VString& name) {
  VValue* value = environment_->FindMacro(name);
  return value ? value->GetValue() : name;
}

VString VPreprocessorContext::GetProfileName() { return environment_->GetProfile(); }
VString VPreprocessorContext::GetPlatformName() { return environment_->GetPlatform(); }
// A fixed text that does not depend on the environment.
VString VPreprocessorContext::GetVersionString() { return u"10.00"; }
// The only setting converted here, from a point to text.
VString VPreprocessorContext::GetScreenSize() { return FromPoint(environment_->GetScreenSize()); }
VString VPreprocessorContext::GetOrientation() { return environment_->GetOrientation(); }
VString VPreprocessorContext::GetAppClass() { return environment_->GetAppClass(); }
VString VPreprocessorContext::GetAppTitle() { return environment_->GetAppTitle(); }
VString VPreprocessorContext::GetAppName() { return environment_->GetAppName(); }
