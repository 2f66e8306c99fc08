// Classes, class variants and their members: type expressions,
// initializers and code bodies, which the other definitions share.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VTag.h"
#include "model/VWriter.h"

namespace {

// The character that marks a line of a body with a breakpoint.
constexpr char16_t kBreakpointMarker = 6;
constinit const VString kInherited{u"inherited"};
constinit const VString kNative{u"native"};
constinit const VString kArg{u"arg"};
constinit const VString kPreset{u"preset"};
constinit const VString kNone{u"none"};
constinit const VString kVoid{u"void"};
constinit const VString kTrue{u"true"};
constinit const VString kFalse{u"false"};
// Put before the property's name to make the name of the entity: "onget Size" is stored as
// "OnGetSize", and WriteOnGet takes the prefix off again.
constinit const VString kOnGet{u"OnGet"};
constinit const VString kOnSet{u"OnSet"};

// Kind words of the duplicate message.
constinit const VString kWordClass{u"class"};
constinit const VString kWordClassVariant{u"class variant"};
constinit const VString kWordMethod{u"method"};
constinit const VString kWordArgument{u"method argument"};
constinit const VString kWordOnGet{u"OnGet() method"};
constinit const VString kWordOnSet{u"OnSet() method"};
constinit const VString kWordSlot{u"slot method"};
constinit const VString kWordProperty{u"property"};
constinit const VString kWordVariable{u"variable"};
constinit const VString kWordArray{u"array"};
constinit const VString kWordObject{u"object"};
constinit const VString kWordPreset{u"object initializer"};

using VEntityPtr = std::unique_ptr<VEntity>;

// Takes the value as a copy of its own, so that callers can move a reader field into the
// attribute.
void AddAttribute(VTag* tag, const VString& name, VString value) {
  tag->Add(new VAttribute(name, std::move(value)), nullptr);
}

// The built-in types, which most members have: handed out as the literals
// they are, their copies count nothing.
const VString* BuiltinType(std::u16string_view word) {
  // Built on the first call and kept until the program ends, so the pointers handed out stay
  // valid.
  static const VString kBuiltin[] = {u"void",   u"bool",   u"char",   u"int8",   u"int16",  u"int32",    u"int64",
                                     u"uint8",  u"uint16", u"uint32", u"uint64", u"float",  u"string",   u"color",
                                     u"point",  u"rect",   u"handle", u"styles", u"object", u"language"};
  // The word must not be empty, as its first character is compared before the full text. TypeWord
  // calls this with a length above 0.
  for (const VString& type : kBuiltin)
    if (type[0] == word[0] && type.View() == word) return &type;
  return nullptr;
}

// Both TypeExpression and WriteTypeExpr use this test to decide where a type ends. If they
// disagreed, a written type could run into the name behind it when read.
bool IsAsciiAlphaNum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsInherited(const VEntity* entity) { return (entity->GetMemberFlags() & VEntity::Inherited) != 0; }

// The attribute is compared as text: anything but "true", a missing attribute included, means not
// native.
bool IsNative(const VEntity* entity) { return VAttribute::Attribute(entity, AttrNative, VString::Empty) == kTrue; }

// The kinds of entities that a class body holds and writes.
bool IsClassMember(const VEntity* entity) {
  // The list ends with 0, as the other kind lists here do. A kind left out is skipped by
  // WriteClassMembers and its entity is not written.
  static const int kinds[] = {IdARRA, IdMETH, IdNOAR, IdNOGR, IdNOLE, IdOBJE, IdONGE,
                              IdONSE, IdPROP, IdSLOT, IdVARI, 0};
  return entity->IsEntityID(kinds) != 0;
}

}  // namespace

// An inherited member without a description gets no attribute at all; other entities get one even
// when it is empty. The text is moved out of description_, so one call per entity is all that is
// possible.
void VReader::AddDescription(VEntity* entity) {
  if (!inherited_ || description_.Length() > 0) AddAttribute(entity, AttrDescription, std::move(description_));
}

// Adds a finished member to its owner. A positive order_ also leaves a VOrderTag with the member's
// name beside it, and the full form passes through PostReadMember, which the short inherited form
// skips.
VEntity* VReader::AppendMember(VTag* owner, std::unique_ptr<VEntity>& entity, int fullForm) {
  VEntity* member = AppendEntity(owner, entity);
  if (owner && order_ > 0) owner->Add(new VOrderTag(member->GetName(), order_), nullptr);
  return fullForm ? PostReadMember(member) : member;
}

// Class and class variant ---------------------------------------------------

VEntity* VReader::Class(VTag* owner) { return ClassBlock(owner, 0); }

VEntity* VReader::VClass(VTag* owner) { return ClassBlock(owner, 1); }

// Reads both a class and a class variant. They share the layout and differ in the kind of entity,
// the meaning of the name after the colon, and the variant condition or generator flag they store.
VEntity* VReader::ClassBlock(VTag* owner, int variant) {
  const VString& name = DefinedName(owner, variant ? kWordClassVariant : kWordClass);
  VString origin;
  if (TryDelimiter(u':')) {
    // The super class runs to the end of its line.
    origin = ScanUntil(u';').Trim();
    // The colon promises a name, so an empty one is an error; without a colon the origin simply
    // stays empty.
    if (origin.Length() == 0) LogError(variant ? MsgVariantOrigin.Format(kWordClass) : MsgIdentifierExpected);
  }
  NeedBricksRect(0);
  VEntityPtr entity(new VEntity(name, variant ? IdVCLA : IdCLAS));
  if (variant) {
    AddAttribute(entity.get(), AttrVariantOf, std::move(origin));
    AddAttribute(entity.get(), AttrVariant, variant_);
    AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  } else {
    NeedGenerator(kTrue);
    AddAttribute(entity.get(), AttrSuperClass, std::move(origin));
    AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
    AddAttribute(entity.get(), AttrGenerator, generator_);
  }
  AddAttribute(entity.get(), AttrMultiLingual, multiLingual_);
  AddAttribute(entity.get(), AttrDescription, std::move(description_));
  // Runs after the attributes have been stored, because reading the members overwrites inherited_
  // and uses description_ and rect_ again for each of them.
  ReadClassMembers(entity.get());
  return AppendEntity(owner, entity);
}

void VReader::ReadClassMembers(VEntity* entity) {
  if (TryDelimiter(u';')) return;
  static const char16_t* const kMembers[] = {u"var",   u"array", u"property", u"object", u"method",
                                             u"onset", u"onget", u"slot",     u"note",   nullptr};
  Delimiter(u'{');
  // Both scopes are named objects, so they last until the function returns and are closed even
  // when an error leaves it by an exception.
  VBrickScope bricks(this);
  VNameScope names(this, entity);
  // One entry is read before '}' is looked for, so the braces can't be empty; a class without
  // members ends in ';' instead.
  do {
    if (!ReorderDirective(entity)) {
      DefinitionsHead();
      // Set anew for each member, so an inherited member does not affect the next one. The keyword
      // has to be taken before Dispatch looks for the kind.
      inherited_ = TryKeyword(kInherited);
      VTag* member = nullptr;
      if (!Dispatch(kMembers, entity, member)) NoKeyword(MsgClassKeyword, MsgClassSign);
    }
    SkipSpaceNL();
  } while (PeekChar() != u'}');
  GetChar();
}

// Methods, slots, onget and onset ------------------------------------------

VEntity* VReader::Method1(VTag* owner) {
  // The parts are taken in the order in which WriteMethod puts them: "native", the return type,
  // the name, then the arguments and the body.
  int native = TryKeyword(kNative);
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, kWordMethod);
  NeedBricksRect(major_ == 1);
  NeedGenerator(kFalse);
  VEntityPtr entity(new VEntity(name, IdMETH, inherited_));
  // The type of an inherited method has been read to get past it but is not stored.
  if (!inherited_) AddAttribute(entity.get(), AttrReturnType, std::move(type));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  if (!inherited_) AddAttribute(entity.get(), AttrGenerator, generator_);
  AddAttribute(entity.get(), AttrNative, native ? kTrue : kFalse);
  Delimiter(u'(');
  if (!TryDelimiter(u')')) {
    do {
      if (!TryKeyword(kArg)) LogError(MsgArgExpected);
      // An inherited method of a version-1 text keeps the arguments of its
      // origin: they are read and dropped.
      if (inherited_) {
        // Without an owner the argument is attached to nothing, so this pointer has to free it.
        VEntityPtr dropped(Argument(nullptr));
      } else {
        Argument(entity.get());
      }
    } while (TryDelimiter(u','));
    Delimiter(u')');
  }
  // The body is read before the method joins its owner, so the owner never holds a method without
  // its VLogic.
  CodeBody(entity.get(), MsgMethodBrace, name);
  return AppendEntity(owner, entity);
}

// In the current form an inherited method names neither a return type nor arguments, so the
// parentheses must be empty. All other methods are read by Method1.
VEntity* VReader::Method(VTag* owner) {
  if (!inherited_) return Method1(owner);
  int native = TryKeyword(kNative);
  const VString& name = DefinedName(owner, kWordMethod);
  NeedBricksRect(0);
  VEntityPtr entity(new VEntity(name, IdMETH, inherited_));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  AddAttribute(entity.get(), AttrNative, native ? kTrue : kFalse);
  Delimiter(u'(');
  Delimiter(u')');
  CodeBody(entity.get(), MsgMethodBrace, name);
  return AppendEntity(owner, entity);
}

// Also called with a null owner for the arguments that Method1 drops; the caller then owns the
// result.
VEntity* VReader::Argument(VTag* owner) {
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, kWordArgument);
  VEntityPtr entity(new VEntity(name, IdARGU));
  AddAttribute(entity.get(), AttrType, std::move(type));
  return AppendEntity(owner, entity);
}

// The last argument tells whether a type stands before the property's name, as it does in the old
// form.
VEntity* VReader::OnGet1(VTag* owner) { return CodeMember(owner, IdONGE, 1); }
VEntity* VReader::OnGet(VTag* owner) { return CodeMember(owner, IdONGE, 0); }
VEntity* VReader::OnSet1(VTag* owner) { return CodeMember(owner, IdONSE, 1); }
VEntity* VReader::OnSet(VTag* owner) { return CodeMember(owner, IdONSE, 0); }
VEntity* VReader::Slot(VTag* owner) { return CodeMember(owner, IdSLOT, 0); }

// Reads the members that have a body but no arguments: accessors and slots. The kind decides the
// prefix of the stored name and the words of the messages; the rest is the same for all of them.
VEntity* VReader::CodeMember(VTag* owner, int id, int typed) {
  int native = TryKeyword(kNative);
  // The type before the property name of the old form is read and dropped.
  if (typed) TypeExpression();
  SkipSpaceNL();
  // Kept for the duplicate message, which is raised after the name has been passed.
  VStringCursor at = GetCursor();
  const VString& name = Identifier();
  VString entityName = name;
  const VString* word = &kWordSlot;
  const VString* brace = &MsgSlotBrace;
  if (id == IdONGE) {
    entityName = kOnGet + name;
    word = &kWordOnGet;
    brace = &MsgOnGetBrace;
  } else if (id == IdONSE) {
    entityName = kOnSet + name;
    word = &kWordOnSet;
    brace = &MsgOnSetBrace;
  }
  // DefinedName is not used here because the name to look up is not the one in the text. For
  // "onget Size" the owner is searched for "OnGetSize", while the message shows "Size".
  if (owner && Defines(owner, entityName)) LogError(MsgAlreadyDefined.Format(name, *word), at);
  NeedBricksRect(major_ == 1);
  NeedGenerator(kFalse);
  VEntityPtr entity(new VEntity(entityName, id, inherited_));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  if (!inherited_) AddAttribute(entity.get(), AttrGenerator, generator_);
  AddAttribute(entity.get(), AttrNative, native ? kTrue : kFalse);
  CodeBody(entity.get(), *brace, name);
  return AppendEntity(owner, entity);
}

// Reads a body from its '{' to its '}' and stores it as a VLogic named "Body". The caller supplies
// the message for a missing closing brace.
void VReader::CodeBody(VTag* tag, const VString& missingBrace, const VString& name) {
  Delimiter(u'{');
  // Body lines stand two columns beyond the brace.
  int column = GetCursor().GetColumn() + 1;
  // The rest of the brace's line is not part of the body. The line end is taken too, if there is
  // one, so the text starts with the next line.
  SkipLine();
  if (IsEOL()) GetChar();
  VString text = TextBlock(column);
  if (!TryDelimiter(u'}')) LogError(missingBrace.Format(name));
  tag->Add(new VLogic(AttrLogic, std::move(text)), nullptr);
}

// Properties, variables and arrays -----------------------------------------

VEntity* VReader::Property1(VTag* owner) { return DataMember(owner, IdPROP, kWordProperty); }
// The version-1 readers are the full forms, which take a type for inherited members as well.
VEntity* VReader::Variable1(VTag* owner) { return DataMember(owner, IdVARI, kWordVariable); }

VEntity* VReader::Property(VTag* owner) {
  return inherited_ ? InheritedDataMember(owner, IdPROP, kWordProperty) : Property1(owner);
}

VEntity* VReader::Variable(VTag* owner) {
  return inherited_ ? InheritedDataMember(owner, IdVARI, kWordVariable) : Variable1(owner);
}

// The full form of properties and variables. For an inherited member the type is read but dropped,
// and no generator flag is stored.
VEntity* VReader::DataMember(VTag* owner, int id, const VString& word) {
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, word);
  NeedBricksRect(major_ == 1);
  NeedGenerator(kFalse);
  VEntityPtr entity(new VEntity(name, id, inherited_));
  if (!inherited_) AddAttribute(entity.get(), AttrType, std::move(type));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  if (!inherited_) AddAttribute(entity.get(), AttrGenerator, generator_);
  // The entity was created a few lines above and has no value yet, so true skips the search for an
  // existing default.
  DefaultInitializer(entity.get(), true);
  return AppendMember(owner, entity, 1);
}

// The short form: just the name and an optional value, as the type belongs to the origin. The
// final 0 keeps the member out of PostReadMember.
VEntity* VReader::InheritedDataMember(VTag* owner, int id, const VString& word) {
  const VString& name = DefinedName(owner, word);
  NeedBricksRect(0);
  VEntityPtr entity(new VEntity(name, id, inherited_));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  DefaultInitializer(entity.get(), true);
  return AppendMember(owner, entity, 0);
}

VEntity* VReader::Array1(VTag* owner) {
  VString type = TypeExpression();
  SkipSpaceNL();
  // The brackets are read before the duplicate check, so the position of the name is kept for its
  // message.
  VStringCursor at = GetCursor();
  const VString& name = Identifier();
  Delimiter(u'[');
  // The dimension is kept as text up to the first ']', without being evaluated. WriteDimension
  // therefore removes that character from what it writes.
  VString dimension = ScanUntil(u']').Trim();
  Delimiter(u']');
  CheckDefined(owner, name, kWordArray, at);
  NeedBricksRect(major_ == 1);
  NeedGenerator(kFalse);
  VEntityPtr entity(new VEntity(name, IdARRA, inherited_));
  if (!inherited_) AddAttribute(entity.get(), AttrType, std::move(type));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  if (!inherited_) {
    AddAttribute(entity.get(), AttrGenerator, generator_);
    AddAttribute(entity.get(), AttrDimension, std::move(dimension));
  }
  // The flag 1 restricts the initializer to a list whose items all have an index.
  Initializer(entity.get(), 1);
  return AppendMember(owner, entity, 1);
}

VEntity* VReader::Array(VTag* owner) {
  if (!inherited_) return Array1(owner);
  SkipSpaceNL();
  VStringCursor at = GetCursor();
  const VString& name = Identifier();
  Delimiter(u'[');
  // The two brackets must follow each other directly: an inherited array can't state a dimension,
  // and WriteArray writes "[]" for it.
  Delimiter(u']');
  CheckDefined(owner, name, kWordArray, at);
  NeedBricksRect(0);
  VEntityPtr entity(new VEntity(name, IdARRA, inherited_));
  AddDescription(entity.get());
  AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  Initializer(entity.get(), 1);
  return AppendMember(owner, entity, 0);
}

// Objects and their presets -------------------------------------------------

VEntity* VReader::Object1(VTag* owner) {
  // The type of an object goes into the Class attribute, not into Type as it does for a property.
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, kWordObject);
  NeedBricksRect(major_ == 1);
  NeedGenerator(kFalse);
  VEntityPtr entity(new VEntity(name, IdOBJE, inherited_));
  if (!inherited_) AddAttribute(entity.get(), AttrClass, std::move(type));
  AddDescription(entity.get());
  if (!inherited_) {
    AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
    AddAttribute(entity.get(), AttrGenerator, generator_);
  }
  ObjectPresets(entity.get());
  return AppendMember(owner, entity, 1);
}

VEntity* VReader::Object(VTag* owner) {
  if (!inherited_) return Object1(owner);
  const VString& name = DefinedName(owner, kWordObject);
  VEntityPtr entity(new VEntity(name, IdOBJE, inherited_));
  AddDescription(entity.get());
  // An inherited object takes no default brick: it stands where its origin does.
  if (rect_.Length() > 0) AddAttribute(entity.get(), AttrBricksRect, std::move(rect_));
  ObjectPresets(entity.get());
  return AppendMember(owner, entity, 0);
}

void VReader::ObjectPresets(VEntity* object) {
  // A ';' ends an object without presets. Otherwise the version of the text decides whether a type
  // stands before each preset's name.
  if (TryDelimiter(u';')) return;
  Delimiter(u'{');
  while (TryKeyword(kPreset)) major_ == 1 ? ObjectPreset1(object) : ObjectPreset(object);
  Delimiter(u'}');
}

VEntity* VReader::ObjectPreset1(VTag* owner) {
  // The old form names the member's type, which the object's class knows.
  TypeExpression();
  return ObjectPreset(owner);
}

// Each preset becomes a child entity with the member's name, its value stored as Default. Naming
// the same member twice in one object is reported as a duplicate.
VEntity* VReader::ObjectPreset(VTag* owner) {
  const VString& name = DefinedName(owner, kWordPreset);
  VEntityPtr entity(new VEntity(name, IdOBJP));
  DefaultInitializer(entity.get(), true);
  return AppendEntity(owner, entity);
}

// Type expressions and initializers -----------------------------------------

VString VReader::TypeWord() {
  const char16_t* ahead = nullptr;
  // Looks at up to 64 characters without taking them, so that the word can be compared in place.
  // Nothing is consumed until Pass, and the general scan can still start from the beginning.
  const int n = BlockAhead(ahead, 64);
  // Mostly a type read lately stands next, with a blank behind it: the word
  // is known without a look for its end.
  for (const VString& type : recentTypes_) {
    // The blank behind the word is part of the match: with "int" in the list, the text "int32
    // Count" must not match. Unused slots have length 0 and are skipped, and known < n keeps the
    // look at the next character inside the block.
    const int known = type.Length();
    if (known > 0 && known < n && (ahead[known] == u' ' || ahead[known] == u'\t') &&
        VTextShare::SameUnits(type.Get(), ahead, static_cast<size_t>(known))) {
      Pass(known);
      return type;
    }
  }
  int length = 0;
  while (length < n && ahead[length] != u' ' && ahead[length] != u'\t' && !IsPassStop(ahead[length])) ++length;
  // A word the block does not show ending in a blank is scanned as usual.
  if (length == 0 || length == n || IsPassStop(ahead[length])) return ScanUntil(u" \t");
  const std::u16string_view word(ahead, static_cast<size_t>(length));
  VString* known = std::find_if(std::begin(recentTypes_), std::end(recentTypes_),
                                [word](const VString& type) { return type.View() == word; });
  if (known == std::end(recentTypes_)) {
    // The slots are filled in turn, and when the list is full the oldest type is overwritten.
    known = &recentTypes_[nextType_];
    nextType_ = (nextType_ + 1) % kRecentTypes;
    const VString* builtin = BuiltinType(word);
    *known = builtin ? *builtin : VString(ahead, ahead + length);
  }
  // The word has been copied into the list by now, so the text may move on. The blank behind it
  // stays for SkipSpace.
  Pass(length);
  return *known;
}

VString VReader::TypeExpression() {
  SkipSpace();
  // Mostly one word: taken as it is, the parts after it appended.
  VString type = TypeWord();
  for (;;) {
    SkipSpace();
    if (type.Length() == 0 || type.GetLastChar() == u'\\' || IsEOL() || IsEOF()) break;
    if (IsAsciiAlphaNum(type.GetLastChar()) && IsAlpha()) break;
    type += ScanUntil(u" \t");
  }
  // The backslash is just the mark for the end of the type and is not stored.
  if (type.GetLastChar() == u'\\') type = type.Left(type.Length() - 1);
  // Mostly there is no blank in it to drop, and no need for a copy.
  if (type.View().find(u' ') != std::u16string_view::npos) type = type.Trim();
  // A missing type and the word "none" both become "void", so the stored type is never empty.
  if (type.Length() == 0 || type == kNone) return kVoid;
  return type;
}

// Reads "= value;" or a lone ';'. Pass true for made when the tag is new and can't have a default
// yet; otherwise a second default is reported.
void VReader::DefaultInitializer(VTag* tag, bool made) {
  VString value;
  if (!TryDelimiter(u';')) {
    Delimiter(u'=');
    // Known by the units of the tag's name, which the name's string keeps.
    value = TextLine(u';', tag->GetName().Get());
  }
  if (!made && tag->Find(AttrDefault)) LogError(MsgDefaultValue);
  // An inherited member without a value gets no Default, so nothing here replaces the one of its
  // origin. Other members get a VValue even when it is empty.
  if (!inherited_ || value.Length() > 0) tag->Add(new VValue(AttrDefault, std::move(value), 0), nullptr);
}

// Reads ";", "= value;" or "= ( name = value; ... );". Arrays accept just the list form, and there
// each item must be Default with an index.
void VReader::Initializer(VTag* tag, int array) {
  if (TryDelimiter(u';')) return;
  Delimiter(u'=');
  if (!TryDelimiter(u'(')) {
    if (array) LogError(MsgArrayInitializer);
    VString value = TextLine(u';');
    if (tag->Find(AttrDefault)) LogError(MsgDefaultValue);
    tag->Add(new VValue(AttrDefault, std::move(value), 0), nullptr);
    return;
  }
  for (;;) {
    VString name = Identifier();
    if (array && name != AttrDefault) LogError(MsgArrayItem);
    if (TryDelimiter(u'[')) {
      // The index becomes part of the value's name: Default with the index 2 is stored as
      // "Default[2]".
      name += u"[" + ConstantList() + u"]";
      Delimiter(u']');
    } else if (array) {
      LogError(MsgArrayItem);
    }
    Delimiter(u'=');
    VString value = TextLine(u';');
    // The name is compared with its index, so different indices can stand side by side while a
    // repeated one is an error.
    if (tag->Find(name)) LogError(MsgValueDefined.Format(name));
    tag->Add(new VValue(name, std::move(value), 0), nullptr);
    // Looked for after an item, never before the first one, so a list has at least one item.
    if (TryDelimiter(u')')) break;
  }
  Delimiter(u';');
}

// Writing -------------------------------------------------------------------

void VWriter::WriteClass(VEntity* entity) {
  int pending = BeginHead();
  WriteDescription(entity);
  WriteRect(entity);
  // The value kTrue matches the one ClassBlock passes to NeedGenerator; members use kFalse in both
  // places. Reader and writer have to be changed together.
  WriteOutput(entity, kTrue);
  WriteMultiLingual(entity);
  EndHead(pending);
  Put(u"class ");
  Put(entity->GetName());
  VString super = VAttribute::Attribute(entity, AttrSuperClass, VString::Empty).Trim();
  // The colon is written just with a super class behind it, as the reader reports a colon that
  // stands alone.
  if (super.Length() > 0) {
    Put(u" : ");
    WriteTextLine(super);
  }
  WriteClassMembers(entity);
}

// A variant writes its condition in the head and has no output flag, which agrees with what
// ClassBlock stores for it.
void VWriter::WriteVClass(VEntity* entity) {
  int pending = BeginHead();
  WriteDescription(entity);
  WriteRect(entity);
  WriteMultiLingual(entity);
  WriteVariant(entity);
  EndHead(pending);
  Put(u"vclass ");
  Put(entity->GetName());
  VString origin = VAttribute::Attribute(entity, AttrVariantOf, VString::Empty).Trim();
  if (origin.Length() > 0) {
    Put(u" : ");
    WriteTextLine(origin);
  }
  WriteClassMembers(entity);
}

void VWriter::WriteClassMembers(VEntity* entity) {
  // A body that would hold nothing is written as ";": "{" with "}" right
  // after it does not read back.
  int count = 0;
  // Counts exactly what the two loops below write. If the conditions drift apart, an empty pair of
  // braces could be written, or members could be lost behind a ';'.
  for (VTag* child = entity->GetFirst(); child; child = child->GetNext()) {
    auto* member = dynamic_cast<VEntity*>(child);
    auto* order = dynamic_cast<VOrderTag*>(child);
    if ((member && IsClassMember(member)) || (order && order->GetOrder() > 0)) ++count;
  }
  if (count == 0) {
    NewLine(u";");
    return;
  }
  NewLine();
  OpenBody();
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member))
    if (IsClassMember(member)) WriteEntity(member);
  SoftNewLine(1);
  // The order tags follow after all the members, one line for each, such as "$reorder Name 3".
  // Tags with an order of 0 or less are left out.
  for (VOrderTag* order = VOrderTag::FindNext(entity, nullptr); order; order = VOrderTag::FindNext(entity, order)) {
    if (order->GetOrder() <= 0) continue;
    Put(u"$reorder ");
    Put(order->GetMember());
    Put(u" ");
    NewLine(VString::Int(order->GetOrder()));
  }
  CloseBody();
}

void VWriter::WriteMemberHead(VEntity* entity) {
  int pending = BeginHead();
  WriteDescription(entity);
  WriteRect(entity);
  // The reader stores no generator flag for inherited members, so there is none to write.
  if (!IsInherited(entity)) WriteOutput(entity, kFalse);
  EndHead(pending);
}

// The keyword of the kind, with "inherited " and "native " as the member has them.
void VWriter::WriteMemberKeyword(VEntity* entity, int native) {
  // The order is fixed by the reader: ReadClassMembers takes "inherited" before the kind, and
  // "native" is looked for after it.
  if (IsInherited(entity)) Put(u"inherited ");
  Put(GetEntityIdText(entity));
  Put(u" ");
  if (native && IsNative(entity)) Put(u"native ");
}

void VWriter::WriteMethod(VEntity* entity) {
  WriteMemberHead(entity);
  WriteMemberKeyword(entity, 1);
  if (IsInherited(entity)) {
    // An inherited method is written without type and arguments, in the short form that Method
    // reads.
    Put(entity->GetName());
    Put(u"()");
  } else {
    WriteTypeExpr(entity, AttrReturnType);
    Put(u" ");
    Put(entity->GetName());
    Put(u"(");
    int count = 0;
    for (VEntity* arg = VEntity::FindNext(entity, IdARGU, nullptr); arg; arg = VEntity::FindNext(entity, IdARGU, arg)) {
      // The first argument is set off by a blank and the others by a comma: "( arg int32 A, arg
      // bool B )". Without arguments the result is "()".
      Put(count++ ? u", " : u" ");
      WriteArgument(arg);
    }
    Put(count ? u" )" : u")");
  }
  NewLine();
  WriteCodeBody(entity);
}

void VWriter::WriteArgument(VEntity* entity) {
  Put(u"arg ");
  WriteTypeExpr(entity, AttrType);
  Put(u" ");
  Put(entity->GetName());
}

const VString VWriter::MsgAccessorName =
    u"The %0 method '%1' can not be saved: its name must be '%2' followed by the name of its property. Rename the "
    u"method or remove it, then save again.";

// Writes both kinds of accessor and reverses what CodeMember did to the name: "OnGetSize" is
// written as "onget Size". A name without the prefix, or with no usable property name behind it,
// can't be written that way and raises an exception.
void VWriter::WriteOnGet(VEntity* entity) {
  const VString& name = entity->GetName();
  const VString& prefix = entity->GetEntityID() == IdONGE ? kOnGet : kOnSet;
  const VString property = name.Middle(prefix.Length(), name.Length());
  // Checked before anything is written, so the text written so far stays whole.
  if (name.Left(prefix.Length()) != prefix || !IsValidIdentifier(property) || IsReservedIdentifier(property))
    throw VException(MsgAccessorName.Format(entity->GetEntityID() == IdONGE ? u"onget" : u"onset", name, prefix));
  WriteMemberHead(entity);
  WriteMemberKeyword(entity, 1);
  NewLine(property);
  WriteCodeBody(entity);
}

// The entity's own kind selects the prefix, the keyword and the message, so the same code serves
// both accessors.
void VWriter::WriteOnSet(VEntity* entity) { WriteOnGet(entity); }

void VWriter::WriteSlot(VEntity* entity) {
  WriteMemberHead(entity);
  WriteMemberKeyword(entity, 1);
  NewLine(entity->GetName());
  WriteCodeBody(entity);
}

void VWriter::WriteCodeBody(VTag* tag) {
  NewLine(u"{");
  Indent(2);
  auto* body = dynamic_cast<VLogic*>(tag->Find(AttrLogic));
  // Breakpoints belong to the session file: their markers in the model's
  // text never reach a unit file.
  VString text = body ? body->GetText() : VString();
  // The text is copied character by character only when it holds a marker. The model's own text is
  // not changed.
  if (text.View().find(kBreakpointMarker) != std::u16string_view::npos) {
    std::u16string clean;
    for (char16_t c : text.View())
      if (c != kBreakpointMarker) clean += c;
    text = VString(clean.data(), clean.data() + clean.size());
  }
  // Empty lines of the body stay empty: the indentation goes only before a
  // line's first character.
  if (text.Length() > 0) NewLine(text);
  Indent(-2);
  NewLine(u"}");
  SoftNewLine(1);
}

// Also writes variables: the keyword comes from the entity's kind. The type is left out for an
// inherited member, whose reader expects the name right after the keyword.
void VWriter::WriteProperty(VEntity* entity) {
  WriteMemberHead(entity);
  WriteMemberKeyword(entity, 0);
  if (!IsInherited(entity)) {
    WriteTypeExpr(entity, AttrType);
    Put(u" ");
  }
  Put(entity->GetName());
  WriteInitializer(entity, 0);
}

void VWriter::WriteVariable(VEntity* entity) { WriteProperty(entity); }

void VWriter::WriteArray(VEntity* entity) {
  WriteMemberHead(entity);
  WriteMemberKeyword(entity, 0);
  if (IsInherited(entity)) {
    // The name and "[]" are all that the short form takes before the initializer.
    Put(entity->GetName());
    Put(u"[]");
  } else {
    WriteTypeExpr(entity, AttrType);
    Put(u" ");
    Put(entity->GetName());
    Put(u"[ ");
    WriteDimension(entity, AttrDimension);
    Put(u" ]");
  }
  WriteInitializer(entity, 0);
}

void VWriter::WriteObject(VEntity* entity) {
  WriteMemberHead(entity);
  WriteMemberKeyword(entity, 0);
  if (!IsInherited(entity)) {
    WriteTypeExpr(entity, AttrClass);
    Put(u" ");
  }
  Put(entity->GetName());
  // Writes the rest of the object, including the ';' when it has no presets.
  WritePresets(entity);
}

void VWriter::WritePresets(VEntity* entity) {
  // Auto objects and their variants end up here too. Without a preset the object closes with ';',
  // which ObjectPresets and ReadPresets both accept.
  if (!VEntity::FindNext(entity, IdOBJP, nullptr)) {
    NewLine(u";");
    return;
  }
  NewLine();
  OpenBody();
  for (VEntity* preset = VEntity::FindNext(entity, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(entity, IdOBJP, preset))
    WriteObjectPreset(preset);
  CloseBody();
}

// Written without the member's type, which is the form of ObjectPreset; only version-1 texts have
// a type there.
void VWriter::WriteObjectPreset(VEntity* entity) {
  Put(u"preset ");
  Put(entity->GetName());
  WriteInitializer(entity, 0);
}

// The counterpart of TypeExpression. An empty type is written as "void", and one that ends in
// anything but an ASCII letter or digit gets a closing backslash: "A*" becomes "A*\".
void VWriter::WriteTypeExpr(VEntity* entity, const VString& name) {
  VString type = VAttribute::Attribute(entity, name, VString::Empty).Trim();
  if (type.Length() == 0) type = kVoid;
  Put(type);
  // Closes a type that would otherwise run on into the name after it.
  if (!IsAsciiAlphaNum(type.GetLastChar())) Put(u"\\");
}

void VWriter::WriteDimension(VEntity* entity, const VString& name) {
  VString dimension = VAttribute::Attribute(entity, name, VString::Empty).Trim();
  // The reader ends the dimension at the first ']', so none may remain in the text. The search
  // goes on at the same position because the removal moves the next character there, which catches
  // two in a row.
  for (int at = dimension.Find(u']'); at >= 0; at = dimension.Find(u']', at)) dimension = dimension.Remove(at, 1);
  Put(dimension);
}

namespace {

// The readers of constants and resource attributes take a '(' after '=' as
// the start of a value list.
bool ReadsAsValueList(const VTag* tag, const VValue* value) {
  static const int kListReaders[] = {IdCONS, IdVCON, IdRESI, 0};
  auto* entity = dynamic_cast<const VEntity*>(tag);
  if (!entity || !entity->IsEntityID(kListReaders)) return false;
  // The first character that is not a blank, tab or line break decides; a value made of nothing
  // else is not taken for a list.
  for (char16_t c : value->GetValue().View())
    if (c != u' ' && c != u'\t' && c != u'\n') return c == u'(';
  return false;
}

}  // namespace

// Chooses among the forms ";", " = value;" and the list in parentheses. Pass keepEmpty when a
// single empty Default has to be written out and not shortened to ';'.
void VWriter::WriteInitializer(VTag* tag, int keepEmpty) {
  int count = 0;
  VValue* first = VValue::FindNext(tag, nullptr);
  for (VValue* value = first; value; value = VValue::FindNext(tag, value)) ++count;
  if (count == 0 || (count == 1 && first->GetName() == AttrDefault && !keepEmpty &&
                     first->GetValue().SimpleTrim().Length() == 0)) {
    NewLine(u";");
    return;
  }
  // A value that begins with '(' keeps the list form, which reads back.
  if (count == 1 && first->GetName() == AttrDefault && !ReadsAsValueList(tag, first)) {
    Put(u" = ");
    Put(first->GetValue());
    NewLine(u";");
    return;
  }
  // The items of an array come here even when there is just one: "Default[0]" is not equal to
  // Default, and the reader demands the list for arrays.
  NewLine(u" =");
  NewLine(u"(");
  Indent(2);
  for (VValue* value = first; value; value = VValue::FindNext(tag, value)) {
    Put(value->GetName());
    Put(u" = ");
    Put(value->GetValue());
    NewLine(u";");
  }
  Indent(-2);
  NewLine(u");");
  SoftNewLine(1);
}
