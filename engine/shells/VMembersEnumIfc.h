#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/VGeometry.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VEntity.h"
#include "model/VPath.h"
#include "shells/VMemberDescr.h"

class VCmd;
class VCourier;
class VFile;
class VFiles;

// Names a member that a removal deleted. It is taken while the member still
// exists and later only compared with live entities, so a freed member is
// never read and a new member at the same address is never mistaken for it.
class VMemberIdentity {
public:
  // None: no member was removed.
  VMemberIdentity() = default;
  explicit VMemberIdentity(const VEntity* entity) : serial_(entity ? entity->GetSerial() : 0) {}

  explicit operator bool() const { return serial_ != 0; }
  // Whether the live entity is the member this names.
  bool Is(const VEntity* entity) const { return entity && serial_ && entity->GetSerial() == serial_; }
  uint64_t GetSerial() const { return serial_; }
  friend bool operator==(const VMemberIdentity& a, const VMemberIdentity& b) { return a.serial_ == b.serial_; }

private:
  uint64_t serial_ = 0;
};

// How an entity orders its members beyond their places among its children:
// a class's own members in their stored order and its reorder steps.
struct VMemberOrder {
  bool kept = false;
  std::vector<VString> members;
  std::vector<std::pair<VString, int>> reorders;
};

// The members of an edited entity as the studio's lists, the composer and
// the member commands see them. The protected operations are for the member
// commands and the shells themselves.
class VMembersEnumIfc {
public:
  static const VString MsgNotInherited;
  static const VString MsgLastProfile;

  // Cover flags: an inherited member of the name was hidden / became visible.
  static constexpr int coCovered = 1;
  static constexpr int coUncovered = 2;
  // Drop modes of a paste.
  static constexpr int dmCopy = 0;
  static constexpr int dmDerive = 1;
  static constexpr int dmVariant = 2;
  static constexpr int dmInstantiate = 3;
  // Restack distances that reach the last and the first place.
  static constexpr int roTopMost = 65536;
  static constexpr int roBackMost = -65536;

  // The member events and commands; declared in shells/VMemberCmds.h.
  class VOnInsertMember;
  class VOnRemoveMember;
  class VOnRenameMember;
  class VOnRestackMember;
  class VOnPasteMembers;
  class VInsertMember;
  class VOverrideMember;
  class VPasteCourier;
  class VPasteFiles;
  class VRemoveMember;
  class VRenameMember;
  class VRestackMember;

  virtual int GetMembersCount() = 0;
  virtual VMemberDescr GetMemberDescr(const VString& name) = 0;
  virtual VMemberDescr GetMemberDescr(int index) = 0;
  virtual int FindMember(const VString& name) = 0;
  virtual const VString& GetMemberComment(const VString& name) = 0;
  virtual VShape GetMemberShape(const VString& name) = 0;
  virtual VShape GetMemberShape(int index) = 0;
  virtual int CanPaste(VFiles* files) = 0;
  virtual int CanPaste(VCourier* courier, int mode) = 0;
  virtual int CopyToCourier(const VString& name, VCourier* courier) = 0;
  // A free name near name, at most longest characters long.
  virtual VString GetUniqueName(const VString& name, const VStringVector& avoid, int flag, int longest) = 0;

protected:
  virtual VEntity* GetEntity(const VString& name) = 0;

public:
  // Gives the members the order they had, for a step of another editor that
  // changed what they are ordered among (the super class) and goes back.
  static void GiveOrder(VMembersEnumIfc* members, const VMemberOrder& order) { members->SetMemberOrder(order); }
  virtual VPath GetEntityPath(const VString& name) = 0;
  virtual VPath GetContent(const VString& name) = 0;
  virtual int GetEnumEntityId() = 0;

protected:
  // The enumeration owns an inserted entity; on failure the caller keeps it.
  virtual int InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) = 0;
  // The identity of the deleted member; none when nothing was removed.
  virtual VMemberIdentity RemoveMember(const VString& name, int* cover) = 0;
  virtual VEntity* RenameMember(const VString& oldName, const VString& newName, int* cover) = 0;
  virtual int CanRenameMemberTo(const VString& oldName, const VString& newName) = 0;
  // Why RenameMember would refuse the new name now, as it would log it;
  // empty when it would not. Changes nothing.
  virtual VString GetRenameRefusal(const VString& oldName, const VString& newName);
  // Why PutMember could not put the member back as it was now: an override
  // whose member the entity no longer inherits, an own member under the name
  // of an inherited one of another kind. Empty when it could.
  virtual VString GetPutRefusal(const VEntity* entity);
  virtual int IsAttrIdentifier(const VString& name) = 0;
  virtual int RestackMember(const VString& name, int distance) = 0;
  virtual VEntity* StoreMember(const VString& name, VCourier* courier) = 0;
  virtual VEntity* RestoreMember(VCourier* courier, int position, int* cover) = 0;
  // RemoveMember without the deletion: the member comes out as it is and
  // belongs to the caller; null when there is none.
  virtual VEntity* TakeMember(const VString& name, int* cover) = 0;
  // Puts a member back as RestoreMember does, the member itself in place of
  // a copy read from the courier, which StoreMember filled for it; takes the
  // member in any case. Null on failure.
  virtual VEntity* PutMember(VEntity* entity, VCourier* courier, int position, int* cover) = 0;
  virtual int OverrideMember(const VString& name) = 0;
  virtual VEntity* InheriteMember(const VString& name) = 0;
  virtual void CompleteInsert() = 0;
  virtual VEntity* NewMemberFromFile(const VFile& file) = 0;
  // The stored order of the members, with the order the shell holds written
  // through first; nothing kept where the order is the children's alone. A
  // rename that changes the order puts it back on undo.
  virtual VMemberOrder GetMemberOrder() = 0;
  virtual void SetMemberOrder(const VMemberOrder& order) = 0;

  // For the member commands: tells the panels that the member is about to go.
  static void AnnounceRemoval(VCmd* cmd, VMembersEnumIfc* members, const VString& name);
  // Removes the member and tells the panels; 0 when nothing was removed.
  static int RemoveAndTell(VCmd* cmd, VMembersEnumIfc* members, const VString& name);
  // Takes the member out as it is, with the courier and the index that put
  // it back where it stood, and tells the panels; the member is the
  // caller's, null when none was taken.
  static VEntity* TakeAndTell(VCmd* cmd, VMembersEnumIfc* members, const VString& name, VCourier* courier,
                              int* index);
  // Puts a member that TakeAndTell took back and tells the panels; takes
  // the member in any case. 0 on failure.
  static int PutAndTell(VCmd* cmd, VMembersEnumIfc* members, VEntity* entity, VCourier* courier, int index);

  // A paste keeps the members its undo took out for its redo.
  friend class VPastedMembers;
  // The selection reads the entity of a selected member for its help.
  friend class VSelectShell;
  // The attribute enumerations adapt the entity of a member.
  friend class VAttrsEnum;
  friend class VUnitAttrsEnum;
  friend class VClassAttrsEnum;

  // Never deleted through the interface: the object that offers it owns it.
  ~VMembersEnumIfc() = default;
};
