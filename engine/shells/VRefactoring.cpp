#include "shells/VRefactoring.h"

#include <algorithm>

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
const VString MsgReferences = u"%0 references to the %1 '%2' have been adapted to its new name '%3'.";
const VString TextTrue = u"true";
const VString Scope2 = u"::";

bool IsKind(const VTag* tag, int kind) {
  auto* entity = dynamic_cast<const VEntity*>(tag);
  return entity && entity->GetEntityID() == kind;
}

bool IsClassKind(const VTag* tag) { return IsKind(tag, IdCLAS) || IsKind(tag, IdVCLA); }

bool IsInheritedRedefinition(const VEntity* entity) { return entity->GetMemberFlags() & VEntity::Inherited; }

// A text of the refactoring: marked modified, and a body translated again.
void WriteText(VTag* tag, const VString& text) {
  VRefactoring::SetTagText(tag, text);
  if (auto* logic = dynamic_cast<VLogic*>(tag)) logic->SetNumber(logic->GetNumber() + 1);
  tag->AddModified();
}

// Each entity below every unit entry of the project, in order.
template <class F>
void ForEachUnitChild(VStorage* storage, VShell* shell, F f) {
  VStorage* tree = storage ? storage : shell ? shell->GetStorage() : nullptr;
  if (!tree) return;
  for (VUnitEntity* unit = VUnitEntity::FindNext(tree->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(tree->GetTree(), unit))
    for (VEntity* child = VEntity::FindNext(unit, 0, nullptr); child; child = VEntity::FindNext(unit, 0, child))
      f(child);
}

VEntity* ChildEntity(const VTag* owner, const VString& name) { return dynamic_cast<VEntity*>(owner->Find(name)); }

VEntity* ChildOfSerial(const VTag* owner, uint64_t serial) {
  for (VTag* child = owner->GetFirst(); child; child = child->GetNext())
    if (auto* entity = dynamic_cast<VEntity*>(child); entity && entity->GetSerial() == serial) return entity;
  return nullptr;
}

VEntity* DescendantOfSerial(const VTag* owner, uint64_t serial) {
  for (VTag* child = owner->GetFirst(); child; child = child->GetNext()) {
    if (auto* entity = dynamic_cast<VEntity*>(child); entity && entity->GetSerial() == serial) return entity;
    if (VEntity* found = DescendantOfSerial(child, serial)) return found;
  }
  return nullptr;
}

}  // namespace

const VString VRefactoring::MsgReferenceLost =
    u"A reference to the %0 '%1' in '%2' could not be adapted back to its old name '%3': the member holding it has "
    u"been removed meanwhile. Should it come back, it refers to '%1'.";

bool VRefactoring::TagText(const VTag* tag, VString& text) {
  if (auto* attr = dynamic_cast<const VAttribute*>(tag))
    text = attr->GetValue();
  else if (auto* value = dynamic_cast<const VValue*>(tag))
    text = value->GetValue();
  else if (auto* logic = dynamic_cast<const VLogic*>(tag))
    text = logic->GetText();
  else
    return false;
  return true;
}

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
int VRefactoringIfc::RefactorOnMove(const VPath&, const VPath&, int) { return 0; }
int VRefactoringIfc::RefactorOnRemove(const VString&, int) { return 0; }
int VRefactoringIfc::ReapplyInKept(const VRefactorEdits&, const VString&, const VString&, int) { return 0; }
int VRefactoringIfc::RevertOnRename(const VRefactorEdits&, const VString& newName, const VString& oldName, int kind,
                                    const VTag*) {
  return RefactorOnRename(oldName, newName, kind);
}

// --- Matching ----------------------------------------------------------------

int VRefactoring::IsIdentifierChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

int VRefactoring::FindIdentifier(const VString& text, int start, const VString& name) {
  if (start < 0 || (name.Length() == 0)) return -1;
  for (int at = text.Find(name, start); at >= 0; at = text.Find(name, at + 1)) {
    const int end = at + name.Length();
    if ((at == 0 || !IsIdentifierChar(text[at - 1])) && (end >= text.Length() || !IsIdentifierChar(text[end])))
      return at;
  }
  return -1;
}

VString VRefactoring::ReplaceIdentifier(const VString& text, int position, const VString& oldName,
                                        const VString& newName) {
  return text.Remove(position, oldName.Length()).Insert(position, newName);
}

int VRefactoring::Refactor(VString& text, const VString& newName, const VString& oldName, Predicate predicate,
                           const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                           const VString& member) {
  int count = 0;
  for (int at = FindIdentifier(text, 0, oldName); at >= 0;) {
    if (predicate(text, at, oldName, scope, storage, profile, path, member)) {
      text = ReplaceIdentifier(text, at, oldName, newName);
      ++count;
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
  VCodeScope code(text, storage, path, member);
  const int what = code.ClassifyIdentifier(position);
  return what == VCodeScope::ciOther || what == VCodeScope::ciMember;
}

int VRefactoring::IsGlobal(const VString& text, int position, const VString&, const VString&, VStorage* storage,
                           const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciOther;
}

int VRefactoring::IsUnitName(const VString& text, int position, const VString&, const VString&, VStorage* storage,
                             const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciUnit;
}

int VRefactoring::IsUnitMember(const VString& text, int position, const VString&, const VString& scope,
                               VStorage* storage, const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciAfterScope &&
         code.GetUnitBeforeScope(position - 1) == scope;
}

int VRefactoring::IsEnumItem(const VString& text, int position, const VString&, const VString& scope,
                             VStorage* storage, const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciAfterDot &&
         code.GetScopedNameBeforeDot(position - 1) == scope;
}

int VRefactoring::IsSetItem(const VString& text, int position, const VString&, const VString& scope,
                            VStorage* storage, const VString&, const VPath& path, const VString& member) {
  VCodeScope code(text, storage, path, member);
  return code.ClassifyIdentifier(position) == VCodeScope::ciOther && code.GetSetLiteralType(position - 1) == scope;
}

int VRefactoring::IsClassMember(const VString& text, int position, const VString&, const VString& scope,
                                VStorage* storage, const VString& profile, const VPath& path,
                                const VString& member) {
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
    return IsClassKind(cls) && DerivesFrom(cls, scope, storage, profile);
  }
  return 0;
}

int VRefactoring::DerivesFrom(VEntity* cls, const VPath& scope, VStorage* storage, const VString& profile) {
  if (!cls || !storage) return 0;
  try {
    VClass view(storage, nullptr, profile, nullptr);
    return view.IsDerivedFrom(cls, scope);
  } catch (const VException&) {
    return 0;
  }
}

// --- Places ------------------------------------------------------------------

VStorage* VRefactoring::Storage() const { return shell_ ? shell_->GetStorage() : nullptr; }

VString VRefactoring::Profile() const { return shell_ ? shell_->GetProfile() : VString(); }

int VRefactoring::RewriteText(VTag* tag, const VString& newName, const VString& oldName, Predicate predicate,
                              const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                              const VString& member) {
  VString text;
  if (!tag || !TagText(tag, text) || (skipped_ && skipped_->count(tag))) return 0;
  const VString before = text;
  const int count = Refactor(text, newName, oldName, predicate, scope, storage, profile, path, member);
  if (edits_ && FindIdentifier(before, 0, newName) >= 0) {
    VRefactorEdit held;
    held.place = PlaceOf(tag);
    held.held = true;
    edits_->push_back(held);
  }
  if (!count) return 0;
  WriteText(tag, text);
  if (edits_)
    edits_->push_back({PlaceOf(tag), false, before, text, predicate, scope, storage != nullptr, profile, path, member,
                       count});
  return count;
}

bool VRefactoring::RenameTag(VTag* tag, const VString& name) {
  // Names made since a rename (a language's value, an override) are keys of
  // the commands that made them: an undo leaves them to those commands.
  if (textsOnly_) return false;
  const VString before = tag->GetName();
  tag->SetName(name);
  tag->AddModified();
  if (edits_) edits_->push_back({PlaceOf(tag), true, before, name, nullptr, {}, false, {}, {}, {}, 1});
  return true;
}

VTagPlace VRefactoring::PlaceOf(const VTag* tag) {
  VTagPlace place;
  for (; tag && tag->GetOwner(); tag = tag->GetOwner()) {
    auto* entity = dynamic_cast<const VEntity*>(tag);
    place.push_back({tag->GetName(), entity ? entity->GetSerial() : 0});
  }
  return {place.rbegin(), place.rend()};
}

VTag* VRefactoring::TagAt(VTag* root, const VTagPlace& place, const std::vector<VEntity*>& kept, const VTag* renamed,
                          const VString& renamedFrom) {
  VTag* tag = root;
  for (size_t i = 0; tag && i < place.size(); ++i) {
    const VTagStep& step = place[i];
    VTag* next = nullptr;
    if (step.serial) {
      next = ChildOfSerial(tag, step.serial);
      // A member another editor moved out (removed, or taken back by a
      // paste's undo) is that very entity, even when one of its name was
      // made meanwhile.
      for (auto it = kept.begin(); !next && it != kept.end(); ++it)
        next = (*it)->GetSerial() == step.serial ? *it : DescendantOfSerial(*it, step.serial);
    }
    if (!next) next = tag->Find(step.name);
    if (!next && renamed && renamed->GetOwner() == tag && step.name == renamedFrom) next = const_cast<VTag*>(renamed);
    tag = next;
  }
  return tag;
}

std::vector<VEntity*> VRefactoring::KeptMembers() const {
  std::vector<VEntity*> kept;
  auto walk = [&kept](auto& self, const VNode* node) -> void {
    if (auto* core = dynamic_cast<const VCore*>(node)) core->CollectKept(kept);
    if (!dynamic_cast<const VShell*>(node)) return;
    for (const VNode* child = node->GetFirst(); child; child = child->GetNext()) self(self, child);
  };
  if (VShell* root = shell_ ? shell_->GetRootShell() : nullptr) walk(walk, root);
  return kept;
}

VString VRefactoring::PlaceText(const VTagPlace& place) {
  VString text;
  for (size_t i = 0; i < place.size(); ++i) {
    if (i) text = text + (i == 1 && place.size() > 2 ? VString(u"::") : VString(u"."));
    text = text + place[i].name;
  }
  return text;
}

const VEntity* VRefactoring::EnclosingClass(const VTag* tag) {
  for (; tag; tag = tag->GetOwner())
    if (IsClassKind(tag)) return static_cast<const VEntity*>(tag);
  return nullptr;
}

int VRefactoring::RefactorAttribute(VEntity* entity, const VString& attr, const VString& newName,
                                    const VString& oldName, Predicate predicate, const VString& scope) {
  if (!entity) return 0;
  auto* tag = dynamic_cast<VAttribute*>(entity->Find(attr));
  return RewriteText(tag, newName, oldName, predicate, scope, nullptr, VString(), VPath(), VString());
}

int VRefactoring::RefactorLogic(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                                const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                                const VString& member) {
  if (!entity || VAttribute::Attribute(entity, AttrNative, VString()).Trim() == TextTrue) return 0;
  auto* body = dynamic_cast<VLogic*>(entity->Find(AttrLogic));
  return RewriteText(body, newName, oldName, predicate, scope, storage, profile, path, member);
}

int VRefactoring::RefactorValues(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                                 const VString& scope, VStorage* storage, const VString& profile, const VPath& path) {
  int count = 0;
  if (!entity) return 0;
  for (VValue* value = VValue::FindNext(entity, nullptr); value; value = VValue::FindNext(entity, value))
    count += RewriteText(value, newName, oldName, predicate, scope, storage, profile, path, VString());
  return count;
}

int VRefactoring::RefactorPresets(VEntity* entity, const VString& newName, const VString& oldName,
                                  Predicate predicate, const VString& scope, VStorage* storage,
                                  const VString& profile, const VPath& path) {
  int count = 0;
  if (!entity) return 0;
  for (VEntity* preset = VEntity::FindNext(entity, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(entity, IdOBJP, preset))
    count += RewriteText(dynamic_cast<VValue*>(preset->Find(AttrDefault)), newName, oldName, predicate, scope,
                         storage, profile, path, VString());
  return count;
}

// --- Dispatch ----------------------------------------------------------------

int VRefactoring::RefactorOnRename(const VString& newName, const VString& oldName, int kind) {
  // Texts of kept members that name the new name already keep it on undo,
  // as those in the project do.
  if (edits_)
    for (VEntity* member : KeptMembers()) {
      auto visit = [&](auto& self, VTag* tag) -> void {
        for (; tag; tag = tag->GetNext()) {
          VString text;
          if (TagText(tag, text) && FindIdentifier(text, 0, newName) >= 0) {
            VRefactorEdit held;
            held.place = PlaceOf(tag);
            held.held = true;
            edits_->push_back(held);
          }
          self(self, tag->GetFirst());
        }
      };
      visit(visit, member->GetFirst());
    }
  int count = Dispatch(newName, oldName, kind);
  // A member another editor removed and keeps for its undo comes back
  // naming what stands then, as the project's references do.
  if (edits_ && adaptKept_) count += AdaptInKept(KeptMembers(), {}, newName, oldName, kind, false);
  Report(count, kind, oldName, newName);
  return count;
}

int VRefactoring::Dispatch(const VString& newName, const VString& oldName, int kind) {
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
      count = RenameUnitMember(newName, oldName, IdUNIT, VString());
      break;
    case IdENUI:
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
  if (shell_ && count == 1)
    shell_->LogInformation(MsgOneReference.Format(GetEntityIdText(kind), oldName, newName));
  else if (shell_ && count > 1)
    shell_->LogInformation(MsgReferences.Format(VString::Int(count), GetEntityIdText(kind), oldName, newName));
}

int VRefactoring::RevertOnRename(const VRefactorEdits& edits, const VString& newName, const VString& oldName,
                                 int kind, const VTag* renamed) {
  VStorage* storage = Storage();
  if (!storage) return 0;
  // Only the changes in kept members are noted, as the rename would have
  // made them: its redo makes them again there, where its walks do not go.
  VRefactorEdits* const noted = edits_;
  struct Restore {
    VRefactorEdits*& edits;
    VRefactorEdits* noted;
    ~Restore() { edits = noted; }
  } restore{edits_, noted};
  edits_ = nullptr;
  const std::vector<VEntity*> kept = KeptMembers();
  int count = 0;
  // Last to first, so that a place edited twice gets its first state back.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    if (it->held) continue;
    VTag* tag = TagAt(storage->GetTree(), it->place, kept, renamed, newName);
    VString text;
    if (!tag) {
      // The member that held the reference is gone for good (its editor,
      // which kept it for an undo, is closed); should it come back, it holds
      // the new name.
      if (shell_) shell_->LogWarning(MsgReferenceLost.Format(GetEntityIdText(kind), newName, PlaceText(it->place), oldName));
      continue;
    }
    if (it->name) {
      // Renamed since by something else: that rename's undo comes first.
      if (tag->GetName() != it->after) continue;
      tag->SetName(it->before);
      tag->AddModified();
      ++count;
    } else if (TagText(tag, text) && text == it->after) {
      WriteText(tag, it->before);
      count += it->count;
    } else if (it->predicate) {
      // Changed since, by another rename too: the exchanged rewrite.
      count += RewriteAgain(tag, *it, oldName, newName);
    }
  }
  // What names the new name since the rename (a copy pasted meanwhile, a
  // value typed) follows the old name as well, by the same rules; what named
  // it before the rename keeps it.
  std::set<const VTag*> held;
  for (const VRefactorEdit& edit : edits)
    if (edit.held)
      if (const VTag* tag = TagAt(storage->GetTree(), edit.place, kept, renamed, newName)) held.insert(tag);
  {
    struct Skipping {
      VRefactoring& refactoring;
      ~Skipping() {
        refactoring.skipped_ = nullptr;
        refactoring.textsOnly_ = false;
      }
    } skipping{*this};
    skipped_ = &held;
    textsOnly_ = true;
    count += Dispatch(oldName, newName, kind);
  }
  edits_ = noted;
  count += AdaptInKept(kept, held, newName, oldName, kind, true);
  Report(count, kind, newName, oldName);
  return count;
}

namespace {

// Each occurrence of the unit, blanks allowed, "::", blanks allowed, and the
// name as a whole word: the name becomes the new one, or, with no unit, the
// unit name followed by "::" becomes the new one. The count.
int AdaptQualified(VString& text, const VString& unit, const VString& name, const VString& newName) {
  auto skip = [&text](int p) {
    while (p < text.Length() && (text[p] == u' ' || text[p] == u'\t')) ++p;
    return p;
  };
  auto find = [&text](int start, const VString& word) {
    if (start < 0 || word.Length() == 0) return -1;
    for (int at = text.Find(word, start); at >= 0; at = text.Find(word, at + 1)) {
      const int end = at + word.Length();
      if ((at == 0 || !VRefactoring::IsIdentifierChar(text[at - 1])) &&
          (end >= text.Length() || !VRefactoring::IsIdentifierChar(text[end])))
        return at;
    }
    return -1;
  };
  int count = 0;
  const VString& first = unit.Length() ? unit : name;
  for (int p = find(0, first); p >= 0;) {
    int next = p + 1;
    const int scope = skip(p + first.Length());
    const bool qualified = text.Middle(scope, 2) == VString(u"::") && (p < 2 || text.Middle(p - 2, 2) != VString(u"::"));
    if (qualified && unit.Length() == 0) {
      text = text.Remove(p, name.Length()).Insert(p, newName);
      next = p + newName.Length();
      ++count;
    } else if (qualified) {
      const int at = skip(scope + 2);
      if (find(at, name) == at) {
        text = text.Remove(at, name.Length()).Insert(at, newName);
        next = at + newName.Length();
        ++count;
      }
    }
    p = find(next, first);
  }
  return count;
}

}  // namespace

const VString VRefactoring::MsgKeptReference =
    u"A reference to the %0 '%1' in '%2', made after its rename, could not be adapted back to its old name '%3': "
    u"the member holding it is kept out of the project for an undo. Should it come back, it refers to '%1'.";

int VRefactoring::AdaptInKept(const std::vector<VEntity*>& kept, const std::set<const VTag*>& held,
                              const VString& newName, const VString& oldName, int kind, bool back) {
  bool unitMember = false;
  switch (kind) {
    case IdAUOB: case IdCLAS: case IdCONS: case IdENUM: case IdRESO: case IdSET:
    case IdVAUO: case IdVCLA: case IdVCON: case IdVRES:
      unitMember = true;
      break;
    default:
      break;
  }
  // A unit or a unit member is named in its qualified form only; another
  // kind's name has no form that says what it names.
  const bool qualified = unitMember || kind == IdUNIT;
  const VString unit = unitMember && shell_ ? VString(shell_->GetPath()) : VString();
  int count = 0;
  for (VEntity* member : kept) {
    auto visit = [&](auto& self, VTag* tag) -> void {
      for (; tag; tag = tag->GetNext()) {
        VString text;
        const VString& from = back ? newName : oldName;
        const VString& to = back ? oldName : newName;
        if (!held.count(tag) && TagText(tag, text) && FindIdentifier(text, 0, from) >= 0) {
          if (qualified) {
            const VString was = text;
            if (const int n = AdaptQualified(text, unit, from, to)) {
              WriteText(tag, text);
              count += n;
              if (edits_) {
                VRefactorEdit edit;
                edit.place = PlaceOf(tag);
                edit.before = back ? text : was;
                edit.after = back ? was : text;
                edit.count = n;
                edits_->push_back(edit);
              }
            }
          } else if (back && shell_) {
            VString where = member->GetName();
            std::vector<VString> steps;
            for (const VTag* at = tag; at && at != member; at = at->GetOwner()) steps.push_back(at->GetName());
            for (auto step = steps.rbegin(); step != steps.rend(); ++step) where = where + u"." + *step;
            shell_->LogWarning(MsgKeptReference.Format(GetEntityIdText(kind), newName, where, oldName));
          }
        }
        self(self, tag->GetFirst());
      }
    };
    visit(visit, member->GetFirst());
  }
  return count;
}

int VRefactoring::RewriteAgain(VTag* tag, const VRefactorEdit& edit, const VString& newName, const VString& oldName) {
  VStorage* storage = Storage();
  const VEntity* owner = dynamic_cast<const VEntity*>(tag->GetOwner());
  const VEntity* cls = EnclosingClass(tag);
  const size_t noted = edits_ ? edits_->size() : 0;
  const int count = RewriteText(tag, newName, oldName, edit.predicate,
                                edit.scope.Length() && shell_ ? VString(shell_->GetPath()) : VString(),
                                edit.withStorage ? storage : nullptr, Profile(),
                                edit.path.Length() && cls ? cls->GetPath() : edit.path,
                                edit.member.Length() && owner ? owner->GetName() : edit.member);
  // A tag in a kept member has no way up to the project: the note keeps the
  // place it was found by.
  if (edits_ && edits_->size() > noted) edits_->back().place = edit.place;
  return count;
}

int VRefactoring::ReapplyInKept(const VRefactorEdits& undone, const VString& newName, const VString& oldName,
                                int) {
  VStorage* storage = Storage();
  if (!storage || undone.empty()) return 0;
  const std::vector<VEntity*> kept = KeptMembers();
  if (kept.empty()) return 0;
  int count = 0;
  for (const VRefactorEdit& edit : undone) {
    if (edit.held) continue;
    VTag* tag = TagAt(storage->GetTree(), edit.place, kept);
    const VTag* top = tag;
    while (top && top->GetOwner()) top = top->GetOwner();
    // What stands in the project the walks have adapted already.
    if (!tag || top == storage->GetTree()) continue;
    VString text;
    if (edit.name) {
      if (tag->GetName() != edit.before) continue;
      tag->SetName(edit.after);
      tag->AddModified();
      ++count;
    } else if (TagText(tag, text) && text == edit.before) {
      WriteText(tag, edit.after);
      count += edit.count;
    } else {
      if (edit.predicate) count += RewriteAgain(tag, edit, newName, oldName);
      continue;
    }
    if (edits_) edits_->push_back(edit);
  }
  return count;
}

// --- Walks -------------------------------------------------------------------

int VRefactoring::RewriteClassCode(VEntity* cls, const VString& newName, const VString& oldName,
                                   Predicate predicate, const VString& scope, VStorage* storage,
                                   const VString& profile, bool renamePresets) {
  int count = 0;
  const VPath path = storage ? cls->GetPath() : VPath();
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member)) {
    switch (member->GetEntityID()) {
      case IdVARI: case IdPROP: case IdARRA:
        count += RefactorValues(member, newName, oldName, predicate, scope, storage, profile, path);
        break;
      case IdMETH: case IdONGE: case IdONSE: case IdSLOT:
        count += RefactorLogic(member, newName, oldName, predicate, scope, storage, profile, path,
                               member->GetName());
        break;
      case IdOBJE:
        count += RefactorPresets(member, newName, oldName, predicate, scope, storage, profile, path);
        if (renamePresets) count += RenamePreset(member, newName, oldName, VPath(scope), storage, profile);
        break;
      default:
        break;
    }
  }
  return count;
}

int VRefactoring::RenameArgument(const VString& newName, const VString& oldName) {
  if (!shell_) return 0;
  const VPath methodPath = shell_->GetPath();
  const VString method = methodPath.GetLastScope();
  const VPath classPath = methodPath.GetMainScope();
  VStorage* storage = Storage();
  const VString profile = Profile();
  int count = 0;
  ForEachUnitChild(storage, shell_, [&](VEntity* cls) {
    if (!IsClassKind(cls) || !DerivesFrom(cls, classPath, storage, profile)) return;
    VEntity* member = ChildEntity(cls, method);
    if (!IsKind(member, IdMETH)) return;
    count += RefactorLogic(member, newName, oldName, IsArgument, VString(), storage, profile, cls->GetPath(), method);
  });
  return count;
}

int VRefactoring::RenameClassMember(const VString& newName, const VString& oldName, int kind,
                                    const VPath& classPath) {
  VStorage* storage = Storage();
  const VString profile = Profile();
  const bool property = kind == IdPROP;
  int count = 0;
  ForEachUnitChild(storage, shell_, [&](VEntity* child) {
    const int id = child->GetEntityID();
    if (id == IdAUOB || id == IdVAUO) {
      count += RefactorPresets(child, newName, oldName, IsClassMember, classPath, storage, profile, VPath());
      if (property) count += RenamePreset(child, newName, oldName, classPath, storage, profile);
      return;
    }
    if (!IsClassKind(child)) return;
    if (DerivesFrom(child, classPath, storage, profile)) {
      VEntity* redefinition = ChildEntity(child, oldName);
      if (redefinition && IsInheritedRedefinition(redefinition) && redefinition->GetEntityID() == kind &&
          !child->Find(newName)) {
        if (RenameTag(redefinition, newName)) ++count;
      }
      VTag* order = child->Find(VOrderTag::Prefix + oldName);
      if (dynamic_cast<VOrderTag*>(order) && !child->Find(VOrderTag::Prefix + newName)) {
        if (RenameTag(order, VOrderTag::Prefix + newName)) child->AddModified();
      }
    }
    count += RewriteClassCode(child, newName, oldName, IsClassMember, classPath, storage, profile, property);
  });
  return count;
}

int VRefactoring::RenamePreset(VEntity* entity, const VString& newName, const VString& oldName,
                               const VPath& classPath, VStorage* storage, const VString& profile) {
  if (!entity || !storage) return 0;
  VEntity* object = entity;
  if (IsKind(entity, IdVAUO)) {
    std::vector<VString> seen;
    VEntity* at = entity;
    while (IsKind(at, IdVAUO)) {
      const VString of = VAttribute::Attribute(at, AttrVariantOf, VString()).Trim();
      for (const VString& met : seen)
        if (met == of) return 0;
      seen.push_back(of);
      at = dynamic_cast<VEntity*>(storage->FindTag(VPath(of)));
      if (!IsKind(at, IdAUOB) && !IsKind(at, IdVAUO)) return 0;
    }
    object = at;
  }
  auto* cls = dynamic_cast<VEntity*>(
      storage->FindTag(VPath(VAttribute::Attribute(object, AttrClass, VString()).Trim())));
  if (!IsClassKind(cls) || !DerivesFrom(cls, classPath, storage, profile)) return 0;
  VEntity* preset = ChildEntity(entity, oldName);
  if (!IsKind(preset, IdOBJP) || entity->Find(newName)) return 0;
  return RenameTag(preset, newName) ? 1 : 0;
}

int VRefactoring::RenameValue(VEntity* entity, const VString& newName, const VString& oldName) {
  auto* value = entity ? dynamic_cast<VValue*>(entity->Find(oldName)) : nullptr;
  if (!value) return 0;
  return RenameTag(value, newName) ? 1 : 0;
}

int VRefactoring::RenameItem(const VString& newName, const VString& oldName, const VPath& path,
                             Predicate predicate) {
  VStorage* storage = Storage();
  const VString profile = Profile();
  int count = 0;
  ForEachUnitChild(storage, shell_, [&](VEntity* child) {
    switch (child->GetEntityID()) {
      case IdAUOB: case IdVAUO:
        count += RefactorPresets(child, newName, oldName, predicate, path, nullptr, VString(), VPath());
        break;
      case IdCLAS: case IdVCLA:
        count += RewriteClassCode(child, newName, oldName, predicate, path, storage, profile, false);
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
  auto generator = [&](VEntity* entity) {
    return RefactorAttribute(entity, AttrGenerator, newName, oldName, IsGlobal, VString());
  };
  VTag* root = storage->GetTree();
  for (VEntity* a = VEntity::FindNext(root, 0, nullptr); a; a = VEntity::FindNext(root, 0, a)) {
    count += generator(a);
    for (VEntity* b = VEntity::FindNext(a, 0, nullptr); b; b = VEntity::FindNext(a, 0, b)) {
      count += generator(b);
      count += RefactorAttribute(b, AttrVariant, newName, oldName, IsGlobal, VString());
      for (VEntity* c = VEntity::FindNext(b, 0, nullptr); c; c = VEntity::FindNext(b, 0, c)) count += generator(c);
    }
  }
  return count;
}

int VRefactoring::RenameRootMember(const VString& newName, const VString& oldName, int kind) {
  int count = RenameItem(newName, oldName, VPath(), IsGlobal);
  ForEachUnitChild(Storage(), shell_, [&](VEntity* child) {
    const int id = child->GetEntityID();
    if (kind == IdLANG) {
      if (id == IdCONS || id == IdVCON) count += RenameValue(child, newName, oldName);
      if (id == IdRESO || id == IdVRES)
        for (VEntity* item = VEntity::FindNext(child, IdRESI, nullptr); item;
             item = VEntity::FindNext(child, IdRESI, item))
          count += RenameValue(item, newName, oldName);
    } else if (id == IdVCLA || id == IdVCON || id == IdVRES || id == IdVAUO) {
      count += RefactorAttribute(child, AttrVariant, newName, oldName, IsGlobal, VString());
    }
  });
  return count;
}

int VRefactoring::RenameUnitMember(const VString& newName, const VString& oldName, int kind,
                                   const VString& scope) {
  VStorage* storage = Storage();
  const VString profile = Profile();
  const Predicate predicate = kind == IdUNIT ? IsUnitName : IsUnitMember;
  const bool code = kind != IdVCLA && kind != IdVCON && kind != IdVRES && kind != IdVAUO;
  const bool unitOr = kind == IdUNIT;
  const bool classes = unitOr || kind == IdCLAS;
  const bool types = classes || kind == IdENUM || kind == IdSET;
  int count = 0;
  auto attr = [&](VEntity* entity, const VString& name, bool when) {
    if (when) count += RefactorAttribute(entity, name, newName, oldName, predicate, scope);
  };
  ForEachUnitChild(storage, shell_, [&](VEntity* child) {
    switch (child->GetEntityID()) {
      case IdVAUO:
        attr(child, AttrVariantOf, unitOr || kind == IdAUOB || kind == IdVAUO);
        if (code) count += RefactorPresets(child, newName, oldName, predicate, scope, nullptr, VString(), VPath());
        break;
      case IdAUOB:
        attr(child, AttrClass, classes);
        if (code) count += RefactorPresets(child, newName, oldName, predicate, scope, nullptr, VString(), VPath());
        break;
      case IdCONS:
        attr(child, AttrConstantType, unitOr || kind == IdENUM || kind == IdSET);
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
        const VPath path = child->GetPath();
        for (VEntity* m = VEntity::FindNext(child, 0, nullptr); m; m = VEntity::FindNext(child, 0, m)) {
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
        }
        break;
      }
      default:
        break;
    }
  });
  if (classes && storage) {
    VTag* root = storage->GetTree();
    for (VEntity* p = VEntity::FindNext(root, IdPROF, nullptr); p; p = VEntity::FindNext(root, IdPROF, p))
      attr(p, AttrApplicationClass, true);
  }
  return count;
}

// --- Names in values ---------------------------------------------------------

namespace {

VEntity* UnitMemberOfSerial(VStorage* storage, uint64_t serial) {
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage->GetTree(), unit))
    if (VEntity* member = ChildOfSerial(unit, serial)) return member;
  return nullptr;
}

}  // namespace

VNamedTargets VRefactoring::NamedTargets(const VString& text, VStorage* storage) {
  VNamedTargets targets;
  if (!storage) return targets;
  for (int at = text.Find(Scope2); at >= 0; at = text.Find(Scope2, at + 2)) {
    int from = at, to = at + 2;
    while (from > 0 && IsIdentifierChar(text[from - 1])) --from;
    while (to < text.Length() && IsIdentifierChar(text[to])) ++to;
    if (from == at || to == at + 2 || (from > 0 && text[from - 1] == u':')) continue;
    const VString name = text.Middle(from, to - from);
    auto* member = dynamic_cast<VEntity*>(storage->FindTag(VPath(name)));
    if (!member || !dynamic_cast<VUnitEntity*>(member->GetOwner())) continue;
    if (std::none_of(targets.begin(), targets.end(), [&](const VNamedTarget& t) { return t.name == name; }))
      targets.push_back({name, member->GetSerial()});
  }
  return targets;
}

VString VRefactoring::WithCurrentNames(const VString& text, VNamedTargets& targets, VStorage* storage,
                                       std::vector<VString>& gone) {
  if (!storage) return text;
  VString result = text;
  for (VNamedTarget& target : targets) {
    VEntity* member = UnitMemberOfSerial(storage, target.serial);
    if (!member) {
      if (std::find(gone.begin(), gone.end(), target.name) == gone.end()) gone.push_back(target.name);
      continue;
    }
    const VString now = VString(member->GetPath());
    if (now == target.name) continue;
    for (int at = FindIdentifier(result, 0, target.name); at >= 0;
         at = FindIdentifier(result, at + now.Length(), target.name))
      result = ReplaceIdentifier(result, at, target.name, now);
    target.name = now;
  }
  return result;
}

// --- Paste helpers -----------------------------------------------------------

namespace {

// Every attribute value, body and value below and after the tag.
template <class F>
void ForEachText(VTag* tag, F f) {
  for (; tag; tag = tag->GetNext()) {
    VString text;
    if (VRefactoring::TagText(tag, text)) f(tag, text);
    ForEachText(tag->GetFirst(), f);
  }
}

int SkipBlanks(const VString& text, int p) {
  while (p < text.Length() && (text[p] == u' ' || text[p] == u'\t')) ++p;
  return p;
}

}  // namespace

void VRefactoring::ReplaceNamePlaceholders(const VString& oldName, const VString& newName, VTag* tag) {
  if (!tag || (oldName.Length() == 0) || (newName.Length() == 0)) return;
  const VString placeholder = VString(u"${%0}").Format(oldName);
  ForEachText(tag, [&](VTag* at, VString text) {
    bool changed = false;
    for (int p = text.Find(placeholder); p >= 0; p = text.Find(placeholder, p + newName.Length())) {
      text = text.Remove(p, placeholder.Length()).Insert(p, newName);
      changed = true;
    }
    if (changed) SetTagText(at, text);
  });
}

int VRefactoring::AdaptMovedReferences(const VString& fromUnit, const VString& toUnit, const VString& oldName,
                                       const VString& newName, VTag* tag) {
  if (!tag || (fromUnit.Length() == 0) || (toUnit.Length() == 0) || (oldName.Length() == 0) || (newName.Length() == 0)) return 0;
  int count = 0;
  ForEachText(tag, [&](VTag* at, VString text) {
    bool changed = false;
    for (int p = FindIdentifier(text, 0, fromUnit); p >= 0;) {
      int q = SkipBlanks(text, p + fromUnit.Length());
      int next = p + 1;
      if (text.Middle(q, 2) == Scope2) {
        const int nameAt = SkipBlanks(text, q + 2);
        if (FindIdentifier(text, nameAt, oldName) == nameAt) {
          const VString between = text.Middle(p + fromUnit.Length(), nameAt - p - fromUnit.Length());
          text = text.Remove(p, nameAt + oldName.Length() - p).Insert(p, toUnit + between + newName);
          next = p + toUnit.Length() + between.Length() + newName.Length();
          at->AddModified();
          ++count;
          changed = true;
        }
      }
      p = FindIdentifier(text, next, fromUnit);
    }
    if (changed) SetTagText(at, text);
  });
  return count;
}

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
    if (at > 0) {
      VString unit = type.Left(at);
      if (unit[0] == u'^') unit = unit.Middle(1, unit.Length() - 1);
      if (units.IndexOf(unit) < 0) units.Add(unit);
    }
  }
  CollectTypeUnits(dynamic_cast<VEntity*>(entity->GetNext()), units);
  CollectTypeUnits(dynamic_cast<VEntity*>(entity->GetFirst()), units);
}
