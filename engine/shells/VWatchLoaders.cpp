/*
 * Turns the values of a halted program into the rows of a variables list. LoadLocals, LoadOperands
 * and LoadObject can fill the top level; for a row below it, GetWatchProc picks by type and
 * literal the loader that lists its children, and FormatValue makes the text shown for it. The
 * loaders share one signature and add rows through AddItem, which refuses a key already listed.
 * Keys are built from the parent key, a dot and a name or number, except for the language and
 * styles rows. Open rows and change counts are found again by key, so a changed key scheme loses
 * both. A literal that fails to convert shortens or empties a list and raises nothing.
 */
#include <memory>

#include "foundation/VIndexVector.h"
#include "frontend/VExpression.h"
#include "frontend/VStatement.h"
#include "frontend/VSymbols.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "operators/VConvert.h"
#include "prototyper/VCallFrame.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"
#include "shells/VWatchShell.h"

namespace {

// The U+0007 marks are more than decoration: GetHelpContext cuts a class name out of a row's text
// by looking for the marks on both sides of it.
const VString kArrayText = u"array [ %0 ] of \a%1\a";
const VString kIndexLabel = u"[ %0 ]";
const VString kInt32 = u"int32";

// A key part that sorts in element order.
VString ElementKey(const VString& parent, uint32_t index) { return parent + u"." + VString::Hex(index, 8); }

VString HexOf(uint32_t value, int digits = 0) { return VString::Hex(value, digits); }

// uint64_t is a different built-in type on different platforms; the cast hands VString::Hex the
// same argument type on all of them.
VString HexOf64(uint64_t value) { return VString::Hex(static_cast<unsigned long long>(value), 0); }

VString Numbered(const VString& value, const VString& hex) { return value + u" \t(0x" + hex + u")"; }

// Gives the first value entry named AttrDefault. With none the result is empty, and a row with an
// empty value gets no text from FormatValue and no loader from GetWatchProc.
VString DefaultValue(const VTag* member) {
  for (VValue* v = VValue::FindNext(member, nullptr); v; v = VValue::FindNext(member, v))
    if (v->GetName() == AttrDefault) return v->GetValue();
  return VString();
}

VString Attr(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, VString()); }

// Dimensions 2 and 3 give "2, 3"; an empty vector gives an empty text.
VString JoinIndices(const VIndexVector& indices) {
  VString text;
  for (int i = 0; i < indices.GetSize(); ++i) {
    if (i) text += u", ";
    text += VString::Int(indices.Get(i));
  }
  return text;
}

// The object of a reference or slot value: the value without its member,
// and without a variant scope the member lies in.
VString ReceiverOf(const VString& value) {
  // For a main scope of "@1.Btn.V[0]" the bracket is at 8, the search back from there stops at the
  // dot at 6, and "@1.Btn" is left. Starting before the bracket keeps dots inside the brackets out
  // of the search.
  VString receiver = VPath(value).GetMainScope();
  if (receiver.EndsWith(u"]")) {
    const int bracket = receiver.FindLast(u'[');
    int dot = bracket - 1;
    while (dot >= 0 && receiver[dot] != u'.') --dot;
    // With no dot before the bracket there is no outer object to fall back to, so the scope stays
    // whole.
    if (dot >= 0) receiver = receiver.Left(dot);
  }
  return receiver;
}

// The row of a local array carries the symbol's name as its value, because LoadLocalArray looks
// the symbol up by that name when the row is opened. Other symbols carry their literal, and their
// text is left empty for Build to fill in.
void AddSymbolRow(VSymbol* symbol, VWatchList* list, const VString& parent) {
  const VString& name = symbol->GetName();
  if (symbol->GetToken() == tokLocalArray)
    list->AddItem(new VWatchItem(parent + u"." + name, name, symbol->GetType(), name,
                                 kArrayText.Format(JoinIndices(symbol->GetDimensions()), symbol->GetType()), 1));
  else
    list->AddItem(new VWatchItem(parent + u"." + name, name, symbol->GetType(), symbol->GetValue(), VString(), 0));
}

// The key ends in a dot and a space instead of the name, so a local called "this" would still get
// a row of its own. Build recognises the label "this" and shows the object's full path there.
void AddReceiverRow(VCallFrame* frame, VWatchList* list, const VString& parent) {
  list->AddItem(new VWatchItem(parent + u". ", u"this", frame->Class, frame->Object, VString(), 0));
}

}  // namespace

// --- Procedures and formats ---------------------------------------------------

VWatchShell::VWatchProc VWatchShell::GetWatchProc(const VString& type, const VString& value) {
  // The choice rests on the type and the start of the value alone. A malformed point or color
  // still gets its loader, which then lists nothing, so a row can be expandable and yet open
  // empty.
  if (value.Length() == 0) return nullptr;
  if (type == u"point") return LoadPoint;
  if (type == u"rect") return LoadRect;
  if (type == u"color") return LoadColor;
  if (type == u"string") return LoadString;
  // From here on null means that there is no target, so empty slots, references and object values
  // cannot be opened. The value types above are settled first and never reach this test.
  if (value == u"null") return nullptr;
  if (type == u"slot") return LoadSlot;
  if (type.StartsWith(u"^")) return LoadReference;
  if (value.StartsWith(u"@")) return LoadObject;
  // The type "[]" marks the variant rows LoadObject makes; their value is the path of the variant
  // scope, which lists its members as an object does.
  if (type.StartsWith(u"[")) return LoadObject;
  return nullptr;
}

VString VWatchShell::ReduceObjectPath(const VString& path) const {
  // Only a call frame has a receiver to shorten against. While an object is focused instead,
  // frame_ is null and paths stay whole.
  if (!frame_) return path;
  const VString& self = frame_->Object;
  const int n = self.Length();
  // The prefix must end where a path part ends. With the receiver "@1", the path "@1.Btn" becomes
  // "this.Btn" and "@1" becomes "this", but "@12" stays because its next character is no dot.
  if (n == 0 || !path.StartsWith(self) || (path.Length() > n && path[n] != u'.')) return path;
  return VString(u"this") + path.Middle(n, path.Length() - n);
}

VString VWatchShell::FormatValue(const VString& type, const VString& value, int reduce) {
  // Empty means that no value is known, which is not the same as null, so nothing is shown.
  if (value.Length() == 0) return VString();
  try {
    // The smaller signed types are widened to 32 bits before the conversion, so -1 of type int8
    // gives the hexadecimal of 0xFFFFFFFF.
    if (type == u"int8" || type == u"int16" || type == u"int32")
      return Numbered(value, HexOf(static_cast<uint32_t>(ToInt32(value))));
    if (type == u"uint8" || type == u"uint16" || type == u"uint32") return Numbered(value, HexOf(ToUInt32(value)));
    if (type == u"bool" || type == u"float" || type == u"point" || type == u"rect" || type == u"color") return value;
    if (type == u"char") return Numbered(value, HexOf(ToChar(value), 4));
    if (type == u"string") {
      // One more than the literal's length leaves room for a terminator, provided that decoding
      // never makes the text longer. The decoded characters are then written out again by
      // FromString, so the text shown may differ from the stored literal.
      const int capacity = value.Length() + 1;
      auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(capacity));
      const int count = ::ToString(value, buffer.get(), capacity);
      return FromString(buffer.get(), count, 0);
    }
    if (type == u"int64") return Numbered(value, HexOf64(static_cast<uint64_t>(ToInt64(value))));
    if (type == u"uint64") return Numbered(value, HexOf64(ToUInt64(value)));
  } catch (const VConvertError&) {
    return value;
  }
  if (type == u"slot") {
    if (value == u"null") return u"\anull\a slot";
    // A slot value is an object path with the slot's name as its last part: "@1.Btn.Press" shows
    // slot Press of object "@1.Btn", or of "this.Btn" when "@1" is the receiver.
    const VPath path(value);
    return VString(u"slot \a%0\a of object \a%1\a").Format(path.GetLastScope(), ReduceObjectPath(path.GetMainScope()));
  }
  if (type == u"language") return VString(u"language \a%0\a").Format(value);
  if (type == u"styles") return VString(u"styles \a%0\a").Format(value);
  if (type == u"class") return value == u"null" ? VString(u"\anull\a class") : VString(u"class \a%0\a").Format(value);
  if (type == u"handle")
    return value == u"null" ? VString(u"\anull\a handle") : VString(u"handle \a%0\a").Format(value);
  // Decided by type before the tests on a leading "@" below; a reference whose value starts that
  // way would otherwise be shown as an object.
  if (type.StartsWith(u"^")) {
    if (value == u"null") return u"\anull\a reference";
    const VPath path(value);
    return VString(u"reference to property \a%0\a of object \a%1\a")
        .Format(path.GetLastScope(), ReduceObjectPath(path.GetMainScope()));
  }
  // An "@" on the type as well comes from the loaders' rows for member objects. The class is
  // already in the type, so no lookup is needed.
  if (value.StartsWith(u"@") && type.StartsWith(u"@"))
    return VString(u"embedded object of class \a%0\a").Format(type.Middle(1, type.Length() - 1));
  if (value.StartsWith(u"@")) {
    VTag* tag = prototyper_ ? prototyper_->GetTag(VPath(value)) : nullptr;
    VString cls = Attr(tag, AttrClass);
    // A tag without a class of its own is described by the class of its owner.
    if (cls.Length() == 0 && tag) cls = Attr(tag->GetOwner(), AttrClass);
    return VString(u"object \a%0\a of class \a%1\a").Format(reduce ? ReduceObjectPath(value) : value, cls);
  }
  // The slot, class, handle and reference types have worded their own null above, so what is left
  // is an object.
  if (value == u"null") return u"\anull\a object";
  // Only a type name with a colon can name a declared enum or set. The value Left of an enum
  // M::Align shows as "M::Align.Left"; a set's value is appended without a dot.
  if (type.Find(u':') >= 0 && prototyper_) {
    // The type may not be loaded yet when no running code has used it.
    VEntity* entity = nullptr;
    try {
      entity = prototyper_->FindEntity(VPath(type));
    } catch (const VException&) {
    }
    if (entity && entity->GetEntityID() == IdENUM) return type + u"." + value;
    if (entity && entity->GetEntityID() == IdSET) return type + value;
  }
  return value;
}

// --- Frame loaders ------------------------------------------------------------

int VWatchShell::LoadLocals(VPrototyper*, VCallFrame* frame, const VString&, VWatchList* list, const VString& parent) {
  if (!frame) return 0;
  // The parent prefixes each key, and a symbol whose name is already listed is dropped by AddItem.
  for (int i = 0; i < frame->Symbols.GetCount(); ++i) AddSymbolRow(frame->Symbols.At(i), list, parent);
  AddReceiverRow(frame, list, parent);
  return list->GetCount();
}

int VWatchShell::LoadLocalArray(VPrototyper*, VCallFrame* frame, const VString& source, VWatchList* list,
                                const VString& parent) {
  VSymbol* symbol = frame ? frame->Symbols.Find(source) : nullptr;
  // The symbol is looked up again on every build, so a row opened earlier lists nothing once its
  // name is gone or no longer means an array.
  if (!symbol || symbol->GetToken() != tokLocalArray) return 0;
  const VIndexVector& dimensions = symbol->GetDimensions();
  const VStringVector& values = symbol->GetValues();
  VIndexVector indices(dimensions.GetSize());
  for (int i = 0; i < values.GetSize(); ++i) {
    // The key uses the running position in eight hexadecimal digits, the label the readable
    // indices. Fixed width keeps the order: as plain decimal text, 10 would sort before 9.
    list->AddItem(new VWatchItem(ElementKey(parent, static_cast<uint32_t>(i)), kIndexLabel.Format(JoinIndices(indices)),
                                 symbol->GetType(), values.Get(i), VString(), 0));
    // Must step once per value, in the order the values are stored, or labels and values drift
    // apart.
    indices.IncTo(dimensions);
  }
  return values.GetSize();
}

int VWatchShell::LoadOperands(VPrototyper* prototyper, VCallFrame* frame, const VString&, VWatchList* list,
                              const VString& parent) {
  if (!frame) return 0;
  // The statement just run comes first, then the one about to run. An operand used in both gives
  // one row, since its key is the same.
  for (VStatement* statement : {frame->Previous, frame->Current}) {
    if (!statement) continue;
    for (VExpression* slot : {statement->Init, statement->Condition, statement->Expression, statement->Declaration})
      Expression(slot, prototyper, frame, list, parent);
  }
  AddReceiverRow(frame, list, parent);
  return list->GetCount();
}

// Walks an expression tree, adds a row for each operand it can resolve and returns what the
// operand stands for: an object path, a literal, or empty. The caller one level up uses that
// result as the base path of its own member, so a chain resolves from its innermost scope
// outwards.
VString VWatchShell::Expression(VExpression* expression, VPrototyper* prototyper, VCallFrame* frame, VWatchList* list,
                                const VString& parent) {
  if (!expression || !frame) return VString();
  // Arguments and the following expressions are visited for their rows alone; their results are
  // dropped.
  Expression(expression->Arguments, prototyper, frame, list, parent);
  Expression(expression->Next, prototyper, frame, list, parent);
  switch (expression->Token) {
    case tokDeclareVariable:
    case tokDeclareArray:
    case tokParameter:
    case tokLocalVariable:
    case tokLocalArray: {
      // Locals are answered from the frame and need no scope. An array returns empty, which stops
      // a surrounding member access from building a path on it.
      VSymbol* symbol = frame->Symbols.Find(expression->Name);
      if (!symbol) return VString();
      AddSymbolRow(symbol, list, parent);
      return symbol->GetToken() == tokLocalArray ? VString() : symbol->GetValue();
    }
    default:
      // All other tokens go on to their scope. Operators end in the default below with an empty
      // result, but the operands inside them have been listed by then.
      break;
  }
  VString base = Expression(expression->Scope, prototyper, frame, list, parent);
  switch (expression->Token) {
    case tokObject:
    case tokArray:
    case tokVariable:
    case tokProperty:
    case tokPure: {
      // A member without a scope belongs to the receiver. With a scope that resolved to nothing
      // the base stays empty and the member is skipped, so it is not looked up in the wrong
      // object.
      if (!expression->Scope) base = frame->Object;
      if (base.Length() == 0 || !prototyper) return VString();
      // A member of a variant lies one level deeper, inside the variant's scope, so that scope's
      // name goes between the object and the member.
      if (expression->VariantName.Length()) base += VString(u".") + VVariantScope::BuildScopeName(expression->VariantName);
      base += VString(u".") + expression->Name;
      const VString label = GetScopeName(expression);
      const VString key = parent + u"." + label;
      VEntity* entity = prototyper->GetEntity(VPath(base));
      // An unknown path gives kind 0, which is meant to match none of the kinds below, and the
      // operand is left out.
      const int kind = entity ? entity->GetEntityID() : 0;
      if (kind == IdARRA) {
        const VString type = Attr(entity, AttrType);
        list->AddItem(new VWatchItem(key, label, type, base, kArrayText.Format(Attr(entity, AttrDimension), type), 1));
        return VString();
      }
      if (kind == IdOBJE) {
        list->AddItem(new VWatchItem(key, label, VString(u"@") + Attr(entity, AttrClass), base, VString(), 0));
        // The object's own path is returned, so in "a.b" with a resolved to "@1.a" the next step
        // looks up "@1.a.b".
        return base;
      }
      if (kind == IdPROP || kind == IdVARI) {
        // A property returns its current literal; when that is an object path, the surrounding
        // expression continues in the object it names.
        const VString value = DefaultValue(entity);
        list->AddItem(new VWatchItem(key, label, Attr(entity, AttrType), value, VString(), 0));
        return value;
      }
      return VString();
    }
    case tokThis:
      return frame->Object;
    case tokLanguage:
      // The key is fixed and leaves out the parent, so several uses in the statements share a
      // single row.
      if (prototyper)
        list->AddItem(new VWatchItem(u"language", u"language", u"language", prototyper->GetLanguage(), VString(), 0));
      return VString();
    case tokStyles:
      // The brackets keep the value from being empty when no style is set; FormatValue would give
      // an empty value no text at all.
      if (prototyper)
        list->AddItem(new VWatchItem(u"styles", u"styles", u"styles",
                                     kIndexLabel.Format(prototyper->GetStyles().CommaList(0)), VString(), 0));
      return VString();
    default:
      return VString();
  }
}

VString VWatchShell::GetScopeName(VExpression* expression) {
  VString name = expression->Name;
  // Each outer scope is put in front: c inside b inside a grows from "c" to "b.c" to "a.b.c".
  for (VExpression* scope = expression->Scope; scope; scope = scope->Scope) name = scope->Name + u"." + name;
  return name;
}

// --- Object loaders -----------------------------------------------------------

int VWatchShell::LoadObject(VPrototyper* prototyper, VCallFrame*, const VString& source, VWatchList* list,
                            const VString& parent) {
  VTag* tag = prototyper ? prototyper->GetTag(VPath(source)) : nullptr;
  if (!tag) return 0;
  for (VEntity* member = VEntity::FindNext(tag, 0, nullptr); member; member = VEntity::FindNext(tag, 0, member)) {
    const VString& name = member->GetName();
    const VString key = parent + u"." + name;
    // Key and path grow side by side: the key places the row in the list, the path finds the
    // member in the prototyper when the row is opened.
    const VString path = source + u"." + name;
    switch (member->GetEntityID()) {
      case IdARRA: {
        const VString type = Attr(member, AttrType);
        // The array's path starts with "@" when the source does, and by that Build chooses
        // LoadObjectArray over LoadLocalArray.
        list->AddItem(new VWatchItem(key, name, type, path, kArrayText.Format(Attr(member, AttrDimension), type), 1));
        break;
      }
      case IdOBJE:
        list->AddItem(new VWatchItem(key, name, VString(u"@") + Attr(member, AttrClass), path, VString(), 0));
        break;
      case IdPROP:
      case IdVARI:
        list->AddItem(new VWatchItem(key, name, Attr(member, AttrType), DefaultValue(member), VString(), 0));
        break;
      // Members of other kinds hold no value to show and get no row.
      default:
        break;
    }
  }
  // Variants come after the members and have a space in their key, which keeps them apart from a
  // member of the same name. The type "[]" makes Build keep the text given here and GetWatchProc
  // open the row with LoadObject.
  for (VVariantScope* scope = VVariantScope::FindNext(tag, nullptr); scope; scope = VVariantScope::FindNext(tag, scope))
    list->AddItem(new VWatchItem(parent + u". " + scope->GetName(), VString(u"[%0]").Format(scope->GetCurrentClass()),
                                 u"[]", source + u"." + scope->GetName(),
                                 VString(u"variant of class \a%1\a").Format(scope->GetCurrentClass(), scope->GetBaseClass()),
                                 0));
  return list->GetCount();
}

int VWatchShell::LoadObjectArray(VPrototyper* prototyper, VCallFrame*, const VString& source, VWatchList* list,
                                 const VString& parent) {
  VEntity* array = prototyper ? prototyper->GetEntity(VPath(source)) : nullptr;
  if (!array || array->GetEntityID() != IdARRA) return 0;
  try {
    // Read inside the try because a dimension that is no number throws as well, before any element
    // has been listed.
    const VIndexVector dimensions = ToInt32Vector(VStringVector(Attr(array, AttrDimension), -1));
    const VString type = Attr(array, AttrType);
    for (VValue* v = VValue::FindNext(array, nullptr); v; v = VValue::FindNext(array, v)) {
      const VString& name = v->GetName();
      const int open = name.Find(u'[');
      // Only names made of AttrDefault followed directly by an index in brackets are elements.
      // Elements without such an entry are not listed, so the rows can have gaps.
      if (!name.StartsWith(AttrDefault) || open != AttrDefault.Length() || !name.EndsWith(u"]")) continue;
      const VString indexText = name.Middle(open + 1, name.Length() - open - 2);
      const VIndexVector indices = ToInt32Vector(VStringVector(indexText, -1));
      uint32_t flat = 0;
      for (int k = 0; k < indices.GetSize(); ++k) {
        const uint32_t size = k < dimensions.GetSize() ? static_cast<uint32_t>(dimensions.Get(k)) : 1;
        // Row-major position, the last index running fastest: with dimensions 2 and 3, index 1,2
        // gives 1, then 1 * 3 + 2 = 5. Unsigned arithmetic makes an overflow wrap instead of being
        // undefined.
        flat = (k ? flat * size : 0) + static_cast<uint32_t>(indices.Get(k));
      }
      list->AddItem(new VWatchItem(ElementKey(parent, flat), kIndexLabel.Format(indexText), type, v->GetValue(),
                                   VString(), 0));
    }
  } catch (const VConvertError&) {
    // A dimension or index that is no number lists what came before it.
  }
  return list->GetCount();
}

int VWatchShell::LoadReference(VPrototyper* prototyper, VCallFrame*, const VString& source, VWatchList* list,
                               const VString& parent) {
  // The numbers in the keys put the receiver before the referenced value. The type is empty, so
  // GetWatchProc goes by the value alone and opens the receiver as an object when it starts with
  // "@".
  list->AddItem(new VWatchItem(parent + u".?1", u"receiver object", VString(), ReceiverOf(source), VString(), 0));
  // When the target cannot be found the receiver row still stands alone.
  if (VEntity* target = prototyper ? prototyper->GetEntity(VPath(source)) : nullptr)
    list->AddItem(new VWatchItem(parent + u".?2", u"referenced value", Attr(target, AttrType), DefaultValue(target),
                                 VString(), 0));
  return list->GetCount();
}

int VWatchShell::LoadSlot(VPrototyper*, VCallFrame*, const VString& source, VWatchList* list, const VString& parent) {
  list->AddItem(new VWatchItem(parent + u".?", u"receiver object", VString(), ReceiverOf(source), VString(), 0));
  return 1;
}

// --- Value loaders ------------------------------------------------------------

int VWatchShell::LoadColor(VPrototyper*, VCallFrame*, const VString& source, VWatchList* list, const VString& parent) {
  int channels[4];
  try {
    // Converted before the first row is added, so a bad literal leaves the list empty and not half
    // filled.
    ToColor(source, &channels[0], &channels[1], &channels[2], &channels[3]);
  } catch (const VConvertError&) {
    return 0;
  }
  const char16_t* const labels[] = {u"red", u"green", u"blue", u"alpha"};
  // Numbered keys keep the channels in this order; keyed by label, alpha would sort away from the
  // end.
  for (int i = 0; i < 4; ++i)
    list->AddItem(new VWatchItem(parent + u"." + VString::Int(i), labels[i], kInt32, VString::Int(channels[i]),
                                 VString(), 0));
  return 4;
}

int VWatchShell::LoadPoint(VPrototyper*, VCallFrame*, const VString& source, VWatchList* list, const VString& parent) {
  int x, y;
  try {
    ToPoint(source, &x, &y);
  } catch (const VConvertError&) {
    return 0;
  }
  list->AddItem(new VWatchItem(parent + u".x", u"x", kInt32, VString::Int(x), VString(), 0));
  list->AddItem(new VWatchItem(parent + u".y", u"y", kInt32, VString::Int(y), VString(), 0));
  return 2;
}

int VWatchShell::LoadRect(VPrototyper*, VCallFrame*, const VString& source, VWatchList* list, const VString& parent) {
  int x1, y1, x2, y2;
  try {
    ToRect(source, &x1, &y1, &x2, &y2);
  } catch (const VConvertError&) {
    return 0;
  }
  // The literal holds two corners, and width and height are derived: corners 10,20 and 110,70 give
  // w 100 and h 50. The keys 1 to 8 preserve this order and stay one digit long.
  const struct {
    const char16_t* label;
    int value;
  } parts[] = {{u"x", x1}, {u"y", y1}, {u"w", x2 - x1}, {u"h", y2 - y1}, {u"x1", x1}, {u"y1", y1}, {u"x2", x2}, {u"y2", y2}};
  for (int i = 0; i < 8; ++i)
    list->AddItem(new VWatchItem(parent + u"." + VString::Int(i + 1), parts[i].label, kInt32,
                                 VString::Int(parts[i].value), VString(), 0));
  return 8;
}

int VWatchShell::LoadString(VPrototyper*, VCallFrame*, const VString& source, VWatchList* list, const VString& parent) {
  // The extra character is needed for the terminator stored below, so the decoded count must not
  // exceed the literal's length.
  const int capacity = source.Length() + 1;
  auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(capacity));
  int count;
  try {
    count = ::ToString(source, buffer.get(), capacity);
  } catch (const VConvertError&) {
    return 0;
  }
  // The terminating zero character is listed too.
  buffer[count] = 0;
  // Two characters give the rows 0, 1 and 2, the last being the terminator; an empty string still
  // gives one row.
  for (int i = 0; i <= count; ++i)
    list->AddItem(new VWatchItem(ElementKey(parent, static_cast<uint32_t>(i)), kIndexLabel.Format(VString::Int(i)),
                                 u"char", FromChar(buffer[i], 0), VString(), 0));
  return count + 1;
}
