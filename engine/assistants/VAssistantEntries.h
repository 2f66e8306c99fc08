#pragma once

#include <memory>

#include "foundation/VList.h"
#include "foundation/VString.h"
#include "model/VPath.h"

class VShell;

// One row of an assistant's list: what is shown, what is written when the
// row is chosen, and what the row's icon, second line and preview are made of.
class VAssistantEntry : public VItem {
public:
  VAssistantEntry(const VString& name, const VString& code, const VString& kind, const VString& type,
                  const VString& note, const VString& description, const VString& preview);
  // The preview shows the description (a colour constant's literal is both).
  VAssistantEntry(const VString& name, const VString& code, const VString& kind, const VString& type,
                  const VString& note, const VString& description);
  // A copy starts outside any list; an assigned entry stays where it was.
  VAssistantEntry(const VAssistantEntry& other);
  VAssistantEntry& operator=(const VAssistantEntry& other);
  ~VAssistantEntry() override = default;

  VString Name;
  VString Code;
  VString Kind;
  VString Type;
  VString Note;
  VString Description;
  VString Preview;
};

// The list an assistant returns. It refuses duplicates, keeps its entries
// sorted (names beginning with "^" last, the rest by kind, type and name)
// and owns them. The header texts serve lists that take several choices.
class VAssistantEntries : public VList {
public:
  VAssistantEntries() : VList(0) {}
  VAssistantEntries(const VString& prefix, const VString& suffix, const VString& emptyChoice)
      : VList(0), Prefix(prefix), Suffix(suffix), EmptyChoice(emptyChoice) {}
  // Copies the header texts and copies of the entries: no entry is ever
  // held by two lists.
  VAssistantEntries(const VAssistantEntries& other);
  VAssistantEntries& operator=(const VAssistantEntries& other);
  // Deletes the entries still in the list.
  ~VAssistantEntries() override;

  using VList::Add;
  // Adds the entry or, when Add throws, deletes it before the exception
  // goes on.
  int Add(std::unique_ptr<VAssistantEntry> entry);
  // Null when the item there is no entry; VList::VInvalidIndex outside.
  VAssistantEntry* At(int index) const;
  // The first entry whose Code equals the text, both without any blank.
  int FindCode(const VString& code) const;
  // The first entry whose Name equals the text exactly.
  int IndexOf(const VString& name) const;
  using VList::IndexOf;

  VString Prefix;
  VString Suffix;
  VString EmptyChoice;

protected:
  int Compare(const VItem* a, const VItem* b) const override;

private:
  void CopyEntries(const VAssistantEntries& other);
};

// A value provider of the inspector: the row's type text, the scope path of
// the inspector's shell, the shell and a list or null. With a list it adds to
// that list and returns it; without one it returns a new list that the
// caller owns (or null to offer nothing).
using VAssistantProvider = VAssistantEntries* (*)(const VString& type, const VPath& path, VShell* shell,
                                                  VAssistantEntries* list);

// A completion provider of the code editor: the whole text, the cursor at the
// trigger character, the scope path and shell of the edited member and a
// list or null; the same ownership as above.
using VScopeAssistantProvider = VAssistantEntries* (*)(const VString& text, const VStringCursor& cursor,
                                                       const VPath& path, VShell* shell, VAssistantEntries* list);

// The key under which the studio finds the value provider of a row's type:
// "object", "enum" or "set" for a class, enumeration or set of the project,
// else the type itself; a reference keeps only those three kinds behind its
// "^", and a constant's own value keeps its "§" in front.
VString GetProviderType(VShell* shell, const VString& type);

// Declares an exported value provider (the VAssistantProvider signature).
#define V_ASSISTANT_PROVIDER(Name) \
  extern "C" VAssistantEntries* Name(const VString& type, const VPath& path, VShell* shell, VAssistantEntries* list)

// The provider of rows that have a value assistant but no list of choices.
V_ASSISTANT_PROVIDER(AssistantEmptyProvider);
