// The copies of member attributes, which the loaders and the derivation use.
#include "build/VEnvironment.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "operators/VConvert.h"

// Copies single attributes from a stored entity to its loaded counterpart and checks them on the
// way. The usual path fetches the source attribute, expands its macros through EvalAttribute,
// tests the result and adds the evaluated text to the target. CopyDirectory, CopyLogic and
// CopyValue skip the evaluation and work on the stored text. The node that was added is returned,
// so a caller can go on with the evaluated value, as DeriveProperty does with the type.
constinit const VString VEnvironment::MsgBoolExpected{u"'%0' expects a valid Tulan 'bool' literal in the attribute '%1'."};
constinit const VString VEnvironment::MsgInvalidType{u"Invalid datatype expression '%1' in type of '%0'."};
constinit const VString VEnvironment::MsgVoidType{u"Unexpected datatype 'void' in type of '%0'."};
constinit const VString VEnvironment::MsgAnyType{u"Unexpected datatype 'any' in type of '%0'."};
constinit const VString VEnvironment::MsgInvalidReturnType{
    u"Invalid datatype expression '%1' in the return type of the method '%0'."};
constinit const VString VEnvironment::MsgAnyReturnType{u"Unexpected datatype 'any' in the return type of the method '%0'."};
constinit const VString VEnvironment::MsgInvalidClass{u"Invalid class name '%1' in the object '%0'."};
constinit const VString VEnvironment::MsgInvalidArraySize{
    u"Invalid array size '%1' of the array '%0'. The array size expects only positive values greater than 0."};
constinit const VString VEnvironment::MsgNoDimension{
    u"Invalid array size of the array '%0'. The array expects at least 1 dimension."};
constinit const VString VEnvironment::MsgNoDirectory{
    u"No directory name specified where the unit '%0' can be found. Korvane will search for the unit file in the "
    u"project directory."};

namespace {
const VString kVoid(u"void");
const VString kAny(u"any");
const VString kTrue(u"true");
const VString kFalse(u"false");
const VString kUnitFolder(u".\\");
}  // namespace

// Does no check of its own and leaves it to the caller whether macros are expanded and warned
// about.
VAttribute* VEnvironment::CopyAttribute(VEntity* target, VEntity* source, const VString& name, int expandMacros,
                                        int warnMacros) {
  VAttribute* attribute = SourceAttribute(source, name);
  return AddAttribute(target, name, EvalAttribute(attribute, expandMacros, warnMacros));
}

VAttribute* VEnvironment::CopyBool(VEntity* target, VEntity* source, const VString& name) {
  VAttribute* attribute = SourceAttribute(source, name);
  const VString value = EvalAttribute(attribute, 1, 1);
  if (value.Length() == 0) Error(MsgBoolExpected.Format(source->GetName(), name), attribute);
  try {
    // Called only for its exception; the target keeps the text, not the converted value.
    ToBool(value);
  } catch (const VException&) {
    Error(MsgInvalidBool.Format(name, value), attribute);
  }
  return AddAttribute(target, name, value);
}

VAttribute* VEnvironment::CopyMultiLingual(VEntity* target, VEntity* source) {
  return CopyBool(target, source, AttrMultiLingual);
}

// The names void and any are tested first so that they get messages of their own. An empty kind
// from KindOfType stands for an expression that is no datatype.
VAttribute* VEnvironment::CopyType(VEntity* target, VEntity* source, const VString& name) {
  VAttribute* attribute = SourceAttribute(source, name);
  const VString value = EvalAttribute(attribute, 1, 1);
  if (value == kVoid) Error(MsgVoidType.Format(source->GetName()), attribute);
  if (value == kAny) Error(MsgAnyType.Format(source->GetName()), attribute);
  if (KindOfType(value).Length() == 0) Error(MsgInvalidType.Format(source->GetName(), value), attribute);
  return AddAttribute(target, name, value);
}

// Unlike CopyType this lets void through, since a method may return nothing.
VAttribute* VEnvironment::CopyReturnType(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrReturnType);
  const VString value = EvalAttribute(attribute, 1, 1);
  if (value == kAny) Error(MsgAnyReturnType.Format(source->GetName()), attribute);
  if (KindOfType(value).Length() == 0) Error(MsgInvalidReturnType.Format(source->GetName(), value), attribute);
  return AddAttribute(target, AttrReturnType, value);
}

VAttribute* VEnvironment::CopyClass(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrClass);
  const VString value = EvalAttribute(attribute, 1, 1);
  // Empty text skips the lookup and ends in the same error as an unknown name. An IdVCLA entity is
  // refused too; only IdCLAS passes.
  VEntity* cls = value.Length() ? FindEntity(VPath(value)) : nullptr;
  if (!cls || cls->GetEntityID() != IdCLAS) Error(MsgInvalidClass.Format(source->GetName(), value), attribute);
  return AddAttribute(target, AttrClass, value);
}

// Stores the list rebuilt from the parsed numbers, which DeriveArray reads back to create the
// items. "2,3" passes, while "2,0" fails on its second size; DeriveArray counts on this, as it
// creates the first item before it looks at any limit.
VAttribute* VEnvironment::CopyDimension(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrDimension);
  const VString value = EvalAttribute(attribute, 1, 1);
  VIndexVector dimensions;
  try {
    dimensions = ToInt32Vector(VStringVector(value, -1));
  } catch (const VException&) {
    Error(MsgInvalidArraySize.Format(source->GetName(), value), attribute);
  }
  if (dimensions.GetSize() == 0) Error(MsgNoDimension.Format(source->GetName()), attribute);
  for (int i = 0; i < dimensions.GetSize(); ++i)
    if (dimensions.Get(i) <= 0) Error(MsgInvalidArraySize.Format(source->GetName(), value), attribute);
  return AddAttribute(target, AttrDimension, FromInt32Vector(dimensions).CommaList(0));
}

// An empty directory is no error: after the warning the target gets the fallback folder, so the
// attribute is not left empty.
VAttribute* VEnvironment::CopyDirectory(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrUnitDirectory);
  VString value = attribute->GetValue().SimpleTrim();
  if (value.Length() == 0) {
    Warning(MsgNoDirectory.Format(source->GetPath()), attribute);
    value = kUnitFolder;
  }
  return AddAttribute(target, AttrUnitDirectory, value);
}

// Reduces a list of profile names to one plain true or false. With profile_ Debug the list
// "Release,Debug" gives true and "Release" gives false; the word true switches the member on
// whatever the profile is.
VAttribute* VEnvironment::CopyGenerator(VEntity* target, VEntity* source) {
  VAttribute* attribute = SourceAttribute(source, AttrGenerator);
  VStringVector words(EvalAttribute(attribute, 1, 0), -1);
  int on = 0;
  for (int i = 0; i < words.GetSize() && !on; ++i) {
    const VString word = words.Get(i).SimpleTrim();
    on = word == kTrue || word == profile_;
  }
  return AddAttribute(target, AttrGenerator, on ? kTrue : kFalse);
}

// Text and number of the body travel together into a new node, which is handed to the target. A
// node of that name that is not a VLogic counts as missing.
VLogic* VEnvironment::CopyLogic(VEntity* target, VEntity* source) {
  auto* body = dynamic_cast<VLogic*>(source->Find(AttrLogic));
  if (!body) FatalError(MsgMissingNode.Format(AttrLogic), source);
  auto* copy = new VLogic(AttrLogic, body->GetText());
  copy->SetNumber(body->GetNumber());
  target->Add(copy, nullptr);
  return copy;
}

// Number 0 marks the value as a given one, the state in which MergeValues takes it over. The
// literal is only trimmed here and not tested against the type.
VValue* VEnvironment::CopyValue(VEntity* target, VEntity* source) {
  auto* value = dynamic_cast<VValue*>(source->Find(AttrDefault));
  if (!value) FatalError(MsgMissingNode.Format(AttrDefault), source);
  auto* copy = new VValue(AttrDefault, value->GetValue().SimpleTrim(), 0);
  target->Add(copy, nullptr);
  return copy;
}
