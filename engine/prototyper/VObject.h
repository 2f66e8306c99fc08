#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "model/VEntity.h"
#include "model/VPathLocator.h"

// A running object of the prototyper: a tree below the heap unit "_heap" with
// "Class", "_memory", copies of the class's variables, properties and arrays,
// embedded objects and, later, variant scopes.
class VObject : public VEntity {
  V_TAG_POOL(VObject);

  // Set in the second flag word while an auto object initialises itself.
  static constexpr uint32_t InProgress = 0x1;

  explicit VObject(const VString& name) : VEntity(name, IdOBJE) {}
  ~VObject() override;

  VTag* Clone() const override;

  uint32_t GetMark() const { return mark_; }
  void SetMark(uint32_t mark) { mark_ = mark; }
  uint32_t GetNumber() const { return number_; }
  void SetNumber(uint32_t number) { number_ = number; }
  // Names an object that is in no tree yet "@" and the number as 8 upper-case
  // hexadecimal digits. No other object is given that name, so it is held
  // apart from the shared names that member and attribute names repeat.
  void NameByNumber(uint32_t number);
  // Forgets what running made of the object itself, name aside: its mark,
  // number, sweep, locator and flags are those of a new one.
  void Renew();
  // Drops the name of an object that is in no tree.
  void Unname() { SetOwnName(VString()); }
  // The last sweep of the heap that took the object in hand.
  uint32_t GetSweep() const { return sweep_; }
  void SetSweep(uint32_t sweep) { sweep_ = sweep; }
  // Made when first asked from the source position the object was made at.
  VPathLocator* GetLocator() const {
    if (!locator_ && location_.Length()) locator_.reset(new VCursorLocator(location_, position_));
    return locator_.get();
  }
  // Takes the locator; a previous one, or a source position, goes.
  void SetLocator(VPathLocator* locator) {
    locator_.reset(locator);
    location_ = VPath();
  }
  // The source position of the code that made the object: objects are made
  // by the thousand, their locators are asked for by the debugger only.
  void SetSource(const VPath& location, const VStringCursor& position) {
    locator_.reset();
    location_ = location;
    position_ = position;
  }

  static VObject* FindNext(const VTag* owner, const VTag* child) { return FindNextOf<VObject>(owner, child); }
  // The node as an object, or null: the heap's walks ask this of every child.
  static VObject* Of(VNode* node) {
    return node && typeid(*node) == typeid(VObject) ? static_cast<VObject*>(node) : nullptr;
  }

private:
  uint32_t mark_ = 0;
  uint32_t number_ = 0;
  uint32_t sweep_ = 0;
  mutable std::unique_ptr<VPathLocator> locator_;
  VPath location_;
  VStringCursor position_;
};

// The members of the class variant that applies to one class level of an
// object, named "[" + class path + "]" inside the object.
class VVariantScope : public VTag {
  V_TAG_POOL(VVariantScope);

  VVariantScope(const VString& baseClass, const VString& currentClass)
      : VTag(BuildScopeName(baseClass)), baseClass_(baseClass), currentClass_(currentClass) {}

  VTag* Clone() const override { return new VVariantScope(baseClass_, currentClass_); }

  const VString& GetBaseClass() const { return baseClass_; }
  const VString& GetCurrentClass() const { return currentClass_; }
  void SetCurrentClass(const VString& cls) { currentClass_ = cls; }

  static VString BuildScopeName(const VString& cls) { return VString(u"[") + cls + u"]"; }
  static VVariantScope* FindNext(const VTag* owner, const VTag* child) {
    return FindNextOf<VVariantScope>(owner, child);
  }

private:
  VString baseClass_;
  VString currentClass_;
};
