#pragma once

#include "assistants/VAssistantEntries.h"

// The types a declaration may name: built-in words, their references ("^"),
// and the classes, enumerations and sets of the project. The undescribed
// classes of framework units are internal and never offered.
V_ASSISTANT_PROVIDER(AssistantTypeProvider);
// The types of a constant's value: no references, objects, slots or handles.
V_ASSISTANT_PROVIDER(AssistantConstTypeProvider);
V_ASSISTANT_PROVIDER(AssistantClassProvider);
V_ASSISTANT_PROVIDER(AssistantEnumProvider);
V_ASSISTANT_PROVIDER(AssistantSetProvider);

// The "^" forms of what the class, enumeration and set providers offer.
VAssistantEntries* AddClassReferenceTypes(const VString& type, const VPath& path, VShell* shell,
                                          VAssistantEntries* list);
VAssistantEntries* AddEnumReferenceTypes(const VString& type, const VPath& path, VShell* shell,
                                         VAssistantEntries* list);
VAssistantEntries* AddSetReferenceTypes(const VString& type, const VPath& path, VShell* shell,
                                        VAssistantEntries* list);
