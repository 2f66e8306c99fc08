// Construction, the failure model, path lookup and the type queries.
#include "build/VEnvironment.h"

#include <memory>
#include <string>
#include <vector>

#include "build/VBuilderModule.h"
#include "build/VObjectNames.h"
#include "build/VPreprocessorContext.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "operators/VOperator.h"

// constinit makes the compiler refuse any start-up code for these constants, so static
// initialisers in other source files may read them in whatever order they run.
constinit const VPoint VEnvironment::DefScreenSize{720, 576};
constinit const VPoint VEnvironment::MinScreenSize{128, 64};
constinit const VPoint VEnvironment::MaxScreenSize{4096, 4096};

// The placeholder takes the attribute's name in EvalAttribute, which logs this as a warning and
// still expands the macros.
constinit const VString VEnvironment::MsgRestrictedMacros{
    u"Restricted usage of Tulan macros in the attribute '%0'. Since Korvane version 4.0 it is no more legal to use "
    u"macros for the definition of class dependencies and type expressions. Such dependencies can be realized more "
    u"powerful by using the new concept of 'variants'. In the present time, the macros are still accepted here. "
    u"This will be changed in the future. Please adapt your software to the 'variants'."};
// Here %0 is the path of the outermost load and %1 the exception that ended it; FindTag logs it.
constinit const VString VEnvironment::MsgCanNotLoad{u"Can not load '%0' into the prototyping environment. %1."};
constinit const VString VEnvironment::MsgCanNotLoadInternal{
    u"Can not load '%0' into the prototyping environment. An internal problem in Korvane occurred. Please report "
    u"this problem."};

namespace {

const VString kBuilder(u"builder");
const VString kComposer(u"composer");
const VString kPrototyper(u"prototyper");
const VString kNormal(u"Normal");
const VString kHeap(u"_heap");
// KindOfType returns a reference, so its empty answer needs an object that outlives the call.
const VString kEmpty;

// The built-in types and their kinds, in table order.
const struct {
  // The kind repeats the type's name except in two rows: "object" has the kind "class", and
  // "class" has the kind "classid".
  VString type;
  VString kind;
} kKinds[] = {
    {u"int8", u"int8"},       {u"int16", u"int16"},   {u"int32", u"int32"},       {u"uint8", u"uint8"},
    {u"uint16", u"uint16"},   {u"uint32", u"uint32"}, {u"bool", u"bool"},         {u"char", u"char"},
    {u"float", u"float"},     {u"string", u"string"}, {u"color", u"color"},       {u"point", u"point"},
    {u"rect", u"rect"},       {u"object", u"class"},  {u"slot", u"slot"},         {u"void", u"void"},
    {u"language", u"language"}, {u"styles", u"styles"}, {u"class", u"classid"},   {u"any", u"any"},
    {u"handle", u"handle"},   {u"int64", u"int64"},   {u"uint64", u"uint64"},
};
const VString kKindRef(u"ref");
const VString kKindClass(u"class");
const VString kKindEnum(u"enum");
const VString kKindSet(u"set");

// "void" and "any" have a kind but no row here; GetZero answers them with an empty string.
const struct {
  VString type;
  VString zero;
} kZeros[] = {
    {u"int8", u"0"},         {u"int16", u"0"},      {u"int32", u"0"},           {u"uint8", u"0"},
    {u"uint16", u"0"},       {u"uint32", u"0"},     {u"int64", u"0"},           {u"uint64", u"0"},
    {u"bool", u"false"},     {u"char", u"'\\0'"},   {u"float", u"0.0"},         {u"string", u"\"\""},
    {u"color", u"#00000000"}, {u"point", u"<0,0>"}, {u"rect", u"<0,0,0,0>"},    {u"object", u"null"},
    {u"slot", u"null"},      {u"class", u"null"},   {u"handle", u"null"},       {u"language", u"Default"},
    {u"styles", u"[]"},
};
const VString kNull(u"null");
const VString kNoItems(u"[]");
const VString kZero(u"0");

// The pointer leads into the static table, so it stays valid; null means that the name is not
// built in.
const VString* BuiltInKind(const VString& type) {
  for (const auto& entry : kKinds)
    if (entry.type == type) return &entry.kind;
  return nullptr;
}

// The sink owns the item only once Add returns an index of 0 or more. Without a sink, or when Add
// refuses or throws, the item is deleted here.
void AddItem(VLogSink* sink, VLogItem* item) {
  std::unique_ptr<VLogItem> owned(item);
  if (sink && sink->Add(owned.get(), -1) >= 0) owned.release();
}

// The path split in place: '.' and ':' become terminators, a bracket span
// stays whole with its segment. Look-ups are the most frequent operation, so
// the split uses a fixed buffer and never allocates.
class VPathSplit {
public:
  // The longest path that fits has 2047 characters; GetTag answers a longer one with null, as if
  // nothing were there.
  static constexpr int Capacity = 2048;

  // Fails (0) when the path does not fit.
  int Split(const VPath& path) {
    const int n = path.Length();
    if (n >= Capacity) return 0;
    const char16_t* text = path.Get();
    for (int i = 0; i < n; ++i) {
      const char16_t c = text[i];
      // Separators inside brackets belong to the name: "A.B[x.y].C" splits into "A", "B[x.y]" and
      // "C". The inner loop stops on the closing bracket, which is then copied too. Without a
      // closing bracket it runs to the end of the path, and the rest becomes one segment.
      if (c == u'[') {
        for (; i < n && text[i] != u']'; ++i) buffer_[i] = text[i];
        if (i < n) buffer_[i] = text[i];
      } else {
        // Two separators in a row, as in "A::B", leave an empty segment between them, which Next
        // skips.
        buffer_[i] = c == u'.' || c == u':' ? u'\0' : c;
      }
    }
    buffer_[n] = u'\0';
    length_ = n;
    position_ = 0;
    return 1;
  }

  // The next non-empty segment, or null after the last.
  const char16_t* Next() {
    while (position_ < length_ && buffer_[position_] == u'\0') ++position_;
    if (position_ >= length_) return nullptr;
    const char16_t* segment = buffer_ + position_;
    while (position_ < length_ && buffer_[position_] != u'\0') ++position_;
    // The segment points into the buffer and ends at the terminator Split wrote there, so it is
    // valid only while this object lives and is not split again.
    return segment;
  }

private:
  char16_t buffer_[Capacity + 1];
  int length_ = 0;
  int position_ = 0;
};

// Only capital letters count as hex digits: "@0000001a" names no object, "@0000001A" does.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The number an object's path gives in its eight hex digits; false when one
// of them is not.
bool ReadObjectNumber(const char16_t* digits, uint32_t* number) {
  // The first digit ends up highest: "0000001A" reads as 1 * 16 + 10 = 26. The result goes to the
  // caller only after all eight digits passed, so a failure leaves the caller's variable
  // untouched.
  uint32_t read = 0;
  for (int i = 0; i < 8; ++i) {
    const int digit = HexDigit(digits[i]);
    if (digit < 0) return false;
    read = read << 4 | static_cast<uint32_t>(digit);
  }
  *number = read;
  return true;
}

}  // namespace

VEnvironment::VEnvironment(VStorage* storage, const VString& profile, VLogSink* sink)
    : storage_(storage), root_(new VRoot()), profile_(profile), sink_(sink), operators_(new VOperators()) {
  LoadInstantOperators(operators_);
}

// Here the operator table is not filled, and clearing ownOperators_ keeps the destructor from
// deleting what belongs to the caller.
VEnvironment::VEnvironment(VStorage* storage, const VString& profile, VLogSink* sink, VOperators* operators)
    : storage_(storage), root_(new VRoot()), profile_(profile), sink_(sink), operators_(operators),
      ownOperators_(false) {}

// The storage and the sink are not deleted: they stay the caller's and must outlive the
// environment's use of them.
VEnvironment::~VEnvironment() {
  delete root_;
  if (modules_) {
    modules_->Unlink();
    delete modules_;
  }
  if (ownOperators_) delete operators_;
}

// platform_ and the mode flags must be set before this call, because the filter words and the
// module list are made from them.
void VEnvironment::LoadBuilderModules() {
  const VString mode = GetMode();
  // For a profile "P" in a build the words are "P", "builder", "builder+P" and "P+builder".
  filterWords_ = VStringVector(profile_, mode, mode + u"+" + profile_, profile_ + u"+" + mode);
  delete modules_;
  // Cleared before the new list is made: if its constructor throws, the destructor finds null
  // instead of a list already deleted.
  modules_ = nullptr;
  modules_ = new VBuilderModules(platform_, filterWords_, this, sink_);
  // One context more than there are modules, so that even without any module the array has an
  // element and data() a real address.
  std::vector<XModuleContext> contexts(static_cast<size_t>(modules_->GetCount()) + 1);
  modules_->QueryContext(contexts.data(), static_cast<int>(contexts.size()));
  modules_->Link(contexts.data());
}

// The builder flag wins over the composer flag. With neither set the answer is "prototyper", even
// for a plain environment whose IsPrototyper gives 0.
VString VEnvironment::GetMode() const {
  if (builderMode_) return kBuilder;
  return composerMode_ ? kComposer : kPrototyper;
}

VString VEnvironment::GetOrientation() const { return orientation_.Length() ? orientation_ : kNormal; }

// "Compressed" is accepted on every platform, "DirectAccess" only when directAccess_ is set; any
// other word is refused.
int VEnvironment::IsValidBitmapMode(const VString& mode) const {
  if (mode == u"Compressed") return 1;
  if (mode == u"DirectAccess") return directAccess_;
  return 0;
}

VString VEnvironment::GetProgramPath() const { return VModule::GetExePath(); }

VEntity* VEnvironment::CloneEntity(VEntity* entity) {
  return entity ? static_cast<VEntity*>(entity->Clone()) : nullptr;
}

// --- Logging -------------------------------------------------------------------------

void VEnvironment::LogError(const VString& message, VLocator* locator) {
  AddItem(sink_, new VLogError(message, locator));
}
void VEnvironment::LogFatalError(const VString& message, VLocator* locator) {
  AddItem(sink_, new VLogFatalError(message, locator));
}
void VEnvironment::LogInformation(const VString& message, VLocator* locator) {
  AddItem(sink_, new VLogInformation(message, locator));
}
void VEnvironment::LogInternal(const VString& message, VLocator* locator) {
  AddItem(sink_, new VLogInternal(message, locator));
}
void VEnvironment::LogSuccess(const VString& message, VLocator* locator) {
  AddItem(sink_, new VLogSuccess(message, locator));
}
void VEnvironment::LogWarning(const VString& message, VLocator* locator) {
  AddItem(sink_, new VLogWarning(message, locator));
}

void VEnvironment::Error(const VString& message, VTag* tag) {
  LogFatalError(message, tag ? VCursorLocator::New(tag->GetPath(), VStringCursor()) : nullptr);
  // The trap carries no text because the message is already logged; FindTag ends the outermost
  // load on it without logging again.
  throw VTrap();
}

void VEnvironment::Error(const VString& message, VEntity* entity, const VString& attribute) {
  if (!entity) {
    LogFatalError(message, nullptr);
    throw VTrap();
  }
  // If the entity has no such attribute, the cast gives null and the message is logged without a
  // location; the trap is thrown all the same.
  Error(message, dynamic_cast<VAttribute*>(entity->Find(attribute)));
}

void VEnvironment::Error(const VString& message, VEntity* entity) {
  LogError(message, entity ? VPathLocator::New(entity->GetPath()) : nullptr);
  throw VTrap();
}

// Differs from Error with an entity alone only in the severity that is logged.
void VEnvironment::FatalError(const VString& message, VEntity* entity) {
  LogFatalError(message, entity ? VPathLocator::New(entity->GetPath()) : nullptr);
  throw VTrap();
}

void VEnvironment::Warning(const VString& message, VAttribute* attribute) {
  // Leaving early saves building a locator that nobody would receive.
  if (!sink_) return;
  LogWarning(message, attribute ? VCursorLocator::New(attribute->GetPath(), VStringCursor()) : nullptr);
}

void VEnvironment::Warning(const VString& message, VEntity* entity) {
  if (!sink_) return;
  LogWarning(message, entity ? VPathLocator::New(entity->GetPath()) : nullptr);
}

// --- Lookup ----------------------------------------------------------------------------

VTag* VEnvironment::GetTag(const VPath& path, VTag* start) {
  // A running object's own path, "@" and its number, is the most frequent
  // look-up of a prototyper: answered without splitting.
  if (!start && path.Length() == 9 && path[0] == u'@' && path[1] >= u'0' && path[1] <= u'9' && !builderMode_)
    return GetNumberedObject(path);
  VPathSplit split;
  if (!split.Split(path)) return nullptr;
  const char16_t* segment = split.Next();
  if (!start) {
    if (segment && segment[0] == u'@') {
      // A digit after the '@' means a running object's number; any other character there leads to
      // the heap. With a start tag given, '@' has no special meaning and the segment is an
      // ordinary child name.
      if (segment[1] >= u'0' && segment[1] <= u'9') {
        // Only live objects of a prototyper answer to their number.
        const uint32_t number =
            VObjectNames::NumberOf(segment, static_cast<int>(std::char_traits<char16_t>::length(segment)));
        if (!number || builderMode_) return nullptr;
        start = objects_.Find(number);
        if (!start) return nullptr;
        // The number is used up by finding the object, so the walk goes on with the segment behind
        // it.
        segment = split.Next();
      } else {
        // Here the segment is not used up: the '@' name itself is looked up as a child of the
        // heap.
        start = root_->Find(kHeap);
        if (!start) return nullptr;
      }
    } else {
      start = root_;
    }
  }
  // With no segment left the start is itself the answer: an empty path gives the root, and a
  // number alone gives its object.
  VTag* tag = start;
  for (; segment; segment = split.Next()) {
    // Outside a build each step also reorders the children, so a caller must not count on sibling
    // order staying the same across a look-up.
    VTag* child = tag->Find(VString(segment));
    if (!child) return nullptr;
    // Outside a build the last found comes first, to be found fast again.
    if (!builderMode_) tag->ReorderFirst(child, VTag::VUnheard());
    tag = child;
  }
  return tag;
}

VTag* VEnvironment::GetNumberedObject(const VString& path) const {
  if (builderMode_) return nullptr;
  const uint32_t number = VObjectNames::NumberOf(path);
  return number ? objects_.Find(number) : nullptr;
}

// 0 means "no number", so no object can be reached under 0. As the first digit must be 0 to 9,
// numbers from A0000000 upwards do not resolve either.
uint32_t VObjectNames::NumberOf(const char16_t* name, int length) {
  if (length != 9 || name[0] != u'@' || name[1] < u'0' || name[1] > u'9') return 0;
  uint32_t number = 0;
  return ReadObjectNumber(name + 1, &number) ? number : 0;
}
// Look-ups hand out the very pointer stored here, so a number has to be unregistered before its
// object dies.
void VEnvironment::RegisterObject(uint32_t number, VTag* object) { objects_.Insert(number, object); }

void VEnvironment::UnregisterObject(uint32_t number) { objects_.Erase(number); }

VEntity* VEnvironment::GetEntity(const VPath& path) { return dynamic_cast<VEntity*>(GetTag(path)); }

VTag* VEnvironment::FindTag(const VPath& path) {
  if (VTag* tag = GetTag(path)) return tag;
  if (path.Length() == 0) return root_;
  VPath owner = path;
  owner.Descend();
  // A path that Descend cannot shorten has no owner of its own and hangs below the root. Otherwise
  // the owner is found first, by the same method, so a whole chain of missing owners is loaded
  // from the top down.
  VTag* ownerTag = owner == path ? root_ : FindTag(owner);
  if (!ownerTag) return nullptr;
  // Loading the owner may have brought this member along; without the second look it would be
  // loaded twice.
  if (VTag* tag = GetTag(path)) return tag;
  // Checked only when something must really be loaded: after Break, tags already in the tree are
  // still found.
  if (IsBreak()) throw VBreak();
  VTag* result = nullptr;
  // Load may come back to FindTag for whatever the member refers to, so this counts nested loads.
  // Each way out of the try block must lower it exactly once, or later failures would be taken for
  // nested ones.
  ++loadDepth_;
  try {
    result = Load(path, ownerTag);
    --loadDepth_;
  } catch (const VBreak&) {
    // A break passes through every level up to the caller, unlogged. This handler and the one for
    // VTrap must stand before VException, their base, which would otherwise catch both.
    --loadDepth_;
    throw;
  } catch (const VTrap&) {
    // Only the outermost load turns a trap into null. If loading A needs B and B traps, the depth
    // falls from 2 to 1 and the trap goes on; in A's handler it falls to 0, and FindTag returns
    // null for A.
    if (--loadDepth_ > 0) throw;
  } catch (const VException& e) {
    if (--loadDepth_ > 0) throw;
    // Unlike a trap, this exception has not been logged yet. It is logged once, at the outermost
    // level, so the path in the message is the one first asked for, not the nested one that
    // failed.
    LogInternal(MsgCanNotLoad.Format(path, e), nullptr);
  } catch (...) {
    if (--loadDepth_ > 0) throw;
    LogInternal(MsgCanNotLoadInternal.Format(path), nullptr);
  }
  if (loadDepth_ == 0) pendingClasses_.RemoveAll();
  return result;
}

// A tag of another type gives null as well, although it has been loaded by then. The same holds
// for the other Find methods below.
VEntity* VEnvironment::FindEntity(const VPath& path) { return dynamic_cast<VEntity*>(FindTag(path)); }
VAttribute* VEnvironment::GetAttribute(const VPath& path) { return dynamic_cast<VAttribute*>(GetTag(path)); }
VValue* VEnvironment::GetValue(const VPath& path, VTag* start) { return dynamic_cast<VValue*>(GetTag(path, start)); }
VAttribute* VEnvironment::FindAttribute(const VPath& path) { return dynamic_cast<VAttribute*>(FindTag(path)); }
VLogic* VEnvironment::FindLogic(const VPath& path) { return dynamic_cast<VLogic*>(FindTag(path)); }
VValue* VEnvironment::FindValue(const VPath& path) { return dynamic_cast<VValue*>(FindTag(path)); }

// --- Attribute texts and types -------------------------------------------------------------

VString VEnvironment::Preprocess(const VString& text, const VPath& path) {
  // An empty text becomes a single blank, here and after the pass, so an empty result can only
  // mean that the preprocessor failed.
  if (text.Find(u'$') < 0) return text.Length() ? text : VString(u" ");
  VMemoryStream input;
  input.WriteString(text);
  // Writing left the position at the end, so the stream is rewound before it is read; the output
  // below needs the same.
  input.SetPosition(0);
  VPreprocessorContext context(this);
  VPreprocessor preprocessor(&context, sink_, 0);
  std::unique_ptr<VStream> output(preprocessor.Pass(&input, path));
  if (!output) return VString();
  output->SetPosition(0);
  VString result = output->ReadString();
  return result.Length() ? result : VString(u" ");
}

VString VEnvironment::EvalAttribute(VAttribute* attribute, int expandMacros, int warnMacros) {
  if (!attribute) return VString();
  VString value = attribute->GetValue();
  // The position of the first '$' decides whether there is anything to expand and also places the
  // warning's cursor.
  const int dollar = value.Find(u'$');
  if (expandMacros && dollar >= 0) {
    if (warnMacros && sink_)
      LogWarning(MsgRestrictedMacros.Format(attribute->GetName()),
                 VCursorLocator::New(attribute->GetPath(), VStringCursor(0, dollar, dollar)));
    value = Preprocess(value, attribute->GetPath());
  }
  // Trimming also removes the single blank that Preprocess gives for an empty text, so such an
  // attribute ends up empty again.
  return value.Trim();
}

VString VEnvironment::EvalAttribute(VTag* tag, const VString& name, int expandMacros, int warnMacros) {
  return EvalAttribute(tag ? dynamic_cast<VAttribute*>(tag->Find(name)) : nullptr, expandMacros, warnMacros);
}

const VString& VEnvironment::KindOfType(const VString& type) {
  if (const VString* kind = BuiltInKind(type)) return *kind;
  // A reference is valid only if its target has a kind: "^int32" gives "ref", while "^" alone or
  // an unknown target gives the empty kind.
  if (type[0] == u'^') return KindOfType(type.Right(type.Length() - 1)).Length() ? kKindRef : kEmpty;
  if (type.Length() == 0) return kEmpty;
  VEntity* entity = GetEntity(type);
  if (!entity) {
    // A class that is still loading, or waiting to be, is answered by name alone; loading it from
    // here could run in a circle.
    if (loadingClasses_.IndexOf(type) >= 0 || pendingClasses_.IndexOf(type) >= 0) return kKindClass;
    // This looks at the project's own definition, which tells the entity's sort without copying
    // anything into this environment's tree.
    auto* stored = dynamic_cast<VEntity*>(storage_ ? storage_->FindTag(VPath(type)) : nullptr);
    if (stored && stored->GetEntityID() == IdCLAS) {
      // Loaded when the outermost class load ends, so that classes may name each other.
      pendingClasses_.Add(type);
      return kKindClass;
    }
    // Nothing but an enumeration or a set is loaded to tell its kind: a
    // resource that names itself as its class would load itself endlessly.
    if (stored && stored->GetEntityID() != IdENUM && stored->GetEntityID() != IdSET) return kEmpty;
    entity = FindEntity(type);
    if (!entity) return kEmpty;
  }
  switch (entity->GetEntityID()) {
    case IdCLAS: return kKindClass;
    case IdENUM: return kKindEnum;
    case IdSET: return kKindSet;
    default: return kEmpty;
  }
}

VString VEnvironment::GetZero(const VString& type) {
  for (const auto& entry : kZeros)
    if (entry.type == type) return entry.zero;
  // Unlike KindOfType, this does not check the target: a reference to an unknown type is null too.
  if (type[0] == u'^') return kNull;
  if (type.Length() == 0 || BuiltInKind(type)) return VString();
  VEntity* entity = GetEntity(type);
  if (!entity) {
    if (loadingClasses_.IndexOf(type) >= 0 || pendingClasses_.IndexOf(type) >= 0) return kNull;
    auto* stored = dynamic_cast<VEntity*>(storage_ ? storage_->FindTag(VPath(type)) : nullptr);
    // Answered from the project without loading, and, unlike in KindOfType, the class is not put
    // on the pending list.
    if (stored && stored->GetEntityID() == IdCLAS) return kNull;
    entity = FindEntity(type);
    if (!entity) return VString();
  }
  switch (entity->GetEntityID()) {
    case IdCLAS: return kNull;
    case IdSET: return kNoItems;
    case IdENUM:
      // The zero of an enumeration is its first item whose Default is exactly the text "0": with
      // On = 1 and Off = 0 it is "Off". Without such an item the result is empty.
      for (VEntity* item = VEntity::FindNext(entity, IdENUI, nullptr); item;
           item = VEntity::FindNext(entity, IdENUI, item)) {
        auto* value = dynamic_cast<VValue*>(item->Find(AttrDefault));
        if (value && value->GetValue() == kZero) return item->GetName();
      }
      return VString();
    default: return VString();
  }
}

// Loads nothing: null when the profile is not in the tree, has no child of that name, or that
// child has no Default value.
VValue* VEnvironment::FindMacro(const VString& name) {
  VTag* profile = GetTag(VPath(profile_));
  VTag* macro = profile ? profile->Find(name) : nullptr;
  return macro ? dynamic_cast<VValue*>(macro->Find(AttrDefault)) : nullptr;
}

VString VEnvironment::GetMacro(const VString& name, const VString& defaultValue) {
  VValue* value = FindMacro(name);
  // A macro that exists but is empty returns its empty value; the default stands in only when
  // FindMacro gives null.
  return value ? value->GetValue() : defaultValue;
}

// The profile's settings are read through the loader, which may load the
// profile on first use: the const getters of the interface go through it.
VString VEnvironment::ProfileSetting(const VString& name, int expandMacros) const {
  // The cast is needed because GetTag and EvalAttribute are not const. While the profile is not in
  // the tree, GetTag gives null and the setting reads as empty.
  auto* self = const_cast<VEnvironment*>(this);
  return self->EvalAttribute(self->GetTag(VPath(profile_)), name, expandMacros, 0);
}

// Macros are not expanded here, so a '$' in the name comes back as written.
VString VEnvironment::GetAppName() const { return ProfileSetting(AttrApplicationName, 0); }
VFile VEnvironment::GetProjectFile() const { return storage_ ? storage_->GetProjectFile() : VFile(); }
