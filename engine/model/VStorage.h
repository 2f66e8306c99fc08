#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/VDate.h"
#include "foundation/VFile.h"
#include "foundation/VObservedDir.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "foundation/VTimer.h"
#include "model/VPath.h"
#include "model/VTag.h"

class VLocator;
class VStream;
class VMemoryStream;
class VLogSink;
class VSearchContext;
class VUnitEntity;
class VEntity;
class VTextShare;

// The open project: the model tree of one project, the project file it came
// from, and the state of its units. Every step is reported to the log sink;
// without a sink nothing is reported. A timer of the thread that creates the
// storage ticks every 3000 ms.
class VStorage : public VTimer {
public:
  static const VString ProjectExt;
  static const VString UnitExt;
  // The member files of a split unit.
  static const VString IncExt;
  // The index file inside a split-unit folder.
  static const VFile IncFile;

  static const VString MsgLoading;
  static const VString MsgProjectLoadFailed;
  static const VString MsgDone;
  static const VString MsgSteelUpdated;
  static const VString MsgOldResourcesUpdated;
  static const VString MsgLoadNoUnit;
  static const VString MsgUnitLoadFailed;
  static const VString MsgIncludeNotPlain;
  static const VString MsgAddingUpdated;
  static const VString MsgAddingAdded;
  static const VString MsgAddNameTaken;
  static const VString MsgAddNoFile;
  static const VString MsgUnsavedUnit;
  static const VString MsgUnsavedProject;
  static const VString MsgChangedOutside;

  explicit VStorage(VLogSink* sink);
  ~VStorage() override;

  VRoot* GetTree() const { return root_.get(); }
  const VFile& GetProjectFile() const { return projectFile_; }
  // An absolute path walks from the root, a relative one from start; the
  // empty path yields start.
  VTag* FindTag(const VPath& path) const;
  VTag* FindTag(const VPath& path, VTag* start) const;
  // The unit's file, or its folder when it is split; empty when the path
  // names no unit entry. "Directory" is taken relative to the project file's
  // folder, or with a leading "$" to the program folder; names written in
  // another case are found.
  VFile GetUnitFile(const VPath& unit) const;

  // Reads the project file and all its units, replacing the model; 0 when
  // the project file could not be read (the model stays), 1 also when some
  // units failed.
  int Load(const VFile& file);
  // The most threads a Load reads units on; 0, the default, lets the cores of
  // the machine decide, 1 reads them one after the other. Whatever the
  // number, the model, its serials and the messages are the same.
  void SetLoadThreads(int threads) { loadThreads_ = threads; }
  // (Re)reads the unit from its file or split folder. A unit that fails
  // keeps its previous members and counts as not loaded.
  int LoadUnit(const VPath& unit);
  // The unit entry of that name, added from its file and loaded when the
  // project lacks it; updated says whether loaded content or newly added
  // members need it.
  VUnitEntity* AddUnitIfNeeded(const VString& name, int updated);

  // The names of the unit entries in tree order; the names of the root's
  // profiles, languages and styles.
  VStringVector GetUnits() const;
  VStringVector GetProfiles() const;
  VStringVector GetLanguages() const;
  VStringVector GetStyles() const;
  VString GetPlatformOfProfile(const VString& profile) const;
  VString GetDescription(const VPath& path) const;
  // The project file's folder, then the folders of the unit files, each once.
  VStringVector GetDirectories() const;
  // A core unit of the framework, or with optional set, an optional one.
  static int IsWevraUnit(const VString& unit, int optional);
  // The member's unit lies in the framework folder.
  int IsWevraMember(const VPath& path) const;
  // The unit of the path's first scope name lies in the program's folder
  // (its "Directory" begins with "$"): it belongs to the installation, and
  // the project only uses it.
  int IsProgramUnit(const VPath& path) const;

  // The project file's part is the tree outside the unit members, without
  // the units' "Split" attributes; a unit's part is its members, its "Split"
  // attribute and its file-modified counter.
  int IsProjectModified() const;
  int IsUnitModified(const VPath& unit) const;
  int IsModified() const;
  // The unit's changed-outside counter.
  int IsUnitFileModified(const VPath& unit) const;
  // The unit counts as modified only because its file changed outside: it
  // holds no change of its own that closing would lose.
  int IsUnitChangedOutsideOnly(const VPath& unit) const;
  int IsProjectOldVersion() const;
  int IsUnitOldVersion(const VPath& unit) const;
  int IsOldVersion() const;
  int GetModifiedState() const;
  // Before the project is written to a new place: the project file and every
  // unit stored beside it must be written too.
  void ModifyProject();
  // 1 when nothing would be lost; else every unsaved part is reported.
  int CanCloseUnit(const VPath& unit);
  int CanClose();
  // 0 while the unit's file could not be read: then it must not be saved.
  int IsUnitLoaded(const VPath& unit) const;

  // A search of the model from the tag at path, one tag per SearchNext until
  // it yields 0; every hit is a found item in list 1 of the sink. Null
  // without a sink. EndSearch deletes the context and returns the number of
  // items found since BeginSearch.
  VSearchContext* BeginSearch(const VSearchString& text, const VPath& path, int skipDescriptions,
                              int skipFrameworkUnits);
  int SearchNext(VSearchContext* context);
  int EndSearch(VSearchContext* context);

  // One pass of the watch for unit files changed by other programs; the
  // timer runs it every 3000 ms.
  void UpdateUnits();

  // Saving. Each returns 1, or 0 after reporting why; a failed save leaves
  // the files on disk as they were. A unit whose file could not be read is
  // never written.
  static const VString MsgProjectProtected, MsgProjectBackupFailed, MsgProjectSaveFailed, MsgProjectSaved,
      MsgSaveNoUnit, MsgUnitSaveFailed, MsgUnitOldBackup, MsgUnitBackupFailed, MsgUnitSaved, MsgUnitNotLoaded;
  int Save(const VFile& file);
  int SaveProject(const VFile& file);
  int SaveUnit(const VPath& unit);
  // Ends a save of the project file and units one by one (Save calls it):
  // when a unit failed after the project file was written, a warning names
  // the files that hold the new content and those that hold the previous.
  static const VString MsgSavedInPart;
  void ReportSaveOutcome();
  // One hex digit per four characters of the name, one bit per "A" to "Z",
  // the first character in the most significant bit.
  static VString GetCaseMask(const VString& name);
  // The member file of a split unit without its extension; twins are names
  // that differ only in case. A name too long for a file keeps its start and
  // gains a digest of the whole name (salt varies it), as the index names
  // each file and the member is read under its own name.
  static VString GetMemberFileName(const VString& name, int twin, int salt = 0);
  // The longest name the member at path may take and still be saved: a
  // unit's name makes its file and that file's backup copy in its folder;
  // every other name is bounded by what the reader reads.
  int GetLongestName(const VPath& path) const;
  // The same for a unit that need not be in the project yet.
  int GetLongestName(const VUnitEntity* unit) const;

  // Pre-order over the subtree of start without a call level per tag (units
  // hold many thousands of members); the first tag for which f is true.
  template <class F>
  static VTag* FindInTree(VTag* start, F f);

protected:
  void Trigger() override;

  int SaveUnit1(VUnitEntity* unit, const VFile& file);
  int SaveUnit2(VUnitEntity* unit, const VFile& folder);
  // Throw VException.
  static void CopyFiles(const VFile& source, const VFile& target);
  static void DeleteFiles(const VFile& file);
  // The unit entry to write, or null after reporting why it must not be written.
  VUnitEntity* FindUnitToSave(const VPath& unit) const;
  // The "$version" line and the unit's members in order; 0 when the writer
  // failed (it has reported why).
  int WriteMembers(VUnitEntity* unit, VStream* text) const;
  // Writes the text over the file, keeping a copy of the old file as its
  // backup. The messages, formatted with the file, say that the file is
  // write protected, that the backup failed and that the write failed; the
  // exception of a failed write is located at the unit when one is given.
  int ReplaceFile(const VFile& file, VStream* text, const VString* const messages[3], const VPath* unit) const;
  // An exception of the file layer, as its message followed by a period.
  void ReportException(const VException& e, VLocator* locator) const;

  // Null when the path names no unit entry.
  VUnitEntity* FindUnit(const VPath& unit) const;
  // GetUnitFile of the entry.
  VFile GetUnitFile(const VUnitEntity* unit) const;
  // The same before MatchCase: the path as the entry writes it.
  VFile GetUnitPath(const VUnitEntity* unit) const;
  int IsUnitModified(const VUnitEntity* unit) const;
  int IsUnitLoaded(const VUnitEntity* unit) const;
  // 1 when the unit was last read from or written to another file than this
  // one: it has been renamed or moved since.
  static int IsUnitElsewhere(const VUnitEntity* unit, const VFile& file);
  // After a successful save at file, the file the unit was saved under before
  // a rename goes, so that the old name never finds a stale copy; existed
  // says whether file was there before the save.
  void PutAsideLeftFile(const VUnitEntity* unit, const VFile& file, bool existed);
  // A single unit file or a split-unit folder read into a new unnamed entry
  // that the caller owns; null when it cannot be read. The reads report to
  // sink and share texts through texts (either may be null); they touch
  // nothing of the storage, so that units can be read on several threads.
  VUnitEntity* LoadUnit1(const VString& unit, const VFile& file, VLogSink* sink, VTextShare* texts) const;
  // The same for a path as written, with match: the file read is the one
  // MatchCase gives.
  VUnitEntity* LoadUnit1(const VString& unit, VFile file, bool match, VLogSink* sink, VTextShare* texts) const;
  // The decoded text of the file; a failure is reported, located at the unit
  // when one is named.
  int ReadText(const VFile& file, VMemoryStream& text, const VString& unit, VLogSink* sink) const;
  // The same for the file MatchCase gives, which file becomes.
  int ReadMatchedText(VFile& file, VMemoryStream& text, const VString& unit, VLogSink* sink) const;
  VUnitEntity* LoadUnit2(const VString& unit, const VFile& folder, VLogSink* sink, VTextShare* texts) const;

  // The load of one unit in three steps: BeginUnit finds the entry, ReadUnit
  // reads the file into a new entry (on any thread), FinishUnit puts the
  // members in place and reports; each returns 0 when the unit failed.
  struct VUnitJob;
  int BeginUnit(VUnitJob& job, VLogSink* sink);
  void ReadUnit(VUnitJob& job, VLogSink* sink, VTextShare* texts) const;
  int FinishUnit(VUnitJob& job);
  // Reads the jobs on up to threads threads and hands each to finish, in
  // their order, on the calling thread; places the serials of their
  // entities as a read in order would have given them.
  // The helper threads of one load's unit reads, started ahead.
  struct VReadCrew;
  void ReadUnits(std::vector<VUnitJob>& jobs, int threads, const std::function<void(VUnitJob&)>& finish,
                 const std::shared_ptr<VReadCrew>& crew);
  // The folder of the running program, where "$" folders of units begin.
  virtual VFile GetProgramPath() const;
  // The date of a file, or of the newest entry of a folder; the zero date
  // for a missing path or any failure.
  static VDate GetLastChangeDate(const VFile& file);
  // The same for a path known to be a folder.
  static VDate GetFolderChangeDate(const VFile& file);
  // The folders of the unit files, or the split folders themselves.
  VObservedDirs* BuildObservedList() const;

  // Attribute values, bodies and values of the subtree; each returns the
  // number of references rewritten.
  int RefactorSteelRes(VTag* start);
  int RefactorOldRes(VTag* start);
  // Both in one walk: the counts of the first and of the second. The
  // members (entity children) of the unit entries in walked are left out;
  // there they follow all the other children, as FinishUnit puts them.
  void RefactorResources(VTag* start, int& steel, int& old, const std::vector<const VTag*>& walked = {});
  // The same over the members of a unit.
  static void RefactorMembers(VTag* unit, int& steel, int& old);
  // Adds the tags of the subtree whose texts hold "::", in the walk's order.
  static void AddScopedTexts(VTag* start, std::vector<const VTag*>& tags);
  // False when no text the reader makes of a unit file's decoded text can
  // hold "Resources", so that no rewrite can apply to what it reads.
  static bool MayHoldResources(std::u16string_view text);
  // "Init", "Done" and "ReInit" of the unit's classes become inherited members.
  static void UpdateIDR(VUnitEntity* unit);

  // Each takes the locator.
  static void FatalError(VLogSink* sink, const VString& text, VLocator* locator);
  void FatalError(const VString& text, VLocator* locator) const;
  void Information(const VString& text, VLocator* locator) const;
  void Success(const VString& text, VLocator* locator) const;
  void Warning(const VString& text, VLocator* locator) const;
  // A unit saved or read again is no longer changed outside: its warnings go.
  void DropChangedOutside(const VPath& unit) const;

  std::unique_ptr<VRoot> root_;
  VLogSink* sink_;
  VFile projectFile_;
  // Null: the next pass of UpdateUnits builds it and looks at every unit.
  std::unique_ptr<VObservedDirs> observed_;
  // The save since the project file was last written: that file (empty when
  // none was), the unit files written since and whether a unit failed.
  struct SavePass {
    VFile project;
    std::vector<VFile> saved;
    int failed = 0;
  } pass_;
  // The texts shared by the readers of the load under way; null between loads.
  VTextShare* texts_ = nullptr;
  int loadThreads_ = 0;
};

// The children of a tag are tags (a tag adds only tags), so the walk follows
// the node links without a type test per step.
template <class F>
VTag* VStorage::FindInTree(VTag* start, F f) {
  for (VNode* node = start; node;) {
    auto* tag = static_cast<VTag*>(node);
    // The walk waits on memory, one tag after the other: the next sibling
    // is fetched while this tag and its children are looked at.
    if (VNode* next = node->GetNext()) __builtin_prefetch(next);
    if (f(tag)) return tag;
    if (VNode* child = node->GetFirst()) {
      node = child;
      continue;
    }
    while (node != start && !node->GetNext()) node = node->GetOwner();
    node = node == start ? nullptr : node->GetNext();
  }
  return nullptr;
}
