/*
 * Turns the entities of a unit into rows of an attribute list and carries edits of those rows back
 * to the tags behind them. A member adapter asks the virtual FindValuesOwner whether a name stands
 * for an entity with values of its own: a property of an auto object, the constant itself or an
 * item of a resource. If so, the edit goes to the default value below that entity, otherwise to
 * the plain attributes in VMemberAdapter. GetAdapter leads one level down, for constants and
 * resource items to VVariantsAdapter with one indented row per value, for rect, point and color
 * values to the component adapters.
 */
#include "shells/VUnitAdapters.h"

#include <memory>

#include "build/VUnit.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VAttrItem.h"
#include "shells/VShell.h"
#include "shells/VValueAdapters.h"

namespace {

// Prefix that marks the type of a constant's values. IsCompound and VVariantsAdapter::GetAdapter
// drop exactly one character to get the bare type, so it has to stay one character long.
const VString Section = VString(u"\u00A7");
// The three types whose values split into components. IsCompound and NewComponentAdapter must name
// the same ones, or a row would be shown as expandable without an adapter behind it.
const VString Rect = u"rect";
const VString Point = u"point";
const VString Color = u"color";

// FindHelp hands out a pointer to the text, so tables of this type have to live as long as the
// program does.
struct Help {
  const char16_t* name;
  VString text;
};

const VString constDefaultHelp =
    u"Stores the default value of the constant.\nAdditional language dependent values of this constant are available "
    u"after a click on the plus sign.";
const VString variantsDefaultHelp =
    u"The default value.\nThis default value is used when the constant or resource does not contain a value "
    u"explicitly assigned for the currently selected language.";
// Format puts the name of the language in place of %0.
const VString variantsLanguageHelp =
    u"The language dependent value for the language '%0'.\nThis is the value the constant or resource results in "
    u"when the currently selected language is '%0'.";
const VString resourceItemHelp =
    u"Stores the default value of the resource attribute '%0'.\nAdditional language dependent values of this "
    u"attribute are available after a click on the plus sign.";

// Consulted only for names that FindValuesOwner finds as an item of the resource. An item without
// an entry here gets resourceItemHelp with its name filled in, so a new attribute works without a
// new entry.
const Help resourceHelp[] = {
    {u"FileName",
     u"The path to the BMP, PNG, JPG, GIF, MJPEG or AVI file whose pixel data the resource converter turns into "
     u"code.\nThe transparency of a PNG file is evaluated. All frames of an MJPEG file, or of an AVI file with an "
     u"MJPEG stream, become one animated multi-frame bitmap. A relative path is sought relative to the folder of the "
     u"unit file that defines the resource, then in the project folder."},
    {u"FrameSize",
     u"The size in pixel of one frame of a multi-frame bitmap whose frames lie side by side as tiles (image lists, "
     u"short animations).\nWithout it the whole bitmap is its only frame. For MJPEG or AVI sources it is the size of "
     u"one MJPEG frame."},
    {u"FrameDelay",
     u"The delay in milliseconds between two frames of an animated multi-frame bitmap whose frames have the size "
     u"'FrameSize'.\nWithout it the delay is 0 and the bitmap is not animated. For MJPEG or AVI sources the delay is "
     u"taken from the file unless one is given here."},
    {u"Format",
     u"The target format of the conversion.\nNative: the native colour format of the target; colour and opacity are "
     u"kept. Alpha8: opacity only; without opacity information it is derived from the luminance, white fully opaque, "
     u"black fully transparent. Index8: the most compact format with up to 256 colours per bitmap; Native when the "
     u"target lacks it. RGB565: 5:6:5 bits for red, green and blue, no alpha, fully opaque; Native when the target "
     u"lacks it."},
    {u"Dithering",
     u"The dithering mode of the conversion.\nNone: no dithering. ErrorDiffusion or OrderedDithering: that "
     u"algorithm; None is assumed when the colour format needs no dithering. Auto: chosen by the colour format of "
     u"the bitmap."},
    {u"Mode",
     u"How the code of the bitmap is generated.\nCompressed: the pixel data is compressed and decompressed at run "
     u"time into extra surface or video memory. DirectAccess: the native format is read directly from ROM without "
     u"surface memory. Default: as the profile's attribute 'ModeOfBitmapResources' says."},
    {u"FontName",
     u"The name of a TrueType font. The desired font must exist and be installed correctly under Windows. "
     u"Alternatively you can copy the corresponding TTF or OTF file to one of the directories containing your "
     u"project units or the project file. Korvane will install the fonts temporarily when the project is opened. In "
     u"all cases only TrueType fonts are allowed. Any attempt to convert a bitmap font results in an error message."},
    {u"Quality",
     u"The desired quality of the converted font. The attribute can obtain the Low, Medium or High. High quality "
     u"improves the readability of the font through anti-aliasing, but raises the memory requirement of the font "
     u"resource.\nQuality is only a suggestion. Whether the font is indeed anti-aliased is determined by the used "
     u"resource converter."},
    {u"Height",
     u"The attribute defines the desired height of the font in pixels. Please note, the effect of this value "
     u"depends on the mode selected in the attribute 'HeightMode'."},
    {u"Bold",
     u"The attribute controls the weight of the font. If this attribute is set 'true', a bold version of the font is "
     u"converted."},
    {u"Italic",
     u"The attribute determines, whether an italic version of the font should be converted. The attribute expects a "
     u"'true' or a 'false' value."},
    {u"AspectRatio",
     u"The attribute defines the desired aspect ratio of the font in the range from 0.25 to 4.0. The default value "
     u"is 1.0 - in this case the aspect ratio of the converted font corresponds to the origin design of the font."},
    {u"Ranges",
     u"The characters to convert.\nA single character ('0'), a range ('0'-'9'), hexadecimal (0x30-0x39) or decimal "
     u"(48-58) codes, several ranges separated by commas, optionally a mapping of a range onto another start "
     u"character after a colon ('a'-'z':'A' maps lower case onto upper case letters), or the path of a text file "
     u"holding ranges in the same syntax."},
    {u"Kerning",
     u"The attribute determines, whether font kerning should be taken in account. The attribute expects a 'true' or "
     u"a 'false' value."},
    {u"RowDistance",
     u"The attribute determines the distance between two consecutive text rows in a multi-line text block displayed "
     u"with this font. This distance is expressed in pixel. If this attribute is empty or it is 0, the distance will "
     u"be calculated automatically on the base of the available font metrics."},
    {u"HeightMode",
     u"How 'Height' determines the size of the font.\nCompatible: the system's own traditional calculation. Popular: "
     u"the calculation of other popular graphics applications."},
};

// Searched before VMemberAdapter is asked, so an entry here takes precedence over the comment the
// base class would give for the same attribute.
const Help unitMemberHelp[] = {
    {u"SuperClass",
     u"The class name of the super class.\nThis attribute refers to the ancestor of the class. This attribute is "
     u"optional and should be set for derived classes only."},
    {u"MultiLingual",
     u"Whether the objects of the class initialize themselves again when another language is selected at run "
     u"time.\nWith 'true' the code generator adds the code for it, with 'false' it adds none. Only expressions using "
     u"multi-lingual constants or resources are evaluated again."},
    {u"ResourceClass",
     u"The class name of the resource.\nKorvane expects here a valid name of a class which has been derived from the "
     u"'Core::Resource' class. Classes not derived from 'Core::Resource' can not be used in the resource "
     u"definition.\nKorvane uses the knowledge about the resource class in order to be able to create the resource "
     u"object and to load the resource at the runtime."},
    {u"ConstantType",
     u"The type of this constant.\nKorvane expects here a valid Tulan datatype e.g. 'string' or 'rect', or 'color', "
     u"etc. This datatype determines what kind of values can be stored within the constant."},
    {u"VariantOf",
     u"The name of the class, constant or resource this variant derives from.\nAn access to that ancestor goes to "
     u"the variant when the variant condition 'VariantCond' is fulfilled."},
    {u"VariantCond",
     u"When the variant substitutes its origin class, constant or resource.\nA comma-separated list of profile and "
     u"style names, fulfilled when one of them is active. With a style the variant is switched at run time, with the "
     u"name of the current profile the substitution is static. 'true' substitutes always, '$prototyper' while "
     u"prototyping and in the Composer window, '$composer' only in the Composer window."},
    {u"Class",
     u"The class name of this object.\nKorvane expects here the name of a class in order to be able to create the "
     u"object (to make an instance of the class), e.g. 'Core::Timer'."},
};

// Linear search in which the first entry of a name wins; null tells the caller to fall back to a
// more general text.
const VString* FindHelp(const Help* table, size_t count, const VString& name) {
  for (size_t i = 0; i < count; ++i)
    if (name == table[i].name) return &table[i].text;
  return nullptr;
}

// A value tag is stray when the project has no language of its name.
int IsStray(VShell* shell, const VTag* value) {
  // Without a shell or storage there is nothing to check against, and the value counts as known
  // rather than being marked as an error.
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  if (!storage) return 0;
  auto* language = dynamic_cast<VEntity*>(storage->GetTree()->Find(value->GetName()));
  // An entity of that name that is not a language does not help: the value is stray all the same.
  // The default value gets no exception, it too needs a language of its name.
  return !language || language->GetEntityID() != IdLANG;
}

// Walks the value tags below the owner; passing null starts the walk, passing the last tag
// continues it. The first tag of the name is returned, null when there is none.
VValue* FindValueTag(const VTag* owner, const VString& name) {
  for (VValue* v = VValue::FindNext(owner, nullptr); v; v = VValue::FindNext(owner, v))
    if (v->GetName() == name) return v;
  return nullptr;
}

// Accepts the type with or without the leading mark, so both "rect" and the marked form of "rect"
// give 1. The length is tested before the first character is read, since the type may be empty.
int IsCompound(const VString& type) {
  const VString plain = type.Length() && type[0] == Section[0] ? type.Middle(1, type.Length()) : type;
  return plain == Rect || plain == Point || plain == Color;
}

}  // namespace

// Expects the bare type name: a marked type matches none of the three and gives null. Null is a
// normal result, meaning that the value has no components to show.
VAttrAdapter* VUnitMemberAdapter::NewComponentAdapter(const VString& type, const VString& name,
                                                      VAttrAdapter* parent) {
  if (type == Rect) return new VRectAdapter(name, parent);
  if (type == Point) return new VPointAdapter(name, parent);
  if (type == Color) return new VColorAdapter(name, parent);
  return nullptr;
}

// --- Unit member -----------------------------------------------------------------

VValue* VUnitMemberAdapter::FindDefault(const VTag* owner) { return FindValueTag(owner, AttrDefault); }

// Takes the row of the base class and adjusts it in place, so a name for which the base has no row
// stays without one.
VAttrItem* VUnitMemberAdapter::GetAttrItem(VAttribute* attribute) {
  VAttrItem* row = VMemberAdapter::GetAttrItem(attribute);
  if (!row) return nullptr;
  const VString& name = attribute->GetName();
  row->modified = attribute->GetModified();
  // A variant keeps the type, resource class and object class of its origin.
  if ((entity->GetMemberFlags() & VUnit::mdOverriden) &&
      (name == AttrConstantType || name == AttrResourceClass || name == AttrClass))
    row->readOnly = 1;
  // The row's type is extended by the kind of the entity, so that the variants of a class, a
  // constant and a resource have different row types.
  if (name == AttrVariantOf) row->type = AttrVariantOf + GetEntityIdText(entity);
  return row;
}

// By default no name has values of its own, which sends changes, restores and notifications to the
// plain attributes. A derived adapter redirects all of them at once by overriding this one method.
VEntity* VUnitMemberAdapter::FindValuesOwner(const VString&) const { return nullptr; }

// The extra row ahead of the attributes; null means there is none. VConstAdapter overrides it to
// show its values.
VAttrItem* VUnitMemberAdapter::GetAttrItem() { return nullptr; }

// Puts the extra row first and returns the number of rows added, the attributes of the base class
// included: one extra row and three attributes give 4.
int VUnitMemberAdapter::LoadAttrList(VAttrList* list) {
  int added = 0;
  if (VAttrItem* row = GetAttrItem()) {
    list->Add(row);
    ++added;
  }
  return added + VMemberAdapter::LoadAttrList(list);
}

// When there is no extra row, the name is still offered to the base class as an ordinary
// attribute.
VAttrItem* VUnitMemberAdapter::GetAttrItem(const VString& name) {
  if (name == AttrDefault)
    if (VAttrItem* row = GetAttrItem()) return row;
  return VMemberAdapter::GetAttrItem(name);
}

// Lists the children of one kind ahead of the attributes. Each row is obtained by name through the
// virtual GetAttrItem, so the derived adapter decides how it looks, and a child for which that
// gives null is left out and not counted. The attributes come straight from VMemberAdapter, so the
// extra row of GetAttrItem() does not appear here.
int VUnitMemberAdapter::LoadRows(VAttrList* list, int kind) {
  int added = 0;
  for (VEntity* child = VEntity::FindNext(entity, kind, nullptr); child; child = VEntity::FindNext(entity, kind, child)) {
    if (VAttrItem* row = GetAttrItem(child->GetName())) {
      list->Add(row);
      ++added;
    }
  }
  return added + VMemberAdapter::LoadAttrList(list);
}

// For an entity with values this changes the default value alone; the values of the languages are
// changed through the VVariantsAdapter one level down.
int VUnitMemberAdapter::ChangeValue(const VString& name, const VString& value, VString* oldValue) {
  if (VEntity* owner = FindValuesOwner(name)) return ChangeTag(FindDefault(owner), value, oldValue);
  return VMemberAdapter::ChangeValue(name, value, oldValue);
}

// Uses the same choice of tag as ChangeValue, so that a restore reaches the tag that a change of
// the same name has written.
int VUnitMemberAdapter::RestoreValue(const VString& name, VString* oldValue) {
  if (VEntity* owner = FindValuesOwner(name)) return RestoreTag(FindDefault(owner), oldValue);
  return VMemberAdapter::RestoreValue(name, oldValue);
}

// A name with values of its own is announced by TellChange and reported as handled with 1; the
// rest is left to the base class.
int VUnitMemberAdapter::OnChangeValue(const VString& name, int phase) {
  if (!FindValuesOwner(name)) return VMemberAdapter::OnChangeValue(name, phase);
  TellChange(name, 0, phase);
  return 1;
}

// Judges the default value only, whereas the row made by ValuesRow is marked as soon as one of the
// owner's values is modified. A name without a tag counts as unmodified.
int VUnitMemberAdapter::IsValueModified(const VString& name) {
  VTag* tag = nullptr;
  if (VEntity* owner = FindValuesOwner(name))
    tag = FindDefault(owner);
  else
    tag = FindAttribute(name);
  return tag && tag->GetModified() != 0;
}

VString VUnitMemberAdapter::GetComment(const VString& name) {
  if (const VString* help = FindHelp(unitMemberHelp, std::size(unitMemberHelp), name)) return *help;
  return VMemberAdapter::GetComment(name);
}

// Sums up all values of the owner in one row: the text is that of the default value, while the
// modified and error marks are collected over every language. With an unmodified default and a
// modified German value, the row shows the default text and is marked modified. Without a default
// value there is no row.
VAttrItem* VUnitMemberAdapter::ValuesRow(VEntity* owner, const VString& name, const VString& label,
                                         const VString& type) {
  VValue* value = FindDefault(owner);
  if (!value) return nullptr;
  int modified = 0;
  int error = 0;
  // Ends early once both marks are set, as further values could not alter the result.
  for (VValue* v = VValue::FindNext(owner, nullptr); v && !(modified && error); v = VValue::FindNext(owner, v)) {
    modified = modified || v->GetModified() != 0;
    error = error || IsStray(shell, v);
  }
  // The 1 after the modified mark makes the row expandable whatever its type is, because the
  // language values are found below it.
  return new VAttrItem(name, label, type, value->GetValue(), modified, 1, 0, readOnly, error, 0);
}

// --- Auto object -----------------------------------------------------------------

VEntity* VAutoObjectAdapter::FindValuesOwner(const VString& name) const {
  // An attribute and a property are both found by name, so the kind is checked: just a property
  // redirects the call, anything else goes the way of the plain attributes.
  auto* property = dynamic_cast<VEntity*>(entity->Find(name));
  return property && property->GetEntityID() == IdPROP ? property : nullptr;
}

// Builds the row of a property from its single default value; null when it has none. The readOnly
// parameter hides the adapter's member of that name, so the caller decides.
VAttrItem* VUnitMemberAdapter::PropertyRow(VEntity* property, int readOnly, int markUntyped) {
  VValue* value = FindDefault(property);
  if (!value) return nullptr;
  const VString type = VAttribute::Attribute(property, AttrType, VString::Empty).Trim();
  const VString& name = property->GetName();
  // Expandable only for a bare "rect", "point" or "color". IsCompound also accepts the marked
  // form, hence the second test, which agrees with NewComponentAdapter giving no adapter for a
  // marked type. An empty type fails IsCompound first, so its first character is not read. With
  // markUntyped set, an empty type shows as an error.
  return new VAttrItem(name, name, type, value->GetValue(), value->GetModified(), IsCompound(type) && type[0] != Section[0],
                       0, readOnly, markUntyped && type.Length() == 0, 0);
}

VAttrItem* VAutoObjectAdapter::GetAttrItem(VEntity* property) { return PropertyRow(property, readOnly, 1); }

// Each property is looked up again by its name in GetAttrItem(const VString&), which leads to
// PropertyRow.
int VAutoObjectAdapter::LoadAttrList(VAttrList* list) { return LoadRows(list, IdPROP); }

VAttrItem* VAutoObjectAdapter::GetAttrItem(const VString& name) {
  if (VEntity* property = FindValuesOwner(name)) return GetAttrItem(property);
  return VUnitMemberAdapter::GetAttrItem(name);
}

VAttrAdapter* VAutoObjectAdapter::GetAdapter(const VString& name) {
  if (VEntity* property = FindValuesOwner(name)) {
    // Trimmed as in PropertyRow, so that the row and its adapter judge the same type text.
    const VString type = VAttribute::Attribute(property, AttrType, VString::Empty).Trim();
    if (VAttrAdapter* adapter = NewComponentAdapter(type, name, this)) return adapter;
  }
  return VUnitMemberAdapter::GetAdapter(name);
}

// A property is explained by its own description attribute; the help tables serve the other names.
VString VAutoObjectAdapter::GetComment(const VString& name) {
  if (VEntity* property = FindValuesOwner(name))
    return VAttribute::Attribute(property, AttrDescription, VString::Empty);
  return VUnitMemberAdapter::GetComment(name);
}

// --- Constant --------------------------------------------------------------------

VAttrItem* VConstAdapter::GetAttrItem() {
  const VString type = VAttribute::Attribute(entity, AttrConstantType, VString::Empty).Trim();
  return ValuesRow(entity, AttrDefault, AttrValues, Section + type);
}

// Leads from the constant's single row to the rows of all its values, whatever the type is.
// Splitting a rect or color into components happens one level further down, in
// VVariantsAdapter::GetAdapter.
VAttrAdapter* VConstAdapter::GetAdapter(const VString& name) {
  if (name != AttrDefault) return VUnitMemberAdapter::GetAdapter(name);
  return new VVariantsAdapter(AttrDefault, this, entity,
                              Section + VAttribute::Attribute(entity, AttrConstantType, VString::Empty));
}

// A constant holds its value tags directly, without a child entity in between, so it is its own
// owner for this one name.
VEntity* VConstAdapter::FindValuesOwner(const VString& name) const {
  return name == AttrDefault ? entity : nullptr;
}

VString VConstAdapter::GetComment(const VString& name) {
  return name == AttrDefault ? constDefaultHelp : VUnitMemberAdapter::GetComment(name);
}

// --- Resource --------------------------------------------------------------------

VEntity* VResourceAdapter::FindValuesOwner(const VString& name) const {
  // Only an item entity counts; a plain attribute of the resource found under the name gives null
  // and is handled by the base class.
  auto* item = dynamic_cast<VEntity*>(entity->Find(name));
  return item && item->GetEntityID() == IdRESI ? item : nullptr;
}

// Joins class and attribute, so that equally named attributes of different resource classes have
// different types: class "Resources::Font" and item "Height" give "Resources::Font.Height". Such a
// type has no mark and is not compound.
VString VResourceAdapter::ItemType(const VString& name) const {
  return VAttribute::Attribute(entity, AttrResourceClass, VString::Empty).Trim() + u"." + name;
}

VAttrItem* VResourceAdapter::GetAttrItem(VEntity* item) {
  const VString& name = item->GetName();
  return ValuesRow(item, name, name, ItemType(name));
}

// Items without a default value yield no row and are therefore missing from the list and its
// count.
int VResourceAdapter::LoadAttrList(VAttrList* list) { return LoadRows(list, IdRESI); }

VAttrItem* VResourceAdapter::GetAttrItem(const VString& name) {
  if (VEntity* item = FindValuesOwner(name)) return GetAttrItem(item);
  return VUnitMemberAdapter::GetAttrItem(name);
}

VAttrAdapter* VResourceAdapter::GetAdapter(const VString& name) {
  if (VEntity* item = FindValuesOwner(name)) return new VVariantsAdapter(name, this, item, ItemType(name));
  return VUnitMemberAdapter::GetAdapter(name);
}

// Goes from the special to the general: the base class for names that are no items, the table for
// known items, and last the common text with the item's name.
VString VResourceAdapter::GetComment(const VString& name) {
  if (!FindValuesOwner(name)) return VUnitMemberAdapter::GetComment(name);
  if (const VString* help = FindHelp(resourceHelp, std::size(resourceHelp), name)) return *help;
  return resourceItemHelp.Format(name);
}

// --- Language values -------------------------------------------------------------

VValue* VValueRowsAdapter::FindValue(const VString& name) const { return FindValueTag(owner_, name); }

// The filter accepts every value, so the default value appears among the rows as well.
int VValueRowsAdapter::LoadAttrList(VAttrList* list) {
  return LoadRows(list, [](const VValue*) { return true; });
}

// Adds a row for each value the filter accepts and returns their number. The parent's row is
// fetched once, serves as the pattern for all of them and is freed on return, so Row may read from
// it but must not keep a reference. Without a parent or a parent row nothing is listed: a constant
// lacking its default value shows no language values either.
int VValueRowsAdapter::LoadRows(VAttrList* list, const std::function<bool(const VValue*)>& listed) {
  std::unique_ptr<VAttrItem> parentRow(parent ? parent->GetAttrItem(prefix) : nullptr);
  if (!parentRow) return 0;
  int added = 0;
  for (VValue* v = VValue::FindNext(owner_, nullptr); v; v = VValue::FindNext(owner_, v)) {
    if (!listed(v)) continue;
    list->Add(Row(v, *parentRow));
    ++added;
  }
  return added;
}

VAttrItem* VValueRowsAdapter::GetAttrItem(const VString& name) {
  VValue* value = FindValue(name);
  // The parent's row is only built when the value exists, so testing parentRow below also ensures
  // that Row does not get a null value.
  std::unique_ptr<VAttrItem> parentRow(value && parent ? parent->GetAttrItem(prefix) : nullptr);
  return parentRow ? Row(value, *parentRow) : nullptr;
}

int VValueRowsAdapter::ChangeValue(const VString& name, const VString& value, VString* oldValue) {
  return VMemberAdapter::ChangeTag(FindValue(name), value, oldValue);
}

// An undo is a change back to the old text; the text it replaces is not asked for, hence the null.
int VValueRowsAdapter::UndoChangeValue(const VString& name, const VString& oldValue) {
  return ChangeValue(name, oldValue, nullptr);
}

// Whether the values are compound is decided once, as all values of an owner share its type.
VVariantsAdapter::VVariantsAdapter(const VString& prefix, VAttrAdapter* parent, VEntity* owner, const VString& type)
    : VValueRowsAdapter(prefix, parent, owner), type_(type), compound_(IsCompound(type)), ownerName_(owner->GetName()) {}

// The row's name joins the parent's name and the value's, which keeps the same language below two
// resource items apart. Read-only state and kind come from the parent, while the modified and
// error marks concern this one value. One more indent places it below the parent's row.
VAttrItem* VVariantsAdapter::Row(VValue* value, const VAttrItem& parentRow) {
  const VString& name = value->GetName();
  return new VAttrItem(VAttrName(parentRow.name.GetText(), name), name, type_, value->GetValue(),
                       value->GetModified(), compound_, parentRow.isAttribute, parentRow.readOnly,
                       IsStray(GetShell(), value), parentRow.indent + 1);
}

// Removes the mark first, because NewComponentAdapter knows bare type names only. For a marked
// "rect" the result is a rect adapter whose parent is this one; for a string or the attribute of a
// resource it is null.
VAttrAdapter* VVariantsAdapter::GetAdapter(const VString& name) {
  const VString plain = type_.Length() && type_[0] == Section[0] ? type_.Middle(1, type_.Length()) : type_;
  return VUnitMemberAdapter::NewComponentAdapter(plain, name, this);
}

// Hands over the owner along with the tag, unlike the restore in VUnitMemberAdapter, which passes
// the default value's tag alone.
int VVariantsAdapter::RestoreValue(const VString& name, VString* oldValue) {
  return VMemberAdapter::RestoreTag(owner_, FindValue(name), oldValue);
}

// Announces the change under the name of the owning entity and the prefixed name of the value. The
// event lives on the stack, so it is valid only during the call of Event. The result is 1 even
// when there is no shell to tell.
int VVariantsAdapter::OnChangeValue(const VString& name, int phase) {
  if (VShell* shell = GetShell()) {
    VAttrsEnumIfc::VOnChangeValue event(ownerName_, VAttrName(GetPrefix() + name), 0, phase);
    shell->Event(&event);
  }
  return 1;
}

// Looks at this one value, so a single language can be told apart from its siblings; a missing
// value counts as unmodified.
int VVariantsAdapter::IsValueModified(const VString& name) {
  VValue* tag = FindValue(name);
  return tag && tag->GetModified() != 0;
}

// Every name other than the default is taken as that of a language and inserted into the text,
// without checking that the project has it.
VString VVariantsAdapter::GetComment(const VString& name) {
  return name == AttrDefault ? variantsDefaultHelp : variantsLanguageHelp.Format(name);
}
