/*
 * Implements the builder's project-level exports: module information, clean-up, the locale header
 * and the three file lists. KvEmitProject writes the frames first; KvEmitLanguage and KvEmitStyle
 * then add enum lines to the locale header's body, and EmitFileListLines adds one entry per unit
 * to the lists. These steps share no variables, only the builder's emitters, which they look up by
 * file name. The order matters, because the entries continue text that KvEmitProject leaves open.
 */
#include "Scribant.h"

#include "foundation/VFile.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

const VString ScribantLocaleFile(u"kvlocale.h");
const VString ScribantFilesList(u"kvfiles.lst");
const VString ScribantFilesInc(u"kvfiles.inc");
const VString ScribantFilesCMake(u"kvfiles.cmake");
const VString ScribantHeadTemplate(u"head");
const VString ScribantFootTemplate(u"foot");
const VString ScribantPrologTemplate(u"prolog");

namespace {

// Not const: the export hands it out as the engine declares it.
XModuleInfo kModuleInfo = {sizeof(XModuleInfo), 0x0A000000u, u"BuilderModule",
                           u"This is the ANSI 'C' Ruvavede Code Generator Builder Module"};
const char16_t kFeatures[] = u"GE20";
const VString kDefaultLanguage(u"Default");
constexpr int kEnumColumn = 24;
constexpr int kListColumn = 32;

// The color format is the part after the last dot of the platform name: "A.B.RGB565" has its last
// dot at 3 and a length of 10, which leaves the 6 characters "RGB565". A name without a dot gives
// an empty text.
VString ColorFormat(VBuilder* builder) {
  const VString package = builder->GetPlatform();
  const int dot = package.FindLast(u'.');
  return dot < 0 ? VString() : package.Right(package.Length() - dot - 1);
}

// Only the three exact names give a rotation; any other orientation, an empty one included, counts
// as 0.
VString SurfaceRotation(VBuilder* builder) {
  const VString orientation = builder->GetOrientation();
  if (orientation == u"Rotated_90") return u"90";
  if (orientation == u"Rotated_180") return u"180";
  if (orientation == u"Rotated_270") return u"270";
  return u"0";
}

// "Default" is 0; the others count from 1 in the profile's order.
int LanguageNumber(VBuilder* builder, VEntity* language) {
  if (language->GetName() == kDefaultLanguage) return 0;
  int number = 1;
  // Counts the languages before the wanted one and skips "Default" wherever it stands. With
  // Default, English and German in this order, English gets 1 and German 2.
  for (VEntity* other = VEntity::FindNext(builder->GetRoot(), IdLANG, nullptr); other && other != language;
       other = VEntity::FindNext(builder->GetRoot(), IdLANG, other))
    if (other->GetName() != kDefaultLanguage) ++number;
  return number;
}

// The index in the builder's style list, or -1 for a style that is not in it; KvEmitStyle turns it
// into a bit.
int StylePosition(VBuilder* builder, VEntity* style) {
  const VStringVector& styles = builder->GetStyles();
  for (int i = 0; i < styles.GetSize(); ++i)
    if (styles.Get(i) == style->GetName()) return i;
  return -1;
}

// Writes straight to the locale header, so the emitter passed to the language and style exports is
// not used. The description, if there is one, becomes a comment above the line.
void EnumLine(VBuilder* builder, VEntity* entity, const VString& value) {
  VGenerator* out = builder->GetIncEmitter(ScribantLocaleFile)->GetSection(VEmitter::secBody);
  auto* description = dynamic_cast<VAttribute*>(entity->Find(AttrDescription));
  if (description && description->GetValue().Length()) {
    out->SoftNewLine(1);
    CommentBlock(out, description->GetValue());
  }
  out->Put(u"enum { " + entity->GetName() + u" ");
  out->Tabulator(kEnumColumn);
  out->Put(u"= " + value + u" };");
  out->NewLine();
}

}  // namespace

void CommentBlock(VGenerator* generator, const VString& text) {
  VString safe = text;
  for (int at = safe.Find(u"*/"); at >= 0; at = safe.Find(u"*/", at + 3))
    safe = safe.Left(at + 1) + u" " + safe.Right(safe.Length() - at - 1);
  generator->PutBlock(safe, u"/* ", u" */\n", VString::Empty);
}

void EmitFileListLines(VBuilder* builder, const VString& unit) {
  const VString extension = builder->GetSrcFilesExtension();
  const VFile source = builder->GetSrcEmitterFile(unit + extension);
  VGenerator* list = builder->GetEmitter(ScribantFilesList)->GetSection(VEmitter::secBody);
  list->Put(u"module " + unit + u" ");
  list->Tabulator(kListColumn);
  list->Put(VString(u"file \"%0\";\n").Format(source.GetShortPath()));
  // Each entry starts with the backslash that continues the line before it, so the list needs no
  // special last entry. This relies on "KOVAFILES :=" already ending the section.
  builder->GetEmitter(ScribantFilesInc)
      ->GetSection(VEmitter::secBody)
      ->Put(VString(u" \\\n\t%0%1").Format(source.GetFileName(), extension));
  builder->GetEmitter(ScribantFilesCMake)
      ->GetSection(VEmitter::secBody)
      ->Put(VString(u" \n\t\"%0%1\"").Format(source.GetFileName(), extension));
}

KV_EXPORT XModuleInfo* KvGetModuleInfo() { return &kModuleInfo; }

KV_EXPORT const char16_t* KvGetFeatures() { return kFeatures; }

// Every file goes through the builder, which puts the output prefix in front.
KV_EXPORT int KvDoesSupportPrefix() { return 1; }

KV_EXPORT int KvInitBuilder(VBuilder* builder, void*) {
  builder->CleanSrcFiles(u"*" + builder->GetSrcFilesExtension());
  builder->CleanIncFiles(u"*.h");
  return 1;
}

KV_EXPORT int KvEmitProject(VBuilder* builder, VRoot*, void*) {
  const VString head = builder->GetTemplate(ScribantHeadTemplate);
  const VString foot = builder->GetTemplate(ScribantFootTemplate);
  // Checked before anything is written: without both templates the export reports 0 and leaves the
  // emitters untouched.
  if (head.Length() == 0 || foot.Length() == 0) return 0;

  VEmitter* locale = builder->GetIncEmitter(ScribantLocaleFile);
  // The head section opens the include guard and the extern "C" block, and the foot section closes
  // them in reverse order. The enum lines go to the body section between them.
  VGenerator* top = locale->GetSection(VEmitter::secHead);
  top->Put(head);
  for (const char16_t* piece : {u"\n\n#ifndef KVLOCALE_H\n", u"#define KVLOCALE_H\n", u"\n#ifdef __cplusplus",
                                u"\n  extern \"C\"", u"\n  {", u"\n#endif\n"})
    top->Put(piece);
  VGenerator* bottom = locale->GetSection(VEmitter::secFoot);
  for (const char16_t* piece : {u"\n#ifdef __cplusplus", u"\n  }", u"\n#endif\n", u"\n#endif /* KVLOCALE_H */\n\n"})
    bottom->Put(piece);
  bottom->Put(foot);
  bottom->NewLine();

  const VString format = ColorFormat(builder);
  const VString rotation = SurfaceRotation(builder);
  VGenerator* inc = builder->GetEmitter(ScribantFilesInc)->GetSection(VEmitter::secBody);
  const VString name = builder->GetAppName();
  if (name.Length()) inc->Put(VString(u"KOVA_APPLICATION_NAME := %0\n").Format(name));
  inc->Put(VString(u"KOVA_COLOR_FORMAT := %0\n").Format(format));
  inc->Put(VString(u"KOVA_SURFACE_ROTATION := %0\n").Format(rotation));
  // Has to stay the last text put here, as the units' entries continue this very line.
  inc->Put(u"KOVAFILES :=");

  VEmitter* cmake = builder->GetEmitter(ScribantFilesCMake);
  VGenerator* list = cmake->GetSection(VEmitter::secBody);
  list->Put(VString(u"set(KOVA_COLOR_FORMAT \"%0\")\n").Format(format));
  list->Put(VString(u"set(KOVA_SURFACE_ROTATION \"%0\")\n").Format(rotation));
  list->Put(u"set(KOVAFILES");
  // The closing parenthesis of set(KOVAFILES goes to the foot section, so that entries added to
  // the body later still land inside the list.
  cmake->GetSection(VEmitter::secFoot)->Put(u")\n");
  // Asked for now so that a build without units still writes an empty list.
  builder->GetEmitter(ScribantFilesList)->GetSection(VEmitter::secBody);
  return 1;
}

KV_EXPORT int KvEmitLanguage(VBuilder* builder, VEntity* language, VEmitter*, void*) {
  EnumLine(builder, language, VString::Int(LanguageNumber(builder, language)));
  return 1;
}

KV_EXPORT int KvEmitStyle(VBuilder* builder, VEntity* style, VEmitter*, void*) {
  const int position = StylePosition(builder, style);
  // Styles are bits of a 32-bit set: position 3 gives 1u << 3 = 0x8. A position of -1 or above 31
  // gives 0, since a shift by such a count is undefined in C++.
  const uint32_t bit = position >= 0 && position < 32 ? 1u << position : 0u;
  EnumLine(builder, style, u"0x" + VString::Hex(bit, 8));
  return 1;
}
