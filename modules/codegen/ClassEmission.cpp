// The class and class variant entries: the class header, the class's share
// of the unit source and the dependencies between the files.
#include "CTypes.h"
#include "ClassEmission.h"
#include "MemberMarks.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

VString Attr(const VEntity* entity, const VString& name) { return VAttribute::Attribute(entity, name, VString()); }

VString UnitOf(VEntity* entity) {
  VTag* owner = entity->GetOwner();
  return owner ? owner->GetName() : VString();
}

// EmitEntity creates the header under this name and KvEmitImportClass includes it, so both must go
// through here. Class Timer of unit Core gives _CoreTimer.h.
VString HeaderName(VEntity* entity) { return VString(u"_%0%1.h").Format(UnitOf(entity), entity->GetName()); }

void ForwardMethodTypes(VEmitter* header, VEntity* method) {
  ForwardPath(header, Attr(method, AttrReturnType));
  for (VEntity* argument = VEntity::FindNext(method, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(method, IdARGU, argument))
    ForwardPath(header, Attr(argument, AttrType));
}

// The types the header declares and the classes it embeds; a native method
// names its types in the unit source, where its code is written by hand.
void RecordMemberDependencies(VEmitter* header, VEmitter* source, VEntity* entity) {
  // Embedded objects are stored by value, so C needs their complete structure and the header
  // imports the class. Field and method types go through ForwardPath instead.
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member)) {
    switch (member->GetEntityID()) {
      case IdVARI:
      case IdARRA:
      case IdPROP: ForwardPath(header, Attr(member, AttrType)); break;
      case IdOBJE: ImportPath(header, Attr(member, AttrClass)); break;
      default:
        if (MemberMarks::IsMethod(member)) ForwardMethodTypes(header, member);
        break;
    }
  }
  // A second pass for the source: methods whose native attribute is true get imports for their
  // return and argument types.
  for (VEntity* member = VEntity::FindNext(entity, 0, nullptr); member; member = VEntity::FindNext(entity, 0, member)) {
    if (!MemberMarks::IsMethod(member) || Attr(member, AttrNative) != u"true") continue;
    ImportPath(source, Attr(member, AttrReturnType));
    for (VEntity* argument = VEntity::FindNext(member, IdARGU, nullptr); argument;
         argument = VEntity::FindNext(member, IdARGU, argument))
      ImportPath(source, Attr(argument, AttrType));
  }
}

// Writes one class or variant into its own header and the source of its unit, and has the unit
// header include it. The order of the calls sets the order of the generated text. Returns 0 when a
// header template is empty, otherwise 1.
int EmitEntity(VBuilder* builder, VEntity* entity, int variant) {
  const VString unit = UnitOf(entity);
  const VString name = entity->GetName();
  VEmitter* unitHeader = builder->GetIncEmitter(unit + u".h");
  VEmitter* header = builder->GetIncEmitter(HeaderName(entity));
  VEmitter* source = builder->GetSrcEmitter(unit + builder->GetSrcFilesExtension());
  builder->InitCodeMetric(entity->GetPath(), u"Class");
  // Has to be set before the layout functions run, as they drop member descriptions while it is 0.
  ScribantVerbose = builder->GetVerbose();

  VGenerator* imports = header->GetSection(VEmitter::secImports);
  imports->Put(PrologText(builder));
  imports->SoftNewLine(1);
  header->GetSection(VEmitter::secForwards)->SoftNewLine(1);

  const VString head = builder->GetTemplate(ScribantHeadTemplate);
  const VString foot = builder->GetTemplate(ScribantFootTemplate);
  if (head.Length() == 0 || foot.Length() == 0) return 0;
  EmitHeaderFrame(header, VString(u"_%0%1_H").Format(unit, name), head, foot);

  VGenerator* body = header->GetSection(VEmitter::secBody);
  VString comment = Attr(entity, AttrDescription);
  if (comment.Length() == 0)
    comment = VString(variant ? u"Deklaration of class variant : '%0::%1'" : u"Deklaration of class : '%0::%1'")
                  .Format(unit, name);
  body->SoftNewLine(1);
  body->NewLine();
  CommentBlock(body, comment);
  // The class table functions take this section directly, while the constructor functions fetch
  // the same one from source. Both append to it, so the class table lands behind the constructors.
  VGenerator* code = source->GetSection(VEmitter::secBody);
  if (variant) {
    EmitVariantFields(builder, body, entity);
    EmitVariantMethodsTable(builder, body, entity);
    EmitMethodPrototypes(builder, body, entity);
    EmitVariantInit(builder, source, entity);
    EmitVariantReInit(builder, source, entity);
    EmitVariantDone(builder, source, entity);
    EmitMethodFunctions(builder, source, entity);
    EmitVariantsTable(builder, source, entity);
    EmitVariantClassTable(builder, code, entity);
  } else {
    EmitClassFields(builder, body, entity);
    EmitMethodsTable(builder, body, entity);
    // The same mark adds the variant pointer in EmitClassFields and the attach and detach calls in
    // the constructors, so these places have to agree.
    if (MemberMarks::Has(entity, MemberMarks::kHasVariants)) EmitDispatcherTable(builder, body, entity);
    EmitMethodPrototypes(builder, body, entity);
    EmitClassInit(builder, source, entity);
    EmitClassReInit(builder, source, entity);
    EmitClassDone(builder, source, entity);
    EmitMethodFunctions(builder, source, entity);
    EmitVariantsTable(builder, source, entity);
    EmitClassTable(builder, code, entity);
  }

  RecordMemberDependencies(header, source, entity);
  // The structure and tables are built on the super class's types, so its header is needed. For a
  // variant based directly on its origin this imports the origin class.
  if (VEntity* super = builder->FindSuper(entity)) header->AddImport(super->GetPath());
  if (!variant) header->AddForward(entity->GetPath());
  source->AddImport(entity->GetPath());
  // Lets one include of the unit header reach the unit's classes and variants.
  unitHeader->AddImport(entity->GetPath());
  builder->DoneCodeMetric();
  return 1;
}

}  // namespace

KV_EXPORT int KvEmitClass(VBuilder* builder, VEntity* cls, VEmitter*, void*) { return EmitEntity(builder, cls, 0); }

KV_EXPORT int KvEmitVariant(VBuilder* builder, VEntity* variant, VEmitter*, void*) {
  return EmitEntity(builder, variant, 1);
}

// The #ifndef keeps the declaration from being repeated when several headers forward the same
// class. The guard _CoreTimer_ differs from the header's own _CoreTimer_H, so a forward
// declaration does not block the full header.
KV_EXPORT int KvEmitForwardClass(VBuilder*, VEntity* cls, VEmitter* emitter, void*) {
  VGenerator* out = emitter->GetSection(VEmitter::secForwards);
  out->SoftNewLine(1);
  out->Put(VString(u"/* Forward declaration of the class %0::%1 */\n#ifndef _%0%1_\n  KV_DECLARE_CLASS( %0%1 )\n"
                   u"#define _%0%1_\n#endif\n")
               .Format(UnitOf(cls), cls->GetName()));
  out->SoftNewLine(1);
  return 1;
}

// A variant is never named by a declaration of another file.
KV_EXPORT int KvEmitForwardVariant(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }

KV_EXPORT int KvEmitImportClass(VBuilder* builder, VEntity* cls, VEmitter* emitter, void*) {
  // The included name carries the output prefix as the written header does.
  emitter->GetSection(VEmitter::secImports)
      ->Put(VString(u"#include \"%0\"\n").Format(builder->GetEmitterFile(HeaderName(cls)).GetShortPath()));
  return 1;
}

// Variant headers are named by the same rule as class headers, so the same include line serves.
KV_EXPORT int KvEmitImportVariant(VBuilder* builder, VEntity* variant, VEmitter* emitter, void* context) {
  return KvEmitImportClass(builder, variant, emitter, context);
}
