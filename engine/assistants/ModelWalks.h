#pragma once

#include <memory>

#include "foundation/VString.h"

class VClass;
class VEntity;
class VStorage;
class VShell;
class VTag;
class VPath;

// Pieces of the model walks that several providers share.

// A member of a framework unit without a description is internal.
bool IsInternalMember(bool frameworkUnit, const VEntity* member);
// Whether the unit is one of the framework's, the optional ones included.
bool IsFrameworkUnit(const VTag* unit);
// The attribute's text with every blank removed; empty when it is missing.
VString AttributeNoBlanks(const VEntity* entity, const VString& attribute);
// The class view of the entity for the profile; a member-less view when the
// entity is no class or variant class.
std::unique_ptr<VClass> MakeClassView(VStorage* storage, VEntity* cls, const VString& profile);
// The storage and profile of a shell; null and empty without one.
VStorage* ShellStorage(VShell* shell);
VString ShellProfile(VShell* shell);
// The class path and member name of a code source's scope path: a path
// with three elements names a member of a class, a shorter one (inline code)
// only its owner, the member then empty.
void SplitMemberPath(const VPath& path, VPath& classPath, VString& member);
