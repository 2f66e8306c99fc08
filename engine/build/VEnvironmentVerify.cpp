// Checks of class properties and of the user constructors and destructor,
// run once the members of a definition are derived into the resolved class.
#include "build/VEnvironment.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"

constinit const VString VEnvironment::MsgOrphanAccessor{
    u"Unexpected method '%0'. No corresponding property found for this method. Possible the method or the property "
    u"has been renamed, or the property has been removed. To solve this problem remove this method '%0' too or "
    u"add/rename the corresponding property."};
constinit const VString VEnvironment::MsgOnGetTaken{
    u"The property '%0' expects its own onget method 'OnGet%0'. But the member 'OnGet%0' is already defined and this "
    u"member is not an onget method. To solve this problem remove or rename the wrong 'OnGet%0' member. If you want "
    u"to implement your own version of the onget method drag and drop the 'onget' brick from the gallery and rename "
    u"it to 'OnGet%0'."};
constinit const VString VEnvironment::MsgOnSetTaken{
    u"The property '%0' expects its own onset method 'OnSet%0'. But the member 'OnSet%0' is already defined and this "
    u"member is not an onset method. To solve this problem remove or rename the wrong 'OnSet%0' member. If you want "
    u"to implement your own version of the onset method drag and drop the 'onset' brick from the gallery and rename "
    u"it to 'OnSet%0'."};
// Reported when the member of this name is not a method. ReInit and Done have their own texts for
// the same case.
constinit const VString VEnvironment::MsgInitReserved{
    u"The identifier 'Init' is reserved exclusively for user defined constructors. Each class may contain its own "
    u"constructor called 'Init()'. Please use another identifier."};
constinit const VString VEnvironment::MsgReInitReserved{
    u"The identifier 'ReInit' is reserved exclusively for user defined re-constructors. Each class may contain its "
    u"own re-constructor called 'ReInit()'. Please use another identifier."};
constinit const VString VEnvironment::MsgDoneReserved{
    u"The identifier 'Done' is reserved exclusively for user defined destructors. Each class may contain its own "
    u"destructor called 'Done()'. Please use another identifier."};
constinit const VString VEnvironment::MsgInitReturnType{
    u"Wrong return datatype '%0' in the user defined constructor 'Init()'. The user defined constructor may not "
    u"return a value. The 'void' datatype assumed."};
constinit const VString VEnvironment::MsgReInitReturnType{
    u"Wrong return datatype '%0' in the user defined re-constructor 'ReInit()'. The user defined re-constructor may "
    u"not return a value. The 'void' datatype assumed."};
constinit const VString VEnvironment::MsgDoneReturnType{
    u"Wrong return datatype '%0' in the user defined destructor 'Done()'. The user defined destructor may not return "
    u"a value. The 'void' datatype assumed."};
// Given once for each surplus argument, with its name as %0. The first argument is kept and is not
// reported with this text.
constinit const VString VEnvironment::MsgInitArguments{
    u"Wrong number of arguments in the definition of the user defined constructor 'Init()'. The constructor expects "
    u"none or exactly 1 (one) argument with the datatype 'handle'. The superfluous argument '%0' will be ignored."};
constinit const VString VEnvironment::MsgReInitArguments{
    u"Wrong number of arguments in the definition of the user defined re-constructor 'ReInit()'. The re-constructor "
    u"expects no arguments. The superfluous argument '%0' will be ignored."};
constinit const VString VEnvironment::MsgDoneArguments{
    u"Wrong number of arguments in the definition of the user defined destructor 'Done()'. The destructor expects no "
    u"arguments. The superfluous argument '%0' will be ignored."};
constinit const VString VEnvironment::MsgInitArgumentType{
    u"Wrong datatype '%1' in argument '%0' of the user defined constructor 'Init()'. The 'handle' datatype assumed."};

namespace {

const VString kVoid(u"void");
const VString kHandle(u"handle");
// Accepted without a warning as the argument type of Init, but replaced by 'handle' all the same.
const VString kUInt32(u"uint32");
const VString kFalse(u"false");
// The name of the argument that VerifyUserInit adds to an Init written without one.
const VString kArgument(u"aArg");

// Flags of 0 mark a member that the class itself defines. The checks below skip the others, so a
// derived class does not repeat messages about members it only takes over.
int IsInherited(const VEntity* entity) { return entity->GetMemberFlags() != 0; }

// Null for a null owner, for a missing name and for a tag that is no entity. Callers can therefore
// chain lookups and pass on the result without testing the owner first.
VEntity* Child(VTag* owner, const VString& name) { return owner ? dynamic_cast<VEntity*>(owner->Find(name)) : nullptr; }

// Sets the attribute, adding it when the entity lacks it.
void SetAttribute(VEntity* entity, const VString& name, const VString& value) {
  // A tag of this name that is no attribute counts as missing, so a new attribute is added then.
  if (auto* attribute = dynamic_cast<VAttribute*>(entity->Find(name)))
    attribute->SetValue(value);
  else
    entity->Add(new VAttribute(name, value), nullptr);
}

// A default accessor of the property, written by the engine.
VEntity* NewAccessor(int id, const VString& name, const VString& body, const VString& description,
                     const VString& generator) {
  // Return type and argument are left out here, because VerifyProperties sets them afterwards for
  // written and generated accessors alike. The caller has to add the result to a class, which then
  // holds it.
  auto* accessor = new VEntity(name, id, 0, 0);
  accessor->Add(new VLogic(AttrLogic, body), nullptr);
  accessor->Add(new VAttribute(AttrDescription, description), nullptr);
  accessor->Add(new VAttribute(AttrNative, kFalse), nullptr);
  accessor->Add(new VAttribute(AttrGenerator, generator), nullptr);
  accessor->Add(new VTag(AttrAutoCoded), nullptr);
  return accessor;
}

}  // namespace

void VEnvironment::Warning(const VString& message, VEntity* entity, const VString& attribute) {
  // A null entity or a missing attribute does not suppress the warning. It is then passed on with
  // a null attribute.
  Warning(message, entity ? dynamic_cast<VAttribute*>(entity->Find(attribute)) : static_cast<VAttribute*>(nullptr));
}

// Works in two passes. The first looks through the definition for accessors whose property is
// gone, the second completes the accessors of each own property in the resolved class. Messages
// point at the definition, where the user can act on them, while additions and corrections go into
// cls only.
void VEnvironment::VerifyProperties(VEntity* cls, VEntity* definition) {
  for (VEntity* method = VEntity::FindNext(definition, 0, nullptr); method;
       method = VEntity::FindNext(definition, 0, method)) {
    const int id = method->GetEntityID();
    if (IsInherited(method) || (id != IdONGE && id != IdONSE)) continue;
    const VString& name = method->GetName();
    // 'OnGet' and 'OnSet' are both 5 characters long, so 'OnGetColor' with its 10 characters
    // leaves 'Color' as the property to look for. A member of that name that is no property is
    // reported like a missing one.
    VEntity* property = Child(definition, name.Right(name.Length() - 5));
    if (!property || property->GetEntityID() != IdPROP) Error(MsgOrphanAccessor.Format(name), method);
  }
  for (VEntity* property = VEntity::FindNext(cls, IdPROP, nullptr); property;
       property = VEntity::FindNext(cls, IdPROP, property)) {
    if (IsInherited(property)) continue;
    const VString& name = property->GetName();
    VEntity* onget = FindMember(cls, u"OnGet" + name);
    VEntity* onset = FindMember(cls, u"OnSet" + name);
    const VString type = VAttribute::Attribute(property, AttrType, VString());
    // A member of the wrong kind is reported but still occupies the name. No default accessor is
    // made beside it, and the steps below treat it like a proper one.
    if (onget && onget->GetEntityID() != IdONGE) Error(MsgOnGetTaken.Format(name), Child(definition, name));
    if (onset && onset->GetEntityID() != IdONSE) Error(MsgOnSetTaken.Format(name), Child(definition, name));
    const VString generator = VAttribute::Attribute(property, AttrGenerator, VString());
    // The class must end up with both accessors. A property Color without an onget method gets
    // OnGetColor with the body 'return pure Color;', and the onset counterpart below assigns 'pure
    // Color = value;'.
    if (!onget) {
      onget = NewAccessor(IdONGE, u"OnGet" + name, u"return pure " + name + u";",
                          u"Default onget method for the property '" + name + u"'", generator);
      cls->Add(onget, nullptr);
    }
    if (!onset) {
      onset = NewAccessor(IdONSE, u"OnSet" + name, u"pure " + name + u" = value;",
                          u"Default onset method for the property '" + name + u"'", generator);
      cls->Add(onset, nullptr);
    }
    // The return types follow from the property and overwrite whatever a written accessor states,
    // without a message. The onget method returns the property's type, the onset method nothing.
    SetAttribute(onget, AttrReturnType, type);
    SetAttribute(onset, AttrReturnType, kVoid);
    // Only a missing argument is added, with the type of the property. One that is already there
    // keeps its own type.
    if (!Child(onset, AttrOnSetArgument)) {
      auto* value = new VEntity(AttrOnSetArgument, IdARGU, 0, 0);
      value->Add(new VAttribute(AttrType, type), nullptr);
      onset->Add(value, nullptr);
    }
  }
}

namespace {

// Holds references only, so the strings must outlive the call. The callers pass constants and
// build the struct within the call itself.
struct VUserMethodTexts {
  const VString& name;
  const VString& reserved;
  const VString& returnType;
  const VString& arguments;
};

}  // namespace

// Steps shared by Init, ReInit and Done: the definition's method of that
// name, its kind and its return type. The resolved method, or null when
// there is nothing to check.
static VEntity* VerifyUserMethod(VEnvironment* environment, VEntity* cls, VEntity* definition,
                                 const VUserMethodTexts& texts, VEntity** defined) {
  // Two versions of the method are in play: the stored one from the definition serves as the place
  // for messages, the one from cls is corrected. The stored one is handed out before the first
  // return, so it is set even when the result is null.
  VEntity* stored = Child(definition, texts.name);
  *defined = stored;
  if (!stored || IsInherited(stored)) return nullptr;
  // The wrong kind does not end the check. Return type and arguments are still put right.
  if (stored->GetEntityID() != IdMETH) environment->Error(texts.reserved, stored);
  VEntity* method = Child(cls, texts.name);
  if (!method) return nullptr;
  const VString type = VAttribute::Attribute(method, AttrReturnType, VString());
  // The message shows the type as found, so it has to be read before the attribute is set to
  // 'void'.
  if (type != kVoid) environment->Warning(texts.returnType.Format(type), stored, AttrReturnType);
  SetAttribute(method, AttrReturnType, kVoid);
  return method;
}

// Whatever the user wrote, the resolved Init leaves here with exactly one argument of type
// 'handle'. Written with a, b and c it keeps a, and b and c are each reported and deleted.
void VEnvironment::VerifyUserInit(VEntity* cls, VEntity* definition) {
  VEntity* stored = nullptr;
  VEntity* method = VerifyUserMethod(this, cls, definition,
                                     {AttrUserConstructor, MsgInitReserved, MsgInitReturnType, MsgInitArguments}, &stored);
  if (!method) return;
  VEntity* first = VEntity::FindNext(method, IdARGU, nullptr);
  // Leaving out the argument is allowed, so it is added without a warning.
  if (!first) {
    first = new VEntity(kArgument, IdARGU, 0, 0);
    first->Add(new VAttribute(AttrType, kHandle), nullptr);
    method->Add(first, nullptr);
  }
  // Each search starts again from the first argument, since the one found before is deleted and
  // cannot serve as the starting point. The name goes into the message before the deletion.
  while (VEntity* extra = VEntity::FindNext(method, IdARGU, first)) {
    Warning(MsgInitArguments.Format(extra->GetName()), Child(stored, extra->GetName()));
    delete extra;
  }
  const VString type = VAttribute::Attribute(first, AttrType, VString());
  // An argument of type 'uint32' passes silently, one of type 'string' is reported. Both are
  // 'handle' afterwards.
  if (type != kHandle && type != kUInt32)
    Warning(MsgInitArgumentType.Format(first->GetName(), type), Child(stored, first->GetName()));
  SetAttribute(first, AttrType, kHandle);
}

// ReInit and Done take no argument at all.
static void DropArguments(VEnvironment* environment, VEntity* method, VEntity* stored, const VString& message) {
  // Starts from the beginning each time, because the argument found is deleted in the loop. It
  // ends once none is left, and does nothing for a method without arguments.
  while (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr)) {
    environment->Warning(message.Format(argument->GetName()), Child(stored, argument->GetName()));
    delete argument;
  }
}

// A null result means that the definition has no Done of its own or that cls lacks it, and then
// there are no arguments to drop. Arguments are deleted from the resolved method, while the
// warnings point at the stored one.
void VEnvironment::VerifyUserDone(VEntity* cls, VEntity* definition) {
  VEntity* stored = nullptr;
  if (VEntity* method = VerifyUserMethod(
          this, cls, definition, {AttrUserDestructor, MsgDoneReserved, MsgDoneReturnType, MsgDoneArguments}, &stored))
    DropArguments(this, method, stored, MsgDoneArguments);
}

// Unlike Init, which is given an argument when it has none, a re-constructor ends up without one.
void VEnvironment::VerifyUserReInit(VEntity* cls, VEntity* definition) {
  VEntity* stored = nullptr;
  if (VEntity* method = VerifyUserMethod(this, cls, definition,
                                         {AttrUserReConstructor, MsgReInitReserved, MsgReInitReturnType,
                                          MsgReInitArguments},
                                         &stored))
    DropArguments(this, method, stored, MsgReInitArguments);
}
