// The object heap of the prototyper and the constructor, destructor and
// re-constructor chains that creation and disposal run.
#include <algorithm>
#include <iterator>
#include <memory>
#include <typeinfo>

#include "build/EnvFlags.h"
#include "frontend/VStatement.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"
#include "prototyper/VClassLayout.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

const VString VPrototyper::MsgNoClass(
    u"Can not create a new object. The required objects class '%0' does not exist or the class is invalid.");
const VString VPrototyper::MsgInitFailed(
    u"Can not initialize a new object. The constructor of the class '%0' is failed.");
const VString VPrototyper::MsgRootCreated(
    u"Trying to create a new object of class '%0', which descends from the 'Core::Root' class. 'Core::Root' objects "
    u"have a special function to represent the entire application (so-called 'root objects'). They are instantiated "
    u"automatically at the initialization time of the application. Doing this at the runtime of the application is "
    u"not intended. Possibly, when adding the class '%0' to your project you have mixed up the templates for the "
    u"ordinary 'Component' with the for the 'Application' component'?");
const VString VPrototyper::MsgRootEmbedded(
    u"Trying to embed an object '%0' of class '%1', which descends from the 'Core::Root' class. 'Core::Root' objects "
    u"have a special function to represent the entire application (so-called 'root objects'). They are instantiated "
    u"automatically at the initialization time of the application. Possibly, when adding the class '%1' to your "
    u"project you have mixed up the templates for the ordinary 'Component' with the for the 'Application' "
    u"component'?");
const VString VPrototyper::MsgEmbedRecursion(
    u"Can not create a new object of the class '%0' and insert it into the object of class '%1'. The class '%0' is "
    u"derived from '%1', so this would cause an endless recursion dependency.");
const VString VPrototyper::MsgAutoObjectRecursion(
    u"Endless recursion detected in the initialization of the auto object '%0'. As long as an auto object is "
    u"performing its initialization, no recursive accesses to this object are possible.");
const VString VPrototyper::MsgAutoObjectFailed(
    u"Can not create a new auto object. The initialization of the object '%0' is failed.");
const VString VPrototyper::MsgMissingMemberClass(
    u"The class '%1' of the embedded object '%0' does not exist or is invalid. The object is left out of the new "
    u"instance.");

namespace {
const VString kRootClass(u"Core::Root");
const VString kNull(u"null");
const VString kHeapName(u"_heap");

int ToInt(const VString& text) { return static_cast<int>(text.ToUInt(0)); }

VString Attribute(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, VString()).Trim(); }

int IsValueMember(const VEntity* entity) {
  const int id = entity->GetEntityID();
  return id == IdVARI || id == IdPROP || id == IdARRA;
}

// A text that a kept record may hold: one that refers to a buffer it does
// not own is copied.
VString Kept(const VString& text) {
  return text.Capacity() || !text.Length() ? text : VString(text.Get(), text.Get() + text.Length());
}

// Objects of more tags than this have their tags fetched ahead.
constexpr int kFetchedNodes = 16;

// The bytes a tag of the object takes; a kind met rarely counts as the
// largest of the common ones.
size_t TagSize(const VTag* tag) {
  const std::type_info& type = typeid(*tag);
  if (type == typeid(VAttribute)) return sizeof(VAttribute);
  if (type == typeid(VValue)) return sizeof(VValue);
  if (type == typeid(VEntity)) return sizeof(VEntity);
  if (type == typeid(VObject)) return sizeof(VObject);
  return std::max({sizeof(VAttribute), sizeof(VValue), sizeof(VEntity), sizeof(VTypedAttribute)});
}

// The cache lines that size bytes from at lie on.
void AddLines(const void* at, size_t size, std::vector<const void*>& lines) {
  constexpr uintptr_t kLine = 64;
  const auto start = reinterpret_cast<uintptr_t>(at);
  for (uintptr_t line = start & ~(kLine - 1); line < start + size; line += kLine)
    lines.push_back(reinterpret_cast<const void*>(line));
}

// The cache lines the tags of the tree lie on: the collection fetches them
// ahead of its walk.
void CollectTags(const VTag* tag, std::vector<const void*>& lines) {
  AddLines(tag, TagSize(tag), lines);
  for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) CollectTags(child, lines);
}

void NoteLines(VObject* object, std::vector<const void*> lines) {
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  lines.shrink_to_fit();
  object->NoteTags(std::move(lines));
}

int CountNodes(const VTag* tag) {
  int count = 1;
  for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) count += CountNodes(child);
  return count;
}

// Puts the children in the order of the prototype's, as look-ups move the
// ones they find to the front; 0 when the names are not the same.
int Reorder(VTag* tag, const VTag* prototype) {
  for (const VTag* model = prototype->GetFirst(); model; model = model->GetNext()) {
    VTag* child = tag->Find(model->GetName());
    if (!child) return 0;
    tag->ReorderLast(child);
  }
  return 1;
}

int ResetTo(VTag* tag, const VTag* prototype);

// The kinds of tag that objects hold. Types are told apart by the address
// of their record first: two records that differ are otherwise compared by
// their names' text.
enum VKind { kOtherKind, kAttributeKind, kValueKind, kTypedKind, kMultiKind, kEntityKind, kObjectKind };

VKind KindOf(const std::type_info& type) {
  static const std::type_info* const kTypes[] = {&typeid(VAttribute),      &typeid(VValue),  &typeid(VTypedAttribute),
                                                 &typeid(VMultiAttribute), &typeid(VEntity), &typeid(VObject)};
  for (size_t i = 0; i < std::size(kTypes); ++i)
    if (&type == kTypes[i]) return static_cast<VKind>(i + 1);
  for (size_t i = 0; i < std::size(kTypes); ++i)
    if (type == *kTypes[i]) return static_cast<VKind>(i + 1);
  return kOtherKind;
}

// Takes the prototype's text where the tag holds another one. Here and
// below, the tags written are the prototyper's own, objects and their
// prototypes, which belong to no project: no unit hears of the writes.
template <class Tag>
void TakeValue(VNode* to, const VNode* from) {
  const VString& wanted = static_cast<const Tag*>(from)->GetValue();
  const VString& held = static_cast<Tag*>(to)->GetValue();
  if (held.Get() != wanted.Get() || held.Length() != wanted.Length())
    static_cast<Tag*>(to)->SetValue(wanted, VTag::VUnheard());
}

// ResetTo of the children, which stand in the prototype's order with the
// same names; 0 at the first that does not.
int ResetChildren(VTag* tag, const VTag* prototype) {
  const VNode* from = prototype->VNode::GetFirst();
  for (VNode* to = tag->VNode::GetFirst(); to && from; to = to->GetNext(), from = from->GetNext()) {
    if (!static_cast<const VNamedNode*>(to)->HasNameOf(*static_cast<const VNamedNode*>(from))) return 0;
    const std::type_info& type = typeid(*to);
    if (&type != &typeid(*from) && type != typeid(*from)) return 0;
    const VKind kind = KindOf(type);
    if (kind == kAttributeKind) {
      TakeValue<VAttribute>(to, from);
    } else if (kind == kValueKind) {
      TakeValue<VValue>(to, from);
      // Written only where it differs: a line left clean is not written back.
      const int number = static_cast<const VValue*>(from)->GetNumber();
      if (static_cast<VValue*>(to)->GetNumber() != number) static_cast<VValue*>(to)->SetNumber(number);
    } else if (kind == kTypedKind) {
      TakeValue<VTypedAttribute>(to, from);
      static_cast<VTypedAttribute*>(to)->SetType(static_cast<const VTypedAttribute*>(from)->GetType(),
                                                 VTag::VUnheard());
    } else if (kind == kMultiKind) {
      static_cast<VMultiAttribute*>(to)->SetValues(static_cast<const VMultiAttribute*>(from)->GetValues(),
                                                   VTag::VUnheard());
    } else if (kind == kEntityKind || kind == kObjectKind) {
      if (kind == kObjectKind) static_cast<VObject*>(to)->Renew();
      auto* entity = static_cast<VEntity*>(to);
      const auto* original = static_cast<const VEntity*>(from);
      if (entity->GetEntityID() != original->GetEntityID()) return 0;
      if (entity->GetMemberFlags() != original->GetMemberFlags())
        entity->SetMemberFlags(original->GetMemberFlags(), VTag::VUnheard());
      if (entity->GetEnvFlags() != original->GetEnvFlags()) entity->SetEnvFlags(original->GetEnvFlags());
    } else {
      return 0;
    }
    auto* child = static_cast<VTag*>(to);
    const auto* model = static_cast<const VTag*>(from);
    // Most tags are leaves, in the prototype as here.
    if ((child->GetCount() || model->GetCount() || child->GetModified()) && !ResetTo(child, model)) return 0;
  }
  return 1;
}

// Gives the tree the content of the prototype's tree where both have the
// same shape: the same kinds of tags under the same names. 0 at the first
// difference, which leaves the tree half done.
int ResetTo(VTag* tag, const VTag* prototype) {
  if (tag->GetModified()) tag->SetModified(0);
  if (tag->GetCount() != prototype->GetCount()) return 0;
  if (!tag->GetCount() || ResetChildren(tag, prototype)) return 1;
  // Look-ups move the children they find to the front.
  return Reorder(tag, prototype) && ResetChildren(tag, prototype);
}

// The value node "Default" of a variable or property, as a search by path
// finds it; null when it has none.
VValue* DefaultOf(const VTag* member) {
  return member->GetCount() ? dynamic_cast<VValue*>(member->Find(AttrDefault)) : nullptr;
}

// A variable or property of the instance; its callers take only those with
// a value, under a name no tag before it has (a search finds the first).
int IsOwnMember(const VTag* tag) {
  auto* member = KindOf(typeid(*tag)) == kEntityKind ? static_cast<const VEntity*>(tag) : nullptr;
  return member && (member->GetEntityID() == IdVARI || member->GetEntityID() == IdPROP);
}

std::shared_ptr<const VMemberNames> MemberNamesOf(const VObject* instance) {
  std::vector<VString> names;
  std::vector<VString> seen;
  for (const VTag* child = instance->GetFirst(); child; child = child->GetNext()) {
    const VString& name = child->GetName();
    const int first = std::find(seen.begin(), seen.end(), name) == seen.end();
    seen.push_back(name);
    if (first && IsOwnMember(child) && DefaultOf(child)) names.push_back(Kept(name));
  }
  return std::make_shared<const VMemberNames>(std::move(names));
}

// Lets the object find its members by the names' indices; a copy of the
// instance the names were taken from has them in the same order.
void BindMembers(VObject* object, const std::shared_ptr<const VMemberNames>& names) {
  if (!names) return;
  const size_t count = static_cast<size_t>(names->GetCount());
  std::vector<VValue*> values;
  values.reserve(count);
  for (const VTag* child = object->GetFirst(); child && values.size() < count; child = child->GetNext()) {
    if (!IsOwnMember(child) || child->GetName() != names->At(static_cast<int>(values.size()))) continue;
    VValue* value = DefaultOf(child);
    if (!value) return;
    values.push_back(value);
  }
  if (values.size() == count) object->SetMembers(names, std::move(values));
}

// Whether the prototype is plain (see VClassLayout::plain): "Class" and
// "_memory" first, then only variables and properties, each with the value
// the prototype knows by index and leaves beside it.
int IsPlain(const VObject& prototype) {
  const VNode* child = prototype.VNode::GetFirst();
  for (const VString* name : {&AttrClass, &AttrInstanceSize}) {
    if (!child || typeid(*child) != typeid(VAttribute) || static_cast<const VTag*>(child)->GetName() != *name ||
        static_cast<const VTag*>(child)->GetCount())
      return 0;
    child = child->GetNext();
  }
  const std::vector<VValue*>& values = prototype.GetMemberValues();
  size_t bound = 0;
  for (; child; child = child->GetNext()) {
    const auto* member = static_cast<const VTag*>(child);
    if (!IsOwnMember(member) || bound == values.size() || values[bound]->GetOwner() != member ||
        values[bound]->GetCount())
      return 0;
    ++bound;
    for (const VTag* leaf = member->GetFirst(); leaf; leaf = leaf->GetNext())
      if (leaf->GetCount() || (typeid(*leaf) != typeid(VAttribute) && leaf != values[bound - 1])) return 0;
  }
  return bound == values.size();
}

// Gives a kept instance of a plain class the prototype's content: its
// "Class", "_memory" and member values, the only tags running code writes.
// 0 when the instance is not of the prototype's shape, which a full reset
// then tells.
int QuickReset(VObject* object, const VObject& prototype) {
  if (object->GetMemberNames() != prototype.GetMemberNames() || object->GetCount() != prototype.GetCount())
    return 0;
  if (object->GetModified()) object->SetModified(0);
  VNode* to = object->VNode::GetFirst();
  const VNode* from = prototype.VNode::GetFirst();
  for (int i = 0; i < 2; ++i, to = to->GetNext(), from = from->GetNext()) {
    const auto* tag = static_cast<const VTag*>(to);
    if (typeid(*to) != typeid(VAttribute) || !tag->HasNameOf(*static_cast<const VNamedNode*>(from)) ||
        tag->GetCount() || tag->GetModified())
      return 0;
    TakeValue<VAttribute>(to, from);
  }
  const std::vector<VValue*>& values = object->GetMemberValues();
  const std::vector<VValue*>& originals = prototype.GetMemberValues();
  for (size_t i = 0; i < values.size(); ++i) {
    VValue* value = values[i];
    if (value->GetCount() || value->GetModified()) return 0;
    TakeValue<VValue>(value, originals[i]);
    const int number = originals[i]->GetNumber();
    if (value->GetNumber() != number) value->SetNumber(number);
  }
  return 1;
}

// The cache lines that QuickReset and making the object anew read: the
// object's record, its first two tags and its member values.
void CollectQuickLines(const VObject* object, std::vector<const void*>& lines) {
  AddLines(object, sizeof(VObject), lines);
  const VTag* first = object->GetFirst();
  AddLines(first, sizeof(VAttribute), lines);
  AddLines(first->GetNext(), sizeof(VAttribute), lines);
  const std::vector<VValue*>& values = object->GetMemberValues();
  AddLines(values.data(), values.size() * sizeof(VValue*), lines);
  for (const VValue* value : values) AddLines(value, sizeof(VValue), lines);
}

// The copy of a variable, property or array that an object holds: whether
// the code generator emits the member says nothing to running code, and
// leaving it out spares every object of the class a tag per member.
VTag* RunningCopy(const VEntity* member) {
  std::unique_ptr<VTag> copy(member->Clone());
  for (const VTag* child = member->GetFirst(); child; child = child->GetNext())
    if (child->GetName() != AttrGenerator || !dynamic_cast<const VAttribute*>(child))
      copy->Add(child->CloneTree(), nullptr);
  return copy.release();
}

// The arguments of every creation's constructor chain.
const VStringVector& NullArgument() {
  static const VStringVector argument(kNull);
  return argument;
}
}  // namespace

// Enters running code for its lifetime.
class VPrototyper::VRunning {
public:
  explicit VRunning(VPrototyper* prototyper) : prototyper_(prototyper) { prototyper_->Prolog(0); }
  ~VRunning() { prototyper_->Epilog(0); }
  VRunning(const VRunning&) = delete;
  VRunning& operator=(const VRunning&) = delete;

private:
  VPrototyper* prototyper_;
};

// --- Objects ------------------------------------------------------------------------

VObject* VPrototyper::GetObject(const VPath& path) { return dynamic_cast<VObject*>(GetTag(path)); }

namespace {
// The unit "_heap" directly below a root: no other tag there has that name.
int IsHeap(const VTag* tag) {
  const VTag* root = tag->GetOwner();
  return root && !root->GetOwner() && tag->GetName() == kHeapName;
}
}  // namespace

VPath VPrototyper::GetObjectPath(const VObject* object) {
  // Below the heap the path is the names from the top-level object down,
  // joined by points: made without the heap's own part, which goes anyway.
  const VTag* owner = object->GetOwner();
  if (owner && IsHeap(owner)) return VPath(object->GetName());
  const VTag* chain[64];
  int depth = 0;
  int length = -1;
  for (const VTag* tag = object; tag && depth < 64; tag = tag->GetOwner()) {
    if (IsHeap(tag)) {
      return VPath(VString::Filled(length, [&](char16_t* out) {
        for (int i = depth; i-- > 0;) {
          const VString& name = chain[i]->GetName();
          std::copy(name.Get(), name.Get() + name.Length(), out);
          out += name.Length();
          if (i) *out++ = u'.';
        }
        return length;
      }));
    }
    chain[depth++] = tag;
    length += tag->GetName().Length() + 1;
  }
  const VPath path = object->GetPath();
  return VPath(path.Middle(7, path.Length() - 7));
}

// --- Layouts ------------------------------------------------------------------------

VPrototyper::VLayoutRef VPrototyper::FindLayout(const VString& cls) {
  if (layoutEpoch_ != GetClassEpoch()) {
    // Chains that run keep the layouts they hold.
    layouts_.clear();
    lastLayout_.reset();
    layoutEpoch_ = GetClassEpoch();
    spareNodes_ = 0;
    giver_.reset();
  }
  // The same class comes again and again, mostly as the same text.
  if (lastLayout_ && lastLayout_->path.Get() == cls.Get() && lastLayout_->path.Length() == cls.Length())
    return lastLayout_;
  const auto found = layouts_.find(cls);
  if (found != layouts_.end()) {
    lastLayout_ = found->second;
    return lastLayout_;
  }
  VEntity* entity = cls.Length() ? GetEntity(VPath(cls)) : nullptr;
  if (!entity) return nullptr;
  auto layout = std::make_shared<VClassLayout>();
  layout->entity = entity;
  layout->epoch = layoutEpoch_;
  layout->path = VPath(Kept(cls));
  layout->kind = entity->GetEntityID();
  layout->super = GetSuperClassOf(layout->path);
  for (VEntity* member = VEntity::FindNext(entity, IdOBJE, nullptr); member;
       member = VEntity::FindNext(entity, IdOBJE, member)) {
    layout->embeds = 1;
    if (!member->GetMemberFlags()) layout->embedded.push_back({Kept(member->GetName()), VPath(Attribute(member, AttrClass))});
  }
  layout->derivesFromRoot = cls == kRootClass || IsDerivedFrom(layout->path, kRootClass);
  layouts_.emplace(layout->path, layout);
  lastLayout_ = layout;
  return layout;
}

VObject* VPrototyper::InstantObject(VClassLayout& layout, const VString& name, int* folded) {
  *folded = !layout.folded.empty();
  layout.lastMade = ++instancesMade_;
  if (!layout.spares.empty()) {
    // Given the first content when it was kept.
    VObject* object = layout.spares.back().release();
    layout.spares.pop_back();
    // The next ones are made while this one runs its code: their lines come
    // meanwhile, a step further for each one nearer, each step a few objects
    // after the one before, as a busy memory may take that long.
    const size_t left = layout.spares.size();
    if (left >= 1) layout.spares[left - 1]->FetchMemberValues();
    if (left >= 3) layout.spares[left - 3]->FetchFirstAndMembers();
    if (left >= 6) layout.spares[left - 6]->FetchRecordLines();
    spareNodes_ -= layout.nodes;
    if (name.Length()) object->SetName(name);
    return object;
  }
  if (layout.prototype) {
    if (spareNodes_) GiveBackSpares(layout.nodes, &layout);
    auto object = std::make_unique<VObject>(name);
    for (VTag* child = layout.prototype->GetFirst(); child; child = child->GetNext())
      object->Add(child->CloneTree(), nullptr);
    BindMembers(object.get(), layout.members);
    // The few tags of a small object are met in the cache anyway.
    if (layout.nodes > kFetchedNodes) {
      std::vector<const void*> lines;
      lines.reserve(static_cast<size_t>(layout.nodes) * 2);
      if (layout.plain)
        CollectQuickLines(object.get(), lines);
      else
        CollectTags(object.get(), lines);
      NoteLines(object.get(), std::move(lines));
    }
    return object.release();
  }
  *folded = 0;
  int logged = 0;
  VObject* object = MakeObject(layout.entity, name, &logged);
  if (VAttribute* memory = VClassLayout::AttributeOf(object, AttrInstanceSize)) layout.sizeText = memory->GetValue();
  layout.size = ToInt(layout.sizeText.Trim());
  // An instance whose making logs is made afresh every time, so that every
  // one of them logs.
  if (logged) layout.logsWhenMade = 1;
  if (!layout.logsWhenMade) {
    layout.prototype.reset(static_cast<VObject*>(object->CloneTree()));
    layout.prototype->SetName(VString());
    layout.nodes = CountNodes(layout.prototype.get());
    layout.members = MemberNamesOf(layout.prototype.get());
    BindMembers(layout.prototype.get(), layout.members);
    BindMembers(object, layout.members);
    layout.plain = IsPlain(*layout.prototype);
  }
  return object;
}

VObject* VPrototyper::InstantObject(VEntity* cls, const VString& name) { return MakeObject(cls, name, nullptr); }

namespace {
// The values that the implicit constructor's tree gives to the prototype's
// members, in its order, when each of its statements gives an own variable
// or property a constant without a setter; 0 when one does anything else.
int ConstantInits(const VStatement* tree, VObject& prototype, std::vector<std::pair<VValue*, VString>>& values) {
  for (const VStatement* s = tree && tree->Token == tokAutoCoded ? tree->Next : tree; s; s = s->Next) {
    if ((s->Token != tokInit && s->Token != tokReInit) || s->Breakpoint || !s->Expression) return 0;
    const VExpression* target = s->Expression;
    const VExpression* value = target->Next;
    if ((target->Token != tokPure && target->Token != tokVariable) || target->Scope || target->Arguments ||
        target->VariantName.Length())
      return 0;
    if (!value || value->Token != tokValue || value->Next) return 0;
    VValue* member = prototype.GetMember(target->Name);
    if (!member) return 0;
    // The text that the interpreter writes for the literal.
    const VLiteralValue literal = value->Bound ? value->Decoded : VLiteralValue::Decode(value->Value, value->Cast);
    values.emplace_back(member, literal.Text());
  }
  return 1;
}
}  // namespace

void VPrototyper::FoldInits(VClassLayout& instance) {
  instance.foldChecked = 1;
  if (!instance.prototype || instance.kind != IdCLAS || instance.epoch != GetClassEpoch()) return;
  std::vector<VLayoutRef> levels;
  for (VLayoutRef level = FindLayout(instance.path); level && levels.size() < 64; level = FindLayout(level->super)) {
    levels.push_back(level);
    if (!level->super.Length()) break;
  }
  std::vector<std::pair<VValue*, VString>> values;
  std::vector<const VClassLayout*> folded;
  // From the root class down, as far as nothing but constant implicit
  // constructors runs before.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    VClassLayout& layout = **level;
    const uint32_t flags = layout.entity->GetEnvFlags();
    if (layout.kind != IdCLAS || !layout.embedded.empty() || (flags & EnvFlags::kInitPending)) break;
    if (layout.Has(VClassLayout::ClassInit)) {
      const VCallBinding& call = layout.calls[VClassLayout::ClassInit];
      std::vector<std::pair<VValue*, VString>> own;
      if (!call.Fixed || !ConstantInits(call.Tree, *instance.prototype, own)) break;
      values.insert(values.end(), own.begin(), own.end());
      folded.push_back(&layout);
    }
    if (layout.Has(VClassLayout::UserInit) || (flags & EnvFlags::kVariantsApply)) break;
  }
  for (auto& [member, text] : values) member->SetValue(text, VTag::VUnheard());
  instance.folded = std::move(folded);
  // Objects kept already hold the values from before.
  if (!values.empty()) {
    spareNodes_ -= instance.nodes * static_cast<int>(instance.spares.size());
    instance.spares.clear();
  }
}

int VPrototyper::Recycle(VClassLayout& layout, VObject* object) {
  if (!layout.prototype || layout.epoch != GetClassEpoch() || object->VNode::GetOwner() != heap_ ||
      spareNodes_ + layout.nodes > kSpareNodes)
    return 0;
  heap_->Remove(object);
  object->Unname();
  // What running code gave the object goes now, its texts back to the
  // string pools: a kept object holds its class's first content.
  object->Renew();
  if (!(layout.plain && QuickReset(object, *layout.prototype)) && !ResetTo(object, layout.prototype.get())) {
    delete object;
    return 1;
  }
  layout.spares.emplace_back(object);
  spareNodes_ += layout.nodes;
  return 1;
}

void VPrototyper::GiveBackSpares(int nodes, const VClassLayout* taker) {
  for (int given = 0; given < nodes && spareNodes_ > 0;) {
    if (!giver_ || giver_.get() == taker || giver_->spares.empty()) {
      giver_.reset();
      for (const auto& [path, layout] : layouts_)
        if (layout.get() != taker && !layout->spares.empty() && (!giver_ || layout->lastMade < giver_->lastMade))
          giver_ = layout;
      if (!giver_) return;
    }
    giver_->spares.pop_back();
    spareNodes_ -= giver_->nodes;
    given += giver_->nodes;
  }
}

VObject* VPrototyper::MakeObject(VEntity* cls, const VString& name, int* logged) {
  auto* object = new VObject(name);
  object->Add(new VAttribute(AttrClass, kNull), nullptr);
  object->Add(new VAttribute(AttrInstanceSize, VString::Int(GetInstanceSize(cls->GetPath()))), nullptr);
  for (VTag* child = cls->GetFirst(); child; child = child->GetNext()) {
    auto* member = dynamic_cast<VEntity*>(child);
    if (!member) continue;
    if (IsValueMember(member)) {
      object->Add(RunningCopy(member), nullptr);
      continue;
    }
    if (member->GetEntityID() != IdOBJE) continue;
    const VPath memberClass = Attribute(member, AttrClass);
    if (memberClass == kRootClass || IsDerivedFrom(memberClass, kRootClass)) {
      LogWarning(MsgRootEmbedded.Format(member->GetName(), memberClass), VPathLocator::New(member->GetPath()));
      if (logged) *logged = 1;
    }
    VEntity* type = GetEntity(memberClass);
    if (!type || (type->GetEntityID() != IdCLAS && type->GetEntityID() != IdVCLA)) {
      // The loader refuses such classes before they run; should one slip
      // through, the instance is made without the member.
      LogError(MsgMissingMemberClass.Format(member->GetName(), memberClass), VPathLocator::New(member->GetPath()));
      if (logged) *logged = 1;
      continue;
    }
    object->Add(MakeObject(type, member->GetName(), logged), nullptr);
  }
  return object;
}

VObject* VPrototyper::AddTopObject(VEntity* cls, const VString& name, const VPath& location,
                                   const VStringCursor& position) {
  const uint32_t number = NextObjectNumber();
  VObject* object = InstantObject(cls, name);
  if (!name.Length()) object->NameByNumber(number);
  return PlaceTopObject(object, number, !name.Length(), ToInt(Attribute(object, AttrInstanceSize)), location,
                        position);
}

uint32_t VPrototyper::NextObjectNumber() {
  // An object renamed to a number's name is registered under it before the
  // counter reaches it. The names of the numbers from A0000000 on begin
  // with a letter: such objects answer to their names only.
  for (;;) {
    const uint32_t number = ++objectCounter_;
    if (!number || GetRegisteredObject(number)) continue;
    if (number < 0xA0000000u) return number;
    if (!heap_->Find(VObject::NameOfNumber(number))) return number;
  }
}

VObject* VPrototyper::PlaceTopObject(VObject* object, uint32_t number, int numbered, int size,
                                     const VPath& location, const VStringCursor& position) {
  object->SetNumber(number);
  // Numbers are never reused, so a disposed object's path names nothing. A
  // name made of the number gives it back while it begins with a digit.
  if (numbered && number < 0xA0000000u) RegisterObject(number, object);
  heap_->Add(object, nullptr);
  memoryGrowth_ += size;
  if (location.Length()) object->SetSource(location, position);
  return object;
}

void VPrototyper::ReleaseNumber(VObject* object) {
  // Registered, an object holds the number its name gives.
  const uint32_t number = object->GetNumber();
  if (number && GetRegisteredObject(number) == object) UnregisterObject(number);
}

void VPrototyper::UndoObject(VObject* object, const VPath& path) {
  ReleaseNumber(object);
  delete object;
  ++heapEdits_;
  context_->ClearCache();
  NullObject(heap_, path);
  posted_->DeleteObject(path);
  idle_->DeleteObject(path);
}

VPath VPrototyper::NewObject(const VPath& cls, const VPath& location, const VStringCursor& position, int primary) {
  // A class that is not loaded yet is loaded now.
  VLayoutRef layout = FindLayout(cls);
  if (!layout && FindEntity(cls)) layout = FindLayout(cls);
  if (!layout || (layout->kind != IdCLAS && layout->kind != IdVCLA)) {
    LogError(MsgNoClass.Format(cls), nullptr);
    return VPath();
  }
  if (location.Length() && layout->derivesFromRoot)
    LogWarning(MsgRootCreated.Format(cls), VCursorLocator::New(location, position));
  const uint32_t number = NextObjectNumber();
  int folded = 0;
  VObject* object = InstantObject(*layout, VString(), &folded);
  object->NameByNumber(number);
  PlaceTopObject(object, number, 1, layout->size, location, position);
  const VPath path(object->GetName());
  NoteLevel(path, object);
  const int setsRoot = !rootObject_.Length() && cls == kRootClass;
  if (setsRoot) rootObject_ = path;
  if (primary) {
    primaryObject_ = path;
    primaryClass_ = cls;
  }
  int done = 0;
  const uint64_t made = heapEdits_;
  try {
    done = InvokeConstructor(path, layout, NullArgument(), nullptr, folded ? layout.get() : nullptr);
  } catch (...) {
    if (VObject* left = GetObject(path)) UndoObject(left, path);
    if (setsRoot) rootObject_ = VPath();
    if (primary) primaryObject_ = VPath();
    throw;
  }
  if (done) {
    if (!layout->foldChecked) FoldInits(*layout);
    // The code that made the object writes its members next.
    if (heapEdits_ == made) ownMemo_ = VOwnMemo{path, object, made};
    return path;
  }
  if (VObject* left = GetObject(path)) UndoObject(left, path);
  if (setsRoot) rootObject_ = VPath();
  if (primary) primaryObject_ = VPath();
  // The user's stop is no failure of the constructor: nothing was made.
  if (machine_->WasStoppedByUser()) return VPath();
  LogError(MsgInitFailed.Format(cls), nullptr);
  return VPath(kNull);
}

VPath VPrototyper::NewObject(const VPath& owner, const VPath& cls, const VString& member) {
  auto* ownerObject = dynamic_cast<VObject*>(GetEntity(owner));
  if (!ownerObject) return VPath();
  VEntity* entity = FindEntity(cls);
  if (!entity || entity->GetEntityID() != IdCLAS) {
    LogError(MsgNoClass.Format(cls), nullptr);
    return VPath();
  }
  const VPath ownerClass = GetClassOf(owner);
  if (cls == ownerClass || IsDerivedFrom(cls, ownerClass)) {
    LogError(MsgEmbedRecursion.Format(cls, ownerClass), nullptr);
    return VPath();
  }
  if (cls == kRootClass || IsDerivedFrom(cls, kRootClass))
    LogWarning(MsgRootEmbedded.Format(member, cls), VPathLocator::New(VPath(ownerClass + u"." + member)));
  VObject* object = InstantObject(entity, member);
  ownerObject->Add(object, nullptr);
  const VPath path = GetObjectPath(object);
  int done = 0;
  try {
    done = InvokeConstructor(path, cls, VStringVector(kNull), nullptr);
  } catch (...) {
    if (VObject* left = GetObject(path)) UndoObject(left, path);
    throw;
  }
  if (done) return path;
  if (VObject* left = GetObject(path)) UndoObject(left, path);
  if (machine_->WasStoppedByUser()) return VPath();
  LogError(MsgInitFailed.Format(cls), nullptr);
  return VPath(kNull);
}

VPath VPrototyper::LoadAutoObject(const VPath& autoObject, const VPath& cls, const VPath& location,
                                  const VStringCursor& position) {
  const VPath resolved = ResolveVariant(autoObject);
  const int colons = resolved.Find(VString(u"::"));
  const VPath path(VString(u"@") + (colons < 0 ? VString(resolved) : resolved.Remove(colons, 2)));
  if (VObject* existing = GetObject(path)) {
    if (existing->GetEnvFlags() & VObject::InProgress) {
      LogError(MsgAutoObjectRecursion.Format(autoObject), nullptr);
      return VPath();
    }
    return path;
  }
  VEntity* entity = FindEntity(cls);
  if (!entity || (entity->GetEntityID() != IdCLAS && entity->GetEntityID() != IdVCLA)) {
    LogError(MsgNoClass.Format(cls), nullptr);
    return VPath();
  }
  VObject* object = AddTopObject(entity, path, location, position);
  object->SetEnvFlags(object->GetEnvFlags() | VObject::InProgress);
  // An undone auto object is only deleted: what its own code created stays.
  auto undo = [&] {
    if (VObject* left = GetObject(path)) delete left;
    ++heapEdits_;
    context_->ClearCache();
  };
  int done = 0;
  try {
    done = InvokeConstructor(path, cls, VStringVector(kNull), nullptr) && InvokeAutoObjectInit(path, resolved);
  } catch (...) {
    undo();
    throw;
  }
  if (!done) {
    undo();
    if (machine_->WasStoppedByUser()) return VPath();
    LogError(MsgAutoObjectFailed.Format(autoObject), nullptr);
    return VPath(kNull);
  }
  object->SetEnvFlags(object->GetEnvFlags() & ~VObject::InProgress);
  return path;
}

int VPrototyper::DeleteObject(const VPath& path) {
  context_->EnableCache(0);
  int disposed = 0;
  try {
    disposed = DisposeObject(path);
  } catch (...) {
    context_->ClearCache();
    context_->EnableCache(1);
    throw;
  }
  if (disposed) context_->ClearCache();
  context_->EnableCache(1);
  if (!disposed) return 0;
  NullObject(heap_, path);
  posted_->DeleteObject(path);
  idle_->DeleteObject(path);
  return 1;
}

int VPrototyper::DisposeObject(const VPath& path) {
  if (path == primaryObject_) primaryObject_ = VPath();
  if (path == rootObject_) rootObject_ = VPath();
  VObject* object = GetObject(path);
  if (!object) return 0;
  return DisposeObject(object, path, nullptr);
}

int VPrototyper::DisposeObject(VObject* object, const VPath& path, const VLayoutRef& known) {
  if (path == primaryObject_) primaryObject_ = VPath();
  if (path == rootObject_) rootObject_ = VPath();
  const uint64_t edits = heapEdits_;
  try {
    if (known) {
      if (!RunsNoDestructor(*known)) InvokeDestructor(path, known, nullptr);
    } else {
      auto* cls = dynamic_cast<VAttribute*>(object->Find(AttrClass));
      InvokeDestructor(path, VPath(cls ? cls->GetValue().Trim() : VString()), nullptr);
    }
  } catch (...) {
    // What the destructor's code changed before it threw is not known: the
    // tags found before count as changed.
    ++heapEdits_;
    throw;
  }
  // The destructor's code may have taken the object away itself.
  if (heapEdits_ != edits) object = GetObject(path);
  if (!object) return 1;
  ReleaseNumber(object);
  // Gone from the heap either way; its tags may serve the next instance.
  if (!known || !Recycle(*known, object)) delete object;
  ++heapEdits_;
  return 1;
}

void VPrototyper::NullObject(VTag* tag, const VPath& path) {
  const VString inside = path + u".";
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
    if (dynamic_cast<VObject*>(child) || dynamic_cast<VVariantScope*>(child)) {
      NullObject(child, path);
      continue;
    }
    auto* member = dynamic_cast<VEntity*>(child);
    if (!member || !IsValueMember(member)) continue;
    for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
      if (value->GetValue() == path || value->GetValue().StartsWith(inside)) value->SetValue(kNull, VTag::VUnheard());
  }
}

// --- Chains -------------------------------------------------------------------------

VAttribute* VPrototyper::ClassAttribute(const VPath& object) {
  // A chain sets the same object's class level after level.
  if (levelMemo_.attribute && levelMemo_.edits == heapEdits_ && levelMemo_.object == object)
    return levelMemo_.attribute;
  VTag* tag = GetTag(object);
  VAttribute* attribute = tag ? VClassLayout::AttributeOf(tag, AttrClass) : nullptr;
  levelMemo_ = VLevelMemo{object, attribute, heapEdits_};
  return attribute;
}

VAttribute* VPrototyper::NoteLevel(const VPath& path, VObject* object) {
  VAttribute* attribute = VClassLayout::AttributeOf(object, AttrClass);
  levelMemo_.object = path;
  levelMemo_.attribute = attribute;
  levelMemo_.edits = heapEdits_;
  return attribute;
}

void VPrototyper::SetLevel(const VPath& object, VVariantScope* scope, const VString& cls) {
  // Call sites keep the class they found for an object: a change of it
  // ends what they kept, unless no code ran on the object since it was
  // made or its class was last set, as between the levels of a chain whose
  // constructors were folded into the prototype.
  if (scope) {
    context_->RenewEpoch();
    scope->SetCurrentClass(cls);
    return;
  }
  VAttribute* attribute = ClassAttribute(object);
  const uint64_t invocations = machine_->GetInvocations();
  if (!attribute || (attribute->GetValue() != kNull &&
                     (levelSet_.attribute != attribute || levelSet_.invocations != invocations)))
    context_->RenewEpoch();
  if (!attribute) return;
  attribute->SetValue(cls, VTag::VUnheard());
  levelSet_ = VLevelSet{attribute, invocations};
}

int VPrototyper::RunsNoDestructor(VClassLayout& layout) {
  if (layout.quietDone >= 0) return layout.quietDone;
  int quiet = 1;
  int pending = 0;
  // Bounded, so that a cyclic chain of a broken tree ends.
  int hops = 0;
  for (VClassLayout* level = &layout; level && quiet; level = SuperLayout(*level).get()) {
    const uint32_t flags = level->entity->GetEnvFlags();
    pending |= flags & EnvFlags::kInitPending;
    if ((flags & EnvFlags::kVariantsApply) || level->embeds || level->Has(VClassLayout::UserDone) || ++hops > 4096)
      quiet = 0;
  }
  // Known for good once every level is initialised, as Has is.
  if (!pending) layout.quietDone = quiet;
  return quiet;
}

int VPrototyper::HasNoVariants(const VString& cls) {
  const VLayoutRef layout = FindLayout(cls);
  if (!layout) return 0;
  if (layout->noVariants < 0) {
    int none = 1;
    // Bounded, so that a cyclic chain of a broken tree ends.
    int hops = 0;
    for (VClassLayout* level = layout.get(); level && none; level = SuperLayout(*level).get())
      if ((level->entity->GetEnvFlags() & EnvFlags::kVariantsApply) || ++hops > 4096) none = 0;
    layout->noVariants = none;
  }
  return layout->noVariants;
}

VPrototyper::VLayoutRef VPrototyper::SuperLayout(VClassLayout& layout) {
  if (!layout.superLayout && layout.super.Length()) layout.superLayout = FindLayout(layout.super);
  return layout.superLayout;
}

VString VPrototyper::InvokeLevel(const VPath& object, VClassLayout& layout, int method,
                                 const VStringVector& arguments, int plain) {
  const auto kind = static_cast<VClassLayout::VMethod>(method);
  const VString& name = VClassLayout::NameOf(kind);
  VCallBinding& call = layout.calls[kind];
  // An edit of the classes meanwhile may have replaced the body.
  if (call.Fixed && layout.epoch != GetClassEpoch()) call.Fixed = 0;
  VString result = machine_->Invoke(object, name, layout.path, arguments, 0, plain, &call);
  // The first call found the level's own body: the later ones take it.
  if (!call.Fixed && call.Tree && call.Class == layout.path && call.MethodName == name &&
      layout.epoch == GetClassEpoch())
    call.Fixed = 1;
  return result;
}

int VPrototyper::InvokeConstructor(const VPath& object, const VPath& cls, const VStringVector& arguments,
                                   VVariantScope* scope) {
  if (!cls.Length()) return 1;
  return InvokeConstructor(object, FindLayout(cls), arguments, scope);
}

int VPrototyper::InvokeConstructor(const VPath& object, const VLayoutRef& layout, const VStringVector& arguments,
                                   VVariantScope* scope, const VClassLayout* instance) {
  if (!layout) return 0;
  VEntity* entity = layout->entity;
  if (scope && layout->kind == IdCLAS) return 1;
  if (layout->super.Length() && !InvokeConstructor(object, SuperLayout(*layout), arguments, scope, instance))
    return 0;

  int growth = 0;
  if (!layout->embedded.empty()) {
    const VString prefix = object + u"." + (scope ? scope->GetName() + u"." : VString());
    for (const VClassLayout::VEmbedded& member : layout->embedded) {
      const VPath path(prefix + member.name);
      if (!GetObject(path)) continue;
      const VPath memory(path + u"." + AttrInstanceSize);
      auto* noted = dynamic_cast<VAttribute*>(GetTag(memory));
      const VString before = noted ? noted->GetValue() : VString();
      if (!InvokeConstructor(path, member.cls, VStringVector(kNull), nullptr)) return 0;
      auto* after = dynamic_cast<VAttribute*>(GetTag(memory));
      if (after && after->GetValue() != before) growth += ToInt(after->GetValue()) - ToInt(before);
    }
  }
  const VPath& cls = layout->path;
  SetLevel(object, scope, cls);
  {
    VRunning running(this);
    if ((entity->GetEnvFlags() & EnvFlags::kInitPending) && !InitClass(entity)) return 0;
    // The prototype holds what a folded level writes, unless the debugger
    // is to see it written.
    const int skip = instance && instance->epoch == GetClassEpoch() && !machine_->IsStepping() &&
                     std::find(instance->folded.begin(), instance->folded.end(), layout.get()) != instance->folded.end();
    if (layout->Has(VClassLayout::ClassInit) && !skip &&
        !InvokeLevel(object, *layout, VClassLayout::ClassInit, VStringVector(), 0).Length())
      return 0;
    if (layout->Has(VClassLayout::UserInit) && !InvokeLevel(object, *layout, VClassLayout::UserInit, arguments, 0).Length())
      return 0;
  }
  if (entity->GetEnvFlags() & EnvFlags::kVariantsApply) {
    const VPath variant = ResolveVariant(cls);
    if (variant != cls) {
      VVariantScope* own = InstantVariant(object, variant, cls);
      if (!own || !InvokeConstructor(object, variant, arguments, own)) return 0;
      growth += ToInt(Attribute(own, AttrInstanceSize));
    }
  }
  if (growth)
    if (auto* memory = dynamic_cast<VAttribute*>(GetTag(VPath(object + u"." + AttrInstanceSize))))
      memory->SetValue(VString::Int(ToInt(memory->GetValue()) + growth), VTag::VUnheard());
  return 1;
}

int VPrototyper::InvokeDestructor(const VPath& object, const VPath& cls, VVariantScope* scope) {
  if (!cls.Length() || cls == kNull) return 1;
  VLayoutRef layout = FindLayout(cls);
  // A class unloaded while its objects live is loaded again, as new loads it.
  if (!layout && ReloadClass(cls)) layout = FindLayout(cls);
  return layout ? InvokeDestructor(object, layout, scope) : 1;
}

int VPrototyper::InvokeDestructor(const VPath& object, const VLayoutRef& layout, VVariantScope* scope) {
  VEntity* entity = layout->entity;
  if (scope && layout->kind == IdCLAS) return 1;
  const VPath& cls = layout->path;
  if (entity->GetEnvFlags() & EnvFlags::kVariantsApply)
    if (VVariantScope* own = GetVariantScope(object, cls))
      if (!InvokeDestructor(object, VPath(own->GetCurrentClass()), own)) return 0;
  SetLevel(object, scope, cls);
  {
    VRunning running(this);
    if (layout->Has(VClassLayout::UserDone)) InvokeLevel(object, *layout, VClassLayout::UserDone, VStringVector(), 1);
  }
  const VPath& super = layout->super;
  if (layout->embeds) {
    SetLevel(object, scope, super.Length() ? VString(super) : kNull);
    const VString prefix = object + u"." + (scope ? scope->GetName() + u"." : VString());
    for (const VClassLayout::VEmbedded& member : layout->embedded) {
      const VPath path(prefix + member.name);
      if (GetObject(path)) InvokeDestructor(path, member.cls, nullptr);
    }
  }
  if (!super.Length() || super == kNull) return 1;
  const VLayoutRef up = SuperLayout(*layout);
  return up ? InvokeDestructor(object, up, scope) : 1;
}

int VPrototyper::InvokeReConstructor(const VPath& object, const VPath& cls, VVariantScope* scope) {
  if (!cls.Length()) return 1;
  VLayoutRef layout = FindLayout(cls);
  if (!layout && ReloadClass(cls)) layout = FindLayout(cls);
  if (!layout) return 0;
  if (scope && layout->kind == IdCLAS) return 1;
  if (!InvokeReConstructor(object, layout->super, scope)) return 0;
  const VString prefix = object + u"." + (scope ? scope->GetName() + u"." : VString());
  for (const VClassLayout::VEmbedded& member : layout->embedded) {
    const VPath path(prefix + member.name);
    if (GetObject(path) && !InvokeReConstructor(path, member.cls, nullptr)) return 0;
  }
  {
    VRunning running(this);
    if (layout->Has(VClassLayout::ClassReInit) &&
        !InvokeLevel(object, *layout, VClassLayout::ClassReInit, VStringVector(), 1).Length())
      return 0;
    if (layout->Has(VClassLayout::UserReInit) &&
        !InvokeLevel(object, *layout, VClassLayout::UserReInit, VStringVector(), 1).Length())
      return 0;
  }
  if (layout->entity->GetEnvFlags() & EnvFlags::kVariantsApply)
    if (VVariantScope* own = GetVariantScope(object, cls))
      return InvokeReConstructor(object, VPath(own->GetCurrentClass()), own);
  return 1;
}

int VPrototyper::InvokeAutoObjectInit(const VPath& object, const VPath& autoObject) {
  if (!autoObject.Length()) return 1;
  VEntity* entity = FindEntity(autoObject);
  if (!entity) return 0;
  if (!InvokeAutoObjectInit(object, VPath(Attribute(entity, AttrVariantOf)))) return 0;
  VRunning running(this);
  if ((entity->GetEnvFlags() & EnvFlags::kAutoInitPending) && !InitAutoObject(entity)) return 0;
  const VPath init(autoObject + u"." + AttrClassConstructor);
  if (!GetTag(init)) return 1;
  return machine_->Invoke(object, init, VPath(), VStringVector(), 0, 0).Length() ? 1 : 0;
}
