/*
 * Stands in for a real project: a model holds declarations by path and running objects by number,
 * and two contexts show it to the verifier and to the machine. A test fills the model, then
 * invokes a method on a fiber; the machine context finds the method, parses and verifies its body
 * on first demand and hands over the tree. Values are read from and written to the objects in the
 * model, which both contexts refer to and which must outlive them. Requests such as posted signals
 * are noted for the test to check.
 */
#pragma once

// The small in-memory program the interpreter tests and benchmarks run on:
// no test framework here, so a benchmark can include it too.

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"
#include "model/VPathLocator.h"
#include "operators/Operators.h"
#include "prototyper/Prototyper.h"

// A small program: classes with members and method bodies, and running
// objects named "@" + eight hex digits of their id.
struct TestMember {
  VToken kind = tokNone;
  VString type;
  VString super;  // classes only
  // The two run in parallel: a type is read at the index of its name, so both need the same
  // length.
  std::vector<VString> parameterNames, parameterTypes;
  std::vector<VString> values;  // constants and enumeration items
  // One size for each index of an array member; empty for a plain one.
  std::vector<int> dimensions;
  VString body;
  // Kept apart from the text, so that a method with an empty body is still translated.
  int hasBody = 0;
  int autoCoded = 0;
};

// The maps own their keys as standard strings; lookups pass a view and need no such copy.
inline std::u16string Key(const VString& s) { return std::u16string(s.View()); }

struct TestObject {
  VPath cls;
  // Told apart from an object made later at the same place.
  uint64_t serial = 0;
  // Found by a view of the name, without a key string made for each lookup.
  std::map<std::u16string, VString, std::less<>> values;
  // A name not met before gets an empty value. The reference stays good while other names are
  // added, because a map does not move its nodes.
  VString& At(const VString& name) {
    auto it = values.find(name.View());
    return it != values.end() ? it->second : values.emplace(Key(name), VString()).first->second;
  }
};

// A move keeps the nodes of the map, which a context may point into.
static_assert(std::is_nothrow_move_constructible_v<TestObject>);

class TestModel {
 public:
  std::map<std::u16string, TestMember, std::less<>> members;
  // The number in an object's name is its position here plus one. Growth moves the objects, so a
  // pointer to one holds until the next NewObject, whereas pointers to its values survive.
  std::vector<TestObject> objects;
  uint64_t serials = 0;

  // Adding a path again replaces the kind and type but leaves the super, body and the other fields
  // as they were.
  TestMember& Add(const VString& path, VToken kind, const VString& type = VString()) {
    TestMember& m = members[Key(path)];
    m.kind = kind;
    m.type = type;
    return m;
  }
  // A method, slot or accessor with its body text.
  TestMember& Method(const VString& path, const VString& body, const VString& type = VString(),
                     std::vector<VString> names = {}, std::vector<VString> types = {}, VToken kind = tokMethod) {
    TestMember& m = Add(path, kind, type);
    m.body = body;
    m.hasBody = 1;
    m.parameterNames = std::move(names);
    m.parameterTypes = std::move(types);
    return m;
  }
  const TestMember* At(const VString& path) const {
    auto it = members.find(path.View());
    return it == members.end() ? nullptr : &it->second;
  }
  VPath NewObject(const VPath& cls) {
    objects.push_back(TestObject{cls, ++serials, {}});
    // The size is taken after the insertion, so the first object is @00000001 and no object gets
    // number 0.
    return VPath(VString(u"@") + VString::Hex(static_cast<unsigned int>(objects.size()), 8));
  }
  // Null for a path that names no object.
  TestObject* Object(const VString& path) {
    // Exactly eight upper-case hex digits are accepted, which fit an unsigned int without
    // overflow. @0000000A gives 10 and so objects[9]; @00000000, a lower-case digit or a longer
    // path such as that of a member gives null.
    if (path.Length() != 9 || path[0] != u'@') return nullptr;
    unsigned int id = 0;
    for (int i = 1; i < 9; ++i) {
      char16_t c = path[i];
      int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (digit < 0) return nullptr;
      id = id * 16 + static_cast<unsigned int>(digit);
    }
    return id >= 1 && id <= objects.size() ? &objects[id - 1] : nullptr;
  }
};

// The model as the verifier sees it.
class TestVerifierContext : public VVerifier::VContext {
 public:
  explicit TestVerifierContext(TestModel& model) : model_(model) {}

  // The empty path is a valid scope, the outermost one. It returns tokNone just like an unknown
  // path, so the token alone does not tell the two apart.
  VToken SetScope(const VPath& path) override {
    const TestMember* m = model_.At(path);
    valid_ = m != nullptr || path.Length() == 0;
    current_ = path;
    return m ? m->kind : tokNone;
  }
  // Moves outwards: an absolute path goes to its main scope, any other straight to the empty
  // scope.
  VToken DescendScope() override {
    VPath up = current_;
    if (!up.IsAbsolute()) return SetScope(VPath());
    return SetScope(up.GetMainScope());
  }
  VToken FindSuper() override {
    const TestMember* m = Current();
    if (!m || m->super.Length() == 0) {
      valid_ = false;
      return tokNone;
    }
    return SetScope(VPath(m->super));
  }
  // Looks in the current scope, then up the chain of super classes, and leaves the cursor on the
  // member found. From Core::View the name Owner is tried as Core::View.Owner, then as
  // Core::Root.Owner if Root is the super; below a unit the separator is :: instead. A failure
  // makes the cursor invalid, so later queries answer with empty values until SetScope finds a
  // place again.
  VToken Find(const VString& name) override {
    for (VString scope = current_; valid_;) {
      const TestMember* owner = model_.At(scope);
      VString path = scope.Length() == 0               ? name
                     : owner && owner->kind == tokUnit ? scope + VString(u"::") + name
                                                       : scope + VString(u".") + name;
      if (const TestMember* m = model_.At(path)) {
        current_ = path;
        return m->kind;
      }
      // Only a class has a super to go on with. The chain must end in a class without one, since
      // nothing else stops an unsuccessful search.
      if (!owner || owner->kind != tokClass || owner->super.Length() == 0) break;
      scope = owner->super;
    }
    valid_ = false;
    return tokNone;
  }
  VString GetType() override { return Current() ? Current()->type : VString(); }
  int NoOfDimensions() override { return Current() ? static_cast<int>(Current()->dimensions.size()) : 0; }
  VIndexVector GetDimensions() override {
    VIndexVector v(NoOfDimensions());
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
  int IsPrototyper() override { return 1; }
  VStringVector GetConstValues() override { return Current() ? Vector(Current()->values) : VStringVector(); }
  VToken GetToken() override { return Current() ? Current()->kind : tokNone; }
  VPath GetScope() override { return valid_ ? VPath(current_) : VPath(); }
  void Reset() override { valid_ = false; }
  // Looks the item up directly and leaves the cursor where it is.
  VString GetEnumValue(const VPath& enumeration, const VString& item) override {
    const TestMember* m = model_.At(enumeration + VString(u".") + item);
    return m && !m->values.empty() ? m->values[0] : VString();
  }
  int IsClass(const VPath& path) override {
    const TestMember* m = model_.At(path);
    return m && m->kind == tokClass;
  }
  VString GetZero(const VString& type) override {
    if (type == VString(u"bool")) return u"false";
    // Values are kept as literals, so an empty string is two quote characters and not an empty
    // text.
    if (type == VString(u"string")) return u"\"\"";
    return u"0";
  }

 private:
  const TestMember* Current() const { return valid_ ? model_.At(current_) : nullptr; }

  TestModel& model_;
  // The place the queries refer to. It keeps its old path after a failed search, so it counts only
  // while valid_ is set.
  VString current_;
  bool valid_ = false;
};

// The running program as the interpreter sees it: trees are translated on
// first demand, and the calls of interest are recorded.
class TestMachineContext : public VMachine::VContext {
 public:
  TestMachineContext(TestModel& model, VOperators& operators) : model_(model), operators_(operators) {}

  std::vector<std::string> calls;            // methods found, in order
  std::vector<std::string> constStrings;     // CollectConstString
  std::vector<std::string> created;          // NewObject: class and location
  VLogSink translationLog;

  VPath FindMethod(const VPath&, const VString& name, const VPath& scope, int super, int) override {
    // Noted before the search, so a name that is not found is recorded too.
    calls.push_back(name.ToUtf8());
    VString cls = scope;
    // A super call starts one class above the scope. The object plays no part: the caller's scope
    // decides where the search begins.
    if (super) cls = model_.At(cls) ? model_.At(cls)->super : VString();
    for (; cls.Length() > 0; cls = model_.At(cls) ? model_.At(cls)->super : VString()) {
      VPath path = cls + VString(u".") + name;
      if (model_.At(path)) return path;
    }
    return VPath();
  }
  VPath GetClassOf(const VPath& object) override {
    TestObject* o = model_.Object(object);
    return o ? o->cls : VPath();
  }
  VPath GetSuperClassOf(const VPath& cls) override {
    const TestMember* m = model_.At(cls);
    return m ? VPath(m->super) : VPath();
  }
  VPath GetMainScopeOf(const VPath& path) override {
    // The first point ends the main scope: Core::View.OnGetWidth gives Core::View, and a path
    // without a point is its own main scope.
    int point = path.Find(u'.');
    return point < 0 ? path : VPath(path.Left(point));
  }
  const VString& GetValue(const VString& object, const VString&, const VString& name) override {
    VString* value = Member(object, name);
    static const VString none;
    // The result is a reference, so a missing object needs a lasting empty text to refer to. A
    // missing member of an existing object is made on the spot and also reads as empty.
    return value ? *value : none;
  }
  VString* LocateValue(const VString& object, const VString&, const VString& name) override {
    // Without an epoch the caller gets no pointer to keep and has to go through GetValue and
    // SetValue.
    return cacheEpoch ? Member(object, name) : nullptr;
  }
  const VString& GetValue(const VString& object, const VString& scope, const VString& name,
                          const VStringVector& indices) override {
    // An array element is stored as a member of its own, with the indices in brackets as part of
    // its name. The joined name is temporary, but the reference returned points into the object.
    // Reading checks no bounds, unlike the indexed SetValue.
    return GetValue(object, scope, name + VString(u"[") + indices.CommaList(1) + VString(u"]"));
  }
  int SetValue(const VString& object, const VString&, const VString& name, const VString& value) override {
    VString* stored = Member(object, name);
    if (stored) *stored = value;
    return stored != nullptr;
  }
  VStatement* GetSyntaxTree(const VPath& method) override {
    auto found = trees_.find(method.View());
    // A stored null is an answer as well: a method without a body, or one that failed to
    // translate, is not tried again. A body changed after the first demand therefore has no effect
    // in this context.
    if (found != trees_.end()) return found->second.get();
    const TestMember* m = model_.At(method);
    std::unique_ptr<VStatement> verified;
    if (m && m->hasBody) {
      VMemoryStream stream;
      stream.WriteString(m->body);
      stream.SetPosition(0);
      VParser parser(&translationLog);
      std::unique_ptr<VStatement> parsed(parser.Pass(&stream, method, m->autoCoded));
      if (parsed) {
        TestVerifierContext verifierContext(model_);
        VVerifier verifier(&verifierContext, &operators_, &translationLog);
        int compliance = 0;
        // The verifier's result is what is kept; the parsed tree is freed at the end of this
        // block.
        verified.reset(verifier.Pass(parsed.get(), method, method.GetMainScope(), 0, compliance));
      }
    }
    VStatement* tree = verified.get();
    // The map owns the tree, so the plain pointer returned is good as long as the context lives.
    trees_[Key(method)] = std::move(verified);
    return tree;
  }
  VStringVector& GetParameterList(const VPath& method) override {
    VStringVector& list = parameters_[Key(method)];
    const TestMember* m = model_.At(method);
    int count = m ? static_cast<int>(m->parameterNames.size()) : 0;
    // Names and types alternate: parameters x of int32 and y of string give x, int32, y, string.
    // The list is refilled on each call, while the reference to it stays the same.
    list.SetSize(2 * count);
    for (int i = 0; i < count; ++i) {
      list.Set(2 * i, m->parameterNames[i]);
      list.Set(2 * i + 1, m->parameterTypes[i]);
    }
    return list;
  }
  VPath NewObject(const VPath& cls, const VPath& location, const VStringCursor&) override {
    // The location is just noted and the arguments are ignored; the new object starts without
    // values.
    created.push_back((cls + VString(u" in ") + location).ToUtf8());
    return model_.NewObject(cls);
  }
  VString GetConstant(const VPath& constant) override {
    const TestMember* m = model_.At(constant);
    return m && !m->values.empty() ? m->values[0] : VString();
  }
  VString GetEnumValue(const VString& enumeration, const VString& literal) override {
    const TestMember* m = model_.At(enumeration + VString(u".") + literal);
    return m && m->kind == tokEnumItem ? m->values[0] : VString();
  }
  VString GetEnumLiteral(const VString& enumeration, const VString& number) override {
    lookedUp.push_back(number.ToUtf8());
    for (auto& [path, m] : model_.members)
      if (m.kind == tokEnumItem && !m.values.empty() && m.values[0] == number &&
          VString(path.c_str()).StartsWith(enumeration + VString(u".")))
        return VPath(VString(path.c_str())).GetLastScope();
    return VString();
  }
  int SetValue(const VString& object, const VString& scope, const VString& name, const VStringVector& indices,
               const VString& value) override {
    TestObject* o = model_.Object(object);
    // The array must be declared in the object's own class; supers are not searched.
    const TestMember* m = o ? model_.At(o->cls + VString(u".") + name) : nullptr;
    if (!m || static_cast<int>(m->dimensions.size()) != indices.GetSize()) return 0;
    for (int i = 0; i < indices.GetSize(); ++i)
      if (indices.Get(i).ToUInt(~0u) >= static_cast<unsigned int>(m->dimensions[i])) return 0;
    return SetValue(object, scope, name + VString(u"[") + indices.CommaList(1) + VString(u"]"), value);
  }
  int PostSignal(const VPath& slot, const VString& sender, int idle) override {
    // The slot is not run. The caller gets postResult, which a test can set to play a refused
    // signal.
    posted.push_back(slot.ToUtf8() + " " + sender.ToUtf8() + " " + std::to_string(idle));
    return postResult;
  }
  VStringVector GetStyles() override { return styles; }
  void SetStyles(const VStringVector& list) override { styles = list; }
  void CollectConstString(const VString& text) override { constStrings.push_back(text.ToUtf8()); }
  VString GetZero(const VString&) const override { return u"0"; }
  uint64_t GetCacheEpoch() const override { return cacheEpoch; }

  std::vector<std::string> lookedUp;  // numbers asked of GetEnumLiteral
  std::vector<std::string> posted;    // PostSignal: slot, sender and idle flag
  int postResult = 1;
  VStringVector styles;
  // 0: call sites look every call up; otherwise they keep what they found
  // while it stays the same.
  uint64_t cacheEpoch = 0;

 private:
  TestModel& model_;
  VOperators& operators_;
  std::map<std::u16string, std::unique_ptr<VStatement>, std::less<>> trees_;
  std::map<std::u16string, VStringVector> parameters_;

  // The value of the object's member, made on first demand; null when no
  // object has the path. While the epoch holds, a member met lately is found
  // again by the buffers of its texts (kept alive here) without a search.
  struct Recent {
    VString object, name;
    uint64_t epoch = 0, serial = 0;
    // The position is kept, not a pointer to the object, because growth of the vector moves the
    // objects. The value pointer can stay, since a move keeps the map nodes.
    size_t index = 0;
    VString* value = nullptr;
  };
  // One entry for each slot; a pair that falls on an occupied slot replaces what was there, which
  // costs a search later but never gives a wrong value.
  Recent recent_[16];
  VString* Member(const VString& object, const VString& name) {
    Recent* r = nullptr;
    if (cacheEpoch && object.Capacity() && name.Capacity()) {
      // Heap buffers usually start at multiples of 16, so the low four bits hardly differ. Without
      // the shifts most pairs would share one slot.
      r = &recent_[(reinterpret_cast<uintptr_t>(object.Get()) >> 4 ^ reinterpret_cast<uintptr_t>(name.Get()) >> 4) %
                   16];
      // Comparing addresses is enough because the entry holds the texts, so their buffers cannot
      // be freed and reused for others. The lengths must agree too. The index is checked before
      // the serial is read, and the serial tells whether the same object is still at that
      // position.
      if (r->value && r->epoch == cacheEpoch && r->object.Get() == object.Get() && r->name.Get() == name.Get() &&
          r->object.Length() == object.Length() && r->name.Length() == name.Length() &&
          r->index < model_.objects.size() && model_.objects[r->index].serial == r->serial)
        return r->value;
    }
    TestObject* o = model_.Object(object);
    if (!o) return nullptr;
    VString* value = &o->At(name);
    // An empty epoch or a text without capacity left r null, and then nothing is kept.
    if (r) *r = Recent{object, name, cacheEpoch, o->serial, static_cast<size_t>(o - model_.objects.data()), value};
    return value;
  }
};

// The run-time items of a sink: message and position.
struct LoggedItem {
  std::string text;
  // Line and column stay -1, and the path empty, for a message without a cursor position.
  int line = -1;
  int column = -1;
  std::string path;
};

inline std::vector<LoggedItem> Items(const VLogSink& log, int list) {
  std::vector<LoggedItem> items;
  for (int i = 0; i < log.GetCount(list); ++i) {
    LoggedItem item;
    item.text = log.At(i, list)->GetMsg().ToUtf8();
    // The cast gives null for another kind of locator or none, and the defaults then remain.
    if (auto* locator = dynamic_cast<VCursorLocator*>(log.At(i, list)->GetLocator())) {
      item.line = locator->GetCursor().GetLine();
      item.column = locator->GetCursor().GetColumn();
      item.path = locator->GetPath().ToUtf8();
    }
    items.push_back(item);
  }
  return items;
}

// An outermost call as a task on the fiber, as the studio runs it; the result
// is "(not run)" when the task did not finish.
inline VString InvokeOnFiber(VFiber& fiber, VMachine& machine, const VPath& object, const VString& name,
                             const VPath& scope, const VStringVector& arguments, int* done = nullptr) {
  // The fiber takes a plain function and two pointers, so the lambda can capture nothing.
  // Everything travels through this record, which borrows the arguments by address and brings the
  // result back.
  struct Task {
    VMachine* machine;
    const VPath* object;
    const VString* name;
    const VPath* scope;
    const VStringVector* arguments;
    VString result;
  } task{&machine, &object, &name, &scope, &arguments, VString(u"(not run)")};
  int finished = fiber.Schedule(
      [](void* first, void*) {
        auto* t = static_cast<Task*>(first);
        t->result = t->machine->Invoke(*t->object, *t->name, *t->scope, *t->arguments, 0, 0);
      },
      &task, nullptr);
  // Callers that need to tell an unfinished task from a method's own result pass done; others may
  // leave it null.
  if (done) *done = finished;
  return task.result;
}
