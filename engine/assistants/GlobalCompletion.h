#pragma once

#include "assistants/VAssistantEntries.h"

class VEntity;
class VStorage;

// Declares an exported completion provider (the VScopeAssistantProvider
// signature).
#define V_SCOPE_ASSISTANT_PROVIDER(Name)                                                                   \
  extern "C" VAssistantEntries* Name(const VString& text, const VStringCursor& cursor, const VPath& path, \
                                     VShell* shell, VAssistantEntries* list)

// Everything that may begin an expression or statement in the member at the
// path: the class's members, the member's parameters and inherited call,
// the global members, languages, styles, preprocessor words, built-in
// functions, type names and statement templates. Never null.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantGlobalProvider);
// The preprocessor's macros and directives ("$" shown, inserted without),
// and the selected profile's macros. Null when the character at the cursor
// ends a run of equal characters of even length (a "$" typed behind "$").
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantPreprocessorProvider);

// The members of the class's view for the profile as code: methods as calls,
// arrays with "[]"; constructor, destructor and internal members left out.
void AddClassMembers(VEntity* cls, VStorage* storage, const VString& profile, VAssistantEntries* list);
// The parameters of the class's member of that name ("value" of an onset,
// "sender" of a slot) and, when it overrides one, the inherited call.
void AddParametersAndSuper(VEntity* cls, VStorage* storage, const VString& profile, const VString& member,
                           VAssistantEntries* list);
// The project's languages and styles whose name the list does not hold yet.
void AddLanguagesAndStyles(VStorage* storage, VAssistantEntries* list);
