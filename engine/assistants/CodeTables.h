#pragma once

class VAssistantEntries;

// The fixed vocabulary of code completion. Each adds its rows to the list,
// which refuses (VList::VDuplicateError) a row equal to one it holds.

// 42 statement skeletons with placeholder words; no kind, no type.
void AddStatementTemplates(VAssistantEntries* list);
// 24 math functions as calls, kind "method".
void AddMathFunctions(VAssistantEntries* list);
// 22 value constructors, string conversions and special floats, kind "method".
void AddInstantConstructors(VAssistantEntries* list);
// The 22 data type names, then their 22 "^" references; no kind.
void AddTypeNames(VAssistantEntries* list);

// The members of the built-in types offered behind a dot; "method" rows
// carry their parameter names in the code, no row has a type.
void AddStringMembers(VAssistantEntries* list);
void AddCharMembers(VAssistantEntries* list);
// One table for int8, int16, int32 and int64; the unsigned types have none.
void AddIntegerMembers(VAssistantEntries* list);
void AddFloatMembers(VAssistantEntries* list);
void AddPointMembers(VAssistantEntries* list);
void AddRectMembers(VAssistantEntries* list);
void AddColorMembers(VAssistantEntries* list);
void AddStylesMembers(VAssistantEntries* list);
void AddArrayMembers(VAssistantEntries* list);
// The members of a value of a set type.
void AddSetValueMembers(VAssistantEntries* list);
