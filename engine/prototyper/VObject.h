#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "model/VEntity.h"
#include "model/VPathLocator.h"

class VValue;

// The names of the variables and properties whose values the objects of one
// class hold directly, in the order the objects hold them: an object finds
// such a member by its index here instead of searching its tags by name.
class VMemberNames {
public:
  explicit VMemberNames(std::vector<VString> names) : names_(std::move(names)) {}

  int GetCount() const { return static_cast<int>(names_.size()); }
  const VString& At(int index) const { return names_[static_cast<size_t>(index)]; }
  // The index of the name, or -1. Running code asks with the names of its
  // trees, the same texts again and again: the index found for a text is
  // kept with the text, whose buffer, shared, stays as it is.
  int IndexOf(const VString& name) const {
    VSeen& seen = seen_[(reinterpret_cast<uintptr_t>(name.Get()) >> 4) % kSeen];
    if (seen.text.Get() == name.Get() && seen.text.Length() == name.Length() && seen.text.Capacity())
      return seen.index;
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) {
        if (name.Capacity()) seen = VSeen{name, static_cast<int>(i)};
        return static_cast<int>(i);
      }
    return -1;
  }

private:
  struct VSeen {
    VString text;
    int index = 0;
  };
  static constexpr size_t kSeen = 16;

  std::vector<VString> names_;
  mutable VSeen seen_[kSeen];
};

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
  void NameByNumber(uint32_t number) { SetOwnName(NameOfNumber(number)); }
  static VString NameOfNumber(uint32_t number);
  // Forgets what running made of the object itself, name aside: its mark,
  // number, sweep, locator and flags are those of a new one.
  void Renew();
  // Drops the name of an object that is in no tree.
  void Unname() { SetOwnName(VString()); }
  // The value node ("Default") of the variable or property of that name that
  // the object holds itself, when the object knows its members by index;
  // null otherwise. The nodes go only with the object.
  VValue* GetMember(const VString& name) const {
    const int index = memberNames_ ? memberNames_->IndexOf(name) : -1;
    return index < 0 ? nullptr : members_[static_cast<size_t>(index)];
  }
  // The object's value nodes for the names, in their order.
  void SetMembers(std::shared_ptr<const VMemberNames> names, std::vector<VValue*> values) {
    memberNames_ = std::move(names);
    members_ = std::move(values);
  }
  const std::shared_ptr<const VMemberNames>& GetMemberNames() const { return memberNames_; }
  const std::vector<VValue*>& GetMemberValues() const { return members_; }
  // The cache lines the tags of the object's tree lie on: the collection
  // has them fetched before it walks them to keep the object for the next
  // of its class, all at once instead of one after the other. A hint only,
  // never read through.
  void NoteTags(std::vector<const void*> lines) { tags_ = std::move(lines); }
  // Three steps, each of which reads only what the one before fetched: the
  // object's record, the list of its tags, the tags.
  void FetchRecord() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&tags_);
  }
  void FetchTagList() const {
    for (size_t i = 0; i < tags_.size(); i += 64 / sizeof(const void*)) __builtin_prefetch(tags_.data() + i);
  }
  void FetchTags() const {
    for (const void* line : tags_) __builtin_prefetch(line);
  }
  // For a kept object that is soon made anew, the lines that making it and
  // writing its members touch, in three steps as above: its record, then
  // its first tag ("Class") and the list of its members' values, then the
  // values. Each step reads only what the one before fetched.
  void FetchRecordLines() const {
    __builtin_prefetch(this, 1);
    __builtin_prefetch(&mark_, 1);
    __builtin_prefetch(&location_, 1);
    __builtin_prefetch(&members_);
  }
  void FetchFirstAndMembers() const {
    __builtin_prefetch(VNode::GetFirst(), 1);
    if (!members_.empty()) __builtin_prefetch(members_.data());
  }
  void FetchMemberValues() const;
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

protected:
  // An object belongs to no project: nobody reads what changes in it.
  bool OnChanged() override { return true; }

private:
  uint32_t mark_ = 0;
  uint32_t number_ = 0;
  uint32_t sweep_ = 0;
  mutable std::unique_ptr<VPathLocator> locator_;
  VPath location_;
  VStringCursor position_;
  std::shared_ptr<const VMemberNames> memberNames_;
  std::vector<VValue*> members_;
  std::vector<const void*> tags_;
};

// The heap unit "_heap": its children are the running top-level objects.
// Like them it belongs to no project, so objects come and go unheard.
class VHeapUnit : public VUnitEntity {
public:
  explicit VHeapUnit(const VString& name) : VUnitEntity(name) {}

protected:
  bool OnChanged() override { return true; }
  void ChildLinked(VNode* node) override { VNamedNode::ChildLinked(node); }
  void ChildUnlinking(VNode* node) override { VNamedNode::ChildUnlinking(node); }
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
