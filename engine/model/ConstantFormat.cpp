// Constants, constant variants, enumerations, sets and their items.

#include <memory>

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VReader.h"
#include "model/VTag.h"
#include "model/VWriter.h"

namespace {

// Turns the text of constant-like definitions into entities and prints such entities back as text.
// A reading method asks for the name before it builds the entity, fills the entity from the
// reader's pending head fields, parses what follows the name and gives the entity to its owner
// last. Until that step a unique_ptr holds the entity, so leaving early frees it together with the
// pointer. The writing methods follow the order the reader expects: head, keyword, name, then
// initializer or body.
constinit const VString kTrue{u"true"};
constinit const VString kItem{u"item"};
constinit const VString kNote{u"note"};

// Kind words of the duplicate and variant messages.
constinit const VString kWordConstant{u"constant"};
constinit const VString kWordConstantVariant{u"constant variant"};
constinit const VString kWordEnum{u"enum"};
constinit const VString kWordSet{u"set"};
constinit const VString kWordEnumerator{u"enumerator"};

// The entities an enumeration or set body holds and writes.
const int kEnumEntities[] = {IdENUI, IdNOAR, IdNOGR, IdNOLE, 0};

}  // namespace

VEntity* VReader::Const(VTag* owner) {
  // The type stands before the name in the text, so it has to be scanned first; WriteConst prints
  // the two in the same order.
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, kWordConstant);
  NeedBricksRect(0);
  NeedGenerator(kTrue);
  std::unique_ptr<VEntity> entity = NewDefinition(name, IdCONS, inherited_,
                                                  {{AttrConstantType, type},
                                                   {AttrBricksRect, rect_},
                                                   {AttrGenerator, generator_},
                                                   {AttrDescription, description_}});
  Initializer(entity.get(), 0);
  // A constant always has its default value, even when the text gave none.
  if (!entity->Find(AttrDefault)) entity->Add(new VValue(AttrDefault, VString(), 0), nullptr);
  return AppendEntity(owner, entity);
}

VEntity* VReader::VConst(VTag* owner) {
  const VString& name = DefinedName(owner, kWordConstantVariant);
  VString origin = VariantOrigin(kWordConstant, u";=");
  NeedBricksRect(0);
  // Unlike Const, this attaches no generator value and adds no empty default of its own after the
  // initializer.
  std::unique_ptr<VEntity> entity = NewDefinition(
      name, IdVCON, inherited_,
      {{AttrVariantOf, origin}, {AttrVariant, variant_}, {AttrBricksRect, rect_}, {AttrDescription, description_}});
  Initializer(entity.get(), 0);
  return AppendEntity(owner, entity);
}

VEntity* VReader::Enum(VTag* owner) { return Enumeration(owner, IdENUM, kWordEnum, MsgEnumKeyword, MsgEnumSign); }

VEntity* VReader::Set(VTag* owner) { return Enumeration(owner, IdSET, kWordSet, MsgSetKeyword, MsgSetSign); }

// Enum and Set share this and differ only in id, kind word and messages. A ';' after the name
// gives an entity without a body.
VEntity* VReader::Enumeration(VTag* owner, int id, const VString& word, const VString& keywordMsg,
                              const VString& signMsg) {
  const VString& name = DefinedName(owner, word);
  NeedBricksRect(0);
  NeedGenerator(kTrue);
  std::unique_ptr<VEntity> entity = NewDefinition(
      name, id, inherited_, {{AttrBricksRect, rect_}, {AttrGenerator, generator_}, {AttrDescription, description_}});
  if (!TryDelimiter(u';')) {
    Delimiter(u'{');
    VBrickScope bricks(this);
    // The body runs at least once, so "{" directly followed by "}" ends up in NoKeyword; an
    // enumeration without items has to use the ';' form.
    do {
      DefinitionsHead();
      if (TryKeyword(kItem)) {
        Enumerator(entity.get());
      } else if (TryKeyword(kNote)) {
        Note(entity.get());
      } else {
        NoKeyword(keywordMsg, signMsg);
      }
      // IsEqual looks at the current character, so the space before a possible '}' must be gone by
      // then. The brace itself is consumed after the loop.
      SkipSpaceNL();
    } while (!IsEqual(u'}'));
    GetChar();
  }
  return AppendEntity(owner, entity);
}

VEntity* VReader::Enumerator(VTag* owner) {
  // The duplicate check covers only the enumeration passed as owner, so two enumerations may use
  // the same item name.
  const VString& name = DefinedName(owner, kWordEnumerator);
  NeedBricksRect(0);
  std::unique_ptr<VEntity> entity =
      NewDefinition(name, IdENUI, inherited_, {{AttrBricksRect, rect_}, {AttrDescription, description_}});
  DefaultInitializer(entity.get(), true);
  return AppendEntity(owner, entity);
}

// --- Writing ----------------------------------------------------------------------

void VWriter::WriteConst(VEntity* entity) {
  WriteHead(entity, headOutput);
  Put(u"const ");
  WriteTypeExpr(entity, AttrConstantType);
  Put(u" ");
  Put(entity->GetName());
  WriteInitializer(entity, 0);
}

void VWriter::WriteVConst(VEntity* entity) {
  // headVariant makes WriteHead add the variant line in place of the output line that constants
  // get.
  WriteHead(entity, headVariant);
  Put(u"vconst ");
  Put(entity->GetName());
  WriteOrigin(entity);
  WriteInitializer(entity, 1);
}

void VWriter::WriteEnum(VEntity* entity) { WriteEnumeration(entity, u"enum "); }

void VWriter::WriteSet(VEntity* entity) { WriteEnumeration(entity, u"set "); }

void VWriter::WriteEnumeration(VEntity* entity, const VString& keyword) {
  WriteHead(entity, headOutput);
  Put(keyword);
  Put(entity->GetName());
  // Only the entities the body writes count: "{" right before "}" does not
  // read back.
  if (!VEntity::FindNext(entity, kEnumEntities, nullptr)) {
    // This is the form that Enumeration accepts in place of a body.
    NewLine(u";");
    return;
  }
  NewLine();
  OpenBody();
  // Passing the last child back to FindNext continues the search behind it; children whose id is
  // not in the list are skipped.
  for (VEntity* child = VEntity::FindNext(entity, kEnumEntities, nullptr); child;
       child = VEntity::FindNext(entity, kEnumEntities, child))
    WriteEntity(child);
  CloseBody();
}

void VWriter::WriteEnumerator(VEntity* entity) {
  WriteHead(entity, headPlain);
  Put(u"item ");
  Put(entity->GetName());
  WriteInitializer(entity, 0);
}
