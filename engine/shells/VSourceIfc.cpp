/*
 * Applies and reverts changes of code and declaration type, and keeps a copy of the editor's
 * history. Redo and Undo look the source up anew from the command's shell, change the text and
 * then send an event with the new text first. Without a source, or when the change is refused,
 * they return 0 and send nothing.
 */
#include "shells/VSourceIfc.h"

#include "shells/VShell.h"

int VCodeSourceIfc::VChangeCode::Redo() {
  VCodeSourceIfc* source = FindCodeSourceIfc(GetShell());
  if (!source) return 0;
  // Read before the change, and again at each Redo, so that Undo restores the text replaced last.
  previous = source->GetCode();
  if (!source->ChangeCode(code)) return 0;
  VOnChangeCode event(code, previous);
  Event(&event);
  return 1;
}

int VCodeSourceIfc::VChangeCode::Undo() {
  VCodeSourceIfc* source = FindCodeSourceIfc(GetShell());
  if (!source || !source->ChangeCode(previous)) return 0;
  VOnChangeCode event(previous, code);
  Event(&event);
  return 1;
}

VString VDeclSourceIfc::GetDeclName() { return VString(); }
VString VDeclSourceIfc::GetDeclType() { return VString(); }
VString VDeclSourceIfc::GetDeclaration() { return VString(); }
int VDeclSourceIfc::ChangeDeclType(const VString&) { return 0; }

int VDeclSourceIfc::VChangeDeclType::Redo() {
  VDeclSourceIfc* source = FindDeclSourceIfc(GetShell());
  if (!source) return 0;
  previous = source->GetDeclType();
  if (!source->ChangeDeclType(type)) return 0;
  VOnChangeDeclType event(type, previous);
  Event(&event);
  return 1;
}

int VDeclSourceIfc::VChangeDeclType::Undo() {
  VDeclSourceIfc* source = FindDeclSourceIfc(GetShell());
  if (!source || !source->ChangeDeclType(previous)) return 0;
  VOnChangeDeclType event(previous, type);
  Event(&event);
  return 1;
}

void VKeptEditHistory::Save(VStream& stream) {
  memory_.Reset();
  VStream::Copy(memory_, stream);
}

void VKeptEditHistory::Load(VStream& stream) {
  // Rewinds first, so that the copy can be loaded more than once.
  memory_.SetPosition(0);
  VStream::Copy(stream, memory_);
}
