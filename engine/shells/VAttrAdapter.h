#pragma once

#include "foundation/VString.h"

class VAttrItem;
class VAttrList;
class VShell;

// Reads and writes the attributes of one member, or the components of one
// compound value. A component adapter owns the adapter that produced it, so
// deleting the outermost one deletes the chain. Names are last path steps.
class VAttrAdapter {
public:
  VAttrAdapter() = default;
  VAttrAdapter(const VString& prefix, VAttrAdapter* parent) : parent(parent), prefix(prefix) {}
  VAttrAdapter(const VAttrAdapter&) = delete;
  VAttrAdapter& operator=(const VAttrAdapter&) = delete;
  virtual ~VAttrAdapter();

  // The parent's path and the own prefix joined by ".".
  virtual VString GetPrefix();
  // Adds the rows; their number.
  virtual int LoadAttrList(VAttrList* list);
  // A new row, owned by the caller; null when none.
  virtual VAttrItem* GetAttrItem(const VString& name);
  // A new component adapter that owns this one; null when none.
  virtual VAttrAdapter* GetAdapter(const VString& name);
  virtual int ChangeValue(const VString& name, const VString& value, VString* oldValue);
  // Why ChangeValue would refuse the value now, as it would log it; empty
  // when it would take it. Changes nothing.
  virtual VString GetValueRefusal(const VString& name, const VString& value);
  // Why a value newly given would be refused, beyond that: what the value
  // may well be on the way to in an undo or redo across editors.
  virtual VString GetNewValueRefusal(const VString& name, const VString& value);
  // The following forward the own prefix to the parent: a component acts on
  // the whole compound attribute.
  virtual int RestoreValue(const VString& name, VString* oldValue);
  virtual int UndoChangeValue(const VString& name, const VString& oldValue);
  // Phase 0 before a change, 1 after it.
  virtual int OnChangeValue(const VString& name, int phase);
  virtual int IsValueModified(const VString& name);
  // By value: an adapter is deleted right after the question.
  virtual VString GetComment(const VString& name);
  virtual VShell* GetShell();
  // Whether the rows that are no attributes hold code, whose names renames
  // adapt (values, presets), rather than texts a converter or the build
  // reads (a resource's items, a profile's settings).
  virtual bool HoldsCode();

protected:
  VAttrAdapter* parent = nullptr;
  VString prefix;
};
