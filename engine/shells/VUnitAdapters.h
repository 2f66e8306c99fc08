#pragma once

#include <cstdint>
#include <functional>

#include "shells/VMemberAdapters.h"

// The adapter of a unit member in the resolved unit: classes, class
// variants, enumerations, sets and inline code. A row is modified exactly
// when its tag's own count is: a variant's inherited values have none.
class VUnitMemberAdapter : public VMemberAdapter {
public:
  VUnitMemberAdapter(VShell* shell, VEntity* entity) : VMemberAdapter(shell, entity, 0) {}

  // The member's own value row first, then the attribute rows.
  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;

  // A name of a value row acts on that row's "Default" value; others on
  // the attribute.
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  int RestoreValue(const VString& name, VString* oldValue) override;
  int OnChangeValue(const VString& name, int phase) override;
  int IsValueModified(const VString& name) override;
  VString GetComment(const VString& name) override;

  // The row of an object's property over its "Default" value; null without
  // one.
  static VAttrItem* PropertyRow(VEntity* property, int readOnly, int markUntyped);
  static VValue* FindDefault(const VTag* owner);
  // The component adapter of a "rect", "point" or "color" value; null for
  // other types.
  static VAttrAdapter* NewComponentAdapter(const VString& type, const VString& name, VAttrAdapter* parent);

protected:
  using VMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem(VAttribute* attribute) override;

  // The row of the member's own value "Default"; none here.
  virtual VAttrItem* GetAttrItem();
  // The tag whose value tags a value row of the name shows; none here.
  virtual VEntity* FindValuesOwner(const VString& name) const;
  // Adds the rows of the children of the kind, then the attribute rows.
  int LoadRows(VAttrList* list, int kind);

  // The row that stands for all value tags of the owner; null without a
  // "Default" value.
  VAttrItem* ValuesRow(VEntity* owner, const VString& name, const VString& label, const VString& type);
};

// Auto objects and their variants: one row per property of the class.
class VAutoObjectAdapter : public VUnitMemberAdapter {
public:
  using VUnitMemberAdapter::VUnitMemberAdapter;

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VUnitMemberAdapter::GetAttrItem;
  virtual VAttrItem* GetAttrItem(VEntity* property);
  VEntity* FindValuesOwner(const VString& name) const override;
};

// Constants and their variants: the value row "Default" over the language
// values.
class VConstAdapter : public VUnitMemberAdapter {
public:
  using VUnitMemberAdapter::VUnitMemberAdapter;

  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VUnitMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem() override;
  VEntity* FindValuesOwner(const VString& name) const override;
};

// Bitmap and font resources and their variants: one row per resource
// attribute over its language values.
class VResourceAdapter : public VUnitMemberAdapter {
public:
  using VUnitMemberAdapter::VUnitMemberAdapter;

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VUnitMemberAdapter::GetAttrItem;
  virtual VAttrItem* GetAttrItem(VEntity* item);
  VEntity* FindValuesOwner(const VString& name) const override;
  VString ItemType(const VString& name) const;
};

// The rows of the value tags of one owner, one level below the parent's
// row for the prefix.
class VValueRowsAdapter : public VAttrAdapter {
public:
  VValueRowsAdapter(const VString& prefix, VAttrAdapter* parent, VTag* owner)
      : VAttrAdapter(prefix, parent), owner_(owner) {}

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  int UndoChangeValue(const VString& name, const VString& oldValue) override;

protected:
  virtual VAttrItem* Row(VValue* value, const VAttrItem& parentRow) = 0;
  VValue* FindValue(const VString& name) const;
  // The rows of the value tags that listed accepts, in the model's order.
  int LoadRows(VAttrList* list, const std::function<bool(const VValue*)>& listed);

  VTag* owner_;
};

// The language values below a constant's value row or a resource
// attribute's row; changes only the value tags that exist.
class VVariantsAdapter : public VValueRowsAdapter {
public:
  VVariantsAdapter(const VString& prefix, VAttrAdapter* parent, VEntity* owner, const VString& type);

  VAttrAdapter* GetAdapter(const VString& name) override;
  int RestoreValue(const VString& name, VString* oldValue) override;
  int OnChangeValue(const VString& name, int phase) override;
  int IsValueModified(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  VAttrItem* Row(VValue* value, const VAttrItem& parentRow) override;

private:
  VString type_;
  int32_t compound_;
  // Taken at construction: the reload after a change replaces a resource's
  // attribute entities while this adapter still has its after-notice to send.
  VString ownerName_;
};
