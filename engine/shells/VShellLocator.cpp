/*
 * Turns a model path into what the editors show: editor path, member, attribute row, sub-row and
 * text position. The constructor finds the tag in the storage and picks the Init overload for its
 * class, which then fills the fields by the kind of entity. SetMember is the common last step for
 * places shown inside the owner's editor. Fields that a branch does not set stay as constructed.
 */
#include "shells/VShellLocator.h"

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"

namespace {

// An index into a value list addresses the Default attribute's values.
VString WithDefaultBeforeIndex(const VString& text) {
  // With D for the text of AttrDefault, A.B[2] becomes A.B.D[2], while A.B.D[2] comes back
  // unchanged. Only the first bracket is looked at.
  int at = text.Find(u'[');
  if (at < 0) return text;
  VString dotted = VString(u".") + AttrDefault;
  if (at >= dotted.Length() && text.Middle(at - dotted.Length(), dotted.Length()) == dotted) return text;
  return text.Insert(at, dotted);
}

VEntity* OwnerEntity(const VTag* tag) { return dynamic_cast<VEntity*>(tag->GetOwner()); }

// A missing entity gives 0, so that the switches below need no null test of their own.
int Kind(const VEntity* entity) { return entity ? entity->GetEntityID() : 0; }

}  // namespace

VShellLocator::VShellLocator(const VLocator* locator, VStorage* storage) : VLocator() {
  auto* pathLocator = dynamic_cast<const VPathLocator*>(locator);
  auto* cursorLocator = dynamic_cast<const VCursorLocator*>(locator);
  // Stays null without a path locator or a storage; then none of the casts below matches and the
  // constructor throws.
  VTag* tag = nullptr;
  if (pathLocator && storage) tag = storage->FindTag(VPath(WithDefaultBeforeIndex(pathLocator->GetPath())));
  VStringCursor cursor = cursorLocator ? cursorLocator->GetCursor() : VStringCursor();
  if (auto* attribute = dynamic_cast<VAttribute*>(tag))
    Init(attribute, cursor);
  else if (auto* logic = dynamic_cast<VLogic*>(tag))
    Init(logic, cursor);
  else if (auto* value = dynamic_cast<VValue*>(tag))
    Init(value, cursor);
  else if (auto* entity = dynamic_cast<VEntity*>(tag))
    cursorLocator ? Init(entity, cursor) : Init(entity);
  else
    throw VInvalidLocation(locator ? locator->GetLocation() : VString());
}

// Splits the entity into its name and its owner's path. A null cursor leaves cursor_ as it was.
void VShellLocator::SetMember(VEntity* entity, const VStringCursor* cursor) {
  member_ = entity->GetName();
  path_ = entity->GetOwner() ? entity->GetOwner()->GetPath() : VPath();
  if (cursor) cursor_ = *cursor;
}

void VShellLocator::Init(VAttribute* attribute, const VStringCursor& cursor) {
  VEntity* entity = OwnerEntity(attribute);
  if (!entity) {
    path_ = attribute->GetOwner() ? attribute->GetOwner()->GetPath() : VPath();
    attr_ = attribute->GetName();
    cursor_ = cursor;
    return;
  }
  // An argument's attribute gets no row: the argument itself is located as a member of its owner.
  if (Kind(entity) == IdARGU) return Init(entity);
  attr_ = attribute->GetName();
  // The return type is shown in the entity's own editor, so the member stays empty; other
  // attributes belong to the entity's row in its owner's editor.
  if (attribute->GetName() == AttrReturnType) {
    member_ = VString();
    path_ = entity->GetPath();
    cursor_ = cursor;
  } else {
    SetMember(entity, &cursor);
  }
}

void VShellLocator::Init(VEntity* entity) {
  int kind = Kind(entity);
  if (kind == IdOBJP || kind == IdRESI) return Init(entity, VStringCursor());
  SetMember(entity, nullptr);
}

void VShellLocator::Init(VEntity* entity, const VStringCursor& cursor) {
  switch (Kind(entity)) {
    // These kinds are places of their own: the path is the entity's, and the cursor counts within
    // its text.
    case IdINLI:
    case IdMETH:
    case IdONGE:
    case IdONSE:
    case IdSLOT:
      path_ = entity->GetPath();
      cursor_ = cursor;
      return;
    case IdOBJP:
    case IdRESI:
      // The entity is a row of its owner, so the owner becomes the member.
      attr_ = entity->GetName();
      if (VEntity* owner = OwnerEntity(entity)) SetMember(owner, &cursor);
      return;
    case IdPROP:
    case IdVARI:
      attr_ = AttrDefault;
      SetMember(entity, &cursor);
      return;
    default:
      SetMember(entity, nullptr);
  }
}

void VShellLocator::Init(VLogic* logic, const VStringCursor& cursor) {
  path_ = logic->GetOwner() ? logic->GetOwner()->GetPath() : VPath();
  cursor_ = cursor;
}

void VShellLocator::Init(VValue* value, const VStringCursor& cursor) {
  VEntity* entity = OwnerEntity(value);
  const VString dot = u".";
  switch (Kind(entity)) {
    case IdARRA:
      subAttr_ = AttrItems + dot + value->GetName();
      attr_ = AttrItems;
      break;
    case IdCONS:
    case IdVCON:
      subAttr_ = AttrDefault + dot + value->GetName();
      attr_ = AttrDefault;
      break;
    case IdENUI:
    case IdMACR:
    case IdPROP:
    case IdVARI:
      attr_ = value->GetName();
      break;
    // Returns early, since SetMember below would name this entity as the member instead of its
    // owner.
    case IdRESI:
      subAttr_ = entity->GetName() + dot + value->GetName();
      attr_ = entity->GetName();
      if (VEntity* owner = OwnerEntity(entity)) SetMember(owner, &cursor);
      return;
    case IdOBJP:
      return Init(entity, cursor);
    default:
      return;
  }
  SetMember(entity, &cursor);
}
