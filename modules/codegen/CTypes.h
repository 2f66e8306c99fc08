#pragma once

#include "Scribant.h"

// The value types of the language and their C types, in one order; the
// sizes on a 32-bit target follow the same order.
extern const VStringVector ScribantTypeNames;
extern const VStringVector ScribantCTypeNames;

// "void", a built-in type, "XRef" for a reference, the C name of a class
// path, "XEnum", "XSet"; empty for anything else.
VString CTypeOf(VBuilder* builder, const VString& type);
// Bytes on the target; 0 for "void" and unknown types.
int TypeSize(VBuilder* builder, const VString& type);
// "_tmp" and one letter per type; "_tmpR" for every reference type.
VString TemporaryPrefix(const VString& type);
// The type of a temporary's name, "^any" for a reference; empty for no temporary.
VString TemporaryType(const VString& name);
// The path without its first "::"; empty without one.
VString CNameOfPath(const VString& path);
// "XObject" for no entity.
VString EntityCName(VEntity* entity);
// "[3][4]" for the list "3,4".
VString DimensionsText(const VString& dimensions);
// Record a dependency of the emitter's file on an absolute path.
void ImportPath(VEmitter* emitter, const VString& path);
void ForwardPath(VEmitter* emitter, const VString& path);

// The C literal of the value; empty for types without one.
VString LiteralText(VBuilder* builder, const VString& type, const VString& literal);
void LiteralOf(VBuilder* builder, VGenerator* generator, const VString& type, const VString& literal);

void EmitConstValue(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& unit,
                    const VString& cname, const VString& type, const VString& literal, int isStatic);
void EmitLanguageTable(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& cname,
                       const VString& type, VEntity* constant, const VStringVector& languages);
void EmitLanguageEntry(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& type,
                       const VString& language, const VString& literal);
int EmitConstVariants(VBuilder* builder, VEmitter* emitter, VGenerator* generator, const VString& cname,
                      VEntity* constant);
