#pragma once

#include "Scribant.h"
#include "foundation/VStringList.h"

class VStatement;

// Description comments of members are written only while this is set; the
// class and variant entries set it from the profile at every call.
extern int ScribantVerbose;

// The C name of the variant a class variant is based on, or "XObject" when
// it is based directly on its origin class.
VString SuperVariantCName(VBuilder* builder, VEntity* variant);

// Instance layout and class tables. The field and method blocks go to the
// class header, the class tables to the unit source.
void EmitClassFields(VBuilder* builder, VGenerator* out, VEntity* cls);
void EmitVariantFields(VBuilder* builder, VGenerator* out, VEntity* variant);
void EmitFieldLines(VBuilder* builder, VGenerator* out, VEntity* entity);
void EmitFieldLine(VBuilder* builder, VGenerator* out, VEntity* member);
void EmitMethodsTable(VBuilder* builder, VGenerator* out, VEntity* cls);
void EmitVariantMethodsTable(VBuilder* builder, VGenerator* out, VEntity* variant);
void EmitVmtDeclarations(VBuilder* builder, VGenerator* out, VEntity* target, VEntity* entity);
void EmitVmtDeclaration(VBuilder* builder, VGenerator* out, VEntity* target, VEntity* member);
// "C _this" with the C name of the class, "void* _this" without one, then
// the arguments.
void EmitParameters(VBuilder* builder, VGenerator* out, VEntity* member, VEntity* cls);
void EmitClassTable(VBuilder* builder, VGenerator* out, VEntity* cls);
void EmitVariantClassTable(VBuilder* builder, VGenerator* out, VEntity* variant);
void EmitFieldMarkers(VBuilder* builder, VGenerator* out, VEntity* entity);
void EmitVmtEntries(VBuilder* builder, VGenerator* out, VEntity* target, VEntity* entity);
void EmitVmtEntry(VBuilder* builder, VGenerator* out, VEntity* target, const VString& method);
// The position of the member in the VMT of the entity, or the number of
// slots of the entity without a member; the switch-method slots of a
// variant's VMT come first.
int VmtSlotIndex(VBuilder* builder, VEntity* entity, VEntity* member);
// The number of switch methods of the class before the member (all of them
// without one).
int DispatchSlotIndex(VEntity* cls, VEntity* member);

// Constructors and destructors, into the unit source.
void EmitClassInit(VBuilder* builder, VEmitter* source, VEntity* cls);
void EmitClassReInit(VBuilder* builder, VEmitter* source, VEntity* cls);
void EmitClassDone(VBuilder* builder, VEmitter* source, VEntity* cls);
void EmitVariantInit(VBuilder* builder, VEmitter* source, VEntity* variant);
void EmitVariantReInit(VBuilder* builder, VEmitter* source, VEntity* variant);
void EmitVariantDone(VBuilder* builder, VEmitter* source, VEntity* variant);
void EmitObjectsInit(VGenerator* out, VEntity* entity);
void EmitObjectsReInit(VGenerator* out, VEntity* entity);
void EmitObjectsDone(VGenerator* out, VEntity* entity);
void EmitClassConstructorCode(VBuilder* builder, VEmitter* source, VEntity* entity);
void EmitClassReConstructorCode(VBuilder* builder, VEmitter* source, VEntity* entity);
int HasOwnObjects(VEntity* entity);
int UsesVariantMembers(VEntity* method);

// The method body translator: writes the statements of a verified tree.
void TranslateMethodBody(VBuilder* builder, VEmitter* emitter, VGenerator* generator, VEntity* entity,
                         VStatement* tree, const VString& unit, VStringList* temporaries);
bool TreeUsesVariantMembers(const VStatement* tree);

KV_EXPORT int KvEmitClass(VBuilder* builder, VEntity* cls, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitVariant(VBuilder* builder, VEntity* variant, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitForwardClass(VBuilder* builder, VEntity* cls, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitForwardVariant(VBuilder* builder, VEntity* variant, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitImportClass(VBuilder* builder, VEntity* cls, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitImportVariant(VBuilder* builder, VEntity* variant, VEmitter* emitter, void* context);
