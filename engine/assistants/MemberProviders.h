#pragma once

#include "assistants/VAssistantEntries.h"

class VClass;
class VEntity;
class VStorage;

// Objects that may stand where a class is expected: embedded objects of the
// edited class and of auto objects, auto objects, and bitmap or font
// resources of a fitting class.
V_ASSISTANT_PROVIDER(AssistantObjectProvider);
// Properties whose type is exactly the referenced one ("any": every one).
V_ASSISTANT_PROVIDER(AssistantRefToProvider);
// Properties whose class is the referenced class or derives from it.
V_ASSISTANT_PROVIDER(AssistantRefToObjectProvider);
// The slots of the edited class, its embedded objects and the auto objects.
V_ASSISTANT_PROVIDER(AssistantSlotProvider);
// Every global member by its scope path; classes, enumerations and sets also
// as "^" references.
V_ASSISTANT_PROVIDER(AssistantGlobalMembersProvider);
// The members of the unit that the type text names, by bare name; null when
// there is no such unit.
V_ASSISTANT_PROVIDER(AssistantUnitMembersProvider);

// Member callbacks of the class walks; each returns 0 so the walk goes on. A
// null prefix adds the bare name, else prefix, "." and name.
int AddRefToEntry(VEntity* member, VAssistantEntries* list, const VString& type, const VString* prefix);
int AddRefToObjectEntry(VEntity* member, VAssistantEntries* list, const VString& type, VClass* view,
                        VStorage* storage, const VString* prefix);
int AddSlotEntry(VEntity* member, VAssistantEntries* list, const VString* prefix, VStorage* storage);
