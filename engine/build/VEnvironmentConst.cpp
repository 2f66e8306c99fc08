// The loader of constants and their per-language values, and the colour
// table file of the profile.
#include <memory>

#include "build/EnvFlags.h"
#include "build/VEnvironment.h"
#include "build/VVariantsTag.h"
#include "frontend/VStatement.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VPathLocator.h"

// Builds the loaded copy of a constant and settles its value per language. LoadConst copies and
// checks the type, has LoadConstValues translate the stored literals in one batch, and turns to
// the variants last. loadingConstants_ holds the paths in progress, so a constant that depends on
// itself is noticed. GetClutFile stands apart and looks up the profile's colour table.
constinit const VString VEnvironment::MsgInvalidConstType{
    u"Wrong datatype '%1' in the constant '%0'. Only simple instant datatypes (e.g. string, int32, bool, rect, ...) "
    u"are allowed here."};
constinit const VString VEnvironment::MsgRecursiveConstant{
    u"Recursive dependency in the definition of the constant '%0' detected."};
constinit const VString VEnvironment::MsgNoClutFile{
    u"Can not open and read the clut file '%0'. The file could not be found."};

namespace {


int IsSimpleKind(const VString& kind) {
  // Whatever is not in this list counts as simple, so a new kind is accepted for constants until
  // it is named here.
  for (const char16_t* excluded : {u"void", u"ref", u"class", u"slot", u"object", u"classid", u"any", u"handle"})
    if (kind == excluded) return 0;
  return 1;
}

}  // namespace

VEntity* VEnvironment::LoadConst(VEntity* stored, VTag* owner) {
  const VString path = stored->GetPath();
  return AddCopy(stored, owner, [&](VEntity* copy) {
    CopyDescription(copy, stored);
    CopyGenerator(copy, stored);
    const VString type = CopyType(copy, stored, AttrConstantType)->GetValue();
    if (!IsSimpleKind(KindOfType(type))) Error(MsgInvalidConstType.Format(path, type), stored, AttrConstantType);
    // The test stands before Add and outside the try, so an exception here leaves the entry of the
    // outer load for that load to remove.
    if (loadingConstants_.IndexOf(path) >= 0) Error(MsgRecursiveConstant.Format(path), stored);
    loadingConstants_.Add(path);
    try {
      LoadConstValues(copy, stored);
      LoadConstVariants(copy, VPath(path));
      ElimConstVariant(copy, static_cast<VEntity*>(owner), 0);
      if (copy->Find(AttrVariantsTag)) copy->SetEnvFlags(copy->GetEnvFlags() | EnvFlags::kVariantsApply);
      if (IsMultiLingualConst(copy)) EnvFlags::Add(copy, EnvFlags::kMultiLingual);
    } catch (...) {
      // Without this removal a constant that failed once would look recursive on its next load.
      loadingConstants_.Remove(loadingConstants_.IndexOf(path));
      throw;
    }
    loadingConstants_.Remove(loadingConstants_.IndexOf(path));
  });
}

// Number 1 marks a value the source did not supply, 0 one that it did; MergeValues passes on only
// the 0 ones.
void VEnvironment::LoadConstValues(VEntity* target, VEntity* source) {
  for (VValue* value = VValue::FindNext(target, nullptr); value; value = VValue::FindNext(target, value))
    value->SetNumber(1);
  VString text;
  for (VValue* value = VValue::FindNext(source, nullptr); value; value = VValue::FindNext(source, value)) {
    auto* language = dynamic_cast<VEntity*>(GetTag(VPath(value->GetName())));
    if (language && language->GetEntityID() == IdLANG)
      text += VString(u"%0=%1;\n").Format(value->GetName(), value->GetValue());
  }
  // Values only for languages the profile leaves out: nothing to take over.
  if (text.Length() == 0) return;
  // The header carries the type, so LoadConst must have copied it to the target before. A value 5
  // for a language German of an int32 constant gives "$_ci_ int32" and then "German=5;".
  text = VString(u"$_ci_ %0\n").Format(VAttribute::Attribute(target, AttrConstantType, VString())) + text;
  int verdict = 0;
  std::unique_ptr<VStatement> statement(
      Translate(text, VPath(source->GetPath() + u"." + AttrVerified), VPath(), 0, 0, verdict));
  if (!statement) throw VTrap();
  // The expressions come in pairs, language name and then literal, hence the double step. A name
  // without a partner ends the loop.
  for (VExpression* language = statement->Expression; language && language->Next; language = language->Next->Next) {
    const VString& name = language->Name;
    const VString& literal = language->Next->Value;
    if (auto* value = dynamic_cast<VValue*>(target->Find(name))) {
      value->SetValue(literal);
      value->SetNumber(0);
    } else {
      target->Add(new VValue(name, literal, 0), nullptr);
    }
  }
}

VFile VEnvironment::GetClutFile() {
  const VFile file = GetFile(VFile(clut_));
  if (file.Exists()) return file;
  VTag* profile = GetTag(VPath(profile_));
  VTag* attribute = profile ? profile->Find(AttrClut) : nullptr;
  // The locator stays null when the profile or its attribute is missing; the caller then still
  // gets a default VFile.
  LogError(MsgNoClutFile.Format(clut_), attribute ? VCursorLocator::New(attribute->GetPath(), VStringCursor()) : nullptr);
  return VFile();
}
