/*
 * Turns the members of a storage into the flat, ordered row list of a tree and keeps it in step
 * with commands. Refresh throws the old rows away, maps each ancestor path to the paths derived
 * from it, collects the ancestors of filter hits, then fills the categories through
 * LoadUnitMembers and the recursive Build. Open rows are remembered by key in expanded_, so they
 * survive a rebuild, while row pointers do not. Core events just raise pending_; OnDoneCommand
 * does the one rebuild when the command is over.
 */
#include "shells/VBrowserShell.h"

#include "foundation/VRegExp.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VCourier.h"
#include "shells/VMemberCmds.h"
#include "shells/VRootShell.h"
#include "shells/VUnitShell.h"

namespace {

// These lists end with 0. Enumerations and sets are not in this one, so their rows have no
// children.
constexpr int kDerivationKinds[] = {IdCLAS, IdCONS, IdRESO, IdAUOB, IdVCLA, IdVCON, IdVRES, IdVAUO, 0};
constexpr int kVariantKinds[] = {IdVCLA, IdVCON, IdVRES, IdVAUO, 0};
constexpr int kVariantOrigins[] = {IdCLAS, IdCONS, IdRESO, IdVCLA, IdVCON, IdVRES, IdAUOB, IdVAUO, 0};

struct VCategory {
  const char16_t* digit;
  const char16_t* label;
  int kind;
};

// The digit leads the category's key, so sorting by key keeps this order. Variant kinds have no
// category; they come in as children of their ancestor.
constexpr VCategory kCategories[] = {{u"1", u"Classes", IdCLAS},       {u"2", u"Constants", IdCONS},
                                     {u"3", u"Resources", IdRESO},     {u"4", u"Enumerations", IdENUM},
                                     {u"5", u"Sets", IdSET},           {u"6", u"Autoobjects", IdAUOB}};

// The attributes whose change moves members between rows.
const char16_t* const kDerivationAttrs[] = {u"VariantCond", u"VariantOf", u"SuperClass", u"ResourceClass", u"Class",
                                            nullptr};

int IsKind(const VEntity* entity, const int* kinds) { return entity && entity->IsEntityID(kinds) != 0; }

// An attribute holding just blanks counts as empty, so it names no ancestor.
VString Unblanked(const VEntity* member, const VString& attr) {
  return VAttribute::Attribute(member, attr, VString()).Trim();
}

// Tells an attribute that is present but empty from an absent one, which reading the value with an
// empty default cannot.
int HasAttribute(const VTag* tag, const VString& name) {
  for (VAttribute* a = VAttribute::FindNext(tag, nullptr); a; a = VAttribute::FindNext(tag, a))
    if (a->GetName() == name) return 1;
  return 0;
}

// Every member of a derivation kind in every unit, in their order.
template <class F>
void ForEachDerivationMember(VStorage* storage, F f) {
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage->GetTree(), unit))
    for (VEntity* member = VEntity::FindNext(unit, kDerivationKinds, nullptr); member;
         member = VEntity::FindNext(unit, kDerivationKinds, member))
      f(member);
}

}  // namespace

// --- Rows ---------------------------------------------------------------------

VBrowserItem::VBrowserItem(const VString& name, const VString& label, const VString& type, const VPath& path,
                           const VString& variant, int framework)
    : VNamedItem(name), label(label), type(type), path(path), variant(variant), framework(framework) {}

VBrowserItem::~VBrowserItem() = default;

VBrowserList::~VBrowserList() { DeleteAll(); }

// Takes from the front and inserts at a rising index: rows A and B moved to index 3 land at 3 and
// 4. The source ends up empty, so its destructor has no rows left to delete.
void VBrowserList::Move(VBrowserList* from, int index) {
  while (from->GetCount() > 0) {
    VItem* item = from->VList::At(0);
    from->Remove(0);
    Insert(item, index++);
  }
}

// --- Shell --------------------------------------------------------------------

VBrowserShell::VBrowserShell(VStorage* storage) : storage_(storage) {
  Refresh();
  for (const VCategory& category : kCategories) expanded_.Add(VString(category.digit) + category.label);
  // With the table full the browser refreshes only on its own requests.
  VCore::AttachObserver(this);
}

VBrowserShell::~VBrowserShell() {
  // Detached first, so that no command can start a rebuild while the rows go.
  VCore::DetachObserver(this);
  list_.DeleteAll();
}

void VBrowserShell::Browse(VStorage* storage) {
  if (storage == storage_) return;
  storage_ = storage;
  Refresh();
}

void VBrowserShell::SetFilter(const VString& filter) {
  // Lower case because DoesFitFilter compares with lower-cased paths. Setting " List" after "list"
  // is no change and rebuilds nothing.
  const VString text = filter.LowerCase().SimpleTrim();
  if (text == filter_) return;
  filter_ = text;
  Refresh();
}

// What stays open is the key, not the row. Closing a row leaves the keys of its open children in
// expanded_, so they show open again when it reopens.
int VBrowserShell::Toggle(int index) {
  VBrowserItem* row = GetItem(index);
  if (!row || !row->derived) return 0;
  const int at = expanded_.IndexOf(row->GetName());
  if (at >= 0)
    expanded_.Remove(at);
  else
    expanded_.Add(row->GetName());
  // Deletes every row, so the row pointer is dead from here on.
  Refresh();
  return 1;
}

VBrowserItem* VBrowserShell::GetItem(int index) const {
  return index >= 0 && index < list_.GetCount() ? list_.At(index) : nullptr;
}

// Category rows have an empty path and give null, so the Can methods and Copy answer 0 for them.
VEntity* VBrowserShell::RowEntity(int index) const {
  VBrowserItem* row = GetItem(index);
  return row && row->path.Length() ? FindMember(row->path) : nullptr;
}

int VBrowserShell::CanCopy(int index) { return RowEntity(index) ? 1 : 0; }

int VBrowserShell::CanDerive(int index) {
  VEntity* entity = RowEntity(index);
  return entity && entity->GetEntityID() == IdCLAS ? 1 : 0;
}

int VBrowserShell::CanDeriveVariant(int index) { return IsKind(RowEntity(index), kVariantOrigins) ? 1 : 0; }

int VBrowserShell::Copy(int index, VCourier* courier) {
  VEntity* entity = RowEntity(index);
  if (!entity || !courier) return 0;
  courier->Add(entity);
  return 1;
}

void VBrowserShell::OnShellEvent(VShell* core, VEvent* event) {
  // One relevant event is enough for a rebuild, so the rest of the command's events need no look.
  if (pending_) return;
  if (!dynamic_cast<VUnitShell*>(core) && !dynamic_cast<VRootShell*>(core)) return;
  if (dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event) || dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event) ||
      dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event)) {
    ++pending_;
  } else if (auto* change = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event)) {
    if (change->isAttribute && change->name.GetText().IsToken(kDerivationAttrs) >= 0) ++pending_;
  }
}

void VBrowserShell::OnDoneCommand(VShell*, VCmd*) {
  // pending_ is cleared after the rebuild, so OnShellEvent ignores whatever is raised during it.
  if (pending_) Refresh();
  pending_ = 0;
}

VEntity* VBrowserShell::FindMember(const VPath& path) const {
  return storage_ ? dynamic_cast<VEntity*>(storage_->FindTag(path)) : nullptr;
}

// --- Building -----------------------------------------------------------------

void VBrowserShell::Refresh() {
  list_.DeleteAll();
  if (storage_) {
    // One entry per derived member, from ancestor path to member path: an ancestor with three
    // children has three entries under one key.
    VStringMap map;
    VStringList forced;
    BuildAncestorMap(map);
    // Without a filter the forced list stays empty, and expanded_ alone decides which rows show
    // children.
    if (filter_.Length()) FilterAncestors(forced);
    for (const VCategory& category : kCategories)
      BuildUnitCategory(category.label, category.kind, category.digit, map, forced);
  }
  VOnRefresh refresh;
  Event(&refresh);
}

void VBrowserShell::BuildAncestorMap(VStringMap& map) {
  ForEachDerivationMember(storage_, [&](VEntity* member) {
    if (VEntity* ancestor = FindAncestor(member)) map.Add(ancestor->GetPath(), member->GetPath());
  });
}

// A hit may lie below closed rows; forcing its ancestors lets Build get down to it.
void VBrowserShell::FilterAncestors(VStringList& forced) {
  ForEachDerivationMember(storage_, [&](VEntity* member) {
    if (DoesFitFilter(member->GetPath())) AddAncestors(forced, member);
  });
}

// Stopping at a known path loses nothing, since the walk that added it went on upwards. With C
// under B under A, a hit on C adds B and A; a later hit on D under B stops at B.
void VBrowserShell::AddAncestors(VStringList& forced, VEntity* member) {
  // A path already in the set ends the walk, so a cycle of links ends too.
  for (VEntity* ancestor = FindAncestor(member); ancestor; ancestor = FindAncestor(ancestor)) {
    const VString path = ancestor->GetPath();
    if (forced.IndexOf(path) >= 0) return;
    forced.Add(path);
  }
}

// Null when the name is blank, when it leads to no entity, or when the two kinds cannot derive
// from each other.
VEntity* VBrowserShell::FindAncestor(VEntity* member) const {
  const VString attr = member->GetEntityID() == IdCLAS ? AttrSuperClass : AttrVariantOf;
  if (!IsKind(member, kDerivationKinds)) return nullptr;
  const VString name = Unblanked(member, attr);
  VEntity* ancestor = name.Length() ? FindMember(VPath(name)) : nullptr;
  return ancestor && IsValidDerivation(member, ancestor) ? ancestor : nullptr;
}

// A variant may derive from its base kind or from another variant of that kind, but a plain class
// does not derive from a variant class.
int VBrowserShell::IsValidDerivation(const VEntity* member, const VEntity* ancestor) {
  const int kind = member->GetEntityID();
  switch (ancestor->GetEntityID()) {
    case IdAUOB:
    case IdVAUO:
      return kind == IdVAUO;
    case IdCLAS:
      return kind == IdCLAS || kind == IdVCLA;
    case IdVCLA:
      return kind == IdVCLA;
    case IdCONS:
    case IdVCON:
      return kind == IdVCON;
    case IdRESO:
    case IdVRES:
      return kind == IdVRES;
    default:
      return 0;
  }
}

void VBrowserShell::BuildUnitCategory(const VString& label, int kind, const VString& digit, VStringMap& map,
                                      VStringList& forced) {
  auto* category = new VBrowserItem(digit + label, label, VString(), VPath(), VString(), 0);
  category->derived = 1;
  category->tree = u"b";
  list_.Add(category);
  // A closed category loads no members at all and gets the code d; an open one ends with c.
  if (expanded_.IndexOf(category->GetName()) < 0) {
    category->tree = u"d";
    return;
  }
  VBrowserList members;
  LoadUnitMembers(members, category, kind);
  // The b is the category's own column. Build keeps it as the prefix, so the members get trees
  // such as bh and be.
  Build(members, map, forced, 0, u"b");
  list_.Move(&members, category->GetIndex() + 1);
  category->tree = u"c";
}

// Collects the top rows only: a class that names a super class is skipped here and comes in below
// its ancestor through LoadDerivedMembers.
void VBrowserShell::LoadUnitMembers(VBrowserList& list, VBrowserItem* parent, int kind) {
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage_->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage_->GetTree(), unit))
    for (VEntity* member = VEntity::FindNext(unit, kind, nullptr); member; member = VEntity::FindNext(unit, kind, member))
      if (Unblanked(member, AttrSuperClass).Length() == 0) {
        VBrowserItem* row = GetItemForMember(parent, member);
        // The list owns just the rows it takes, so a row whose key is already there must be
        // deleted here.
        if (list.IndexOf(row->GetName()) >= 0)
          delete row;
        else
          list.Add(row);
      }
}

// Relies on equal keys standing side by side in the map and on IndexOf giving the first. The
// result counts map entries, including those that added no row.
int VBrowserShell::LoadDerivedMembers(VBrowserList& list, VBrowserItem* row, VStringMap& map) {
  int count = 0;
  for (int i = map.IndexOf(row->path); i >= 0 && i < map.GetCount() && map.GetKey(i) == row->path; ++i, ++count) {
    VEntity* member = FindMember(VPath(map.GetValue(i)));
    if (!member) continue;
    VBrowserItem* child = GetItemForMember(row, member);
    if (list.IndexOf(child->GetName()) >= 0)
      delete child;
    else
      list.Add(child);
  }
  return count;
}

// Finishes one level of siblings and recurses for the rows whose children show. A nonzero keep
// saves rows that miss the filter, because their parent is open. The result is the number of rows
// removed on this level, without deeper ones.
int VBrowserShell::Build(VBrowserList& list, VStringMap& map, VStringList& forced, int keep, VString tree) {
  const int last = tree.Length() - 1;
  // The parent's last code becomes a column: h, a parent with siblings after it, gives a, and
  // anything else b. Children of bh start with ba, those of be with bb.
  tree = tree.Left(last) + (tree[last] == u'h' ? VString(u"a") : VString(u"b"));

  int removed = 0;
  if (filter_.Length()) {
    // Backwards, so that a deletion does not shift the rows still to be visited.
    for (int i = list.GetCount() - 1; i >= 0; --i) {
      VBrowserItem* row = list.At(i);
      if (DoesFitFilter(row->path)) {
        row->fits = 1;
        continue;
      }
      row->unfit = 1;
      if (!keep && forced.IndexOf(row->path) < 0) {
        list.Delete(i);
        ++removed;
      }
    }
  }

  // Backwards again: children inserted behind row i leave the lower indexes alone, and only the
  // last sibling, visited first, finds itself at the end and gets e.
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    VBrowserItem* row = list.At(i);
    row->derived = map.IndexOf(row->path) >= 0 ? 1 : 0;
    row->hasVariants = IsMultiVariant(row->path, map);
    const int open = expanded_.IndexOf(row->GetName()) >= 0;
    const int isForced = forced.IndexOf(row->path) >= 0;
    const char16_t g = i == list.GetCount() - 1 ? u'e' : u'h';
    // The recursion reads this provisional e or h to choose its column, so it must be set before
    // the children are built.
    row->tree = tree + VString(g, 1);
    if (!row->derived) continue;
    // Starts as closed: e turns into g and h into j. An open row gets f or i instead.
    char16_t code = static_cast<char16_t>(g + 2);
    if (open || isForced) {
      VBrowserList children;
      int hidden = 0;
      if (LoadDerivedMembers(children, row, map) > 0) {
        hidden = Build(children, map, forced, open, row->tree);
        // A direct child's tree is one code longer than its row's, which keeps grandchildren out.
        // An unfit child below a row that is not open was kept only as an ancestor of a hit.
        for (int c = 0; !hidden && c < children.GetCount(); ++c)
          if (children.At(c)->tree.Length() == row->tree.Length() + 1 && children.At(c)->unfit) hidden = 1;
        list.Move(&children, i + 1);
      }
      // A forced row that is not open keeps the closed code while the filter hides or dims a
      // child, as when one of two children fits. With nothing hidden it gets the plain code.
      if (open)
        code = static_cast<char16_t>(g + 1);
      else if (hidden == 0)
        code = g;
    }
    row->tree = tree + VString(code, 1);
  }
  return removed;
}

VBrowserItem* VBrowserShell::GetItemForMember(VBrowserItem* parent, VEntity* member) const {
  const VPath path = member->GetPath();
  const int framework = VStorage::IsWevraUnit(path.Scope(0), 1) && !HasAttribute(member, AttrDescription) ? 1 : 0;
  // The parent's key is a prefix of the child's, so a parent sorts before its children. Variants
  // get two blanks, which sort before one blank and a path.
  VString key = parent->GetName();
  VString variant;
  if (IsKind(member, kVariantKinds)) {
    key += VString(u"  ") + path;
    variant = Unblanked(member, AttrVariant);
  } else {
    key += VString(u" ") + path;
  }
  return new VBrowserItem(key, path, GetMemberTypeText(member), path, variant, framework);
}

VString VBrowserShell::GetMemberTypeText(VEntity* member) const {
  VString keyword = GetEntityIdText(member);
  VString type;
  const int kind = member->GetEntityID();
  if (kind == IdCLAS) {
    type = member->GetPath();
  } else if (kind == IdVRES || kind == IdVAUO) {
    // The origin's type; the walk is bounded should the links form a cycle.
    VEntity* origin = member;
    // A broken or overlong chain ends with null, and the text is then the keyword alone.
    for (int steps = 0; origin && (origin->GetEntityID() == IdVRES || origin->GetEntityID() == IdVAUO); ++steps)
      origin = steps < 1000 ? FindAncestor(origin) : nullptr;
    if (origin) type = GetDataTypeText(origin);
  } else {
    type = GetDataTypeText(member);
  }
  if (keyword.Length() && type.Length()) return keyword + u" " + type;
  return keyword;
}

// Subclasses do not count, so a class can be derived and still have no variants.
int VBrowserShell::IsMultiVariant(const VPath& path, VStringMap& map) const {
  VEntity* origin = nullptr;
  for (int i = map.IndexOf(path); i >= 0 && i < map.GetCount() && map.GetKey(i) == path; ++i) {
    VEntity* member = FindMember(VPath(map.GetValue(i)));
    if (!IsKind(member, kVariantKinds)) continue;
    if (!origin) origin = FindMember(path);
    if (origin && IsValidDerivation(member, origin)) return 1;
  }
  return 0;
}

// Without a wildcard the filter is a plain substring: "ist" fits "Shop.List". The callers check
// for an empty filter first.
int VBrowserShell::DoesFitFilter(const VPath& path) const {
  const VString text = path.LowerCase();
  if (filter_.Find(u'*') < 0 && filter_.Find(u'?') < 0) return text.Find(filter_) >= 0 ? 1 : 0;
  return VRegExp(filter_).DoesMatch(text) ? 1 : 0;
}
