#pragma once

#include <cstdint>

#include "build/VBuilder.h"
#include "build/VEmitter.h"
#include "foundation/VGenerator.h"
#include "foundation/VModule.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VEntity.h"

class VRoot;

// The exports are plain C functions that the builder finds by name; the
// module context appended to every call is always null here.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

// The version of the run-time environment whose code this module writes.
inline constexpr uint32_t KvRteVersion = 0x000A0000u;

// Output file names and code templates.
extern const VString ScribantLocaleFile;
extern const VString ScribantFilesList;
extern const VString ScribantFilesInc;
extern const VString ScribantFilesCMake;
extern const VString ScribantHeadTemplate;
extern const VString ScribantFootTemplate;
extern const VString ScribantPrologTemplate;

// A comment of generated code: "/* " text " */" and a line end, wrapped at
// the generator's width. A "*/" inside the text would end the comment early
// and is written "* /".
void CommentBlock(VGenerator* generator, const VString& text);

// The three file list lines of a unit.
void EmitFileListLines(VBuilder* builder, const VString& unit);

// The package's "prolog" template, else the default one, with the version
// of the run-time environment filled in.
VString PrologText(VBuilder* builder);
// The head template, include guard and "extern "C"" opening of a header, and
// their closing followed by the foot template.
void EmitHeaderFrame(VEmitter* header, const VString& guard, const VString& head, const VString& foot);

// The text with '\', '"' and control characters escaped for a C string
// literal; line breaks stay, so that the caller can split at them.
VString EscapeCString(const VString& text);

KV_EXPORT XModuleInfo* KvGetModuleInfo();
KV_EXPORT const char16_t* KvGetFeatures();
KV_EXPORT int KvDoesSupportPrefix();
KV_EXPORT int KvInitBuilder(VBuilder* builder, void* context);
KV_EXPORT int KvEmitProject(VBuilder* builder, VRoot* root, void* context);
KV_EXPORT int KvEmitLanguage(VBuilder* builder, VEntity* language, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitStyle(VBuilder* builder, VEntity* style, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitUnit(VBuilder* builder, VEntity* unit, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitImportUnit(VBuilder* builder, VEntity* unit, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitForwardUnit(VBuilder* builder, VEntity* unit, VEmitter* emitter, void* context);
KV_EXPORT int KvEmitDefine(VBuilder* builder, const VString& name, const VStringVector& values, VEmitter* emitter,
                           void* context);
