/*
 * Small helpers that read shells, class views and member attributes in one agreed way for the
 * providers.
 */
#include "assistants/ModelWalks.h"

#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPath.h"
#include "model/VStorage.h"
#include "shells/VShell.h"

bool IsInternalMember(bool frameworkUnit, const VEntity* member) {
  return frameworkUnit && VAttribute::Attribute(member, AttrDescription, VString::Empty).Length() == 0;
}

bool IsFrameworkUnit(const VTag* unit) { return unit && VStorage::IsWevraUnit(unit->GetName(), 1); }

VString AttributeNoBlanks(const VEntity* entity, const VString& attribute) {
  return VAttribute::Attribute(entity, attribute, VString::Empty).Trim();
}

std::unique_ptr<VClass> MakeClassView(VStorage* storage, VEntity* cls, const VString& profile) {
  // Other entities are replaced by null instead of being refused, so callers get a view in any
  // case and need no test.
  bool isClass = cls && (cls->GetEntityID() == IdCLAS || cls->GetEntityID() == IdVCLA);
  return std::make_unique<VClass>(storage, isClass ? cls : nullptr, profile, nullptr);
}

VStorage* ShellStorage(VShell* shell) { return shell ? shell->GetStorage() : nullptr; }

VString ShellProfile(VShell* shell) { return shell ? shell->GetProfile() : VString(); }

void SplitMemberPath(const VPath& path, VPath& classPath, VString& member) {
  classPath = path;
  member = VString();
  // The third element decides: "Views::Text::Init" gives "Views::Text" and "Init", while
  // "Views::Text" stays whole and leaves the member empty.
  if (path.Scope(2).Length() > 0) {
    classPath = path.GetMainScope();
    member = path.GetLastScope();
  }
}
