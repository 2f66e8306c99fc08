/*
 * Turns entities into project text on the generator's stream, each line built from Put, NewLine
 * and SoftNewLine. A public call runs its work inside Guarded, so a VException thrown below it
 * ends in the sink and as a return of 0. Write chooses the route by the tag's class and
 * WriteEntity by the entity's kind; the construct writers reached that way share the head,
 * description and body helpers. A head goes out between BeginHead and EndHead, a body between
 * OpenBody and CloseBody.
 */
#include "model/VWriter.h"

#include <memory>

#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VTag.h"

namespace {

constinit const VString kComment{u"// "};
constinit const VString kBackslash{u"\\"};
constinit const VString kNotSupported{u"Definitions of the kind '%0' can not be written by this version yet."};

// An attribute as the head lines write it: blanks at both ends dropped.
VString Trimmed(const VTag* tag, const VString& name) {
  // An attribute that holds nothing but blanks comes out empty, so PutDirective writes no line for
  // it.
  return VAttribute::Attribute(tag, name, VString::Empty).SimpleTrim();
}

// A head directive line, unless its value is empty or the one it goes without.
void PutDirective(VGenerator& out, const char16_t* directive, const VString& value, const VString& omitted) {
  // With "true" omitted, as WriteVariant asks, a value of "true" gives no line and "Win32" gives
  // "$variant Win32".
  if (value.Length() == 0 || value == omitted) return;
  out.Put(directive);
  out.Put(value);
  out.NewLine();
}

}  // namespace

VWriter::VWriter(VStream* stream, VLogSink* sink) : VGenerator(stream, WrapColumn), sink_(sink) {}

VWriter::~VWriter() = default;

void VWriter::LogError(const VString& message) {
  if (!sink_) return;
  // The unique_ptr frees the item if Add throws; release comes only after Add has returned, when
  // the sink holds the item.
  std::unique_ptr<VLogItem> item(new VLogFatalError(message));
  sink_->Add(item.get(), -1);
  item.release();
}

void VWriter::NotSupported(const VString& construct) { throw VException(kNotSupported.Format(construct)); }

// --- Public lines ---------------------------------------------------------------

int VWriter::WriteVersion() {
  return Guarded([this] {
    Put(u"$version ");
    // The minor version is two hexadecimal digits, the major plain decimal: 10 and 0 give "10.00".
    Put(VString::Int(VersionMajor) + VString(u".") + VString::Hex(VersionMinor, 2));
    NewLine();
    SoftNewLine(1);
  });
}

int VWriter::WriteDescription(const VString& text) {
  return Guarded([this, &text] {
    if (text.Length() == 0) return;
    PutDescription(text);
    NewLine();
    SoftNewLine(1);
  });
}

int VWriter::WriteScope(const VString& scope) {
  return Guarded([this, &scope] {
    Put(scope.Length() > 0 ? VString(u"$scope ") + scope : VString(u"$scope"));
    NewLine();
    SoftNewLine(1);
  });
}

int VWriter::WriteIncludes(const VStringVector& names) {
  return Guarded([this, &names] {
    SoftNewLine(1);
    for (int i = 0; i < names.GetSize(); ++i) {
      Put(u"$include ");
      Put(names.Get(i));
      NewLine();
    }
  });
}

int VWriter::Write(VTag* tag) {
  return Guarded([this, tag] {
    // A tag of another class, or a null one, matches none of the casts: nothing is written and the
    // call still returns 1.
    if (auto* root = dynamic_cast<VRoot*>(tag)) {
      WriteRoot(root);
    } else if (auto* attribute = dynamic_cast<VAttribute*>(tag)) {
      WriteAttribute(attribute);
    } else if (auto* entity = dynamic_cast<VEntity*>(tag)) {
      WriteEntity(entity);
    }
  });
}

// --- Shared line writers --------------------------------------------------------

void VWriter::PutDescription(const VString& text) {
  // The last line gets no line feed here, the callers add it. "a\nb" gives "// a", a line feed and
  // "// b"; "a\n" stops after the line feed, and the caller's NewLine then makes the empty line.
  // Both callers stop an empty text before it gets here.
  int n = text.Length();
  int start = 0;
  for (;;) {
    int end = text.Find(u'\n', start);
    if (end < 0) end = n;
    VString line = text.Middle(start, end - start);
    PutLines(line, kComment, VString::Empty, kBackslash);
    // The reader joins a line that ends in '\' with the next one: a second
    // '\' and an empty comment line give such a line back as it was.
    if (line.GetLastChar() == u'\\') {
      Put(kBackslash);
      NewLine();
      Put(kComment);
    }
    if (end >= n) return;
    NewLine();
    start = end + 1;
    // A final line feed becomes an empty line after the comments.
    if (start == n) return;
  }
}

void VWriter::WriteDescription(VTag* tag) {
  VString text = VAttribute::Attribute(tag, AttrDescription, VString::Empty);
  if (text.Length() == 0) return;
  PutDescription(text);
  NewLine();
}

void VWriter::WriteRect(VTag* tag) { PutDirective(*this, u"$rect ", Trimmed(tag, AttrBricksRect), VString::Empty); }

void VWriter::WriteOutput(VEntity* entity, const VString& defaultValue) {
  PutDirective(*this, u"$output ", Trimmed(entity, AttrGenerator), defaultValue);
}

void VWriter::WriteMultiLingual(VEntity* entity) {
  PutDirective(*this, u"$multilingual ", Trimmed(entity, AttrMultiLingual), u"false");
}

void VWriter::WriteVariant(VEntity* entity) {
  PutDirective(*this, u"$variant ", Trimmed(entity, AttrVariant), u"true");
}

void VWriter::WriteTextLine(const VString& text) {
  for (char16_t c : text.View())
    if (c != u';' && c != u'=') WriteChar(c);
}

int VWriter::BeginHead() { return SoftNewLine(1); }

// BeginHead hands over the request that stood before its own. After CloseBody it is 1 and the
// blank line stays; after a plain "object Core::Text A;" line it is not, so the request BeginHead
// made is taken back unless a head line has already used it.
void VWriter::EndHead(int pending) {
  // No head lines and no blank line asked for before: the keyword line
  // follows the previous definition directly.
  if (pending != 1) SoftNewLine(0);
}

void VWriter::OpenBody() {
  Put(u"{");
  Indent(2);
  NewLine();
  SoftNewLine(0);
}

void VWriter::CloseBody() {
  // The indent goes back first, so that "}" stands under its keyword. The 0 drops the blank line
  // that the last member may have asked for; the 1 asks for one behind the body.
  Indent(-2);
  SoftNewLine(0);
  Put(u"}");
  NewLine();
  SoftNewLine(1);
}

// --- Dispatch -------------------------------------------------------------------

void VWriter::WriteRoot(VRoot* root) {
  // The 0 ends the list, which carries no length. Entities of other kinds directly under the root
  // are passed over.
  static const int kKinds[] = {IdLANG, IdNOAR, IdNOGR, IdNOLE, IdPROF, IdSTYL, IdUNIT, 0};
  for (VEntity* entity = VEntity::FindNext(root, kKinds, nullptr); entity;
       entity = VEntity::FindNext(root, kKinds, entity))
    WriteEntity(entity);
}

void VWriter::WriteEntity(VEntity* entity) {
  switch (entity->GetEntityID()) {
    case IdARGU: WriteArgument(entity); break;
    case IdARRA: WriteArray(entity); break;
    case IdAUOB: WriteAutoObject(entity); break;
    case IdCLAS: WriteClass(entity); break;
    case IdCONS: WriteConst(entity); break;
    case IdENUI: WriteEnumerator(entity); break;
    case IdENUM: WriteEnum(entity); break;
    case IdINLI: WriteInline(entity); break;
    case IdLANG: WriteLanguage(entity); break;
    case IdMACR: WriteMacro(entity); break;
    case IdMETH: WriteMethod(entity); break;
    case IdNOAR: WriteNoteArrow(entity); break;
    case IdNOGR: WriteNoteGroup(entity); break;
    case IdNOLE: WriteNoteLegend(entity); break;
    case IdOBJE: WriteObject(entity); break;
    case IdOBJP: WriteObjectPreset(entity); break;
    case IdONGE: WriteOnGet(entity); break;
    case IdONSE: WriteOnSet(entity); break;
    case IdPROF: WriteProfile(entity); break;
    case IdPROP: WriteProperty(entity); break;
    case IdRESI: WriteResourceItem(entity); break;
    case IdRESO: WriteResource(entity); break;
    case IdSET: WriteSet(entity); break;
    case IdSLOT: WriteSlot(entity); break;
    case IdSTYL: WriteStyle(entity); break;
    case IdUNIT:
      // The kind alone is not enough, as WriteUnit needs a VUnitEntity; an entity of another class
      // is skipped without an error.
      if (auto* unit = dynamic_cast<VUnitEntity*>(entity)) WriteUnit(unit);
      break;
    case IdVARI: WriteVariable(entity); break;
    case IdVAUO: WriteVAutoObject(entity); break;
    case IdVCLA: WriteVClass(entity); break;
    case IdVCON: WriteVConst(entity); break;
    case IdVRES: WriteVResource(entity); break;
    default: break;
  }
}
