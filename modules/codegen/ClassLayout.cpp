// The instance layout of a class or class variant, its VMT declaration and
// the class table with the garbage collector's field markers.
#include <vector>

#include "CTypes.h"
#include "ClassEmission.h"
#include "ImplementationNames.h"
#include "MemberMarks.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

using MemberMarks::IsInherited;
using MemberMarks::IsMethod;

constexpr int kTypeColumn = 32;
// A cyclic chain of a broken tree ends here.
constexpr int kMaxChain = 4096;

VString Attr(const VEntity* entity, const VString& name) { return VAttribute::Attribute(entity, name, VString()); }

VEntity* OwnerOf(VEntity* member) { return member ? dynamic_cast<VEntity*>(member->GetOwner()) : nullptr; }

bool IsField(const VEntity* member) {
  const int id = member->GetEntityID();
  return id == IdVARI || id == IdARRA || id == IdPROP;
}

// These three get no VMT slot; the generated constructors call them directly by their C names.
bool IsReserved(const VString& name) { return name == u"Init" || name == u"ReInit" || name == u"Done"; }

// A member that introduces a VMT slot of its own.
bool HasVmtSlot(const VEntity* member) {
  // Decides what takes a slot for the declarations, the table entries and VmtSlotIndex alike, so a
  // change here moves all three together.
  return IsMethod(member) && !IsInherited(member) && MemberMarks::Has(member, MemberMarks::kVirtual) &&
         !IsReserved(member->GetName());
}

void Description(VGenerator* out, const VEntity* member) {
  const VString description = Attr(member, AttrDescription);
  if (description.Length() == 0 || !ScribantVerbose) return;
  out->SoftNewLine(1);
  CommentBlock(out, description);
}

void TableComment(VGenerator* out, VEntity* entity) {
  out->SoftNewLine(1);
  CommentBlock(out, VString(entity->GetEntityID() == IdVCLA ? u"Virtual Method Table (VMT) for the class variant : '%0'"
                                                            : u"Virtual Method Table (VMT) for the class : '%0'")
                        .Format(entity->GetPath()));
}

// Each virtual method once, at the place of its first definition: the chain
// from the root class down, for a variant from the variant based directly
// on its origin class down.
template <class Write>
void WalkVmt(VBuilder* builder, VEntity* entity, int depth, Write write) {
  // The recursion comes before the own members, so slots of the super classes keep their positions
  // and new ones are appended. For a variant it stops below the origin class, whose switch methods
  // have separate dispatch slots.
  if (depth > kMaxChain) return;
  VEntity* super = builder->FindSuper(entity);
  if (super && super != builder->FindOrigin(entity)) WalkVmt(builder, super, depth + 1, write);
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member))
    if (HasVmtSlot(member)) write(member);
}

VString TypeOfField(VBuilder* builder, VEntity* member) {
  return CTypeOf(builder, Attr(member, member->GetEntityID() == IdOBJE ? AttrClass : AttrType));
}

// A field whose type holds an object: "object" or a class path.
bool IsObjectPointer(VBuilder* builder, const VString& type) {
  if (type == u"object") return true;
  // A missing colon gives -1 and a leading one 0; such names are sorted out without a lookup.
  if (type.Find(u':') <= 0) return false;
  VEntity* entity = builder->GetEntity(VPath(type));
  // Other kinds of entities can have a path as well, so the path alone does not make the field an
  // object pointer.
  return entity && entity->GetEntityID() == IdCLAS;
}

}  // namespace

// Stays 0, which suppresses member descriptions, until EmitEntity sets it.
int ScribantVerbose = 0;

VString SuperVariantCName(VBuilder* builder, VEntity* variant) {
  VEntity* super = builder->FindSuper(variant);
  return super && super != builder->FindOrigin(variant) ? EntityCName(super) : VString(u"XObject");
}

void EmitClassFields(VBuilder* builder, VGenerator* out, VEntity* cls) {
  out->Put(VString(u"KV_DEFINE_FIELDS( %0, %1 )\n").Format(EntityCName(cls), EntityCName(builder->FindSuper(cls))));
  out->SoftNewLine(0);
  // Indent returns the amount that restores the previous indentation, hence the later call with
  // undo.
  const int undo = out->Indent(2);
  // The variant pointer comes first among the class's own fields.
  if (MemberMarks::Has(cls, MemberMarks::kHasVariants)) out->Put(u"KV_VTHISPTR()\n");
  EmitFieldLines(builder, out, cls);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_FIELDS( %0 )\n").Format(EntityCName(cls)));
}

void EmitVariantFields(VBuilder* builder, VGenerator* out, VEntity* variant) {
  out->Put(VString(u"KV_DEFINE_VFIELDS( %0, %1, %2 )\n")
               .Format(EntityCName(variant), SuperVariantCName(builder, variant),
                       EntityCName(builder->FindOrigin(variant))));
  out->SoftNewLine(0);
  const int undo = out->Indent(2);
  EmitFieldLines(builder, out, variant);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_VFIELDS( %0 )\n").Format(EntityCName(variant)));
}

// Keeps the tree order of the members, which becomes the order of the fields in the C structure.
// EmitFieldMarkers relies on the same order when it names the first field of a group.
void EmitFieldLines(VBuilder* builder, VGenerator* out, VEntity* entity) {
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member))
    if ((IsField(member) || member->GetEntityID() == IdOBJE) && !IsInherited(member))
      EmitFieldLine(builder, out, member);
}

void EmitFieldLine(VBuilder* builder, VGenerator* out, VEntity* member) {
  Description(out, member);
  const VString type = TypeOfField(builder, member);
  switch (member->GetEntityID()) {
    case IdVARI:
      out->Put(VString(u"KV_VARIABLE( %0, ").Format(member->GetName()));
      out->Tabulator(kTypeColumn);
      out->Put(VString(u"%0 )").Format(type));
      break;
    case IdPROP:
      out->Put(VString(u"KV_PROPERTY( %0, ").Format(member->GetName()));
      out->Tabulator(kTypeColumn);
      out->Put(VString(u"%0 )").Format(type));
      break;
    case IdARRA:
      out->Put(VString(u"KV_ARRAY   ( %0, ").Format(member->GetName()));
      out->Tabulator(kTypeColumn);
      out->Put(VString(u"%0, %1)").Format(type, DimensionsText(Attr(member, AttrDimension))));
      break;
    // Embedded objects end up here, the one remaining kind that EmitFieldLines lets through.
    default:
      out->Put(VString(u"KV_OBJECT  ( %0, ").Format(member->GetName()));
      out->Tabulator(kTypeColumn);
      out->Put(VString(u"%0 )").Format(type));
      break;
  }
  out->NewLine();
}

void EmitMethodsTable(VBuilder* builder, VGenerator* out, VEntity* cls) {
  TableComment(out, cls);
  out->Put(VString(u"KV_DEFINE_METHODS( %0, %1 )\n").Format(EntityCName(cls), EntityCName(builder->FindSuper(cls))));
  out->SoftNewLine(0);
  const int undo = out->Indent(2);
  EmitVmtDeclarations(builder, out, cls, cls);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_METHODS( %0 )\n").Format(EntityCName(cls)));
}

void EmitVariantMethodsTable(VBuilder* builder, VGenerator* out, VEntity* variant) {
  TableComment(out, variant);
  out->Put(VString(u"KV_DEFINE_VMETHODS( %0, %1, %2 )\n")
               .Format(EntityCName(variant), SuperVariantCName(builder, variant),
                       EntityCName(builder->FindOrigin(variant))));
  out->SoftNewLine(0);
  const int undo = out->Indent(2);
  // Dispatch slots precede the virtual methods here, in EmitVariantClassTable and in the count of
  // VmtSlotIndex. Changing one place alone would shift the entries against the declared methods.
  EmitDispatchDeclarations(builder, out, variant);
  EmitVmtDeclarations(builder, out, variant, variant);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_VMETHODS( %0 )\n").Format(EntityCName(variant)));
}

// The walk starts at entity while target stays fixed along the whole chain, so a slot introduced
// by a super class is declared with the implementation that target sees.
void EmitVmtDeclarations(VBuilder* builder, VGenerator* out, VEntity* target, VEntity* entity) {
  WalkVmt(builder, entity, 0, [&](VEntity* member) { EmitVmtDeclaration(builder, out, target, member); });
}

void EmitVmtDeclaration(VBuilder* builder, VGenerator* out, VEntity* target, VEntity* member) {
  const VString name = member->GetName();
  VEntity* last = builder->FindLast(target, name);
  VEntity* owner = OwnerOf(last);
  // A stub stands for the implementation above the class that holds it.
  if (MemberMarks::Has(last, MemberMarks::kSwitchStub) && target->GetEntityID() == IdVCLA) {
    last = builder->FindLast(builder->FindSuper(owner), name);
    owner = OwnerOf(last);
  }
  // If no implementation is found, the introducing member supplies the signature and owner remains
  // null, which makes EmitParameters write void* _this.
  if (!last) last = member;
  // Methods of a variant run on the instance of the origin class, so _this gets that class's type.
  if (owner && owner->GetEntityID() == IdVCLA) owner = builder->FindOrigin(owner);
  Description(out, last);
  out->Put(VString(u"KV_METHOD( %0, ").Format(last->GetName()));
  out->Tabulator(kTypeColumn);
  out->Put(VString(u"%0 )( ").Format(CTypeOf(builder, Attr(last, AttrReturnType))));
  const int undo = out->Indent(2);
  EmitParameters(builder, out, last, owner);
  out->Indent(undo);
  out->Put(u" )\n");
}

void EmitParameters(VBuilder* builder, VGenerator* out, VEntity* member, VEntity* cls) {
  out->Put(cls ? VString(u"%0 _this").Format(EntityCName(cls)) : VString(u"void* _this"));
  for (VEntity* argument = VEntity::FindNext(member, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(member, IdARGU, argument)) {
    out->Put(u", ");
    out->Put(VString(u"%0 %1").Format(CTypeOf(builder, Attr(argument, AttrType)), argument->GetName()), VString());
  }
}

void EmitClassTable(VBuilder* builder, VGenerator* out, VEntity* cls) {
  const VString path = cls->GetPath();
  // The path is written into the table as a string, so its length plus one is added: Core::Timer
  // has 11 characters and gives 64 + 11 + 1 = 76.
  builder->AddCodeMetric(64 + path.Length() + 1, 24);
  TableComment(out, cls);
  out->Put(VString(u"KV_DEFINE_CLASS( %0, %1, ").Format(EntityCName(cls), EntityCName(builder->FindSuper(cls))));
  // Wrapped markers line up behind the opening parenthesis.
  int undo = out->Indent(17);
  EmitFieldMarkers(builder, out, cls);
  out->Put(VString(u"\"%0\" )\n").Format(path), VString());
  out->Indent(undo);
  out->SoftNewLine(0);
  undo = out->Indent(2);
  EmitVmtEntries(builder, out, cls, cls);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_CLASS( %0 )\n").Format(EntityCName(cls)));
}

void EmitVariantClassTable(VBuilder* builder, VGenerator* out, VEntity* variant) {
  const VString path = variant->GetPath();
  builder->AddCodeMetric(60 + path.Length() + 1, 24);
  TableComment(out, variant);
  out->Put(VString(u"KV_DEFINE_VCLASS( %0, %1, %2, ")
               .Format(EntityCName(variant), SuperVariantCName(builder, variant),
                       EntityCName(builder->FindOrigin(variant))));
  // One more than for a class, because the macro name KV_DEFINE_VCLASS is one letter longer.
  int undo = out->Indent(18);
  EmitFieldMarkers(builder, out, variant);
  out->Put(VString(u"\"%0\" )\n").Format(path), VString());
  out->Indent(undo);
  out->SoftNewLine(0);
  undo = out->Indent(2);
  EmitDispatchEntries(builder, out, variant);
  EmitVmtEntries(builder, out, variant, variant);
  out->Indent(undo);
  out->Put(VString(u"KV_END_OF_VCLASS( %0 )\n").Format(EntityCName(variant)));
}

// Finds the fields at which the object pointers, slots, references, embedded objects, strings and
// remaining fields start, and writes the six names into the class table. The scan expects pointers
// first, then embedded objects, strings and the rest, so it depends on the members being sorted
// that way. A pointer placed after a string is treated as part of the rest.
void EmitFieldMarkers(VBuilder* builder, VGenerator* out, VEntity* entity) {
  std::vector<VEntity*> members;
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member))
    if (!IsInherited(member)) members.push_back(member);
  VEntity *objects = nullptr, *slots = nullptr, *references = nullptr, *embedded = nullptr, *strings = nullptr,
          *others = nullptr;
  size_t i = 0;
  // The leading pointer groups, up to the first member of another kind.
  for (; i < members.size(); ++i) {
    VEntity* member = members[i];
    if (member->GetEntityID() == IdOBJE) break;
    // Methods and other members that are no fields do not end the leading groups.
    if (!IsField(member)) continue;
    const VString type = Attr(member, AttrType);
    VEntity** group = type == u"slot"                    ? &slots
                      : type[0] == u'^'                  ? &references
                      : IsObjectPointer(builder, type)   ? &objects
                                                         : nullptr;
    if (!group) break;
    // The three pointer kinds may be mixed in this stretch; each remembers just its first field.
    if (!*group) *group = member;
  }
  if (i < members.size() && members[i]->GetEntityID() == IdOBJE) {
    embedded = members[i];
    while (i < members.size() && members[i]->GetEntityID() == IdOBJE) ++i;
  }
  for (; i < members.size(); ++i) {
    VEntity* member = members[i];
    if (!IsField(member)) continue;
    // The first field of another type ends the scan, as everything behind it belongs to the rest.
    if (Attr(member, AttrType) != u"string") {
      others = member;
      break;
    }
    if (!strings) strings = member;
  }
  // An empty group repeats the next group's first field.
  if (!objects && !slots && !references && !embedded && !strings) others = nullptr;
  // Worked out from the back, so that a group can borrow from the one behind it. An object pointer
  // Owner, an embedded Timer, a string Caption and a number Count give Owner, Timer, Timer, Timer,
  // Caption, Count. With numbers alone all six become _None, since others was cleared above.
  VEntity* const stringMarker = strings ? strings : others;
  VEntity* const embeddedMarker = embedded ? embedded : stringMarker;
  VEntity* const referenceMarker = references ? references : embeddedMarker;
  VEntity* const slotMarker = slots ? slots : referenceMarker;
  VEntity* const objectMarker = objects ? objects : slotMarker;
  for (VEntity* marker : {objectMarker, slotMarker, referenceMarker, embeddedMarker, stringMarker, others})
    out->Put(marker ? VString(u"%0, ").Format(marker->GetName()) : VString(u"_None, "), VString());
}

void EmitVmtEntries(VBuilder* builder, VGenerator* out, VEntity* target, VEntity* entity) {
  // Uses the same walk as EmitVmtDeclarations, so the entries match the declared methods position
  // by position.
  WalkVmt(builder, entity, 0, [&](VEntity* member) { EmitVmtEntry(builder, out, target, member->GetName()); });
}

void EmitVmtEntry(VBuilder* builder, VGenerator* out, VEntity* target, const VString& method) {
  // The name is resolved for target and not for the class that introduced the slot, so an override
  // can fill an inherited position.
  out->Put(VString(u"%0,\n").Format(MethodCName(builder, target, method, 0)));
  builder->AddCodeMetric(4, 4);
}

int DispatchSlotIndex(VEntity* cls, VEntity* member) {
  int index = 0;
  // Counting stops at member; a null or absent one is never met, so the total comes out. With the
  // switch methods Draw, Init and Move, the index of Move is 1, because Init is reserved.
  for (VEntity* child = VEntity::FindNext(cls, 0, nullptr); child && child != member;
       child = VEntity::FindNext(cls, 0, child))
    if (IsMethod(child) && MemberMarks::Has(child, MemberMarks::kSwitchMethod) && !IsReserved(child->GetName()))
      ++index;
  return index;
}

int VmtSlotIndex(VBuilder* builder, VEntity* entity, VEntity* member) {
  int index = 0;
  int depth = 0;
  // The own slots of each class of the chain, up to the variant based
  // directly on its origin, whose VMT starts with the switch methods.
  for (VEntity* level = entity; level && depth <= kMaxChain; ++depth, member = nullptr) {
    // member limits the count on the first level only and is null for the levels above, whose
    // slots all lie before it. Two own slots ahead of the member and three in the super classes
    // give index 5.
    for (VEntity* child = VEntity::FindNext(level, 0, nullptr); child && child != member;
         child = VEntity::FindNext(level, 0, child))
      if (HasVmtSlot(child)) ++index;
    VEntity* const super = builder->FindSuper(level);
    // Passing null counts all switch methods of the origin. Its ordinary virtual slots are not
    // part of a variant's VMT, so the walk ends here.
    if (super && super == builder->FindOrigin(level)) return index + DispatchSlotIndex(super, nullptr);
    level = super;
  }
  return index;
}
