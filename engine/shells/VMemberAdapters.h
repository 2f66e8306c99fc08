#pragma once

#include <cstdint>
#include <vector>

#include "model/VPath.h"
#include "shells/VAttrAdapter.h"
#include "shells/VAttrsEnumIfc.h"

class VAttribute;
class VEntity;
class VTag;
class VValue;

// Reads and writes the attribute tags of one member for the inspector. The
// base of every member adapter.
class VMemberAdapter : public VAttrAdapter {
public:
  // The super classes in the project from a super class's path on, nearest
  // first and each once: each path with the class there, up to the first
  // path where there is none. The refusals below follow them; a caller that
  // asks several of them follows them once.
  struct VSupers {
    std::vector<VPath> paths;
    std::vector<const VEntity*> classes;
  };
  static VSupers Supers(VStorage* storage, const VString& super);

  static const VString MsgOwnAncestor;
  // Why the class at self can not derive from super: super is self or
  // derives from it, following the super classes of the project.
  static VString OwnAncestorRefusal(VStorage* storage, const VPath& self, const VString& super);
  static VString OwnAncestorRefusal(const VPath& self, const VString& super, const VSupers& supers);
  static const VString MsgKindClash;
  // Why the class can not derive from super: one of its own members has the
  // name of a member super has or inherits, of another kind.
  static VString KindClashRefusal(VStorage* storage, const VEntity* cls, const VPath& self, const VString& super);
  static VString KindClashRefusal(const VEntity* cls, const VPath& self, const VString& super,
                                  const VSupers& supers);
  static const VString MsgNoOrigin;
  static const VString MsgNoSuper;
  static const VString MsgOriginKind;
  // Why the class does not load under super: one of its overrides finds no
  // member of its name there, or one of another kind. A member of a variant
  // of a super class counts, whatever the profile. The override's name goes
  // to `member`.
  static VString OriginRefusal(VStorage* storage, const VEntity* cls, const VPath& self, const VString& super,
                               const VSupers& supers, VString* member = nullptr);

  VMemberAdapter(VShell* shell, VEntity* entity, int readOnly);

  int LoadAttrList(VAttrList* list) override;
  VAttrItem* GetAttrItem(const VString& name) override;
  VAttrAdapter* GetAdapter(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  VString GetValueRefusal(const VString& name, const VString& value) override;
  // A super class one of whose members would change the kind of an own one.
  VString GetNewValueRefusal(const VString& name, const VString& value) override;
  int RestoreValue(const VString& name, VString* oldValue) override;
  int UndoChangeValue(const VString& name, const VString& oldValue) override;
  int OnChangeValue(const VString& name, int phase) override;
  int IsValueModified(const VString& name) override;
  VString GetComment(const VString& name) override;
  VShell* GetShell() override;
  bool HoldsCode() override;

  // The steps every stored text shares: the tag carries the text, its own
  // modification count counts the changes; a restore leaves the owner
  // modified.
  static int ChangeTag(VTag* tag, const VString& value, VString* oldValue);
  static int RestoreTag(VTag* owner, VTag* tag, VString* oldValue);

protected:
  // The row of one attribute tag; null when the tag gets none.
  virtual VAttrItem* GetAttrItem(VAttribute* attribute);

  VAttribute* FindAttribute(const VString& name) const;
  // The path of the class the adapter serves; empty for another member.
  VPath ClassPath() const;
  int RestoreTag(VTag* tag, VString* oldValue);
  static int IsTagModified(const VTag* tag);
  void TellChange(const VString& name, int isAttribute, int phase);

  VShell* shell;
  VEntity* entity;
  int32_t readOnly;
};

// A member adapter that also serves the member's own value, the value tag
// named "Default".
class VValueAdapter : public VMemberAdapter {
public:
  static const VString Default;

  VValueAdapter(VShell* shell, VEntity* entity, int readOnly) : VMemberAdapter(shell, entity, readOnly) {}

  int LoadAttrList(VAttrList* list) override;
  using VMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem(const VString& name) override;
  int ChangeValue(const VString& name, const VString& value, VString* oldValue) override;
  int RestoreValue(const VString& name, VString* oldValue) override;
  int OnChangeValue(const VString& name, int phase) override;
  int IsValueModified(const VString& name) override;

protected:
  // The row of the member's own value; none here.
  virtual VAttrItem* GetAttrItem();

  VValue* FindValue() const;
  // The value row under the given label.
  VAttrItem* ValueRow(const VString& label);
};

// The value of an enumeration or set item.
class VEnumeratorAdapter : public VValueAdapter {
public:
  VEnumeratorAdapter(VShell* shell, VEntity* entity) : VValueAdapter(shell, entity, 0) {}
  VString GetComment(const VString& name) override;

protected:
  using VValueAdapter::GetAttrItem;
  VAttrItem* GetAttrItem() override;
};

// The content of a profile's macro.
class VMacroAdapter : public VValueAdapter {
public:
  VMacroAdapter(VShell* shell, VEntity* entity) : VValueAdapter(shell, entity, 0) {}
  VString GetComment(const VString& name) override;

protected:
  using VValueAdapter::GetAttrItem;
  VAttrItem* GetAttrItem() override;
};

// The composer's annotations: note group, legend and arrow.
class VNoteAdapter : public VMemberAdapter {
public:
  VNoteAdapter(VShell* shell, VEntity* entity) : VMemberAdapter(shell, entity, 0) {}
  VAttrAdapter* GetAdapter(const VString& name) override;
  VString GetComment(const VString& name) override;

protected:
  using VMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem(VAttribute* attribute) override;
};

// The settings of a profile; the built-in ones are value rows.
class VProfileAdapter : public VMemberAdapter {
public:
  VProfileAdapter(VShell* shell, VEntity* entity) : VMemberAdapter(shell, entity, 0) {}
  VAttrAdapter* GetAdapter(const VString& name) override;

  // Whether the name is one of the built-in settings every profile has.
  static int IsBuiltInSetting(const VString& name);

protected:
  using VMemberAdapter::GetAttrItem;
  VAttrItem* GetAttrItem(VAttribute* attribute) override;
};

// The attribute enumeration of the shells that show languages, styles,
// units, profiles, macros, enumeration items and notes: chooses the adapter
// by the member's kind.
class VAttrsEnum : public VAttrsEnumIfc {
public:
  using VAttrsEnumIfc::GetAdapter;
  VAttrAdapter* GetAdapter(const VString& member) override;
  void OnChangeValue(const VString& member, const VAttrName& name, int* info) override;
  void OnRestoreValue(const VString& member, const VAttrName& name, int info) override;

  // The adapter a shell of these kinds gives the entity; null for others.
  static VAttrAdapter* NewAdapter(VShell* shell, VEntity* entity);

protected:
  ~VAttrsEnum() = default;
};
