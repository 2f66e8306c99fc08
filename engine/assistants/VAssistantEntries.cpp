/*
 * Implements the rows and lists that providers return, the holder that providers fill them
 * through, and the key for choosing a provider by type. A VAssistantEntries owns its entries: it
 * takes them from a unique_ptr, copies them one by one when it is copied, and deletes them at its
 * end. VProviderList wraps either the caller's list or a new one, and gives up ownership only in
 * Release. GetProviderType stands apart from the lists and reads only the type text and the
 * shell's storage.
 */
#include "assistants/VAssistantEntries.h"

#include "assistants/AssistantLookups.h"
#include "assistants/VProviderList.h"
#include "model/VEntity.h"
#include "shells/VShell.h"

VAssistantEntry::VAssistantEntry(const VString& name, const VString& code, const VString& kind, const VString& type,
                                 const VString& note, const VString& description, const VString& preview)
    : Name(name), Code(code), Kind(kind), Type(type), Note(note), Description(description), Preview(preview) {}

VAssistantEntry::VAssistantEntry(const VString& name, const VString& code, const VString& kind, const VString& type,
                                 const VString& note, const VString& description)
    : VAssistantEntry(name, code, kind, type, note, description, description) {}

VAssistantEntry::VAssistantEntry(const VAssistantEntry& other)
    : VItem(other),
      Name(other.Name),
      Code(other.Code),
      Kind(other.Kind),
      Type(other.Type),
      Note(other.Note),
      Description(other.Description),
      Preview(other.Preview) {}

// The VItem part is left alone, so the entry keeps its place in a list even when Name, Kind or
// Type, which Compare sorts by, change. A new field must be added here and in the copy
// constructor.
VAssistantEntry& VAssistantEntry::operator=(const VAssistantEntry& other) {
  Name = other.Name;
  Code = other.Code;
  Kind = other.Kind;
  Type = other.Type;
  Note = other.Note;
  Description = other.Description;
  Preview = other.Preview;
  return *this;
}

// The base starts empty instead of being copied; CopyEntries then adds a fresh entry for each one,
// so both lists can delete their own.
VAssistantEntries::VAssistantEntries(const VAssistantEntries& other)
    : VList(0), Prefix(other.Prefix), Suffix(other.Suffix), EmptyChoice(other.EmptyChoice) {
  CopyEntries(other);
}

VAssistantEntries& VAssistantEntries::operator=(const VAssistantEntries& other) {
  // Without this test an assignment to itself would delete the entries before they could be
  // copied.
  if (this == &other) return *this;
  DeleteAll();
  Prefix = other.Prefix;
  Suffix = other.Suffix;
  EmptyChoice = other.EmptyChoice;
  CopyEntries(other);
  return *this;
}

VAssistantEntries::~VAssistantEntries() { DeleteAll(); }

void VAssistantEntries::CopyEntries(const VAssistantEntries& other) {
  for (int i = 0; i < other.GetCount(); ++i)
    if (VAssistantEntry* entry = other.At(i)) Add(std::make_unique<VAssistantEntry>(*entry));
}

int VAssistantEntries::Add(std::unique_ptr<VAssistantEntry> entry) {
  int index = VList::Add(entry.get());
  // Given up only after VList::Add has returned; until then the unique_ptr still deletes the entry
  // if Add throws.
  entry.release();
  return index;
}

VAssistantEntry* VAssistantEntries::At(int index) const { return dynamic_cast<VAssistantEntry*>(VList::At(index)); }

// The trimming lets a set item written as " a" be found by "a". The result is an index, or -1 when
// no Code matches.
int VAssistantEntries::FindCode(const VString& code) const {
  VString wanted = code.Trim();
  for (int i = 0; i < GetCount(); ++i) {
    VAssistantEntry* entry = At(i);
    if (entry && entry->Code.Trim() == wanted) return i;
  }
  return -1;
}

int VAssistantEntries::IndexOf(const VString& name) const {
  for (int i = 0; i < GetCount(); ++i) {
    VAssistantEntry* entry = At(i);
    if (entry && entry->Name == name) return i;
  }
  return -1;
}

// Code, Note, Description and Preview take no part, so two entries that differ only in those
// compare as equal.
int VAssistantEntries::Compare(const VItem* a, const VItem* b) const {
  const auto* x = static_cast<const VAssistantEntry*>(a);
  const auto* y = static_cast<const VAssistantEntry*>(b);
  bool xRef = x->Name[0] == u'^' && x->Name.Length() > 0;
  bool yRef = y->Name[0] == u'^' && y->Name.Length() > 0;
  if (xRef != yRef) return xRef ? -1 : 1;
  if (int c = x->Kind.Compare(y->Kind)) return c;
  if (int c = x->Type.Compare(y->Type)) return c;
  return x->Name.Compare(y->Name);
}

// owned_ is declared before list_ and thus set first, which the read of owned_.get() relies on.
// The header texts are used only for a new list; a given one keeps its own.
VProviderList::VProviderList(VAssistantEntries* given, const VString& prefix, const VString& suffix,
                             const VString& emptyChoice)
    : owned_(given ? nullptr : new VAssistantEntries(prefix, suffix, emptyChoice)), list_(given ? given : owned_.get()) {}

int VProviderList::Add(const VString& word) { return Add(word, word); }

int VProviderList::Add(const VString& name, const VString& code, const VString& kind, const VString& type,
                       const VString& description, const VString& preview) {
  return list_->Add(std::make_unique<VAssistantEntry>(name, code, kind, type, VString::Empty, description, preview));
}

VAssistantEntries* VProviderList::Release() {
  // Does nothing when the list was the caller's, since owned_ is null then. list_ is valid in both
  // cases.
  owned_.release();
  return list_;
}

namespace {

constexpr char16_t kReference = u'^';
constexpr char16_t kConstValue = u'\u00A7';

const VString kObject(u"object");
const VString kEnum(u"enum");
const VString kSet(u"set");

}  // namespace

// Splits off a leading mark, replaces the path of a class, enumeration or set by its kind, and
// puts the mark back. For a class, "^Core::Root" becomes "^object"; "§int8" stays as it is.
VString GetProviderType(VShell* shell, const VString& type) {
  VString key = type.Trim();
  char16_t mark = key[0];
  // The mark has to go before the lookup, because the path of an entity does not contain it.
  if (mark == kReference || mark == kConstValue)
    key = key.Remove(0, 1);
  else
    mark = 0;
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  if (VEntity* entity = storage ? GetEntityAtPath(storage, key) : nullptr) {
    switch (entity->GetEntityID()) {
      case IdCLAS: key = kObject; break;
      case IdENUM: key = kEnum; break;
      case IdSET: key = kSet; break;
      default: break;
    }
  }
  if (mark == kReference) {
    // Compares the text and not the entity found, so a type written as "^object" is kept too.
    // "^int8" is reduced to "^".
    if (!(key == kObject || key == kEnum || key == kSet)) key = VString::Empty;
    return VString(kReference, 1) + key;
  }
  if (mark == kConstValue) return VString(kConstValue, 1) + key;
  return key;
}

// A list that is passed in is left untouched and remains the caller's, although the result is
// null.
V_ASSISTANT_PROVIDER(AssistantEmptyProvider) {
  (void)type, (void)path, (void)shell, (void)list;
  return nullptr;
}
