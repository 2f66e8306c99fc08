#pragma once

#include <cstdint>

#include "model/VTag.h"
#include "shells/VMembersEnumIfc.h"

// The members of one model tag: its entity children in child order; other
// children count for nothing. Lookups go through a cache of the member found
// last, so repeated and nearby requests need no walk from the start. Owns
// nothing; a shell that changes the tag behind its back resets it.
class VMembersEnum : public VMembersEnumIfc {
public:
  // Limits of the composer's member boxes.
  static constexpr int MinBrickWidth = 56;
  static constexpr int MaxBrickWidth = 4096;
  static constexpr int BrickHeight = 40;
  static constexpr int MinLegendWidth = 100;
  static constexpr int MinLegendHeight = 60;
  static constexpr int64_t MaxNoteArea = 4194304;
  static constexpr int MinArrowLength = 60;

  explicit VMembersEnum(VTag* tag);
  VMembersEnum(const VMembersEnum&) = delete;
  VMembersEnum& operator=(const VMembersEnum&) = delete;
  virtual ~VMembersEnum() = default;

  void SetMembersEnumTag(VTag* tag);
  VTag* GetMembersEnumTag() const { return tag_; }

  int GetMembersCount() override;
  VMemberDescr GetMemberDescr(const VString& name) override;
  VMemberDescr GetMemberDescr(int index) override;
  int FindMember(const VString& name) override;
  const VString& GetMemberComment(const VString& name) override;
  VShape GetMemberShape(const VString& name) override;
  VShape GetMemberShape(int index) override;
  int CanPaste(VFiles* files) override;
  int CanPaste(VCourier* courier, int mode) override;
  int CopyToCourier(const VString& name, VCourier* courier) override;
  VString GetUniqueName(const VString& name, const VStringVector& avoid, int flag, int longest) override;
  VPath GetEntityPath(const VString& name) override;
  VPath GetContent(const VString& name) override;
  int GetEnumEntityId() override;

protected:
  VEntity* GetEntity(const VString& name) override;
  VEntity* GetEntity(int index);
  void ClearCurrent();
  void CountMembers();

  int InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) override;
  VMemberIdentity RemoveMember(const VString& name, int* cover) override;
  VEntity* RenameMember(const VString& oldName, const VString& newName, int* cover) override;
  int CanRenameMemberTo(const VString& oldName, const VString& newName) override;
  int IsAttrIdentifier(const VString& name) override;
  int RestackMember(const VString& name, int distance) override;
  VEntity* StoreMember(const VString& name, VCourier* courier) override;
  VEntity* RestoreMember(VCourier* courier, int position, int* cover) override;
  VEntity* TakeMember(const VString& name, int* cover) override;
  VEntity* PutMember(VEntity* entity, VCourier* courier, int position, int* cover) override;
  int OverrideMember(const VString& name) override;
  VEntity* InheriteMember(const VString& name) override;
  void CompleteInsert() override;
  VEntity* NewMemberFromFile(const VFile& file) override;
  VMemberOrder GetMemberOrder() override { return {}; }
  void SetMemberOrder(const VMemberOrder&) override {}

private:
  VTag* tag_;
  int32_t count_ = 0;
  VEntity* current_ = nullptr;
  int32_t currentIndex_ = -1;
};
