/*
 * Looks up the entity children of one tag by name or index, describes and shapes them for the
 * composer, and carries out inserts, removals, renames and moves. Lookups go through the two
 * GetEntity methods, which share a cache of one member and its index; the name forms of the
 * description and shape queries turn the name into an index first. Whatever shifts places must
 * call ClearCurrent afterwards, since a stale index would send the next relative walk to the wrong
 * member. Inheritance is unknown at this level, so the cover flags come back as 0.
 */
#include "shells/VMembersEnum.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "shells/VCourier.h"
#include "shells/VShell.h"

namespace {

// Literals come from the user: coordinates far out must neither overflow
// nor wrap, so sums are made in 64 bits and saturated.
int Clamp32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int>(value);
}

// Text that ToRect rejects counts as a default rectangle, so one mistyped attribute does not keep
// the member from getting a shape.
VRect RectAttribute(const VTag* member, const VString& name) {
  VRect rect;
  try {
    rect = ToRect(VAttribute::Attribute(member, name, VString::Empty));
  } catch (const VConvertError&) {
    rect = VRect();
  }
  return rect.Normal();
}

VPoint PointAttribute(const VTag* member, const VString& name) {
  try {
    return ToPoint(VAttribute::Attribute(member, name, VString::Empty));
  } catch (const VConvertError&) {
    return VPoint();
  }
}

// A note's box: at least the minimum size, at most the area limit, the
// top left corner kept.
VShape NoteShape(const VTag* member, int64_t minWidth, int64_t minHeight) {
  VRect rect = RectAttribute(member, AttrBounds);
  int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
  if (width < minWidth) width = minWidth;
  if (height < minHeight) height = minHeight;
  // Each side can reach 4294967295, whose square still fits 64 unsigned bits but not 64 signed
  // ones. The minimums applied above make both sides positive.
  const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (area > static_cast<uint64_t>(VMembersEnum::MaxNoteArea)) {
    // The square root keeps the ratio of the sides: 8192 by 2048 is four times the limit, so the
    // factor is 0.5 and the note becomes 4096 by 1024.
    const double factor = std::sqrt(static_cast<double>(VMembersEnum::MaxNoteArea) / static_cast<double>(area));
    width = static_cast<int64_t>(static_cast<double>(width) * factor);
    height = static_cast<int64_t>(static_cast<double>(height) * factor);
  }
  rect.right = Clamp32(rect.left + width);
  rect.bottom = Clamp32(rect.top + height);
  return VShape(rect, false);
}

VShape ArrowShape(const VTag* member) {
  const VPoint start = PointAttribute(member, AttrPoint1);
  VPoint end = PointAttribute(member, AttrPoint2);
  const int64_t length = VMembersEnum::MinArrowLength;
  if (end == start) end = VPoint(Clamp32(start.x + length), start.y);
  const int64_t dx = static_cast<int64_t>(end.x) - start.x;
  const int64_t dy = static_cast<int64_t>(end.y) - start.y;
  const double distance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  // Short arrows are stretched along their own direction: from (0, 0) to (3, 4) the distance is 5,
  // and the end moves to (36, 48), which is 60 away. The distance is still zero when the default
  // end was saturated onto a start at the largest x, and must not divide.
  if (distance > 0 && distance < static_cast<double>(length)) {
    end.x = Clamp32(start.x + static_cast<int64_t>(static_cast<double>(dx) * length / distance));
    end.y = Clamp32(start.y + static_cast<int64_t>(static_cast<double>(dy) * length / distance));
  }
  return VShape(start, end);
}

// Every other member is a box of fixed height at its "Brick" rectangle.
VShape BrickShape(const VTag* member) {
  VRect rect = RectAttribute(member, AttrBricksRect);
  int64_t width = static_cast<int64_t>(rect.right) - rect.left;
  if (width < VMembersEnum::MinBrickWidth) width = VMembersEnum::MinBrickWidth;
  if (width > VMembersEnum::MaxBrickWidth) width = VMembersEnum::MaxBrickWidth;
  rect.right = Clamp32(rect.left + width);
  rect.bottom = Clamp32(static_cast<int64_t>(rect.top) + VMembersEnum::BrickHeight);
  return VShape(rect, false);
}

}  // namespace

VMembersEnum::VMembersEnum(VTag* tag) { SetMembersEnumTag(tag); }

void VMembersEnum::SetMembersEnumTag(VTag* tag) {
  tag_ = tag;
  count_ = tag ? VEntity::CountEntities(tag) : 0;
  ClearCurrent();
}

void VMembersEnum::ClearCurrent() {
  current_ = nullptr;
  currentIndex_ = -1;
}

// Recounts after the children changed by some other way than the methods here. The cache stays, so
// a change that moved or freed members needs ClearCurrent too.
void VMembersEnum::CountMembers() {
  if (tag_) count_ = VEntity::CountEntities(tag_);
}

int VMembersEnum::GetMembersCount() { return count_; }

VEntity* VMembersEnum::GetEntity(int index) {
  if (!tag_) return nullptr;
  if (current_ && index == currentIndex_) return current_;
  VEntity* found = nullptr;
  const int64_t step = static_cast<int64_t>(index) - currentIndex_;
  // Walks from the cached member unless starting at the front is shorter. With index 10 cached, 8
  // is reached by 2 steps back, while 3 starts over because 7 steps exceed 3. A negative index
  // fails both tests and gives null; a miss leaves the cache as it was.
  if (current_ && std::llabs(step) <= index)
    found = VEntity::FindEntity(tag_, static_cast<int>(step), current_);
  else if (index >= 0)
    found = VEntity::FindEntity(tag_, index, nullptr);
  if (found) {
    current_ = found;
    currentIndex_ = index;
  }
  return found;
}

// The cached member is compared by its present name, so a rename needs no cache reset. An
// attribute found under the name fails the cast and counts as no member.
VEntity* VMembersEnum::GetEntity(const VString& name) {
  if (current_ && current_->GetName() == name) return current_;
  if (!tag_) return nullptr;
  auto* found = dynamic_cast<VEntity*>(tag_->Find(name));
  if (found) {
    current_ = found;
    currentIndex_ = found->GetEntityIndex();
  }
  return found;
}

int VMembersEnum::FindMember(const VString& name) { return GetEntity(name) ? currentIndex_ : -1; }

VMemberDescr VMembersEnum::GetMemberDescr(const VString& name) { return GetMemberDescr(FindMember(name)); }

VMemberDescr VMembersEnum::GetMemberDescr(int index) {
  VEntity* member = GetEntity(index);
  if (!member) return VMemberDescr();
  const int kind = member->GetEntityID();
  // The five basic rights add up to 2311. Losing delete and rename leaves 2308; a unit without
  // restrictions gains open and enter and ends at 3847.
  int permissions = VMemberDescr::permCopy | VMemberDescr::permReshape | VMemberDescr::permRestack |
                    VMemberDescr::permRename | VMemberDescr::permDelete;
  if (kind == IdLANG && member->GetName() == AttrDefault)
    permissions &= ~(VMemberDescr::permDelete | VMemberDescr::permRename);
  if (kind == IdUNIT) {
    // The shell is a sibling base in classes such as VMethodShell, so this casts across the object
    // and gives null when the enumeration is no shell. The match with 0 is tested first and costs
    // both rights, the one with 1 only the rename.
    const auto* shell = dynamic_cast<const VShell*>(this);
    if (shell && shell->GetStorage()) {
      if (VStorage::IsWevraUnit(member->GetName(), 0))
        permissions &= ~(VMemberDescr::permDelete | VMemberDescr::permRename);
      else if (VStorage::IsWevraUnit(member->GetName(), 1))
        permissions &= ~VMemberDescr::permRename;
    }
  }
  if (kind == IdNOGR || kind == IdNOLE || kind == IdPROF || kind == IdUNIT)
    permissions |= VMemberDescr::permOpen | VMemberDescr::permEnter;
  return VMemberDescr(member->GetName(), kind, GetDataTypeText(member), VMemberDescr::mdNew, permissions);
}

const VString& VMembersEnum::GetMemberComment(const VString& name) {
  VEntity* member = GetEntity(name);
  if (!member) return VString::Empty;
  auto* description = dynamic_cast<VAttribute*>(member->Find(AttrDescription));
  return description ? description->GetValue() : VString::Empty;
}

VShape VMembersEnum::GetMemberShape(const VString& name) { return GetMemberShape(FindMember(name)); }

VShape VMembersEnum::GetMemberShape(int index) {
  VEntity* member = GetEntity(index);
  if (!member) return VShape();
  switch (member->GetEntityID()) {
    case IdNOGR:
      return NoteShape(member, MinBrickWidth, BrickHeight);
    case IdNOLE:
      return NoteShape(member, MinLegendWidth, MinLegendHeight);
    case IdNOAR:
      return ArrowShape(member);
    default:
      return BrickShape(member);
  }
}

int VMembersEnum::CanPaste(VFiles*) { return 0; }

int VMembersEnum::CanPaste(VCourier*, int) { return 0; }

int VMembersEnum::CopyToCourier(const VString& name, VCourier* courier) {
  VEntity* member = GetEntity(name);
  if (!member || !courier) return 0;
  courier->Add(member);
  return 1;
}

VString VMembersEnum::GetUniqueName(const VString& name, const VStringVector& avoid, int, int longest) {
  return tag_ ? tag_->GetUniqueName(name, avoid, longest) : VString();
}

VPath VMembersEnum::GetEntityPath(const VString& name) {
  VEntity* member = GetEntity(name);
  return member ? member->GetPath(0) : VPath();
}

VPath VMembersEnum::GetContent(const VString& name) { return GetEntityPath(name); }

int VMembersEnum::GetEnumEntityId() {
  auto* entity = dynamic_cast<VEntity*>(tag_);
  return entity ? entity->GetEntityID() : 0;
}

// On 0 the entity was not added. The neighbour handed to Add is null when position lies outside
// the list; looking it up may cache a member whose index the insertion shifts, hence the reset
// afterwards.
int VMembersEnum::InsertMember(VEntity* entity, int position, const VString&, int, int* cover) {
  if (!tag_ || !entity) return 0;
  tag_->Add(entity, GetEntity(position));
  entity->AddModified();
  ++count_;
  ClearCurrent();
  if (cover) *cover = 0;
  return 1;
}

// The qualified call keeps an override of TakeMember from running. The identity is built before
// the owning pointer deletes the member, while its serial can still be read.
VMemberIdentity VMembersEnum::RemoveMember(const VString& name, int* cover) {
  std::unique_ptr<VEntity> member(VMembersEnum::TakeMember(name, cover));
  return VMemberIdentity(member.get());
}

// GetEntity has just cached this member, so the cache must be cleared, or current_ would dangle
// once the caller deletes it. A member found implies a tag, because rebinding to null empties the
// cache.
VEntity* VMembersEnum::TakeMember(const VString& name, int* cover) {
  VEntity* member = GetEntity(name);
  if (!member) return nullptr;
  // The owner stays changed although the member's own counts leave with it.
  tag_->AddModified(member->GetModifiedState() + 1);
  ClearCurrent();
  tag_->Remove(member);
  --count_;
  if (cover) *cover = 0;
  return member;
}

VEntity* VMembersEnum::RenameMember(const VString& oldName, const VString& newName, int* cover) {
  VEntity* member = GetEntity(oldName);
  if (!member) return nullptr;
  member->SetName(newName);
  member->AddModified();
  if (cover) *cover = 0;
  return member;
}

// The member's own present name counts as taken too. Attributes under the name do not;
// IsAttrIdentifier reports those.
int VMembersEnum::CanRenameMemberTo(const VString&, const VString& newName) { return FindMember(newName) < 0; }

int VMembersEnum::IsAttrIdentifier(const VString& name) {
  return tag_ && dynamic_cast<VAttribute*>(tag_->Find(name)) ? 1 : 0;
}

int VMembersEnum::RestackMember(const VString& name, int distance) {
  VEntity* member = GetEntity(name);
  if (!member) return 0;
  const int index = currentIndex_;
  // Holding the sum to the list makes roTopMost and roBackMost work without a special case: among
  // 5 members, index 1 plus 65536 gives 65537, which becomes 4, a move by 3.
  int64_t target = static_cast<int64_t>(index) + distance;
  if (target > count_ - 1) target = count_ - 1;
  if (target < 0) target = 0;
  if (target == index) return 0;
  member->ReorderEntity(static_cast<int>(target - index));
  member->AddModified();
  ClearCurrent();
  return 1;
}

VEntity* VMembersEnum::StoreMember(const VString& name, VCourier* courier) {
  VEntity* member = GetEntity(name);
  if (!member || !courier) return nullptr;
  courier->Add(member);
  return member;
}

VEntity* VMembersEnum::RestoreMember(VCourier* courier, int position, int* cover) {
  if (!tag_ || !courier) return nullptr;
  VEntity* entity = courier->GetFirst();
  return entity ? VMembersEnum::PutMember(entity, courier, position, cover) : nullptr;
}

// Owns the entity from the first line, so it is deleted when there is no tag. After the release
// the tag owns it and the raw pointer stays usable.
VEntity* VMembersEnum::PutMember(VEntity* entity, VCourier*, int position, int* cover) {
  std::unique_ptr<VEntity> owned(entity);
  if (!tag_ || !entity) return nullptr;
  tag_->Add(owned.release(), GetEntity(position));
  entity->AddModified();
  ++count_;
  ClearCurrent();
  if (cover) *cover = 0;
  return entity;
}

int VMembersEnum::OverrideMember(const VString&) { return 0; }

VEntity* VMembersEnum::InheriteMember(const VString&) { return nullptr; }

void VMembersEnum::CompleteInsert() {}

VEntity* VMembersEnum::NewMemberFromFile(const VFile&) { return nullptr; }
