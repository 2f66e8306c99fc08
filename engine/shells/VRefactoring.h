#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "model/VPath.h"

class VEntity;
class VShell;
class VStorage;
class VTag;

// One step of a place: a name and, for an entity, its serial, which stays
// with the entity when it is renamed.
struct VTagStep {
  VString name;
  uint64_t serial = 0;
};
// Where a tag stands in the project: the steps from below the root down to
// it. A place outlives the tag: a command that removes a member and brings
// back a copy leaves the place as it was, and a later rename of a unit,
// profile, class or member on the way does not lose it.
using VTagPlace = std::vector<VTagStep>;

// One text or name a refactoring changed: enough to put back exactly that
// change while the place still holds what the refactoring left there, and
// to run the rewrite of that place again with the names exchanged otherwise.
struct VRefactorEdit {
  using Predicate = int (*)(const VString& text, int position, const VString& name, const VString& scope,
                            VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  VTagPlace place;
  // A name change; otherwise the tag's text.
  bool name = false;
  VString before;
  VString after;
  Predicate predicate = nullptr;
  // The shell's path, the class that holds the text and the member whose
  // body it is, where the rewrite used them; an undo takes them as they
  // stand then.
  VString scope;
  // Whether the rewrite looked names up in the project.
  bool withStorage = false;
  VString profile;
  VPath path;
  VString member;
  // Replacements made in the text.
  int count = 1;
  // No change: the text named the new name already when the rename ran, so
  // an undo leaves those occurrences alone.
  bool held = false;
};
using VRefactorEdits = std::vector<VRefactorEdit>;

// A unit member that a text names ("Unit::Member"), by the name it had and
// its serial: a later write of the text takes the name it has then.
struct VNamedTarget {
  VString name;
  uint64_t serial = 0;
};
using VNamedTargets = std::vector<VNamedTarget>;

// What a shell that can rename members offers to adapt the references in
// the project to a new name.
class VRefactoringIfc {
public:
  explicit VRefactoringIfc(VShell* shell) : shell_(shell) {}
  virtual ~VRefactoringIfc() = default;

  virtual int RefactorOnRename(const VString& newName, const VString& oldName, int kind);
  virtual int RefactorOnMove(const VPath& from, const VPath& to, int kind);
  virtual int RefactorOnRemove(const VString& name, int kind);
  // Undoes a rename's refactoring: puts back the edits that were noted while
  // it ran, wherever their places stand now; a place changed since is
  // rewritten again with the names exchanged, and one that is gone is
  // reported. What names the new name since the rename is adapted back as
  // well; what it adapts in kept members is noted as the rename would have
  // made it. The renamed member stands under its old name again. Here,
  // without notes, the whole exchanged run is made.
  virtual int RevertOnRename(const VRefactorEdits& edits, const VString& newName, const VString& oldName, int kind,
                             const VTag* renamed);
  // The redo of a rename after its undo: makes again the undone edits that
  // stand in members commands keep out of the project (a removed member),
  // which the walks of RefactorOnRename do not reach.
  virtual int ReapplyInKept(const VRefactorEdits& undone, const VString& newName, const VString& oldName, int kind);
  // While set, every change the refactoring makes is noted there.
  void NoteEdits(VRefactorEdits* edits) { edits_ = edits; }
  // While set, a rename adapts members other editors keep for their undo as
  // well: on its first run only, as its redo makes again just what it made.
  void AdaptKept(bool adapt) { adaptKept_ = adapt; }

protected:
  VShell* shell_;
  VRefactorEdits* edits_ = nullptr;
  // Texts a walk passes over.
  const std::set<const VTag*>* skipped_ = nullptr;
  // A walk that rewrites texts and leaves names alone.
  bool textsOnly_ = false;
  bool adaptKept_ = false;
};

class VRefactoring : public VRefactoringIfc {
public:
  using Predicate = VRefactorEdit::Predicate;

  explicit VRefactoring(VShell* shell) : VRefactoringIfc(shell) {}

  int RefactorOnRename(const VString& newName, const VString& oldName, int kind) override;
  int RevertOnRename(const VRefactorEdits& edits, const VString& newName, const VString& oldName, int kind,
                     const VTag* renamed) override;
  int ReapplyInKept(const VRefactorEdits& undone, const VString& newName, const VString& oldName, int kind) override;

  static const VString MsgReferenceLost;
  static const VString MsgKeptReference;

  // The place of a tag of the project tree, and the tag at a place (null
  // when nothing stands there now): each step is the entity of the serial
  // wherever it was renamed to, or among the members kept out of the project
  // by commands, else the child of the name. A rename's own member is found
  // under its old name too.
  static VTagPlace PlaceOf(const VTag* tag);
  static VTag* TagAt(VTag* root, const VTagPlace& place, const std::vector<VEntity*>& kept = {},
                     const VTag* renamed = nullptr, const VString& renamedFrom = VString());

  static int IsArgument(const VString& text, int position, const VString& name, const VString& scope,
                        VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  static int IsGlobal(const VString& text, int position, const VString& name, const VString& scope,
                      VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  static int IsUnitName(const VString& text, int position, const VString& name, const VString& scope,
                        VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  static int IsUnitMember(const VString& text, int position, const VString& name, const VString& scope,
                          VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  static int IsEnumItem(const VString& text, int position, const VString& name, const VString& scope,
                        VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  static int IsSetItem(const VString& text, int position, const VString& name, const VString& scope,
                       VStorage* storage, const VString& profile, const VPath& path, const VString& member);
  static int IsClassMember(const VString& text, int position, const VString& name, const VString& scope,
                           VStorage* storage, const VString& profile, const VPath& path, const VString& member);

  // The text an attribute, value or body holds, and a new one for it, as
  // it is: nothing is marked modified.
  static bool TagText(const VTag* tag, VString& text);
  static void SetTagText(VTag* tag, const VString& text);

  // The unit members of the project the text names.
  static VNamedTargets NamedTargets(const VString& text, VStorage* storage);
  // The text with the names its targets have now; each target takes its
  // name of now, and those no longer in the project go to `gone`.
  static VString WithCurrentNames(const VString& text, VNamedTargets& targets, VStorage* storage,
                                  std::vector<VString>& gone);

  // Helpers of the member paste.
  static void ReplaceNamePlaceholders(const VString& oldName, const VString& newName, VTag* tag);
  static int AdaptMovedReferences(const VString& fromUnit, const VString& toUnit, const VString& oldName,
                                  const VString& newName, VTag* tag);
  static void CollectTypeUnits(VEntity* entity, VStringList& units);
  static int IsIdentifierChar(char16_t c);

protected:
  static int FindIdentifier(const VString& text, int start, const VString& name);
  static VString ReplaceIdentifier(const VString& text, int position, const VString& oldName, const VString& newName);
  static int Refactor(VString& text, const VString& newName, const VString& oldName, Predicate predicate,
                      const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                      const VString& member);

  int RefactorAttribute(VEntity* entity, const VString& attr, const VString& newName, const VString& oldName,
                        Predicate predicate, const VString& scope);
  int RefactorLogic(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                    const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                    const VString& member);
  int RefactorValues(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                     const VString& scope, VStorage* storage, const VString& profile, const VPath& path);
  int RefactorPresets(VEntity* entity, const VString& newName, const VString& oldName, Predicate predicate,
                      const VString& scope, VStorage* storage, const VString& profile, const VPath& path);

  int RenameArgument(const VString& newName, const VString& oldName);
  int RenameClassMember(const VString& newName, const VString& oldName, int kind, const VPath& classPath);
  int RenameEnumItem(const VString& newName, const VString& oldName, const VPath& enumPath);
  int RenameSetItem(const VString& newName, const VString& oldName, const VPath& setPath);
  int RenameProfile(const VString& newName, const VString& oldName);
  int RenameRootMember(const VString& newName, const VString& oldName, int kind);
  int RenameUnitMember(const VString& newName, const VString& oldName, int kind, const VString& scope);
  int RenamePreset(VEntity* entity, const VString& newName, const VString& oldName, const VPath& classPath,
                   VStorage* storage, const VString& profile);
  int RenameValue(VEntity* entity, const VString& newName, const VString& oldName);

  // Whether the class at the path, or the class itself, derives from the scope.
  static int DerivesFrom(VEntity* cls, const VPath& scope, VStorage* storage, const VString& profile);

private:
  // The walk of the kind without its message; the count.
  int Dispatch(const VString& newName, const VString& oldName, int kind);
  // The references in members kept out of the project, not in held: back
  // (newName to oldName, those got after the rename) or forward (oldName to
  // newName, as the rename adapts the project). Adapted where their form says
  // what they name; going back, the others are reported. Each change is noted
  // as the rename makes it; the count adapted.
  int AdaptInKept(const std::vector<VEntity*>& kept, const std::set<const VTag*>& held, const VString& newName,
                  const VString& oldName, int kind, bool back);
  // A place as the user reads a path: the unit, "::", then names with ".".
  static VString PlaceText(const VTagPlace& place);
  static const VEntity* EnclosingClass(const VTag* tag);
  // What the commands of every editor of the project keep for their undo or
  // redo: an adapted reference may stand in a removed member.
  std::vector<VEntity*> KeptMembers() const;
  // The rewrite of a noted place again, in the names its surroundings have
  // now; the count of changes.
  int RewriteAgain(VTag* tag, const VRefactorEdit& edit, const VString& newName, const VString& oldName);
  // Rewrites the text of an attribute, value or body; the count of changes.
  int RewriteText(VTag* tag, const VString& newName, const VString& oldName, Predicate predicate,
                  const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                  const VString& member);
  // False when names are left alone.
  bool RenameTag(VTag* tag, const VString& name);
  int RenameItem(const VString& newName, const VString& oldName, const VPath& path, Predicate predicate);
  int RewriteClassCode(VEntity* cls, const VString& newName, const VString& oldName, Predicate predicate,
                       const VString& scope, VStorage* storage, const VString& profile, bool renamePresets);
  void Report(int count, int kind, const VString& oldName, const VString& newName) const;
  VStorage* Storage() const;
  VString Profile() const;
};
