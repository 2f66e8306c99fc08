/*
 * Answers a trigger character in the code editor with a list of choices. Most providers lay a
 * VCodeScope over the whole text, ask it for the type or name at the cursor, and turn the answer
 * into entries from a built-in table, from entities of the model or from another provider. The one
 * for types looks only at the word in front of the cursor. A provider that finds nothing to
 * complete returns null before it makes a list; one that fills its own list hands it over through
 * VProviderList::Release at the end.
 */
#include "assistants/ScopeCompletion.h"

#include <algorithm>
#include <memory>

#include "assistants/CodeTables.h"
#include "assistants/MemberProviders.h"
#include "assistants/ModelWalks.h"
#include "assistants/TypeProviders.h"
#include "assistants/VProviderList.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VCodeScope.h"

namespace {

struct VBuiltInTable {
  const char16_t* type;
  void (*add)(VAssistantEntries*);
};

// Rows may share a function: the four signed integer widths all lead to AddIntegerMembers. The
// name must equal the operand's type text as a whole.
const VBuiltInTable kBuiltInTables[] = {
    {u"string", AddStringMembers}, {u"char", AddCharMembers},   {u"int8", AddIntegerMembers},
    {u"int16", AddIntegerMembers}, {u"int32", AddIntegerMembers}, {u"int64", AddIntegerMembers},
    {u"float", AddFloatMembers},   {u"point", AddPointMembers},  {u"rect", AddRectMembers},
    {u"color", AddColorMembers},   {u"styles", AddStylesMembers}, {u"array", AddArrayMembers},
};

// Null without a storage, and also when the tag at the path is not an entity, because the
// dynamic_cast refuses it.
VEntity* FindEntity(VStorage* storage, const VString& path) {
  return storage ? dynamic_cast<VEntity*>(storage->FindTag(VPath(path))) : nullptr;
}

// The prefix goes into the Code only, so the shown Name stays plain: with the prefix " " an item a
// has the Name "a" and the Code " a".
void AddItems(VTag* owner, VAssistantEntries* list, const VString& prefix) {
  for (VEntity* item = VEntity::FindNext(owner, IdENUI, nullptr); item; item = VEntity::FindNext(owner, IdENUI, item))
    list->Add(std::make_unique<VAssistantEntry>(item->GetName(), prefix + item->GetName(), GetEntityIdText(item),
                                                VString::Empty, VString::Empty, VString::Empty));
}

// The keyword ends just in front of the position and starts a word.
bool KeywordBefore(const VString& text, int position, std::u16string_view keyword) {
  // With "x = new " and the position 7, length is 3 and first is 4; the character at 3 is a blank
  // and the three from 4 match. In "renew " the "e" in front of "new" is an identifier character,
  // so the keyword is refused.
  const int length = static_cast<int>(keyword.size());
  const int first = position - length;
  return first >= 0 && !IsIdentChar(text[first - 1]) && text.View().substr(first, keyword.size()) == keyword;
}

// The code scope of the member at the path, over the text.
std::unique_ptr<VCodeScope> MakeCodeScope(const VString& text, VStorage* storage, const VPath& path) {
  VPath classPath;
  VString member;
  SplitMemberPath(path, classPath, member);
  return std::make_unique<VCodeScope>(text, storage, classPath, member);
}

}  // namespace

bool IsIdentChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

void AddEnumItems(VTag* enumeration, VAssistantEntries* list) { AddItems(enumeration, list, VString::Empty); }

void AddSetItems(VTag* set, VAssistantEntries* list) { AddItems(set, list, u" "); }

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantMembersProvider) {
  VStorage* storage = ShellStorage(shell);
  std::unique_ptr<VCodeScope> scope = MakeCodeScope(text, storage, path);
  const int position = cursor.GetPosition();
  const VString type = scope->GetOperandType(position);
  if (type.Length() == 0) return nullptr;
  VProviderList entries(list);
  const auto* table = std::find_if(std::begin(kBuiltInTables), std::end(kBuiltInTables),
                                   [&](const VBuiltInTable& row) { return type == VString(row.type); });
  // The table is searched before the model, so a built-in name never reaches the entity lookup
  // below.
  if (table != std::end(kBuiltInTables)) {
    table->add(entries.Get());
    return entries.Release();
  }
  VEntity* entity = FindEntity(storage, type);
  switch (entity ? entity->GetEntityID() : 0) {
    case IdENUM:
      // Only the enumeration's own name lists items, not a value of it.
      if (scope->GetScopedNameBeforeDot(position) == type) AddEnumItems(entity, entries.Get());
      break;
    case IdCLAS:
    case IdVCLA: AddClassMembers(entity, storage, ShellProfile(shell), entries.Get()); break;
    case IdSET:
      // The reverse of the enumeration case: behind the set's own name the list stays empty,
      // behind a value of the set it gets the members.
      if (scope->GetScopedNameBeforeDot(position) != type) AddSetValueMembers(entries.Get());
      break;
    default: break;
  }
  return entries.Release();
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantSetMembersProvider) {
  VStorage* storage = ShellStorage(shell);
  // The temporary scope lives until the end of this statement, so it still exists while FindEntity
  // looks the type up.
  VEntity* set = FindEntity(storage, MakeCodeScope(text, storage, path)->GetSetLiteralType(cursor.GetPosition()));
  if (!set || set->GetEntityID() != IdSET) return nullptr;
  VProviderList entries(list);
  AddSetItems(set, entries.Get());
  return entries.Release();
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantTypesProvider) {
  if (path.Scope(2).Length() == 0) return nullptr;
  // KeywordBefore takes a substring that starts at most at this position, and substr throws for a
  // start beyond the text. A cursor at 12 in a text of 10 characters counts as 10.
  const int position = std::clamp(cursor.GetPosition(), 0, text.Length());
  // Type text and path go in empty because the class and type providers ignore them.
  if (KeywordBefore(text, position, u"new")) return AssistantClassProvider(VString::Empty, VPath(), shell, list);
  if (KeywordBefore(text, position, u"var") || KeywordBefore(text, position, u"array"))
    return AssistantTypeProvider(VString::Empty, VPath(), shell, list);
  return nullptr;
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantUnitMembersProvider) {
  (void)path;
  // This scope gets neither class path nor member, unlike one from MakeCodeScope. The unit's name
  // then travels in the type argument of the next provider.
  const VString unit = VCodeScope(text, ShellStorage(shell), VPath(), VString()).GetUnitBeforeScope(cursor.GetPosition());
  if (unit.Length() == 0) return nullptr;
  return AssistantUnitMembersProvider(unit, VPath(), shell, list);
}
