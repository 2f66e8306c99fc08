#pragma once

#include "foundation/VList.h"
#include "foundation/VString.h"

class VAssistant;
class VScopeAssistant;

// A registry of value assistants sorted by key; it owns them.
class VAssistants : public VNamedList {
public:
  VAssistants() : VNamedList(0) {}
  ~VAssistants() override;

  // Takes ownership; a key that is taken already is refused (false) and the
  // assistant deleted.
  bool Add(VAssistant* assistant);
  // The assistant under exactly that key, or null.
  VAssistant* Find(const VString& name) const;
  void DeleteAll();
};

// The completion assistants, keyed by their one-character trigger text.
class VScopeAssistants : public VNamedList {
public:
  VScopeAssistants() : VNamedList(0) {}
  ~VScopeAssistants() override;

  bool Add(VScopeAssistant* assistant);
  VScopeAssistant* Find(const VString& trigger) const;
  void DeleteAll();
};

// The studio's registries, filled by the panels that offer the assistants.
extern VAssistants DialogAssistants;
extern VAssistants PopupAssistants;
extern VScopeAssistants ScopeAssistants;
