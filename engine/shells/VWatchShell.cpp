/*
 * Keeps the rows of a variables monitor in step with the debugger. OnEvent turns a focus or a halt
 * into a Monitor call that records what to show; Show then has Build make a fresh list, carries
 * change counts over from the list before it and swaps the two through Replace. Toggle takes the
 * same way but copies the counts unchanged. The old list has to live until its counts are read,
 * and pointers to its rows end with the swap. expanded_ holds the keys of open rows and outlives
 * the lists, so a row whose key comes back is open again.
 */
#include "shells/VWatchShell.h"

#include <memory>

#include "build/VClass.h"
#include "model/VStorage.h"
#include "shells/VCallStackShell.h"
#include "shells/VHeapShell.h"

// --- Rows ---------------------------------------------------------------------

VWatchItem::VWatchItem(const VString& name, const VString& label, const VString& type, const VString& value,
                       const VString& text, int array)
    : VNamedItem(name), label(label), type(type), text(text), value(value), array(array) {}

VWatchItem::~VWatchItem() = default;

VWatchList::~VWatchList() { DeleteAll(); }

void VWatchList::Move(VWatchList* from, int index) {
  // Taking the last row each time and inserting it at the same index keeps the order: A, B, C
  // moved to 4 go in as C, B, A and end at 4, 5 and 6. The source ends up empty, so its destructor
  // has no rows left to delete.
  while (from->GetCount() > 0) {
    const int last = from->GetCount() - 1;
    VItem* item = from->VList::At(last);
    from->Remove(last);
    Insert(item, index);
  }
}

// A row's tree has one code per level, so its length is the row's depth, 1 for a top row; an empty
// list gives 0.
int VWatchList::GetMaxIndent() const {
  int indent = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (At(i)->tree.Length() > indent) indent = At(i)->tree.Length();
  return indent;
}

int VWatchList::AddItem(VWatchItem* item) {
  // Two loaders may name the same member; the first row stands.
  if (IndexOf(item->GetName()) >= 0) {
    delete item;
    return -1;
  }
  return Add(item);
}

// --- Shell --------------------------------------------------------------------

VWatchShell::VWatchShell(int operands) : operands_(operands) {}

VWatchShell::~VWatchShell() {
  delete list_;
  expanded_.RemoveAll();
}

int VWatchShell::OnEvent(VEvent* event) {
  if (auto* frame = dynamic_cast<VCallStackShell::VOnFocus*>(event)) {
    Monitor(frame->frame, frame->prototyper, frame->changed);
  } else if (auto* object = dynamic_cast<VHeapShell::VOnFocus*>(event)) {
    Monitor(object->path, object->prototyper, object->path != object->previous ? 1 : 0);
  } else {
    // A halt rebuilds the operands at once. In locals mode it changes nothing here, and the rows
    // wait for the call stack's focus event.
    VDebugStop stop = VDebugStop::Read(event);
    // At the first halt nothing is known to have changed.
    if (stop.stopped && operands_)
      Monitor(stop.frame, stop.prototyper, list_ ? 0 : 1);
    else if (stop.monitor && !stop.stopped)
      Monitor();
  }
  return VShell::OnEvent(event);
}

// A frame wins over an object. The top level has an empty parent key, so its keys begin with a
// dot.
VWatchList* VWatchShell::Rebuild() {
  if (!prototyper_) return nullptr;
  if (frame_) return Build(operands_ ? LoadOperands : LoadLocals, VString(), VString(), VString());
  if (object_.Length()) return Build(LoadObject, object_, VString(), VString());
  return nullptr;
}

void VWatchShell::Replace(VWatchList* list) {
  // The new list is in place before the event goes out, so a handler that asks for rows gets the
  // new ones. Pointers from GetItem are invalid from here on.
  delete list_;
  list_ = list;
  VOnRefresh refresh;
  Event(&refresh);
}

void VWatchShell::Monitor(VCallFrame* frame, VPrototyper* prototyper, int reset) {
  frame_ = frame;
  prototyper_ = prototyper;
  // Cleared so that only one of frame and object is ever set; the other Monitor does the same with
  // frame_.
  object_ = VString();
  Show(reset);
}

void VWatchShell::Show(int reset) {
  VWatchList* list = Rebuild();
  if (list) {
    if (reset)
      ResetWastages(list);
    else
      UpdateWastages(list_, list);
    maxIndent_ = list->GetMaxIndent();
  }
  Replace(list);
}

void VWatchShell::Monitor(const VString& object, VPrototyper* prototyper, int reset) {
  object_ = object;
  prototyper_ = prototyper;
  frame_ = nullptr;
  Show(reset);
}

// Called when the program runs on. list_ is kept on purpose: GetCount answers 0 while prototyper_
// is null, but the next halt still needs the old values to tell what changed.
void VWatchShell::Monitor() {
  prototyper_ = nullptr;
  frame_ = nullptr;
  object_ = VString();
}

int VWatchShell::Toggle(int index) {
  VWatchItem* row = GetItem(index);
  if (!row || (!frame_ && !object_.Length()) || !row->expandable) return 0;
  const int at = expanded_.IndexOf(row->GetName());
  if (at >= 0)
    expanded_.Remove(at);
  else
    expanded_.Add(row->GetName());
  VWatchList* list = Rebuild();
  // Opening or closing a row is no halt, so the counts are carried over and not advanced.
  CopyWastages(list_, list);
  maxIndent_ = list ? list->GetMaxIndent() : 0;
  Replace(list);
  return 1;
}

int VWatchShell::GetCount() const { return prototyper_ && list_ ? list_->GetCount() : 0; }

// The list keeps ownership; the row lives until the next rebuild.
VWatchItem* VWatchShell::GetItem(int index) const {
  return index >= 0 && index < GetCount() ? list_->At(index) : nullptr;
}

int VWatchShell::FindItem(const VString& key) const { return GetCount() ? list_->IndexOf(key) : -1; }

// Fills one level with proc, then gives each row its text and connector and splices in the
// children of open rows by calling itself. The caller owns the result.
VWatchList* VWatchShell::Build(VWatchProc proc, const VString& source, const VString& parent, VString tree) {
  auto list = std::make_unique<VWatchList>();
  proc(prototyper_, frame_, source, list.get(), parent);
  if (tree.Length()) {
    const int last = tree.Length() - 1;
    // The parent's connector becomes a plain column for its children: 'a' where the parent has
    // siblings below it, 'b' where it is the last or a top row.
    tree = tree.Left(last) + (tree[last] == u'h' ? VString(u"a") : VString(u"b"));
  }
  // Goes from the bottom up, so children inserted after row i do not shift the rows still to be
  // visited. The count only grows meanwhile, so just the last row of the level gets 'e'.
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    VWatchItem* row = list->At(i);
    VWatchProc rowProc;
    if (row->array)
      rowProc = row->value.StartsWith(u"@") ? LoadObjectArray : LoadLocalArray;
    else
      rowProc = GetWatchProc(row->type, row->value);
    // Array and variant rows keep the text from their loader. The "this" row is shown unreduced,
    // as it would otherwise read just "this".
    if (!row->array && !row->type.StartsWith(u"[")) row->text = FormatValue(row->type, row->value, row->label != u"this");
    // 'b', 'e' and 'h' are the plain connectors; one further means open and two further closed, so
    // an open last row has 'f' and a closed one 'g'.
    const char16_t g = tree.Length() == 0 ? u'b' : i == list->GetCount() - 1 ? u'e' : u'h';
    row->tree = tree + VString(g, 1);
    if (!rowProc) continue;
    row->expandable = 1;
    // Descends only into rows that were opened, which also ends the recursion when objects refer
    // to each other in a circle.
    if (expanded_.IndexOf(row->GetName()) < 0) {
      row->tree = tree + VString(static_cast<char16_t>(g + 2), 1);
      continue;
    }
    // Passes the plain connector, since the nested call tests it for 'h'; the open form is set
    // only afterwards.
    std::unique_ptr<VWatchList> children(Build(rowProc, row->value, row->GetName(), row->tree));
    row->tree = tree + VString(static_cast<char16_t>(g + 1), 1);
    list->Move(children.get(), i + 1);
  }
  return list.release();
}

namespace {

// Both lists in key order at once; f(old row or null, new row).
template <class F>
void Pair(VWatchList* old, VWatchList* list, F f) {
  // One pass over both lists, which works only while they are sorted by the same key order. Old
  // rows that have no partner are passed over.
  int o = 0;
  for (int n = 0; n < list->GetCount(); ++n) {
    VWatchItem* row = list->At(n);
    while (old && o < old->GetCount() && old->At(o)->GetName().Compare(row->GetName()) > 0) ++o;
    VWatchItem* before = old && o < old->GetCount() && old->At(o)->GetName() == row->GetName() ? old->At(o) : nullptr;
    f(before, row);
  }
}

}  // namespace

void VWatchShell::UpdateWastages(VWatchList* old, VWatchList* list) {
  if (!old || !list) return;
  Pair(old, list, [](VWatchItem* before, VWatchItem* row) {
    // An unchanged value at count 2 goes to 3, a different one to 0. A row without a predecessor
    // keeps the 0 it was created with.
    if (before) row->wastage = before->value == row->value ? before->wastage + 1 : 0;
  });
}

void VWatchShell::CopyWastages(VWatchList* old, VWatchList* list) {
  if (!list) return;
  // Rows that have just come into view have no known history and get 255.
  Pair(old, list, [](VWatchItem* before, VWatchItem* row) { row->wastage = before ? before->wastage : 255; });
}

void VWatchShell::ResetWastages(VWatchList* list) {
  if (!list) return;
  for (int i = 0; i < list->GetCount(); ++i) list->At(i)->wastage = 255;
}

void VWatchShell::GetHelpContext(int index, VString& member, VString& type, VString& element) {
  member = VString();
  type = VString();
  element = VString();
  VWatchItem* row = GetItem(index);
  if (!row) return;
  static const char16_t* const elements[] = {u"alpha", u"red", u"green", u"blue", u"h",  u"w",
                                             u"x1",    u"y1",  u"x2",    u"y2",   u"x",  u"y", nullptr};
  // Decided by the label alone, whatever the row's type is.
  if (row->label.IsToken(elements) >= 0) element = row->label + u" value element";

  VStorage* storage = GetStorage();
  const VString profile = GetProfile();
  auto findClass = [storage](const VString& path) -> VEntity* {
    // Yields null for a path that names nothing or something other than a class.
    auto* cls = storage ? dynamic_cast<VEntity*>(storage->FindTag(VPath(path))) : nullptr;
    return cls && cls->GetEntityID() == IdCLAS ? cls : nullptr;
  };
  try {
    // "@M::C" is looked up as "M::C" and replaced by its framework class when one is found, while
    // "int32" becomes "int32 type".
    type = row->type.StartsWith(u"@") ? row->type.Middle(1, row->type.Length() - 1) : row->type;
    if (type.StartsWith(u"^")) {
      type = u"reference type";
    } else if (type.Find(u"::") >= 0) {
      if (VEntity* cls = findClass(type)) {
        VClass view(storage, nullptr, profile, nullptr);
        if (VEntity* framework = view.GetWevraClass(cls)) type = framework->GetPath();
      }
    } else if (type.Length()) {
      type += u" type";
    }

    for (VWatchItem* current = row;;) {
      // Cutting the last part off a key gives the parent's key. The search climbs until a row
      // names a class in its text or no parent is listed.
      const int up = list_->IndexOf(VPath(current->GetName()).GetMainScope());
      if (up < 0) break;
      VWatchItem* parent = list_->At(up);
      const int scope = parent->text.Find(u"::");
      if (scope >= 0) {
        // Takes the marked part around the "::": from "object of class" followed by a marked M::C,
        // just "M::C" is cut out. The member is then the last part of the key one level below.
        const int open = parent->text.Left(scope).FindLast(u'\a');
        const int close = parent->text.Find(u'\a', scope);
        if (open >= 0 && close >= 0)
          if (VEntity* cls = findClass(parent->text.Middle(open + 1, close - open - 1))) {
            VClass view(storage, cls, profile, nullptr);
            if (VEntity* found = view.GetWevraMember(VPath(current->GetName()).GetLastScope(), cls))
              member = found->GetPath();
          }
        // The nearest row that names a class settles the search, even when the member is not found
        // there.
        break;
      }
      current = parent;
    }
  } catch (const VException&) {
    // An unknown profile has no framework to name.
  }
}
