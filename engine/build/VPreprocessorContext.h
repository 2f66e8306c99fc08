#pragma once

#include "build/VEnvironmentIfc.h"
#include "frontend/VPreprocessor.h"

// The environment's answers to the preprocessor: the profile's macros and
// settings.
class VPreprocessorContext : public VPreprocessor::VContext {
public:
  // The environment is not owned and outlives the context.
  explicit VPreprocessorContext(VEnvironmentIfc* environment) : environment_(environment) {}

  int FindMacro(const VString& name) override;
  VString ReplaceMacro(const VString& name) override;
  VString GetProfileName() override;
  VString GetPlatformName() override;
  VString GetVersionString() override;
  VString GetScreenSize() override;
  VString GetOrientation() override;
  VString GetAppClass() override;
  VString GetAppTitle() override;
  VString GetAppName() override;

private:
  VEnvironmentIfc* environment_;
};
