// Auto objects, auto object variants, inline code and notes.

#include <memory>

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VTag.h"
#include "model/VWriter.h"

namespace {

constinit const VString kTrue{u"true"};
constinit const VString kAttr{u"attr"};

// Kind words of the duplicate and variant messages.
constinit const VString kWordObject{u"object"};
constinit const VString kWordObjectVariant{u"object variant"};
constinit const VString kWordInline{u"inline block"};
constinit const VString kWordNote{u"note"};

// What a note reads from its braces, and what it gets when the text gave none.
struct VNoteKind {
  // The keyword that follows "note" in the text and selects this row.
  const char16_t* word;
  int id;
  // The references and pointers in a row refer to the shared strings, so the table copies none of
  // them.
  const VString& message;
  const VString& first;
  // Null for a kind with a single attribute; secondDefault is then null as well and must not be
  // used.
  const VString* second;
  const char16_t* firstDefault;
  const char16_t* secondDefault;
};

void AddAttribute(VTag* tag, const VString& name, const VString& value) {
  tag->Add(new VAttribute(name, value), nullptr);
}

}  // namespace

// Reads the type, the name and the presets of an auto object. The description, the brick and the
// generator flag come from reader fields and not from the text after the keyword.
VEntity* VReader::AutoObject(VTag* owner) {
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, kWordObject);
  NeedBricksRect(0);
  NeedGenerator(kTrue);
  std::unique_ptr<VEntity> entity = NewDefinition(
      name, IdAUOB, inherited_,
      {{AttrClass, type}, {AttrDescription, description_}, {AttrBricksRect, rect_}, {AttrGenerator, generator_}});
  // The presets become children of the entity before AppendEntity hands it to the owner; until
  // then the unique_ptr frees it if reading is abandoned by an exception.
  ReadPresets(entity.get());
  return AppendEntity(owner, entity);
}

// A variant names its origin in place of a type, and carries the variant condition from variant_
// but no generator flag.
VEntity* VReader::VAutoObject(VTag* owner) {
  const VString& name = DefinedName(owner, kWordObjectVariant);
  VString origin = VariantOrigin(kWordObject, u";");
  NeedBricksRect(0);
  std::unique_ptr<VEntity> entity = NewDefinition(
      name, IdVAUO, inherited_,
      {{AttrVariantOf, origin}, {AttrVariant, variant_}, {AttrBricksRect, rect_}, {AttrDescription, description_}});
  ReadPresets(entity.get());
  return AppendEntity(owner, entity);
}

// Auto objects take presets in the current form in every version.
void VReader::ReadPresets(VEntity* entity) {
  // A lone ';' stands for no presets, the form that WritePresets produces for an object without
  // any.
  if (TryDelimiter(u';')) return;
  Delimiter(u'{');
  while (TryKeyword(u"preset")) ObjectPreset(entity);
  Delimiter(u'}');
}

VString VReader::VariantOrigin(const VString& word, const char16_t* stops) {
  // Without a colon the origin is empty and that is accepted; a colon with nothing behind it is an
  // error, with the kind word filled into the message.
  if (!TryDelimiter(u':')) return VString();
  VString origin = ScanUntil(stops).Trim();
  if (origin.Length() == 0) LogError(MsgVariantOrigin.Format(word));
  return origin;
}

VEntity* VReader::Inline(VTag* owner) {
  const VString& name = DefinedName(owner, kWordInline);
  NeedBricksRect(0);
  NeedGenerator(kTrue);
  std::unique_ptr<VEntity> entity =
      NewDefinition(name, IdINLI, inherited_,
                    {{AttrBricksRect, rect_}, {AttrGenerator, generator_}, {AttrDescription, description_}});
  // Reads the braces and the text between them and adds the text as a VLogic child.
  CodeBody(entity.get(), MsgInlineBrace, name);
  return AppendEntity(owner, entity);
}

VEntity* VReader::Note(VTag* owner) {
  static const VNoteKind kinds[] = {
      {u"group", IdNOGR, MsgGroupAttribute, AttrBounds, nullptr, u"<10,10,110,110>", nullptr},
      {u"legend", IdNOLE, MsgLegendAttribute, AttrBounds, nullptr, u"<10,10,110,110>", nullptr},
      {u"arrow", IdNOAR, MsgArrowAttribute, AttrPoint1, &AttrPoint2, u"<10,10>", u"<110,110>"},
  };
  const VNoteKind* kind = nullptr;
  // Once a row has matched, the test on kind stops further keywords from being taken. In "note
  // group legend" the second word is the note's name and has to stay in the text.
  for (const VNoteKind& candidate : kinds)
    if (!kind && TryKeyword(VString(candidate.word))) kind = &candidate;
  if (!kind) LogError(MsgNoteType);
  const VString& name = DefinedName(owner, kWordNote);
  std::unique_ptr<VEntity> entity(new VEntity(name, kind->id, inherited_));
  // The description from the head becomes the visible text of a group or a legend. An arrow has no
  // such attribute.
  if (kind->id == IdNOGR) AddAttribute(entity.get(), AttrCaption, description_);
  if (kind->id == IdNOLE) AddAttribute(entity.get(), AttrText, description_);
  if (!TryDelimiter(u';')) {
    Delimiter(u'{');
    // The braces must hold at least one attribute, since '}' is looked for after the first one has
    // been read.
    do {
      if (!TryKeyword(kAttr)) LogError(MsgNoteAttrExpected);
      SkipSpaceNL();
      // Taken before the identifier, so both messages below point at the attribute's name and not
      // behind it.
      VStringCursor attributeAt = GetCursor();
      VString attribute = Identifier();
      if (attribute != kind->first && !(kind->second && attribute == *kind->second))
        LogError(kind->message.Format(attribute), attributeAt);
      if (entity->Find(attribute)) LogError(MsgNoteAttrDefined.Format(attribute, name), attributeAt);
      VString value;
      // An attribute followed directly by ';' is stored with an empty value. It then counts as
      // given, and the default below is not used.
      if (!TryDelimiter(u';')) {
        Delimiter(u'=');
        value = TextLine(u';');
      }
      AddAttribute(entity.get(), attribute, value);
      SkipSpaceNL();
    } while (!IsEqual(u'}'));
    // Takes the '}' that the loop condition merely looked at.
    GetChar();
  }
  // Fills in what the text left out. An arrow that gives just Point2 gets Point1 = <10,10> and
  // keeps its own second point.
  if (!entity->Find(kind->first)) AddAttribute(entity.get(), kind->first, kind->firstDefault);
  if (kind->second && !entity->Find(*kind->second)) AddAttribute(entity.get(), *kind->second, kind->secondDefault);
  return AppendEntity(owner, entity);
}

// --- Writing ----------------------------------------------------------------------

void VWriter::WriteAutoObject(VEntity* entity) {
  WriteHead(entity, headOutput);
  Put(u"autoobject ");
  WriteTypeExpr(entity, AttrClass);
  Put(u" ");
  Put(entity->GetName());
  WritePresets(entity);
}

void VWriter::WriteVAutoObject(VEntity* entity) {
  WriteHead(entity, headVariant);
  Put(u"vautoobject ");
  Put(entity->GetName());
  WriteOrigin(entity);
  WritePresets(entity);
}

void VWriter::WriteOrigin(VEntity* entity) {
  VString origin = VAttribute::Attribute(entity, AttrVariantOf, VString::Empty).Trim();
  // Without an origin the colon is left out too, because VariantOrigin reports a colon that
  // nothing follows.
  if (origin.Length() == 0) return;
  Put(u" : ");
  WriteTextLine(origin);
}

void VWriter::WriteInline(VEntity* entity) {
  WriteHead(entity, headOutput);
  Put(u"inline ");
  NewLine(entity->GetName());
  NewLine(u"{");
  // The two columns match the indentation that CodeBody expects of body lines.
  Indent(2);
  // An empty body gives one empty line, which reads back as the empty body.
  auto* body = dynamic_cast<VLogic*>(entity->Find(AttrLogic));
  NewLine(body ? body->GetText() : VString());
  Indent(-2);
  NewLine(u"}");
  SoftNewLine(1);
}

void VWriter::WriteNoteGroup(VEntity* entity) { WriteNoteFrame(entity, AttrCaption, u"note group "); }

void VWriter::WriteNoteLegend(VEntity* entity) { WriteNoteFrame(entity, AttrText, u"note legend "); }

// Shared by groups and legends. The text attribute goes into the head as a description, because
// the reader takes it back from there, and the bounds are the one attribute in the braces.
void VWriter::WriteNoteFrame(VEntity* entity, const VString& textName, const VString& keyword) {
  int pending = BeginHead();
  VString text = VAttribute::Attribute(entity, textName, VString::Empty);
  if (text.Length() > 0) {
    PutDescription(text);
    NewLine();
  }
  EndHead(pending);
  Put(keyword);
  NewLine(entity->GetName());
  OpenBody();
  WriteNoteAttribute(entity, AttrBounds, u"<10,10,110,110>");
  CloseBody();
}

// An arrow has no text to keep, so no head is written before its keyword.
void VWriter::WriteNoteArrow(VEntity* entity) {
  SoftNewLine(1);
  Put(u"note arrow ");
  NewLine(entity->GetName());
  OpenBody();
  WriteNoteAttribute(entity, AttrPoint1, u"<10,10>");
  WriteNoteAttribute(entity, AttrPoint2, u"<110,110>");
  CloseBody();
}

// A note built without the attribute gets the value the reader would give it,
// so that its braces are never empty.
void VWriter::WriteNoteAttribute(VEntity* entity, const VString& name, const VString& defaultValue) {
  if (auto* attribute = dynamic_cast<VAttribute*>(entity->Find(name))) {
    WriteAttribute(attribute);
    return;
  }
  // A temporary on the stack: the default goes into the text, while the entity itself stays
  // without the attribute.
  VAttribute missing(name, defaultValue);
  WriteAttribute(&missing);
}
