#pragma once

#include <cstdint>

#include "foundation/VList.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "shells/VShell.h"

class VCallFrame;
class VExpression;
class VPrototyper;

// One row of a variables list. Its key orders the list: every parent
// comes directly before its children, and its children before its next
// sibling.
class VWatchItem : public VNamedItem {
public:
  VWatchItem(const VString& name, const VString& label, const VString& type, const VString& value,
             const VString& text, int array);
  ~VWatchItem() override;

  VString label;
  VString type;
  // As displayed; U+0007 brackets the emphasised parts, a tab goes before
  // the hexadecimal column.
  VString text;
  // The literal as the interpreter holds it; the key of the elements for an
  // array row.
  VString value;
  int32_t expandable = 0;
  // One code per level, the last the row's own connector.
  VString tree;
  int32_t array;
  // Halts since the value last changed: 0 changed or new, 255 unknown.
  int32_t wastage = 0;
};

// The rows by key; a second row of a key is refused. Owns its rows.
class VWatchList : public VNamedList {
public:
  VWatchList() : VNamedList(0) {}
  ~VWatchList() override;

  VWatchItem* At(int index) const { return static_cast<VWatchItem*>(VList::At(index)); }
  // Moves every row of from, in its order, to index and on, bypassing the
  // sort; the keys keep the order intact.
  void Move(VWatchList* from, int index);
  int GetMaxIndent() const;
  // Takes the row; one whose key is already listed is deleted instead.
  int AddItem(VWatchItem* item);
};

// The model of a variables monitor: the locals of the focused call frame,
// the operands of the statements around the halt, or the members of the
// focused object, as indented rows that open on request and count the
// halts since their values changed.
class VWatchShell : public VShell {
public:
  class VOnRefresh : public VEvent {
  public:
    VOnRefresh() : VEvent(0) {}
  };

  // Fills list with the rows below the parent key from the source value.
  using VWatchProc = int (*)(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                             const VString& parent);

  explicit VWatchShell(int operands = 0);
  ~VWatchShell() override;

  int Toggle(int index);
  int GetCount() const;
  VWatchItem* GetItem(int index) const;
  int FindItem(const VString& key) const;
  int GetMaxIndent() const { return maxIndent_; }
  int IsOperands() const { return operands_; }
  void GetHelpContext(int index, VString& member, VString& type, VString& element);

protected:
  int OnEvent(VEvent* event) override;

  void Monitor(VCallFrame* frame, VPrototyper* prototyper, int reset);
  void Monitor(const VString& object, VPrototyper* prototyper, int reset);
  void Monitor();

  VWatchList* Build(VWatchProc proc, const VString& source, const VString& parent, VString tree);
  static void UpdateWastages(VWatchList* old, VWatchList* list);
  static void CopyWastages(VWatchList* old, VWatchList* list);
  static void ResetWastages(VWatchList* list);

  // --- Values ---
  static VWatchProc GetWatchProc(const VString& type, const VString& value);
  // A value that is no well-formed literal of its type shows as it is.
  VString FormatValue(const VString& type, const VString& value, int reduce);
  VString ReduceObjectPath(const VString& path) const;

  static int LoadLocals(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                        const VString& parent);
  static int LoadOperands(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                          const VString& parent);
  static int LoadLocalArray(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                            const VString& parent);
  static int LoadObject(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                        const VString& parent);
  static int LoadObjectArray(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                             const VString& parent);
  static int LoadColor(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                       const VString& parent);
  static int LoadPoint(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                       const VString& parent);
  static int LoadRect(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                      const VString& parent);
  static int LoadString(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                        const VString& parent);
  static int LoadReference(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                           const VString& parent);
  static int LoadSlot(VPrototyper* prototyper, VCallFrame* frame, const VString& source, VWatchList* list,
                      const VString& parent);
  static VString Expression(VExpression* expression, VPrototyper* prototyper, VCallFrame* frame, VWatchList* list,
                            const VString& parent);
  static VString GetScopeName(VExpression* expression);

private:
  // The list for the current frame or object in the current mode; null
  // when nothing is shown.
  VWatchList* Rebuild();
  // Rebuilds after a focus, counting changes from the list before unless reset.
  void Show(int reset);
  void Replace(VWatchList* list);

  VPrototyper* prototyper_ = nullptr;
  VCallFrame* frame_ = nullptr;
  VString object_;
  VWatchList* list_ = nullptr;
  VStringList expanded_;
  int32_t operands_;
  int32_t maxIndent_ = 0;
};
