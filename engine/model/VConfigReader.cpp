/*
 * Turns a block of attribute definitions into a flat list of tags. Find climbs from a package
 * folder to the file; ReadFile decodes that into memory and lets ReadVersion check the $version
 * directive before ReadAttrs reads the block. These steps share the scanner's cursor, so their
 * order is fixed. A syntax error leaves the parsing as a VSyntaxError, which ReadAttrs turns into
 * null.
 */
#include "model/VConfigReader.h"

#include <memory>

#include "foundation/VFileStream.h"
#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VTag.h"

constinit const VString VConfigReader::FileName{u"profile"};
constinit const VString VConfigReader::FileExt{u"cfg"};

constinit const VString VConfigReader::MsgCommentBlock{
    u"Unexpected end of profile config file in the comment block. The comment block begins with '/*' sequence and "
    u"must end with '*/' sequence."};
constinit const VString VConfigReader::MsgIdentifierExpected{u"Identifier expected in the profile config file."};
constinit const VString VConfigReader::MsgConstantExpected{u"Constant decimal number expected in the profile config file."};
constinit const VString VConfigReader::MsgDelimiterExpected{u"Delimiter '%0' expected in the profile config file."};
constinit const VString VConfigReader::MsgWrongVersion{
    u"Can not read the profile config file, because of wrong version number. The content of the file is signed by "
    u"$version %0.x directive. But the Korvane can read only files signed with $version %1.x directive. Please "
    u"verify this $version directive."};
constinit const VString VConfigReader::MsgProfileKeyword{
    u"Expected keyword 'profile'. This keyword starts the block with profile configuration attributes."};
constinit const VString VConfigReader::MsgAttrKeyword{
    u"Expected keyword 'sys_attr' or 'usr_attr'. This keyword starts the definition of an attribute within the "
    u"profile config file."};
constinit const VString VConfigReader::MsgMissingSemicolon{u"Missing ';' at the end of the attribute definition."};
constinit const VString VConfigReader::MsgDefinedTwice{u"The attribute '%0' is defined twice in the profile config file."};

namespace {

// Platform packages written before the attributes were renamed still use
// the old names.
VString CurrentName(const VString& name) {
  // Applied before the duplicate test in ReadAttrs, so an old name and its present one in the same
  // file count as the same attribute.
  if (name == u"FormatOfBitmapResources") return AttrBitmapsMode;
  if (name == u"FormatOfStringConstants") return AttrStringsMode;
  return name;
}

}  // namespace

VConfigReader::VConfigReader(VStream* stream, VLogSink* sink, const VFile& file)
    : VTextFileScanner(stream, sink, file,
                       {MsgCommentBlock, MsgWrongVersion, MsgIdentifierExpected, MsgConstantExpected,
                        MsgDelimiterExpected},
                       VersionMajor) {}

VConfigReader::~VConfigReader() = default;

// --- Lexical operations ---------------------------------------------------------

VString VConfigReader::TextLine(char16_t terminator) {
  SkipSpace();
  VString line = ScanLine();
  if (line.GetLastChar() != terminator) {
    VStringCursor end = GetCursor();
    // Points the error at the last character of the line, where the terminator was expected; an
    // empty line has none, so the cursor's own column is used.
    int last = line.Length() > 0 ? end.GetColumn() - 1 : end.GetColumn();
    LogError(MsgDelimiterExpected.Format(VString(terminator, 1)), VStringCursor(end.GetLine(), last, -1));
  }
  // Takes off the terminator, which the test above has made sure of. Only the last character
  // counts, so "a;b;" gives "a;b".
  return line.Left(line.Length() - 1).SimpleTrim();
}

// --- Entry points ---------------------------------------------------------------

VTag* VConfigReader::ReadAttrs() {
  // Owns the tags read so far, so an error halfway frees them; release hands them to the caller on
  // success.
  auto result = std::make_unique<VTag>(VString());
  try {
    if (!TryKeyword(u"profile")) LogError(MsgProfileKeyword);
    Delimiter(u'{');
    while (!TryDelimiter(u'}')) {
      VStringCursor start = GetCursor();
      int user = 0;
      if (TryKeyword(u"sys_attr"))
        user = 0;
      else if (TryKeyword(u"usr_attr"))
        user = 1;
      else
        LogError(MsgAttrKeyword);
      VString name = CurrentName(Identifier());
      // "usr_attr Color.Dark = x;" gives the name "Color" and the type "Color.Dark"; without a dot
      // the type equals the name. For "sys_attr" the part after the dot is read but not kept, and
      // the stored type is empty.
      VString type = name;
      if (TryDelimiter(u'.')) type += VString(u".") + Identifier();
      VString value;
      if (TryDelimiter(u'=')) {
        value = TextLine(u';');
      } else if (!TryDelimiter(u';')) {
        LogError(MsgMissingSemicolon);
      }
      // Reported at the start of the second definition, as the cursor is already past it.
      if (result->Find(name)) LogError(MsgDefinedTwice.Format(name), start);
      result->Add(new VTypedAttribute(name, value, user ? type : VString()), nullptr);
    }
    return result.release();
  } catch (const VSyntaxError&) {
    return nullptr;
  }
}

// --- Files ----------------------------------------------------------------------

VFile VConfigReader::Find(const VFile& packageFolder) {
  VString wanted = VFile(FileName, FileExt).GetShortPath();
  VFile folder = packageFolder.GetFullPath();
  for (;;) {
    VFile exact(folder, FileName, FileExt);
    if (exact.Exists() && !exact.IsDirectory()) return exact;
    // The exact name is tried first because it needs no listing. The listing then finds a file
    // whose name differs only in case, where the file system tells the two apart.
    if (folder.Exists() && folder.IsDirectory()) {
      VFiles entries;
      entries.AddDirectory(folder, VFile(u"*"));
      for (int i = 0; i < entries.GetCount(); ++i) {
        VFile entry = entries.At(i);
        if (entry.GetShortPath().CompareI(wanted) == 0 && entry.Exists() && !entry.IsDirectory()) return entry;
      }
    }
    VString parent = folder.GetDirectory();
    // At the root there is no parent, or the parent is the folder itself; without this test the
    // loop would not end.
    if (parent.Length() == 0 || parent == folder.GetPath()) return VFile();
    folder = VFile(parent);
  }
}

VTag* VConfigReader::ReadFile(const VFile& file, VLogSink* sink) {
  VMemoryStream text;
  VFileStream::ReadText(file, text);
  VConfigReader reader(&text, sink, file);
  // The version comes first in the text, so it has to be read before the block. A null result
  // stands for a refused version as well as for a syntax error.
  if (!reader.ReadVersion()) return nullptr;
  return reader.ReadAttrs();
}
