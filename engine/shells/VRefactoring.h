#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "model/VPath.h"
#include "shells/VCmd.h"
#include "shells/VCodeScope.h"

class VEntity;
class VShell;
class VStorage;
class VNode;
class VTag;

// What one run of a rename's walk left in a text or in a name, found again
// by the entity that holds the tag (its serial, which a rename keeps) and the
// tag's name there.
struct VRenameNote {
  uint64_t owner = 0;
  VString tag;
  // The tag was renamed from `before` to `after`; else `before` and `after`
  // are its text.
  bool name = false;
  VString before;
  VString after;
  // References the run adapted there.
  int count = 0;
  // The place as a user reads a path.
  VString where;
  // The text held a name that came to name the member by the rename alone.
  bool captured = false;
};

// The walk of one rename command from run to run. Each run goes the other
// way from the one before and puts back exactly what that run left in a
// text or a name that still stands so; the rest it adapts by what each
// occurrence names.
struct VRenameRun {
  std::vector<VRenameNote> notes;
  // Whether the walk ran before: then a name it would change that no run of
  // it made was made by another command since.
  bool ran = false;
};

// What a shell that can rename members offers to adapt the references in
// the project to a new name.
class VRefactoringIfc {
public:
  explicit VRefactoringIfc(VShell* shell) : shell_(shell) {}
  virtual ~VRefactoringIfc() = default;

  virtual int RefactorOnRename(const VString& newName, const VString& oldName, int kind);
  virtual int RefactorOnMove(const VPath& from, const VPath& to, int kind);
  virtual int RefactorOnRemove(const VString& name, int kind);
  // Why the walk of a rename from oldName to newName could not be carried
  // exactly: a name it would change was made by another command since its
  // last run. Changes nothing.
  virtual VString RenameRefusal(const VString& newName, const VString& oldName, int kind);
  // While set, RefactorOnRename is one run of the command that holds it:
  // over the project and the members other editors keep, putting back what
  // the last run left, noting what this one leaves.
  void Run(VRenameRun* run) { run_ = run; }

protected:
  VShell* shell_;
  VRenameRun* run_ = nullptr;
};

class VRefactoring : public VRefactoringIfc {
public:
  using Predicate = int (*)(const VString& text, int position, const VString& name, const VString& scope,
                            VStorage* storage, const VString& profile, const VPath& path, const VString& member);

  explicit VRefactoring(VShell* shell) : VRefactoringIfc(shell) {}

  int RefactorOnRename(const VString& newName, const VString& oldName, int kind) override;
  VString RenameRefusal(const VString& newName, const VString& oldName, int kind) override;

  static const VString MsgReferenceLost;
  static const VString MsgNameMadeSince;
  static const VString MsgCaptured;
  static const VString MsgCapturedStep;
  static const VString MsgCapturedKept;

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
  // Whether renames adapt the names the attribute holds: those that name
  // types and classes. The others (a description, a unit's directory, a
  // profile's settings) are plain text.
  static bool IsReferenceAttribute(const VString& name);
  // A qualified name by the identity of the unit its scope names, if any: a
  // rename of the unit leaves it the same, and so does a step that takes the
  // text that holds it out of the project or puts it back. A scope that
  // names another kind of member is as it was typed.
  static VString NameKey(VStorage* storage, const VString& name);
  // Whether the entity's values hold code: a resource's items and a
  // profile's settings are texts a converter or the build reads.
  static bool HoldsCode(const VEntity* entity);
  // Whether the tag's text holds names that renames adapt: a reference
  // attribute, a value that holds code, or a body.
  static bool HoldsNames(const VTag* tag);
  // The text of a tag that HoldsNames, in one look at the tag, or null: the
  // tag's own, not a copy, which passes over a project read on many threads.
  static const VString* NamesText(const VTag* tag);
  // For a walk over every node of a project, one look at the node: the node
  // as a tag (null where it is none), and its NamesText.
  static const VTag* NamesTextOf(const VNode* node, const VString** text);
  static void SetTagText(VTag* tag, const VString& text);

  // The qualified names in the text ("Unit::Member"), each once.
  static std::vector<VString> QualifiedNames(const VString& text);
  // The names in the text with more scopes than a unit's member has
  // ("Unit::Member::Member"), each time it holds one.
  static std::vector<VString> MalformedNames(const VString& text);
  // The qualified names of the text, each with the unit member and the
  // unit of the project it names.
  static VNamedTargets NamedTargets(const VString& text, VStorage* storage);
  // The text with the names its targets have now, all in one pass; each
  // target takes its name of now, and the members no longer in the project
  // go to `gone`. With `editors`, a member that one of their steps keeps
  // out of the project is written under the name it had when it went.
  static VString WithCurrentNames(const VString& text, VNamedTargets& targets, VStorage* storage,
                                  std::vector<VString>& gone, VShell* editors = nullptr);

  // Helpers of the member paste.
  static void ReplaceNamePlaceholders(const VString& oldName, const VString& newName, VTag* tag);
  // Where a text is, by the entity that holds it: the same through renames.
  struct VTextPlace {
    uint64_t owner = 0;
    VString name;
    bool operator==(const VTextPlace& other) const { return owner == other.owner && name == other.name; }
  };
  static VTextPlace PlaceOf(const VTag* tag);
  // The texts a move turned or is to turn: those it turns go to `turned`,
  // with `only` it turns those alone, and a dry one changes nothing.
  struct VMoveTurn {
    std::vector<VTextPlace>* turned = nullptr;
    const std::vector<VTextPlace>* only = nullptr;
    bool dry = false;
  };
  // Turns `fromUnit::oldName` into `toUnit::newName` below the tag.
  static int AdaptMovedReferences(const VString& fromUnit, const VString& toUnit, const VString& oldName,
                                  const VString& newName, VTag* tag, const VMoveTurn* how = nullptr);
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
  // One walk: its way, whether it only looks for the names it would change,
  // what the last run left and what this one leaves.
  struct VWalk;
  VWalk* walk_ = nullptr;

  // The walk of the kind without its message; the count.
  int Dispatch(const VString& newName, const VString& oldName, int kind);
  // The qualified name the rename to newName gives, which a text may hold
  // already naming nothing; empty for a kind no qualified name reaches.
  VString CapturePattern(const VString& newName, int kind) const;
  // What the commands of every editor of the project keep for their undo or
  // redo, each with the path of the class or unit it belongs to.
  VKeptMembers KeptMembers() const;
  // Each entity below every unit entry of the project and each unit member
  // commands keep out of it, with its path.
  template <class F>
  void ForEachUnitChild(F f);
  // Each member of a class, and each member commands keep out of it.
  template <class F>
  void ForEachMember(VEntity* cls, const VPath& path, F f);
  // Rewrites the text of an attribute, value or body; the count of changes.
  int RewriteText(VTag* tag, const VString& newName, const VString& oldName, Predicate predicate,
                  const VString& scope, VStorage* storage, const VString& profile, const VPath& path,
                  const VString& member);
  // 1 when the tag takes the name.
  int RenameTag(VTag* tag, const VString& name);
  int RenameItem(const VString& newName, const VString& oldName, const VPath& path, Predicate predicate);
  int RewriteClassCode(VEntity* cls, const VPath& path, const VString& newName, const VString& oldName,
                       Predicate predicate, const VString& scope, VStorage* storage, const VString& profile,
                       bool renamePresets);
  int RewriteMemberCode(VEntity* member, const VPath& path, const VString& newName, const VString& oldName,
                        Predicate predicate, const VString& scope, VStorage* storage, const VString& profile,
                        bool renamePresets);
  // The place of a tag as a user reads a path, a kept member's too.
  VString WhereOf(const VTag* tag) const;
  void Report(int count, int kind, const VString& oldName, const VString& newName) const;
  VStorage* Storage() const;
  VString Profile() const;
};
