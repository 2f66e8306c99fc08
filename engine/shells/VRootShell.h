#pragma once

#include <memory>
#include <vector>

#include "foundation/VFile.h"
#include "shells/VComposerShell.h"
#include "shells/VCore.h"
#include "shells/VMemberAdapters.h"
#include "shells/VMembersEnum.h"
#include "shells/VRefactoring.h"

class VLogSink;
class VRoot;
class VStorage;

// The core of the project root: edits the project's own members (units,
// profiles, languages, styles, notes), holds the current profile, language
// and styles of the session and broadcasts their changes, keeps every
// profile in line with its platform package and guards the cleaning of the
// output directories.
class VRootShell : public VCore, public VAttrsEnum, public VMembersEnum, public VRefactoring {
public:
  static const VString MsgOutputAttrModified;
  static const VString MsgProfileRenamed;
  static const VString MsgUnitExists;
  static const VString MsgUnitNameTooLong;

  VRootShell(VStorage* storage, VLogSink* sink);
  ~VRootShell() override;

  // A command that would change a unit of the program's folder (its place,
  // its form on disk or its name) is refused before it runs.
  int Cmd(VCmd* cmd) override;
  int OnEvent(VEvent* event) override;
  VShell* GetMainShell() override { return &mainShell_; }
  VStorage* GetStorage() const override { return storage_; }
  VLogSink* GetLogSink() const override { return sink_; }
  VString GetProfile() override;
  VString GetLanguage() override;
  VStringVector GetStyles() override;
  void SelectProfile(const VString& profile) override;
  void SelectLanguage(const VString& language) override;
  void SelectStyles(const VStringVector& styles) override;

  using VAttrsEnum::GetAdapter;
  void OnChangeValue(const VString& member, const VAttrName& name, int* info) override;
  void OnRestoreValue(const VString& member, const VAttrName& name, int info) override;

  int CanPaste(VFiles* files) override;
  int CanPaste(VCourier* courier, int mode) override;
  int RefactorOnMove(const VPath& from, const VPath& to, int kind) override;
  int RefactorOnRemove(const VString& name, int kind) override;

  // 1 when the unit was added.
  int AddUnitIfNeeded(const VString& name);
  // Takes a unit that AddUnitIfNeeded added out again, as the undo of the
  // paste that needed it.
  void RemoveAddedUnit(const VString& name);

  // The profile configuration that serves the package: the most specific
  // package folder's, up to the "Platforms" folder itself. Empty for a
  // package name with a separator or an empty part, and for a file outside
  // "Platforms".
  static VFile FindProfileConfig(const VString& package);

protected:
  using VMembersEnum::GetEntity;
  int InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) override;
  VEntity* RenameMember(const VString& oldName, const VString& newName, int* cover) override;
  int CanRenameMemberTo(const VString& oldName, const VString& newName) override;
  VEntity* StoreMember(const VString& name, VCourier* courier) override;
  VEntity* RestoreMember(VCourier* courier, int position, int* cover) override;
  VEntity* NewMemberFromFile(const VFile& file) override;

  VEntity* DefaultProfile(VEntity* except);
  VEntity* DefaultLanguage(VEntity* except);
  void SelectProfile(VEntity* profile);
  void SelectLanguage(VEntity* language);
  void SelectStyles(std::vector<VEntity*> styles);
  void ValidateProfile(VEntity* profile);

private:
  // The entity at the path when it is of the kind.
  VEntity* FindOfKind(const VString& path, int kind) const;
  // Sets "CleanOutputDirectories" to "false" and says why; 0 when it was
  // not "true".
  int ResetCleaning(VEntity* profile, const VString& message, const VString& name);
  // The validation and the guard after a value of a profile changed or was
  // put back. A package change keeps what it found and left; its undo
  // brings that back instead of validating again, so that no value the
  // validation replaced is lost. Answers the id of the kept change, 0 for
  // none.
  int AfterProfileChange(const VString& member, const VAttrName& name, bool undo, int id);
  // Puts the profile back as the kept change found it, when the change is
  // the last one the profile saw (id 0: any change); false when none fits.
  bool UndoPackageChange(VEntity* profile, int id);

  VComposerShell mainShell_;
  VStorage* storage_;
  VRoot* root_;
  VLogSink* sink_;
  VEntity* profile_ = nullptr;
  VEntity* language_ = nullptr;
  // In the order of the root's children, so that equal sets compare equal
  // and the session file stays the same from run to run.
  std::vector<VEntity*> styles_;
  // Taken while the entities live: a removal is recognised without reading
  // a freed entity.
  VMemberIdentity profileId_;
  VMemberIdentity languageId_;
  std::vector<VMemberIdentity> styleIds_;
  struct PackageChange;
  // Oldest first; the oldest go once there are too many.
  std::vector<std::unique_ptr<PackageChange>> packageChanges_;
  int lastChangeId_ = 0;
  // The changes of output attributes, oldest first, and whether each turned
  // the cleaning off: its undo turns it on again.
  struct OutputChange {
    VMemberIdentity profile;
    VString attr;
    int id;
    bool turnedOff;
  };
  std::vector<OutputChange> outputChanges_;
};
