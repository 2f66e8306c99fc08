#pragma once

#include "frontend/VVerifier.h"
#include "model/VPath.h"

class VEnvironment;
class VTag;

// The environment's answers to the verifier. One cursor: each successful
// look-up moves it to the entity found, and the other questions describe the
// entity under it.
class VVerifierContext : public VVerifier::VContext {
public:
  // The environment is not owned and outlives the context.
  explicit VVerifierContext(VEnvironment* environment) : environment_(environment) {}

  VToken SetScope(const VPath& path) override;
  VToken DescendScope() override;
  VToken FindSuper() override;
  VToken Find(const VString& name) override;
  VString GetVariantName() override;
  VString GetType() override;
  int NoOfDimensions() override;
  VIndexVector GetDimensions() override;
  VStringVector GetParameterNames() override;
  VStringVector GetParameterTypes() override;
  int IsNative() override;
  int IsPrototyper() override;
  VStringVector GetConstValues() override;
  int IsMultiVariant() override;
  VToken GetToken() override { return token_; }
  VPath GetScope() override { return scope_; }
  void Reset() override;
  VString GetEnumValue(const VPath& enumeration, const VString& item) override;
  VString GetSetValue(const VPath& set, const VString& items) override;
  int IsClass(const VPath& path) override;
  int IsDestructorComplient(const VPath& classPath, const VString& member) override;
  VString GetZero(const VString& type) override;
  VString GetPlatform() override;

  // The token of an entity's kind; tokNone for anything else.
  static VToken TokenOf(const VTag* tag);

private:
  VPath scope_;
  VTag* tag_ = nullptr;
  VToken token_ = tokNone;
  VEnvironment* environment_;
};
