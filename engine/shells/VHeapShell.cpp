/*
 * Lists the objects on the heap of a halted program as sorted rows and keeps a focus on one of
 * them. Each debug stop hands over the prototyper and refreshes the rows: objects numbered above
 * the last one read are added, and rows whose heap object is gone are deleted. Without a
 * prototyper the rows stay in memory but the shell answers as if it had none. The focus is held by
 * path, because a row's index shifts as rows come and go.
 */
#include "shells/VHeapShell.h"

#include "build/VClass.h"
#include "foundation/VStringList.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"
#include "shells/VCallStackShell.h"
#include "shells/VProtoIfc.h"

namespace {

// Null or a locator of another type gives null, and the row's location is then empty.
VLocator* CopyLocator(const VLocator* locator) {
  if (auto* cursor = dynamic_cast<const VCursorLocator*>(locator)) return new VCursorLocator(*cursor);
  if (auto* path = dynamic_cast<const VPathLocator*>(locator)) return new VPathLocator(*path);
  return nullptr;
}

// The class whose definition holds the members of the object's owner.
VString OwnerClass(const VTag* owner) {
  if (auto* scope = dynamic_cast<const VVariantScope*>(owner)) return scope->GetCurrentClass();
  return VAttribute::Attribute(owner, AttrClass, VString());
}

int Ascending(const VString& a, const VString& b) { return a.Compare(b); }

int Descending(int a, int b) { return a > b ? 1 : a < b ? -1 : 0; }

}  // namespace

// --- Rows ---------------------------------------------------------------------

VHeapItem::VHeapItem(VObject* object, VObject* heapObject, VPrototyper* prototyper)
    : path(VPrototyper::GetObjectPath(object)),
      className(VAttribute::Attribute(object, AttrClass, VString())),
      objectNo(static_cast<int32_t>(heapObject->GetNumber())),
      size(static_cast<int32_t>(VAttribute::Attribute(object, AttrInstanceSize, VString()).ToUInt(0))) {
  // Only the heap object itself is taken to have a usable locator; for an embedded one it is
  // worked out from its definition.
  if (object == heapObject) {
    ownLocator_.reset(CopyLocator(heapObject->GetLocator()));
  } else {
    embedded = 1;
    VTag* owner = object->GetOwner();
    // The embedded object's name is looked up as a member of its owner's class. Without a
    // prototyper, or when class or member is not found, the row has no locator.
    auto* cls = owner && prototyper ? dynamic_cast<VEntity*>(prototyper->FindTag(VPath(OwnerClass(owner)))) : nullptr;
    if (VEntity* member = cls ? prototyper->FindFirst(cls, object->GetName()) : nullptr) {
      // The object owns what is stored in it; a previous locator goes.
      auto* definition = new VPathLocator(member->GetPath());
      object->SetLocator(definition);
      // The row holds a copy of its own, because the object owns the definition and may go before
      // the row does.
      ownLocator_.reset(CopyLocator(definition));
    }
  }
  locator = ownLocator_.get();
}

VHeapItem::~VHeapItem() = default;

VString VHeapItem::GetLocation() const { return locator ? locator->GetLocation() : VString(); }

// --- List ---------------------------------------------------------------------

VHeapList::~VHeapList() { DeleteAll(); }

// Rows already placed follow the old order, so they are dropped and the owner of the list has to
// fill it again.
void VHeapList::SetSortProc(SortProc sort) {
  if (sort == sort_) return;
  sort_ = sort;
  DeleteAll();
}

int VHeapList::IndexOf(const VPath& path) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (At(i)->path == path) return i;
  return -1;
}

// Gives the first match in the current order, so the answer can change with the sort.
int VHeapList::IndexOfObjectOf(const VString& className) const {
  for (int i = 0; i < GetCount(); ++i)
    if (At(i)->className == className) return i;
  return -1;
}

int VHeapList::Compare(const VItem* a, const VItem* b) const {
  return sort_(static_cast<const VHeapItem*>(a), static_cast<const VHeapItem*>(b));
}

int VHeapList::ByClass(const VHeapItem* a, const VHeapItem* b) { return Ascending(a->className, b->className); }

int VHeapList::ByClassLocator(const VHeapItem* a, const VHeapItem* b) {
  if (int byClass = ByClass(a, b)) return byClass;
  return ByLocator(a, b);
}

int VHeapList::ByLocator(const VHeapItem* a, const VHeapItem* b) { return Ascending(a->GetLocation(), b->GetLocation()); }

// The higher number comes first, 12 before 7. An embedded object shares the number of its heap
// object, so the path decides between them.
int VHeapList::ByObjectNo(const VHeapItem* a, const VHeapItem* b) {
  if (a->objectNo != b->objectNo) return a->objectNo < b->objectNo ? 1 : -1;
  return ByPath(a, b);
}

int VHeapList::ByPath(const VHeapItem* a, const VHeapItem* b) { return Ascending(a->path, b->path); }

int VHeapList::BySize(const VHeapItem* a, const VHeapItem* b) { return Descending(a->size, b->size); }

// --- Shell --------------------------------------------------------------------

VHeapShell::~VHeapShell() { rows_.DeleteAll(); }

// Both must go together: with lastNumber_ left standing, the next Refresh would pass over the
// objects whose rows were just deleted.
void VHeapShell::Empty() {
  rows_.DeleteAll();
  lastNumber_ = 0;
}

int VHeapShell::OnEvent(VEvent* event) {
  VDebugStop stop = VDebugStop::Read(event);
  if (stop.stopped) {
    // Copied beforehand, since Refresh clears focusedPath_ when the focused object is gone.
    const VString remembered = focusedPath_;
    prototyper_ = stop.prototyper;
    Refresh();
    if (remembered.Length()) {
      // Sent even when the path is the same, with the prototyper of this stop; an empty new path
      // tells that the object has gone.
      VOnFocus focus(focusedPath_, remembered, prototyper_);
      Event(&focus);
    }
  } else if (stop.monitor) {
    // Rows and lastNumber_ are kept, so the next stop only has to add what is new.
    prototyper_ = nullptr;
  } else if (dynamic_cast<VProtoIfc::VOnGCDone*>(event)) {
    Empty();
  }
  return VShell::OnEvent(event);
}

void VHeapShell::OnDetach(VHandler* owner) {
  Empty();
  // Cleared directly and not through Focus, so no focus event goes out while the shell is being
  // detached.
  focusedPath_ = VString();
  focusedIndex_ = -1;
  VShell::OnDetach(owner);
}

int VHeapShell::GetCount() const { return prototyper_ ? rows_.GetCount() : 0; }

VHeapItem* VHeapShell::GetItem(int index) const {
  if (!prototyper_ || index < 0 || index >= rows_.GetCount()) return nullptr;
  return rows_.At(index);
}

int VHeapShell::GetFocused() const { return prototyper_ ? focusedIndex_ : -1; }

int VHeapShell::FindFirstObjectOf(const VString& className) const {
  return prototyper_ ? rows_.IndexOfObjectOf(className) : -1;
}

// Changing the order drops the rows, so lastNumber_ has to return to 0 and the whole heap is read
// again.
void VHeapShell::Sort(VHeapList::SortProc sort) {
  if (sort == rows_.GetSortProc()) return;
  rows_.SetSortProc(sort);
  Empty();
  if (prototyper_) Refresh();
}

void VHeapShell::SetIncludeEmbeddedObject(int include) {
  if (include == includeEmbedded_) return;
  // Objects already read would be skipped by Refresh and keep their old set of rows, so everything
  // is read anew.
  Empty();
  includeEmbedded_ = include;
  if (prototyper_) Refresh();
}

// With lastNumber_ at 5 and the objects 3, 5 and 8 on the heap, all three names are noted but only
// 8 is collected, and lastNumber_ becomes 8. A row of object 4 is deleted, as its name was not
// met.
void VHeapShell::Refresh() {
  if (!prototyper_) return;
  VStringList names;
  // Each Prolog needs its Epilog, so the catch below calls it too before passing the exception on.
  prototyper_->Prolog(0);
  try {
    // Raised apart from lastNumber_, so the order on the heap does not matter: if 9 came before 8
    // and lastNumber_ moved at once, 8 would be skipped.
    uint32_t highest = static_cast<uint32_t>(lastNumber_);
    VUnitEntity* heap = prototyper_->GetHeap();
    for (VObject* object = VObject::FindNext(heap, nullptr); object; object = VObject::FindNext(heap, object)) {
      // Noted before the test for new objects, because the removal below needs the names of the
      // old ones as well.
      names.Add(object->GetName());
      if (object->GetNumber() <= static_cast<uint32_t>(lastNumber_)) continue;
      Collect(object, object, includeEmbedded_);
      if (object->GetNumber() > highest) highest = object->GetNumber();
    }
    lastNumber_ = static_cast<int32_t>(highest);
  } catch (...) {
    prototyper_->Epilog(0);
    throw;
  }
  prototyper_->Epilog(0);

  // Objects the collector disposed of leave with their embedded objects.
  for (int i = rows_.GetCount() - 1; i >= 0; --i)
    if (names.IndexOf(VPath(rows_.At(i)->path).Scope(0)) < 0) rows_.Delete(i);

  // Added and deleted rows shift the others, so the index is found again from the path.
  if (focusedPath_.Length()) {
    focusedIndex_ = rows_.IndexOf(focusedPath_);
    if (focusedIndex_ < 0) focusedPath_ = VString();
  }
  VOnRefresh refresh;
  Event(&refresh);
}

// Adds the object's row and, with recurse, one for each object embedded at any depth. heapObject
// is passed on unchanged, so all these rows carry the number of the same heap object.
void VHeapShell::Collect(VObject* object, VObject* heapObject, int recurse) {
  rows_.Add(new VHeapItem(object, heapObject, prototyper_));
  if (!recurse) return;
  for (VObject* member = VObject::FindNext(object, nullptr); member; member = VObject::FindNext(object, member))
    Collect(member, heapObject, 1);
  // Objects in a variant scope belong to the scope and not to the object, so they need a walk of
  // their own.
  for (VVariantScope* scope = VVariantScope::FindNext(object, nullptr); scope;
       scope = VVariantScope::FindNext(object, scope))
    for (VObject* member = VObject::FindNext(scope, nullptr); member; member = VObject::FindNext(scope, member))
      Collect(member, heapObject, 1);
}

// An index out of range, or no prototyper, clears the focus.
void VHeapShell::Focus(int index) {
  const VString previous = focusedPath_;
  if (prototyper_ && index >= 0 && index < rows_.GetCount()) {
    focusedPath_ = rows_.At(index)->path;
    focusedIndex_ = index;
  } else {
    focusedPath_ = VString();
    focusedIndex_ = -1;
  }
  // Paths are compared and not indexes, so focusing the same object in another row sends nothing.
  if (focusedPath_ != previous) {
    VOnFocus focus(focusedPath_, previous, prototyper_);
    Event(&focus);
  }
}

void VHeapShell::GetHelpContext(VString& out) {
  out = VString();
  VStorage* storage = GetStorage();
  if (!prototyper_ || focusedIndex_ < 0 || focusedIndex_ >= rows_.GetCount() || !storage) return;
  // The class is looked up in the project by the row's class name; if it is not there, the result
  // stays empty.
  auto* cls = dynamic_cast<VEntity*>(storage->FindTag(VPath(rows_.At(focusedIndex_)->className)));
  if (!cls) return;
  try {
    VClass view(storage, nullptr, GetProfile(), nullptr);
    if (VEntity* framework = view.GetWevraClass(cls)) out = framework->GetPath();
  } catch (const VException&) {
    // An unknown profile has no framework to name.
  }
}
