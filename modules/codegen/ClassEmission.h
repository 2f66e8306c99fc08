#pragma once

#include <vector>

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
// The synthesized code inline; its temporaries go to the list.
void EmitClassConstructorCode(VBuilder* builder, VEmitter* source, VEntity* entity, VStringList* temporaries);
void EmitClassReConstructorCode(VBuilder* builder, VEmitter* source, VEntity* entity, VStringList* temporaries);
int HasOwnObjects(VEntity* entity);
// Whether the verified tree of the method or synthesized code reaches
// members of a class variant.
int UsesVariantMembers(VTag* method);

// Method functions, into header and source section 5. A method gets a
// wrapper when it is its class's own, used or virtual, and no constructor.
bool HasWrapper(VEntity* method);
// The C type of the method's result, "void" without one.
VString MethodReturnType(VBuilder* builder, VEntity* method);
// Wrappers and dispatchers in 32-bit assembler instead of portable C.
bool UsesInlineAssembler(VBuilder* builder);
void EmitMethodPrototypes(VBuilder* builder, VGenerator* out, VEntity* entity);
void EmitMethodFunctions(VBuilder* builder, VEmitter* source, VEntity* entity);
void EmitMethodHeader(VBuilder* builder, VGenerator* out, VEntity* method, int naked);
void EmitMethodFunction(VBuilder* builder, VEmitter* source, VEntity* method);
void EmitWrapperHeader(VBuilder* builder, VGenerator* out, VEntity* method, int naked);
void EmitWrapper(VBuilder* builder, VGenerator* out, VEntity* method);
void EmitUnusedArgs(VGenerator* out, VEntity* method);
void EmitArguments(VGenerator* out, VEntity* method);
void MarkUnusedArguments(VEntity* method, VStatement** tree);

// Dispatch of the methods that class variants override, and the tables
// through which the run-time environment finds a member's variants.
void EmitDispatcherTable(VBuilder* builder, VGenerator* out, VEntity* cls);
void EmitDispatchDeclarations(VBuilder* builder, VGenerator* out, VEntity* entity);
void EmitDispatchEntries(VBuilder* builder, VGenerator* out, VEntity* variant);
void EmitDispatcher(VBuilder* builder, VGenerator* out, VEntity* method);
void EmitMovedHeader(VBuilder* builder, VGenerator* out, VEntity* method);
void EmitVariantsTable(VBuilder* builder, VEmitter* source, VEntity* entity);
// One selectable variant: the style's name, empty for the variant that
// applies whatever the styles.
struct XVariantRow {
  VString Style;
  VString Path;
};
// The variants of a member in table order. Without a variant for the whole
// profile the default one takes its place; slots beyond the profile's
// styles are left out.
std::vector<XVariantRow> VariantRows(VBuilder* builder, VEntity* entity);
// One line per variant, formatted with the style's name and the variant's C
// name; every variant is imported into the source. Returns the count.
int EmitVariantLines(VBuilder* builder, VEmitter* source, VGenerator* out, VEntity* entity, const VString& styleLine,
                     const VString& staticLine);

// The temporaries that translated code uses, declared where C wants the
// declarations of a function: at the place the generator had when this was
// made, followed by a blank line if asked. Declare writes them there; the
// destructor does if nobody did.
class XTemporaries {
public:
  XTemporaries(VBuilder* builder, VGenerator* out, int blankLine = 0);
  ~XTemporaries();
  XTemporaries(const XTemporaries&) = delete;
  XTemporaries& operator=(const XTemporaries&) = delete;

  VStringList* List() { return &names_; }
  void Declare();

private:
  VBuilder* builder_;
  VSpanGenerator* span_;
  int blankLine_;
  VStringList names_;
};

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
