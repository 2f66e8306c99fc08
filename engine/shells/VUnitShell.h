#pragma once

#include <cstdint>

#include "shells/VAttrsEnumIfc.h"
#include "shells/VComposerShell.h"
#include "shells/VEntityShell.h"
#include "shells/VMembersEnum.h"
#include "shells/VRefactoring.h"
#include "shells/VSourceIfc.h"

class VUnit;
class VUnitEntity;

// Hands out the adapters of unit members by kind.
class VUnitAttrsEnum : public VAttrsEnumIfc {
public:
  using VAttrsEnumIfc::GetAdapter;
  VAttrAdapter* GetAdapter(const VString& member) override;

  // The adapter a unit shell gives the member; null for other kinds.
  static VAttrAdapter* NewAdapter(VShell* shell, VEntity* entity);

protected:
  ~VUnitAttrsEnum() = default;
};

// The members of the resolved unit.
class VUnitMembersEnum : public VMembersEnum {
public:
  explicit VUnitMembersEnum(VTag* tag) : VMembersEnum(tag) {}
  using VMembersEnum::GetMemberDescr;
  VMemberDescr GetMemberDescr(int index) override;
  // A class that would come to derive from itself under the new name.
  VString GetRenameRefusal(const VString& oldName, const VString& newName) override;

protected:
  int IsAttrIdentifier(const VString& name) override;
};

// The members of the unit as stored in the project.
class VOriginUnitMembersEnum : public VMembersEnum {
public:
  explicit VOriginUnitMembersEnum(VTag* tag) : VMembersEnum(tag) {}

private:
  friend class VUnitShell;
};

// The editor of one unit: while its view has the focus it works on a
// resolved copy of the unit for the current profile and writes every change
// back into the stored unit at once.
class VUnitShell : public VEntityShell,
                   public VUnitAttrsEnum,
                   public VUnitMembersEnum,
                   public VAncestorsEnumIfc,
                   public VRefactoring {
public:
  explicit VUnitShell(VEntity* unit);
  ~VUnitShell() override;

  // The resolved unit holds a value per language: a language added,
  // removed or renamed in the project makes it anew.
  int OnEvent(VEvent* event) override;
  void Focus(int on) override;
  int Cmd(VCmd* cmd) override;
  void Undo() override;
  void Redo() override;
  // Another core may have changed the stored unit: the resolved one is built
  // anew.
  void Update() override;
  VShell* GetMainShell() override { return &mainShell_; }
  void SelectProfile(const VString& profile) override;
  virtual int ReloadUnit();
  virtual VStringVector GetLanguages();

  // Rebuilds the resolved unit for the current profile.
  void Reload();
  VUnit* GetUnit() const { return unit_; }

  using VUnitAttrsEnum::GetAdapter;
  void OnChangeValue(const VString& member, const VAttrName& name, int* info) override;
  void OnRestoreValue(const VString& member, const VAttrName& name, int info) override;

  int CanPaste(VFiles* files) override;
  int CanPaste(VCourier* courier, int mode) override;
  // Nonzero when a unit, any unit, takes what the courier holds in the mode.
  static int TakesKinds(VCourier* courier, int mode);
  int CopyToCourier(const VString& name, VCourier* courier) override;
  VPath GetEntityPath(const VString& name) override;
  VPath GetContent(const VString& name) override;

  VPath GetAncestor(const VString& name) override;
  VPath GetFirstAncestor(const VString& name) override;
  int HasAncestor(const VString& name) override;

  int RefactorOnRename(const VString& newName, const VString& oldName, int kind) override;
  int RefactorOnMove(const VPath& from, const VPath& to, int kind) override;
  int RefactorOnRemove(const VString& name, int kind) override;

  // The extensions of the image files that become bitmap resources.
  static int IsImageExtension(const VString& extension);

protected:
  using VUnitMembersEnum::GetEntity;
  void OnCmdDone() override;
  void ClearCurrent();

  int InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) override;
  VMemberIdentity RemoveMember(const VString& name, int* cover) override;
  VEntity* RenameMember(const VString& oldName, const VString& newName, int* cover) override;
  int RestackMember(const VString& name, int distance) override;
  VEntity* StoreMember(const VString& name, VCourier* courier) override;
  VEntity* RestoreMember(VCourier* courier, int position, int* cover) override;
  VEntity* TakeMember(const VString& name, int* cover) override;
  VEntity* PutMember(VEntity* entity, VCourier* courier, int position, int* cover) override;
  int OverrideMember(const VString& name) override;
  VEntity* InheriteMember(const VString& name) override;
  VEntity* NewMemberFromFile(const VFile& file) override;

private:
  VUnitEntity* UnitEntity() const;
  // The entity the drop mode makes of the pasted one; the pasted one is
  // deleted when it is replaced.
  VEntity* Reshape(VEntity* entity, const VString& text, int mode);
  void DropUnit();

  VComposerShell mainShell_;
  VUnit* unit_ = nullptr;
  VOriginUnitMembersEnum origin_;
  int32_t focusCount_ = 0;
  // Set while the shell runs a command, an undo or redo of its own.
  int32_t ownWork_ = 0;
};
