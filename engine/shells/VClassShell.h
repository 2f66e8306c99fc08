#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/VGeometry.h"
#include "foundation/VStringVector.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VClassAdapters.h"
#include "shells/VComposerShell.h"
#include "shells/VEntityShell.h"
#include "shells/VMembersEnum.h"
#include "shells/VProtoIfc.h"
#include "shells/VRefactoring.h"
#include "shells/VSourceIfc.h"

class VClass;

// The members of the resolved class; empty while no class is loaded.
class VClassMembersEnum : public VMembersEnum {
public:
  explicit VClassMembersEnum(VTag* tag) : VMembersEnum(tag) {}

  static const VString ThisComment;

  VMemberDescr GetMemberDescr(const VString& name) override;
  VMemberDescr GetMemberDescr(int index) override;
  const VString& GetMemberComment(const VString& name) override;

protected:
  int IsAttrIdentifier(const VString& name) override;
  static VMemberDescr GetThisMember();
};

// The class's own members as they are stored in the unit.
class VOriginClassMembersEnum : public VMembersEnum {
public:
  explicit VOriginClassMembersEnum(VTag* tag) : VMembersEnum(tag) {}

private:
  friend class VClassShell;
};

// The editor of one class: while its view has the focus it works on the
// class resolved through its ancestors for the current profile, writes every
// change of the class's own members back into the unit, and keeps a running
// instance of a group class up to date: the shell is that instance's
// prototype interface, in composer mode.
class VClassShell : public VEntityShell,
                    public VClassAttrsEnum,
                    public VClassMembersEnum,
                    public VAncestorsEnumIfc,
                    public VProtoIfc,
                    public VRefactoring {
public:
  static const VString OverridingMessage;
  static const VString RestoringMessage;
  static const VString KeepsNameMessage;
  static const VString OverrideKeepsNameMessage;
  static const VString NoProfileMessage;
  static const VString KindKeptPutMessage;
  static const VString KindKeptMessage;
  static const VString AccessorNameMessage;
  static const VString NoOriginMessage;

  explicit VClassShell(VEntity* cls);
  ~VClassShell() override;

  VClass* GetClass() const { return class_; }

  int OnEvent(VEvent* event) override;
  int Cmd(VCmd* cmd) override;
  void Undo() override;
  void Redo() override;
  void Flush() override;
  void Update() override;
  void AfterCommand(VShell* core) override;
  void Focus(int on) override;
  VShell* GetMainShell() override { return &mainShell_; }
  void SelectProfile(const VString& profile) override;
  void SelectLanguage(const VString& language) override;
  void SelectStyles(const VStringVector& styles) override;

  // Restarts the running instance from the class as it is now.
  int ReloadGroupClass();

  using VClassAttrsEnum::GetAdapter;
  void OnChangeValue(const VString& member, const VAttrName& name, int* info) override;
  void OnRestoreValue(const VString& member, const VAttrName& name, int info) override;

  using VClassMembersEnum::GetMemberShape;
  VShape GetMemberShape(int index) override;
  int CanPaste(VFiles* files) override;
  int CanPaste(VCourier* courier, int mode) override;
  // Nonzero when any class takes what the courier holds in the mode; a
  // class takes more when it inherits the members.
  static int TakesKinds(VCourier* courier, int mode);
  int CopyToCourier(const VString& name, VCourier* courier) override;
  VString GetUniqueName(const VString& name, const VStringVector& avoid, int flag, int longest) override;
  VPath GetEntityPath(const VString& name) override;
  VPath GetContent(const VString& name) override;

  VPath GetAncestor(const VString& name) override;
  VPath GetFirstAncestor(const VString& name) override;
  int HasAncestor(const VString& name) override;

  int RefactorOnRename(const VString& newName, const VString& oldName, int kind) override;

protected:
  using VClassMembersEnum::GetEntity;
  void OnCmdDone() override;
  VString GetIdleReason() override;
  VString GetResolution(const VCmd* cmd, std::vector<uint64_t>& serials) override;
  // The serials of the class and of its super classes in the project, as
  // far as they go.
  std::vector<uint64_t> Chain();
  static bool SetsBrick(const VCmd* cmd);
  void ClearCurrent();
  int CmdRename(VMembersEnumIfc::VRenameMember* cmd);
  void FlushClass();
  void ReassignProperty(const VString& member, const VAttrName& name);
  // A changed value reaches the running instance.
  void PassToInstance(const VString& member, const VAttrName& name, const VString& memberName, int kind);
  void ReloadClass();

  int InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) override;
  VMemberIdentity RemoveMember(const VString& name, int* cover) override;
  VEntity* RenameMember(const VString& oldName, const VString& newName, int* cover) override;
  int CanRenameMemberTo(const VString& oldName, const VString& newName) override;
  VString GetRenameRefusal(const VString& oldName, const VString& newName) override;
  VString GetPutRefusal(const VEntity* entity) override;
  int RestackMember(const VString& name, int distance) override;
  VEntity* StoreMember(const VString& name, VCourier* courier) override;
  VEntity* RestoreMember(VCourier* courier, int position, int* cover) override;
  VEntity* TakeMember(const VString& name, int* cover) override;
  VEntity* PutMember(VEntity* entity, VCourier* courier, int position, int* cover) override;
  int OverrideMember(const VString& name) override;
  VEntity* InheriteMember(const VString& name) override;
  void CompleteInsert() override;
  VEntity* NewMemberFromFile(const VFile& file) override;
  VMemberOrder GetMemberOrder() override;
  void SetMemberOrder(const VMemberOrder& order) override;

private:
  VEntity* ClassEntity() const { return VEntityShell::GetEntity(); }
  // Resolves the class and starts its instance, as its view's first focus.
  void Load();
  // The member an attribute change of (member, attribute) is about.
  VEntity* ChangedMember(const VString& member, const VAttrName& name);
  uint32_t FlagsOf(const VString& name);
  int Running();
  void DropClass();
  void Touch();
  void InsertViewCopy(const VString& name);
  // A member of its own made of a pasted member signed as inherited that
  // overrides nothing here: the definition of the named member of this
  // class with the pasted member's own parts over it; null without one.
  VEntity* OwnCopy(const VEntity* pasted, const VString& name);
  // Another core changed the stored class (a refactoring, an attribute of
  // the class in its unit): the resolved class is built anew at once, the
  // running instance, when the change shows in it, before it is used next.
  // Without an event that says so, the modified counts of the stored class
  // tell whether it changed.
  void OnOutsideChange(bool surely, bool shown);
  // What the stored class looked like when the shell's own work ended.
  void NoteStoredClass();
  // The running instance names its class by path: after a rename of the
  // class or of its unit it starts again under the new path before it is
  // used, that is once the rename and its refactoring are over; an instance
  // that missed a change made outside starts again then too. 1 when it
  // started again or stopped.
  int FollowPath();
  // After a command of this shell or of another editor: the running instance
  // starts anew at once when what it was built from changed, so that the log
  // tells what the change broke when it is made. After a member of the class
  // went, and after every change of the class while the instance has failed,
  // the class is loaded again.
  void CatchUp(bool own);
  // What the running instance was built from outside the class itself: the
  // profile and the members its prototyper loaded, and while it has failed
  // every unit but the class. Each by its path, the stored entity there and
  // a digest of its content.
  struct VDependency {
    VPath path;
    VMemberIdentity identity;
    uint64_t content;
  };
  std::vector<VDependency> Dependencies();
  bool DependenciesChanged();
  // The instance has no primary object: its start failed.
  bool Failed();

  VComposerShell mainShell_;
  VClass* class_ = nullptr;
  VOriginClassMembersEnum origin_;
  int32_t focusCount_ = 0;
  int32_t groupReloadPending_ = 0;
  VTag* pendingViews_ = nullptr;
  int32_t running_ = 0;
  std::unique_ptr<VEntity> removedOverride_;
  // Marks the shell's own work (a command, an undo or redo, a reload) for as
  // long as it lives: changes then are the shell's own.
  class VOwnWork {
  public:
    explicit VOwnWork(VClassShell* shell);
    ~VOwnWork();
    VOwnWork(const VOwnWork&) = delete;
    VOwnWork& operator=(const VOwnWork&) = delete;

  private:
    VClassShell* shell_;
  };
  int32_t ownWork_ = 0;
  int32_t storedState_ = 0;
  int32_t instanceStale_ = 0;
  std::vector<VDependency> dependencies_;
  int32_t memberTaken_ = 0;
  // Where each courier's member stood among the stored members when it was
  // stored: the member after it, or empty at the end, and its index, so
  // that restoring it leaves the unit text as it was. The name holds when a
  // write-back of the order has moved the members since. Likewise the member
  // after it in the resolved class, which holds when the class was resolved
  // anew meanwhile (another super class shows other inherited members).
  struct VStoredAt {
    VString next;
    int index;
    VString resolvedNext;
    // The last of the resolved class: it goes back to the end, however many
    // members the class shows then.
    bool last = false;
    // Whether it overrode a member of the super class: when it does on its
    // restore but did not here, the class was resolved anew against another
    // super class and the places noted above were places in another order.
    bool overrode = false;
    // The class and its super classes then (Chain), and the first of its
    // own definitions after it: under another super class it goes back
    // before that one.
    std::vector<uint64_t> chain;
    VString ownNext;
  };
  std::map<const VCourier*, VStoredAt> storedAt_;
  // An override renamed away from the member it overrides becomes a member
  // of its own; the form it had is kept here, by the serial of the member,
  // for the rename back, which keeps the form it leaves in turn. One form
  // per name the member had: renames undone in a row go back through each.
  std::map<uint64_t, std::vector<std::unique_ptr<VEntity>>> formerForms_;
  void KeepForm(uint64_t serial, std::unique_ptr<VEntity> form);
  VEntity* OverrideToOwn(VEntity* stored, const VString& oldName, const VString& newName);
  // Gives the member named `name` back the form it had under `formName`.
  VEntity* ToFormerForm(VEntity* stored, const VString& name, const VString& formName);
  // Whether renaming the member to the name gives it back its former form.
  bool IsFormerForm(const VEntity* stored, const VString& name) const;
};

// The editor of a class variant.
class VVariantClassShell : public VClassShell {
public:
  using VClassShell::VClassShell;

protected:
  int IsAttrIdentifier(const VString& name) override;
};
