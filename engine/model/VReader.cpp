/*
 * Reads the text of a project or unit file, or of a single definition, into a tree of tags. The
 * entry points run their work through Guarded with a fallback result for a failed read; LogError
 * logs and then throws, so the code behind a failed test is not reached. DefinitionsHead gathers
 * comments and directives into fields before Dispatch finds and runs the reader of the keyword
 * that follows. ReadVersion has to run before the definitions, as major_ selects the member
 * readers. Many steps first try the units that BlockAhead shows and otherwise go unit by unit;
 * both ways must accept the same text.
 */
#include "model/VReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "foundation/VNode.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPath.h"
#include "model/VTag.h"
#include "operators/VConvert.h"

namespace {

const VString MsgIdentifierTooLong(
    u"The identifier '%0...' is too long. Korvane expects that an identifier has at most 255 characters.");

}  // namespace

// The placeholders count the arguments of Format from 0. MsgWrongVersion, for example, takes the
// version found as %0.%1 and the highest accepted one as %2.%3, so changing the order in a message
// means changing the call that fills it.
const VString VReader::MsgMissingVersion(
    u"Missing $version directive. Korvane expects that each project and unit file start with the $version directive "
    u"followed by the version number of the used Tulan syntax. If the $version directive is missed, Korvane assumes "
    u"that the Tulan syntax version is 1.0.");
const VString VReader::MsgWrongVersion(
    u"Can not read the file, because of its wrong version. The content of the file is signed by version %0.%1. This "
    u"version of Korvane, however, accepts files signed with a maximum of version %2.%3. Probably the file has been "
    u"stored with an newer version of Korvane.");
// Names the same keywords as the table in ReadRoot; a keyword added there has to be added to this
// message and the next one.
const VString VReader::MsgProjectKeyword(
    u"Unexpected keyword '%0' found in the project file. Only 'profile', 'language', 'style', 'unit' or 'note' can be "
    u"used here.");
const VString VReader::MsgProjectSign(
    u"Missing keyword at the beginning of a definition within a project file. Every definition must start with a "
    u"keyword 'profile', 'language', 'style', 'unit' or 'note'. Instead of the expected keyword an illegal sign '%0' "
    u"has been found.");
// Goes with the keyword table in ReadUnit in the same way, as does MsgUnitSign.
const VString VReader::MsgUnitKeyword(
    u"Unexpected keyword '%0' found in the unit file. Only 'const', 'resource', 'enum', 'set', 'inline', 'class', "
    u"'autoobject', 'vconst', 'vresource', 'vclass', 'vautoobject' or 'note' can be used here.");
const VString VReader::MsgUnitSign(
    u"Missing keyword at the beginning of a definition within a unit file. Every definition must start with a keyword "
    u"'const', 'resource', 'enum', 'set', 'inline', 'class', 'autoobject', 'vconst', 'vresource', 'vclass', "
    u"'vautoobject' or 'note'. Instead of the expected keyword an illegal sign '%0' has been found.");
const VString VReader::MsgKeyword(
    u"Unexpected keyword '%0' found. Korvane expects that every definition must start with a keyword (e.g. const, "
    u"resource, class, method, ...). But the found keyword '%0' is illegal or it is used in a wrong context.");
const VString VReader::MsgSign(
    u"Missing keyword at the beginning of a definition. Every definition must start with an keyword (e.g. const, "
    u"resource, class, method, ...). Instead of the expected keyword an illegal sign '%0' has been found.");
const VString VReader::MsgSingleSlash(
    u"Unexpected sign '/' found. Probably it is a start of a comment. But a valid comment must start with a double "
    u"slash //. A single slash is not allowed here.");
const VString VReader::MsgIncompleteDirective(
    u"Incomplete directive. The '$' sign starts a directive, but no directive name could be found. The '$' sign must "
    u"be followed by directive name (e.g. $output).");
const VString VReader::MsgInvalidDirective(
    u"Invalid directive name '%0' found. Only $rect, $reorder and $output directives are supported.");
const VString VReader::MsgOutputArgument(
    u"The $output directive expects an argument. The argument must contain a bool literal (true or false) or a name of "
    u"profile.");
const VString VReader::MsgMultiLingualArgument(
    u"The $multilingual directive expects an argument. The argument must contain a bool literal (true or false).");
const VString VReader::MsgVariantArgument(
    u"The $variant directive expects an argument. The argument must contain a bool literal (true or false), a profile "
    u"or style name.");
const VString VReader::MsgReorderNumber(
    u"Wrong constant number in the $reorder directive for the member '%0'. The $reorder directive expects only "
    u"positive integer values.");
const VString VReader::MsgReorderDefined(u"The directive '$reorder %0' is already defined.");
const VString VReader::MsgIncludeExpected(u"'$include' directive expected.");
const VString VReader::MsgIncludeDefined(u"The directive '$include %0' is already defined.");
const VString VReader::MsgIncludeSign(u"Unexpected sign '%0' found. '$include' directive expected.");
const VString VReader::MsgIdentifierExpected(u"Identifier expected.");
const VString VReader::MsgInvalidIdentifier(
    u"The identifier '%0' is not valid. Ruvavede expects that an identifier must start with a character 'a'..'z' or "
    u"'A'..'Z' followed by any number of characters, digits and the '_' underscore sign.");
const VString VReader::MsgReservedIdentifier(
    u"The identifier '%0' is a reserved keyword and can not be used. The usage of reserved keywords for identifiers "
    u"can affect the functionality of the generated code. You should change the identifier and try again to load the "
    u"file.");
const VString VReader::MsgDelimiterExpected(u"Delimiter '%0' expected.");
const VString VReader::MsgConstantExpected(u"Constant decimal number expected.");
const VString VReader::MsgMissingTerminator(
    u"Missing '%0' at the end of the line. Korvane expects that this line must be terminated by a '%0' sign. No other "
    u"signs are allowed after the '%0' sign. So the '%0' sign must be the last sign of the line. Please make sure the "
    u"line ends with a '%0' sign and try again.");
const VString VReader::MsgAlreadyDefined(u"Can not load the %1 '%0'. The identifier '%0' is already defined.");
const VString VReader::MsgProfileKeyword(
    u"Unexpected keyword '%0' found in the profile definition. Only macros, annotations and attributes started with "
    u"the keywords 'macro', 'note' or 'attr' are allowed here.");
const VString VReader::MsgProfileSign(
    u"Missing 'macro', 'note' or 'attr' keyword to start a macro, annotation or attribute definition within a profile. "
    u"Instead of the expected keyword an illegal sign '%0' has been found.");
const VString VReader::MsgUnitAttrKeyword(
    u"Unexpected keyword '%0' found at the beginning of an unit attribute. A unit attribute must start with the 'attr' "
    u"keyword.");
const VString VReader::MsgUnitAttrSign(
    u"Missing keyword 'attr' at the beginning of an unit attribute. Instead of the expected keyword 'attr' an illegal "
    u"sign '%0' has been found.");
const VString VReader::MsgUnitAttrMissing(
    u"The unit '%0' expects the '%1' attribute. The attribute describes where the unit file is stored in.");
const VString VReader::MsgWevra10(
    u"Your project uses the framework Wevra 1.0. The support for this framework ends with Korvane 7.10. In order to "
    u"continue working with your project you have to downgrade to Korvane 7.10.");
const VString VReader::MsgClassKeyword(
    u"Unexpected keyword '%0' found within the class definition. Only 'var', 'array', 'property', 'object', 'method', "
    u"'onset', 'onget', 'slot' or 'note' can be used here.");
const VString VReader::MsgClassSign(
    u"Missing keyword at the beginning of a member definition within a class. Every member must start with a keyword "
    u"'var', 'array', 'property', 'object', 'method', 'onset', 'onget', 'slot' or 'note'. Instead of the expected "
    u"keyword an illegal sign '%0' has been found.");
const VString VReader::MsgVariantOrigin(u"Name of the origin for this %0 variant expected after the ':' delimiter.");
const VString VReader::MsgArgExpected(u"Missing keyword 'arg' at the beginning of a method argument.");
const VString VReader::MsgMethodBrace(
    u"Missing '}' at the end of the method '%0'. Possibly the code block is not indented correctly. Korvane expects "
    u"that the code block is indented by at least one space character. Tip: avoid any tabulators.");
const VString VReader::MsgOnGetBrace(
    u"Missing '}' at the end of the OnGet() method '%0'. Possibly the code block is not indented correctly. Korvane "
    u"expects that the code block is indented by at least one space character. Tip: avoid any tabulators.");
const VString VReader::MsgOnSetBrace(
    u"Missing '}' at the end of the OnSet() method '%0'. Possibly the code block is not indented correctly. Korvane "
    u"expects that the code block is indented by at least one space character. Tip: avoid any tabulators.");
const VString VReader::MsgSlotBrace(
    u"Missing '}' at the end of the slot method '%0'. Possibly the code block is not indented correctly. Korvane "
    u"expects that the code block is indented by at least one space character. Tip: avoid any tabulators.");
const VString VReader::MsgDefaultValue(
    u"Could not load the 'default' value. Probably the proprietary definition, which owns this value, contains already "
    u"another definition with the name 'default'.");
const VString VReader::MsgValueDefined(
    u"Could not load the '%0' value. Probably the proprietary definition, which owns this value, contains already "
    u"another definition with the same name '%0'.");
const VString VReader::MsgArrayInitializer(u"Expected '(' to start a list with array initialization values or a ';'.");
const VString VReader::MsgArrayItem(
    u"Array initialization value has to start with 'Default' followed by the index of the array item between a pair of "
    u"'[..]'. For example: 'Default[2]'.");
const VString VReader::MsgEnumKeyword(
    u"Unexpected keyword '%0' found within an enum definition. Only 'item' or 'note' can be used here.");
const VString VReader::MsgEnumSign(
    u"Missing keyword at the beginning of a definition within an enum. Every definition must start with the keyword "
    u"'item' or 'note'. Instead of the expected keyword an illegal sign '%0' has been found.");
const VString VReader::MsgSetKeyword(
    u"Unexpected keyword '%0' found within a set definition. Only 'item' or 'note' can be used here.");
const VString VReader::MsgSetSign(
    u"Missing keyword at the beginning of a definition within a set. Every definition must start with the keyword "
    u"'item' or 'note'. Instead of the expected keyword an illegal sign '%0' has been found.");
const VString VReader::MsgResourceAttrKeyword(
    u"Unexpected keyword '%0' found at the beginning of a resource attribute. A resource attribute must start with the "
    u"'attr' keyword.");
const VString VReader::MsgResourceAttrSign(
    u"Missing keyword 'attr' at the beginning of a resource attribute. Instead of the expected keyword 'attr' an "
    u"illegal sign '%0' has been found.");
const VString VReader::MsgInlineBrace(
    u"Missing '}' at the end of the inline code '%0'. Possibly the code block is not indented correctly. Korvane "
    u"expects that the code block is indented by at least one space character. Tip: avoid any tabulators.");
const VString VReader::MsgNoteType(u"Expected valid annotation type 'group', 'legend' or 'arrow'.");
const VString VReader::MsgGroupAttribute(u"Unexpected attribute '%0' found within a 'group' annotation definition.");
const VString VReader::MsgLegendAttribute(u"Unexpected attribute '%0' found within a 'legend' annotation definition.");
const VString VReader::MsgArrowAttribute(u"Unexpected attribute '%0' found within an 'arrow' annotation definition.");
const VString VReader::MsgNoteAttrDefined(u"The attribute '%0' is already defined within the annotation '%1'.");
const VString VReader::MsgNoteAttrExpected(
    u"Expected keyword 'attr' to start an annotation attribute or '}' to terminate the attributes list.");
const VString VReader::MsgNotSupported(
    u"Definitions starting with the keyword '%0' can not be read by this version yet.");

namespace {

// The values that DefinitionsHead gives to multiLingual_ and variant_ when a definition has no
// such directive.
constinit const VString kFalse{u"false"};
constinit const VString kTrue{u"true"};

VString Sign(char16_t c) { return VString(c, 1); }

// A version number as written; a number too big for 32 bits stays too big
// instead of wrapping into an accepted version.
uint32_t VersionNumber(const VString& digits) {
  uint64_t value = 0;
  for (char16_t c : digits.View()) {
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    // Tested after each digit, so value is below 2^32 at the start of every turn and the
    // multiplication by ten cannot overflow 64 bits. "4294967296" ends here as 4294967295; a text
    // without digits gives 0.
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

VString Joined(const std::u16string& text) { return VString(text.data(), text.data() + text.size()); }

void Append(VTag* owner, VTag* tag) { owner->Add(tag, static_cast<VTag*>(nullptr)); }

bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool AsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One of the entries of the table, which ends with null. Compared unit by
// unit, without measuring each entry first.
bool IsKeyword(std::u16string_view word, const char16_t* const* table) {
  for (; *table; ++table) {
    const char16_t* keyword = *table;
    size_t i = 0;
    while (i < word.size() && keyword[i] != 0 && keyword[i] == word[i]) ++i;
    // Both have to end at the same place. The word "in" matches the beginning of "inline" but is
    // not that keyword, and "settings" is not "set".
    if (i == word.size() && keyword[i] == 0) return true;
  }
  return false;
}

// The length of a rectangle written as "<a,b,c,d>" with plain decimal digits
// at the start of units, or 0 for any other form.
int PlainRect(const char16_t* units, int n) {
  int i = 0;
  if (i == n || units[i++] != u'<') return 0;
  // Four numbers of one to nine digits, which always fit into 32 bits. "<10,20,150,60>" gives 14;
  // a sign, a blank or a tenth digit gives 0 and leaves the text to the slower reading in
  // Directive.
  for (int number = 0; number < 4; ++number) {
    const int first = i;
    while (i < n && i - first < 9 && AsciiDigit(units[i])) ++i;
    if (i == first || i == n || units[i++] != (number < 3 ? u',' : u'>')) return 0;
  }
  return i;
}

bool AsciiNameUnit(char16_t c) { return AsciiLetter(c) || AsciiDigit(c) || c == u'_'; }

// Whether the plain ASCII units show the word as a whole name: 1 when they
// start with it and a unit that ends names follows, 0 when they show another
// name, -1 when units does not tell, for a feed or a unit beyond ASCII
// among the first n, or n not beyond the word.
int ShowsName(const char16_t* units, int n, std::u16string_view word) {
  const auto length = static_cast<int>(word.size());
  // One unit beyond the word is needed for an answer: if only "set" is shown, the text could still
  // go on as "setup".
  if (length == 0 || n <= length) return -1;
  for (int i = 0; i <= length; ++i)
    if (units[i] >= 128 || units[i] == VScanner::BFeedChar || units[i] == VScanner::FFeedChar) return -1;
  // A digit or a sign at the start is a clear no, since no name begins with it; the caller need
  // not scan.
  if (AsciiDigit(units[0]) || !AsciiNameUnit(units[0])) return 0;
  for (int i = 0; i < length; ++i)
    if (units[i] != word[i] || !AsciiNameUnit(units[i])) return 0;
  return AsciiNameUnit(units[length]) ? 0 : 1;
}

// Whether a name that the unit follows ends before it: a plain ASCII unit
// that no name holds and that is no feed, behind which the name could go on.
bool EndsName(char16_t c) {
  return c < 128 && !AsciiNameUnit(c) && c != VScanner::BFeedChar && c != VScanner::FFeedChar;
}

}  // namespace

namespace {

// Every name and text of a load is hashed: the short ones, most of them, as
// names are; longer ones inline, sixteen units a step in two lanes that do
// not wait for each other.
uint64_t TextHash(std::u16string_view text) {
  const char16_t* p = text.data();
  const size_t n = text.size();
  if (n <= 16) return VNamedNode::NameHash(text);
  uint64_t h = 0x9E3779B97F4A7C15ull + n;
  uint64_t g = 0xC2B2AE3D27D4EB4Full;
  size_t i = 0;
  // Mixes eight units, 16 bytes, into the state. memcpy is used because the text may start at any
  // even address. One half is rotated by a bit, as two equal halves would otherwise cancel each
  // other out in the exclusive or.
  auto step = [](uint64_t state, const char16_t* at) {
    uint64_t low, high;
    std::memcpy(&low, at, sizeof low);
    std::memcpy(&high, at + 4, sizeof high);
    state = (state ^ low ^ (high << 1 | high >> 63)) * 0xD6E8FEB86659FD93ull;
    return state ^ (state >> 31);
  };
  // A text of 29 units takes one turn here for 16 units, one single step for the next 8, and the
  // last 5 go one by one.
  for (; i + 16 <= n; i += 16) {
    h = step(h, p + i);
    g = step(g, p + i + 8);
  }
  if (i + 8 <= n) {
    h = step(h, p + i);
    i += 8;
  }
  for (; i < n; ++i) h = (h + p[i]) * 0x100000001B3ull;
  h ^= (g << 23 | g >> 41) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 33);
}

// A long text's key in the table of recent ones, from its length and a few
// of its units: no pass over the whole text, which mostly comes again.
uint64_t SampleKey(std::u16string_view text) {
  // The text needs at least four units, as the tail is read from n - 4 on. For 40 units the key
  // covers units 0 to 3, 36 to 39, 20 and 30. Different texts may share a key, so a hit has to be
  // confirmed by comparing the whole text.
  const size_t n = text.size();
  uint64_t head, tail;
  std::memcpy(&head, text.data(), sizeof head);
  std::memcpy(&tail, text.data() + n - 4, sizeof tail);
  uint64_t key = (n * 0x9E3779B97F4A7C15ull) ^ head;
  key = (key ^ (key >> 29)) * 0xD6E8FEB86659FD93ull ^ tail;
  key = (key ^ (key >> 31)) * 0x9E3779B97F4A7C15ull ^ (uint64_t{text[n / 2]} << 16 | text[n / 4 * 3]);
  return key * 0xD6E8FEB86659FD93ull;
}

}  // namespace

VStringReserve* VTextShare::Find(std::u16string_view text) {
  if (text.empty()) return nullptr;
  // Without sharing, every call makes a new string and the tables stay unused. With sharing,
  // slots_, recent_ and nextTexts_ hold pointers to elements of texts_, so those elements must
  // keep their addresses while it grows.
  if (!share_) return &texts_.emplace_back(VString(text.data(), text.data() + text.size()));
  const size_t n = text.size();
  // Bodies mostly come again soon after: one comparison finds them.
  Recent* recent = nullptr;
  if (n > kHead) {
    // The top eight bits of the key give a place from 0 to 255. A newer text simply takes the
    // place of an older one with the same bits, which costs a later search but never a wrong
    // result.
    recent = &recent_[SampleKey(text) >> 56];
    if (recent->length == n && VTextShare::SameUnits(recent->text->Get().Get(), text.data(), n)) return recent->text;
  }
  // Done before the mask and the start place are computed, because growing moves the slots. It
  // also makes the first slots when there are none. At most three quarters are filled, so the
  // search below always meets an empty slot and ends: 256 slots grow when 192 texts are held.
  if (4 * (texts_.size() + 1) > 3 * slots_.size()) Grow();
  const auto hash = static_cast<uint32_t>(TextHash(text));
  const size_t head = std::min(n, kHead);
  // Works as a remainder only because the number of slots is a power of two, see Grow.
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  for (; slots_[i].text; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // Hash, length and the first units lie in the slot itself, so most other texts are ruled out
    // without following the pointer. The rest of the text is compared only when it is longer than
    // the head.
    if (slot.hash == hash && slot.length == n && VTextShare::SameUnits(slot.head, text.data(), head) &&
        (n == head || VTextShare::SameUnits(slot.text->Get().Get() + head, text.data() + head, n - head))) {
      if (recent) *recent = Recent{slot.text, n};
      return slot.text;
    }
  }
  VStringReserve& made = texts_.emplace_back(VString(text.data(), text.data() + text.size()));
  // A text cut short at a zero unit would never be found again.
  if (static_cast<size_t>(made.Get().Length()) == n) {
    Slot& slot = slots_[i];
    slot.text = &made;
    slot.hash = hash;
    slot.length = static_cast<uint32_t>(n);
    std::copy_n(text.data(), head, slot.head);
    if (recent) *recent = Recent{&made, n};
  }
  return &made;
}

// Remembers for each key the text that came after it the last time. When the same text follows
// again it is found by one comparison, without a hash or a search; otherwise Find is asked and its
// answer replaces the entry. The key is compared as an address.
VString VTextShare::TakeAfter(const void* after, std::u16string_view text) {
  VNextText& next = nextTexts_[NextPlace(after)];
  if (next.after == after && next.text && static_cast<size_t>(next.text->Get().Length()) == text.size() &&
      VTextShare::SameUnits(next.text->Get().Get(), text.data(), text.size()))
    return next.text->Take();
  VStringReserve* found = Find(text);
  if (!found) return VString();
  if (share_) next = VNextText{after, found};
  return found->Take();
}

void VTextShare::Grow() {
  // Starts at 256 slots and doubles from there, which keeps the size a power of two. After the
  // swap, old holds the former slots and slots_ the empty ones.
  std::vector<Slot> old(std::max<size_t>(256, 2 * slots_.size()));
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.text) continue;
    // The stored hash is enough to place an entry anew. The texts are known to differ, so only an
    // empty slot is looked for and no text is compared.
    size_t i = slot.hash & mask;
    while (slots_[i].text) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// Starts with the newest syntax. A text whose version is not read first is therefore read by the
// current member readers, not by those for syntax 1.
VReader::VReader(VStream* stream, VLogSink* sink, const VFile& file)
    : VScanner(stream),
      sink_(sink),
      file_(file),
      order_(0),
      inherited_(0),
      left_(0),
      right_(0),
      top_(0),
      bottom_(0),
      major_(VersionMajor),
      minor_(VersionMinor),
      failed_(0) {}

VReader::~VReader() = default;


// --- Lexical operations ---------------------------------------------------------

const VString& VReader::Identifier(const void* after) {
  SkipSpaceNL();
  if (texts_) {
    // The name that came after the key the last time, when the block shows
    // it whole: it passed the tests then.
    if (const VString* next = texts_->NextName(after)) {
      const int n = next->Length();
      const char16_t* ahead = nullptr;
      // One unit more than the name is asked for, as EndsName has to see what follows: with "Text"
      // remembered, "TextColor" must not be taken as "Text".
      if (BlockAhead(ahead, n + 1) == n + 1 && VTextShare::SameUnits(ahead, next->Get(), static_cast<size_t>(n)) &&
          EndsName(ahead[n])) {
        Pass(n);
        lastName_ = next;
        return *next;
      }
    }
  }
  VStringCursor start = GetCursor();
  const VString& name = Made(ViewIdentifier(scratch_));
  // The scan stops at its limit: the name goes on past what reads back.
  if (name.Length() == VScanner::MaxToken && (IsAlphaNum() || IsEqual(u'_')))
    LogError(MsgIdentifierTooLong.Format(name), start);
  // Remembers by address which names have passed the tests, so a shared name that comes again is
  // not tested anew. The low four bits are dropped for the place in the table; a name with the
  // same place only pushes the other one out.
  const VString*& checked = checked_[(reinterpret_cast<uintptr_t>(&name) >> 4) % checked_.size()];
  if (checked != &name) {
    if (name.Length() == 0) LogError(MsgIdentifierExpected);
    if (!IsValidIdentifier(name)) LogError(MsgInvalidIdentifier.Format(name), start);
    if (IsReservedIdentifier(name)) LogError(MsgReservedIdentifier.Format(name), start);
    // LogError throws, so only a name that passed all three tests gets here. Without shared texts
    // nothing is remembered and each name is tested.
    if (texts_) checked = &name;
  }
  if (texts_) {
    // Sets what the quick way above tries first when the same key comes again.
    texts_->FollowName(after, &name);
    lastName_ = &name;
  }
  return name;
}

int VReader::TakeKeyword(const VString& keyword) {
  // Where the block shows the word in plain units it is taken or refused as it stands.
  const char16_t* ahead = nullptr;
  // Apart: the units are set by the call, and arguments have no order.
  const int n = BlockAhead(ahead, keyword.Length() + 1);
  const int shown = ShowsName(ahead, n, keyword.View());
  if (shown >= 0) {
    if (shown) Pass(keyword.Length());
    return shown;
  }
  // The marker takes the reader back to the word on the early return; Disable leaves the word
  // taken.
  VMarker start(this, 1);
  // Most tests fail: the word is only looked at, not made into a string.
  if (ViewIdentifier(word_) != keyword.View()) return 0;
  start.Disable();
  return 1;
}

void VReader::NoDelimiter(char16_t delimiter) { LogError(MsgDelimiterExpected.Format(Sign(delimiter))); }

VString VReader::Constant(int sign) {
  std::u16string text;
  Constant(sign, text);
  return Made(text);
}

// Appends to text instead of replacing it, so that Directive can build a whole rectangle in one
// string. A '+' is dropped and a '-' is kept: "+5" adds "5" and "- 5" adds "-5".
void VReader::Constant(int sign, std::u16string& text) {
  SkipSpaceNL();
  if (sign && IsEqual(u'+')) {
    GetChar();
  } else if (sign && IsEqual(u'-')) {
    GetChar();
    text += u'-';
  }
  SkipSpace();
  // Measured behind the sign, so a lone '-' counts as a missing number.
  const size_t start = text.size();
  ScanNumber(text);
  if (text.size() == start) LogError(MsgConstantExpected);
}

// Writes the list in one form whatever blanks the text had: "1,2" becomes "1, 2". The numbers are
// read without a sign.
VString VReader::ConstantList() {
  VString list = Constant(0);
  while (TryDelimiter(u',')) list += VString(u", ") + Constant(0);
  return list;
}

VString VReader::TextLine(char16_t terminator, const void* after) {
  SkipSpace();
  const std::u16string_view line = ViewLine(scratch_);
  if (terminator) {
    // The terminator has to be the very last unit of the line; even a blank behind it is an error.
    if (line.empty() || line.back() != terminator) {
      VStringCursor end = GetCursor();
      // The line is already read, so the cursor stands behind it. One column back is the wrong
      // last sign; an empty line has none and keeps the cursor's column.
      int last = !line.empty() ? end.GetColumn() - 1 : end.GetColumn();
      LogError(MsgMissingTerminator.Format(Sign(terminator)), VStringCursor(end.GetLine(), last, -1));
    }
  }
  // Without the terminator and the blanks around it, made once.
  std::u16string_view rest = line.substr(0, terminator ? line.size() - 1 : line.size());
  // Only blanks are cut off here, no tabs. With the terminator ';' the line "10 ;" gives "10", and
  // a line of ";" alone gives the empty text.
  size_t first = rest.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return VString();
  rest = rest.substr(first, rest.find_last_not_of(u' ') + 1 - first);
  // The text is still a view of the line read, so the string is made before anything else is
  // scanned. A key lets the text that followed it last time be tried first.
  return after ? Texts().TakeAfter(after, rest) : Taken(rest);
}

// Takes as many whole lines as the block shows and returns true once it has met the end of the
// text block. False means that the next line needs the slower way in TextBlock, and the reader
// then stands at the start of that line.
bool VReader::BlockLines(int column, std::u16string& block) {
  const char16_t* ahead = nullptr;
  const int n = BlockAhead(ahead, INT_MAX);
  int taken = 0;
  int at = GetCursor().GetColumn();
  // The line ends taken, counted here so that they are not counted again.
  int lines = 0;
  int lineStart = 0;
  bool ended = false;
  while (taken < n) {
    int i = taken;
    // Skips the indentation up to the wanted column and no further, so deeper indentation stays in
    // the text. A tab counts as one column. The first line starts at the cursor's column, which
    // need not be 0.
    for (; at < column && i < n && (ahead[i] == u' ' || ahead[i] == u'\t'); ++i) ++at;
    // A feed changes the columns, and a line the block does not show whole
    // may go on behind it: such lines go unit by unit.
    if (i == n || ahead[i] == BFeedChar || ahead[i] == FFeedChar) break;
    // The first line with text left of the column ends the block, while an empty line there does
    // not. Its blanks are counted as taken, as TextBlock also passes them before it looks at the
    // column.
    if (ahead[i] == 0 || (at < column && ahead[i] != u'\n')) {
      taken = i;
      ended = true;
      break;
    }
    const int length = RunBeforeStop(ahead + i, n - i);
    // Without the line end in sight the line is not touched: taken still points to its start, so
    // no half line gets into the block.
    if (i + length == n || ahead[i + length] != u'\n') break;
    // Empty lines before the first line of text are dropped.
    if (!block.empty()) block += u'\n';
    block.append(ahead + i, static_cast<size_t>(length));
    taken = i + length + 1;
    lineStart = taken;
    ++lines;
    at = 0;
  }
  // The lines are moved over in a single step at the end; lineStart gives the start of the last
  // line, from which the new column follows.
  PassLines(taken, lines, lineStart);
  return ended;
}

// Takes the lines indented up to column or deeper, without that indentation. With column 4, the
// lines "    a", "      b" and "  }" give "a", a line feed and "  b", and the reader is left at
// the '}'.
VString VReader::TextBlock(int column) {
  std::u16string& block = scratch_;
  block.clear();
  while (!BlockLines(column, block)) {
    while (GetCursor().GetColumn() < column && IsSpace()) GetChar();
    if (IsEOF()) break;
    if (GetCursor().GetColumn() < column && !IsEOL()) break;
    // Same rule as in BlockLines: no line feed as long as the block is empty. The line read here
    // is followed by another try of the quick way.
    if (!block.empty()) block += u'\n';
    ScanLine(block);
    if (IsEOL()) GetChar();
  }
  return Taken(block);
}

// Joins the comment lines that stand next into one text with a line feed between them, and returns
// 0 without touching description_ when there is none.
int VReader::Description() {
  std::u16string& text = scratch_;
  text.clear();
  int lines = 0;
  bool continued = false;
  for (;;) {
    SkipSpaceNL();
    if (!IsEqual(u'/')) break;
    if (lines > 0 && !continued) text += u'\n';
    const size_t start = text.size();
    // A line of "//", a blank and text that the block shows up to its line
    // end is taken at once.
    const char16_t* ahead = nullptr;
    const int n = BlockAhead(ahead, INT_MAX);
    // The number of units before the comment's text: 3 for "//" with a blank or tab behind it, 2
    // for "//" alone, 0 when no second slash is shown. Only one blank is dropped, so further
    // indentation of the comment is kept.
    const int from = n > 2 && ahead[1] == u'/' ? (ahead[2] == u' ' || ahead[2] == u'\t' ? 3 : 2) : 0;
    const int length = from ? RunBeforeStop(ahead + from, n - from) : 0;
    // The line end has to be in sight, otherwise the comment could go on behind the units shown.
    // It is not passed here; the next turn skips it.
    if (from && from + length < n && ahead[from + length] == u'\n') {
      text.append(ahead + from, static_cast<size_t>(length));
      Pass(from + length);
    } else {
      GetChar();
      SkipSpaceNL();
      if (!IsEqual(u'/')) LogError(MsgSingleSlash);
      GetChar();
      if (IsSpace()) GetChar();
      ScanLine(text);
    }
    // A '\' at the end joins the next comment line to this one.
    continued = text.size() > start && text.back() == u'\\';
    // The comparison with start keeps an empty comment line from looking at the line before it.
    // "// one \" followed by "// two" gives "one two".
    if (continued) text.pop_back();
    ++lines;
  }
  if (lines == 0) return 0;
  // Replaces an earlier text: when a directive parts two groups of comments, the later group
  // describes the definition.
  description_ = Taken(text);
  return 1;
}

VString VReader::DirectiveName() {
  SkipSpaceNL();
  // An empty name tells the caller that no directive stands here. A found name is returned with
  // its '$', and blanks between the sign and the word are allowed.
  if (!IsEqual(u'$')) return VString();
  GetChar();
  SkipSpaceNL();
  const std::u16string_view word = ViewIdentifier(word_);
  if (word.empty()) LogError(MsgIncompleteDirective);
  // Every member has a directive or two: the known names are handed out
  // without making a string.
  static constexpr std::u16string_view kKnown[] = {u"$rect",     u"$reorder", u"$order",   u"$output",
                                                   u"$variant",  u"$version", u"$include", u"$multilingual",
                                                   u"$published", u"$scope"};
  for (std::u16string_view known : kKnown)
    if (known.substr(1) == word) return VString(known.data());
  std::u16string name(1, u'$');
  name += word;
  return Joined(name);
}

// Returns 1 when a directive was read into its field and 0 when none stands here. A wrong one does
// not return, since LogError throws.
int VReader::Directive() {
  // Every brick has a rectangle, mostly in its plain form: taken as it stands.
  auto plainRect = [this](const char16_t* rect, int units, int before) {
    // Mostly the rectangle read last, which is a plain one: a text that
    // starts with it is read as far, without a look at its digits.
    const VString& recent = recentRect_.Get();
    const int known = recent.Length();
    // The remembered text ends with '>', so a match is the complete rectangle and not the
    // beginning of longer numbers.
    const bool again =
        known > 0 && units >= known && VTextShare::SameUnits(recent.Get(), rect, static_cast<size_t>(known));
    const int plain = again ? known : PlainRect(rect, units);
    // Nothing has been passed or changed up to here, so the caller can go on with the slower
    // reading from the same place.
    if (!plain) return false;
    if (!again) recentRect_.Reset(VString(rect, rect + plain));
    rect_ = recentRect_.Take();
    Pass(before + plain);
    return true;
  };
  SkipSpaceNL();
  if (IsEqual(u'$')) {
    // "$rect" with blanks behind it is the whole name and the rectangle may follow.
    static constexpr std::u16string_view kRect = u"$rect";
    const char16_t* ahead = nullptr;
    const int n = BlockAhead(ahead, 64);
    int i = static_cast<int>(kRect.size());
    // The blank behind the word is required: a longer name that starts with "$rect" must go
    // through DirectiveName.
    if (n > i && std::u16string_view(ahead, kRect.size()) == kRect && (ahead[i] == u' ' || ahead[i] == u'\t')) {
      while (i < n && (ahead[i] == u' ' || ahead[i] == u'\t')) ++i;
      // For "$rect <10,10,150,50>" i is 6 and the rectangle has 14 units, so 20 units are passed
      // at once.
      if (plainRect(ahead + i, n - i, i)) return 1;
    }
  }
  VString name = DirectiveName();
  if (name.Length() == 0) return 0;
  // The rest of the line without any blank; it must not be empty.
  auto argument = [this](const VString& missing) {
    VString value = TextLine(0).Trim();
    if (value.Length() == 0) LogError(missing);
    return value;
  };
  if (name == u"$rect") {
    SkipSpaceNL();
    const char16_t* ahead = nullptr;
    const int n = BlockAhead(ahead, 48);
    if (plainRect(ahead, n, 0)) return 1;
    // Reached by rectangles with signs, blanks or line feeds between the numbers. The text is put
    // together anew without them: "< +10, -5, 150, 50 >" becomes "<10,-5,150,50>", the same form
    // that the quick way gives.
    std::u16string& rect = scratch_;
    rect.clear();
    Delimiter(u'<');
    rect += u'<';
    Constant(1, rect);
    for (int i = 0; i < 3; ++i) {
      Delimiter(u',');
      rect += u',';
      Constant(1, rect);
    }
    Delimiter(u'>');
    rect += u'>';
    rect_ = Joined(rect);
  } else if (name == u"$order") {
    order_ = ToInt32(Constant(1));
  } else if (name == u"$output") {
    generator_ = argument(MsgOutputArgument);
  } else if (name == u"$multilingual") {
    multiLingual_ = argument(MsgMultiLingualArgument);
  } else if (name == u"$variant") {
    variant_ = argument(MsgVariantArgument);
  } else if (name == u"$published") {
    // The directive is accepted, but the rest of its line is skipped and no field takes it.
    ScanLine();
  } else {
    // Also reached by $reorder, $include, $version and $scope. DirectiveName knows them, but they
    // have their own places and readers and may not stand in the head of a definition.
    LogError(MsgInvalidDirective.Format(name));
  }
  return 1;
}

// Sets the fields back before reading, as a directive of one definition must not act on the next.
// inherited_ is not among them; ReadDefinitions and Read set it themselves.
void VReader::DefinitionsHead() {
  // Every definition passes here, its head mostly reset already by the last
  // one: only a value that differs is assigned.
  auto reset = [](VString& value, const VString& to) {
    // Compares the addresses of the texts, not their units. Equal texts at different addresses
    // only cost an assignment that changes nothing.
    if (value.Get() != to.Get()) value = to;
  };
  reset(description_, VString::Empty);
  reset(rect_, VString::Empty);
  reset(generator_, VString::Empty);
  reset(multiLingual_, kFalse);
  reset(variant_, kTrue);
  order_ = 0;
  // Comments and directives in any order; mostly a keyword stands next,
  // which neither reader takes.
  for (;;) {
    SkipSpaceNL();
    if (IsEqual(u'/'))
      Description();
    else if (!IsEqual(u'$') || !Directive())
      return;
  }
}

// Returns 0 and leaves the directive in place when it is a different one, so that DefinitionsHead
// can still read it.
int VReader::ReorderDirective(VTag* owner) {
  SkipSpaceNL();
  if (!IsEqual(u'$')) return 0;
  // A name right behind the '$' that parts from "reorder" within its plain
  // letters is another directive, left to its reader.
  static constexpr std::u16string_view kReorder = u"reorder";
  const char16_t* ahead = nullptr;
  const int n = BlockAhead(ahead, 1 + static_cast<int>(kReorder.size()));
  // Only a quick no. "$rect" fails at its third letter, 'c' against 'o'. A blank behind the '$',
  // or a longer name such as "$reordered", passes on to DirectiveName, which decides.
  if (n >= 2 && (AsciiLetter(ahead[1]) || ahead[1] == u'_'))
    for (int i = 1; i < n && (AsciiLetter(ahead[i]) || AsciiDigit(ahead[i]) || ahead[i] == u'_'); ++i)
      if (ahead[i] != kReorder[i - 1]) return 0;
  VMarker start(this, 1);
  if (DirectiveName() != u"$reorder") return 0;
  start.Disable();
  SkipSpaceNL();
  VStringCursor at = GetCursor();
  VString member = Identifier();
  int32_t count = ToInt32(Constant(1));
  if (count <= 0) LogError(MsgReorderNumber.Format(member));
  // The number is kept as a tag of the owner under the prefix and the member's name, so a second
  // directive for the same member is found by that name.
  if (owner->Find(VOrderTag::Prefix + member)) LogError(MsgReorderDefined.Format(member), at);
  Append(owner, new VOrderTag(member, count));
  return 1;
}

// Gives rect_ the current place and then moves on to the next one. From the start that SaveRect
// sets, the places are "<10,10,150,50>", then 160, 310 and 460 as the left edge, and the fifth is
// "<10,60,150,100>".
void VReader::NextBricksRect() {
  // "<left,top,right,bottom>", written in place: every unit entry of a
  // project file takes one.
  char text[4 * 12 + 8];
  // A 32-bit number takes at most 11 characters, so four of them with the five signs need 49 of
  // the 56; to_chars always has room.
  char* out = text;
  *out++ = '<';
  const int values[] = {left_, top_, right_, bottom_};
  for (int i = 0; i < 4; ++i) {
    if (i) *out++ = ',';
    out = std::to_chars(out, text + sizeof text, values[i]).ptr;
  }
  *out++ = '>';
  char16_t units[sizeof text];
  std::copy(text, out, units);
  rect_ = VString(units, units + (out - text));
  // Rows of four bricks 140 by 40, 10 apart.
  if (left_ < 460) {
    left_ += 150;
  } else {
    left_ = 10;
    top_ += 50;
  }
  right_ = left_ + 140;
  bottom_ = top_ + 40;
}

// Keeps the place of the outer definitions in the order left, top, right, bottom and starts at the
// first place for the inner ones. RestoreRect expects the same order.
void VReader::SaveRect(int rect[4]) {
  rect[0] = left_;
  rect[1] = top_;
  rect[2] = right_;
  rect[3] = bottom_;
  left_ = 10;
  top_ = 10;
  right_ = 150;
  bottom_ = 50;
}

// Without this, the bricks after a nested definition would go on from its places instead of their
// own.
void VReader::RestoreRect(const int rect[4]) {
  left_ = rect[0];
  top_ = rect[1];
  right_ = rect[2];
  bottom_ = rect[3];
}

// Does not return. A word gets the keyword message at its start, and everything else gets the sign
// message with the unit that stands there. Callers rely on the throw to leave their loops.
void VReader::NoKeyword(const VString& keywordMsg, const VString& signMsg) {
  SkipSpaceNL();
  VStringCursor at = GetCursor();
  VString word = ScanIdentifier();
  if (word.Length() > 0) LogError(keywordMsg.Format(word), at);
  LogError(signMsg.Format(Sign(PeekChar())));
}

// --- Reporting ------------------------------------------------------------------

void VReader::LogError(const VString& message) { LogError(message, GetCursor()); }

void VReader::LogError(const VString& message, const VStringCursor& position) {
  // Set before the throw, also without a sink, so that Failed does not report the same error
  // again.
  failed_ = 1;
  if (sink_) {
    VLocator* locator = file_.GetPath().Length() > 0 ? new VFileLocator(file_.GetPath(), position) : nullptr;
    // The pointer owns the item until the sink has it: if Add throws, the item is deleted here,
    // and after Add it belongs to the sink and must be released.
    std::unique_ptr<VLogItem> item(new VLogFatalError(message, locator));
    sink_->Add(item.get(), -1);
    item.release();
  }
  throw VSyntaxError(message);
}

// Unlike LogError, this leaves failed_ alone and returns, so the read goes on.
void VReader::LogWarning(const VString& message) {
  if (!sink_) return;
  VLocator* locator = file_.GetPath().Length() > 0 ? new VFileLocator(file_.GetPath(), GetCursor()) : nullptr;
  std::unique_ptr<VLogItem> item(new VLogWarning(message, locator));
  sink_->Add(item.get(), -1);
  item.release();
}

void VReader::Failed(const VException& exception) {
  // A syntax error was logged where it was raised; anything else (a broken
  // number, a full memory) is logged here, at the place the read ended.
  if (failed_) return;
  try {
    // LogError ends in a throw of its own, which must not leave this method; the message is in the
    // log by then and failed_ is set.
    LogError(exception);
  } catch (const VSyntaxError&) {
  }
}

void VReader::NotSupported(const VString& keyword) { LogError(MsgNotSupported.Format(keyword)); }

// Returns the member, or null after deleting it, so a caller may only go on with the returned
// pointer. Members without an owner or without the Inherited flag are kept.
VEntity* VReader::DropEmptyInherited(VEntity* member) {
  if (!member->GetOwner() || !(member->GetMemberFlags() & VEntity::Inherited)) return member;
  // A description, a value or a tag of kind IdOBJP makes the member worth keeping.
  if (member->Find(AttrDescription) || VValue::FindNext(member, nullptr) || VEntity::FindNext(member, IdOBJP, nullptr))
    return member;
  // The scopes of this owner, inner and outer, have to forget what they hold before the member
  // goes, or they could still lead to a deleted tag.
  for (VNameScope* scope = names_; scope; scope = scope->GetOuter())
    if (scope->GetOwner() == member->GetOwner()) scope->Forget();
  delete member;
  // The dropped member gives its brick back.
  if (left_ > 10) {
    // Undoes one step of NextBricksRect: from 160 back to 10, or from 10 to 460 in the row above.
    // This is right only while the dropped member is the last one that took a place.
    left_ -= 150;
  } else {
    left_ = 460;
    top_ -= 50;
  }
  right_ = left_ + 140;
  bottom_ = top_ + 40;
  return nullptr;
}

// --- Entry points ---------------------------------------------------------------

const VReader::VKeywordReader* VReader::Readers() {
  // Member keywords select the older readers in texts of syntax 1.
  static const VKeywordReader kReaders[] = {
      {u"unit", [](VReader* r, VTag* o) -> VTag* { return r->Unit(o); }},
      {u"profile", [](VReader* r, VTag* o) -> VTag* { return r->Profile(o); }},
      {u"language", [](VReader* r, VTag* o) -> VTag* { return r->Language(o); }},
      {u"style", [](VReader* r, VTag* o) -> VTag* { return r->Style(o); }},
      {u"macro", [](VReader* r, VTag* o) -> VTag* { return r->Macro(o); }},
      {u"const", [](VReader* r, VTag* o) -> VTag* { return r->Const(o); }},
      {u"resource", [](VReader* r, VTag* o) -> VTag* { return r->Resource(o); }},
      {u"attr", [](VReader* r, VTag* o) -> VTag* { return r->ResourceItem(o); }},
      {u"autoobject", [](VReader* r, VTag* o) -> VTag* { return r->AutoObject(o); }},
      {u"enum", [](VReader* r, VTag* o) -> VTag* { return r->Enum(o); }},
      {u"set", [](VReader* r, VTag* o) -> VTag* { return r->Set(o); }},
      {u"item", [](VReader* r, VTag* o) -> VTag* { return r->Enumerator(o); }},
      {u"inline", [](VReader* r, VTag* o) -> VTag* { return r->Inline(o); }},
      {u"class", [](VReader* r, VTag* o) -> VTag* { return r->Class(o); }},
      {u"vconst", [](VReader* r, VTag* o) -> VTag* { return r->VConst(o); }},
      {u"vresource", [](VReader* r, VTag* o) -> VTag* { return r->VResource(o); }},
      {u"vclass", [](VReader* r, VTag* o) -> VTag* { return r->VClass(o); }},
      {u"vautoobject", [](VReader* r, VTag* o) -> VTag* { return r->VAutoObject(o); }},
      {u"note", [](VReader* r, VTag* o) -> VTag* { return r->Note(o); }},
      {u"var", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->Variable1(o) : r->Variable(o); }},
      {u"array", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->Array1(o) : r->Array(o); }},
      {u"property", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->Property1(o) : r->Property(o); }},
      {u"object", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->Object1(o) : r->Object(o); }},
      {u"method", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->Method1(o) : r->Method(o); }},
      {u"onset", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->OnSet1(o) : r->OnSet(o); }},
      {u"onget", [](VReader* r, VTag* o) -> VTag* { return r->major_ == 1 ? r->OnGet1(o) : r->OnGet(o); }},
      {u"slot", [](VReader* r, VTag* o) -> VTag* { return r->Slot(o); }},
      {u"arg", [](VReader* r, VTag* o) -> VTag* { return r->Argument(o); }},
      {nullptr, nullptr}};
  // The entry of nulls ends the table for Dispatch. major_ is looked at when a reader is called,
  // not when the table is made, so one table serves every syntax version.
  return kReaders;
}

// Runs the reader of the keyword that stands next and returns 1, with the reader's tag in result,
// which may be null. Returns 0 when no allowed keyword is there, with the word not taken and
// result unchanged.
int VReader::Dispatch(const char16_t* const* keywords, VTag* owner, VTag*& result) {
  SkipSpaceNL();
  // Every definition passes here: the readers are found by the first unit of
  // their keyword, which few of them share.
  struct Candidate {
    std::u16string_view keyword;
    const VKeywordReader* entry;
  };
  struct Table {
    std::array<std::vector<Candidate>, 128> byFirst;
    int longest = 0;
  };
  // Made on the first call and shared by all readers from then on. longest tells how far the quick
  // way has to look.
  static const Table readers = [] {
    Table table;
    for (const VKeywordReader* entry = Readers(); entry->keyword; ++entry) {
      const std::u16string_view keyword(entry->keyword);
      table.byFirst[keyword[0] & 127].push_back(Candidate{keyword, entry});
      table.longest = std::max(table.longest, static_cast<int>(keyword.size()));
    }
    return table;
  }();
  // The reader of a keyword that the definition may start with, or null.
  auto find = [keywords](std::u16string_view word) -> const VKeywordReader* {
    // A unit of 128 or more is refused first, as it would index beyond the lists. Without a table
    // of allowed keywords, as Read calls it, every keyword of Readers is accepted.
    if (word.empty() || word[0] >= 128 || (keywords && !IsKeyword(word, keywords))) return nullptr;
    for (const Candidate& candidate : readers.byFirst[word[0]])
      if (candidate.keyword == word) return candidate.entry;
    return nullptr;
  };
  // Mostly the block shows the word whole with a plain unit behind it: it is
  // looked up where it stands and passed once it is a keyword.
  const char16_t* ahead = nullptr;
  // Room for the longest keyword and the unit behind it. A longer name fills all the units shown,
  // so its end is not seen and the scan below decides.
  const int n = BlockAhead(ahead, readers.longest + 1);
  int length = 0;
  while (length < n && AsciiNameUnit(ahead[length])) ++length;
  if (length < n && EndsName(ahead[length])) {
    const VKeywordReader* entry = find(std::u16string_view(ahead, static_cast<size_t>(length)));
    if (!entry) return 0;
    // The reader expects to start behind its keyword, so the word is passed before the call.
    Pass(length);
    result = entry->read(this, owner);
    return 1;
  }
  VMarker start(this, 1);
  const VKeywordReader* entry = find(ViewIdentifier(word_));
  if (!entry) return 0;
  // Has to come before the reader runs, or the marker would take the scanner back to the keyword
  // after the whole definition has been read.
  start.Disable();
  result = entry->read(this, owner);
  return 1;
}

void VReader::ReadDefinitions(VTag* container, const char16_t* const* keywords, const VString& keywordMsg,
                              const VString& signMsg) {
  // Both scopes last until this method is left, by the return or by an error, so nested
  // definitions get their own brick places and names.
  VBrickScope bricks(this);
  VNameScope names(this, container);
  for (;;) {
    DefinitionsHead();
    // Cleared for every definition: a value left by a nested reader must not reach the next one.
    inherited_ = 0;
    SkipSpaceNL();
    // Tested after the head, so comments at the end of the text are accepted although no
    // definition follows them.
    if (IsEOF()) return;
    VTag* read = nullptr;
    if (!Dispatch(keywords, container, read)) NoKeyword(keywordMsg, signMsg);
  }
}

// Returns 0 after an error, -1 when the directive names a major version below VersionMajor, and 1
// otherwise. A missing directive also gives 1, with a warning and syntax 1.0 set.
int VReader::ReadVersion() {
  return Guarded(0, [this] {
    major_ = 1;
    minor_ = 0;
    VMarker start(this, 1);
    SkipSpaceNL();
    int found;
    {
      // Gives back a word that is not "$version" before the warning is logged, so the warning
      // points to the place where the directive was expected. The outer marker then also gives
      // back the blanks.
      VMarker name(this, 1);
      found = DirectiveName() == u"$version";
      if (found) name.Disable();
    }
    if (!found) {
      LogWarning(MsgMissingVersion);
      return 1;
    }
    start.Disable();
    SkipSpaceNL();
    VStringCursor at = GetCursor();
    VString majorText = Constant(0);
    Delimiter(u'.');
    VString minorText = Constant(0);
    uint32_t major = VersionNumber(majorText);
    uint32_t minor = VersionNumber(minorText);
    // The minor number matters only when the major numbers are equal. Were the maximum 3.2, then
    // 2.9 and 3.2 would pass while 3.3 and 4.0 would be refused.
    if (major > VersionMajor || (major == VersionMajor && minor > VersionMinor))
      LogError(MsgWrongVersion.Format(majorText, minorText, VString::Int(VersionMajor), VString::Int(VersionMinor)),
               at);
    // A version 0.x is treated as major 1, so that the tests for syntax 1 in Readers also cover
    // it.
    major_ = major == 0 ? 1 : major;
    minor_ = minor;
    return major_ < VersionMajor ? -1 : 1;
  });
}

VRoot* VReader::ReadRoot() {
  static const char16_t* const kKeywords[] = {u"unit", u"profile", u"language", u"style", u"note", nullptr};
  return Guarded(static_cast<VRoot*>(nullptr), [this] {
    // Owns the tree while it grows: an error deletes everything read so far and the caller gets
    // null. Otherwise release hands the tree over to the caller.
    std::unique_ptr<VRoot> root(new VRoot());
    ReadDefinitions(root.get(), kKeywords, MsgProjectKeyword, MsgProjectSign);
    return root.release();
  });
}

VUnitEntity* VReader::ReadUnit() {
  static const char16_t* const kKeywords[] = {u"const",       u"resource", u"enum",   u"set",       u"autoobject",
                                              u"inline",      u"class",    u"vconst", u"vresource", u"vclass",
                                              u"vautoobject", u"note",     nullptr};
  return Guarded(static_cast<VUnitEntity*>(nullptr), [this] {
    std::unique_ptr<VUnitEntity> unit(new VUnitEntity(VString()));
    ReadDefinitions(unit.get(), kKeywords, MsgUnitKeyword, MsgUnitSign);
    return unit.release();
  });
}

// Reads a single definition for the given owner. Null is returned for a text that holds only
// comments and directives, and also after an error.
VTag* VReader::Read(VTag* owner) {
  return Guarded(static_cast<VTag*>(nullptr), [this, owner] {
    DefinitionsHead();
    SkipSpaceNL();
    VTag* result = nullptr;
    if (IsEOF()) return result;
    // Stands between the head and the keyword, and is set before Dispatch so that the reader
    // called there can see it.
    inherited_ = TryKeyword(u"inherited");
    if (!Dispatch(nullptr, owner, result)) NoKeyword(MsgKeyword, MsgSign);
    return result;
  });
}

// Fills names in the order of the text and returns 1, or returns 0 after an error. A name that
// comes twice is an error, as is anything but "$include" lines up to the end.
int VReader::ReadIncludes(VStringVector& names) {
  return Guarded(0, [this, &names] {
    std::vector<VString> read;
    // The names read so far by hash, open addressed: a slot holds the place
    // of a name in read plus one, hashes the hash of each name in read. Four
    // bytes a slot keep a long index in the cache, where a node per name
    // would not.
    std::vector<uint32_t> hashes;
    std::vector<int32_t> seen(64, 0);
    auto insert = [&](const VString& name) {
      // Keeps a quarter of the slots empty so that every search ends: the 49th name makes the
      // first 64 slots 128. The size stays a power of two, which the masks need.
      if (4 * (read.size() + 1) > 3 * seen.size()) {
        std::vector<int32_t> grown(2 * seen.size(), 0);
        for (int32_t place : seen) {
          if (!place) continue;
          // The place stored in a slot leads to the hash kept for that name, so nothing is hashed
          // again.
          size_t i = hashes[static_cast<size_t>(place - 1)] & (grown.size() - 1);
          while (grown[i]) i = (i + 1) & (grown.size() - 1);
          grown[i] = place;
        }
        seen.swap(grown);
      }
      const auto hash = static_cast<uint32_t>(std::hash<std::u16string_view>()(name.View()));
      size_t i = hash & (seen.size() - 1);
      for (; seen[i]; i = (i + 1) & (seen.size() - 1)) {
        const auto place = static_cast<size_t>(seen[i] - 1);
        if (hashes[place] == hash && read[place] == name) return false;
      }
      // The place that the name will take, plus one, since 0 marks an empty slot. The caller has
      // to add the name to read right after a true result, or hashes and read no longer match.
      seen[i] = static_cast<int32_t>(read.size() + 1);
      hashes.push_back(hash);
      return true;
    };
    for (;;) {
      SkipSpaceNL();
      if (!IsEqual(u'$')) break;
      GetChar();
      VStringCursor at = GetCursor();
      if (!TryKeyword(u"include")) LogError(MsgIncludeExpected, at);
      SkipSpaceNL();
      VString name = TextLine(0);
      if (!insert(name)) LogError(MsgIncludeDefined.Format(name), at);
      read.push_back(std::move(name));
    }
    if (!IsEOF()) LogError(MsgIncludeSign.Format(Sign(PeekChar())));
    // names is touched only now, so a syntax error in the list leaves the caller's vector as it
    // was.
    names.SetSize(static_cast<int>(read.size()));
    for (int i = 0; i < static_cast<int>(read.size()); ++i) names.Set(i, std::move(read[i]));
    return 1;
  });
}

// Gives the comments at the start of the text. They are taken only when "$scope" follows;
// otherwise the reader goes back before them, and they are read again in the head of the first
// definition.
VString VReader::ReadDescription() {
  VMarker start(this, 1);
  // Description writes into description_, so the value from before is kept and put back
  // afterwards.
  VString pending = description_;
  VString description = Guarded(VString(), [&] {
    if (!Description()) return VString();
    // Stands between the comments and the directive. When "$scope" is found, this marker takes the
    // reader back in front of it for ReadScope, while the comments stay taken.
    VMarker behind(this, 1);
    // Without a "$scope" line the comments also describe the first definition.
    if (DirectiveName() == u"$scope")
      start.Disable();
    else
      behind.Disable();
    return description_;
  });
  description_ = pending;
  return description;
}

// Gives "Unit" or "Unit::Member" from the "$scope" line. Without that directive the result is
// empty and the reader stays where it was.
VString VReader::ReadScope() {
  VMarker start(this, 1);
  VString scope = Guarded(VString(), [&] {
    if (DirectiveName() != u"$scope") return VString();
    start.Disable();
    SkipSpace();
    // A "$scope" with nothing behind it on its line is valid: it names no scope but is taken.
    if (IsEOL() || IsEOF()) return VString();
    VString first = Identifier();
    if (!TryDelimiter(u':')) return first;
    Delimiter(u':');
    return first + VPath::DoubleColon + Identifier();
  });
  // The marker was disabled once the directive was recognized. After an error in the names it is
  // switched on again, so the reader goes back to the start of the line.
  if (failed_) start.Enable();
  return scope;
}
