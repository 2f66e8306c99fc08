/*
 * Numbers entities as they are made, finds, counts and reorders them among their siblings, and
 * maps kind codes to keyword texts and type attributes. Serials come from a counter of the process
 * unless the calling thread has a serial scope, which numbers from 1 and records the entities. The
 * sibling operations share AsEntity, which tells entities from other nodes, so a place counted in
 * entities can differ from one counted in nodes. The identifier tests at the end work on text
 * alone.
 */
#include "model/VEntity.h"

#include <sys/single_threaded.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <typeinfo>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "foundation/VScanner.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"

V_TAG_POOL_DEFINE(VEntity)
V_TAG_POOL_DEFINE(VUnitEntity)

namespace {

std::atomic<uint64_t> gLastSerial{0};
// The innermost scope of this thread, head of a chain linked through outer_. The initial-exec
// model avoids a lookup call; a library loaded by dlopen then needs room for it in the static TLS
// block.
thread_local VEntity::VSerialScope* tSerials __attribute__((tls_model("initial-exec"))) = nullptr;

}  // namespace

// Runs inside the constructors, while made is still being built, so its address is stored but
// nothing of it may be read here. In a scope the serial is the list's length after adding, which
// puts serial s at index s - 1; the destructor relies on that.
uint64_t VEntity::NextSerial(VEntity* made) {
  if (VSerialScope* scope = tSerials) {
    scope->made_.push_back(made);
    return scope->made_.size();
  }
  // While the process has one thread, nobody else counts at the same time.
  if (__libc_single_threaded) {
    // A separate load and store spare the atomic increment; with a second thread running, both
    // could read the same value and hand out one serial twice.
    const uint64_t serial = gLastSerial.load(std::memory_order_relaxed) + 1;
    gLastSerial.store(serial, std::memory_order_relaxed);
    return serial;
  }
  return ++gLastSerial;
}

// Claims the block in one atomic step, so concurrent callers get disjoint ranges. With the last
// serial at 100, n = 5 returns 101 and leaves the counter at 105; PlaceSerial(101) then turns
// scope serial 3 into 103.
uint64_t VEntity::ReserveSerials(uint64_t n) { return gLastSerial.fetch_add(n) + 1; }

// Scopes nest like a stack, the previous one waiting in outer_. They must end on the thread that
// made them and in reverse order, else tSerials is left pointing at a scope that is gone.
VEntity::VSerialScope::VSerialScope() : outer_(tSerials) { tSerials = this; }

VEntity::VSerialScope::~VSerialScope() { tSerials = outer_; }

VEntity::VSerialScope* VEntity::VSerialScope::Current() { return tSerials; }

// The place is set to null, not erased: erasing would shift later entities away from their serials
// and let the next serial repeat one in use.
VEntity::~VEntity() {
  // Only the scope's own record of this entity is dropped: a serial of the
  // process or of another scope may stand at the same place.
  if (VSerialScope* scope = tSerials; scope && serial_ - 1 < scope->made_.size() && scope->made_[serial_ - 1] == this)
    scope->made_[serial_ - 1] = nullptr;
}

namespace {

struct VKind {
  int id;
  VString text;
  const VString* type;
};

// Initialized at compile time, so the table can be read even while static objects of other source
// files are being constructed. A null type marks a kind without a data type.
constinit const VKind kKinds[] = {
    {IdARGU, u"arg", &AttrType},
    {IdARRA, u"array", &AttrType},
    {IdAUOB, u"autoobject", &AttrClass},
    {IdCLAS, u"class", &AttrSuperClass},
    {IdCONS, u"const", &AttrConstantType},
    {IdENUI, u"item", nullptr},
    {IdENUM, u"enum", nullptr},
    {IdINLI, u"inline", nullptr},
    {IdLANG, u"language", nullptr},
    {IdMACR, u"macro", nullptr},
    {IdMETH, u"method", nullptr},
    {IdNOAR, u"note arrow", nullptr},
    {IdNOGR, u"note group", nullptr},
    {IdNOLE, u"note legend", nullptr},
    {IdOBJE, u"object", &AttrClass},
    {IdOBJP, u"preset", nullptr},
    {IdONGE, u"onget", nullptr},
    {IdONSE, u"onset", nullptr},
    {IdPROF, u"profile", nullptr},
    {IdPROP, u"property", &AttrType},
    {IdRESI, u"attr", nullptr},
    {IdRESO, u"resource", &AttrResourceClass},
    {IdSET, u"set", nullptr},
    {IdSLOT, u"slot", nullptr},
    {IdSTYL, u"style", nullptr},
    {IdTHIS, u"this class", nullptr},
    {IdUNIT, u"unit", nullptr},
    {IdVARI, u"var", &AttrType},
    {IdVAUO, u"vautoobject", &AttrClass},
    {IdVCLA, u"vclass", &AttrVariantOf},
    {IdVCON, u"vconst", &AttrConstantType},
    {IdVRES, u"vresource", &AttrResourceClass},
};

const VKind* FindKind(int id) {
  for (const VKind& kind : kKinds)
    if (kind.id == id) return &kind;
  return nullptr;
}

// The words of the language, of C and C++ and of the compilers of the
// generated code.
const char16_t* const kReserved[] = {
    u"auto", u"double", u"int", u"struct", u"break", u"else", u"long", u"switch", u"case", u"enum",
    u"register", u"typedef", u"char", u"extern", u"return", u"union", u"const", u"float", u"short",
    u"unsigned", u"continue", u"for", u"signed", u"void", u"default", u"goto", u"sizeof", u"volatile", u"do",
    u"if", u"static", u"while", u"main", u"asm", u"bad_cast", u"bad_typeid", u"bool", u"catch", u"class",
    u"const_cast", u"delete", u"dynamic_cast", u"except", u"explicit", u"false", u"finally", u"friend",
    u"inline", u"mutable", u"namespace", u"new", u"operator", u"private", u"protected", u"public",
    u"static_cast", u"reinterpret_cast", u"template", u"this", u"throw", u"true", u"try", u"type_info",
    u"typeid", u"typename", u"virtual", u"allocate", u"__inline", u"property", u"__asm", u"__int8",
    u"selectany", u"__based", u"__int16", u"__cdecl", u"__int32", u"__stdcall", u"__single_inheritance",
    u"__declspec", u"__int64", u"thread", u"dllexport", u"__leave", u"__try", u"dllimport",
    u"__multiple_inheritance", u"uuid", u"__except", u"naked", u"__uuidof", u"__fastcall", u"nothrow",
    u"__finally", u"__virtual_inheritance", u"declaration", u"directive", u"__assume", u"noreturn", u"wmain",
    u"WinMain", u"interface", u"abstract", u"boolean", u"byte", u"extends", u"final", u"implements",
    u"import", u"instanceof", u"native", u"package", u"synchronized", u"throws", u"transient", u"null",
    u"unit", u"int8", u"int16", u"int32", u"uint8", u"uint16", u"uint32", u"string", u"rect", u"point",
    u"color", u"set", u"var", u"arg", u"array", u"trace", u"super", u"endif", u"elseif", u"pure", u"onget",
    u"onset", u"slot", u"signal", u"object", u"none", u"language", u"tracestack", u"postsignal",
    u"idlesignal", u"styles", u"parentthis", u"classof", u"attachobserver", u"detachobserver",
    u"notifyobservers", u"int64", u"uint64", u"trap", u"defer", u"send", u"post", u"transition", u"ref",
    u"transit", u"fallthrough",
    nullptr};

// Sibling walks pass every member of a unit: the classes the reader makes
// are told by their exact type before a walk through the class tree.
VEntity* AsEntity(VNode* node) {
  // typeid gives the exact class, so an object of a derived class such as VUnitEntity matches none
  // of these tests and goes on to the dynamic_cast. The node must not be null, or typeid throws.
  const std::type_info* type = &typeid(*node);
  if (type == &typeid(VEntity)) return static_cast<VEntity*>(node);
  if (type == &typeid(VAttribute) || type == &typeid(VValue) || type == &typeid(VLogic) ||
      type == &typeid(VTypedAttribute))
    return nullptr;
  return dynamic_cast<VEntity*>(node);
}

// Moves the children that pass the test to the front, keeping their order.
template <class Test>
int MoveToFront(VNode* owner, Test test) {
  int count = 0;
  // Passing nodes go before place, which advances only while the children tested so far have all
  // passed. With children x E y F and a test for E and F, place stays at x, and the result is E F
  // x y.
  VNode* place = owner->GetFirst();
  for (VNode* node = owner->GetFirst(); node;) {
    // Read before the node moves, since its next sibling changes with the move.
    VNode* next = node->GetNext();
    if (test(node)) {
      if (node == place) {
        place = next;
      } else {
        owner->Remove(node);
        owner->Add(node, place);
      }
      ++count;
    }
    node = next;
  }
  return count;
}

// Starts beside child when one is given, else at the first or last child of the tag, so passing
// the last result back as child continues the walk.
template <class Test>
VEntity* Walk(const VTag* tag, const VTag* child, bool forward, Test test) {
  if (!tag) return nullptr;
  VNode* node = child ? (forward ? child->VNode::GetNext() : child->VNode::GetPrev())
                      : (forward ? tag->VNode::GetFirst() : tag->VNode::GetLast());
  for (; node; node = forward ? node->GetNext() : node->GetPrev()) {
    VEntity* entity = AsEntity(node);
    if (entity && test(entity)) return entity;
  }
  return nullptr;
}

}  // namespace

void VEntity::SearchString(const VSearchString& search, VLogSink* sink) const {
  if (!sink) return;
  VString description;
  if (memberFlags_ != 0) description += VString(u"inherited ");
  if (VAttribute::Attribute(this, AttrNative, VString::Empty) == VString(u"true")) description += VString(u"native ");
  description += GetEntityIdText(this);
  if (description.Length() > 0) description += VString(u" ");
  // The name is searched together with the description but not logged with it, so a search can
  // match across both, as in "method Draw".
  if (search.Search(description + GetName(), 0) >= 0)
    sink->Add(new VLogFound(description, new VPathLocator(GetPath())), -1);
}

VTag* VEntity::Clone() const { return new VEntity(*this, VSameName()); }

int VEntity::IsEntityID(const int* ids) const {
  for (const int* id = ids; id && *id; ++id)
    if (*id == id_) return id_;
  return 0;
}

int VEntity::GetEntityIndex() const {
  int index = 0;
  for (VNode* node = VNode::GetPrev(); node; node = node->GetPrev())
    if (AsEntity(node)) ++index;
  return index;
}

// The listed kinds form one group that keeps its present order; the order of the codes in ids has
// no influence. Returns the size of the group, moved or not.
int VEntity::OrderEntities(const int* ids) {
  return MoveToFront(this, [&](VNode* node) {
    VEntity* entity = AsEntity(node);
    return entity && entity->IsEntityID(ids);
  });
}

int VEntity::OrderNonEntities() {
  return MoveToFront(this, [](VNode* node) { return !AsEntity(node); });
}

// With n = 3 and later siblings x E y F z, the walk meets two entities and notes place 4 for F:
// this entity moves 4 places, z stays behind it, and 1 is returned. With n = -3 and two entities
// before it, the result is -1. Without an owner nothing moves and n comes back whole.
int VEntity::ReorderEntity(int n) {
  VNode* owner = VNode::GetOwner();
  if (!owner || n == 0) return n;
  // Widened before negating, since the lowest int has no positive counterpart in int.
  const long long wanted = n > 0 ? n : -static_cast<long long>(n);
  // Moves next to the last entity passed, not past the other tags behind it.
  int entities = 0, places = 0, reach = 0;
  for (VNode* node = n > 0 ? VNode::GetNext() : VNode::GetPrev(); node && entities < wanted;
       node = n > 0 ? node->GetNext() : node->GetPrev()) {
    ++places;
    if (AsEntity(node)) {
      ++entities;
      reach = places;
    }
  }
  if (entities > 0) owner->Reorder(this, n > 0 ? reach : -reach, nullptr);
  return n > 0 ? n - entities : n + entities;
}

int VEntity::CountEntities(const VTag* tag) {
  int count = 0;
  if (tag)
    for (VNode* node = tag->VNode::GetFirst(); node; node = node->GetNext())
      if (AsEntity(node)) ++count;
  return count;
}

// From a null start, n = 2 gives the third entity, and a negative n steps off the front to null.
VEntity* VEntity::FindEntity(const VTag* tag, int n, VEntity* start) {
  VEntity* entity = start ? start : FindNext(tag, 0, nullptr);
  for (; entity && n > 0; --n) entity = FindNext(tag, 0, entity);
  for (; entity && n < 0; ++n) entity = FindPrev(tag, 0, entity);
  return entity;
}

VEntity* VEntity::FindNext(const VTag* tag, int id, const VTag* child) {
  return Walk(tag, child, true, [&](VEntity* e) { return id == 0 || e->id_ == id; });
}

VEntity* VEntity::FindNext(const VTag* tag, const int* ids, const VTag* child) {
  return Walk(tag, child, true, [&](VEntity* e) { return e->IsEntityID(ids) != 0; });
}

// Searches depth first, testing a child before its descendants, and also descends into children
// that are no entities. The tag itself is not tested.
VEntity* VEntity::FindSerial(const VTag* tag, uint64_t serial) {
  for (VTag* child = tag ? tag->GetFirst() : nullptr; child; child = child->GetNext()) {
    if (auto* entity = dynamic_cast<VEntity*>(child); entity && entity->serial_ == serial) return entity;
    if (VEntity* found = FindSerial(child, serial)) return found;
  }
  return nullptr;
}

VEntity* VEntity::FindPrev(const VTag* tag, int id, const VTag* child) {
  return Walk(tag, child, false, [&](VEntity* e) { return id == 0 || e->id_ == id; });
}

VEntity* VEntity::FindPrev(const VTag* tag, const int* ids, const VTag* child) {
  return Walk(tag, child, false, [&](VEntity* e) { return e->IsEntityID(ids) != 0; });
}

// The copy gets a serial of its own, and its modified, changed-outside and old-version marks, disk
// path and scoped texts start fresh. notLoaded_ is carried over, because the copy must not be
// written over the unread file either.
VTag* VUnitEntity::Clone() const {
  auto* copy = new VUnitEntity(GetName());
  copy->SetMemberFlags(GetMemberFlags());
  copy->SetEnvFlags(GetEnvFlags());
  copy->lastChange_ = lastChange_;
  copy->notLoaded_ = notLoaded_;
  return copy;
}

VPath VUnitEntity::GetPath(int trailing) const {
  VPath path = VTag::GetPath(0);
  if (trailing && path.Length() > 0) path += VPath::DoubleColon;
  return path;
}

VUnitEntity* VUnitEntity::FindNext(const VTag* owner, const VTag* child) {
  return FindNextOf<VUnitEntity>(owner, child);
}

const VString& GetEntityIdText(int id) {
  const VKind* kind = FindKind(id);
  return kind ? kind->text : VString::Empty;
}

const VString& GetEntityIdText(const VEntity* entity) {
  return entity ? GetEntityIdText(entity->GetEntityID()) : VString::Empty;
}

VString GetDataTypeText(const VEntity* entity) {
  const VKind* kind = entity ? FindKind(entity->GetEntityID()) : nullptr;
  if (!kind || !kind->type) return VString::Empty;
  return VAttribute::Attribute(entity, *kind->type, VString::Empty);
}

// A property whose AttrType value is int32 gives "property int32"; if either part is empty, no
// blank is added.
VString GetEntityTypeText(const VEntity* entity) {
  if (!entity) return VString::Empty;
  VString text = GetEntityIdText(entity);
  VString type = GetDataTypeText(entity);
  if (text.Length() > 0 && type.Length() > 0) text += VString(u" ") + type;
  return text;
}

int IsValidIdentifier(const VString& text) {
  auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  // A name longer than the scanner's word would not read back.
  if (!letter(text[0]) || text.Length() > VScanner::MaxToken) return 0;
  for (int i = 1; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_') return 0;
  }
  return 1;
}

// Case counts: WinMain is reserved, winmain is not. The set leaves out the closing null of
// kReserved, from which no string_view may be made.
int IsReservedIdentifier(const VString& text) {
  // Asked for every name that is read.
  static const std::unordered_set<std::u16string_view> reserved(std::begin(kReserved), std::end(kReserved) - 1);
  // The units that begin a reserved word, and the longest one: most names
  // are told apart without hashing them.
  static const auto [firsts, longest] = [] {
    std::array<bool, 128> units{};
    size_t length = 0;
    for (const char16_t* const* word = kReserved; *word; ++word) {
      std::u16string_view view(*word);
      units[view[0] & 127] = true;
      length = std::max(length, view.size());
    }
    return std::pair(units, length);
  }();
  const char16_t first = text[0];
  // The range test comes first because firsts has 128 places. "height" ends here, as no reserved
  // word begins with h, and so does a name over 22 units, the length of __multiple_inheritance.
  if (first >= 128 || !firsts[first] || static_cast<size_t>(text.Length()) > longest) return 0;
  return reserved.count(text.View()) ? 1 : 0;
}
