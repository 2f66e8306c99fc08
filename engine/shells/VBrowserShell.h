#pragma once

#include <cstdint>

#include "foundation/VList.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "model/VPath.h"
#include "shells/VCore.h"
#include "shells/VShell.h"

class VCourier;
class VEntity;
class VStorage;

// One row of the project browser: a category or a unit-level member. The
// key sorts every row directly before its children, variants first.
class VBrowserItem : public VNamedItem {
public:
  VBrowserItem(const VString& name, const VString& label, const VString& type, const VPath& path,
               const VString& variant, int framework);
  ~VBrowserItem() override;

  VString label;
  VString type;
  VPath path;
  VString variant;
  int32_t derived = 0;
  int32_t hasVariants = 0;
  int32_t fits = 0;
  int32_t unfit = 0;
  // One tree code per level, as in the variables list.
  VString tree;
  int32_t framework;
};

// The rows by key; a second row of a key is refused. Owns its rows.
class VBrowserList : public VNamedList {
public:
  VBrowserList() : VNamedList(0) {}
  ~VBrowserList() override;

  VBrowserItem* At(int index) const { return static_cast<VBrowserItem*>(VList::At(index)); }
  // Moves every row of from, in its order, to index and on, bypassing the sort.
  void Move(VBrowserList* from, int index);
};

// The model of the project browser: six categories, below each the
// unit-level members of its kind and below every member the members derived
// from it. Hears every core's commands and rebuilds once after a command
// that inserted, removed or renamed a unit or project member or changed a
// derivation attribute.
class VBrowserShell : public VShell, public VCore::VObserver {
public:
  class VOnRefresh : public VEvent {
  public:
    VOnRefresh() : VEvent(0) {}
  };

  explicit VBrowserShell(VStorage* storage = nullptr);
  ~VBrowserShell() override;

  void Browse(VStorage* storage);
  VStorage* GetStorage() const override { return storage_; }
  void SetFilter(const VString& filter);
  const VString& GetFilter() const { return filter_; }
  // Opens or closes a row that can open; 1 when it did.
  int Toggle(int index);
  int GetCount() const { return list_.GetCount(); }
  VBrowserItem* GetItem(int index) const;
  int FindItem(const VString& key) const { return list_.IndexOf(key); }
  int CanCopy(int index);
  int CanDerive(int index);
  int CanDeriveVariant(int index);
  int Copy(int index, VCourier* courier);

protected:
  void OnDoneCommand(VShell* core, VCmd* cmd) override;
  void OnShellEvent(VShell* core, VEvent* event) override;

  void Refresh();
  VEntity* FindMember(const VPath& path) const;
  void BuildAncestorMap(VStringMap& map);
  void FilterAncestors(VStringList& forced);
  void AddAncestors(VStringList& forced, VEntity* member);
  VEntity* FindAncestor(VEntity* member) const;
  static int IsValidDerivation(const VEntity* member, const VEntity* ancestor);
  void BuildUnitCategory(const VString& label, int kind, const VString& digit, VStringMap& map,
                         VStringList& forced);
  void LoadUnitMembers(VBrowserList& list, VBrowserItem* parent, int kind);
  int LoadDerivedMembers(VBrowserList& list, VBrowserItem* row, VStringMap& map);
  int Build(VBrowserList& list, VStringMap& map, VStringList& forced, int keep, VString tree);
  VBrowserItem* GetItemForMember(VBrowserItem* parent, VEntity* member) const;
  VString GetMemberTypeText(VEntity* member) const;
  int IsMultiVariant(const VPath& path, VStringMap& map) const;
  int DoesFitFilter(const VPath& path) const;

private:
  // The entity of a row that has a path naming one.
  VEntity* RowEntity(int index) const;

  VStorage* storage_;
  VBrowserList list_;
  VStringList expanded_;
  VString filter_;
  int32_t pending_ = 0;
};
