#pragma once

#include <cstdint>

#include "build/VProfile.h"
#include "foundation/VStringList.h"
#include "foundation/VStringVector.h"
#include "model/VEntity.h"
#include "model/VPath.h"

class VLogSink;
class VOrderList;
class VStorage;

// The inheritance-resolved view of one class for one profile, as the editing
// shells show it: every member after inheritance (the implicit Init, ReInit
// and Done included) as a complete entity whose flags word tells where it
// comes from. The view never changes the project by itself; the extract
// operations write into a model class that the caller passes.
class VClass : public VEntity {
  V_TAG_POOL(VClass);

  // The origin bits of a member's flags word.
  static constexpr uint32_t mdNew = 0x001;
  static constexpr uint32_t mdInherited = 0x002;
  static constexpr uint32_t mdOverriden = 0x004;
  static constexpr uint32_t mdCoreView = 0x008;
  static constexpr uint32_t mdError = 0x010;
  static constexpr uint32_t mdReallyNew = 0x020;
  static constexpr uint32_t mdReallyOverriden = 0x040;
  static constexpr uint32_t mdHasAncestor = 0x080;
  static constexpr uint32_t mdInternal = 0x100;

  using VCallback = int (*)(VEntity* entity, void* p1, void* p2, void* p3, void* p4, void* p5);

  static const VString InitDescription;
  static const VString ReInitDescription;
  static const VString DoneDescription;

  // The class may be null: a view without members, for the derivation and
  // framework queries. Throws VProfile::VInvalidProfile for an unknown profile.
  VClass(VStorage* storage, VEntity* cls, const VString& profile, VLogSink* sink);
  ~VClass() override;

  VEntity* CopyMember(const VString& name, VEntity* cls);
  VEntity* ExtractMember(const VString& name, VEntity* model);
  void ExtractOrderTags(VEntity* model);
  void ExtractViewOrder(VOrderList& list);
  VEntity* OverrideMember(const VString& name);
  VEntity* OverrideMember(VEntity* entity);
  VEntity* ReloadMember(const VString& name, VEntity* model);
  VEntity* ReloadMethod(const VString& name, VEntity* model);

  VEntity* EnumMembers(VEntity* cls, VCallback callback, void* p1, void* p2, void* p3, void* p4, void* p5);
  VEntity* EnumSuperClasses(VEntity* cls, VCallback callback, void* p1, void* p2, void* p3, void* p4, void* p5);

  VEntity* GetAncestor(const VString& name, VEntity* cls);
  VEntity* GetFirstAncestor(const VString& name, VEntity* cls);
  VEntity* GetWevraClass(VEntity* cls);
  VEntity* GetWevraMember(const VString& name, VEntity* cls);
  const VPath& GetBaseClassPath() const { return baseClassPath_; }
  int GetInheritance(const VStringVector& names) const;
  int GetViewOrder(const VString& name) const;
  int IsCoreGroup() const { return coreGroup_; }
  int IsDerivedFrom(VEntity* cls, const VPath& path);

protected:
  int LoadClass(VEntity* cls);
  VEntity* LoadMember(const VString& name, VEntity* cls);
  VEntity* LoadInitMethod();
  VEntity* LoadReInitMethod();
  VEntity* LoadDoneMethod();
  void InheriteClass();
  void InheriteMember(VEntity* member);
  void OverrideClass(VEntity* cls);
  // One definition applied to its inherited member (or none); the result is
  // the member that stands for it, which may be the inherited one itself.
  VEntity* DeriveMember(VEntity* inherited, VEntity* definition);
  VEntity* NewMember(VEntity* definition);
  VEntity* NewMethod(VEntity* definition);
  VEntity* NewArray(VEntity* definition);
  VEntity* NewObject(VEntity* definition);
  VEntity* OverrideMember(VEntity* member, VEntity* definition);
  VEntity* OverrideValues(VEntity* member, VEntity* definition);
  VEntity* OverrideDefault(VEntity* member, VEntity* definition);
  VEntity* OverridePresets(VEntity* object, VEntity* definition);
  void ReorderClass(VEntity* cls);
  void StoreBaseMembers();
  void PostOverrideClass();
  void PostDeriveMember(VEntity* member);
  VEntity* GetSuperClass(VEntity* cls);
  VEntity* GetObjectClass(const VString& path);
  void LoadViewOrder(VOrderList& list, const VTag* members) const;
  void ExtractAttributes(VEntity* model, VEntity* member);
  void ExtractDefault(VEntity* model, VEntity* member);
  void ExtractValues(VEntity* model, VEntity* member);
  void ExtractPresets(VEntity* model, VEntity* member);
  void ExtractMethod(VEntity* model, VEntity* member);
  // Removes every child of the model member and returns it.
  VEntity* ExtractMember(VEntity* model, VEntity* member);

  // The view member of that name, or null.
  VEntity* FindViewMember(const VString& name) const;

  // Puts a class on the walk list for the lifetime of a scope, so that an
  // exception passing through leaves the list as it was. Entered() is 0 when
  // the class was already on it: the walk must stop there.
  class VWalk {
  public:
    VWalk(VClass* view, VEntity* cls);
    ~VWalk();
    VWalk(const VWalk&) = delete;
    VWalk& operator=(const VWalk&) = delete;
    int Entered() const { return entered_; }

  private:
    VClass* view_;
    VString path_;
    int entered_ = 0;
  };

  VStringList walk_{1};
  VStorage* storage_;
  VProfile profile_;
  VLogSink* sink_;
  VTag objectClasses_{VString::Empty};
  VTag baseMembers_{VString::Empty};
  VPath baseClassPath_;
  int coreGroup_ = 0;
};
