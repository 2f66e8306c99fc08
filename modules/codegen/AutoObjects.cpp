// Auto objects: global objects of a class declared by a unit, with their
// initialisation function and the table of their variants per style.
#include "CTypes.h"
#include "ClassEmission.h"
#include "build/VSyntaxTreeTag.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

VString Attr(const VEntity* entity, const VString& name) { return VAttribute::Attribute(entity, name, VString()); }

// The cast to VTag gives the owner's name, which becomes the unit prefix. An object whose owner is
// null or no tag gets an empty prefix.
VString UnitOf(VEntity* entity) {
  auto* owner = dynamic_cast<VTag*>(entity->GetOwner());
  return owner ? owner->GetName() : VString();
}

}  // namespace

// Puts the declaration into the unit's header and the definition, the initialiser and the variants
// table into its source file, in that order. Metrics are added between InitCodeMetric() and
// DoneCodeMetric(), so new output has to be counted before the latter.
KV_EXPORT int KvEmitAutoObject(VBuilder* builder, VEntity* object, VEmitter*, void*) {
  const VString unit = UnitOf(object);
  const VString name = unit + object->GetName();
  const VString classPath = Attr(object, AttrClass).Trim();
  const VString cls = CNameOfPath(classPath);
  const VString origin = Attr(object, AttrVariantOf).Trim();
  VEmitter* header = builder->GetIncEmitter(unit + u".h");
  VEmitter* source = builder->GetSrcEmitter(unit + builder->GetSrcFilesExtension());
  VGenerator* h = header->GetSection(VEmitter::secBody);
  VGenerator* c = source->GetSection(VEmitter::secBody);
  builder->InitCodeMetric(object->GetPath(), u"Autoobject");
  builder->AddCodeMetric(4, 4);

  VString description = Attr(object, AttrDescription);
  if (description.Length() == 0) description = VString(u"User defined auto object: '%0'").Format(object->GetPath());
  for (VGenerator* out : {h, c}) {
    out->SoftNewLine(1);
    CommentBlock(out, description);
  }
  h->Put(VString(u"KV_DECLARE_AUTOOBJECT( %0, %1 )\n").Format(name, cls));
  c->Put(VString(u"KV_DEFINE_AUTOOBJECT( %0, %1 )\n").Format(name, cls));

  c->SoftNewLine(1);
  CommentBlock(c, VString(u"Initializer for the auto object '%0'").Format(object->GetPath()));
  c->Put(VString(u"void %0__Init( %1 _this )\n").Format(name, cls));
  c->Put(u"{\n");
  c->Indent(2);
  XTemporaries temporaries(builder, c, 1);
  builder->AddCodeMetric(4, 0);
  VSyntaxTreeTag* code = VSyntaxTreeTag::Of(object->Find(AttrClassConstructor));
  // An attribute without a tree counts as no code at all, so the comment and the translation below
  // never meet a null tree.
  if (code && !code->GetTree()) code = nullptr;
  // A variant first runs the initialiser of its origin on the same _this, so that its own code can
  // override what the origin set. The origin Unit::Button gives the call UnitButton__Init( _this
  // ).
  if (origin.Length()) {
    c->Put(VString(u"/* First execute the init code for the origin of this variant */\n%0__Init( _this );\n")
               .Format(CNameOfPath(origin)));
    builder->AddCodeMetric(12, 0);
    if (code) {
      c->NewLine();
      c->Put(u"/* Then perform the initialization of this variant */\n");
    }
    source->AddImport(VPath(origin));
  }
  c->SoftNewLine(0);
  if (code) {
    VEntity* classEntity = builder->GetEntity(VPath(classPath));
    TranslateMethodBody(builder, source, c, classEntity, code->GetTree(), unit, temporaries.List());
  } else if (origin.Length() == 0) {
    c->Put(u"KV_UNUSED_ARG( _this );\n");
  }
  // Must follow the translation, because the body fills the list of temporaries that is declared
  // here.
  temporaries.Declare();
  c->Indent(-2);
  c->Put(u"}\n");

  builder->AddCodeMetric(12, 8);
  c->SoftNewLine(1);
  CommentBlock(c, VString(u"Table with links to derived variants of the auto object : '%0'").Format(object->GetPath()));
  c->Put(VString(u"KV_DEFINE_AUTOOBJECT_VARIANTS( %0 )\n").Format(name));
  const int undo = c->Indent(2);
  // One is added to the number of variant lines, so a table without variants still counts as one
  // entry, 8 and 4 in the metric.
  const int entries = EmitVariantLines(builder, source, c, object, u"KV_AUTOOBJECT_VARIANT( %0, %1 ),\n",
                                       u"KV_STATIC_AUTOOBJECT_VARIANT( %1 ),\n") + 1;
  c->Indent(undo);
  c->Put(VString(u"KV_END_OF_AUTOOBJECT_VARIANTS( %0 )\n").Format(name));
  builder->AddCodeMetric(8 * entries, 4 * entries);

  // The header gets only a forward for the class, while the source file imports it in full.
  if (classPath.Length()) {
    header->AddForward(VPath(classPath));
    source->AddImport(VPath(classPath));
  }
  builder->DoneCodeMetric();
  return 1;
}

// The import names the unit, not the object, because the object is declared in the header of its
// unit.
KV_EXPORT int KvEmitImportAutoObject(VBuilder*, VEntity* object, VEmitter* emitter, void*) {
  emitter->AddImport(VPath(UnitOf(object)));
  return 1;
}

KV_EXPORT int KvEmitForwardAutoObject(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }
