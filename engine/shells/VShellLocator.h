#pragma once

#include "foundation/VException.h"
#include "foundation/VLocator.h"
#include "foundation/VString.h"
#include "model/VPath.h"

class VAttribute;
class VEntity;
class VLogic;
class VStorage;
class VValue;

// A model place as the editors show it: the editor's path, the member in it,
// the attribute and value rows and the text position. Each shell's Locate
// takes the part that concerns it.
class VShellLocator : public VLocator {
public:
  // The location names nothing in the model; carries its location text.
  class VInvalidLocation : public VException {
  public:
    explicit VInvalidLocation(const VString& location) : VException(location) {}
  };

  // Resolves a path or cursor locator through the storage.
  VShellLocator(const VLocator* locator, VStorage* storage);

  const VPath& GetPath() const { return path_; }
  const VString& GetMember() const { return member_; }
  const VString& GetAttr() const { return attr_; }
  const VString& GetSubAttr() const { return subAttr_; }
  const VStringCursor& GetCursor() const { return cursor_; }

protected:
  void Init(VAttribute* attribute, const VStringCursor& cursor);
  void Init(VEntity* entity);
  void Init(VEntity* entity, const VStringCursor& cursor);
  void Init(VLogic* logic, const VStringCursor& cursor);
  void Init(VValue* value, const VStringCursor& cursor);

private:
  // Member of the entity in its owner's editor.
  void SetMember(VEntity* entity, const VStringCursor* cursor);

  VPath path_;
  VString member_;
  VString attr_;
  VString subAttr_;
  VStringCursor cursor_;
};
