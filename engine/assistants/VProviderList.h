#pragma once

#include <memory>

#include "assistants/VAssistantEntries.h"

// The list a provider fills: the caller's, or a new one that the provider
// holds until it hands it over, so that an exception on the way frees it.
class VProviderList {
public:
  explicit VProviderList(VAssistantEntries* given, const VString& prefix = VString::Empty,
                         const VString& suffix = VString::Empty, const VString& emptyChoice = VString::Empty);
  VProviderList(const VProviderList&) = delete;
  VProviderList& operator=(const VProviderList&) = delete;

  VAssistantEntries* Get() const { return list_; }
  VAssistantEntries* operator->() const { return list_; }
  // A plain choice: Name and Code the same, every other text empty.
  int Add(const VString& word);
  int Add(const VString& name, const VString& code, const VString& kind = VString::Empty,
          const VString& type = VString::Empty, const VString& description = VString::Empty,
          const VString& preview = VString::Empty);
  // The list for the caller; a new one is the caller's from now on.
  VAssistantEntries* Release();

private:
  std::unique_ptr<VAssistantEntries> owned_;
  VAssistantEntries* list_;
};
