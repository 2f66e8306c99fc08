#pragma once

#include <cstdint>

#include "shells/VUnitAdapters.h"

// Hands out the adapters of the members of a resolved class by kind, and
// for "this" the adapter of the class's own properties. The class shell
// answers the change notes.
class VClassAttrsEnum : public VAttrsEnumIfc {
public:
  using VAttrsEnumIfc::GetAdapter;
  VAttrAdapter* GetAdapter(const VString& member) override;

protected:
  ~VClassAttrsEnum() = default;
};

// Methods, slots and property accessors; the base of the other class
// member adapters. An inherited or overridden member keeps the types of its
// origin.
class VClassMemberAdapter : public VUnitMemberAdapter {
public:
  VClassMemberAdapter(VShell* shell, VEntity* entity, int readOnly) : VUnitMemberAdapter(shell, entity) {
    this->readOnly = readOnly;
  }

  VString GetComment(const VString& name) override;

protected:
  using VUnitMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem(VAttribute* attribute) override;
};

// Arrays: the summary row "Items" over the item values.
class VArrayAdapter : public VClassMemberAdapter {
public:
  VArrayAdapter(VShell* shell, VEntity* entity) : VClassMemberAdapter(shell, entity, 0) {}

  VAttrItem* GetAttrItem(const VString& name) override;
  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VClassMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem() override;
};

// The items of an array below its summary row.
class VItemsAdapter : public VValueRowsAdapter {
public:
  VItemsAdapter(const VString& prefix, VAttrAdapter* parent, VTag* array);

  // The stored values only, not the resolved class's padding.
  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;

  VAttrAdapter* GetAdapter(const VString& name) override;
  int RestoreValue(const VString& name, VString* oldValue) override;
  int OnChangeValue(const VString& name, int phase) override;
  int IsValueModified(const VString& name) override;
  VString GetComment(const VString& name) override;

  // Whether an item name's indices fit the dimension text.
  static int IsValidItem(const VString& item, const VString& dimension);
  // The padded sort text of an index text: every run of up to five digits
  // gets six.
  static VString SortIndex(const VString& index);

protected:
  VAttrItem* Row(VValue* value, const VAttrItem& parentRow) override;

private:
  VString type_;
  int32_t composite_;
  int32_t readOnly_ = 0;
};

// Variables and properties: the initial value "Default" before the
// attributes.
class VVariableAdapter : public VClassMemberAdapter {
public:
  VVariableAdapter(VShell* shell, VEntity* entity) : VClassMemberAdapter(shell, entity, 0) {}

  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VClassMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem() override;
  VEntity* FindValuesOwner(const VString& name) const override;
};

// Embedded objects: one row per property of the object's class.
class VObjectAdapter : public VClassMemberAdapter {
public:
  VObjectAdapter(VShell* shell, VEntity* entity) : VClassMemberAdapter(shell, entity, 0) {}

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VClassMemberAdapter::GetAttrItem;
  VEntity* FindValuesOwner(const VString& name) const override;
};

// "this": the properties of the edited class itself.
class VThisAdapter : public VAttrAdapter {
public:
  VThisAdapter(VShell* shell, VTag* cls) : shell_(shell), class_(cls) {}

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  VAttrAdapter* GetAdapter(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  int RestoreValue(const VString& name, VString* oldValue) override;
  int UndoChangeValue(const VString& name, const VString& oldValue) override;
  int OnChangeValue(const VString& name, int phase) override;
  int IsValueModified(const VString& name) override;
  VString GetComment(const VString& name) override;
  VShell* GetShell() override { return shell_; }

private:
  VEntity* FindProperty(const VString& name) const;

  VShell* shell_;
  VTag* class_;
};
