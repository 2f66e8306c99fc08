/*
 * Gathers what may be typed at the cursor in a member's code into one completion list. The global
 * provider splits the path into class and member and then runs its sources in turn, from the
 * class's own members to the fixed tables. All steps but the one for languages and styles fill a
 * list of their own first, which is merged row by row, so of two equal rows the earlier source's
 * stays. Class and member lookups go through a view made for the selected profile, which lives
 * only as long as the function that made it.
 */
#include "assistants/GlobalCompletion.h"

#include <algorithm>
#include <memory>

#include "assistants/CodeTables.h"
#include "assistants/MemberProviders.h"
#include "assistants/ModelWalks.h"
#include "assistants/VProviderList.h"
#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VShell.h"

namespace {

const VString kMacro(u"macro");
const VString kArg(u"arg");
const VString kMethod(u"method");
const VString kDollar(u"$");

// Kept without the "$", which is put before the shown name only: time is listed as $time and
// inserted as time.
const char16_t* const kBuiltInMacros[] = {u"time",        u"line",         u"path",
                                          u"version",     u"profile",      u"platform",
                                          u"prototyper",  u"composer",     u"ScreenSize",
                                          u"ScreenOrientation", u"ApplicationClass", u"ApplicationTitle",
                                          u"ApplicationName"};
const char16_t* const kDirectives[] = {u"if", u"else", u"endif", u"elseif", u"warning", u"error"};

void AddCode(VAssistantEntries* list, const VString& name, const VString& kind, const VString& type = VString::Empty) {
  list->Add(std::make_unique<VAssistantEntry>(name, name, kind, type, VString::Empty, VString::Empty));
}

// "Name( aA, aB )", or "Name()" without parameters.
VString CallText(const VString& name, const VEntity* method) {
  // Holds the parameter list without its closing bracket: for aX and aY it grows from empty to "(
  // aX" and then to "( aX, aY". Being empty marks both the first parameter and, at the end, a
  // method that has none.
  VString arguments;
  for (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(method, IdARGU, argument)) {
    arguments += arguments.Length() ? u", " : u"( ";
    arguments += argument->GetName();
  }
  return arguments.Length() ? name + arguments + u" )" : name + u"()";
}

// Moves what the step adds into the list, passing over rows equal to one
// the list holds already (a method float_nan() of the class meets the
// built-in one): the request keeps its list.
template <typename F>
void AddSkippingEqual(VAssistantEntries* list, F&& step) {
  // The step fills a list of its own, so a clash with the target can't break it off halfway and
  // lose the rows behind the clash. A step must not add equal rows itself, as that exception would
  // arise outside the try.
  VAssistantEntries rows;
  step(&rows);
  for (int i = 0; i < rows.GetCount(); ++i) {
    try {
      list->Add(std::make_unique<VAssistantEntry>(*rows.At(i)));
    } catch (const VList::VDuplicateError&) {
    }
  }
}

// The character at the position; 0 outside the text.
char16_t CharAt(const VString& text, int position) {
  return position >= 0 && position < text.Length() ? text[position] : 0;
}

// The run of equal characters that ends at the cursor has an odd length.
bool PassesGuard(const VString& text, const VStringCursor& cursor) {
  // Needed for a cursor beyond the end: CharAt gives 0 for both neighbours there, and they would
  // count as a run.
  int position = std::clamp(cursor.GetPosition(), 0, text.Length());
  int steps = 0;
  while (position > 0 && CharAt(text, position - 1) == CharAt(text, position)) {
    --position;
    ++steps;
  }
  // steps is the run's length less one. In "a$" with the cursor at 1 nothing matches, steps is 0
  // and the guard passes; in "a$$" with the cursor at 2 steps is 1 and it fails.
  return steps % 2 == 0;
}

}  // namespace

void AddClassMembers(VEntity* cls, VStorage* storage, const VString& profile, VAssistantEntries* list) {
  // Has to outlive the loop, which walks the view's members and not those of cls.
  std::unique_ptr<VClass> view = MakeClassView(storage, cls, profile);
  for (VEntity* member = VEntity::FindNext(view.get(), 0, nullptr); member;
       member = VEntity::FindNext(view.get(), 0, member)) {
    if (member->GetMemberFlags() & VClass::mdInternal) continue;
    const VString& name = member->GetName();
    switch (member->GetEntityID()) {
      case IdMETH:
        if (!IsLifeCycleName(name)) AddCode(list, CallText(name, member), kMethod);
        break;
      case IdPROP:
      case IdVARI:
      case IdOBJE: AddCode(list, name, GetEntityIdText(member), GetDataTypeText(member)); break;
      case IdARRA: AddCode(list, name + u"[]", GetEntityIdText(member), GetDataTypeText(member)); break;
      case IdSLOT: AddCode(list, name, GetEntityIdText(member)); break;
      default: break;
    }
  }
}

void AddParametersAndSuper(VEntity* cls, VStorage* storage, const VString& profile, const VString& name,
                           VAssistantEntries* list) {
  std::unique_ptr<VClass> view = MakeClassView(storage, cls, profile);
  // The cast gives null both for an unknown name and for a tag that is no entity; nothing is added
  // then.
  auto* member = dynamic_cast<VEntity*>(view->Find(name));
  if (!member) return;
  bool overridden = member->GetMemberFlags() & VClass::mdOverriden;
  switch (member->GetEntityID()) {
    case IdMETH:
      for (VEntity* argument = VEntity::FindNext(member, IdARGU, nullptr); argument;
           argument = VEntity::FindNext(member, IdARGU, argument))
        AddCode(list, argument->GetName(), kArg);
      // The inherited call repeats the method's own parameters: with aX and aY it reads super( aX,
      // aY ).
      if (overridden && !IsLifeCycleName(name)) AddCode(list, CallText(u"super", member), kMethod);
      break;
    case IdONGE:
      if (overridden) AddCode(list, u"super()", GetEntityIdText(member));
      break;
    case IdONSE:
      if (overridden) AddCode(list, u"super( value )", GetEntityIdText(member));
      AddCode(list, u"value", kArg);
      break;
    case IdSLOT:
      if (overridden) AddCode(list, u"super( sender )", GetEntityIdText(member));
      AddCode(list, u"sender", kArg);
      break;
    default: break;
  }
}

// Checks the names itself, because the global provider calls it directly on the shared list, where
// class or global members may already hold them. The storage must not be null.
void AddLanguagesAndStyles(VStorage* storage, VAssistantEntries* list) {
  static const int ids[] = {IdLANG, IdSTYL, 0};
  VTag* root = storage->GetTree();
  for (VEntity* entity = VEntity::FindNext(root, ids, nullptr); entity; entity = VEntity::FindNext(root, ids, entity))
    if (list->IndexOf(entity->GetName()) < 0) AddCode(list, entity->GetName(), GetEntityIdText(entity));
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantPreprocessorProvider) {
  (void)path;
  // Comes before the list is touched, so a refusal leaves the caller's rows as they were.
  if (!PassesGuard(text, cursor)) return nullptr;
  VProviderList entries(list);
  for (const char16_t* macro : kBuiltInMacros)
    entries.Add(kDollar + macro, VString(macro), kMacro);
  for (const char16_t* directive : kDirectives) entries.Add(kDollar + directive, VString(directive));
  VStorage* storage = ShellStorage(shell);
  auto* profile = storage ? dynamic_cast<VEntity*>(storage->FindTag(VPath(ShellProfile(shell)))) : nullptr;
  // Without a storage, or when the selected path leads to something other than a profile, only the
  // built-in words are returned.
  if (profile && profile->GetEntityID() == IdPROF) {
    for (VEntity* macro = VEntity::FindNext(profile, IdMACR, nullptr); macro;
         macro = VEntity::FindNext(profile, IdMACR, macro)) {
      VString name = kDollar + macro->GetName();
      // A profile macro named like a built-in one is passed over, so the built-in row stays.
      if (entries->IndexOf(name) < 0) entries.Add(name, macro->GetName(), kMacro);
    }
  }
  return entries.Release();
}

V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantGlobalProvider) {
  VStorage* storage = ShellStorage(shell);
  VProviderList entries(list);
  VAssistantEntries* target = entries.Get();
  // Without a project the list gets no rows at all, not even the fixed tables.
  if (!storage) return entries.Release();
  VPath classPath;
  VString member;
  SplitMemberPath(path, classPath, member);
  auto* cls = dynamic_cast<VEntity*>(storage->FindTag(classPath));
  // When the path leads to no class, only the class steps fall away; the other sources still run.
  if (cls && (cls->GetEntityID() == IdCLAS || cls->GetEntityID() == IdVCLA)) {
    const VString profile = ShellProfile(shell);
    AddSkippingEqual(target, [&](VAssistantEntries* rows) { AddClassMembers(cls, storage, profile, rows); });
    if (member.Length() > 0)
      AddSkippingEqual(target,
                       [&](VAssistantEntries* rows) { AddParametersAndSuper(cls, storage, profile, member, rows); });
  }
  AddSkippingEqual(target, [&](VAssistantEntries* rows) {
    AssistantGlobalMembersProvider(VString::Empty, VPath(), shell, rows);
  });
  AddLanguagesAndStyles(storage, target);
  // A null from the guard just leaves rows empty here, and the request goes on.
  AddSkippingEqual(target, [&](VAssistantEntries* rows) {
    ScopeAssistantPreprocessorProvider(text, cursor, path, shell, rows);
  });
  AddSkippingEqual(target, AddMathFunctions);
  AddSkippingEqual(target, AddInstantConstructors);
  AddSkippingEqual(target, AddTypeNames);
  AddSkippingEqual(target, AddStatementTemplates);
  return entries.Release();
}
