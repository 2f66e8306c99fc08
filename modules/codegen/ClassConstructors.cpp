// The initializer, re-initializer and finalizer of a class or class variant.
#include "CTypes.h"
#include "ClassEmission.h"
#include "MemberMarks.h"
#include "build/VSyntaxTreeTag.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

namespace {

const VString kInitTitle(u"Initializer for the class '%0'");
const VString kReInitTitle(u"Re-Initializer for the class '%0'");
const VString kDoneTitle(u"Finalizer method for the class '%0'");
const VString kVariantInitTitle(u"Initializer for the class variant '%0'");
const VString kVariantReInitTitle(u"Re-Initializer for the class variant '%0'");
const VString kVariantDoneTitle(u"Finalizer method for the class variant '%0'");
// Variant functions receive the instance of the origin class, so the variant's own fields are
// reached through this cast pointer. One name fills both places: register CoreWide _vthis =
// (CoreWide)_this->_vthis. Text that mentions _vthis, such as kVariantGct, has to come after it in
// the generated function.
const VString kVthisLocal(u"register %0 _vthis = (%0)_this->_vthis;\n");
const VString kUnusedComment(u"/* Dummy expressions to avoid the 'C' warning 'unused argument'. */\n");
const VString kVariantGct(
    u"/* Allow the Immediate Garbage Collection to evalute the members of this class variant. */\n"
    u"_vthis->_GCT = KV_VCLASS_GCT( %0 );\n");
const VString kUserInit(u"/* Call the user defined constructor */\n%0_Init( _this, aArg );\n");
const VString kUserReInit(u"/* Call the user defined re-constructor of the class */\n%0_ReInit( _this );\n");
const VString kUserDone(u"/* Call the user defined destructor of the class */\n%0_Done( _this );\n");
const VString kFinalize(u"/* Finalize this class */\n");

// The user's Init, ReInit or Done counts only as a method.
VEntity* UserMethod(VEntity* entity, const VString& name) {
  auto* method = dynamic_cast<VEntity*>(entity->Find(name));
  return method && method->GetEntityID() == IdMETH ? method : nullptr;
}

// FindSuper yields the origin class itself for a variant based directly on it, so that case counts
// as having no super variant.
bool HasSuperVariant(VBuilder* builder, VEntity* variant) {
  VEntity* super = builder->FindSuper(variant);
  return super && super != builder->FindOrigin(variant);
}

VString OriginCName(VBuilder* builder, VEntity* variant) { return EntityCName(builder->FindOrigin(variant)); }

// Comment, head and opening brace; the caller closes with Close.
VGenerator* Open(VEmitter* source, const VString& title, const VString& path, const VString& head) {
  VGenerator* out = source->GetSection(VEmitter::secBody);
  out->SoftNewLine(1);
  CommentBlock(out, title.Format(path));
  out->Put(head);
  out->Put(u"{\n");
  out->Indent(2);
  return out;
}

void Close(VGenerator* out) {
  out->Indent(-2);
  out->Put(u"}\n");
}

void Break(VGenerator* out) { out->SoftNewLine(1); }

// Writes one line per embedded object that the entity declares itself; inherited ones are left to
// the super class's function. %0 is the C name of the object's class and %1 the object's name, so
// an object Timer of a class named CoreTimer in C gives CoreTimer__ReInit( &_this->Timer ); for a
// class.
void EmitObjects(VGenerator* out, VEntity* entity, const VString& comment, const VString& classLine,
                 const VString& variantLine) {
  // Embedded objects of a variant lie in the variant's structure, hence a line that goes through
  // _vthis.
  const VString& line = entity->GetEntityID() == IdVCLA ? variantLine : classLine;
  int first = 1;
  for (VEntity* object = VEntity::FindNext(entity, IdOBJE, nullptr); object;
       object = VEntity::FindNext(entity, IdOBJE, object)) {
    if (MemberMarks::IsInherited(object)) continue;
    // The comment waits for the first own object, so an entity without any leaves no trace in the
    // output.
    if (first) {
      Break(out);
      out->Put(comment);
      first = 0;
    }
    out->Put(line.Format(CNameOfPath(VAttribute::Attribute(object, AttrClass, VString())), object->GetName()));
  }
}

// Translates the verified tree stored under the given name straight into the function being
// written. Without a tree nothing is put out, not even the comment. Temporaries go to the caller's
// list, since they have to be declared at the top of that function.
void EmitSynthesized(VBuilder* builder, VEmitter* source, VEntity* entity, const VString& name,
                     const VString& comment, VStringList* temporaries) {
  VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(entity->Find(name));
  if (!verified || !verified->GetTree()) return;
  VGenerator* out = source->GetSection(VEmitter::secBody);
  Break(out);
  out->Put(comment);
  out->SoftNewLine(0);
  auto* unit = dynamic_cast<VTag*>(entity->GetOwner());
  TranslateMethodBody(builder, source, out, entity, verified->GetTree(), unit ? unit->GetName() : VString(),
                      temporaries);
}

}  // namespace

// Applies the same filter as EmitObjects, so that EmitVariantReInit can tell beforehand whether
// object lines using _vthis will follow. The two must change together.
int HasOwnObjects(VEntity* entity) {
  for (VEntity* object = VEntity::FindNext(entity, IdOBJE, nullptr); object;
       object = VEntity::FindNext(entity, IdOBJE, object))
    if (!MemberMarks::IsInherited(object)) return 1;
  return 0;
}

int UsesVariantMembers(VTag* method) {
  VSyntaxTreeTag* verified = VSyntaxTreeTag::Of(method);
  return verified && TreeUsesVariantMembers(verified->GetTree()) ? 1 : 0;
}

// Both forms pass the object itself as the link, even for a variant, and 0 instead of handing on
// aArg.
void EmitObjectsInit(VGenerator* out, VEntity* entity) {
  EmitObjects(out, entity, u"/* ... then construct all embedded objects */\n",
              u"%0__Init( &_this->%1, &_this->_XObject, 0 );\n", u"%0__Init( &_vthis->%1, &_this->_XObject, 0 );\n");
}

void EmitObjectsReInit(VGenerator* out, VEntity* entity) {
  EmitObjects(out, entity, u"/* ... then re-construct all embedded objects */\n", u"%0__ReInit( &_this->%1 );\n",
              u"%0__ReInit( &_vthis->%1 );\n");
}

void EmitObjectsDone(VGenerator* out, VEntity* entity) {
  EmitObjects(out, entity, u"/* Finalize all embedded objects */\n", u"%0__Done( &_this->%1 );\n",
              u"%0__Done( &_vthis->%1 );\n");
}

void EmitClassConstructorCode(VBuilder* builder, VEmitter* source, VEntity* entity, VStringList* temporaries) {
  EmitSynthesized(builder, source, entity, AttrClassConstructor,
                  u"/* ... and initialize objects, variables, properties, etc. */\n", temporaries);
}

void EmitClassReConstructorCode(VBuilder* builder, VEmitter* source, VEntity* entity, VStringList* temporaries) {
  EmitSynthesized(builder, source, entity, AttrClassReConstructor,
                  u"/* ... and re-initialize objects, variables, properties, etc. */\n", temporaries);
}

// Generates Init in the order super class, own embedded objects, VMT pointer, synthesized
// assignments, user's Init, variant. Later stages may rely on the earlier ones being complete.
void EmitClassInit(VBuilder* builder, VEmitter* source, VEntity* cls) {
  const VString c = EntityCName(cls);
  const VString s = EntityCName(builder->FindSuper(cls));
  VGenerator* out = Open(source, kInitTitle, cls->GetPath(),
                         VString(u"void %0__Init( %0 _this, XObject aLink, XHandle aArg )\n").Format(c));
  // Marks the place for declarations right behind the opening brace. Which temporaries exist is
  // known only after EmitClassConstructorCode has run, so they are written back to this place when
  // the object is destroyed.
  XTemporaries temporaries(builder, out, 1);
  out->Put(VString(u"/* At first initialize the super class ... */\n%0__Init( &_this->_Super, aLink, aArg );\n\n"
                   u"/* Allow the Immediate Garbage Collection to evalute the members of this class. */\n"
                   u"_this->_GCT = KV_CLASS_GCT( %1 );\n")
               .Format(s, c));
  builder->AddCodeMetric(40, 0);
  EmitObjectsInit(out, cls);
  Break(out);
  // A generated super class Init stores its own table and _GCT, so both are set after that call.
  // Setting the VMT before the synthesized code and the user's Init lets virtual calls made there
  // reach this class's methods.
  out->Put(VString(u"/* Setup the VMT pointer */\n_this->_VMT = KV_CLASS( %0 );\n").Format(c));
  EmitClassConstructorCode(builder, source, cls, temporaries.List());
  if (UserMethod(cls, AttrUserConstructor)) {
    Break(out);
    out->Put(kUserInit.Format(c));
    builder->AddCodeMetric(16, 0);
  }
  // The variant is attached last, to a completely initialized object.
  if (MemberMarks::Has(cls, MemberMarks::kHasVariants)) {
    Break(out);
    out->Put(u"/* Create and initialize the suitable class variant */\n"
             u"KvAttachObjectVariant( &_this->_XObject, aLink, aArg );\n");
    builder->AddCodeMetric(20, 0);
  }
  Close(out);
}

// Follows the order of EmitClassInit but leaves _GCT and the VMT pointer alone, because the object
// keeps its class.
void EmitClassReInit(VBuilder* builder, VEmitter* source, VEntity* cls) {
  const VString c = EntityCName(cls);
  VGenerator* out =
      Open(source, kReInitTitle, cls->GetPath(), VString(u"void %0__ReInit( %0 _this )\n").Format(c));
  XTemporaries temporaries(builder, out, 1);
  out->Put(VString(u"/* At first re-initialize the super class ... */\n%0__ReInit( &_this->_Super );\n")
               .Format(EntityCName(builder->FindSuper(cls))));
  builder->AddCodeMetric(16, 0);
  EmitObjectsReInit(out, cls);
  EmitClassReConstructorCode(builder, source, cls, temporaries.List());
  if (UserMethod(cls, AttrUserReConstructor)) {
    Break(out);
    out->Put(kUserReInit.Format(c));
    builder->AddCodeMetric(12, 0);
  }
  // An object may have no variant attached, so the generated code tests _vthis first. It then
  // calls through the variant's own table, which works whichever variant is attached.
  if (MemberMarks::Has(cls, MemberMarks::kHasVariants)) {
    Break(out);
    out->Put(u"/* Reinitialize the variant */\nif ( _this->_vthis )\n"
             u"  _this->_vthis->_VMT->_ReInit( &_this->_XObject );\n");
    builder->AddCodeMetric(28, 0);
  }
  Close(out);
}

// Takes the object apart in the order variant, user's Done, own embedded objects, super class. No
// synthesized code is translated here, so there are no temporaries to declare.
void EmitClassDone(VBuilder* builder, VEmitter* source, VEntity* cls) {
  const VString c = EntityCName(cls);
  const VString s = EntityCName(builder->FindSuper(cls));
  VGenerator* out = Open(source, kDoneTitle, cls->GetPath(), VString(u"void %0__Done( %0 _this )\n").Format(c));
  builder->AddCodeMetric(24, 0);
  // The variant goes first, while the object is still whole.
  if (MemberMarks::Has(cls, MemberMarks::kHasVariants)) {
    out->Put(u"/* Deinitialize the variant */\nKvDetachObjectVariant( &_this->_XObject );\n");
    Break(out);
    builder->AddCodeMetric(12, 0);
  }
  if (UserMethod(cls, AttrUserDestructor)) {
    out->Put(kUserDone.Format(c));
    Break(out);
    builder->AddCodeMetric(12, 0);
  }
  // From here on the object behaves as an instance of the super class.
  out->Put(kFinalize + VString(u"_this->_Super._VMT = KV_CLASS( %0 );\n").Format(s));
  EmitObjectsDone(out, cls);
  Break(out);
  // Has to stay last, because the steps before it may still use the inherited part that this call
  // finalizes.
  out->Put(VString(u"/* Don't forget to deinitialize the super class ... */\n%0__Done( &_this->_Super );\n").Format(s));
  Close(out);
}

// The generated function takes an instance of the origin class, so the variants of one class share
// a single signature.
void EmitVariantInit(VBuilder* builder, VEmitter* source, VEntity* variant) {
  const VString v = EntityCName(variant);
  VGenerator* out = Open(source, kVariantInitTitle, variant->GetPath(),
                         VString(u"void %0__Init( %1 _this, XObject aLink, XHandle aArg )\n")
                             .Format(v, OriginCName(builder, variant)));
  out->Put(kVthisLocal.Format(v));
  XTemporaries temporaries(builder, out);
  builder->AddCodeMetric(16, 0);
  Break(out);
  // Decides both whether aArg is marked as unused and whether the user's Init is called further
  // down.
  const int userInit = UserMethod(variant, AttrUserConstructor) != nullptr;
  if (HasSuperVariant(builder, variant)) {
    out->Put(VString(u"/* At first initialize the super class ... */\n%0__Init( _this, aLink, aArg );\n\n")
                 .Format(SuperVariantCName(builder, variant)) +
             kVariantGct.Format(v));
    builder->AddCodeMetric(28, 0);
  } else {
    // With a super variant both arguments are passed on and count as used. Here nothing uses
    // aLink, while aArg is still needed if the user's Init is called, so only its marking depends
    // on userInit.
    out->Put(kUnusedComment + u"KV_UNUSED_ARG( aLink );\n");
    if (!userInit) out->Put(u"KV_UNUSED_ARG( aArg );\n");
    Break(out);
    out->Put(kVariantGct.Format(v));
    builder->AddCodeMetric(8, 0);
  }
  EmitObjectsInit(out, variant);
  Break(out);
  // Comes after the super variant's Init, which stores its own table in the same variant.
  out->Put(VString(u"/* Setup the VMT pointer */\n_vthis->_VMT = KV_VCLASS( %0 );\n").Format(v));
  EmitClassConstructorCode(builder, source, variant, temporaries.List());
  if (userInit) {
    Break(out);
    out->Put(kUserInit.Format(v));
    builder->AddCodeMetric(16, 0);
  }
  Close(out);
}

void EmitVariantReInit(VBuilder* builder, VEmitter* source, VEntity* variant) {
  const VString v = EntityCName(variant);
  VGenerator* out = Open(source, kVariantReInitTitle, variant->GetPath(),
                         VString(u"void %0__ReInit( %1 _this )\n").Format(v, OriginCName(builder, variant)));
  builder->AddCodeMetric(8, 0);
  VEntity* userReInit = UserMethod(variant, AttrUserReConstructor);
  // The synthesized re-initialization assigns the variant's own members too.
  const int needsVthis = (userReInit && UsesVariantMembers(userReInit)) || HasOwnObjects(variant) ||
                         UsesVariantMembers(variant->Find(AttrClassReConstructor));
  // The lines for own embedded objects would not compile without this local. In a variant without
  // such objects it is declared only if the user's or the synthesized re-initialization reaches
  // variant members.
  if (needsVthis) out->Put(kVthisLocal.Format(v));
  XTemporaries temporaries(builder, out);
  if (HasSuperVariant(builder, variant)) {
    Break(out);
    out->Put(VString(u"/* At first re-initialize the super class ... */\n%0__ReInit( _this );\n")
                 .Format(SuperVariantCName(builder, variant)));
    builder->AddCodeMetric(12, 0);
  } else if (!needsVthis) {
    // Neither the super variant's call nor the _vthis line, which both use _this, is written in
    // this case.
    Break(out);
    out->Put(kUnusedComment + u"KV_UNUSED_ARG( _this );\n");
  }
  EmitObjectsReInit(out, variant);
  EmitClassReConstructorCode(builder, source, variant, temporaries.List());
  if (userReInit) {
    Break(out);
    out->Put(kUserReInit.Format(v));
    builder->AddCodeMetric(12, 0);
  }
  Close(out);
}

void EmitVariantDone(VBuilder* builder, VEmitter* source, VEntity* variant) {
  const VString v = EntityCName(variant);
  VGenerator* out = Open(source, kVariantDoneTitle, variant->GetPath(),
                         VString(u"void %0__Done( %1 _this )\n").Format(v, OriginCName(builder, variant)));
  // Written unconditionally, unlike in EmitVariantReInit, because the finalizing line needs _vthis
  // in either form.
  out->Put(kVthisLocal.Format(v));
  Break(out);
  builder->AddCodeMetric(8, 0);
  if (UserMethod(variant, AttrUserDestructor)) {
    out->Put(kUserDone.Format(v));
    Break(out);
    builder->AddCodeMetric(12, 0);
  }
  // Take a variant Wide based on Plain, which is based directly on the origin: Wide's Done stores
  // Plain's table, finalizes Wide's objects and calls Plain's Done, which then stores 0. The
  // pointer thus ends up cleared for longer chains too.
  const int superVariant = HasSuperVariant(builder, variant);
  // Without a super variant the cleared VMT pointer stops the dispatchers
  // from calling into the variant.
  out->Put(kFinalize + (superVariant ? VString(u"_vthis->_Super._VMT = KV_VCLASS( %0 );\n")
                                           .Format(SuperVariantCName(builder, variant))
                                     : VString(u"_vthis->_VMT = 0;\n")));
  builder->AddCodeMetric(8, 0);
  EmitObjectsDone(out, variant);
  if (superVariant) {
    Break(out);
    out->Put(VString(u"/* Don't forget to deinitialize the super class ... */\n%0__Done( _this );\n")
                 .Format(SuperVariantCName(builder, variant)));
    builder->AddCodeMetric(12, 0);
  }
  Close(out);
}
