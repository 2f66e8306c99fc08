/*
 * Wraps an entity in a member editor with an embedded main shell and decides what may be pasted.
 * The two paste tests differ only in their list of kinds and share one rule.
 */
#include "shells/VSetShell.h"

#include "model/VEntity.h"
#include "shells/VCourier.h"

VItemsShell::VItemsShell(VEntity* entity) : VEntityShell(entity), VMembersEnum(entity), VRefactoring(this) {
  Attach(&mainShell_);
}

VItemsShell::~VItemsShell() {
  // The main shell is a member: it must leave before the shell part goes.
  if (mainShell_.GetOwner() == this) Detach(&mainShell_);
}

int VItemsShell::CanPasteKinds(VCourier* courier, int mode, const int* kinds) {
  return mode == dmCopy && courier && courier->IsAllowed(kinds);
}

int VItemsShell::CanPaste(VCourier* courier, int mode) {
  // IsAllowed gets no length, so the closing 0 has to stay last.
  static const int kinds[] = {IdENUI, IdNOGR, IdNOLE, IdNOAR, 0};
  return CanPasteKinds(courier, mode, kinds);
}

int VProfileShell::CanPaste(VCourier* courier, int mode) {
  static const int kinds[] = {IdMACR, IdNOGR, IdNOLE, IdNOAR, 0};
  return CanPasteKinds(courier, mode, kinds);
}
