/*
 * Writes the frame of the C header and source generated for each unit: version checks, includes,
 * include guard, and the head and foot templates. KvEmitUnit does the main work, fetching both
 * emitters from the builder and putting text into their named sections, so the pieces of a file
 * need not be written in their final order. The unit named Core also receives the constants that
 * describe the application. KvEmitImportUnit adds the include line by which another file uses a
 * unit's header.
 */
#include <vector>

#include "Scribant.h"
#include "foundation/VFile.h"
#include "operators/VConvert.h"

namespace {

// Both checks use the same placeholder, so one version number fills them; a header of a different
// version stops the C compiler at the #error.
const VString kDefaultProlog(
    u"#include \"kvrte.h\"\n#if KV_RTE_VERSION != 0x%0\n  #error Wrong version of Korvane Runtime Environment.\n"
    u"#endif\n\n#include \"kvgfx.h\"\n#if KV_GFX_VERSION != 0x%0\n  #error Wrong version of Korvane Graphics "
    u"Engine.\n#endif\n");
// Only the unit of this name gets the application constants: a second definition of them would
// clash when the program is linked.
const VString kCore(u"Core");
const VString kScreenSizeComment(u"/* Global constant containing the preferred size of the screen in pixel. */\n");
const VString kAppClassComment(u"/* Global constant containing the main application class. */\n");
const VString kAppTitleComment(u"/* Global constant containing the user defined application title. */\n");

VString ShortName(const VFile& file) { return file.GetShortPath(); }

// The title decoded from its literal; the raw text when it is no literal.
VString DecodedTitle(const VString& literal) {
  if (literal.Length() == 0) return literal;
  // A decoded literal is never longer than its text, so nothing is cut.
  std::vector<char16_t> buffer(static_cast<size_t>(literal.Length()) + 1);
  try {
    const int count = ToString(literal, buffer.data(), static_cast<int>(buffer.size()));
    return VString(buffer.data(), buffer.data() + count);
  } catch (const VException&) {
    return literal;
  }
}

void EmitApplicationConstants(VBuilder* builder, VEmitter* header, VEmitter* source) {
  VGenerator* h = header->GetSection(VEmitter::secBody);
  VGenerator* c = source->GetSection(VEmitter::secBody);
  const VPoint size = builder->GetScreenSize();
  h->SoftNewLine(1);
  c->SoftNewLine(1);
  h->Put(kScreenSizeComment + u"extern const XPoint KvScreenSize;\n");
  c->Put(kScreenSizeComment +
         VString(u"const XPoint KvScreenSize = { %0, %1 };\n").Format(VString::Int(size.x), VString::Int(size.y)));
  h->SoftNewLine(1);
  c->SoftNewLine(1);

  // Without an application class the constant is left out of both files, so code that names it
  // would not compile.
  const VPath appClass = builder->GetAppClass();
  if (appClass.Length()) {
    source->AddImport(appClass);
    h->Put(kAppClassComment + u"extern const XClass KvApplicationClass;\n");
    // The two path parts are joined without a separator: A and B give KV_CLASS( AB ).
    c->Put(kAppClassComment + VString(u"const XClass KvApplicationClass = KV_CLASS( %0%1 );\n")
                                  .Format(appClass.Scope(0), appClass.Scope(1)));
    h->SoftNewLine(1);
    c->SoftNewLine(1);
  }

  h->Put(kAppTitleComment + u"extern const char* KvApplicationTitle;\n");
  h->SoftNewLine(1);
  c->Put(kAppTitleComment + u"const char* KvApplicationTitle = ");
  // Indent hands back the value that restores the former indentation, used once the title is
  // written.
  const int undo = c->Indent(2);
  c->PutLines(EscapeCString(DecodedTitle(builder->GetAppTitle())), u"\"", u"\"", VString::Empty);
  c->Put(u";\n");
  c->Indent(undo);
  c->SoftNewLine(1);
}

}  // namespace

namespace {

// Three octal digits: a following digit cannot join the escape.
VString Octal(unsigned byte) {
  // A byte needs at most three digits, 0xFF being 377. For 0xC3 they are 3, 0 and 3, giving \303;
  // the closing 0 of the array stays out of the result.
  const char16_t digits[] = {u'\\', static_cast<char16_t>(u'0' + ((byte >> 6) & 7)),
                             static_cast<char16_t>(u'0' + ((byte >> 3) & 7)), static_cast<char16_t>(u'0' + (byte & 7)),
                             0};
  return VString(digits, digits + 4);
}

}  // namespace

// Characters beyond ASCII go in as the octal escapes of their UTF-8 bytes:
// the saved file cannot hold them as C reads them.
VString EscapeCString(const VString& text) {
  VString result;
  for (int i = 0; i < text.Length(); ++i) {
    char16_t c = text[i];
    // The carriage return of a CR LF pair is dropped and the line feed kept; one standing alone
    // becomes \015 further down.
    if (c == u'\r' && text[i + 1] == u'\n') continue;
    if (c == u'\\') {
      result += u"\\\\";
    } else if (c == u'"') {
      result += u"\\\"";
    } else if (c == u'\n') {
      // A line feed stays as it is, which a C string literal cannot hold, so the caller has to
      // divide the text there; EmitApplicationConstants passes it to PutLines with the quotes for
      // both ends.
      result += u"\n";
    } else if (c == u'\t') {
      result += u"\\t";
    } else if (c < 0x20 || c == 0x7F) {
      result += Octal(c);
    } else if (c < 0x80) {
      result += VString(&c, &c + 1);
    } else {
      uint32_t code = c;
      // A surrogate pair makes one code point, and ++i consumes its second half: 0xD83D 0xDE00
      // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its partner becomes the
      // replacement character 0xFFFD.
      if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        code = 0x10000 + ((c - 0xD800u) << 10) + (text[++i] - 0xDC00u);
      else if (c >= 0xD800 && c < 0xE000)
        code = 0xFFFD;
      if (code < 0x800) {
        // 0xE9 splits into 0xC3 and 0xA9, written as \303\251.
        result += Octal(0xC0 | (code >> 6)) + Octal(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        // 0x20AC splits into 0xE2, 0x82 and 0xAC, written as \342\202\254.
        result += Octal(0xE0 | (code >> 12)) + Octal(0x80 | ((code >> 6) & 0x3F)) + Octal(0x80 | (code & 0x3F));
      } else {
        // 0x1F600 splits into 0xF0, 0x9F, 0x98 and 0x80, written as \360\237\230\200.
        result += Octal(0xF0 | (code >> 18)) + Octal(0x80 | ((code >> 12) & 0x3F)) +
                  Octal(0x80 | ((code >> 6) & 0x3F)) + Octal(0x80 | (code & 0x3F));
      }
    }
  }
  return result;
}

VString PrologText(VBuilder* builder) {
  VString prolog = builder->GetTemplate(ScribantPrologTemplate);
  if (prolog.Length() == 0) prolog = kDefaultProlog;
  // A project's own template is expanded like the default one, so it can use %0 for the version
  // too.
  return prolog.Format(VString::Hex(KvRteVersion, 8));
}

// Head and foot text lie outside the include guard. The brace of extern "C" opens in the head
// section and closes in the foot section, so the two lists of pieces have to be changed together.
void EmitHeaderFrame(VEmitter* header, const VString& guard, const VString& head, const VString& foot) {
  VGenerator* h = header->GetSection(VEmitter::secHead);
  h->Put(head);
  h->Put(u"\n\n#ifndef " + guard + u"\n#define " + guard);
  h->NewLine();
  for (const char16_t* piece : {u"\n#ifdef __cplusplus", u"\n  extern \"C\"", u"\n  {", u"\n#endif\n\n"}) h->Put(piece);
  VGenerator* hf = header->GetSection(VEmitter::secFoot);
  for (const char16_t* piece : {u"\n#ifdef __cplusplus", u"\n  }", u"\n#endif\n"}) hf->Put(piece);
  hf->Put(u"\n#endif /* " + guard + u" */\n\n");
  hf->Put(foot);
  hf->NewLine();
}

KV_EXPORT int KvEmitUnit(VBuilder* builder, VEntity* unit, VEmitter*, void*) {
  const VString name = unit->GetName();
  const VString extension = builder->GetSrcFilesExtension();
  VEmitter* header = builder->GetIncEmitter(name + u".h");
  VEmitter* source = builder->GetSrcEmitter(name + extension);

  VGenerator* imports = header->GetSection(VEmitter::secImports);
  imports->Put(PrologText(builder));
  imports->SoftNewLine(1);
  source->GetSection(VEmitter::secImports)
      ->Put(VString(u"#include \"%0\"\n").Format(ShortName(builder->GetIncEmitterFile(ScribantLocaleFile))));
  header->GetSection(VEmitter::secForwards)->SoftNewLine(1);
  source->GetSection(VEmitter::secForwards)->SoftNewLine(1);

  const VString head = builder->GetTemplate(ScribantHeadTemplate);
  const VString foot = builder->GetTemplate(ScribantFootTemplate);
  // Head and foot have no built-in fallback, unlike the prolog: if either is empty, the result is
  // 0 and neither frame is written, although the import sections are already filled.
  if (head.Length() == 0 || foot.Length() == 0) return 0;

  EmitHeaderFrame(header, name + u"_H", head, foot);

  VGenerator* c = source->GetSection(VEmitter::secHead);
  c->Put(head);
  c->NewLine();
  c->NewLine();
  VGenerator* cf = source->GetSection(VEmitter::secFoot);
  cf->NewLine();
  cf->Put(foot);
  cf->NewLine();

  source->AddImport(unit->GetPath());
  if (name == kCore) EmitApplicationConstants(builder, header, source);
  EmitFileListLines(builder, name);
  return 1;
}

// The unit is the one being imported and the emitter the file that needs it. The header name has
// to be formed as in KvEmitUnit, or the include would name a different file.
KV_EXPORT int KvEmitImportUnit(VBuilder* builder, VEntity* unit, VEmitter* emitter, void*) {
  emitter->GetSection(VEmitter::secImports)
      ->Put(VString(u"#include \"%0\"\n").Format(ShortName(builder->GetIncEmitterFile(unit->GetName() + u".h"))));
  return 1;
}

// A unit adds no text of its own here; the result is the same 1 that the other two return on
// success.
KV_EXPORT int KvEmitForwardUnit(VBuilder*, VEntity*, VEmitter*, void*) { return 1; }
