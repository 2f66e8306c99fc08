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
