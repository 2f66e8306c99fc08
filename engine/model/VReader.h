#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VScanner.h"
#include "foundation/VSharedText.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"

class VAttribute;
class VEntity;
class VLogSink;
class VNode;
class VRoot;
class VStream;
class VTag;
class VUnitEntity;

// Equal texts of one load (names, descriptions, values, bodies) made into
// one shared string: a project repeats most of them many times. The strings
// live on with the tags that hold them when the table is gone.
class VTextShare {
public:
  // A table that does not share keeps each text apart, in a string of its own.
  explicit VTextShare(bool share = true) : share_(share) {}

  // The string stays where it is as long as the table lives.
  const VString& Get(std::u16string_view text) {
    VStringReserve* found = Find(text);
    return found ? found->Get() : VString::Empty;
  }
  // A copy of the string, counted with others in batches: the table is used
  // by one thread.
  VString Take(std::u16string_view text) {
    VStringReserve* found = Find(text);
    return found ? found->Take() : VString();
  }

  // Equal units: the short texts that most are (names, values) without a call.
  static bool SameUnits(const char16_t* a, const char16_t* b, size_t n) {
    if (n > 32) return std::memcmp(a, b, n * sizeof(char16_t)) == 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint64_t x, y;
      std::memcpy(&x, a + i, sizeof x);
      std::memcpy(&y, b + i, sizeof y);
      if (x != y) return false;
    }
    for (; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  // The name of this table that followed the key after (a name of the table,
  // or another address such as null for the first name of a text) when names
  // were read lately, or null; a sharing table only.
  // Definitions repeat their names in the same order, so a reader tries the
  // name that came last time before it looks the name up.
  const VString* NextName(const void* after) const {
    const VNextName& next = nextNames_[NextPlace(after)];
    return next.after == after ? next.name : nullptr;
  }
  void FollowName(const void* after, const VString* name) {
    if (share_) nextNames_[NextPlace(after)] = VNextName{after, name};
  }
  // Take, trying first the text that came after the key the last time: a
  // member's value mostly is the one that member had in the class before.
  VString TakeAfter(const void* after, std::u16string_view text);

private:
  // Texts up to this long (names, most values) are told apart by the units
  // their slots hold, without a look at their strings.
  static constexpr size_t kHead = 16;
  struct Slot {
    // Null in a free slot; no empty text is kept.
    VStringReserve* text = nullptr;
    uint32_t hash = 0;
    uint32_t length = 0;
    char16_t head[kHead] = {};
  };
  // A longer text met lately, found again without hashing it whole.
  struct Recent {
    VStringReserve* text = nullptr;
    size_t length = 0;
  };
  // What came after a key the last time: a name, and a text that TakeAfter took.
  struct VNextName {
    const void* after = nullptr;
    const VString* name = nullptr;
  };
  struct VNextText {
    const void* after = nullptr;
    VStringReserve* text = nullptr;
  };
  static size_t NextPlace(const void* after) {
    return (reinterpret_cast<uintptr_t>(after) * 0x9E3779B97F4A7C15ull) >> 56;
  }
  // Null for the empty text.
  VStringReserve* Find(std::u16string_view text);
  void Grow();

  const bool share_;
  std::vector<Slot> slots_;
  std::deque<VStringReserve> texts_;
  std::array<Recent, 256> recent_{};
  std::array<VNextName, 256> nextNames_{};
  std::array<VNextText, 256> nextTexts_{};
};

// Reads the project text format into the model tree: project files, unit
// files, split-unit indexes and member files, clipboard content and
// templates. A reader serves one text and stops at its first error, which
// it reports as a fatal log item located at the file, line and column.
class VReader : public VScanner {
public:
  // The highest syntax version that is read.
  static constexpr uint32_t VersionMajor = 10;
  static constexpr uint32_t VersionMinor = 0;

  // Ends a read; holds the message that was logged.
  V_EXCEPTION_BEGIN(VSyntaxError)
  V_EXCEPTION_END;

  // The frame of the format.
  static const VString MsgMissingVersion;
  static const VString MsgWrongVersion;
  static const VString MsgProjectKeyword;
  static const VString MsgProjectSign;
  static const VString MsgUnitKeyword;
  static const VString MsgUnitSign;
  static const VString MsgKeyword;
  static const VString MsgSign;
  static const VString MsgSingleSlash;
  static const VString MsgIncompleteDirective;
  static const VString MsgInvalidDirective;
  static const VString MsgOutputArgument;
  static const VString MsgMultiLingualArgument;
  static const VString MsgVariantArgument;
  static const VString MsgReorderNumber;
  static const VString MsgReorderDefined;
  static const VString MsgIncludeExpected;
  static const VString MsgIncludeDefined;
  static const VString MsgIncludeSign;
  static const VString MsgIdentifierExpected;
  static const VString MsgInvalidIdentifier;
  static const VString MsgReservedIdentifier;
  static const VString MsgDelimiterExpected;
  static const VString MsgConstantExpected;
  static const VString MsgMissingTerminator;
  // Profiles and unit entries; the first for every construct.
  static const VString MsgAlreadyDefined;
  static const VString MsgProfileKeyword;
  static const VString MsgProfileSign;
  static const VString MsgUnitAttrKeyword;
  static const VString MsgUnitAttrSign;
  static const VString MsgUnitAttrMissing;
  static const VString MsgWevra10;
  // Classes and members.
  static const VString MsgClassKeyword;
  static const VString MsgClassSign;
  static const VString MsgVariantOrigin;
  static const VString MsgArgExpected;
  static const VString MsgMethodBrace;
  static const VString MsgOnGetBrace;
  static const VString MsgOnSetBrace;
  static const VString MsgSlotBrace;
  static const VString MsgDefaultValue;
  static const VString MsgValueDefined;
  static const VString MsgArrayInitializer;
  static const VString MsgArrayItem;
  // Enumerations and sets.
  static const VString MsgEnumKeyword;
  static const VString MsgEnumSign;
  static const VString MsgSetKeyword;
  static const VString MsgSetSign;
  // Resources.
  static const VString MsgResourceAttrKeyword;
  static const VString MsgResourceAttrSign;
  // Inline code and notes.
  static const VString MsgInlineBrace;
  static const VString MsgNoteType;
  static const VString MsgGroupAttribute;
  static const VString MsgLegendAttribute;
  static const VString MsgArrowAttribute;
  static const VString MsgNoteAttrDefined;
  static const VString MsgNoteAttrExpected;
  // A construct whose reader is not there yet.
  static const VString MsgNotSupported;

  // The stream holds decoded UTF-16 text and must be positionable; the sink
  // (may be null: nothing is logged) and the stream stay the caller's. An
  // empty file gives messages without a locator.
  VReader(VStream* stream, VLogSink* sink, const VFile& file);
  VReader(const VReader&) = delete;
  VReader& operator=(const VReader&) = delete;
  ~VReader() override;

  // 1 for the current version and for a text without "$version" (syntax
  // 1.0, with a warning), -1 for an older version, 0 for an error.
  int ReadVersion();
  // Null at an error; the caller owns the result.
  VRoot* ReadRoot();
  // The definitions of a unit or member file below an unnamed unit entry.
  VUnitEntity* ReadUnit();
  // Replaces the names only when the whole index was read.
  int ReadIncludes(VStringVector& names);
  // Member streams: the stream's description, its scope, then one definition
  // per Read until it returns null.
  VString ReadDescription();
  VString ReadScope();
  VTag* Read(VTag* owner);

  // Texts read from now on are shared through the table, which stays the
  // caller's; null ends the sharing.
  void ShareTexts(VTextShare* texts) {
    texts_ = texts;
    checked_.fill(nullptr);
    lastName_ = nullptr;
    lastDefined_.fill(VLastDefined{});
  }

  uint32_t GetVersionMajor() const { return major_; }
  uint32_t GetVersionMinor() const { return minor_; }

protected:
  // Puts the brick layout position back when a container's body ends, also
  // when an error ends it.
  class VBrickScope {
  public:
    explicit VBrickScope(VReader* reader) : reader_(reader) { reader_->SaveRect(saved_); }
    VBrickScope(const VBrickScope&) = delete;
    VBrickScope& operator=(const VBrickScope&) = delete;
    ~VBrickScope() { reader_->RestoreRect(saved_); }

  private:
    VReader* reader_;
    int saved_[4];
  };

  // The names of the children of an owner whose definitions this reader
  // reads one after the other, so that their duplicate tests neither walk
  // the children nor make the owner keep a name index. It takes in the
  // children added since it last looked; a child that comes in before
  // others makes it start over, and so does a child that the reader
  // deletes, which it must tell. The children keep their names while it lives.
  class VNameScope {
  public:
    VNameScope(VReader* reader, VTag* owner);
    ~VNameScope();
    VNameScope(const VNameScope&) = delete;
    VNameScope& operator=(const VNameScope&) = delete;

    const VTag* GetOwner() const { return owner_; }
    VNameScope* GetOuter() const { return outer_; }
    // A name that lasts as long as the scope (as those of the reader's text
    // table do) keeps its hash for the child that takes that very string.
    bool Holds(const VString& name, bool lasting = false);
    // A child is about to be deleted.
    void Forget() { stale_ = true; }

  private:
    void CatchUp();
    void Put(const VString& name);

    struct Slot {
      // Null in a free slot.
      const char16_t* units = nullptr;
      uint32_t hash = 0;
      int32_t length = 0;
    };
    VReader* reader_;
    VNameScope* outer_;
    const VTag* owner_;
    // The last child taken in and how many were.
    const VNode* last_ = nullptr;
    int32_t count_ = 0;
    bool stale_ = false;
    size_t used_ = 0;
    // The last lasting name asked for, with its hash.
    const char16_t* asked_ = nullptr;
    int32_t askedLength_ = 0;
    uint32_t askedHash_ = 0;
    // The first table lives in the scope, on the reader's stack; a bigger
    // one in grown_.
    Slot inline_[64] = {};
    std::vector<Slot> grown_;
    Slot* slots_ = inline_;
    size_t size_ = std::size(inline_);
  };

  // Lexical operations. Each that skips white space (blanks and line ends)
  // does so first.
  int SkipSpaceNL() { return IsSpace() || IsEOL() ? SkipSpaceAndLines() : 0; }
  // A valid identifier that is no reserved word; the string lives as long as
  // the reader or its text table.
  const VString& Identifier() { return Identifier(lastName_); }
  // The same, trying first the name that came after the key (a name of the
  // table or another address) the last time.
  const VString& Identifier(const void* after);
  // Consumes the keyword only as a whole word. Inline: most tests fail at
  // the first unit.
  int TryKeyword(const VString& keyword) {
    SkipSpaceNL();
    // A word that begins with another unit is no match, whatever follows.
    if (keyword.Length() > 0 && PeekChar() != keyword[0]) return 0;
    return TakeKeyword(keyword);
  }
  // TryKeyword once the first unit matched.
  int TakeKeyword(const VString& keyword);
  // Inline, as every definition has a few.
  void Delimiter(char16_t delimiter) {
    SkipSpaceNL();
    if (!IsEqual(delimiter)) [[unlikely]]
      NoDelimiter(delimiter);
    GetChar();
  }
  int TryDelimiter(char16_t delimiter) {
    SkipSpaceNL();
    if (!IsEqual(delimiter)) return 0;
    GetChar();
    return 1;
  }
  [[noreturn]] void NoDelimiter(char16_t delimiter);
  // Decimal digits, with a sign when the flag is set ('+' is dropped).
  VString Constant(int sign);
  // Appends the same to text.
  void Constant(int sign, std::u16string& text);
  // Unsigned constants joined by ", ".
  VString ConstantList();
  // The rest of the line, trimmed; with a terminator (not 0) the line must
  // end with it and it is removed. A key (not null) tells the table what the
  // text comes after, as for VTextShare::TakeAfter.
  VString TextLine(char16_t terminator, const void* after = nullptr);
  // The lines indented by at least column blanks, each losing that many.
  VString TextBlock(int column);
  // Appends the lines of such a block that the stream shows whole in memory;
  // true when it found where the block ends.
  bool BlockLines(int column, std::u16string& block);
  // Comment lines into the pending description.
  int Description();
  // "$" and the name, or empty when no '$' stands next.
  VString DirectiveName();
  int Directive();
  // Resets the head values and reads comments and directives.
  void DefinitionsHead();
  // One "$reorder" line of a class body into an order tag of the class.
  int ReorderDirective(VTag* owner);
  // The next default brick as the rectangle, when forced or none was read.
  void NeedBricksRect(int force) {
    if (force || rect_.Length() == 0) NextBricksRect();
  }
  void NextBricksRect();
  // Saves the brick layout position (left, top, right, bottom) and restarts it.
  void SaveRect(int rect[4]);
  void RestoreRect(const int rect[4]);
  void NeedGenerator(const VString& generator) {
    if (generator_.Length() == 0) generator_ = generator;
  }
  // Raises the error for a missing keyword: the keyword message with the word
  // when an identifier stands next, else the sign message with the character.
  [[noreturn]] void NoKeyword(const VString& keywordMsg, const VString& signMsg);

  // Reports and ends the read.
  [[noreturn]] void LogError(const VString& message);
  [[noreturn]] void LogError(const VString& message, const VStringCursor& position);
  void LogWarning(const VString& message);
  // Drops an empty inherited member of a version-1 text (null then).
  VEntity* PostReadMember(VEntity* member) { return major_ == 1 ? DropEmptyInherited(member) : member; }
  VEntity* DropEmptyInherited(VEntity* member);
  // The error of a construct whose reader is not built yet.
  [[noreturn]] void NotSupported(const VString& keyword);

  // Construct readers, called after their keyword. Each takes the owner (may
  // be null), appends the new definition to it and returns it.
  VUnitEntity* Unit(VTag* owner);
  VEntity* Profile(VTag* owner);
  VEntity* Language(VTag* owner);
  VEntity* Style(VTag* owner);
  VEntity* Macro(VTag* owner);
  VAttribute* Attribute(VTag* owner);
  VEntity* Const(VTag* owner);
  VEntity* VConst(VTag* owner);
  VEntity* Enum(VTag* owner);
  VEntity* Set(VTag* owner);
  VEntity* Enumerator(VTag* owner);
  VEntity* Resource(VTag* owner);
  VEntity* VResource(VTag* owner);
  VEntity* ResourceItem(VTag* owner);
  VEntity* AutoObject(VTag* owner);
  VEntity* VAutoObject(VTag* owner);
  VEntity* Inline(VTag* owner);
  VEntity* Note(VTag* owner);
  VEntity* Class(VTag* owner);
  VEntity* VClass(VTag* owner);
  VEntity* Variable1(VTag* owner);
  VEntity* Variable(VTag* owner);
  VEntity* Array1(VTag* owner);
  VEntity* Array(VTag* owner);
  VEntity* Property1(VTag* owner);
  VEntity* Property(VTag* owner);
  VEntity* Object1(VTag* owner);
  VEntity* Object(VTag* owner);
  VEntity* Method1(VTag* owner);
  VEntity* Method(VTag* owner);
  VEntity* OnSet1(VTag* owner);
  VEntity* OnSet(VTag* owner);
  VEntity* OnGet1(VTag* owner);
  VEntity* OnGet(VTag* owner);
  VEntity* Slot(VTag* owner);
  VEntity* Argument(VTag* owner);
  // One preset after its keyword; the version-1 form names a type first.
  VEntity* ObjectPreset1(VTag* owner);
  VEntity* ObjectPreset(VTag* owner);
  // The body of a class or class variant: ";" or a braced member list.
  void ReadClassMembers(VEntity* entity);

  // Shared by the definitions. A type up to the name after it; "void" for none.
  VString TypeExpression();
  // The value part of a definition: "= value;" or, with the array flag or for
  // a list, "= ( name = value; ... );".
  void Initializer(VTag* tag, int array);
  // "= value;" or ";" into a "Default" value, which the tag must not have
  // yet. A tag its reader made just now has none: made spares the test.
  void DefaultInitializer(VTag* tag, bool made = false);
  // A code block whose lines stand two columns beyond its '{', into a "Body".
  void CodeBody(VTag* tag, const VString& missingBrace, const VString& name);
  // ";" or a braced list of "preset" lines.
  void ObjectPresets(VEntity* object);

  // The duplicate test of every definition: an owner's child of that name,
  // whatever its kind, is the already-defined error at the given position.
  void CheckDefined(const VTag* owner, const VString& name, const VString& kind, const VStringCursor& position,
                    bool lasting = false);
  // Whether the owner has a child of that name; lasting as for VNameScope::Holds.
  bool Defines(const VTag* owner, const VString& name, bool lasting = false);
  // Appends the finished entity to the owner; without an owner the caller
  // takes it.
  VEntity* AppendEntity(VTag* owner, std::unique_ptr<VEntity>& entity);
  // The identifier of a new definition, tested against the owner's children.
  const VString& DefinedName(VTag* owner, const VString& kind, VStringCursor* position = nullptr);
  // A new definition with its member flags and these attributes, in order.
  static std::unique_ptr<VEntity> NewDefinition(const VString& name, int id, uint32_t flags,
                                                std::initializer_list<std::pair<VString, VString>> attributes);
  static void AddAttributes(VTag* tag, std::initializer_list<std::pair<VString, VString>> attributes);

  // Profiles and unit entries.
  void ProfileMacro(VEntity* macro);
  VEntity* LanguageOrStyle(VTag* owner, int id, const VString& word);
  void UpdateFrameworkFolder(VAttribute* directory, const VStringCursor& at);
  // Auto objects, variants, enumerations and resources.
  void ReadPresets(VEntity* entity);
  // The text after ':' up to one of the stops, without blanks; empty without ':'.
  VString VariantOrigin(const VString& word, const char16_t* stops);
  VEntity* Enumeration(VTag* owner, int id, const VString& word, const VString& keywordMsg, const VString& signMsg);
  void ResourceItems(VEntity* resource, int variant);
  VEntity* VResourceItem(VTag* owner);
  void ConvertFont(VEntity* resource);

  VLogSink* sink_;
  VFile file_;
  // Head values: what the definition head read for the construct after it.
  // Classes and their members take the description and the rectangle over.
  VString description_;
  VString rect_;
  VString generator_;
  VString multiLingual_;
  VString variant_;
  int32_t order_;
  // Set when "inherited" precedes the keyword.
  int32_t inherited_;
  // The next default brick.
  int32_t left_;
  int32_t right_;
  int32_t top_;
  int32_t bottom_;
  uint32_t major_;
  uint32_t minor_;

private:
  // A keyword and the reader it selects.
  struct VKeywordReader {
    const char16_t* keyword;
    VTag* (*read)(VReader* reader, VTag* owner);
  };

  // Every construct reader by its keyword.
  static const VKeywordReader* Readers();
  // Runs the reader of the keyword that comes next, when it is one of the
  // keywords (any keyword for null).
  int Dispatch(const char16_t* const* keywords, VTag* owner, VTag*& result);
  // Reads the definitions of a project or unit file into the container.
  void ReadDefinitions(VTag* container, const char16_t* const* keywords, const VString& keywordMsg,
                       const VString& signMsg);
  // An exception that ends an entry point: logged unless it already was.
  void Failed(const VException& exception);
  // Runs an entry point: the failure result at once when the text has failed
  // before, and when an exception ends this read. The nodes of a read repeat
  // a few names many times: they are taken in batches.
  template <class T, class F>
  T Guarded(T failure, F&& read) {
    if (failed_) return failure;
    VSharedText::VBatch names;
    try {
      return read();
    } catch (const VException& e) {
      Failed(e);
      return failure;
    }
  }

  // Classes and members.
  VEntity* ClassBlock(VTag* owner, int variant);
  VEntity* CodeMember(VTag* owner, int id, int typed);
  VEntity* DataMember(VTag* owner, int id, const VString& word);
  VEntity* InheritedDataMember(VTag* owner, int id, const VString& word);
  // The description as a member takes it: always, or when not empty for an
  // inherited one.
  void AddDescription(VEntity* entity);
  // Appends a property, var, array or object with its order tag.
  VEntity* AppendMember(VTag* owner, std::unique_ptr<VEntity>& entity, int fullForm);

  // Set by the first error: the text is not read any further.
  int failed_;
  VTextShare* texts_ = nullptr;
  // The texts of a read without a table of the caller's, each its own.
  VTextShare ownTexts_{false};
  VTextShare& Texts() { return texts_ ? *texts_ : ownTexts_; }
  // The shared string of the units.
  const VString& Made(std::u16string_view units) { return Texts().Get(units); }
  // A copy of Made's string for a tag to keep, counted in batches.
  VString Taken(std::u16string_view units) { return Texts().Take(units); }
  // Names of the table that passed the identifier tests lately, by address:
  // a table keeps each text in one place while it lives.
  std::array<const VString*, 64> checked_{};
  // The last name Identifier gave from a sharing table; null at first.
  const VString* lastName_ = nullptr;
  // The last name defined in each of a few owners lately: a definition's
  // name mostly follows the one its owner defined before, as it did the last
  // time, and the first one of an owner the kind of definition.
  struct VLastDefined {
    const VTag* owner;
    const void* name;
  };
  std::array<VLastDefined, 4> lastDefined_{};
  // The units of the token being put together; kept from token to token so
  // that its block is not allocated again for each.
  std::u16string scratch_;
  // The word a keyword test looks at, kept for the same reason.
  std::u16string word_;
  // The first word of a type as ScanUntil gives it; a word read lately is
  // shared instead of made again, as most members use a handful of types.
  VString TypeWord();
  static constexpr int kRecentTypes = 8;
  VString recentTypes_[kRecentTypes];
  int32_t nextType_ = 0;
  // The last rectangle read in its plain form, shared the same way.
  VStringReserve recentRect_;
  // The framework folders and the last unit folder seen with what it became:
  // a project lists hundreds of units, mostly in one folder.
  struct VFolderMemo {
    VFile wevra10, wevra, wevra20;
    bool seen = false;
    uint32_t major = 0;
    VString value;
    VString updated;
  };
  std::unique_ptr<VFolderMemo> folders_;
  // The innermost owner whose children the duplicate tests know by name.
  VNameScope* names_ = nullptr;
};
