/*
 * Connects the virtual machine to the prototyper's object tree and speeds up its look-ups of
 * methods and values. Both kinds have a cache split into sets of a few entries, chosen by a hash
 * of the texts involved; values also have a small table compared by buffer address. Reads, writes
 * and in-place edits of values share one look-up path that ends in a search of the tree. Cached
 * values are plain pointers into that tree, so ClearCache must run before the values they point to
 * go away. The remaining calls mostly pass straight to the prototyper or translate between
 * enumeration names and numbers.
 */
#include "prototyper/VMachineContext.h"

#include <algorithm>

#include "build/VVerifierContext.h"
#include "foundation/VStringList.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "operators/VConvert.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

namespace {
// The sets lie one after another: set s takes the WayCount entries that start at s * WayCount.
constexpr int kEntries = VMachineContext::SetCount * VMachineContext::WayCount;

// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The callers use 1
// and 7.
uint32_t Rotl(uint32_t value, int n) { return value << n | value >> (32 - n); }

// Stands for "no indices" in cache entries, so scalars and array elements can be compared in the
// same way.
const VStringVector& EmptyList() {
  static const VStringVector empty;
  return empty;
}

// An owned buffer stays alive and unchanged while an entry shares it; a text
// that is only referred to may be gone or another by the next access.
int Lasting(const VString& text) { return text.Length() == 0 || text.Capacity() != 0; }

// Compares addresses, not characters. Equal texts in different buffers count as different, which
// only costs the slower look-up. The result can be relied on because kept texts passed Lasting:
// their buffers stay allocated and cannot be reused for other text.
int SameBuffer(const VString& kept, const VString& wanted) {
  return kept.Length() == wanted.Length() && (wanted.Length() == 0 || kept.Get() == wanted.Get());
}
}  // namespace

VMachineContext::VMachineContext(VPrototyper* prototyper)
    : prototyper_(prototyper),
      variables_(new VVariableCacheEntry[kEntries]),
      methods_(new VMethodCacheEntry[kEntries]) {}

// The arrays must be allocated before the assignment in the body, which copies entries into them
// and allocates nothing itself.
VMachineContext::VMachineContext(const VMachineContext& other)
    : VMachine::VContext(other),
      prototyper_(other.prototyper_),
      disabled_(other.disabled_),
      variables_(new VVariableCacheEntry[kEntries]),
      methods_(new VMethodCacheEntry[kEntries]) {
  *this = other;
}

VMachineContext& VMachineContext::operator=(const VMachineContext& other) {
  if (this == &other) return *this;
  prototyper_ = other.prototyper_;
  disabled_ = other.disabled_;
  // The value pointers are copied as pointers, so both contexts then refer to the same values in
  // the tree.
  std::copy(other.variables_, other.variables_ + kEntries, variables_);
  std::copy(other.methods_, other.methods_ + kEntries, methods_);
  std::copy(other.variableCursors_, other.variableCursors_ + SetCount, variableCursors_);
  std::copy(other.methodCursors_, other.methodCursors_ + SetCount, methodCursors_);
  std::copy(other.recent_, other.recent_ + RecentCount, recent_);
  statistic_ = other.statistic_;
  filled_ = other.filled_;
  filledAll_ = other.filledAll_;
  return *this;
}

VMachineContext::~VMachineContext() {
  delete[] methods_;
  delete[] variables_;
}

// Combines two running sums, a by doubling and adding, b by rotating and XOR. For "A" (0x41) the
// terminating zero leaves a = 0x82 and b = 0x2080, and the result is 0x10A102. Empty text gives 0,
// so an empty scope class does not change a key.
uint32_t VMachineContext::Hash(const VString& text) {
  uint32_t a = 0, b = 0;
  const char16_t* units = text.Get();
  // The terminating zero counts too.
  for (int i = 0; i <= text.Length(); ++i) {
    const uint32_t c = i < text.Length() ? units[i] : 0;
    // Clears the top bit, so that the rotation by 1 below amounts to a plain doubling.
    if (static_cast<int32_t>(a) < 0) a = ~a;
    a = Rotl(a, 1) + c;
    b = Rotl(b, 7) ^ c;
  }
  return (a * b) ^ a ^ b;
}

// XORs the three lower groups of 10 bits and the top 2 bits, giving 0 to 1023; SetCount must cover
// that range. Key 0x10A102 gives 0x102 ^ 0x28 ^ 1 ^ 0 = 0x12B, set 299.
int VMachineContext::SetIndex(uint32_t key) {
  return static_cast<int>(((key ^ (key >> 10) ^ (key >> 20)) & 0x3FF) ^ (key >> 30));
}

// disabled_ is a counter, so calls nest: after two disabling calls it takes two enabling ones to
// use the cache again. The new epoch outdates bindings and recent entries; the entries in the two
// large caches carry no epoch and stay until ClearCache.
void VMachineContext::EnableCache(int enable) {
  disabled_ += enable ? -1 : 1;
  RenewEpoch();
}

// 0 is reserved for "cache disabled". Code that keeps results by epoch must not treat 0 as a
// match, as WriteProperty takes care not to.
uint64_t VMachineContext::GetCacheEpoch() const { return disabled_ ? 0 : epoch_; }

void VMachineContext::RenewEpoch() { epoch_ = VMachine::NewEpoch(); }

void VMachineContext::ClearCache() {
  // An entry is freed by emptying its result or value alone. The key and texts stay behind, but
  // look-ups test the result or value first.
  RenewEpoch();
  // Every collection clears, mostly after a few stores: the entries stored
  // since the last clear are the only ones that are not free.
  if (filledAll_) {
    for (int i = 0; i < kEntries; ++i) {
      variables_[i].value = nullptr;
      methods_[i].result = VPath();
    }
  } else {
    // One list serves both caches: the kMethodEntry bit marks a method entry, and the remaining
    // bits are the index into its array.
    for (const int32_t entry : filled_) {
      if (entry & kMethodEntry)
        methods_[entry & ~kMethodEntry].result = VPath();
      else
        variables_[entry].value = nullptr;
    }
  }
  filled_.clear();
  filledAll_ = 0;
  for (VRecentEntry& e : recent_) e.value = nullptr;
}

// Works on buffer addresses without their low 4 bits. The factors 3 and 7 keep the same buffer in
// two roles from cancelling out in the XOR.
size_t VMachineContext::RecentIndex(const VString& object, const VString& scopeClass, const VString& name) {
  const auto bits = [](const VString& text) { return reinterpret_cast<uintptr_t>(text.Get()) >> 4; };
  return (bits(object) ^ bits(scopeClass) * 3 ^ bits(name) * 7) % RecentCount;
}

VPath VMachineContext::FindMethod(const VPath& object, const VString& name, const VPath& scope, int super,
                                  int plain) {
  if (disabled_) return prototyper_->LocateMethod(object, name, scope, super, plain);
  VString effective = scope;
  // With a variant in force, entries are kept under its current class. After a switch to another
  // class the old entry no longer matches, so no clearing is needed. LocateMethod still receives
  // the scope as it was passed.
  if (!super && !plain)
    if (VVariantScope* variant = prototyper_->GetVariantScope(object, scope)) effective = variant->GetCurrentClass();
  const uint32_t key =
      Hash(object) ^ Hash(name) ^ Hash(effective) ^ (super ? 1u : 0u) ^ (plain ? 0x10u : 0u);
  const int set = SetIndex(key);
  VMethodCacheEntry* ways = methods_ + set * WayCount;
  // The fields are compared as well as the key, because different look-ups can share one: swapping
  // object and name leaves the XOR unchanged. An empty result marks a free entry, so a method that
  // was not found is searched for again each time.
  for (int w = 0; w < WayCount; ++w) {
    const VMethodCacheEntry& e = ways[w];
    if (e.result.Length() && e.key == key && e.super == super && e.plain == plain && e.object == object &&
        e.method == name && e.scope == effective) {
      ++statistic_.methodHits;
      return e.result;
    }
  }
  ++statistic_.methodMisses;
  VPath result = prototyper_->LocateMethod(object, name, scope, super, plain);
  // Entries of a set are replaced in turn. The cursor points to the next one to overwrite, whether
  // or not it is in use.
  int& cursor = methodCursors_[set];
  VMethodCacheEntry& e = ways[cursor];
  e.key = key;
  e.object = object;
  e.method = name;
  e.scope = effective;
  e.super = super;
  e.plain = plain;
  e.result = result;
  // An empty result leaves the entry free, so ClearCache need not know of it.
  if (result.Length()) NoteFilled(kMethodEntry | static_cast<int32_t>(&e - methods_));
  cursor = (cursor + 1) % WayCount;
  return result;
}

// Gives 0 while the cache is disabled, even for a scope without variants.
int VMachineContext::HoldsForEveryReceiver(const VPath& scope) {
  return !disabled_ && prototyper_->HasNoVariants(scope);
}

// A running object is found by its number, and begins with its "Class" as
// it was made: what the environment's look-up finds, without moving it.
// Null for any other object.
const VAttribute* VMachineContext::NumberedClass(const VString& object) {
  VObject* found = prototyper_->FindNumberedObject(object);
  auto* first = found ? dynamic_cast<VAttribute*>(found->GetFirst()) : nullptr;
  return first && first->GetName() == AttrClass ? first : nullptr;
}

VPath VMachineContext::GetClassOf(const VPath& object) {
  if (const VAttribute* level = NumberedClass(object)) return VPath(level->GetValue().Trim());
  return prototyper_->GetClassOf(object);
}

int VMachineContext::IsOfClass(const VString& object, const VString& cls) {
  const VAttribute* level = NumberedClass(object);
  if (!level) return prototyper_->GetClassOf(VPath(object)) == cls;
  // Objects made from one prototype share its text.
  const VString& value = level->GetValue();
  // The address test only saves work. Differing buffers prove nothing, so the trimmed texts are
  // compared then.
  return (value.Get() == cls.Get() && value.Length() == cls.Length()) || value.Trim() == cls;
}

VPath VMachineContext::GetSuperClassOf(const VPath& cls) { return prototyper_->GetSuperClassOf(cls); }

VPath VMachineContext::GetVariantClassOf(const VPath& object, const VString& scopeClass) {
  VVariantScope* scope = prototyper_->GetVariantScope(object, scopeClass);
  return scope ? VPath(scope->GetCurrentClass()) : VPath();
}

// Only builds the path; whether such a scope exists shows when the path is searched.
VPath VMachineContext::GetVariantScopeOf(const VPath& object, const VString& scopeClass) {
  return VPath(object + u"." + VVariantScope::BuildScopeName(scopeClass));
}

// Cuts off a trailing variant part together with the separator before it. In "A.B.[X]" the bracket
// is at 4, so Left(3) gives "A.B". A path that does not end in ']' comes back unchanged.
VPath VMachineContext::GetMainScopeOf(const VPath& path) {
  if (path.GetLastChar() != u']') return path;
  const int open = path.FindLast(u'[');
  return open > 0 ? VPath(path.Left(open - 1)) : path;
}

VString VMachineContext::GetVariantNameOf(const VPath& path) {
  if (path.GetLastChar() != u']') return VString();
  const int open = path.FindLast(u'[');
  // For "A.B.[X]" of length 7 with the bracket at 4, this takes 7 - 4 - 2 = 1 character from
  // position 5: "X".
  return open < 0 ? VString() : path.Middle(open + 1, path.Length() - open - 2);
}

// The uncached search. A scope class leads into the object's variant scope, otherwise the name is
// looked up directly under the object.
VValue* VMachineContext::FindValue(const VString& object, const VString& scopeClass, const VString& name,
                                   const VStringVector* indices) {
  VPath path = scopeClass.Length() ? GetVariantScopeOf(object, scopeClass) : VPath(object);
  path.Ascend(name);
  if (indices) return prototyper_->FindValue(path, ToInt32Vector(*indices));
  return prototyper_->FindValue(path, nullptr);
}

// Tries the cheapest way first: the object's own members, then the recent entry, then the hashed
// cache. Array elements skip the first two.
VValue* VMachineContext::LookupValue(const VString& object, const VString& scopeClass, const VString& name,
                                     const VStringVector* indices) {
  if (disabled_) return FindValue(object, scopeClass, name, indices);
  // An object's own variables and properties are found by its class's index
  // of them: a new object's members need no search, nor a recent entry,
  // whose texts would be taken over for every new object that code writes.
  if (VValue* own = !indices && !scopeClass.Length() ? prototyper_->FindOwnValue(object, name) : nullptr) {
    ++statistic_.variableHits;
    return own;
  }
  VRecentEntry* recent = nullptr;
  // If a text does not last, recent stays null, and the result is not entered there afterwards
  // either.
  if (!indices && Lasting(object) && Lasting(scopeClass) && Lasting(name)) {
    recent = recent_ + RecentIndex(object, scopeClass, name);
    if (recent->value && recent->epoch == epoch_ && SameBuffer(recent->object, object) &&
        SameBuffer(recent->member, name) && SameBuffer(recent->scopeClass, scopeClass)) {
      ++statistic_.variableHits;
      return recent->value;
    }
  }
  VValue* value = CachedValue(object, scopeClass, name, indices);
  // The entry takes shares of the three texts, which keeps their buffers, and so the addresses
  // compared later, in place. Whatever had the same index is overwritten.
  if (recent && value) *recent = VRecentEntry{object, scopeClass, name, epoch_, value};
  return value;
}

VValue* VMachineContext::CachedValue(const VString& object, const VString& scopeClass, const VString& name,
                                     const VStringVector* indices) {
  // XOR ignores order, so indices 1,2 and 2,1 get the same key. The comparison of the whole index
  // vector below tells them apart.
  uint32_t key = Hash(object) ^ Hash(scopeClass) ^ Hash(name);
  if (indices)
    for (int i = 0; i < indices->GetSize(); ++i) key ^= Hash(indices->Get(i));
  const int set = SetIndex(key);
  VVariableCacheEntry* ways = variables_ + set * WayCount;
  const VStringVector& wanted = indices ? *indices : EmptyList();
  for (int w = 0; w < WayCount; ++w) {
    const VVariableCacheEntry& e = ways[w];
    if (e.value && e.key == key && e.object == object && e.scopeClass == scopeClass && e.member == name &&
        e.indices == wanted) {
      ++statistic_.variableHits;
      return e.value;
    }
  }
  ++statistic_.variableMisses;
  VValue* value = FindValue(object, scopeClass, name, indices);
  // A failed search is not cached, so a member created later is found without clearing anything.
  if (!value) return nullptr;
  int& cursor = variableCursors_[set];
  VVariableCacheEntry& e = ways[cursor];
  e.key = key;
  e.object = object;
  e.scopeClass = scopeClass;
  e.member = name;
  e.indices = wanted;
  e.value = value;
  NoteFilled(static_cast<int32_t>(&e - variables_));
  cursor = (cursor + 1) % WayCount;
  return value;
}

// Returns a reference to the stored text itself, without a copy. A missing element and one with
// empty text look the same to the caller.
const VString& VMachineContext::GetValue(const VString& object, const VString& scopeClass, const VString& name,
                                         const VStringVector& indices) {
  VValue* value = LookupValue(object, scopeClass, name, &indices);
  return value ? value->GetValue() : VString::Empty;
}

const VString& VMachineContext::GetValue(const VString& object, const VString& scopeClass, const VString& name) {
  VValue* value = LookupValue(object, scopeClass, name, nullptr);
  return value ? value->GetValue() : VString::Empty;
}

// Running code writes only the prototyper's own tree, the objects and the
// resolved copies, which belong to no project: no unit hears of it.
int VMachineContext::SetValue(const VString& object, const VString& scopeClass, const VString& name,
                              const VStringVector& indices, const VString& text) {
  VValue* value = LookupValue(object, scopeClass, name, &indices);
  // The 0 is how an array assignment in the machine learns that the index was out of range.
  if (!value) return 0;
  value->SetValue(text, VTag::VUnheard());
  return 1;
}

int VMachineContext::SetValue(const VString& object, const VString& scopeClass, const VString& name,
                              const VString& text) {
  VValue* value = LookupValue(object, scopeClass, name, nullptr);
  if (!value) return 0;
  value->SetValue(text, VTag::VUnheard());
  return 1;
}

// Gives direct access to the stored text, so that it can be changed without a new look-up. Null,
// for a disabled cache or a missing value, tells the caller to use GetValue and SetValue.
VString* VMachineContext::LocateValue(const VString& object, const VString& scopeClass, const VString& name) {
  if (disabled_) return nullptr;
  VValue* value = LookupValue(object, scopeClass, name, nullptr);
  return value ? &value->EditValue(VTag::VUnheard()) : nullptr;
}

VStatement* VMachineContext::GetSyntaxTree(const VPath& method) { return prototyper_->Translate(method); }

VStringVector& VMachineContext::GetParameterList(const VPath& method) {
  VEntity* entity = prototyper_->FindEntity(method);
  if (!entity) return VMachine::VContext::GetParameterList(method);
  // A list made by an earlier call is returned as it is, without looking at the arguments again.
  if (auto* list = dynamic_cast<VMultiAttribute*>(entity->Find(AttrArgs)))
    return const_cast<VStringVector&>(list->GetValues());
  int count = 0;
  for (VEntity* arg = VEntity::FindNext(entity, IdARGU, nullptr); arg; arg = VEntity::FindNext(entity, IdARGU, arg))
    ++count;
  // Holds name and type in turn, so arguments a and b take 4 places: a, its type, b, its type. The
  // first loop only counts, because the vector is made at its final size.
  VStringVector names(count * 2);
  int i = 0;
  for (VEntity* arg = VEntity::FindNext(entity, IdARGU, nullptr); arg; arg = VEntity::FindNext(entity, IdARGU, arg)) {
    names.Set(i++, arg->GetName());
    names.Set(i++, VAttribute::Attribute(arg, AttrType, VString()));
  }
  auto* list = new VMultiAttribute(AttrArgs, names);
  // The entity keeps the list, so the returned reference outlives this call and the next call
  // finds it.
  entity->Add(list, entity->GetFirst());
  return const_cast<VStringVector&>(list->GetValues());
}

int VMachineContext::PostSignal(const VPath& slot, const VString& sender, int idle) {
  return prototyper_->PostSignal(slot, sender, idle);
}

int VMachineContext::AttachObserver(const VPath& slot, const VPath& target, unsigned long id) {
  return prototyper_->AttachObserver(slot, target, id);
}

int VMachineContext::DetachObserver(const VPath& slot, const VPath& target, unsigned long id) {
  return prototyper_->DetachObserver(slot, target, id);
}

int VMachineContext::NotifyObservers(const VPath& target, unsigned long id) {
  return prototyper_->NotifyObservers(target, id);
}

VPath VMachineContext::NewObject(const VPath& cls, const VPath& location, const VStringCursor& position) {
  return prototyper_->NewObject(cls, location, position, 0);
}

// Returns a copy, or empty text when there is no such constant.
VString VMachineContext::GetConstant(const VPath& constant) {
  VValue* value = prototyper_->FindConstant(constant);
  return value ? value->GetValue() : VString();
}

VPath VMachineContext::GetAutoObject(const VPath& autoObject, const VPath& type, const VPath& location,
                                     const VStringCursor& position) {
  return prototyper_->LoadAutoObject(autoObject, type, location, position);
}

VString VMachineContext::GetLanguage() { return prototyper_->GetLanguage(); }

void VMachineContext::SetLanguage(const VString& language) { prototyper_->SetLanguage(language); }

VStringVector VMachineContext::GetStyles() { return prototyper_->GetStyles(); }

void VMachineContext::SetStyles(const VStringVector& styles) { prototyper_->SetStyles(styles); }

// Looks the literal up as a member path of the enumeration and trims its value. An unknown literal
// gives empty text.
VString VMachineContext::GetEnumValue(const VString& enumeration, const VString& literal) {
  VValue* value = prototyper_->FindValue(VPath(enumeration + u"." + literal), nullptr);
  return value ? value->GetValue().Trim() : VString();
}

namespace {
// The number of the text, or 0 with failed 0 when it is no number.
uint32_t Number(const VString& text, int& failed) {
  // failed is set on an error but not reset on success, so callers start it at 0 and can pass it
  // through several calls.
  try {
    return ToUInt32(text);
  } catch (const VException&) {
    failed = 1;
    return 0;
  }
}

uint32_t ItemValue(VEntity* item, int& failed) {
  auto* value = dynamic_cast<VValue*>(item->Find(AttrDefault));
  // An item without a default value has no number, which counts as a failure just like unreadable
  // text.
  if (!value) {
    failed = 1;
    return 0;
  }
  return Number(value->GetValue(), failed);
}
}  // namespace

VString VMachineContext::GetEnumLiteral(const VString& enumeration, const VString& number) {
  VEntity* entity = prototyper_->GetEntity(VPath(enumeration));
  if (!entity || entity->GetEntityID() != IdENUM) return VString();
  int failed = 0;
  const uint32_t wanted = Number(number, failed);
  if (failed) return VString();
  // Items are compared by number, not by text. If two share a number, the first one's name is
  // returned.
  for (VEntity* item = VEntity::FindNext(entity, IdENUI, nullptr); item; item = VEntity::FindNext(entity, IdENUI, item)) {
    const uint32_t value = ItemValue(item, failed);
    // An item whose value cannot be read ends the search with empty text, even if a later item
    // would match.
    if (failed) return VString();
    if (value == wanted) return item->GetName();
  }
  return VString();
}

VString VMachineContext::GetSetValue(const VString& set, const VString& literal) {
  VVerifierContext verifier(prototyper_);
  return verifier.GetSetValue(VPath(set), literal);
}

VString VMachineContext::GetSetLiteral(const VString& set, const VString& number) {
  VEntity* entity = prototyper_->GetEntity(VPath(set));
  if (!entity || entity->GetEntityID() != IdSET) return VString();
  int failed = 0;
  uint32_t rest = Number(number, failed);
  if (failed) return VString();
  VStringList names(1);
  for (VEntity* item = VEntity::FindNext(entity, IdENUI, nullptr); item; item = VEntity::FindNext(entity, IdENUI, item)) {
    const uint32_t bits = ItemValue(item, failed);
    if (failed) return VString();
    // Each item taken removes its bits from rest. With A = 1, B = 2 and C = 4, the number 5 takes
    // A, leaves 4, skips B and takes C.
    if (bits & rest) {
      names.Add(item->GetName());
      rest &= ~bits;
    }
  }
  // Bits left over belong to no item, so the number has no literal: with the same items, 9 leaves
  // 8 and gives empty text.
  return rest ? VString() : FromList(&names);
}

VString VMachineContext::GetZero(const VString& type) const { return prototyper_->GetZero(type); }

VPath VMachineContext::GetResource(const VPath& resource, const VPath& type, const VPath& location,
                                   const VStringCursor& position) {
  return prototyper_->LoadResource(resource, type, location, position);
}

void VMachineContext::CollectConstString(const VString& text) { prototyper_->CollectConstString(text); }
