#pragma once

#include "shells/VComposerShell.h"
#include "shells/VEntityShell.h"
#include "shells/VMemberAdapters.h"
#include "shells/VMembersEnum.h"
#include "shells/VRefactoring.h"

// The common part of the editors of an enumeration, a set and a profile:
// the entity's children are the members, the inspector adapts them by kind
// and a composer model shows them as bricks. A paste brings in enumerators
// and notes, in copy mode only.
class VItemsShell : public VEntityShell, public VAttrsEnum, public VMembersEnum, public VRefactoring {
public:
  ~VItemsShell() override;

  VShell* GetMainShell() override { return &mainShell_; }

  using VMembersEnum::CanPaste;
  int CanPaste(VCourier* courier, int mode) override;

  using VEntityShell::GetEntity;

protected:
  explicit VItemsShell(VEntity* entity);
  using VMembersEnum::GetEntity;

  // Nonzero in copy mode when the courier holds these kinds only.
  static int CanPasteKinds(VCourier* courier, int mode, const int* kinds);

private:
  VComposerShell mainShell_;
};

class VEnumShell : public VItemsShell {
public:
  explicit VEnumShell(VEntity* enumeration) : VItemsShell(enumeration) {}
};

// The refactoring tells a set's items from an enumeration's by it.
class VSetShell : public VItemsShell {
public:
  explicit VSetShell(VEntity* set) : VItemsShell(set) {}
};

// A profile's members are its macros.
class VProfileShell : public VItemsShell {
public:
  explicit VProfileShell(VEntity* profile) : VItemsShell(profile) {}
  int CanPaste(VCourier* courier, int mode) override;
};
