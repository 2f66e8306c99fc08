#pragma once

#include "assistants/GlobalCompletion.h"

class VTag;

// Completion that types the text in front of the trigger with the member's
// code scope.

// The members of the operand in front of the dot: a built-in type's table,
// a class's members for the profile, an enumeration's items behind its own
// qualified name, a set value's members. Null when the operand cannot be
// typed; a type without members gives an empty list.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantMembersProvider);
// The items of the set whose literal ("Unit::Set[ a, ") the "[" or ","
// continues, each written one blank behind it; null outside one.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantSetMembersProvider);
// The classes behind "new ", the types behind "var " and "array " in a
// member's code; null elsewhere.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantTypesProvider);
// The members of the unit in front of "::"; null without one.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantUnitMembersProvider);

// The enumeration's own items, kind "item".
void AddEnumItems(VTag* enumeration, VAssistantEntries* list);
// The set's items, each with a blank in front of its code.
void AddSetItems(VTag* set, VAssistantEntries* list);
// Letters, digits and "_" of ASCII; nothing beyond it.
bool IsIdentChar(char16_t c);
