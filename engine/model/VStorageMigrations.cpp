// Rewrites that bring content written for older framework versions up to
// date right after it has been read.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

namespace {

constexpr std::u16string_view kResources = u"Resources";

// The resources that moved from "Resources" to "OldResources". The order
// decides when one name is a prefix of another.
constexpr std::u16string_view kOldResources[] = {
    u"ButtonBlue",      u"ButtonDarkGray", u"ButtonGray",     u"ButtonGreen",     u"ButtonRed",
    u"ButtonYellow",    u"ConfirmationIcon", u"ExclamationIcon", u"FlatButtonFrame", u"FontArial12",
    u"FontArial24",     u"FontVerdana18",  u"FontVerdana20",  u"FontVerdana24",   u"InformationIcon",
    u"KeyBackspace",    u"KeyCapsShift",   u"KeyClose",       u"KeyEnter",        u"KeyShift",
    u"KeyTab",          u"LightCone",      u"OpenIcon",       u"PanelDarkGray",   u"PanelGray",
    u"ReturnIcon",      u"ShadowFrame",    u"SunkenFrame1",   u"SunkenFrame2",    u"SunkenFrame3",
    u"SunkenFrame4",    u"SunkenFrame5",   u"RotaryKnob",     u"GaugeNeedle",     u"GlassBlue",
};

// The former "Steel" resources of "Resources": the prefix a name begins with
// and what it becomes, tested in this order.
struct VSteelRule {
  std::u16string_view prefix;
  std::u16string_view replacement;
};
constexpr VSteelRule kSteelRules[] = {
    {u"SteelRotaryKnob", u"RotaryKnobBack"},
    {u"SteelRotaryMark", u"RotaryKnobMark"},
    {u"Steel", u""},
    {u"LedType", u"LedType"},
};

bool IsWordUnit(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

size_t SkipBlanks(std::u16string_view text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from;
}

// Rewrites at p (where "Resources" stands) and q (where the member name
// begins) and returns where the search goes on, or npos when the rewrite does
// not apply.
using VRewrite = size_t (*)(std::u16string& text, size_t p, size_t q);

size_t RewriteOldRes(std::u16string& text, size_t p, size_t q) {
  std::u16string_view name = std::u16string_view(text).substr(q);
  for (std::u16string_view old : kOldResources) {
    if (!name.starts_with(old)) continue;
    text.replace(p, kResources.size(), u"OldResources");
    return q + 3 + old.size();
  }
  return std::u16string::npos;
}

size_t RewriteSteelRes(std::u16string& text, size_t p, size_t q) {
  std::u16string_view name = std::u16string_view(text).substr(q);
  for (const VSteelRule& rule : kSteelRules) {
    if (!name.starts_with(rule.prefix)) continue;
    text.replace(q, rule.prefix.size(), rule.replacement);
    text.replace(p, kResources.size(), u"Steel");
    return q - (kResources.size() - 5) + rule.replacement.size();
  }
  return std::u16string::npos;
}

// Where "Resources" first stands in the text, or npos. Most texts hold no
// upper-case 'R' at all, so the search looks for that unit first.
size_t FindResources(std::u16string_view text) {
  if (text.size() < kResources.size()) return std::u16string_view::npos;
  const char16_t* const begin = text.data();
  // The last place where the word still fits.
  const char16_t* const last = begin + (text.size() - kResources.size());
  const char16_t* p = begin;
  auto matches = [](const char16_t* at) { return std::u16string_view(at, kResources.size()) == kResources; };
#ifdef __SSE2__
  // Eight units at a time: the places holding an 'R' are tried.
  const __m128i r = _mm_set1_epi16(static_cast<short>(kResources[0]));
  for (; last - p >= 7; p += 8) {
    __m128i units;
    std::memcpy(&units, p, sizeof units);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, r))) & 0x5555u;
    for (; mask != 0; mask &= mask - 1) {
      const char16_t* at = p + (__builtin_ctz(mask) >> 1);
      if (matches(at)) return static_cast<size_t>(at - begin);
    }
  }
#endif
  for (; p <= last; ++p)
    if (*p == kResources[0] && matches(p)) return static_cast<size_t>(p - begin);
  return std::u16string_view::npos;
}

// The number of references rewritten in one text; text is changed only when
// that number is not 0.
int ScanText(VString& value, VRewrite rewrite) {
  if (FindResources(value.View()) == std::u16string_view::npos) return 0;
  std::u16string text(value.View());
  int count = 0;
  for (size_t p = text.find(kResources); p != std::u16string::npos; p = text.find(kResources, p)) {
    size_t end = p + kResources.size();
    if ((p > 0 && IsWordUnit(text[p - 1])) || (end < text.size() && IsWordUnit(text[end]))) {
      p = end;
      continue;
    }
    size_t colon = SkipBlanks(text, end);
    if (colon >= text.size()) break;
    // Searching on from this unit, not past it: it may begin the next
    // "Resources", as in a comment line ending in the word.
    if (colon + 1 >= text.size() || text[colon] != u':' || text[colon + 1] != u':') {
      p = colon;
      continue;
    }
    size_t q = SkipBlanks(text, colon + 2);
    if (q >= text.size()) break;
    size_t next = rewrite(text, p, q);
    if (next == std::u16string::npos) {
      p = q;
      continue;
    }
    ++count;
    p = next;
  }
  if (count) value = VString(text.data(), text.data() + text.size());
  return count;
}

// What a tag holds for the rewrites: the text it may hold references in
// (attribute values, bodies and values) and itself when it is an entity.
struct VTagKind {
  const VString* text = nullptr;
  VEntity* entity = nullptr;
};

// Every tag of the project passes here: the classes the reader makes are
// told by their exact type, one look at the type for both answers, before a
// walk through the class tree.
[[gnu::always_inline]] inline VTagKind KindOf(VTag* tag) {
  const std::type_info* type = &typeid(*tag);
  if (type == &typeid(VAttribute)) return {&static_cast<VAttribute*>(tag)->GetValue(), nullptr};
  if (type == &typeid(VEntity)) return {nullptr, static_cast<VEntity*>(tag)};
  if (type == &typeid(VValue)) return {&static_cast<VValue*>(tag)->GetValue(), nullptr};
  if (type == &typeid(VLogic)) return {&static_cast<VLogic*>(tag)->GetText(), nullptr};
  if (type == &typeid(VTypedAttribute)) return {&static_cast<VTypedAttribute*>(tag)->GetValue(), nullptr};
  if (type == &typeid(VOrderTag) || type == &typeid(VMultiAttribute) || type == &typeid(VTag)) return {};
  if (type == &typeid(VUnitEntity)) return {nullptr, static_cast<VUnitEntity*>(tag)};
  if (auto* attribute = dynamic_cast<VAttribute*>(tag)) return {&attribute->GetValue(), nullptr};
  if (auto* logic = dynamic_cast<VLogic*>(tag)) return {&logic->GetText(), nullptr};
  if (auto* value = dynamic_cast<VValue*>(tag)) return {&value->GetValue(), nullptr};
  return {nullptr, dynamic_cast<VEntity*>(tag)};
}

void StoreText(VTag* tag, const VString& text) {
  if (auto* attribute = dynamic_cast<VAttribute*>(tag))
    attribute->SetValue(text);
  else if (auto* logic = dynamic_cast<VLogic*>(tag))
    logic->SetText(text);
  else if (auto* value = dynamic_cast<VValue*>(tag))
    value->SetValue(text);
}

// The longer texts of one walk found without "Resources": the tags of a unit
// share their texts, and one buffer always gives the same answer. Only such
// texts are kept, and a text that holds no reference is never replaced, so
// no buffer kept here is freed while the walk runs.
class VCleanTexts {
public:
  // Shorter texts are searched faster than looked up.
  static constexpr int kShortest = 9;

  bool Has(const VString& text) const {
    const Entry& entry = entries_[Slot(text.Get())];
    return entry.units == text.Get() && entry.length == text.Length();
  }
  void Add(const VString& text) { entries_[Slot(text.Get())] = {text.Get(), text.Length()}; }

private:
  struct Entry {
    const char16_t* units = nullptr;
    int length = 0;
  };
  static size_t Slot(const char16_t* units) {
    return (reinterpret_cast<uintptr_t>(units) >> 4 ^ reinterpret_cast<uintptr_t>(units) >> 12) % kSlots;
  }
  static constexpr size_t kSlots = 1024;
  Entry entries_[kSlots];
};

// Applies each rewrite in turn to the text of the tag and returns the
// references each one changed in counts. Texts without "Resources" are only
// read.
void RewriteTag(VTag* tag, const VString* current, const VRewrite* rewrites, int* counts, int n,
                VCleanTexts* clean = nullptr) {
  if (!current) return;
  const bool kept = clean && current->Length() >= VCleanTexts::kShortest;
  if (kept && clean->Has(*current)) return;
  if (FindResources(current->View()) == std::u16string_view::npos) {
    if (kept) clean->Add(*current);
    return;
  }
  VString text = *current;
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    int count = ScanText(text, rewrites[i]);
    counts[i] += count;
    changed += count;
  }
  if (changed) {
    StoreText(tag, text);
    tag->AddModified(changed);
  }
}

void RewriteTag(VTag* tag, const VRewrite* rewrites, int* counts, int n) {
  RewriteTag(tag, KindOf(tag).text, rewrites, counts, n);
}

// One walk over the subtree for all the rewrites, applied in their order.
void RewriteTree(VTag* start, const VRewrite* rewrites, int* counts, int n, VCleanTexts* clean = nullptr) {
  VStorage::FindInTree(start, [&](VTag* tag) {
    RewriteTag(tag, KindOf(tag).text, rewrites, counts, n, clean);
    return false;
  });
}

int RewriteTree(VTag* start, VRewrite rewrite) {
  int count = 0;
  RewriteTree(start, &rewrite, &count, 1);
  return count;
}

}  // namespace

int VStorage::RefactorSteelRes(VTag* start) { return RewriteTree(start, RewriteSteelRes); }

int VStorage::RefactorOldRes(VTag* start) { return RewriteTree(start, RewriteOldRes); }

namespace {

// Each text takes the "Steel" rewrite before the "OldResources" one, as two
// walks one after the other would.
constexpr VRewrite kLoadRewrites[2] = {RewriteSteelRes, RewriteOldRes};

}  // namespace

void VStorage::RefactorResources(VTag* start, int& steel, int& old, const std::vector<const VTag*>& walked) {
  int counts[2] = {0, 0};
  if (walked.empty() || !start) {
    RewriteTree(start, kLoadRewrites, counts, 2);
  } else {
    // The unit entries are children of start.
    std::vector<const VTag*> sorted(walked);
    std::sort(sorted.begin(), sorted.end());
    RewriteTag(start, kLoadRewrites, counts, 2);
    for (VNode* node = start->VNode::GetFirst(); node; node = node->GetNext()) {
      auto* tag = static_cast<VTag*>(node);
      if (!std::binary_search(sorted.begin(), sorted.end(), tag)) {
        RewriteTree(tag, kLoadRewrites, counts, 2);
        continue;
      }
      RewriteTag(tag, kLoadRewrites, counts, 2);
      // Children of a tag are tags: the links are followed without a cast.
      // The members, read long before, are not touched again.
      for (VNode* node = tag->VNode::GetFirst(); node; node = node->GetNext()) {
        auto* child = static_cast<VTag*>(node);
        if (KindOf(child).entity) break;
        RewriteTree(child, kLoadRewrites, counts, 2);
      }
    }
  }
  steel = counts[0];
  old = counts[1];
}

void VStorage::RefactorMembers(VTag* unit, int& steel, int& old) {
  int counts[2] = {0, 0};
  VCleanTexts clean;
  for (VNode* node = unit->VNode::GetFirst(); node; node = node->GetNext())
    if (VEntity* member = KindOf(static_cast<VTag*>(node)).entity)
      RewriteTree(member, kLoadRewrites, counts, 2, &clean);
  steel += counts[0];
  old += counts[1];
}

void VStorage::AddScopedTexts(VTag* start, std::vector<const VTag*>& tags) {
  FindInTree(start, [&](VTag* tag) {
    if (const VString* text = KindOf(tag).text; text && VPath::HoldsScope(text->View())) tags.push_back(tag);
    return false;
  });
}

// Every text the readers give a tag of a unit (attribute values, values,
// bodies) is a piece of the file's decoded text, or a fixed text of theirs
// (none holds the word; "Resources::Font" and the like are only compared),
// or such pieces joined by units that end a word ("\n" between the lines of
// descriptions and bodies, ", " and "-" in lists and font ranges, "::" in
// scopes), or the parts of a type, joined only where the first does not end
// in a letter or digit or the next does not begin with a letter. Blanks are
// dropped only at the start of a line. Pieces join otherwise only where a
// '\' ends a comment line (the next line follows without a separator) and
// where the scanner passes over the feed units 8 and 11; escapes need a '\'
// too. So a text without the word and without any of these units gives no
// tag text that holds the word.
bool VStorage::MayHoldResources(std::u16string_view text) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  auto stops = [&](const char16_t* at) {
    const char16_t c = *at;
    if (c == u'\\' || c == 8 || c == 11) return true;
    return c == kResources[0] && static_cast<size_t>(end - at) >= kResources.size() &&
           std::u16string_view(at, kResources.size()) == kResources;
  };
#ifdef __SSE2__
  // Thirty-two units a step, narrowed to bytes: a unit beyond 255 becomes 0
  // or 255, neither of which is looked for.
  const __m128i r = _mm_set1_epi8(static_cast<char>(kResources[0]));
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i feedB = _mm_set1_epi8(8);
  const __m128i feedF = _mm_set1_epi8(11);
  auto found = [&](__m128i bytes) {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, r), _mm_cmpeq_epi8(bytes, backslash)),
                        _mm_or_si128(_mm_cmpeq_epi8(bytes, feedB), _mm_cmpeq_epi8(bytes, feedF)));
  };
  for (; end - p >= 32; p += 32) {
    __m128i units[4];
    std::memcpy(units, p, sizeof units);
    const __m128i low = found(_mm_packus_epi16(units[0], units[1]));
    const __m128i high = found(_mm_packus_epi16(units[2], units[3]));
    if (!_mm_movemask_epi8(_mm_or_si128(low, high))) continue;
    // The bytes stand in the order of the units: an 'R' of another word
    // costs a look at it alone.
    auto hits = static_cast<uint32_t>(_mm_movemask_epi8(low)) | static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
    for (; hits != 0; hits &= hits - 1)
      if (stops(p + __builtin_ctz(hits))) return true;
  }
#endif
  for (; p < end; ++p)
    if (stops(p)) return true;
  return false;
}

void VStorage::UpdateIDR(VUnitEntity* unit) {
  static constexpr int kClasses[] = {IdCLAS, IdVCLA, 0};
  const VString* const names[] = {&AttrUserConstructor, &AttrUserDestructor, &AttrUserReConstructor};
  for (VEntity* cls = VEntity::FindNext(unit, kClasses, nullptr); cls; cls = VEntity::FindNext(unit, kClasses, cls)) {
    // The first child of each name, found in one walk: a class is read with
    // dozens of members and mostly holds none of them.
    VTag* found[3] = {};
    for (VTag* child = cls->GetFirst(); child; child = child->GetNext())
      for (int i = 0; i < 3; ++i)
        if (!found[i] && child->GetName() == *names[i]) found[i] = child;
    for (VTag* tag : found) {
      auto* method = dynamic_cast<VEntity*>(tag);
      if (!method || (method->GetMemberFlags() & VEntity::Inherited)) continue;
      while (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr)) delete argument;
      for (const VString* child : {&AttrReturnType, &AttrGenerator})
        if (VTag* tag = method->Find(*child)) delete tag;
      auto* description = dynamic_cast<VAttribute*>(method->Find(AttrDescription));
      if (description && description->GetValue().Length() == 0) delete description;
      method->SetMemberFlags(method->GetMemberFlags() | VEntity::Inherited);
    }
  }
}
