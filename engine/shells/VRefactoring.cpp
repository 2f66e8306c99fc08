/*
 * Adapts the names that attributes, values and code bodies hold when an entity is renamed, and
 * rewrites names for moves, pastes and kept values. A rename puts a VWalk in walk_, dispatches on
 * the entity's kind to a walk over units, classes and members, and passes the texts it meets to
 * RewriteText, where a predicate judges each occurrence. Tags that bear the name themselves go
 * through RenameTag. Both leave notes, which run_ carries to the next run so that it can restore
 * exact texts. Several walks dereference walk_ unchecked, so it must be set before Dispatch;
 * RenameRefusal sets it for the same walk run dry.
 */
#include "shells/VRefactoring.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VCodeScope.h"
#include "shells/VCore.h"
#include "shells/VSetShell.h"
#include "shells/VShell.h"

namespace {

const VString MsgOneReference = u"1 reference to the %0 '%1' has been adapted to its new name '%2'.";
// Takes the count as its first argument, so kind, old name and new name sit one place later than
// in MsgOneReference.
const VString MsgReferences = u"%0 references to the %1 '%2' have been adapted to its new name '%3'.";
const VString TextTrue = u"true";
const VString Scope2 = u"::";

// A null tag, or one that is no entity, gives false. Callers count on this and pass the result of
// a failed lookup straight in.
bool IsKind(const VTag* tag, int kind) {
  auto* entity = dynamic_cast<const VEntity*>(tag);
  return entity && entity->GetEntityID() == kind;
}

bool IsClassKind(const VTag* tag) { return IsKind(tag, IdCLAS) || IsKind(tag, IdVCLA); }

// Reads the flags at once, so the entity must not be null.
bool IsInheritedRedefinition(const VEntity* entity) { return entity->GetMemberFlags() & VEntity::Inherited; }

// A text of the refactoring: marked modified, and a body translated again.
void WriteText(VTag* tag, const VString& text) {
  VRefactoring::SetTagText(tag, text);
  // A plain attribute or value has no such number; for a body the count goes up with each text
  // written, also when an earlier text is put back.
  if (auto* logic = dynamic_cast<VLogic*>(tag)) logic->SetNumber(logic->GetNumber() + 1);
  tag->AddModified();
}

// Null also when the child of that name is something other than an entity, such as an attribute or
// a value.
VEntity* ChildEntity(const VTag* owner, const VString& name) { return dynamic_cast<VEntity*>(owner->Find(name)); }

// Looks at direct children alone and goes by serial, which still finds an entity after its name
// has changed.
VEntity* ChildOfSerial(const VTag* owner, uint64_t serial) {
  for (VTag* child = owner->GetFirst(); child; child = child->GetNext())
    if (auto* entity = dynamic_cast<VEntity*>(child); entity && entity->GetSerial() == serial) return entity;
  return nullptr;
}

// Must list the same kinds as the unit member cases in Dispatch: CapturePattern and RenameRefusal
// ask here, and a kind known to one place alone would be renamed without its capture check.
bool IsUnitMemberKind(int kind) {
  switch (kind) {
    case IdAUOB: case IdCLAS: case IdCONS: case IdENUM: case IdRESO: case IdSET:
    case IdVAUO: case IdVCLA: case IdVCON: case IdVRES:
      return true;
    default:
      return false;
  }
}

// The serial of the entity that holds the tag; 0 for a tag below no entity.
uint64_t OwnerSerial(const VTag* tag) {
  // Asks the direct owner and climbs no further: a tag whose owner is no entity gets 0 even if an
  // entity stands higher up.
  auto* owner = dynamic_cast<const VEntity*>(tag->GetOwner());
  return owner ? owner->GetSerial() : 0;
}

// Where a note finds a tag again: presets and resource items are made anew
// whenever their member is written, so they go by the member that holds
// them and their own name.
struct NoteKey {
  // The key starts as the direct owner's serial with an empty prefix. For a value Default in a
  // preset Size of an object with serial 12 it becomes owner 12 and prefix "Size.", so the note is
  // filed under "Size.Default".
  explicit NoteKey(const VTag* tag) : owner(OwnerSerial(tag)) {
    auto* entity = dynamic_cast<const VEntity*>(tag->GetOwner());
    // Other tags keep the plain key, since their owner's serial is enough to find them again.
    if (!entity || (entity->GetEntityID() != IdOBJP && entity->GetEntityID() != IdRESI)) return;
    if (auto* holder = dynamic_cast<const VEntity*>(entity->GetOwner())) {
      owner = holder->GetSerial();
      prefix = entity->GetName() + u".";
    }
  }
  uint64_t owner;
  VString prefix;
};

}  // namespace

// Filled with the arguments of the run that reports it: %1 is the name that run takes away and %3
// the one it gives, which on a run back is the name the text had at first.
const VString VRefactoring::MsgReferenceLost =
    u"A reference to the %0 '%1' in '%2' could not be adapted back to its old name '%3': the member holding it has "
    u"been removed meanwhile. Should it come back, it refers to '%1'.";
// %0 is the capture pattern, so for a unit it ends in "::" and stands for whatever would be named
// inside that unit; %1 is the place WhereOf gives.
const VString VRefactoring::MsgCaptured =
    u"'%0' in '%1' names nothing now, and the rename would make it name the renamed member.";
// Names no place, because the value sits in an editor's step and not in a tag of the tree.
const VString VRefactoring::MsgCapturedKept =
    u"a value another editor's step writes back names '%0', which names nothing now, and the rename would make it "
    u"name the renamed member.";
const VString VRefactoring::MsgCapturedStep =
    u"a value another editor's step writes back names '%0', which came to name the renamed member by the rename "
    u"alone.";
const VString VRefactoring::MsgNameMadeSince =
    u"the name '%0' of '%1' was made after the rename by another editor, whose step refers to it by that name.";

// Tells whether an attribute's value is a reference that renames have to follow. An attribute
// missing here is left alone by NamesText, and so by moves as well.
bool VRefactoring::IsReferenceAttribute(const VString& name) {
  // Asked of every attribute of a project in a pass: by length first, where
  // most names have no candidate at all.
  auto is = [&name](const VString& attribute) { return name == attribute; };
  // Each case number must equal the length of the constants compared under it. A constant that
  // changes its length, or a new one, needs its case here, or it silently stops matching.
  switch (name.Length()) {
    case 4: return is(AttrType);
    case 5: return is(AttrClass);
    case 9: return is(AttrVariantOf);
    case 10: return is(AttrSuperClass) || is(AttrReturnType);
    case 12: return is(AttrConstantType);
    case 13: return is(AttrResourceClass);
    case 16: return is(AttrApplicationClass);
    default: return false;
  }
}

// Gives a key that outlives a rename of the unit: with unit Main of serial 42, "Main::Form" has
// its scope at 4 and becomes "#42" plus the last 6 characters, "#42::Form". A name without "::",
// or of an unknown unit, comes back unchanged.
VString VRefactoring::NameKey(VStorage* storage, const VString& name) {
  const int scope = name.Find(VPath::DoubleColon, 0);
  auto* unit = scope > 0 ? dynamic_cast<VUnitEntity*>(storage->FindTag(VPath(name.Left(scope)))) : nullptr;
  return unit ? VString::FromUtf8("#" + std::to_string(unit->GetSerial())) + name.Right(name.Length() - scope) : name;
}

// Null counts as kind 0 and gives true, so a value whose owner is no entity is treated as code.
// Values of resources, resource items and profiles are plain text that a rename must not touch.
bool VRefactoring::HoldsCode(const VEntity* entity) {
  const int kind = entity ? entity->GetEntityID() : 0;
  return kind != IdRESO && kind != IdVRES && kind != IdRESI && kind != IdPROF;
}

namespace {

enum class VTextKind : uint8_t { None, Attribute, Value, Logic };

// A node as a tag (null where it is none) and the kind of text it holds.
struct VTextOf {
  const VTag* tag;
  VTextKind kind;
};

// By the node's dynamic type: a pass over a whole project asks it of every
// node, where a chain of casts cost more than the rest of the pass. The
// classes most tags are of are told by their exact type, the others asked
// once per type.
VTextOf Classify(const VNode* node) {
  // The order runs from cheap to dear: exact type first, then the types this thread has met, then
  // the casts. All three must agree on a kind, so a new text class has to be added to the casts at
  // least.
  if (!node) return {nullptr, VTextKind::None};
  // Types are compared by the address of their type_info. Should one type have two such objects,
  // the shortcut misses and the casts below still give the right answer.
  const std::type_info* type = &typeid(*node);
  // Entities carry no text of their own; their texts hang below them as attributes, values and
  // bodies.
  if (type == &typeid(VEntity) || type == &typeid(VUnitEntity))
    return {static_cast<const VEntity*>(node), VTextKind::None};
  if (type == &typeid(VAttribute) || type == &typeid(VTypedAttribute))
    return {static_cast<const VAttribute*>(node), VTextKind::Attribute};
  if (type == &typeid(VValue)) return {static_cast<const VValue*>(node), VTextKind::Value};
  if (type == &typeid(VLogic)) return {static_cast<const VLogic*>(node), VTextKind::Logic};
  const auto* tag = dynamic_cast<const VTag*>(node);
  if (!tag) return {nullptr, VTextKind::None};
  struct Seen {
    const std::type_info* type;
    VTextKind kind;
  };
  // One table for each thread, so no lock is needed. The initial-exec model reads the thread's
  // storage at a fixed offset without a resolver call, at the price of static TLS space when the
  // code is loaded as a shared library.
  static thread_local Seen seen[32] __attribute__((tls_model("initial-exec")));
  static thread_local int count __attribute__((tls_model("initial-exec"))) = 0;
  for (int i = 0; i < count; ++i)
    if (seen[i].type == type) return {tag, seen[i].kind};
  const VTextKind kind = dynamic_cast<const VAttribute*>(tag) ? VTextKind::Attribute
                         : dynamic_cast<const VValue*>(tag)   ? VTextKind::Value
                         : dynamic_cast<const VLogic*>(tag)   ? VTextKind::Logic
                                                              : VTextKind::None;
  // With 32 types stored the table stops growing; further types are still classified correctly,
  // but by the casts on each call.
  if (count < 32) seen[count++] = {type, kind};
  return {tag, kind};
}

// An owner is mostly a plain entity.
const VEntity* AsEntity(const VTag* tag) {
  // The exact type test spares the cast in the common case; null and derived entities fall through
  // to it, and null stays null.
  if (tag && typeid(*tag) == typeid(VEntity)) return static_cast<const VEntity*>(tag);
  return dynamic_cast<const VEntity*>(tag);
}

// The text of a tag of that kind that holds names, or null.
const VString* NamesTextOfKind(const VTag* tag, VTextKind kind) {
  // The kind must come from Classify for this very tag, since the casts here are unchecked. The
  // pointer leads to the string the tag hands out by reference, so take a copy before the tag is
  // written.
  switch (kind) {
    case VTextKind::Attribute:
      return VRefactoring::IsReferenceAttribute(tag->GetName()) ? &static_cast<const VAttribute*>(tag)->GetValue()
                                                                 : nullptr;
    // Whether a value counts depends on its owner: the same text is code below a constant and
    // plain text below a resource item.
    case VTextKind::Value:
      return VRefactoring::HoldsCode(AsEntity(tag->GetOwner())) ? &static_cast<const VValue*>(tag)->GetValue()
                                                                 : nullptr;
    case VTextKind::Logic: return &static_cast<const VLogic*>(tag)->GetText();
    case VTextKind::None: break;
  }
  return nullptr;
}

}  // namespace

const VString* VRefactoring::NamesText(const VTag* tag) { return NamesTextOfKind(tag, Classify(tag).kind); }

// Answers both questions with one classification, for passes that meet each node of a project. The
// text pointer is written on every path and set to null for a node that is no tag or holds no
// names.
const VTag* VRefactoring::NamesTextOf(const VNode* node, const VString** text) {
  const VTextOf of = Classify(node);
  *text = of.tag ? NamesTextOfKind(of.tag, of.kind) : nullptr;
  return of.tag;
}

bool VRefactoring::HoldsNames(const VTag* tag) { return NamesText(tag) != nullptr; }

// Unlike NamesText this copies the text of any attribute or value, reference or not. For other
// tags it returns false and leaves the caller's string as it was.
bool VRefactoring::TagText(const VTag* tag, VString& text) {
  switch (Classify(tag).kind) {
    case VTextKind::Attribute: text = static_cast<const VAttribute*>(tag)->GetValue(); return true;
    case VTextKind::Value: text = static_cast<const VValue*>(tag)->GetValue(); return true;
    case VTextKind::Logic: text = static_cast<const VLogic*>(tag)->GetText(); return true;
    case VTextKind::None: break;
  }
  return false;
}

// Writes the text alone: marking the tag modified and raising a body's number are left to the
// caller, as WriteText does. A tag of none of the three kinds, or null, is ignored.
void VRefactoring::SetTagText(VTag* tag, const VString& text) {
  if (auto* attr = dynamic_cast<VAttribute*>(tag))
    attr->SetValue(text);
  else if (auto* value = dynamic_cast<VValue*>(tag))
    value->SetValue(text);
  else if (auto* logic = dynamic_cast<VLogic*>(tag))
    logic->SetText(text);
}

// --- Interface ---------------------------------------------------------------

int VRefactoringIfc::RefactorOnRename(const VString&, const VString&, int) { return 0; }
// The defaults report zero adapted references, so an implementation overrides just the events it
// handles.
int VRefactoringIfc::RefactorOnMove(const VPath&, const VPath&, int) { return 0; }
int VRefactoringIfc::RefactorOnRemove(const VString&, int) { return 0; }
// An empty string means there is no objection to the rename.
VString VRefactoringIfc::RenameRefusal(const VString&, const VString&, int) { return VString(); }

// --- Matching ----------------------------------------------------------------

int VRefactoring::IsIdentifierChar(char16_t c) {
  // ASCII letters, digits and the underscore; any other character, accented letters included, ends
  // an identifier.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

int VRefactoring::FindIdentifier(const VString& text, int start, const VString& name) {
  // An empty name would match at each position, so it is refused here along with a negative start.
  if (start < 0 || (name.Length() == 0)) return -1;
  // Finds whole identifiers: in "Count1 + Count" the name Count is found at 0, where the following
  // 1 rules it out, then at 9, where the text ends, and 9 is returned. The character before a hit
  // is checked even when the hit is at start, so a search begun inside a word finds no false
  // beginning.
  for (int at = text.Find(name, start); at >= 0; at = text.Find(name, at + 1)) {
    const int end = at + name.Length();
    if ((at == 0 || !IsIdentifierChar(text[at - 1])) && (end >= text.Length() || !IsIdentifierChar(text[end])))
      return at;
  }
  return -1;
}

VString VRefactoring::ReplaceIdentifier(const VString& text, int position, const VString& oldName,
                                        const VString& newName) {
  // The old name must stand at the position; this is not checked, and merely its length is used.
  return text.Remove(position, oldName.Length()).Insert(position, newName);
}

int VRefactoring::Refactor(VString& text, const VString& newName, const VString& oldName, Predicate predicate,
                           const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                           const VString& member) {
  int count = 0;
  // The predicate sees the text as rewritten so far, so the position and the text it is given
  // always belong together.
  for (int at = FindIdentifier(text, 0, oldName); at >= 0;) {
    if (predicate(text, at, oldName, scope, storage, profile, path, member)) {
      text = ReplaceIdentifier(text, at, oldName, newName);
      ++count;
      // Goes on behind the inserted name. Looking again from the same position would find the new
      // name where it equals the old one, and the loop would not end.
      at = FindIdentifier(text, at + newName.Length(), oldName);
    } else {
      at = FindIdentifier(text, at + 1, oldName);
    }
  }
  return count;
}

// --- Predicates --------------------------------------------------------------

int VRefactoring::IsArgument(const VString& text, int position, const VString&, const VString&, VStorage* storage,
                             const VString&, const VPath& path, const VString& member) {
  // The predicates share one signature so that walks can pass any of them along, and each ignores
  // the arguments it has no use for. They build a VCodeScope per occurrence because the text
  // changes between calls.
  VCodeScope code(text, storage, path, member);
  const int what = code.ClassifyIdentifier(position);
  // Takes an occurrence classed as a member too, where IsGlobal insists on ciOther: an argument
  // may bear the name of a member of its class.
  return what == VCodeScope::ciOther || what == VCodeScope::ciMember;
}

int VRefactoring::IsGlobal(const VString& text, int position, const VString&, const VString&, VStorage* storage,
                           const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciOther;
}

// The scope is not looked at, since a unit's name stands by itself; RenameUnitMember is given an
// empty one for units.
int VRefactoring::IsUnitName(const VString& text, int position, const VString&, const VString&, VStorage* storage,
                             const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciUnit;
}

int VRefactoring::IsUnitMember(const VString& text, int position, const VString&, const VString& scope,
                               VStorage* storage, const VString&, const VPath& path, const VString& member) {
  // The name must follow "::" and the unit before it must be the scope. In "Main::Form" the name
  // is at 6, so 5, the second colon, is where the search for the unit starts; "Other::Form" stays
  // as it is.
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciAfterScope &&
         code.GetUnitBeforeScope(position - 1) == scope;
}

int VRefactoring::IsEnumItem(const VString& text, int position, const VString&, const VString& scope,
                             VStorage* storage, const VString&, const VPath& path, const VString& member) {
  // The whole qualified name before the dot has to match: with scope "Main::Color" the Red in
  // "Main::Color.Red" counts, a Red of another enumeration does not.
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciAfterDot &&
         code.GetScopedNameBeforeDot(position - 1) == scope;
}

int VRefactoring::IsSetItem(const VString& text, int position, const VString&, const VString& scope,
                            VStorage* storage, const VString&, const VPath& path, const VString& member) {
  // A set item stands bare in its literal, without a type in front, so the type is worked out from
  // the literal around it and compared with the set's path.
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciOther && code.GetSetLiteralType(position - 1) == scope;
}

int VRefactoring::IsClassMember(const VString& text, int position, const VString&, const VString& scope,
                                VStorage* storage, const VString& profile, const VPath& path,
                                const VString& member) {
  // Two ways to name a member: behind a dot the class is the operand's type, while a bare name
  // belongs to the class at path, where the code stands. Either class must derive from the scope.
  // Without storage no class can be looked up and nothing matches.
  VCodeScope code(text, storage, path, member);
  const int what = code.ClassifyIdentifier(position);
  if (what == VCodeScope::ciAfterDot) {
    if (!storage) return 0;
    auto* cls = dynamic_cast<VEntity*>(storage->FindTag(VPath(code.GetOperandType(position - 1))));
    return IsKind(cls, IdCLAS) && DerivesFrom(cls, scope, storage, profile);
  }
  if (what == VCodeScope::ciOther || what == VCodeScope::ciMember) {
    if (!storage) return 0;
    auto* cls = dynamic_cast<VEntity*>(storage->FindTag(path));
    // Code may stand in a class variant as well as in a class, so both kinds pass here, whereas
    // the type of an operand has to be a class.
    return IsClassKind(cls) && DerivesFrom(cls, scope, storage, profile);
  }
  return 0;
}

int VRefactoring::DerivesFrom(VEntity* cls, const VPath& scope, VStorage* storage, const VString& profile) {
  // Passing a failed lookup is fine: no class derives from nothing.
  if (!cls || !storage) return 0;
  try {
    VClass view(storage, nullptr, profile, nullptr);
    return view.IsDerivedFrom(cls, scope);
  } catch (const VException&) {
    // A class whose ancestry can't be worked out counts as not derived, so one such class costs
    // its own references and does not stop the walk over the rest. Exceptions of other types pass
    // through.
    return 0;
  }
}

// --- One walk ----------------------------------------------------------------

struct VRefactoring::VWalk {
  VString newName;
  // Only the names the walk would change are looked for; nothing changes.
  bool dry = false;
  // The run the walk is, when a command runs it.
  const VRenameRun* last = nullptr;
  // One flag for each note of the last run, at the same index. It must be sized before the first
  // Find, which writes to it; what is still false after the walk belongs to tags the walk did not
  // meet.
  std::vector<bool> used;
  // Collected during the walk and handed to the run after it has ended, so an exception midway
  // leaves the run's former notes intact.
  std::vector<VRenameNote> notes;
  // A name the walk would change that another command made since.
  VString foreign;
  // The qualified name the rename gives (a unit's, ending in "::"), which a
  // text may hold already naming nothing: the rename would capture it.
  VString capture;
  // Entities the editors hold outside the tree. Their references are adapted too, since an undo
  // may bring them back.
  VKeptMembers kept;

  // Looks up what the last run did to a tag, and marks that note as met. The name flag keeps a
  // tag's own renaming apart from the rewriting of its text, as both may share owner and tag name.
  const VRenameNote* Find(uint64_t owner, const VString& tag, bool name) {
    if (!last) return nullptr;
    for (size_t i = 0; i < last->notes.size(); ++i) {
      const VRenameNote& note = last->notes[i];
      if (note.owner == owner && note.name == name && note.tag == tag) {
        used[i] = true;
        return &note;
      }
    }
    return nullptr;
  }
};

VStorage* VRefactoring::Storage() const { return shell_ ? shell_->GetStorage() : nullptr; }

VString VRefactoring::Profile() const { return shell_ ? shell_->GetProfile() : VString(); }

VKeptMembers VRefactoring::KeptMembers() const { return VCore::KeptMembers(shell_); }

// Calls f with each child of each unit and its path, first in the tree, then among the kept
// members. The next child is found from the present one, so f may change a child but must not
// remove it.
template <class F>
void VRefactoring::ForEachUnitChild(F f) {
  if (VStorage* storage = Storage())
    for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
         unit = VUnitEntity::FindNext(storage->GetTree(), unit))
      for (VEntity* child = VEntity::FindNext(unit, 0, nullptr); child; child = VEntity::FindNext(unit, 0, child))
        f(child, VPath(child->GetPath()));
  if (!walk_) return;
  // A member a unit's editor keeps, and the members of a unit the project's
  // editor keeps, under the paths they had.
  for (const VKeptMember& kept : walk_->kept) {
    // The owner's form tells the level: "Main" is a unit, so its member gets the path
    // "Main::Form". An owner holding a colon is a class, whose members ForEachMember visits
    // instead.
    if (kept.owner.Length() && kept.owner.Find(u':', 0) < 0) {
      f(kept.entity, VPath(kept.owner + Scope2 + kept.entity->GetName()));
    } else if (kept.owner.Length() == 0 && IsKind(kept.entity, IdUNIT)) {
      VEntity* unit = kept.entity;
      for (VEntity* child = VEntity::FindNext(unit, 0, nullptr); child; child = VEntity::FindNext(unit, 0, child))
        f(child, VPath(unit->GetName() + Scope2 + child->GetName()));
    }
  }
}

// The path must be the one ForEachUnitChild gave for this class, because kept members are matched
// to it by comparing it with their owner's path.
template <class F>
void VRefactoring::ForEachMember(VEntity* cls, const VPath& path, F f) {
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member))
    f(member);
  if (walk_)
    for (const VKeptMember& kept : walk_->kept)
      if (kept.owner == path) f(kept.entity);
}

// Builds a readable place from the tag upwards. The loop ends at the tag without an owner, so the
// root adds no step; a kept entity is such a top itself and is added by name, behind the path it
// used to have.
VString VRefactoring::WhereOf(const VTag* tag) const {
  std::vector<VString> steps;
  const VTag* top = tag;
  for (; top && top->GetOwner(); top = top->GetOwner()) steps.push_back(top->GetName());
  VString text;
  if (walk_)
    for (const VKeptMember& kept : walk_->kept)
      if (kept.entity == top) {
        text = kept.owner;
        steps.push_back(top->GetName());
        break;
      }
  // The first join uses "::" and later ones a dot, told by whether the text holds a colon yet:
  // Main, Form, Title gives "Main", "Main::Form", "Main::Form.Title".
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    text = text.Length() == 0 ? *step : text + (text.Find(u':', 0) < 0 ? Scope2 : VString(u".")) + *step;
  return text;
}

namespace {

// Whether the qualified name is one the rename's new name would come to
// name: the member's, or one in the unit's.
bool Captures(const VString& name, const VString& capture) {
  // The pattern "Main::" of a unit captures "Main::Form" by its beginning. The pattern
  // "Main::Form" of a member needs equality, so "Main::Form2" is not captured. An empty pattern
  // captures nothing.
  return capture.Length() && (name == capture || (capture.EndsWith(Scope2) && name.StartsWith(capture)));
}

// Whether the text holds such a name.
bool HoldsCapture(const VString& text, const VString& capture) {
  // The plain search comes first because a captured name contains the pattern in either case, and
  // most texts are spared the code scan that way.
  if (capture.Length() == 0 || text.Find(capture) < 0) return false;
  // QualifiedNames returns copies, so the temporary VCodeScope may be gone before the loop starts.
  for (const VString& name : VRefactoring::QualifiedNames(VCodeScope(text, nullptr, VPath(), VString()).GetText()))
    if (Captures(name, capture)) return true;
  return false;
}

}  // namespace

int VRefactoring::RewriteText(VTag* tag, const VString& newName, const VString& oldName, Predicate predicate,
                              const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                              const VString& member) {
  VString text;
  // A missing attribute or value arrives here as null and counts as no reference, which lets
  // callers pass on a lookup without a test.
  if (!tag || !TagText(tag, text)) return 0;
  const NoteKey key(tag);
  // As the last run left it: exactly what that run found comes back.
  const VRenameNote* last = walk_ ? walk_->Find(key.owner, key.prefix + tag->GetName(), false) : nullptr;
  if (walk_ && walk_->dry) {
    // Keeps the first obstacle found. A text that is still as the last run left it is exempt,
    // since its earlier wording will be restored and no search is made in it.
    if (walk_->foreign.Length() == 0 && !(last && text == last->after) && HoldsCapture(text, walk_->capture))
      walk_->foreign = MsgCaptured.Format(walk_->capture, WhereOf(tag));
    return 0;
  }
  // Taken from the text before the rewriting: afterwards the adapted references would contain the
  // new name themselves.
  const bool captured = walk_ && HoldsCapture(text, walk_->capture);
  VString result = text;
  int count;
  // Restores the noted text instead of searching. If A became B in "Main::A + Main::B", the text
  // reads "Main::B + Main::B", and a search on the way back would turn both into A; the note gives
  // back the first text with its count of 1.
  if (last && text == last->after) {
    result = last->before;
    count = last->count;
  } else if (last && last->captured && last->count == 0) {
    // The last run wrote nothing here, and what named the member after it
    // did by the rename alone: that stays as it is, whatever other steps
    // did to the text since.
    count = 0;
  } else {
    count = Refactor(result, newName, oldName, predicate, scope, storage, profile, path, member);
  }
  // What names the new name now, adapted or not, and what the last run
  // left, the next run finds here.
  if (walk_ && (result != text || last || FindIdentifier(result, 0, newName) >= 0))
    walk_->notes.push_back({key.owner, key.prefix + tag->GetName(), false, text, result, count, WhereOf(tag), captured});
  // Before and after of the new note are this run's, so the next run in the other direction can
  // restore again. An unchanged text is not written, and its tag is not marked modified.
  if (result == text) return 0;
  WriteText(tag, result);
  return count;
}

int VRefactoring::RenameTag(VTag* tag, const VString& name) {
  // A copy, because the old name is still needed for the note and the message once the tag has its
  // new one.
  const VString from = tag->GetName();
  const NoteKey key(tag);
  // A name no run of the command made is another command's key to it.
  if (walk_ && walk_->last && walk_->last->ran) {
    const VRenameNote* note = walk_->Find(key.owner, key.prefix + from, true);
    // On a later run the tag must bear a name the last run gave it, and this run must lead back to
    // the one before. Otherwise the name came from elsewhere and is reported, the first such case
    // winning.
    if ((!note || note->before != name) && walk_->foreign.Length() == 0)
      walk_->foreign = MsgNameMadeSince.Format(from, WhereOf(tag->GetOwner()));
  }
  // A dry walk answers 1 as if the tag had been renamed, so a caller that acts on the result has
  // to ask for dry itself.
  if (walk_ && walk_->dry) return 1;
  tag->SetName(name);
  tag->AddModified();
  // Filed under the new name, since that is the name the tag will have when the next run looks for
  // it.
  if (walk_) walk_->notes.push_back({key.owner, key.prefix + name, true, from, name, 1, WhereOf(tag)});
  return 1;
}

int VRefactoring::RefactorAttribute(VEntity* entity, const VString& attr, const VString& newName,
                                    const VString& oldName, Predicate predicate, const VString& scope) {
  // The text is judged without storage or class path, so this suits predicates that decide by the
  // text and the scope alone; IsClassMember would match nothing.
  if (!entity) return 0;
  auto* tag = dynamic_cast<VAttribute*>(entity->Find(attr));
  return RewriteText(tag, newName, oldName, predicate, scope, nullptr, VString(), VPath(), VString());
}

int VRefactoring::RefactorLogic(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                                const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                                const VString& member) {
  // A native body is not code of the project's own language, so names in it are left as they are.
  if (!entity || VAttribute::Attribute(entity, AttrNative, VString()).Trim() == TextTrue) return 0;
  // The member's name goes along so that the predicate can read the body in the scope of that very
  // method.
  auto* body = dynamic_cast<VLogic*>(entity->Find(AttrLogic));
  return RewriteText(body, newName, oldName, predicate, scope, storage, profile, path, member);
}

int VRefactoring::RefactorValues(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                                 const VString& scope, VStorage* storage, const VString& profile, const VPath& path) {
  int count = 0;
  if (!entity) return 0;
  // Visits the values directly below the entity; the member name is empty because a value stands
  // in no method.
  for (VValue* value = VValue::FindNext(entity, nullptr); value; value = VValue::FindNext(entity, value))
    count += RewriteText(value, newName, oldName, predicate, scope, storage, profile, path, VString());
  return count;
}

int VRefactoring::RefactorPresets(VEntity* entity, const VString& newName, const VString& oldName,
                                  Predicate predicate, const VString& scope, VStorage* storage,
                                  const VString& profile, const VPath& path) {
  int count = 0;
  if (!entity) return 0;
  // In a preset the text to adapt is its default value. A preset without one gives null, which
  // RewriteText counts as 0.
  for (VEntity* preset = VEntity::FindNext(entity, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(entity, IdOBJP, preset))
    count += RewriteText(dynamic_cast<VValue*>(preset->Find(AttrDefault)), newName, oldName, predicate, scope,
                         storage, profile, path, VString());
  return count;
}

// --- Dispatch ----------------------------------------------------------------

namespace {

// Whether an entity of the serial stands below the tag.
bool HoldsSerial(const VTag* tag, uint64_t serial) { return VEntity::FindSerial(tag, serial) != nullptr; }

}  // namespace

// Performs a rename's adaptations and returns how many references changed. Without a run_ the walk
// still works, but nothing is restored from notes and none are kept.
int VRefactoring::RefactorOnRename(const VString& newName, const VString& oldName, int kind) {
  VWalk walk;
  walk.newName = newName;
  walk.last = run_;
  if (run_) walk.used.assign(run_->notes.size(), false);
  // Gathered before the walk begins, as the walks and WhereOf read the list through walk_.
  walk.kept = KeptMembers();
  walk.capture = CapturePattern(newName, kind);
  // Is given the address of walk.kept. Declared after walk, it is destroyed first, so the address
  // stays valid for its whole life.
  const VCodeScope::VKeptScope kept(&walk.kept);
  walk_ = &walk;
  int count;
  try {
    count = Dispatch(newName, oldName, kind);
  } catch (...) {
    // walk points to a local object, so the member must be cleared before the exception leaves
    // this function.
    walk_ = nullptr;
    throw;
  }
  // A text the last run adapted whose member is gone for good (its editor,
  // which kept it for an undo, is closed): should it come back, it holds
  // the name this run takes away.
  if (run_ && shell_)
    for (size_t i = 0; i < run_->notes.size(); ++i) {
      const VRenameNote& note = run_->notes[i];
      // Three kinds of notes need no warning: those met in this walk, those about a tag's own
      // name, and those whose text had no reference adapted.
      if (walk.used[i] || note.name || !note.count) continue;
      VStorage* storage = Storage();
      // The owner may exist although its text was not met, so its serial is searched in the tree
      // and in the kept members before the reference is called lost.
      bool found = storage && HoldsSerial(storage->GetTree(), note.owner);
      for (const VKeptMember& member : walk.kept)
        found = found || member.entity->GetSerial() == note.owner || HoldsSerial(member.entity, note.owner);
      if (!found) shell_->LogWarning(MsgReferenceLost.Format(GetEntityIdText(kind), oldName, note.where, newName));
    }
  walk_ = nullptr;
  if (run_) {
    // Replaces the notes after the loop above, which still reads the old ones by index. From here
    // on ran is true, and the next run is checked against these notes.
    run_->notes = std::move(walk.notes);
    run_->ran = true;
  }
  Report(count, kind, oldName, newName);
  return count;
}

// Renaming a unit to Main gives "Main::"; renaming a class to Form in the unit at path Main gives
// "Main::Form". For other kinds the pattern is empty and the capture checks find nothing.
VString VRefactoring::CapturePattern(const VString& newName, int kind) const {
  if (kind == IdUNIT) return newName + Scope2;
  if (IsUnitMemberKind(kind) && shell_) return VString(shell_->GetPath()) + Scope2 + newName;
  return VString();
}

VString VRefactoring::RenameRefusal(const VString& newName, const VString& oldName, int kind) {
  // The first run of a command is not questioned here: there are no notes yet to compare the
  // present names with.
  if (!run_ || !run_->ran) return VString();
  VWalk walk;
  walk.newName = newName;
  // Set before Dispatch, so that the same walk looks for obstacles without writing a text or a
  // name.
  walk.dry = true;
  walk.last = run_;
  walk.used.assign(run_->notes.size(), false);
  walk.kept = KeptMembers();
  // A qualified name says by itself what it names: one that names nothing
  // now and would name the member after the rename was made since.
  walk.capture = CapturePattern(newName, kind);
  const VCodeScope::VKeptScope kept(&walk.kept);
  walk_ = &walk;
  try {
    Dispatch(newName, oldName, kind);
  } catch (...) {
    walk_ = nullptr;
    throw;
  }
  walk_ = nullptr;
  // What the tree holds is reported before what the editors' steps keep.
  if (walk.foreign.Length()) return walk.foreign;
  const VNamedTargets names = VCore::KeptNames(shell_);
  // The same in the values steps of the editors keep to write back.
  for (const VNamedTarget& name : names)
    if (!name.serial && !name.unit && Captures(name.name, walk.capture)) return MsgCapturedKept.Format(name.name);
  // A step that wrote a name the last run made name the member by the
  // rename alone keeps that name as the member's: it goes back first.
  const bool captured =
      std::any_of(run_->notes.begin(), run_->notes.end(), [](const VRenameNote& note) { return note.captured; });
  VStorage* storage = Storage();
  // At this point the member still bears the old name, so it is looked up by that. A kept name
  // with the member's serial that ends in the same "::" name is one that came to mean it.
  if (captured && storage && IsUnitMemberKind(kind) && shell_)
    if (auto* member = dynamic_cast<VEntity*>(storage->FindTag(VPath(VString(shell_->GetPath()) + Scope2 + oldName))))
      for (const VNamedTarget& name : names)
        if (name.serial == member->GetSerial() && name.name.EndsWith(Scope2 + oldName))
          return MsgCapturedStep.Format(name.name);
  return VString();
}

int VRefactoring::Dispatch(const VString& newName, const VString& oldName, int kind) {
  // The shell's path is the scope of the renaming: the method for an argument, the class for its
  // members, the unit for a unit's members.
  const VPath scope = shell_ ? shell_->GetPath() : VPath();
  int count = 0;
  switch (kind) {
    case IdARGU:
      count = RenameArgument(newName, oldName);
      break;
    case IdARRA: case IdMETH: case IdOBJE: case IdONGE: case IdONSE: case IdPROP: case IdSLOT: case IdVARI:
      count = RenameClassMember(newName, oldName, kind, scope);
      break;
    case IdAUOB: case IdCLAS: case IdCONS: case IdENUM: case IdRESO: case IdSET:
    case IdVAUO: case IdVCLA: case IdVCON: case IdVRES:
      count = RenameUnitMember(newName, oldName, kind, scope);
      break;
    case IdUNIT:
      // No scope is given, because IsUnitName judges a unit's name by itself.
      count = RenameUnitMember(newName, oldName, IdUNIT, VString());
      break;
    case IdENUI:
      // Items of sets and of enumerations share one kind, so the shell's type tells them apart;
      // they need different predicates, as one stands bare in a literal and the other behind a
      // dot.
      count = dynamic_cast<VSetShell*>(shell_) ? RenameSetItem(newName, oldName, scope)
                                               : RenameEnumItem(newName, oldName, scope);
      break;
    case IdLANG: case IdSTYL:
      count = RenameRootMember(newName, oldName, kind);
      break;
    case IdPROF:
      count = RenameProfile(newName, oldName);
      break;
    default:
      return 0;
  }
  return count;
}

void VRefactoring::Report(int count, int kind, const VString& oldName, const VString& newName) const {
  // A count of zero logs nothing.
  if (shell_ && count == 1)
    shell_->LogInformation(MsgOneReference.Format(GetEntityIdText(kind), oldName, newName));
  else if (shell_ && count > 1)
    shell_->LogInformation(MsgReferences.Format(VString::Int(count), GetEntityIdText(kind), oldName, newName));
}

// --- Walks -------------------------------------------------------------------

int VRefactoring::RewriteMemberCode(VEntity* member, const VPath& path, const VString& newName,
                                    const VString& oldName, Predicate predicate, const VString& scope,
                                    VStorage* storage, const VString& profile, bool renamePresets) {
  const VPath at = storage ? path : VPath();
  // The kind decides where a member keeps its code: values for variables, properties and arrays, a
  // body for methods and slots, presets for objects.
  switch (member->GetEntityID()) {
    case IdVARI: case IdPROP: case IdARRA:
      return RefactorValues(member, newName, oldName, predicate, scope, storage, profile, at);
    case IdMETH: case IdONGE: case IdONSE: case IdSLOT:
      return RefactorLogic(member, newName, oldName, predicate, scope, storage, profile, at, member->GetName());
    case IdOBJE: {
      int count = RefactorPresets(member, newName, oldName, predicate, scope, storage, profile, at);
      // A preset bears the name of the property it sets, so renaming a property has to rename the
      // preset itself besides the names in its value.
      if (renamePresets) count += RenamePreset(member, newName, oldName, VPath(scope), storage, profile);
      return count;
    }
    default:
      return 0;
  }
}

int VRefactoring::RewriteClassCode(VEntity* cls, const VPath& path, const VString& newName, const VString& oldName,
                                   Predicate predicate, const VString& scope, VStorage* storage,
                                   const VString& profile, bool renamePresets) {
  int count = 0;
  // Kept members of the class are visited as well, and the same class path serves as scope for
  // their code.
  ForEachMember(cls, path, [&](VEntity* member) {
    count += RewriteMemberCode(member, path, newName, oldName, predicate, scope, storage, profile, renamePresets);
  });
  return count;
}

int VRefactoring::RenameArgument(const VString& newName, const VString& oldName) {
  if (!shell_) return 0;
  // The shell stands on the method, so its path yields both the method's name and the path of its
  // class.
  const VPath methodPath = shell_->GetPath();
  const VString method = methodPath.GetLastScope();
  const VPath classPath = methodPath.GetMainScope();
  VStorage* storage = Storage();
  const VString profile = Profile();
  int count = 0;
  ForEachUnitChild([&](VEntity* cls, const VPath& path) {
    // Classes derived from the method's class are included, because a redefinition of the method
    // there may use the argument in its own body.
    if (!IsClassKind(cls) || !DerivesFrom(cls, classPath, storage, profile)) return;
    ForEachMember(cls, path, [&](VEntity* member) {
      if (member->GetName() == method && IsKind(member, IdMETH))
        count += RefactorLogic(member, newName, oldName, IsArgument, VString(), storage, profile, path, method);
    });
  });
  return count;
}

int VRefactoring::RenameClassMember(const VString& newName, const VString& oldName, int kind,
                                    const VPath& classPath) {
  VStorage* storage = Storage();
  const VString profile = Profile();
  const bool property = kind == IdPROP;
  int count = 0;
  ForEachUnitChild([&](VEntity* child, const VPath& path) {
    const int id = child->GetEntityID();
    if (id == IdAUOB || id == IdVAUO) {
      // These objects stand outside any class, so the path is empty and a name in a preset is
      // placed by the operand before its dot.
      count += RefactorPresets(child, newName, oldName, IsClassMember, classPath, storage, profile, VPath());
      if (property) count += RenamePreset(child, newName, oldName, classPath, storage, profile);
      return;
    }
    if (!IsClassKind(child)) return;
    if (DerivesFrom(child, classPath, storage, profile)) {
      VEntity* redefinition = ChildEntity(child, oldName);
      // The name of a redefinition ties it to the member it redefines, so it has to follow. The
      // flag singles out redefinitions, the kind must agree, and a child that has the new name
      // already is not overwritten.
      if (redefinition && IsInheritedRedefinition(redefinition) && redefinition->GetEntityID() == kind &&
          !child->Find(newName))
        count += RenameTag(redefinition, newName);
      // An order tag is filed under its prefix and the member's name; left under the old name it
      // would no longer belong to the member.
      VTag* order = child->Find(VOrderTag::Prefix + oldName);
      if (dynamic_cast<VOrderTag*>(order) && !child->Find(VOrderTag::Prefix + newName) &&
          RenameTag(order, VOrderTag::Prefix + newName) && !walk_->dry)
        child->AddModified();
    }
    // Done for each class, derived or not, as code elsewhere can reach the member through an
    // operand of the class.
    count += RewriteClassCode(child, path, newName, oldName, IsClassMember, classPath, storage, profile, property);
  });
  return count;
}

int VRefactoring::RenamePreset(VEntity* entity, const VString& newName, const VString& oldName,
                               const VPath& classPath, VStorage* storage, const VString& profile) {
  if (!entity || !storage) return 0;
  VEntity* object = entity;
  // A variant has no class of its own here, so the chain of originals is followed to the plain
  // object that names one.
  if (IsKind(entity, IdVAUO)) {
    std::vector<VString> seen;
    VEntity* at = entity;
    while (IsKind(at, IdVAUO)) {
      const VString of = VAttribute::Attribute(at, AttrVariantOf, VString()).Trim();
      // Stops a circle: if A is a variant of B and B of A, the list holds B and A when B comes up
      // again, and nothing is renamed.
      for (const VString& met : seen)
        if (met == of) return 0;
      seen.push_back(of);
      at = dynamic_cast<VEntity*>(storage->FindTag(VPath(of)));
      // A chain that leads to nothing, or to another kind of entity, has no class to check
      // against, so the preset keeps its name.
      if (!IsKind(at, IdAUOB) && !IsKind(at, IdVAUO)) return 0;
    }
    object = at;
  }
  auto* cls = dynamic_cast<VEntity*>(
      storage->FindTag(VPath(VAttribute::Attribute(object, AttrClass, VString()).Trim())));
  if (!IsClassKind(cls) || !DerivesFrom(cls, classPath, storage, profile)) return 0;
  VEntity* preset = ChildEntity(entity, oldName);
  // A missing preset fails the kind test, and a preset that has the new name already is not
  // replaced.
  if (!IsKind(preset, IdOBJP) || entity->Find(newName)) return 0;
  return RenameTag(preset, newName);
}

int VRefactoring::RenameValue(VEntity* entity, const VString& newName, const VString& oldName) {
  if (!entity) return 0;
  // The value's own tag name is what is renamed here; its text is left alone.
  auto* value = dynamic_cast<VValue*>(entity->Find(oldName));
  VTag* taken = entity->Find(newName);
  // Values are keyed by the language's name: one under the new name already
  // (a removed language's) is not this language's and stays; the note tells
  // the next run so.
  if (auto* stays = dynamic_cast<VValue*>(taken); stays && walk_ && !walk_->dry) {
    const NoteKey key(stays);
    // Before and after are the same name with a count of 0, which marks the value as not moved. If
    // "de" is renamed to "en" where "en" exists, the run back finds this note and leaves "en" in
    // place.
    walk_->notes.push_back({key.owner, key.prefix + newName, true, newName, newName, 0, WhereOf(stays)});
  }
  if (!value) return 0;
  // A later run moves back what the last one moved: not what it left, nor
  // onto a name another editor took since.
  if (walk_ && walk_->last && walk_->last->ran) {
    const NoteKey key(value);
    const VRenameNote* note = walk_->Find(key.owner, key.prefix + oldName, true);
    // The note says this value was there already under its present name, so it does not belong to
    // the renaming.
    if (note && note->before == oldName) return 0;
    // The last run moved the value away from this name and another value has it now: moving back
    // would collide, so it is reported and left.
    if (note && note->before == newName && taken) {
      if (walk_->foreign.Length() == 0) walk_->foreign = MsgNameMadeSince.Format(newName, WhereOf(entity));
      return 0;
    }
  }
  return taken ? 0 : RenameTag(value, newName);
}

int VRefactoring::RenameItem(const VString& newName, const VString& oldName, const VPath& path,
                             Predicate predicate) {
  VStorage* storage = Storage();
  const VString profile = Profile();
  int count = 0;
  // One walk for items and root members: the predicate and the path make the difference. Class
  // code is read with storage and its class path, while presets and constants outside classes are
  // judged by their text alone.
  ForEachUnitChild([&](VEntity* child, const VPath& at) {
    switch (child->GetEntityID()) {
      case IdAUOB: case IdVAUO:
        count += RefactorPresets(child, newName, oldName, predicate, path, nullptr, VString(), VPath());
        break;
      case IdCLAS: case IdVCLA:
        // Presets are not renamed, since they are named after properties and not after items.
        count += RewriteClassCode(child, at, newName, oldName, predicate, path, storage, profile, false);
        break;
      case IdCONS: case IdVCON:
        count += RefactorValues(child, newName, oldName, predicate, path, nullptr, VString(), VPath());
        break;
      default:
        break;
    }
  });
  return count;
}

int VRefactoring::RenameEnumItem(const VString& newName, const VString& oldName, const VPath& enumPath) {
  return RenameItem(newName, oldName, enumPath, IsEnumItem);
}

int VRefactoring::RenameSetItem(const VString& newName, const VString& oldName, const VPath& setPath) {
  return RenameItem(newName, oldName, setPath, IsSetItem);
}

int VRefactoring::RenameProfile(const VString& newName, const VString& oldName) {
  VStorage* storage = Storage();
  if (!storage) return 0;
  int count = 0;
  // The profile's name may stand in the generator attribute at three levels: below the root, below
  // a unit and below a unit's member. Members of a unit can hold it as a variant too.
  auto generator = [&](VEntity* entity) {
    count += RefactorAttribute(entity, AttrGenerator, newName, oldName, IsGlobal, VString());
  };
  // A member of a unit, with its own members.
  auto member = [&](VEntity* b) {
    generator(b);
    count += RefactorAttribute(b, AttrVariant, newName, oldName, IsGlobal, VString());
    for (VEntity* c = VEntity::FindNext(b, 0, nullptr); c; c = VEntity::FindNext(b, 0, c)) generator(c);
  };
  auto top = [&](VEntity* a) {
    generator(a);
    for (VEntity* b = VEntity::FindNext(a, 0, nullptr); b; b = VEntity::FindNext(a, 0, b)) member(b);
  };
  VTag* root = storage->GetTree();
  for (VEntity* a = VEntity::FindNext(root, 0, nullptr); a; a = VEntity::FindNext(root, 0, a)) top(a);
  // The owner's path tells at which level a kept entity would stand: empty for the root, "Main"
  // for a unit, and with a colon for a class, whose member has just the generator to adapt.
  for (const VKeptMember& kept : walk_->kept) {
    if (kept.owner.Length() == 0)
      top(kept.entity);
    else if (kept.owner.Find(u':', 0) < 0)
      member(kept.entity);
    else
      generator(kept.entity);
  }
  return count;
}

int VRefactoring::RenameRootMember(const VString& newName, const VString& oldName, int kind) {
  // Names in code come first, for languages and styles alike; the walk after it handles what is
  // specific to either.
  int count = RenameItem(newName, oldName, VPath(), IsGlobal);
  ForEachUnitChild([&](VEntity* child, const VPath&) {
    const int id = child->GetEntityID();
    if (kind == IdLANG) {
      // Constants hold their values directly, resources one level down in their items, and in both
      // places the tag is named after the language.
      if (id == IdCONS || id == IdVCON) count += RenameValue(child, newName, oldName);
      if (id == IdRESO || id == IdVRES)
        for (VEntity* item = VEntity::FindNext(child, IdRESI, nullptr); item;
             item = VEntity::FindNext(child, IdRESI, item))
          count += RenameValue(item, newName, oldName);
    } else if (id == IdVCLA || id == IdVCON || id == IdVRES || id == IdVAUO) {
      // Reached for styles: a variant says by this attribute what it is a variant for.
      count += RefactorAttribute(child, AttrVariant, newName, oldName, IsGlobal, VString());
    }
  });
  return count;
}

int VRefactoring::RenameUnitMember(const VString& newName, const VString& oldName, int kind,
                                   const VString& scope) {
  VStorage* storage = Storage();
  const VString profile = Profile();
  // A unit's name is matched before "::", a member's behind it, where the unit in front must be
  // the scope as well.
  const Predicate predicate = kind == IdUNIT ? IsUnitName : IsUnitMember;
  // Variants are referred to by attributes, not in code, so for these kinds bodies and presets
  // need no search.
  const bool code = kind != IdVCLA && kind != IdVCON && kind != IdVRES && kind != IdVAUO;
  // A unit's name can stand in front of any qualified reference, so its renaming switches on each
  // group below.
  const bool unitOr = kind == IdUNIT;
  const bool classes = unitOr || kind == IdCLAS;
  // A type attribute may name a class, an enumeration or a set, while superclass and class
  // attributes concern classes alone.
  const bool types = classes || kind == IdENUM || kind == IdSET;
  int count = 0;
  auto attr = [&](VEntity* entity, const VString& name, bool when) {
    if (when) count += RefactorAttribute(entity, name, newName, oldName, predicate, scope);
  };
  ForEachUnitChild([&](VEntity* child, const VPath& path) {
    switch (child->GetEntityID()) {
      case IdVAUO:
        // A variant may be made of a plain object or of another variant, so a rename of either
        // kind counts.
        attr(child, AttrVariantOf, unitOr || kind == IdAUOB || kind == IdVAUO);
        if (code) count += RefactorPresets(child, newName, oldName, predicate, scope, nullptr, VString(), VPath());
        break;
      case IdAUOB:
        attr(child, AttrClass, classes);
        if (code) count += RefactorPresets(child, newName, oldName, predicate, scope, nullptr, VString(), VPath());
        break;
      case IdCONS:
        attr(child, AttrConstantType, unitOr || kind == IdENUM || kind == IdSET);
        // A constant's values can name items through their enumeration or set, so other kinds skip
        // them.
        if (unitOr || kind == IdENUM || kind == IdSET)
          count += RefactorValues(child, newName, oldName, predicate, scope, nullptr, VString(), VPath());
        break;
      case IdVCON:
        attr(child, AttrVariantOf, unitOr || kind == IdCONS || kind == IdVCON);
        if (unitOr || kind == IdENUM || kind == IdSET)
          count += RefactorValues(child, newName, oldName, predicate, scope, nullptr, VString(), VPath());
        break;
      case IdRESO:
        attr(child, AttrResourceClass, classes);
        break;
      case IdVRES:
        attr(child, AttrVariantOf, unitOr || kind == IdRESO || kind == IdVRES);
        break;
      case IdCLAS: case IdVCLA: {
        if (child->GetEntityID() == IdCLAS)
          attr(child, AttrSuperClass, classes);
        else
          attr(child, AttrVariantOf, classes || kind == IdVCLA);
        ForEachMember(child, path, [&](VEntity* m) {
          // A redefinition's type attributes are passed over, but its values and body hold code of
          // their own and are still searched.
          const bool own = !IsInheritedRedefinition(m);
          switch (m->GetEntityID()) {
            case IdVARI: case IdPROP: case IdARRA:
              if (own) attr(m, AttrType, types);
              if (code) count += RefactorValues(m, newName, oldName, predicate, scope, storage, profile, path);
              break;
            case IdMETH:
              if (own) {
                attr(m, AttrReturnType, types);
                for (VEntity* a = VEntity::FindNext(m, IdARGU, nullptr); a; a = VEntity::FindNext(m, IdARGU, a))
                  attr(a, AttrType, types);
              }
              // A method has a body like the events and slots below, so after its types it shares
              // their code step.
              [[fallthrough]];
            case IdONGE: case IdONSE: case IdSLOT:
              if (code)
                count += RefactorLogic(m, newName, oldName, predicate, scope, storage, profile, path, m->GetName());
              break;
            case IdOBJE:
              if (own) attr(m, AttrClass, classes);
              if (code) count += RefactorPresets(m, newName, oldName, predicate, scope, storage, profile, path);
              break;
            default:
              break;
          }
        });
        break;
      }
      default:
        break;
    }
  });
  // Profiles hang below the root and not in a unit, so the walk above does not reach them, and
  // they are visited here in the tree and among the kept entities.
  if (classes && storage) {
    VTag* root = storage->GetTree();
    for (VEntity* p = VEntity::FindNext(root, IdPROF, nullptr); p; p = VEntity::FindNext(root, IdPROF, p))
      attr(p, AttrApplicationClass, true);
    for (const VKeptMember& kept : walk_->kept)
      if (kept.owner.Length() == 0 && IsKind(kept.entity, IdPROF)) attr(kept.entity, AttrApplicationClass, true);
  }
  return count;
}

// --- Names in values ---------------------------------------------------------

namespace {

// Finds a member wherever it stands now, also after a rename or a move to another unit. Members
// that editors keep outside the tree are not found.
VEntity* UnitMemberOfSerial(VStorage* storage, uint64_t serial) {
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage->GetTree(), unit))
    if (VEntity* member = ChildOfSerial(unit, serial)) return member;
  return nullptr;
}

}  // namespace

// Collects each "Unit::Member" once, in the order of first appearance. In "x = Main::Color.Red"
// the colons are at 8, the name grows left to 4 and right to 15, and "Main::Color" results.
std::vector<VString> VRefactoring::QualifiedNames(const VString& text) {
  std::vector<VString> names;
  for (int at = text.Find(Scope2); at >= 0; at = text.Find(Scope2, at + 2)) {
    int from = at, to = at + 2;
    while (from > 0 && IsIdentifierChar(text[from - 1])) --from;
    while (to < text.Length() && IsIdentifierChar(text[to])) ++to;
    // Both sides must have characters, and a colon before the first part marks a continued name:
    // of "A::B::C" just "A::B" is taken.
    if (from == at || to == at + 2 || (from > 0 && text[from - 1] == u':')) continue;
    const VString name = text.Middle(from, to - from);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Collects names with more than one "::", which QualifiedNames would cut short. In "A::B::C" a
// second "::" follows at 4, so the end runs on to 7 and the whole is taken; the "::" at 4 is then
// skipped for the colon before B.
std::vector<VString> VRefactoring::MalformedNames(const VString& text) {
  std::vector<VString> names;
  for (int at = text.Find(Scope2); at >= 0; at = text.Find(Scope2, at + 2)) {
    int from = at, to = at + 2;
    while (from > 0 && IsIdentifierChar(text[from - 1])) --from;
    if (from > 0 && text[from - 1] == u':') continue;
    while (to < text.Length() && IsIdentifierChar(text[to])) ++to;
    if (from == at || to + 1 >= text.Length() || text[to] != u':' || text[to + 1] != u':') continue;
    for (to += 2; to < text.Length() && (IsIdentifierChar(text[to]) || text[to] == u':');) ++to;
    names.push_back(text.Middle(from, to - from));
  }
  return names;
}

VNamedTargets VRefactoring::NamedTargets(const VString& text, VStorage* storage) {
  VNamedTargets targets;
  if (!storage) return targets;
  for (const VString& name : QualifiedNames(text)) {
    // Records what a name means now, so that WithCurrentNames can find its new name later. Member
    // and unit are looked up separately: a name of nothing in a known unit still remembers the
    // unit, and a serial of 0 means not found.
    VNamedTarget target{name};
    auto* member = dynamic_cast<VEntity*>(storage->FindTag(VPath(name)));
    // Counts as a member only when a unit owns it directly.
    if (member && dynamic_cast<VUnitEntity*>(member->GetOwner())) target.serial = member->GetSerial();
    if (auto* unit = dynamic_cast<VUnitEntity*>(storage->FindTag(VPath(name.Left(name.Find(Scope2))))))
      target.unit = unit->GetSerial();
    targets.push_back(target);
  }
  return targets;
}

VString VRefactoring::WithCurrentNames(const VString& text, VNamedTargets& targets, VStorage* storage,
                                       std::vector<VString>& gone, VShell* editors) {
  // Without storage no serial can be resolved, so text and targets stay as they are.
  if (!storage) return text;
  VKeptMembers kept;
  bool walked = false;
  // Each target's name of now, taken before anything is written: names may
  // have been exchanged.
  std::vector<VString> now(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    const VNamedTarget& target = targets[i];
    now[i] = target.name;
    if (target.serial) {
      // The serial leads to the member wherever it is, and its path is the name to write.
      if (VEntity* member = UnitMemberOfSerial(storage, target.serial)) {
        now[i] = VString(member->GetPath());
        continue;
      }
      // Noted as gone from the tree even if an editor still keeps the member, in which case its
      // name is followed all the same.
      if (std::find(gone.begin(), gone.end(), target.name) == gone.end()) gone.push_back(target.name);
      // Gathering the kept members is put off until a member is missing, and then done once for
      // all targets.
      if (editors && !walked) {
        kept = VCore::KeptMembers(editors);
        walked = true;
      }
      const auto held = std::find_if(kept.begin(), kept.end(), [&target](const VKeptMember& member) {
        return member.entity->GetSerial() == target.serial && VCore::UnitMemberPath(member).Length();
      });
      if (held != kept.end()) {
        now[i] = VCore::UnitMemberPath(*held);
        continue;
      }
    }
    if (target.unit) {
      // A name of nothing in a unit, or of a member gone from it: the
      // unit's name follows the unit.
      for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
           unit = VUnitEntity::FindNext(storage->GetTree(), unit))
        if (unit->GetSerial() == target.unit) {
          const int at = target.name.Find(Scope2);
          // Exchanges the part before "::": if the unit of "Main::Form" is now called Core, at is
          // 4, "::Form" remains and "Core::Form" results.
          now[i] = unit->GetName() + target.name.Middle(at, target.name.Length() - at);
        }
    }
  }
  // One pass over the qualified names of the text.
  VString result;
  // The end of the part of the text already taken into the result. A name that starts before it
  // overlaps one just replaced and is skipped.
  int copied = 0;
  for (int at = text.Find(Scope2); at >= 0; at = text.Find(Scope2, at + 2)) {
    int from = at, to = at + 2;
    while (from > 0 && IsIdentifierChar(text[from - 1])) --from;
    while (to < text.Length() && IsIdentifierChar(text[to])) ++to;
    if (from == at || to == at + 2 || from < copied || (from > 0 && text[from - 1] == u':')) continue;
    const VString name = text.Middle(from, to - from);
    // Names are looked up in the original text and written to a separate result, so exchanged
    // names come out right: "M::A M::B" turns into "M::B M::A" and not into the same name twice.
    for (size_t i = 0; i < targets.size(); ++i)
      if (targets[i].name == name && now[i] != name) {
        result = result + text.Middle(copied, from - copied) + now[i];
        copied = to;
        break;
      }
  }
  result = result + text.Middle(copied, text.Length() - copied);
  // Updated last, because the pass above compares the text with the old names. Afterwards the
  // targets fit the returned text and can be used for the next call.
  for (size_t i = 0; i < targets.size(); ++i) targets[i].name = now[i];
  return result;
}

// --- Paste helpers -----------------------------------------------------------

namespace {

// Every attribute value, body and value below and after the tag.
template <class F>
void ForEachText(VTag* tag, F f) {
  // Siblings are walked by the loop and children by recursion, so the depth of the calls follows
  // the depth of the tree. The tag is used again after f, which therefore must not remove it.
  for (; tag; tag = tag->GetNext()) {
    VString text;
    if (VRefactoring::TagText(tag, text)) f(tag, text);
    ForEachText(tag->GetFirst(), f);
  }
}

// Spaces and tabs, but no line breaks; at the end of the text the length is returned.
int SkipBlanks(const VString& text, int p) {
  while (p < text.Length() && (text[p] == u' ' || text[p] == u'\t')) ++p;
  return p;
}

}  // namespace

void VRefactoring::ReplaceNamePlaceholders(const VString& oldName, const VString& newName, VTag* tag) {
  if (!tag || (oldName.Length() == 0) || (newName.Length() == 0)) return;
  // For the name Form this is "${Form}", so the bare word Form in a text is left alone.
  const VString placeholder = VString(u"${%0}").Format(oldName);
  ForEachText(tag, [&](VTag* at, VString text) {
    bool changed = false;
    // Goes on behind the inserted name, so a placeholder within the new name would not be expanded
    // again.
    for (int p = text.Find(placeholder); p >= 0; p = text.Find(placeholder, p + newName.Length())) {
      text = text.Remove(p, placeholder.Length()).Insert(p, newName);
      changed = true;
    }
    if (changed) SetTagText(at, text);
  });
}

VRefactoring::VTextPlace VRefactoring::PlaceOf(const VTag* tag) {
  const NoteKey key(tag);
  // An override comes back as another entity each time a step puts it
  // back: its texts go by its class and its name.
  auto* owner = dynamic_cast<const VEntity*>(tag->GetOwner());
  auto* cls = owner ? dynamic_cast<const VEntity*>(owner->GetOwner()) : nullptr;
  // The serials differ for a tag in a preset or resource item, whose key leads to the holder
  // instead; such tags keep the plain key even below an override.
  if (cls && owner->GetSerial() == key.owner && (owner->GetMemberFlags() & VEntity::Inherited))
    return {cls->GetSerial(), owner->GetName() + VPath::Point + tag->GetName()};
  return {key.owner, key.prefix + tag->GetName()};
}

int VRefactoring::AdaptMovedReferences(const VString& fromUnit, const VString& toUnit, const VString& oldName,
                                       const VString& newName, VTag* tag, const VMoveTurn* turn) {
  // An empty name on either side would match or insert nothing sensible, so the call changes
  // nothing and returns 0.
  if (!tag || (fromUnit.Length() == 0) || (toUnit.Length() == 0) || (oldName.Length() == 0) || (newName.Length() == 0)) return 0;
  const VMoveTurn how = turn ? *turn : VMoveTurn();
  int count = 0;
  ForEachText(tag, [&](VTag* at, VString text) {
    // What renames leave alone as plain text, a move leaves alone as well.
    if (!HoldsNames(at)) return;
    const VTextPlace place = PlaceOf(at);
    // With a list of places given, texts elsewhere are passed over, so a later turn can be limited
    // to what an earlier one changed.
    if (how.only && std::find(how.only->begin(), how.only->end(), place) == how.only->end()) return;
    bool changed = false;
    for (int p = FindIdentifier(text, 0, fromUnit); p >= 0;) {
      int q = SkipBlanks(text, p + fromUnit.Length());
      // Where the unit is not followed by the wanted name, the search moves on by one character.
      int next = p + 1;
      if (text.Middle(q, 2) == Scope2) {
        const int nameAt = SkipBlanks(text, q + 2);
        // The hit must be exactly at this position and a whole identifier: "Main::Form2" is no
        // reference to Form.
        if (FindIdentifier(text, nameAt, oldName) == nameAt) {
          // Blanks around the colons are kept as written: moving Form from Main to Core turns
          // "Main :: Form" into "Core :: Form".
          const VString between = text.Middle(p + fromUnit.Length(), nameAt - p - fromUnit.Length());
          text = text.Remove(p, nameAt + oldName.Length() - p).Insert(p, toUnit + between + newName);
          next = p + toUnit.Length() + between.Length() + newName.Length();
          ++count;
          changed = true;
        }
      }
      p = FindIdentifier(text, next, fromUnit);
    }
    if (!changed) return;
    if (how.turned) how.turned->push_back(place);
    // The text is a copy, so a dry turn has counted the references and listed the places without
    // touching the tag.
    if (how.dry) return;
    at->AddModified();
    SetTagText(at, text);
  });
  return count;
}

// Gathers the units that the type references of the entity, of the entities after it and of those
// below it name, each unit once.
void VRefactoring::CollectTypeUnits(VEntity* entity, VStringList& units) {
  if (!entity) return;
  const VString* attr = nullptr;
  switch (entity->GetEntityID()) {
    case IdARGU: case IdARRA: case IdPROP: case IdVARI: attr = &AttrType; break;
    case IdAUOB: case IdOBJE: attr = &AttrClass; break;
    case IdCLAS: attr = &AttrSuperClass; break;
    case IdCONS: attr = &AttrConstantType; break;
    case IdMETH: attr = &AttrReturnType; break;
    case IdRESO: attr = &AttrResourceClass; break;
    case IdVAUO: case IdVCLA: case IdVCON: case IdVRES: attr = &AttrVariantOf; break;
    default: break;
  }
  if (attr) {
    const VString type = VAttribute::Attribute(entity, *attr, VString()).Trim();
    const int at = type.Find(Scope2);
    // A type without "::" names no unit and adds nothing.
    if (at > 0) {
      VString unit = type.Left(at);
      // A leading '^' belongs to the type and not to the unit: "^Main::Form" has its scope at 5,
      // gives "^Main" and then "Main".
      if (unit[0] == u'^') unit = unit.Middle(1, unit.Length() - 1);
      if (units.IndexOf(unit) < 0) units.Add(unit);
    }
  }
  CollectTypeUnits(dynamic_cast<VEntity*>(entity->GetNext()), units);
  CollectTypeUnits(dynamic_cast<VEntity*>(entity->GetFirst()), units);
}
