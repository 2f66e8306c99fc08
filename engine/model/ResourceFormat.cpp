// Resources, resource variants and their attributes, with the conversions of
// the resources of older files.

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
constinit const VString kWordResource{u"resource"};
constinit const VString kWordResourceVariant{u"resource variant"};
constinit const VString kWordResourceItem{u"resource item"};

constinit const VString kFontClass{u"Resources::Font"};
constinit const VString kBitmapClass{u"Resources::Bitmap"};

constinit const VString kFileName{u"FileName"};
constinit const VString kAlphaName{u"AlphaName"};
constinit const VString kFirstChar{u"FirstChar"};
constinit const VString kLastChar{u"LastChar"};
constinit const VString kRanges{u"Ranges"};
constinit const VString kFormat{u"Format"};
constinit const VString kNative{u"Native"};
constinit const VString kAlpha8{u"Alpha8"};

// Attributes that newer resource classes expect, with their meta and default.
struct VAddedAttribute {
  const char16_t* name;
  const char16_t* meta;
  const char16_t* value;
};

// Resource passes the row count of this table to AddMissing as the literal 3, and that of the
// bitmap table as 2. A new row needs the number raised too, or it is never added.
const VAddedAttribute kFontAttributes[] = {
    {u"Kerning", u"fontkerning", u"true"},
    {u"HeightMode", u"fontheightmode", u"Compatible"},
    {u"RowDistance", u"fontrowdistance", u""},
};

const VAddedAttribute kBitmapAttributes[] = {
    {u"Dithering", u"bitmapdithering", u"Auto"},
    {u"Mode", u"bitmapmode", u"Default"},
};

void AddAttribute(VTag* tag, const VString& name, const VString& value) {
  tag->Add(new VAttribute(name, value), nullptr);
}

// A resource attribute: an entity with its meta type.
VEntity* AddItem(VTag* resource, const VString& name, const VString& meta) {
  auto* item = new VEntity(name, IdRESI);
  AddAttribute(item, AttrMeta, meta);
  resource->Add(item, nullptr);
  return item;
}

VEntity* FindItem(const VTag* resource, const VString& name) {
  VEntity* item = dynamic_cast<VEntity*>(resource->Find(name));
  return item && item->GetEntityID() == IdRESI ? item : nullptr;
}

// A null item is accepted and gives null, so the conversions can look into an attribute that the
// resource may not have.
VValue* FindValue(const VTag* item, const VString& name) {
  return item ? dynamic_cast<VValue*>(item->Find(name)) : nullptr;
}

// The value of that name, appended empty when the item has none.
VValue* NeedValue(VTag* item, const VString& name) {
  if (VValue* value = FindValue(item, name)) return value;
  auto* value = new VValue(name, VString(), 0);
  item->Add(value, nullptr);
  return value;
}

// Appends the listed attributes that the resource lacks, each with one default value. The test is
// by name alone: an attribute already there keeps its meta type and values, so a second run adds
// nothing.
void AddMissing(VTag* resource, const VAddedAttribute* added, int count) {
  for (int i = 0; i < count; ++i) {
    if (resource->Find(VString(added[i].name))) continue;
    VEntity* item = AddItem(resource, VString(added[i].name), VString(added[i].meta));
    item->Add(new VValue(AttrDefault, VString(added[i].value), 0), nullptr);
  }
}

// Older bitmaps kept an alpha file beside each image file; the format tells
// now which of the two a language uses.
void ConvertBitmapFormat(VTag* resource) {
  VEntity* format = AddItem(resource, kFormat, u"bitmapformat");
  VEntity* fileName = FindItem(resource, kFileName);
  VEntity* alphaName = FindItem(resource, kAlphaName);
  // Values are matched by name, one for each language. With the file "a.png" the format is Native,
  // whatever the alpha. With a blank file and the alpha "b.png" it is Alpha8, and the alpha text
  // moves into the file value. With both blank the format is empty.
  for (VValue* file = VValue::FindNext(fileName, nullptr); file; file = VValue::FindNext(fileName, file)) {
    VValue* alpha = FindValue(alphaName, file->GetName());
    VString f = file->GetValue().SimpleTrim();
    VString a = alpha ? alpha->GetValue().SimpleTrim() : VString();
    VString kind;
    if (f.Length() > 0) {
      kind = kNative;
    } else if (a.Length() > 0) {
      kind = kAlpha8;
      file->SetValue(alpha->GetValue());
    }
    format->Add(new VValue(file->GetName(), kind, 0), nullptr);
    // A matched alpha value goes away here, so the loop below meets only those without a file
    // value of their name and adds no second format value for a language. Without a match this
    // deletes null, which does nothing.
    delete alpha;
  }
  for (VValue* alpha = VValue::FindNext(alphaName, nullptr); alpha; alpha = VValue::FindNext(alphaName, alpha)) {
    VString kind = alpha->GetValue().SimpleTrim().Length() > 0 ? kAlpha8 : VString();
    format->Add(new VValue(alpha->GetName(), kind, 0), nullptr);
  }
  delete alphaName;
}

}  // namespace

// Reads a resource, appends it to the owner and then brings a font or bitmap up to the present
// attributes. The unique_ptr holds the entity while its items are read, so an exception there
// frees it. The conversions come last because they need the complete items: run earlier,
// AddMissing would add a Kerning that the text goes on to define.
VEntity* VReader::Resource(VTag* owner) {
  VString type = TypeExpression();
  const VString& name = DefinedName(owner, kWordResource);
  NeedBricksRect(0);
  NeedGenerator(kTrue);
  std::unique_ptr<VEntity> entity = NewDefinition(name, IdRESO, inherited_,
                                                  {{AttrResourceClass, type},
                                                   {AttrBricksRect, rect_},
                                                   {AttrGenerator, generator_},
                                                   {AttrDescription, description_}});
  ResourceItems(entity.get(), 0);
  VEntity* resource = AppendEntity(owner, entity);
  if (type == kFontClass) {
    if (major_ < 5) ConvertFont(resource);
    AddMissing(resource, kFontAttributes, 3);
  } else if (type == kBitmapClass) {
    if (!resource->Find(kFormat)) ConvertBitmapFormat(resource);
    AddMissing(resource, kBitmapAttributes, 2);
    // If ConvertBitmapFormat ran, AlphaName is already gone and this deletes null. The line
    // matters for a bitmap that was read with a Format.
    delete resource->Find(kAlphaName);
    delete resource->Find(AttrOptimization);
  }
  return resource;
}

// Reads a variant: its name, the resource it varies and its own attributes. No class is read here,
// so the alpha step goes by the presence of AlphaName instead of the type.
VEntity* VReader::VResource(VTag* owner) {
  const VString& name = DefinedName(owner, kWordResourceVariant);
  VString origin = VariantOrigin(kWordResource, u";");
  NeedBricksRect(0);
  std::unique_ptr<VEntity> entity = NewDefinition(
      name, IdVRES, inherited_,
      {{AttrVariantOf, origin}, {AttrVariant, variant_}, {AttrBricksRect, rect_}, {AttrDescription, description_}});
  ResourceItems(entity.get(), 1);
  VEntity* variant = AppendEntity(owner, entity);
  // The alpha files of older variants become their file names.
  if (VEntity* alphaName = FindItem(variant, kAlphaName)) {
    VEntity* fileName = FindItem(variant, kFileName);
    if (!fileName) {
      fileName = new VEntity(kFileName, IdRESI);
      variant->Add(fileName, nullptr);
    }
    // The alpha text wins over a file name of the same language: the file "a.png" and the alpha
    // "b.png" end as "b.png". A language with only an alpha value gets a new file value.
    for (VValue* alpha = VValue::FindNext(alphaName, nullptr); alpha; alpha = VValue::FindNext(alphaName, alpha))
      NeedValue(fileName, alpha->GetName())->SetValue(alpha->GetValue());
    delete alphaName;
  }
  return variant;
}

// ";" or the braced "attr" lines of a resource or resource variant.
void VReader::ResourceItems(VEntity* resource, int variant) {
  // The semicolon is the only way to write no attributes: the loop asks for "attr" before it looks
  // for the closing brace, so an empty pair of braces is an error.
  if (TryDelimiter(u';')) return;
  Delimiter(u'{');
  do {
    if (!TryKeyword(kAttr)) NoKeyword(MsgResourceAttrKeyword, MsgResourceAttrSign);
    variant ? VResourceItem(resource) : ResourceItem(resource);
    SkipSpaceNL();
  } while (!IsEqual(u'}'));
  GetChar();
}

VEntity* VReader::ResourceItem(VTag* owner) {
  VString meta = TypeExpression();
  const VString& name = DefinedName(owner, kWordResourceItem);
  std::unique_ptr<VEntity> entity = NewDefinition(name, IdRESI, inherited_, {{AttrMeta, meta}});
  Initializer(entity.get(), 0);
  // An attribute whose initializer gives no default gets an empty one.
  if (!entity->Find(AttrDefault)) entity->Add(new VValue(AttrDefault, VString(), 0), nullptr);
  return AppendEntity(owner, entity);
}

// Unlike ResourceItem, reads no meta type and adds no default, so the item holds just the values
// that the variant itself states.
VEntity* VReader::VResourceItem(VTag* owner) {
  const VString& name = DefinedName(owner, kWordResourceItem);
  std::unique_ptr<VEntity> entity(new VEntity(name, IdRESI, inherited_));
  Initializer(entity.get(), 0);
  return AppendEntity(owner, entity);
}

// Fonts of older files named one character range by its first and last
// character.
void VReader::ConvertFont(VEntity* resource) {
  VEntity* ranges = FindItem(resource, kRanges);
  if (!ranges) {
    // Every attribute of a resource has its default value, as one read from text.
    ranges = AddItem(resource, kRanges, u"fontranges");
    ranges->Add(new VValue(AttrDefault, VString(), 0), nullptr);
  }
  VEntity* first = FindItem(resource, kFirstChar);
  VEntity* last = FindItem(resource, kLastChar);
  // A range needs both ends. With one missing, the other stays in the resource, as does the Ranges
  // item made above.
  if (!first || !last) return;
  for (VValue* from = VValue::FindNext(first, nullptr); from; from = VValue::FindNext(first, from)) {
    VValue* to = FindValue(last, from->GetName());
    if (!to) continue;
    VValue* range = NeedValue(ranges, from->GetName());
    // The first character "32" and the last "255" give "32-255". If Ranges already holds "0-31"
    // for that language, it becomes "0-31, 32-255".
    VString text = VString(u"%0-%1").Format(from->GetValue(), to->GetValue());
    if (range->GetValue().Trim().Length() > 0) {
      range->SetValue(range->GetValue() + u", " + text);
    } else {
      range->SetValue(text);
    }
  }
  delete first;
  delete last;
  resource->AddModified();
}

// --- Writing ----------------------------------------------------------------------

void VWriter::WriteResource(VEntity* entity) {
  WriteHead(entity, headOutput);
  Put(u"resource ");
  WriteTypeExpr(entity, AttrResourceClass);
  Put(u" ");
  Put(entity->GetName());
  WriteResourceItems(entity, 0);
}

void VWriter::WriteVResource(VEntity* entity) {
  WriteHead(entity, headVariant);
  Put(u"vresource ");
  Put(entity->GetName());
  WriteOrigin(entity);
  WriteResourceItems(entity, 1);
}

// Mirrors VReader::ResourceItems: without attributes a semicolon is written, as empty braces could
// not be read back.
void VWriter::WriteResourceItems(VEntity* entity, int variant) {
  if (!VEntity::FindNext(entity, IdRESI, nullptr)) {
    NewLine(u";");
    return;
  }
  NewLine();
  OpenBody();
  for (VEntity* item = VEntity::FindNext(entity, IdRESI, nullptr); item; item = VEntity::FindNext(entity, IdRESI, item))
    variant ? WriteVResourceItem(item) : WriteResourceItem(item);
  CloseBody();
}

void VWriter::WriteResourceItem(VEntity* entity) {
  Put(u"attr ");
  WriteTypeExpr(entity, AttrMeta);
  Put(u" ");
  Put(entity->GetName());
  WriteInitializer(entity, 0);
}

// The meta type is left out because VReader::VResourceItem takes the word after "attr" as the
// name.
void VWriter::WriteVResourceItem(VEntity* entity) {
  Put(u"attr ");
  Put(entity->GetName());
  WriteInitializer(entity, 1);
}
