#pragma once

// Helpers of the benchmarks that build a project in memory and reach it
// through a shell of their own.
#include "model/Model.h"
#include "shells/VShell.h"

inline VEntity* Entity(VTag* owner, const VString& name, int id) {
  auto* entity = new VEntity(name, id);
  owner->Add(entity, nullptr);
  return entity;
}

inline void Attr(VTag* owner, const VString& name, const VString& value) {
  owner->Add(new VAttribute(name, value), nullptr);
}

class BenchShell : public VShell {
public:
  explicit BenchShell(VStorage* storage) : storage_(storage) {}
  VStorage* GetStorage() const override { return storage_; }
  VString GetProfile() override { return u"Bench"; }

private:
  VStorage* storage_;
};
