#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VStringList.h"
#include "model/VEntity.h"

class VStorage;

// The resolved, editable view of one unit: each member with the values it
// really has, taken from its ancestor, class or the project's languages,
// built straight from the storage without a profile.
class VUnit : public VUnitEntity {
  V_TAG_POOL(VUnit);

  // Marks in the first flag word of each member.
  static constexpr uint32_t mdNew = 0x01;
  static constexpr uint32_t mdOverriden = 0x02;
  static constexpr uint32_t mdError = 0x04;
  static constexpr uint32_t mdPending = 0x08;
  static constexpr uint32_t mdReloaded = 0x10;
  static constexpr uint32_t mdInvalid = 0x20;

  // With a unit entity the view is loaded at once. The storage is not owned.
  VUnit(VStorage* storage, VEntity* unit);

  // Writes the view member's values into the storage member of that name;
  // null when either is missing.
  VEntity* ExtractMember(const VString& name, VEntity* unit);
  // Rebuilds one member from the storage, keeping the view's entity object.
  VEntity* ReloadMember(const VString& name, VEntity* unit, int pending);
  // Reloads the pending members and refreshes the members depending on them.
  void PostReloadMembers(VEntity* unit);

  VEntity* GetAncestor(VEntity* member);
  // The top of a class's super-class chain, or the first member of another
  // kind at the end of a variant chain.
  VEntity* GetFirstAncestor(VEntity* member);

  VStorage* GetStorage() const { return storage_; }
  int GetGuardCount() const { return guard_.GetCount(); }

protected:
  void LoadUnit(VEntity* unit);
  VEntity* LoadMember(VEntity* definition);
  VEntity* NewMember(VEntity* definition);
  VEntity* NewObject(VEntity* definition);
  // A temporary class listing the properties of an object of the class.
  VEntity* GetObjectClass(const VString& path);
  int IsValidClass(VEntity* cls);
  VEntity* OverrideMember(VEntity* ancestor, VEntity* definition);
  VEntity* OverrideValues(VEntity* member, VEntity* definition);
  VEntity* OverrideItems(VEntity* member, VEntity* definition);
  VEntity* OverridePresets(VEntity* member, VEntity* definition);
  void ExtractMember(VEntity* stored, VEntity* member);
  void ExtractValues(VEntity* stored, VEntity* member, std::vector<VString> order);
  void ExtractItems(VEntity* stored, VEntity* member);
  void ExtractPresets(VEntity* stored, VEntity* member);
  int VerifyMember(VEntity* member, VEntity* unit);

private:
  // Holds a path in the recursion guard for its lifetime.
  class VGuarded {
  public:
    VGuarded(VStringList& guard, const VString& path) : guard_(guard), path_(path) { guard_.Add(path_); }
    ~VGuarded();
    VGuarded(const VGuarded&) = delete;
    VGuarded& operator=(const VGuarded&) = delete;

  private:
    VStringList& guard_;
    VString path_;
  };

  int IsGuarded(const VString& path) const { return guard_.IndexOf(path) >= 0; }
  VEntity* FindStored(const VString& path) const;
  VEntity* Member(const VString& name) const;

  VStringList guard_{1};
  VStorage* storage_;
};
