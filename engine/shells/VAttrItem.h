#pragma once

#include <cstdint>

#include "foundation/VList.h"
#include "foundation/VString.h"

// The dotted path that names an inspector row: Bounds, Bounds.x1.
class VAttrName {
public:
  static const VString Point;

  VAttrName(const VString& text = VString()) : text_(text) {}
  // Always inserts the point, also after an empty prefix.
  VAttrName(const VString& prefix, const VString& name) : text_(prefix + Point + name) {}

  const VString& GetText() const { return text_; }
  operator const VString&() const { return text_; }
  friend bool operator==(const VAttrName& a, const VAttrName& b) { return a.text_ == b.text_; }

  VString GetName() const;
  VString GetPrefix() const;
  VString GetTopName() const;
  int GetIndent() const;

private:
  VString text_;
};

// One inspector row.
class VAttrItem : public VItem {
public:
  // Deletes a temporary row obtained from an adapter when the scope ends.
  class VAutoDestructor {
  public:
    explicit VAutoDestructor(VAttrItem* item) : item_(item) {}
    VAutoDestructor(const VAutoDestructor&) = delete;
    VAutoDestructor& operator=(const VAutoDestructor&) = delete;
    ~VAutoDestructor() { delete item_; }

  private:
    VAttrItem* item_;
  };

  explicit VAttrItem(const VAttrName& name) : name(name), sortKey(name) {}
  VAttrItem(const VAttrName& name, const VString& label, const VString& type, const VString& value, int modified,
            int expandable, int isAttribute, int readOnly, int error, int indent)
      : VAttrItem(name, label, name, type, value, modified, expandable, isAttribute, readOnly, error, indent) {}
  VAttrItem(const VAttrName& name, const VString& label, const VString& sortKey, const VString& type,
            const VString& value, int modified, int expandable, int isAttribute, int readOnly, int error, int indent)
      : name(name),
        label(label),
        sortKey(sortKey),
        type(type),
        value(value),
        modified(modified),
        isAttribute(isAttribute),
        readOnly(readOnly),
        expandable(expandable),
        indent(indent),
        error(error) {}

  VAttrName name;
  VString label;
  VString sortKey;
  VString type;
  VString value;
  int32_t modified = 0;
  int32_t isAttribute = 0;
  int32_t readOnly = 0;
  int32_t expandable = 0;
  int32_t indent = 0;
  int32_t expanded = 0;
  int32_t error = 0;
};

// The rows, attribute rows first, then by sort key; owns its rows.
class VAttrList : public VList {
public:
  VAttrList() : VList(0) {}
  ~VAttrList() override;

  int Add(VAttrItem* item) { return VList::Add(item); }
  VAttrItem* At(int index) const { return static_cast<VAttrItem*>(VList::At(index)); }
  // By name, searched from the last row; -1 when none.
  int IndexOf(const VAttrName& name) const;
  // By order keys; -1 when none.
  int IndexOf(const VAttrItem* item) const;
  // Takes every row of the other list, which ends empty.
  void Move(VAttrList* other);

protected:
  int Compare(const VItem* a, const VItem* b) const override;
};
