#include "model/VTag.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "foundation/VLogSink.h"
#include "foundation/VScanner.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"

V_TAG_POOL_DEFINE(VTag)
V_TAG_POOL_DEFINE(VRoot)

namespace {

// Walks over tags pass here for every node: the classes a project is made
// of are told by their exact type before a search of the class tree.
VTag* AsTag(VNode* node) {
  if (!node) return nullptr;
  const std::type_info* type = &typeid(*node);
  if (type == &typeid(VAttribute) || type == &typeid(VEntity) || type == &typeid(VValue) ||
      type == &typeid(VLogic) || type == &typeid(VTypedAttribute) || type == &typeid(VUnitEntity))
    return static_cast<VTag*>(node);
  return dynamic_cast<VTag*>(node);
}

}  // namespace

VTag::~VTag() { DeleteOwnedChildren(); }

VTag* VTag::At(const VString& name) const { return AsTag(VNamedNode::At(name)); }

VTag* VTag::At(int index) const { return AsTag(VNode::At(index)); }

VTag* VTag::Find(const VString& name) const { return AsTag(VNamedNode::Find(name)); }

VTag* VTag::GetFirst() const { return AsTag(VNode::GetFirst()); }

VTag* VTag::GetLast() const { return AsTag(VNode::GetLast()); }

VTag* VTag::GetNext() const { return AsTag(VNode::GetNext()); }

VTag* VTag::GetPrev() const { return AsTag(VNode::GetPrev()); }

VTag* VTag::GetOwner() const { return AsTag(VNode::GetOwner()); }

void VTag::Touch() {
  for (VTag* tag = this; tag; tag = tag->GetOwner())
    if (tag->OnChanged()) return;
}

// The high half counts the holders, the low half the changes each heard.
uint64_t VVersion::First() {
  static std::atomic<uint64_t> holders{0};
  return (holders.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

void VTag::SetName(const VString& name) {
  if (GetName() == name) return;
  VNamedNode::SetName(name);
  Touch();
}

namespace {
// Set while a tag moves a child for a look-up, on this thread only: the
// hooks keep the name index and leave out the walk. Read by every hook, so
// kept where reading it costs one load.
thread_local bool lookupMove __attribute__((tls_model("initial-exec"))) = false;
}  // namespace

void VTag::ChildLinked(VNode* node) {
  VNamedNode::ChildLinked(node);
  if (!lookupMove) Touch();
}

void VTag::ChildUnlinking(VNode* node) {
  VNamedNode::ChildUnlinking(node);
  if (!lookupMove) Touch();
}

void VTag::MoveFirstUnheard(VNode* node) {
  struct VMoving {
    VMoving() { lookupMove = true; }
    ~VMoving() { lookupMove = false; }
  } moving;
  VNode::ReorderFirst(node);
}

void VTag::SearchString(const VSearchString& search, VLogSink* sink) const {
  if (sink && search.Search(GetName(), 0) >= 0) sink->Add(new VLogFound(GetName(), new VPathLocator(GetPath())), -1);
}

void VTag::SearchText(const VString& text, const VSearchString& search, VLogSink* sink, int all, char16_t marker) const {
  if (!sink) return;
  for (int at = search.Search(text, 0); at >= 0; at = all ? search.Search(text, at + search.Length()) : -1) {
    VString line = Essential(text, at, search.Length());
    int position = at;
    // A line with a breakpoint starts with the marker, which is no text.
    if (marker && line.Find(marker) >= 0) {
      line = line.Middle(1, line.Length() - 1);
      --position;
    }
    sink->Add(new VLogFound(line, new VCursorLocator(GetPath(), VStringCursor(text, position))), -1);
  }
}

VTag* VTag::Clone() const { return new VTag(GetName()); }

VTag* VTag::CloneTree() const {
  VTag* copy = Clone();
  try {
    for (VNode* child = VNode::GetFirst(); child; child = child->GetNext())
      if (VTag* tag = AsTag(child)) copy->Add(tag->CloneTree(), nullptr);
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

VPath VTag::GetPath(int trailing) const {
  VPath path;
  if (VTag* owner = GetOwner()) path = owner->GetPath(1);
  path += GetName();
  if (trailing && path.Length() > 0) path += VPath::Point;
  return path;
}

VString VTag::GetUniqueName(const VString& name, const VStringVector& reserved, int longest) const {
  if (longest < 0 || longest > VScanner::MaxToken) longest = VScanner::MaxToken;
  auto taken = [&](const VString& candidate) { return Find(candidate) || reserved.Find(candidate) >= 0; };
  if (name.Length() <= longest && !taken(name)) return name;
  if (name.Length() > longest && !taken(name.Left(longest))) return name.Left(longest);

  // A name that ends in digits counts on from their value, others from 1.
  int digits = name.Length();
  while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9') --digits;
  VString prefix = name;
  uint64_t number = 1;
  if (digits < name.Length()) {
    prefix = name.Left(digits);
    std::string text = name.Middle(digits, name.Length() - digits).ToUtf8();
    // Beyond the range, count on from the largest number that still fits.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc()) number = UINT32_MAX;
  }
  for (;; ++number) {
    const VString digitsText = VString::Int(static_cast<unsigned long long>(number));
    // A made name never grows past what the reader reads back: the stem
    // gives way to the number.
    const int room = longest - digitsText.Length();
    VString candidate =
        VString(u"%0%1").Format(prefix.Length() > room ? prefix.Left(room) : prefix, digitsText);
    if (!taken(candidate)) return candidate;
  }
}

void VTag::ClearModified() {
  SetModified(0);
  for (VNode* child = VNode::GetFirst(); child; child = child->GetNext())
    if (VTag* tag = AsTag(child)) tag->ClearModified();
}

int VTag::GetModifiedState() const {
  int state = GetModified();
  for (VNode* child = VNode::GetFirst(); child; child = child->GetNext())
    if (VTag* tag = AsTag(child)) state += tag->GetModifiedState();
  return state;
}

VString VTag::Essential(const VString& text, int offset, int length) {
  if (offset < 0 || length < 1) return VString::Empty;
  if (offset > text.Length()) offset = text.Length();
  int start = offset;
  while (start > 0 && text[start - 1] != u'\n') --start;
  int end = text.Find(u'\n', offset);
  if (end < 0) end = text.Length();
  return text.Middle(start, end - start);
}

VTag* VRoot::Clone() const { return new VRoot(); }
