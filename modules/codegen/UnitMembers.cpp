// The simple members of a unit: constants, enumerations, sets and inline
// code, written into the unit's header and source.
#include "CTypes.h"
#include "ClassEmission.h"
#include "MemberMarks.h"
#include "build/EnvFlags.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "operators/VConvert.h"

namespace {

constexpr int kItemColumn = 40;

VString Attr(const VEntity* entity, const VString& name) { return VAttribute::Attribute(entity, name, VString()); }

// Item and constant values are value tags, not attributes.
VString ValueOf(const VEntity* entity, const VString& name) {
  auto* value = dynamic_cast<VValue*>(entity->Find(name));
  return value ? value->GetValue() : VString();
}

VString UnitOf(VEntity* entity) {
  auto* owner = dynamic_cast<VTag*>(entity->GetOwner());
  return owner ? owner->GetName() : VString();
}

// The two names are joined without a separator: unit Core and member Mode give CoreMode.
VString CNameOf(VEntity* entity) { return UnitOf(entity) + entity->GetName(); }

VEmitter* UnitHeader(VBuilder* builder, VEntity* entity) { return builder->GetIncEmitter(UnitOf(entity) + u".h"); }

VEmitter* UnitSource(VBuilder* builder, VEntity* entity) {
  return builder->GetSrcEmitter(UnitOf(entity) + builder->GetSrcFilesExtension());
}

void DescriptionComment(VGenerator* out, VEntity* entity, const char16_t* fallback) {
  VString text = Attr(entity, AttrDescription);
  if (text.Length() == 0) text = VString(fallback).Format(entity->GetPath());
  out->SoftNewLine(1);
  CommentBlock(out, text);
}

int EmitItems(VBuilder* builder, VEntity* entity, const char16_t* fallback, int hex) {
  // An enumeration without items writes nothing, since C has no empty enum; the call still returns
  // 1.
  if (!VEntity::FindNext(entity, IdENUI, nullptr)) return 1;
  VGenerator* out = UnitHeader(builder, entity)->GetSection(VEmitter::secBody);
  DescriptionComment(out, entity, fallback);
  out->Put(u"typedef enum\n{\n");
  const int undo = out->Indent(2);
  const VString name = CNameOf(entity);
  for (VEntity* item = VEntity::FindNext(entity, IdENUI, nullptr); item;) {
    // The successor is fetched before the item is written because it decides whether a comma
    // follows: of three items the first two get one, the last does not.
    VEntity* next = VEntity::FindNext(entity, IdENUI, item);
    const VString description = Attr(item, AttrDescription);
    // Item comments need verbose output, whereas the description of the whole type is written in
    // either case.
    if (description.Length() && builder->GetVerbose()) {
      out->SoftNewLine(1);
      CommentBlock(out, description);
    }
    // Enumerators share one scope in C, so each carries the type's full name as prefix: type
    // CoreMode with item Off gives CoreModeOff.
    out->Put(name + item->GetName() + u" ");
    out->Tabulator(kItemColumn);
    const uint32_t value = ToUInt32(ValueOf(item, AttrDefault));
    out->Put(u"= " + (hex ? u"0x" + VString::Hex(value, 8) : VString::Int(value)) + (next ? u"," : u""));
    out->NewLine();
    item = next;
  }
  out->Indent(undo);
  out->Put(VString(u"} %0;\n").Format(name));
  return 1;
}

}  // namespace

KV_EXPORT int KvEmitConst(VBuilder* builder, VEntity* constant, VEmitter*, void*) {
  const VString unit = UnitOf(constant);
  // The metric opened here is closed by DoneCodeMetric below. No path in between returns early,
  // which keeps the two calls paired.
  builder->InitCodeMetric(unit, u"Constants");
  const VStringVector languages = builder->GetLanguagesOf(constant, 0);
  VEmitter* source = UnitSource(builder, constant);
  VGenerator* header = UnitHeader(builder, constant)->GetSection(VEmitter::secBody);
  VGenerator* code = source->GetSection(VEmitter::secBody);
  DescriptionComment(header, constant, u"User defined constant: '%0'");
  if (languages.GetSize()) DescriptionComment(code, constant, u"User defined constant: '%0'");
  const VString type = Attr(constant, AttrConstantType).Trim();
  const VString name = CNameOf(constant);
  // These constants are declared through KV_DECLARE_CONST, and TranslateConstant tests the same
  // two flags to read them with KvGetVariantOf. The tests must change together, or a use would not
  // match its declaration.
  if (constant->GetEntityID() == IdVCON ||
      MemberMarks::Has(constant, EnvFlags::kVariantsApply | EnvFlags::kMultiLingual)) {
    header->Put(VString(u"KV_DECLARE_CONST( %0 )\n").Format(name));
    if (languages.GetSize()) EmitLanguageTable(builder, source, code, name, type, constant, languages);
    EmitConstVariants(builder, source, code, name, constant);
  } else {
    // A string constant is declared as a resource, not as an XString; TranslateConstant
    // accordingly loads it with KvLoadString at each use.
    const VString ctype = type == u"string" ? VString(u"XStringRes") : CTypeOf(builder, type);
    header->Put(VString(u"extern const %0 %1;\n").Format(ctype, name));
    EmitConstValue(builder, source, code, unit, name, type, ValueOf(constant, AttrDefault), 0);
  }
  // A type given as an absolute path belongs to some unit, which the source has to import; a plain
  // type name such as string needs no import.
  if (VPath(type).IsAbsolute()) source->AddImport(VPath(type));
  builder->DoneCodeMetric();
  return 1;
}

KV_EXPORT int KvEmitEnum(VBuilder* builder, VEntity* enumeration, VEmitter*, void*) {
  return EmitItems(builder, enumeration, u"User defined enumeration: '%0'", 0);
}

KV_EXPORT int KvEmitSet(VBuilder* builder, VEntity* set, VEmitter*, void*) {
  return EmitItems(builder, set, u"User defined set: '%0'", 1);
}

KV_EXPORT int KvEmitInline(VBuilder* builder, VEntity* code, VEmitter*, void*) {
  auto* text = dynamic_cast<VLogic*>(code->Find(AttrPreprocessed));
  if (!text || text->GetText().Length() == 0) return 1;
  VGenerator* out = UnitSource(builder, code)->GetSection(VEmitter::secBody);
  DescriptionComment(out, code, u"User defined inline code: '%0'");
  // The text goes out as it is, not through Format, so a percent sign in the user's code is not
  // taken for a placeholder.
  out->Put(text->GetText());
  out->NewLine();
  return 1;
}

// Other files reach these members through their unit's header.
KV_EXPORT int KvEmitImportConst(VBuilder*, VEntity* constant, VEmitter* emitter, void*) {
  // Only the owner's name matters here, so the import is the same for all three kinds of member;
  // the two functions below rely on that.
  emitter->AddImport(VPath(UnitOf(constant)));
  return 1;
}

KV_EXPORT int KvEmitImportEnum(VBuilder* builder, VEntity* enumeration, VEmitter* emitter, void* context) {
  return KvEmitImportConst(builder, enumeration, emitter, context);
}

KV_EXPORT int KvEmitImportSet(VBuilder* builder, VEntity* set, VEmitter* emitter, void* context) {
  return KvEmitImportConst(builder, set, emitter, context);
}

// Nothing is declared ahead for these members: the import of their unit brings in the full
// declarations.
KV_EXPORT int KvEmitForwardConst(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }
KV_EXPORT int KvEmitForwardEnum(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }
KV_EXPORT int KvEmitForwardSet(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }
