/*
 * Applies and reverts a change of an argument's type on the shell's argument interface, announcing
 * each success by an event, and creates the entity for a new argument.
 */
#include "shells/VArgsEnumIfc.h"

#include "foundation/VScanner.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "shells/VShell.h"

int VArgsEnumIfc::IsProtected() { return 0; }

int VArgsEnumIfc::VChangeArgType::Redo() {
  VArgsEnumIfc* args = FindArgsEnumIfc(GetShell());
  if (!args) return 0;
  // The old type must be read before the change, since Undo restores it; a refused change returns
  // 0 and sends no event.
  previous = args->GetArgType(argument);
  if (!args->ChangeArgType(argument, type)) return 0;
  VOnChangeArgType event(argument, type, previous);
  Event(&event);
  return 1;
}

int VArgsEnumIfc::VChangeArgType::Undo() {
  VArgsEnumIfc* args = FindArgsEnumIfc(GetShell());
  if (!args || !args->ChangeArgType(argument, previous)) return 0;
  VOnChangeArgType event(argument, previous, type);
  Event(&event);
  return 1;
}

VEntity* VArgsEnumIfc::VInsertNewArg::NewMember(VMembersEnumIfc* members) {
  const VString name = members->GetUniqueName(u"aNewArgument", VStringVector(), 0, VScanner::MaxToken);
  auto* argument = new VEntity(name, IdARGU, 0);
  argument->Add(new VAttribute(AttrType, u"string"), nullptr);
  return argument;
}
