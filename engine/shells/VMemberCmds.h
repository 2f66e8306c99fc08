#pragma once

#include <memory>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VGeometry.h"
#include "foundation/VHandler.h"
#include "foundation/VStringList.h"
#include "shells/VCmd.h"
#include "shells/VCourier.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VRefactoring.h"

// --- Events, sent through the core that runs a member command ------------------

class VMembersEnumIfc::VOnInsertMember : public VEvent {
public:
  VOnInsertMember(const VMemberDescr& descr, int cover) : VEvent(0), descr(descr), cover(cover) {}
  VMemberDescr descr;
  int32_t cover;
};

// Sent twice around a removal: first with no member while it still exists,
// then with the identity of the removed member.
class VMembersEnumIfc::VOnRemoveMember : public VEvent {
public:
  VOnRemoveMember(const VMemberDescr& descr, VMemberIdentity entity, int cover)
      : VEvent(0), descr(descr), entity(entity), cover(cover) {}
  VMemberDescr descr;
  VMemberIdentity entity;
  int32_t cover;
};

// The entity is the renamed member or a placeholder that lives only while
// the event is handled.
class VMembersEnumIfc::VOnRenameMember : public VEvent {
public:
  VOnRenameMember(const VString& name, const VMemberDescr& descr, VEntity* entity)
      : VEvent(0), name(name), descr(descr), entity(entity) {}
  VString name;
  VMemberDescr descr;
  VEntity* entity;
};

class VMembersEnumIfc::VOnRestackMember : public VEvent {
public:
  explicit VOnRestackMember(const VMemberDescr& descr) : VEvent(0), descr(descr) {}
  VMemberDescr descr;
};

class VMembersEnumIfc::VOnPasteMembers : public VEvent {
public:
  VOnPasteMembers(const VStringList* names, int mode) : VEvent(0), names(names), mode(mode) {}
  const VStringList* names;
  int32_t mode;
};

// --- Commands ----------------------------------------------------------------

// Inserts the member that NewMember makes; a subclass supplies it.
class VMembersEnumIfc::VInsertMember : public VCmd {
public:
  explicit VInsertMember(int position) : position(position) {}
  ~VInsertMember() override = default;
  int Redo() override;
  int Undo() override;

  int32_t position;
  VString name;

protected:
  // A new entity, the caller's until inserted; null: nothing to insert.
  virtual VEntity* NewMember(VMembersEnumIfc* members) = 0;
};

class VMembersEnumIfc::VOverrideMember : public VCmd {
public:
  explicit VOverrideMember(const VString& name) : name(name) {}
  VOverrideMember(const VString& name, const VRect& rect) : name(name), hasRect(1), rect(rect) {}
  ~VOverrideMember() override = default;
  int Redo() override;
  int Undo() override;
  VString Refusal(int redo) override;
  void GetTouched(std::vector<VString>& names) const override { names.push_back(name); }

  VString name;
  int32_t hasRect = 0;
  VRect rect;
};

class VMembersEnumIfc::VRemoveMember : public VCmd {
public:
  explicit VRemoveMember(const VString& name) : name(name), courier(0, 0) {}
  ~VRemoveMember() override = default;
  int Redo() override;
  int Undo() override;
  void CollectKept(std::vector<VEntity*>& kept) const override;
  VString Refusal(int redo) override;
  void GetTouched(std::vector<VString>& names) const override { names.push_back(name); }
  void GetShifts(std::vector<uint64_t>& serials) const override {
    if (serial_) serials.push_back(serial_);
  }

  VString name;
  int32_t index = -1;
  VCourier courier;

private:
  // The removed member itself: its undo puts back exactly what went, even
  // what would not read back from the courier's text.
  std::unique_ptr<VEntity> removed_;
  bool overrode_ = false;
  // The order of the members its last undo found.
  VMemberOrder order_;
  // What steps made for the member (a value for a language, a step on a
  // class derived from it) wait for its removal and come back after it.
  uint64_t serial_ = 0;
};

class VMembersEnumIfc::VRenameMember : public VCmd {
public:
  VRenameMember(const VString& oldName, const VString& newName, int refactor)
      : oldName(oldName), newName(newName), refactor(refactor) {}
  ~VRenameMember() override = default;
  int Redo() override;
  int Undo() override;
  VString Refusal(int redo) override;
  void GetTouched(std::vector<VString>& names) const override {
    names.push_back(oldName);
    names.push_back(newName);
  }
  // A language's rename moves the values written for it: a value step for
  // the language and the rename wait for each other in their order.
  void GetShifts(std::vector<uint64_t>& serials) const override {
    if (language_) serials.push_back(language_);
  }

  VString oldName;
  VString newName;
  int32_t refactor;

protected:
  int Rename(const VString& from, const VString& to);
  void Refactor(const VString& from, const VString& to);

private:
  // Why the member can not take the name now, as Rename would log it.
  VString RenameRefusal(const VString& from, const VString& to);

  // The walk over the references, from run to run: what the last run left
  // comes back exactly where it still stands so.
  VRenameRun run_;
  // Whether the walk runs at all, as the first run found (-1 before it).
  int8_t walks_ = -1;
  // The order of the members before the last Redo: a rename that covers or
  // uncovers an inherited member moves it.
  VMemberOrder order_;
  // The language renamed, by serial; 0 for any other member.
  uint64_t language_ = 0;
};

class VMembersEnumIfc::VRestackMember : public VCmd {
public:
  VRestackMember(const VString& name, int distance) : name(name), distance(distance) {}
  explicit VRestackMember(int distance) : distance(distance) {}
  ~VRestackMember() override = default;
  int Redo() override;
  int Undo() override;
  void GetTouched(std::vector<VString>& names) const override { names.push_back(name); }

  VString name;
  int32_t distance;
  int32_t oldIndex = -1;
};

// The members a paste's undo took out, kept for its redo: the redo puts back
// these very members, with what was written into them since the paste, not
// fresh copies of what was pasted.
class VPastedMembers {
public:
  // Takes the names out first to last; a name not taken stays in the list.
  // 0 when one could not be taken.
  int Take(VCmd* cmd, VMembersEnumIfc* members, VStringList& names);
  // Puts back what Take took, the last taken first, and lists the names
  // again; those that fail to go back are dropped. 0 when one failed.
  int PutBack(VCmd* cmd, VMembersEnumIfc* members, VStringList& names);
  bool IsEmpty() const { return taken_.empty(); }
  // Why the members could not be put back now; empty when they can.
  VString PutRefusal(VMembersEnumIfc* members) const;
  void CollectKept(std::vector<VEntity*>& kept) const {
    for (const VTaken& taken : taken_) kept.push_back(taken.entity.get());
  }

private:
  struct VTaken {
    std::unique_ptr<VEntity> entity;
    std::unique_ptr<VCourier> courier;
    int index = -1;
    // It overrode an inherited member when it was taken.
    bool overrode = false;
  };
  std::vector<VTaken> taken_;
};

// Pastes the members of a courier: unique names, accessors that follow their
// property, filled "${name}" placeholders, the framework units the members
// need and, after a move between units, the references in the project.
class VMembersEnumIfc::VPasteCourier : public VCmd {
public:
  static const VString MsgAdaptedOne;
  static const VString MsgAdaptedMany;
  static const VString MsgNameTooLong;
  static const VString MsgTurnedGone;

  VPasteCourier(const VCourier& courier, int position, int mode)
      : mode(mode), position(position), courier(courier) {}
  VPasteCourier(const VCourier& courier, int position, int mode, const VPoint& point)
      : mode(mode), hasPoint(1), point(point), position(position), courier(courier) {}
  VPasteCourier(const VCourier& courier, int position, int mode, const VRect& rect)
      : mode(mode), hasRect(1), rect(rect), position(position), courier(courier) {}
  ~VPasteCourier() override = default;
  // 0 when nothing was inserted, so that no empty step stays on the stack.
  int Redo() override;
  int Undo() override;
  void CollectKept(std::vector<VEntity*>& kept) const override { taken_.CollectKept(kept); }
  VString Refusal(int redo) override;
  void GetTouched(std::vector<VString>& names) const override {
    for (int i = 0; i < inserted.GetCount(); ++i) names.push_back(inserted.GetString(i));
  }
  void GetShifts(std::vector<uint64_t>& serials) const override {
    serials.insert(serials.end(), serials_.begin(), serials_.end());
  }

  int32_t mode;
  int32_t hasPoint = 0;
  VPoint point;
  int32_t hasRect = 0;
  VRect rect;
  int32_t position;
  VCourier courier;
  VStringList inserted{1};
  VString fromUnit;
  VString toUnit;
  VStringVector oldNames;
  VStringVector newNames;
  // The units the last Redo added to the project for the pasted members.
  std::vector<VString> addedUnits;

private:
  // The first Redo reads the courier; a Redo after an Undo puts back what
  // the Undo took out.
  int RedoFromCourier(VMembersEnumIfc* members);
  int RedoTaken(VMembersEnumIfc* members);
  // After a move between units, the references in the project follow the
  // moved members to their new units and names; the count of each member.
  // The first run notes the texts it turned, later runs turn those alone.
  std::vector<int> AdaptProject();
  void NameUnitsOfNow(VStorage* storage);

  VPastedMembers taken_;
  // The units of fromUnit and toUnit, which other editors may rename.
  uint64_t fromSerial_ = 0;
  uint64_t toSerial_ = 0;
  // The texts the first run turned, for each member: a reference that
  // already named the member where it lands is not this paste's to turn.
  std::vector<std::vector<VRefactoring::VTextPlace>> turned_;
  // The pasted members, as steps that depend on them know them.
  std::vector<uint64_t> serials_;
};

// Makes members from dropped files and lays their bricks out in a grid.
class VMembersEnumIfc::VPasteFiles : public VCmd {
public:
  VPasteFiles(const VFiles& files, int position) : position(position), files(files) {}
  VPasteFiles(const VFiles& files, int position, const VPoint& point)
      : hasPoint(1), point(point), position(position), files(files) {}
  ~VPasteFiles() override = default;
  int Redo() override;
  int Undo() override;
  void CollectKept(std::vector<VEntity*>& kept) const override { taken_.CollectKept(kept); }

  int32_t hasPoint = 0;
  VPoint point;
  int32_t position;
  VFiles files;
  VStringList inserted{1};

private:
  VPastedMembers taken_;
};
