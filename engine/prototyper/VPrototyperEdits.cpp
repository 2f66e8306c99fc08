// Live edits of a running program: renaming objects and keeping the
// breakpoints of loaded method bodies in step with the editor.
#include "build/VObjectNames.h"
#include "build/VSyntaxTreeTag.h"
#include "frontend/VBreakpoints.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

const VString VPrototyper::MsgObjectNameTaken(
    u"Can not rename the object '%0' to '%1'. Another object of the running application has this name already.");

namespace {
int IsValueMember(const VEntity* entity) {
  const int id = entity->GetEntityID();
  return id == IdVARI || id == IdPROP || id == IdARRA;
}

// The body's markers and the tree's flags go; the lines they had stay in the list.
void ClearBreakpoints(VTag* method, VBreakpoints& lines) {
  auto* body = dynamic_cast<VLogic*>(method->Find(AttrLogic));
  if (!body) return;
  body->SetText(lines.Extract(body->GetText(), VPath()));
  if (VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(method)) {
    VBreakpoints flags;
    flags.Extract(verified->GetTree());
  }
}
}  // namespace

void VPrototyper::OnClassesEdited() {
  // Also while the environment is being set up or taken down.
  if (context_) context_->ClearCache();
}

int VPrototyper::RenameObject(const VPath& oldPath, const VPath& newPath) {
  VObject* object = GetObject(oldPath);
  if (!object) return 0;
  const VString name = newPath.GetLastScope();
  // Two live objects never share a name: the object of that name among the
  // same owner's children, or a top-level one registered under its number.
  VTag* owner = object->GetOwner();
  const uint32_t number = VObjectNames::NumberOf(name);
  VObject* other = owner ? dynamic_cast<VObject*>(owner->Find(name)) : nullptr;
  if (!other && owner == heap_ && number) other = VObject::Of(GetRegisteredObject(number));
  if (other && other != object) {
    LogError(MsgObjectNameTaken.Format(oldPath, newPath), nullptr);
    return 0;
  }
  if (owner == heap_ && object->GetNumber()) {
    // A top-level object answers to the number its name gives: the
    // registration follows the name, and a name that gives none gives the
    // number up.
    ReleaseNumber(object);
    if (number) {
      object->SetNumber(number);
      RegisterObject(number, object);
    }
  }
  object->SetName(name);
  ++heapEdits_;
  if (rootObject_ == oldPath) rootObject_ = newPath;
  if (primaryObject_ == oldPath) primaryObject_ = newPath;
  RenameObject(heap_, oldPath, newPath);
  context_->ClearCache();
  return 1;
}

void VPrototyper::RenameObject(VTag* tag, const VPath& oldPath, const VPath& newPath) {
  const VString inside = oldPath + u".";
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
    if (dynamic_cast<VObject*>(child) || dynamic_cast<VVariantScope*>(child)) {
      RenameObject(child, oldPath, newPath);
      continue;
    }
    auto* member = dynamic_cast<VEntity*>(child);
    if (!member || !IsValueMember(member)) continue;
    for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value)) {
      const VString& text = value->GetValue();
      if (text == oldPath || text.StartsWith(inside))
        value->SetValue(newPath + text.Middle(oldPath.Length(), text.Length() - oldPath.Length()));
    }
  }
}

int VPrototyper::UpdateBreakpoints(const VPath& method) {
  VTag* loaded = GetTag(method);
  if (!loaded || !loaded->Find(AttrLogic)) return 0;
  VBreakpoints old;
  ClearBreakpoints(loaded, old);
  VTag* stored = GetStorage() ? GetStorage()->FindTag(method) : nullptr;
  auto* source = stored ? dynamic_cast<VLogic*>(stored->Find(AttrLogic)) : nullptr;
  if (!source) return 0;
  VBreakpoints lines;
  lines.Extract(source->GetText(), VPath());
  auto* body = static_cast<VLogic*>(loaded->Find(AttrLogic));
  body->SetText(lines.Inject(body->GetText(), VPath()));
  if (VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(loaded)) lines.Inject(verified->GetTree());
  return 1;
}

void VPrototyper::RemoveAllBreakpoints() {
  static const int kClasses[] = {IdCLAS, IdVCLA, 0};
  static const int kMethods[] = {IdMETH, IdONGE, IdONSE, IdSLOT, 0};
  for (VUnitEntity* unit = VUnitEntity::FindNext(GetRoot(), nullptr); unit;
       unit = VUnitEntity::FindNext(GetRoot(), unit))
    for (VEntity* cls = VEntity::FindNext(unit, kClasses, nullptr); cls; cls = VEntity::FindNext(unit, kClasses, cls))
      for (VEntity* method = VEntity::FindNext(cls, kMethods, nullptr); method;
           method = VEntity::FindNext(cls, kMethods, method)) {
        VBreakpoints lines;
        ClearBreakpoints(method, lines);
      }
}
