#pragma once

#include "foundation/VException.h"
#include "foundation/VString.h"
#include "frontend/VPreprocessor.h"
#include "model/VPath.h"
#include "model/VTag.h"

class VEntity;
class VLogSink;
class VStorage;
class VStream;

// A light view of one profile over the project: its name, its platform
// package and its macros, enough to expand the macros in attribute texts
// without building an environment.
class VProfile {
public:
  V_EXCEPTION_DEFAULT(VInvalidProfile);

  // The preprocessor's questions answered from one profile.
  class VPreprocessorContext : public VPreprocessor::VContext {
  public:
    explicit VPreprocessorContext(VProfile* profile) : profile_(profile) {}

    int FindMacro(const VString& name) override;
    VString ReplaceMacro(const VString& name) override;
    VString GetProfileName() override;
    VString GetPlatformName() override;
    VString GetVersionString() override;

  private:
    VProfile* profile_;
  };

  // Throws VInvalidProfile when the storage has no profile of that name.
  VProfile(VStorage* storage, const VString& profile, VLogSink* sink);
  VProfile(const VProfile&) = delete;
  VProfile& operator=(const VProfile&) = delete;
  virtual ~VProfile();

  const VString& GetProfile() const { return profile_; }
  const VString& GetPlatform() const { return platform_; }
  VStorage* GetStorage() const { return storage_; }

  void DefineMacro(const VString& name, const VString& value);
  int IsMacro(const VString& name) const;
  VString ReplaceMacro(const VString& name, const VString& defaultValue) const;
  // Read from the project at each call; the default when missing or empty.
  VString GetAttribute(const VString& name, const VString& defaultValue) const;

  // A text without '$' comes back as it is, an empty result as one blank;
  // the empty text means that preprocessing failed (and was logged).
  VString Preprocess(const VString& text, const VPath& path);
  // The rewound output, owned by the caller; null on failure.
  VStream* Preprocess(VStream* input, const VPath& path);

  // The project entity named by a text that may hold macros, or null.
  VEntity* FindEntity(const VString& text, const VPath& scope);
  VEntity* FindEntity(VTag* tag, const VString& attribute);

private:
  VStorage* storage_;
  VString profile_;
  VString platform_;
  VLogSink* sink_;
  VTag macros_{VString::Empty};
};
