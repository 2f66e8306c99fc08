/*
 * Stands in for the program model that the verifier asks about names, types and constants.
 * Entities lie in one flat map keyed by full path, and a cursor made of `current_` and `valid_`
 * points at one of them. `SetScope`, `DescendScope`, `FindSuper` and `Find` move the cursor, and
 * getters such as `GetType` then describe the entity under it, giving empty results when it points
 * nowhere. `GetEnumValue`, `GetSetValue` and `IsClass` take a path of their own and leave the
 * cursor alone. `FillModel` sets up the shared sample, which a test may alter before it verifies.
 */
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "frontend/VVerifier.h"

// A small model behind the verifier's context: entities by path with their
// kind and the few facts the verifier asks about.
struct ModelEntity {
  VToken kind = tokNone;
  VString type;
  VString super;        // classes: the super class; class variants: the class they modify
  VString variantName;  // members defined by a class variant
  std::vector<int> dimensions;
  std::vector<VString> parameterNames, parameterTypes;
  std::vector<VString> values;  // constants: one per variant; items: the value
  int multiVariant = 0;
  int native = 0;
};

class VerifierContext : public VVerifier::VContext {
 public:
  std::map<std::u16string, ModelEntity> entities;
  std::set<std::u16string> unsafe;  // "class path|member" not safe in a destructor
  VString platform;
  int prototyper = 0;
  int failInGetType = 0;  // simulates an exhausted heap inside the model

  static std::u16string Key(const VString& s) { return std::u16string(s.View()); }

  // A path that is already present keeps its entry: kind and type are overwritten, the other
  // fields stay. The reference stays valid while more entities are added, as a std::map does not
  // move its nodes.
  ModelEntity& Add(const VString& path, VToken kind, const VString& type = VString()) {
    ModelEntity& e = entities[Key(path)];
    e.kind = kind;
    e.type = type;
    return e;
  }
  const ModelEntity* At(const VString& path) const {
    auto it = entities.find(Key(path));
    return it == entities.end() ? nullptr : &it->second;
  }
  const ModelEntity* Current() const { return valid_ ? At(current_) : nullptr; }

  VToken SetScope(const VPath& path) override {
    const ModelEntity* e = At(path);
    // The empty path is the global scope and valid, though it has no entity and so also returns
    // tokNone. An unknown path is still stored but marked invalid.
    valid_ = e != nullptr || path.Length() == 0;
    current_ = path;
    return e ? e->kind : tokNone;
  }
  // Moves outward despite the name, by cutting at the last `.` or `::`: from `Core::View.Draw` to
  // `Core::View`, then `Core`, then the global scope. For `::` the cut is found at the second
  // colon, hence the extra step back when taking the left part.
  VToken DescendScope() override {
    int cut = -1;
    for (int i = current_.Length() - 1; i >= 0 && cut < 0; --i)
      if (current_[i] == u'.' || (current_[i] == u':' && i > 0 && current_[i - 1] == u':')) cut = i;
    if (cut < 0) return SetScope(VPath());
    return SetScope(VPath(current_.Left(current_[cut] == u':' ? cut - 1 : cut)));
  }
  VToken FindSuper() override {
    const ModelEntity* e = Current();
    if (!e || e->super.Length() == 0) {
      valid_ = false;
      return tokNone;
    }
    return SetScope(VPath(e->super));
  }
  // Looks in the current scope, then along the super classes: `Caption` from `Core::Button` misses
  // there and is found as `Core::View.Caption`, where the cursor ends up. Members of a unit are
  // joined with `::`, others with `.`. The chain of super classes must not be circular, as nothing
  // else ends the loop.
  VToken Find(const VString& name) override {
    for (VString scope = current_; valid_;) {
      const ModelEntity* owner = At(scope);
      VString path = scope.Length() == 0               ? name
                     : owner && owner->kind == tokUnit ? scope + VString(u"::") + name
                                                       : scope + VString(u".") + name;
      if (const ModelEntity* e = At(path)) {
        current_ = path;
        return e->kind;
      }
      if (!owner || (owner->kind != tokClass && owner->kind != tokClassVariant) || owner->super.Length() == 0) break;
      scope = owner->super;
    }
    // `current_` still names the scope where the search began, so `DescendScope` can go on outward
    // from there after a miss.
    valid_ = false;
    return tokNone;
  }
  VString GetVariantName() override { return Current() ? Current()->variantName : VString(); }
  VString GetType() override {
    if (failInGetType) throw std::bad_alloc();
    return Current() ? Current()->type : VString();
  }
  int NoOfDimensions() override { return Current() ? static_cast<int>(Current()->dimensions.size()) : 0; }
  VIndexVector GetDimensions() override {
    VIndexVector v(Current() ? static_cast<int>(Current()->dimensions.size()) : 0);
    for (int i = 0; i < v.GetSize(); ++i) v.Set(i, Current()->dimensions[i]);
    return v;
  }
  static VStringVector Vector(const std::vector<VString>& items) {
    VStringVector v(static_cast<int>(items.size()));
    for (int i = 0; i < v.GetSize(); ++i) v.Set(i, items[i]);
    return v;
  }
  VStringVector GetParameterNames() override { return Current() ? Vector(Current()->parameterNames) : VStringVector(); }
  VStringVector GetParameterTypes() override { return Current() ? Vector(Current()->parameterTypes) : VStringVector(); }
  int IsNative() override { return Current() ? Current()->native : 0; }
  int IsPrototyper() override { return prototyper; }
  VStringVector GetConstValues() override { return Current() ? Vector(Current()->values) : VStringVector(); }
  int IsMultiVariant() override { return Current() ? Current()->multiVariant : 0; }
  VToken GetToken() override { return Current() ? Current()->kind : tokNone; }
  VPath GetScope() override { return valid_ ? VPath(current_) : VPath(); }
  void Reset() override { valid_ = false; }
  VString GetEnumValue(const VPath& enumeration, const VString& item) override {
    const ModelEntity* e = At(enumeration + VString(u".") + item);
    return e && !e->values.empty() ? e->values[0] : VString();
  }
  VString GetSetValue(const VPath& set, const VString& items) override {
    uint32_t value = 0;
    // Drops the brackets around the list, then ORs the items: `[A,B]` in `Core::Flags` gives 1 | 2
    // = 3. An unknown item makes the whole result empty.
    VString list = items.Middle(1, items.Length() - 2);
    for (int start = 0; start <= list.Length();) {
      int comma = list.Find(u',', start);
      if (comma < 0) comma = list.Length();
      const ModelEntity* e = At(set + VString(u".") + list.Middle(start, comma - start));
      if (!e || e->values.empty()) return VString();
      value |= e->values[0].ToUInt(0);
      start = comma + 1;
    }
    return VString::Int(value);
  }
  int IsClass(const VPath& path) override {
    const ModelEntity* e = At(path);
    return e && e->kind == tokClass;
  }
  int IsDestructorComplient(const VPath& classPath, const VString& member) override {
    // Members count as fit for a destructor unless a test lists them in `unsafe`.
    return unsafe.count(Key(classPath + VString(u"|") + member)) == 0;
  }
  VString GetZero(const VString& type) override {
    if (type == VString(u"bool")) return u"false";
    // Values are in source form, so an empty string is its two quote characters.
    if (type == VString(u"string")) return u"\"\"";
    if (type == VString(u"float")) return u"0.0";
    return u"0";
  }
  VString GetPlatform() override { return platform; }

 private:
  VString current_;
  bool valid_ = false;
};

// The sample model the verifier tests share.
inline void FillModel(VerifierContext& c) {
  c.Add(u"Core", tokUnit);
  c.Add(u"Core::Root", tokClass, u"Core::Root");
  c.Add(u"Core::View", tokClass, u"Core::View").super = u"Core::Root";
  c.Add(u"Core::Button", tokClass, u"Core::Button").super = u"Core::View";
  c.Add(u"Core::Other", tokClass, u"Core::Other");
  c.Add(u"Core::View.Caption", tokProperty, u"string");
  c.Add(u"Core::View.Owner", tokProperty, u"Core::View");
  c.Add(u"Core::View.Count", tokVariable, u"int32");
  c.Add(u"Core::View.Parent", tokVariable, u"Core::View");
  c.Add(u"Core::View.Changed", tokSlot);
  c.Add(u"Core::View.Items", tokArray, u"int32").dimensions = {4};
  // Shares its name with the language `German` added below, so the bare name can mean either.
  c.Add(u"Core::View.German", tokVariable, u"int32");
  ModelEntity& foo = c.Add(u"Core::View.Foo", tokMethod, u"int32");
  foo.parameterNames = {u"aX", u"aY"};
  foo.parameterTypes = {u"int32", u"int8"};
  ModelEntity& draw = c.Add(u"Core::View.Draw", tokMethod);
  draw.parameterNames = {u"aText", u"aFlag"};
  draw.parameterTypes = {u"string", u"bool"};
  c.Add(u"Core::View.Run", tokMethod);
  c.Add(u"Core::View.Text", tokMethod, u"string");
  c.Add(u"Core::View.Init", tokMethod);
  c.Add(u"Core::View.ReInit", tokMethod);
  c.Add(u"Core::View.Done", tokMethod);
  c.Add(u"Core::View.Level", tokProperty, u"int32");
  c.Add(u"Core::View.OnGetCaption", tokOnGet, u"string");
  c.Add(u"Core::View.OnSetCaption", tokOnSet).parameterNames = {u"value"};
  c.entities[u"Core::View.OnSetCaption"].parameterTypes = {u"string"};
  // `Update` is in Root and Button but not in View, so a lookup from View climbs to Root's and one
  // from Button stops at its own.
  c.Add(u"Core::Root.Update", tokMethod, u"bool");
  c.Add(u"Core::Button.Update", tokMethod, u"bool");
  c.Add(u"Core::Color", tokEnum, u"Core::Color");
  c.Add(u"Core::Color.Red", tokEnumItem).values = {u"0"};
  c.Add(u"Core::Color.Green", tokEnumItem).values = {u"1"};
  c.Add(u"Core::Color.Big", tokEnumItem).values = {u"1000"};
  c.Add(u"Core::Align", tokEnum, u"Core::Align");
  c.Add(u"Core::Align.Left", tokEnumItem).values = {u"4"};
  c.Add(u"Core::Flags", tokSet, u"Core::Flags");
  c.Add(u"Core::Flags.A", tokSetItem).values = {u"1"};
  c.Add(u"Core::Flags.B", tokSetItem).values = {u"2"};
  c.Add(u"Core::Max", tokConstant, u"int32").values = {u"5"};
  c.Add(u"Core::Title", tokConstant, u"string").values = {u"\"Hi\""};
  ModelEntity& size = c.Add(u"Core::Size", tokConstant, u"int32");
  // One value for each variant; `multiVariant` has to be set along with them, as it is not derived
  // from their count.
  size.values = {u"5", u"6"};
  size.multiVariant = 1;
  c.Add(u"German", tokLanguage);
  c.Add(u"Default", tokLanguage);
  c.Add(u"Dark", tokStyle);
}
