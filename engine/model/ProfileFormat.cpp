// Profiles, languages, styles, macros, attribute lines and unit entries.

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/VFile.h"
#include "foundation/VModule.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VTag.h"
#include "model/VWriter.h"

namespace {

// Builds entities for profiles and similar definitions from text, and prints them back.
// DefinedName reads a name and reports it when the owner already defines it, with a hash index
// answering for owners that have an open name scope. NewDefinition and AppendEntity then frame the
// life of an entity, which a unique_ptr holds until its owner takes it. Older attribute names,
// macros and framework folder values are replaced while reading, so the writing methods deal with
// the current forms.
constinit const VString kTrue{u"true"};
constinit const VString kFalse{u"false"};
constinit const VString kMacro{u"macro"};
constinit const VString kAttr{u"attr"};
constinit const VString kNote{u"note"};

// Kind words of the duplicate message.
constinit const VString kWordProfile{u"profile"};
constinit const VString kWordLanguage{u"language"};
constinit const VString kWordStyle{u"style"};
constinit const VString kWordMacro{u"macro"};
constinit const VString kWordAttribute{u"attribute"};
constinit const VString kWordUnit{u"unit"};

// Framework folders below the program folder, and the forms a "Directory"
// value names them by.
constinit const VString kWevra{u"wevra"};
constinit const VString kWevra10{u"wevra10"};
constinit const VString kWevra20{u"wevra20"};
constinit const VString kWevraValue{u"$wevra"};
constinit const VString kWevra10Value{u"$wevra10"};
constinit const VString kWevra20Value{u"$wevra20"};
// This spelling is only written out. The lower-case forms above are compared with lower-cased text
// and would stop matching if they held a capital.
constinit const VString kWevraWord{u"$Wevra"};

// Older names of profile attributes and the names that replaced them.
const struct {
  const char16_t* older;
  const VString& current;
} kRenamed[] = {
    {u"FormatOfBitmapResources", AttrBitmapsMode},
    {u"FormatOfStringConstants", AttrStringsMode},
};

bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

VFile FrameworkFolder(const VString& name) {
  return VFile(VModule::GetExePath().GetPath() + u"/" + name).GetFullPath();
}

// Folders that differ only in case count as the same, whatever the file system does.
bool IsSameFolder(const VFile& a, const VFile& b) { return a.GetPath().LowerCase() == b.GetPath().LowerCase(); }

}  // namespace

// A null owner has nothing to clash with and skips the check. The caller passes the position since
// the cursor is already behind the name.
void VReader::CheckDefined(const VTag* owner, const VString& name, const VString& kind, const VStringCursor& position,
                           bool lasting) {
  if (owner && Defines(owner, name, lasting)) LogError(MsgAlreadyDefined.Format(name, kind), position);
}

// The innermost open scope of this owner answers from its index; without one the tag's own Find
// does the search.
bool VReader::Defines(const VTag* owner, const VString& name, bool lasting) {
  for (VNameScope* scope = names_; scope; scope = scope->GetOuter())
    if (scope->GetOwner() == owner) return scope->Holds(name, lasting);
  return owner->Find(name) != nullptr;
}

// Scopes form a chain through names_, with the newest at its head.
VReader::VNameScope::VNameScope(VReader* reader, VTag* owner)
    : reader_(reader), outer_(reader->names_), owner_(owner) {
  reader_->names_ = this;
}

// Scopes must end in the reverse order of their creation, as nested locals do; otherwise names_
// would point at a scope that is gone.
VReader::VNameScope::~VNameScope() { reader_->names_ = outer_; }

// Adds a name to an open-addressing table with linear probing. The size must be a power of two,
// because the mask stands in for a modulo. The table doubles before it gets more than three
// quarters full: with 16 slots the twelfth name still fits (48 is not above 48), the thirteenth
// (52) makes it 32. The free slots this leaves are what ends the probing loops.
void VReader::VNameScope::Put(const VString& name) {
  if (4 * (used_ + 1) > 3 * size_) {
    std::vector<Slot> bigger(2 * size_);
    for (size_t at = 0; at < size_; ++at) {
      if (!slots_[at].units) continue;
      // The stored hash saves hashing the name again, but the slot must be found anew since the
      // wider mask uses one more bit.
      size_t i = slots_[at].hash & (bigger.size() - 1);
      while (bigger[i].units) i = (i + 1) & (bigger.size() - 1);
      bigger[i] = slots_[at];
    }
    grown_.swap(bigger);
    // After the swap the old storage belongs to the local vector, which dies with this block, so
    // slots_ has to move to the new one here.
    slots_ = grown_.data();
    size_ = grown_.size();
  }
  // The child mostly takes the name a definition asked for last.
  const uint32_t hash = name.Get() == asked_ && name.Length() == askedLength_
                            ? askedHash_
                            : static_cast<uint32_t>(VNamedNode::NameHash(name));
  size_t i = hash & (size_ - 1);
  while (slots_[i].units) i = (i + 1) & (size_ - 1);
  // The slot keeps a pointer to the characters and no copy, so they must stay alive as long as the
  // slot is in use.
  slots_[i] = Slot{name.Get(), hash, name.Length()};
  ++used_;
}

// Brings the index up to the owner's present children. Normally it walks only those behind last_,
// so a long run of definitions does not go through all earlier children for each new name.
void VReader::VNameScope::CatchUp() {
  if (stale_) {
    std::fill(slots_, slots_ + size_, Slot{});
    used_ = 0;
    last_ = nullptr;
    count_ = 0;
    stale_ = false;
  }
  for (const VNode* child = last_ ? last_->GetNext() : owner_->VNode::GetFirst(); child; child = child->GetNext()) {
    // The cast relies on the children of an owner with a scope being named nodes.
    Put(static_cast<const VNamedNode*>(child)->GetName());
    last_ = child;
    ++count_;
  }
  // A child came in before others.
  if (count_ != owner_->GetCount()) {
    // With five children indexed and a sixth put in front, the walk finds nothing new and count_
    // stays 5 against 6. The second pass empties the table and counts from the first child, so it
    // agrees with GetCount and the recursion ends there.
    stale_ = true;
    CatchUp();
  }
}

bool VReader::VNameScope::Holds(const VString& name, bool lasting) {
  // Children may have been added since the last question, so the index has to catch up before the
  // search.
  CatchUp();
  const uint32_t hash = static_cast<uint32_t>(VNamedNode::NameHash(name));
  const auto length = static_cast<int32_t>(name.Length());
  if (lasting) {
    // Put compares pointer and length with these fields to reuse the hash. That proves the same
    // text only while the characters live: a freed buffer could come back holding another name of
    // equal length. So a name that is not lasting is not remembered.
    asked_ = name.Get();
    askedLength_ = length;
    askedHash_ = hash;
  }
  // A free slot ends the search. Hash and length are compared first, so memcmp sees only texts of
  // equal length; the length counts char16_t units and is scaled to bytes.
  for (size_t i = hash & (size_ - 1); slots_[i].units; i = (i + 1) & (size_ - 1)) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash && slot.length == length &&
        (slot.units == name.Get() ||
         std::memcmp(slot.units, name.Get(), static_cast<size_t>(length) * sizeof(char16_t)) == 0))
      return true;
  }
  return false;
}

// Takes the entity out of the caller's unique_ptr. With a null owner nothing else holds it, and
// the returned pointer is the only one left to free it by.
VEntity* VReader::AppendEntity(VTag* owner, std::unique_ptr<VEntity>& entity) {
  if (owner) owner->Add(entity.get(), nullptr);
  return entity.release();
}

std::unique_ptr<VEntity> VReader::NewDefinition(const VString& name, int id, uint32_t flags,
                                                std::initializer_list<std::pair<VString, VString>> attributes) {
  std::unique_ptr<VEntity> entity(new VEntity(name, id, flags));
  AddAttributes(entity.get(), attributes);
  return entity;
}

void VReader::AddAttributes(VTag* tag, std::initializer_list<std::pair<VString, VString>> attributes) {
  for (const auto& [name, value] : attributes) tag->Add(new VAttribute(name, value), nullptr);
}

// Reads the name of a definition and reports a duplicate in owner. For each recent owner it
// remembers the name read last, or the kind word when there is none yet, and passes that to
// Identifier.
const VString& VReader::DefinedName(VTag* owner, const VString& kind, VStringCursor* position) {
  SkipSpaceNL();
  // Taken after the space and before the name, so that an error points at the name's first
  // character.
  VStringCursor at = GetCursor();
  // The owners most lately asked for first: the methods of a class do not
  // push the class out.
  const auto found = std::find_if(lastDefined_.begin(), lastDefined_.end(),
                                  [owner](const VLastDefined& entry) { return entry.owner == owner && entry.name; });
  // Copied, because the shift below overwrites the place it was found in. Entries without a name
  // are unused and must not match a null owner.
  const VLastDefined entry = found != lastDefined_.end() ? *found : VLastDefined{owner, &kind};
  const auto moved = found != lastDefined_.end() ? found : lastDefined_.end() - 1;
  // Moves the entry to the front and keeps the order of the others. With entries A B C D, asking
  // for C gives C A B D, while a new owner X gives X A B C and drops D.
  std::copy_backward(lastDefined_.begin(), moved, moved + 1);
  lastDefined_[0] = entry;
  const VString& name = Identifier(entry.name);
  // The address is kept for later calls, so Identifier must return a string that outlives this
  // one.
  lastDefined_[0].name = &name;
  CheckDefined(owner, name, kind, at, true);
  if (position) *position = at;
  return name;
}

VEntity* VReader::Profile(VTag* owner) {
  const VString& name = DefinedName(owner, kWordProfile);
  VString package;
  if (TryDelimiter(u':')) {
    package = ScanUntil(u';').Trim();
    // A ':' demands a package, so blank text behind it is an error; without the ':' the package
    // just stays empty.
    if (package.Length() == 0) LogError(MsgIdentifierExpected);
  }
  NeedBricksRect(0);
  std::unique_ptr<VEntity> profile = NewDefinition(
      name, IdPROF, 0, {{AttrPlatform, package}, {AttrBricksRect, rect_}, {AttrDescription, description_}});
  if (!TryDelimiter(u';')) {
    Delimiter(u'{');
    VBrickScope bricks(this);
    do {
      DefinitionsHead();
      if (TryKeyword(kMacro)) {
        // ProfileMacro may delete the macro it is given, so the pointer must not be used
        // afterwards.
        ProfileMacro(Macro(profile.get()));
      } else if (TryKeyword(kAttr)) {
        Attribute(profile.get());
      } else if (TryKeyword(kNote)) {
        Note(profile.get());
      } else {
        NoKeyword(MsgProfileKeyword, MsgProfileSign);
      }
      SkipSpaceNL();
    } while (!IsEqual(u'}'));
    GetChar();
  }
  // This waits for the whole body, because the older and the current name may both occur, in
  // either order.
  for (const auto& renamed : kRenamed) {
    VTag* older = profile->Find(VString(renamed.older));
    if (!older) continue;
    if (profile->Find(renamed.current)) {
      // When both names are present, the value under the current name wins.
      delete older;
      continue;
    }
    older->SetName(renamed.current);
    auto* typed = dynamic_cast<VTypedAttribute*>(older);
    // Attribute uses the name as the type too, so a type equal to the older name has to change
    // along with it.
    if (typed && typed->GetType() == VString(renamed.older)) typed->SetType(renamed.current);
  }
  return AppendEntity(owner, profile);
}

// Older profiles set these three by macros; they are attributes now. They
// become typed attributes, since the writer keeps only those.
void VReader::ProfileMacro(VEntity* macro) {
  const VString& name = macro->GetName();
  if (name != AttrVerbose && name != AttrScreenSize && name != AttrClut) return;
  VTag* profile = macro->GetOwner();
  auto* value = dynamic_cast<VValue*>(macro->Find(AttrDefault));
  VString text = value ? value->GetValue() : VString();
  // The name can refer to a string inside the macro, so owner, text and name are all fetched
  // before the delete.
  VString attribute = name;
  delete macro;
  // The type is the name again, and being non-empty it lets the attribute pass
  // IsWrittenProfileAttribute.
  profile->Add(new VTypedAttribute(attribute, text, attribute), nullptr);
}

VEntity* VReader::Language(VTag* owner) { return LanguageOrStyle(owner, IdLANG, kWordLanguage); }

VEntity* VReader::Style(VTag* owner) { return LanguageOrStyle(owner, IdSTYL, kWordStyle); }

VEntity* VReader::LanguageOrStyle(VTag* owner, int id, const VString& word) {
  const VString& name = DefinedName(owner, word);
  NeedBricksRect(0);
  NeedGenerator(kTrue);
  std::unique_ptr<VEntity> entity = NewDefinition(
      name, id, 0, {{AttrBricksRect, rect_}, {AttrGenerator, generator_}, {AttrDescription, description_}});
  // Languages and styles have no body, so the ';' is required.
  Delimiter(u';');
  return AppendEntity(owner, entity);
}

VEntity* VReader::Macro(VTag* owner) {
  const VString& name = DefinedName(owner, kWordMacro);
  VString text;
  if (!TryDelimiter(u';')) {
    Delimiter(u'=');
    text = TextLine(u';');
  }
  NeedBricksRect(0);
  std::unique_ptr<VEntity> entity =
      NewDefinition(name, IdMACR, 0, {{AttrBricksRect, rect_}, {AttrDescription, description_}});
  // The value is added even when the text is empty; WriteMacro then leaves out the " = ".
  entity->Add(new VValue(AttrDefault, text, 0), nullptr);
  return AppendEntity(owner, entity);
}

VAttribute* VReader::Attribute(VTag* owner) {
  SkipSpaceNL();
  VStringCursor at = GetCursor();
  // Attribute names may begin with '_' ("_TimeStamp") or be reserved words.
  VString name = ScanIdentifier();
  if (name.Length() == 0) LogError(MsgIdentifierExpected);
  CheckDefined(owner, name, kWordAttribute, at);
  VString value;
  if (!TryDelimiter(u';')) {
    Delimiter(u'=');
    value = TextLine(u';');
  }
  // Giving the name as the type as well marks the attribute as coming from the project, which
  // decides whether a profile writes it.
  auto* attribute = new VTypedAttribute(name, value, name);
  if (owner) owner->Add(attribute, nullptr);
  return attribute;
}

VUnitEntity* VReader::Unit(VTag* owner) {
  VStringCursor at;
  // The position is kept for the checks after the body, whose errors point at the unit's name.
  const VString& name = DefinedName(owner, kWordUnit, &at);
  NeedBricksRect(0);
  std::unique_ptr<VEntity> unit(new VUnitEntity(name));
  AddAttributes(unit.get(), {{AttrBricksRect, rect_}, {AttrDescription, description_}, {AttrSplit, kFalse}});
  Delimiter(u'{');
  // A unit body holds only attribute lines and needs at least one.
  do {
    if (!TryKeyword(kAttr)) NoKeyword(MsgUnitAttrKeyword, MsgUnitAttrSign);
    Attribute(unit.get());
    SkipSpaceNL();
  } while (!IsEqual(u'}'));
  GetChar();
  // Looked up after the body, so the directory may stand anywhere among the attributes.
  auto* directory = dynamic_cast<VAttribute*>(unit->Find(AttrUnitDirectory));
  if (!directory) LogError(MsgUnitAttrMissing.Format(name, AttrUnitDirectory), at);
  UpdateFrameworkFolder(directory, at);
  // The cast holds because the entity was created as a VUnitEntity above.
  return static_cast<VUnitEntity*>(AppendEntity(owner, unit));
}

// The value keeps its text (it may hold '\'); it is only compared here as a
// folder resolved against the file being read.
void VReader::UpdateFrameworkFolder(VAttribute* directory, const VStringCursor& at) {
  // The framework folders depend only on the program's location, so they are resolved once and
  // kept for later units.
  if (!folders_) {
    folders_ = std::make_unique<VFolderMemo>();
    folders_->wevra10 = FrameworkFolder(kWevra10);
    folders_->wevra = FrameworkFolder(kWevra);
    folders_->wevra20 = FrameworkFolder(kWevra20);
  }
  VFolderMemo& memo = *folders_;
  VString value = directory->GetValue();
  // The outcome depends on the value alone while the file and version stay.
  if (memo.seen && memo.major == major_ && value == memo.value) {
    directory->SetValue(memo.updated);
    return;
  }
  // Cleared first and set again only at the end, so a run that leaves early is not taken for a
  // finished outcome.
  memo.seen = false;
  memo.major = major_;
  memo.value = value;
  VString lower = value.LowerCase();
  // A relative value is resolved against the directory of the file being read, so that different
  // spellings of one folder compare equal.
  VFile folder = VFile(value).AbsoluteTo(VFile(file_.GetDirectory()));
  auto inside = [&folder](const VFile& framework) {
    return IsSameFolder(folder, framework) || folder.IsRelativeTo(framework);
  };
  // The first check applies to every version; the second refuses the plain folder only when the
  // major version is below 6. Both look at the word form as well as at the resolved folder, and
  // both give the same message.
  if (lower == kWevra10Value || inside(memo.wevra10)) LogError(MsgWevra10, at);
  if (major_ < 6 && (lower == kWevraValue || inside(memo.wevra))) LogError(MsgWevra10, at);
  const VFile& wevra20 = memo.wevra20;
  if (lower == kWevra20Value) {
    // Only the two digits go, so the text keeps its own case: "$Wevra20" becomes "$Wevra".
    value = value.Left(value.Length() - 2);
  } else if (lower.StartsWith(kWevra20Value + u"/") || lower.StartsWith(kWevra20Value + u"\\")) {
    // The digits start where "$wevra" ends, at index 6, so "$wevra20/lib" becomes "$wevra/lib" and
    // the separator stays as it was.
    value = value.Remove(kWevraValue.Length(), 2);
  }
  if (IsSameFolder(folder, wevra20)) {
    // The "20" ends the folder name, before any trailing separator.
    int end = value.Length();
    while (end > 0 && IsPathSeparator(value[end - 1])) --end;
    // For "../wevra20/" the loop stops at 10, and removing two characters at 8 gives "../wevra/".
    // A value such as "." can name the folder without spelling it; it is too short to cut and
    // stays.
    if (end >= 2) value = value.Remove(end - 2, 2);
  }
  // For a folder below wevra20 the path up to that name gives way to the word: in "../wevra20/ui"
  // the name is found at 3, the rest starts at 10, and the result is "$Wevra/ui". A relative value
  // that does not contain the name stays unchanged.
  if (folder.IsRelativeTo(wevra20)) {
    int found = value.LowerCase().Find(kWevra20);
    if (found >= 0) value = kWevraWord + value.Middle(found + kWevra20.Length(), value.Length());
  }
  memo.updated = value;
  memo.seen = true;
  directory->SetValue(value);
}

// --- Writing ----------------------------------------------------------------------

namespace {

// The attributes and entities of a profile body that the writer writes.
bool IsWrittenProfileAttribute(const VTypedAttribute* attribute) {
  const VString& name = attribute->GetName();
  // The head already prints the description and the rectangle, and the profile line prints the
  // platform, so in the body they would appear twice.
  if (name == AttrDescription || name == AttrBricksRect || name == AttrPlatform) return false;
  // Blank values are dropped before the type is looked at, so this holds for AttrOptimization too,
  // which is otherwise let through without a type.
  if (attribute->GetValue().SimpleTrim().Length() == 0) return false;
  // Attributes without a type come from the platform package, not the project.
  return attribute->GetType().Length() > 0 || name == AttrOptimization;
}

const int kProfileEntities[] = {IdMACR, IdNOAR, IdNOGR, IdNOLE, 0};

}  // namespace

void VWriter::WriteHead(VEntity* entity, int lines) {
  int pending = BeginHead();
  WriteDescription(entity);
  WriteRect(entity);
  // Only definitions read with NeedGenerator ask for this line, and the same kTrue is passed on
  // both sides. headPlain adds neither this line nor the variant one.
  if (lines == headOutput) WriteOutput(entity, kTrue);
  if (lines == headVariant) WriteVariant(entity);
  EndHead(pending);
}

void VWriter::WriteProfile(VEntity* entity) {
  VString package = VAttribute::Attribute(entity, AttrPlatform, VString::Empty).Trim();
  WriteHead(entity, headPlain);
  Put(u"profile ");
  Put(entity->GetName());
  if (package.Length() > 0) {
    Put(u" : ");
    WriteTextLine(package);
  }
  NewLine();
  // Serves as a flag, not a number: one entity settles it, and otherwise the loop stops at the
  // first attribute that would be written.
  int count = VEntity::FindNext(entity, kProfileEntities, nullptr) ? 1 : 0;
  for (VTypedAttribute* attribute = VTypedAttribute::FindNext(entity, nullptr); attribute && !count;
       attribute = VTypedAttribute::FindNext(entity, attribute))
    count = IsWrittenProfileAttribute(attribute);
  // Profile reads at least one line after "{", so a profile with nothing to write must end in ';'
  // instead of an empty body.
  if (!count) {
    NewLine(u";");
    SoftNewLine(1);
    return;
  }
  OpenBody();
  // Uses the same test as the count above; if the two differed, an empty body could be written.
  // Attributes come before entities here, though Profile takes them in any order.
  for (VTypedAttribute* attribute = VTypedAttribute::FindNext(entity, nullptr); attribute;
       attribute = VTypedAttribute::FindNext(entity, attribute))
    if (IsWrittenProfileAttribute(attribute)) WriteAttribute(attribute);
  for (VEntity* child = VEntity::FindNext(entity, kProfileEntities, nullptr); child;
       child = VEntity::FindNext(entity, kProfileEntities, child))
    WriteEntity(child);
  CloseBody();
}

void VWriter::WriteLanguage(VEntity* entity) { WriteLanguageOrStyle(entity, u"language "); }

void VWriter::WriteStyle(VEntity* entity) { WriteLanguageOrStyle(entity, u"style "); }

void VWriter::WriteLanguageOrStyle(VEntity* entity, const VString& keyword) {
  WriteHead(entity, headOutput);
  Put(keyword);
  Put(entity->GetName());
  NewLine(u";");
}

void VWriter::WriteMacro(VEntity* entity) {
  WriteHead(entity, headPlain);
  Put(u"macro ");
  Put(entity->GetName());
  auto* value = dynamic_cast<VValue*>(entity->Find(AttrDefault));
  // A missing default and a blank one both give an empty text, and the macro is then written as a
  // bare name.
  VString text = value ? value->GetValue().SimpleTrim() : VString();
  if (text.Length() > 0) {
    Put(u" = ");
    Put(text);
  }
  NewLine(u";");
}

void VWriter::WriteAttribute(VAttribute* attribute) {
  Put(u"attr ");
  Put(attribute->GetName());
  VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() > 0) {
    Put(u" = ");
    Put(value);
  }
  NewLine(u";");
}

void VWriter::WriteUnit(VUnitEntity* unit) {
  WriteHead(unit, headPlain);
  Put(u"unit ");
  NewLine(unit->GetName());
  OpenBody();
  // Just these two attributes are written, in this order, and one that is missing is skipped;
  // others, such as the AttrSplit that Unit adds, stay out of the text.
  for (const VString* name : {&AttrUnitDirectory, &AttrTimeStamp})
    if (auto* attribute = dynamic_cast<VAttribute*>(unit->Find(*name))) WriteAttribute(attribute);
  CloseBody();
}
