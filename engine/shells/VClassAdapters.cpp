/*
 * Builds the rows, nested adapters and help texts through which the members of a resolved class
 * are listed, edited and restored. VClassAttrsEnum picks an adapter by the kind of the entity;
 * that adapter answers its own special name first, such as the array summary, the default value or
 * a property, and hands other names to its base class. For arrays, the summary, the item list and
 * the lookup of an item's row share one filter, so they agree on which values count. Adapters hold
 * plain pointers into the resolved class, so they must not be used after that class is reloaded.
 */
#include "shells/VClassAdapters.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "shells/VAttrItem.h"
#include "shells/VClassShell.h"
#include "shells/VMembersEnum.h"
#include "shells/VShell.h"

namespace {

struct Help {
  const char16_t* name;
  VString text;
};

// Searched from the top before the base class is asked, so an entry here takes precedence over a
// base text for the same attribute name.
const Help classMemberHelp[] = {
    {u"Type",
     u"The type of the variable, property or an array.\nKorvane expects here a valid Tulan datatype, or an "
     u"expression, which results in a valid datatype, e.g. 'string' or '^Core::View'. This datatype determines what "
     u"kind of values can be store within the variable."},
    {u"Class",
     u"The class name of this object.\nKorvane expects here the name of a class in order to be able to create the "
     u"object (to make an instance of the class), e.g. 'Core::Timer'."},
    {u"Native",
     u"The native attribute determines, whether this method contains a pure 'Tulan' code or the target dependent "
     u"native code (e.g. ANSI C).\nThis attribute can take the values 'true' or 'false' only."},
    {u"ReturnType",
     u"The return type of this method.\nKorvane expects here a valid Tulan datatype, or an expression, which results "
     u"in a valid datatype, e.g. 'string' or '^Core::View'. This datatype determines what kind of values the method "
     u"may return."},
};

const VString arrayItemsHelp =
    u"Stores the items of this array. The array will be initialized with this values automatically during the "
    u"creation of an object of this class.";
const VString arrayItemHelp =
    u"Stores the content of the array item. This value is used to initialize the array during the creation of an "
    u"object of this class.";
const VString variableHelp =
    u"Stores the content of the variable or property. The variable or property will be initialized with this value "
    u"automatically during the creation of an object of this class.";

// Includes the opening bracket, so whatever follows the prefix is already index text.
const VString ItemPrefix = u"Default[";

// The comma-separated numbers of the text; an entry that is no number is
// -1, so that it fits no dimension.
std::vector<int64_t> Numbers(const VString& text) {
  std::vector<int64_t> numbers;
  int64_t value = 0;
  bool digits = false;
  bool bad = false;
  // Runs one step past the end and reads a comma there, which stores the last number without extra
  // code. Empty text therefore gives one entry of -1, not an empty list, and "3,x,12" gives 3, -1,
  // 12.
  for (int i = 0; i <= text.Length(); ++i) {
    const char16_t c = i < text.Length() ? text[i] : u',';
    if (c == u',') {
      numbers.push_back(digits && !bad ? value : -1);
      value = 0;
      digits = bad = false;
    } else if (c >= u'0' && c <= u'9') {
      // Stops taking digits once the value reaches 2^40, so a very long number can not overflow;
      // it merely stays huge.
      if (value < (int64_t{1} << 40)) value = value * 10 + (c - u'0');
      digits = true;
    } else if (c != u' ') {
      // Any other character, a minus sign included, spoils the entry up to the next comma. Spaces
      // are skipped even between digits, so "1 2" reads as 12.
      bad = true;
    }
  }
  return numbers;
}

// The index text of an item name: between "[" and "]", or to the end.
VString IndexText(const VString& item) {
  // For "Default[2,3]" the brackets are at 7 and 11, so three characters from position 8 are
  // taken: "2,3". A name without an opening bracket gives empty text.
  const int open = item.Find(u'[', 0);
  if (open < 0) return VString();
  int close = item.Find(u']', open + 1);
  if (close < 0) close = item.Length();
  return item.Middle(open + 1, close - open - 1);
}

VString Trimmed(const VTag* tag, const VString& name) {
  return VAttribute::Attribute(tag, name, VString::Empty).Trim();
}

// Which values of a resolved array some class stores. The resolved class
// pads an array with an empty value for every index, which the code
// generator wants and the Inspector leaves out: a value counts when this
// class sets it or a class up the chain stores one of its name.
class StoredItems {
public:
  // Collects the names once, so that one object can serve a whole loop over the array's values.
  StoredItems(VShell* shell, VTag* array) {
    auto* classShell = dynamic_cast<VClassShell*>(shell);
    VClass* view = classShell ? classShell->GetClass() : nullptr;
    auto* member = dynamic_cast<VEntity*>(array);
    if (!view || !member) {
      // Without a resolved class to ask, nothing can be told to be padding, so every value counts.
      all_ = true;
      return;
    }
    const VString& name = member->GetName();
    // Starts above the edited class, then goes on from the owner of each definition found, so each
    // round climbs further until no class up the chain defines the array.
    for (VEntity* definition = view->GetAncestor(name, classShell->VEntityShell::GetEntity()); definition;
         definition = view->GetAncestor(name, dynamic_cast<VEntity*>(definition->GetOwner())))
      for (VValue* v = VValue::FindNext(definition, nullptr); v; v = VValue::FindNext(definition, v))
        names_.push_back(v->GetName());
  }
  bool Has(const VValue* value) const {
    // The modified test comes before the name search: a value this class sets counts even if no
    // ancestor stores one of that name.
    return all_ || value->GetModified() != 0 ||
           std::find(names_.begin(), names_.end(), value->GetName()) != names_.end();
  }

private:
  std::vector<VString> names_;
  bool all_ = false;
};

}  // namespace

// --- Adapter choice --------------------------------------------------------------

VAttrAdapter* VClassAttrsEnum::GetAdapter(const VString& member) {
  // This class is not a shell itself; the cast reaches the shell side of the object it is part of,
  // and gives null where there is none.
  auto* shell = dynamic_cast<VShell*>(this);
  VMembersEnumIfc* members = shell ? FindMembersEnumIfc(shell) : nullptr;
  if (!members) return nullptr;
  VEntity* entity = members->GetEntity(member);
  // "this" is no entity among the members, so it ends up here. Any other unknown name gets no
  // adapter.
  if (!entity) {
    auto* listed = dynamic_cast<VMembersEnum*>(members);
    auto* cls = listed ? dynamic_cast<VEntity*>(listed->GetMembersEnumTag()) : nullptr;
    return member == AttrThis && cls ? new VThisAdapter(shell, cls) : nullptr;
  }
  // The adapter is newly made and belongs to the caller. Kinds not listed give null, which callers
  // must expect.
  switch (entity->GetEntityID()) {
    case IdARRA:
      return new VArrayAdapter(shell, entity);
    case IdMETH:
    case IdONGE:
    case IdONSE:
    case IdSLOT:
      // Only these kinds become read-only when inherited. Arrays, objects, variables and
      // properties stay editable, because the class shell turns an inherited one into an override
      // when its value changes.
      return new VClassMemberAdapter(shell, entity, (entity->GetMemberFlags() & VClass::mdInherited) ? 1 : 0);
    case IdNOAR:
    case IdNOGR:
    case IdNOLE:
      return new VNoteAdapter(shell, entity);
    case IdOBJE:
      return new VObjectAdapter(shell, entity);
    case IdPROP:
    case IdVARI:
      return new VVariableAdapter(shell, entity);
    default:
      return nullptr;
  }
}

// --- Class member ----------------------------------------------------------------

VAttrItem* VClassMemberAdapter::GetAttrItem(VAttribute* attribute) {
  VAttrItem* row = VMemberAdapter::GetAttrItem(attribute);
  if (!row) return nullptr;
  const VString& name = attribute->GetName();
  row->modified = attribute->GetModified();
  // An override is locked like an inherited member, since it must keep the type, dimension, class
  // or generator of its origin. The flag is only raised here, so a row the base made read-only
  // stays so.
  if ((entity->GetMemberFlags() & (VClass::mdInherited | VClass::mdOverriden)) &&
      (name == AttrType || name == AttrDimension || name == AttrClass || name == AttrReturnType ||
       name == AttrGenerator))
    row->readOnly = 1;
  return row;
}

VString VClassMemberAdapter::GetComment(const VString& name) {
  for (const Help& help : classMemberHelp)
    if (name == help.name) return help.text;
  return VMemberAdapter::GetComment(name);
}

// --- Arrays ----------------------------------------------------------------------

int VItemsAdapter::IsValidItem(const VString& item, const VString& dimension) {
  // The length test also refuses the bare prefix, which has no index at all.
  if (item.Length() <= ItemPrefix.Length() || item.Left(ItemPrefix.Length()) != ItemPrefix) return 0;
  // A name without the closing bracket is read to its end.
  const int end = item[item.Length() - 1] == u']' ? item.Length() - 1 : item.Length();
  const std::vector<int64_t> indices = Numbers(item.Middle(ItemPrefix.Length(), end - ItemPrefix.Length()));
  const std::vector<int64_t> sizes = Numbers(dimension);
  // The number of indices must match the number of dimensions: "Default[2]" does not fit "4,5",
  // while "Default[2,3]" does.
  if (indices.size() != sizes.size()) return 0;
  // Indices count from zero, so 3 does not fit a size of 3. An unreadable size is -1 and refuses
  // every index, so an array with an empty dimension has no valid items.
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || indices[i] >= sizes[i]) return 0;
  return 1;
}

// Makes a plain text sort follow the numbers: "2,10" becomes "000002,000010", where unpadded "10"
// would sort before "2". Runs of six or more digits stay as they are.
VString VItemsAdapter::SortIndex(const VString& index) {
  VString out;
  for (int i = 0; i < index.Length();) {
    int end = i;
    while (end < index.Length() && index[end] >= u'0' && index[end] <= u'9') ++end;
    // No digit at this place: one character is copied and skipped, as the loop would otherwise
    // never move on.
    if (end == i) {
      out = out + index.Middle(i, 1);
      ++i;
      continue;
    }
    VString run = index.Middle(i, end - i);
    while (run.Length() < 6) run = VString(u"0") + run;
    out = out + run;
    i = end;
  }
  return out;
}

// Counts stored values, not the size of the array. With dimension "3", an own item 0, an item 1
// stored only by an ancestor and an own item 5, the text is "1 of 2 items (1 invalid)".
VAttrItem* VArrayAdapter::GetAttrItem() {
  const VString dimension = Trimmed(entity, AttrDimension);
  int set = 0;
  int valid = 0;
  int invalid = 0;
  const StoredItems stored(shell, entity);
  for (VValue* v = VValue::FindNext(entity, nullptr); v; v = VValue::FindNext(entity, v)) {
    if (!stored.Has(v)) continue;
    if (!VItemsAdapter::IsValidItem(v->GetName(), dimension)) {
      // An invalid item is left out of both other counts, even when this class sets it.
      ++invalid;
      continue;
    }
    ++valid;
    if (v->GetModified()) ++set;
  }
  VString text = VString(u"%0 of %1 items").Format(VString::FromUtf8(std::to_string(set)),
                                                   VString::FromUtf8(std::to_string(valid)));
  if (invalid) text = text + VString(u" (%0 invalid)").Format(VString::FromUtf8(std::to_string(invalid)));
  // The summary itself is read-only; values change through the item rows. Its error flag matters
  // further down, where it decides whether items are checked singly.
  return new VAttrItem(AttrItems, AttrItems, VString(), text, set > 0, valid > 0, 0, 1, invalid > 0, 0);
}

VAttrItem* VArrayAdapter::GetAttrItem(const VString& name) {
  return name == AttrItems ? GetAttrItem() : VClassMemberAdapter::GetAttrItem(name);
}

VAttrAdapter* VArrayAdapter::GetAdapter(const VString& name) {
  return name == AttrItems ? new VItemsAdapter(AttrItems, this, entity) : VClassMemberAdapter::GetAdapter(name);
}

VString VArrayAdapter::GetComment(const VString& name) {
  return name == AttrItems ? arrayItemsHelp : VClassMemberAdapter::GetComment(name);
}

VItemsAdapter::VItemsAdapter(const VString& prefix, VAttrAdapter* parent, VTag* array)
    : VValueRowsAdapter(prefix, parent, array), type_(Trimmed(array, AttrType)) {
  // These types have parts that get rows of their own. The type is read once, when the adapter is
  // made, so a later change of it needs a new adapter.
  composite_ = type_ == u"rect" || type_ == u"point" || type_ == u"color";
}

int VItemsAdapter::LoadAttrList(VAttrList* list) {
  // Must outlive the loading call below, as the filter refers to it.
  const StoredItems stored(GetShell(), owner_);
  return LoadRows(list, [&](const VValue* value) { return stored.Has(value); });
}

// By name too: a padded item the list leaves out has no row.
VAttrItem* VItemsAdapter::GetAttrItem(const VString& name) {
  VValue* value = FindValue(name);
  if (!value || !StoredItems(GetShell(), owner_).Has(value)) return nullptr;
  return VValueRowsAdapter::GetAttrItem(name);
}

VAttrItem* VItemsAdapter::Row(VValue* value, const VAttrItem& parentRow) {
  const VString& name = value->GetName();
  const VString index = IndexText(name);
  const VString parentName = parentRow.name.GetText();
  // Names are parsed again only if the parent row reports an error; below a row without one, no
  // item can be invalid.
  const int error = parentRow.error && !IsValidItem(name, Trimmed(owner_, AttrDimension));
  // The plain index is for display and the padded one for sorting, so item 10 shows as "10" but
  // comes after item 9.
  return new VAttrItem(VAttrName(parentName, name), index, parentName + VAttrName::Point + SortIndex(index), type_,
                       value->GetValue(), value->GetModified(), composite_, parentRow.isAttribute, readOnly_, error,
                       parentRow.indent + 1);
}

VAttrAdapter* VItemsAdapter::GetAdapter(const VString& name) {
  return FindValue(name) ? VUnitMemberAdapter::NewComponentAdapter(type_, name, this) : nullptr;
}

int VItemsAdapter::RestoreValue(const VString& name, VString* oldValue) {
  VValue* item = FindValue(name);
  // A name that is no item of this array goes to the general adapter instead of being refused
  // here.
  return item ? VMemberAdapter::RestoreTag(owner_, item, oldValue) : VAttrAdapter::RestoreValue(name, oldValue);
}

int VItemsAdapter::OnChangeValue(const VString& name, int phase) {
  if (!FindValue(name)) return VAttrAdapter::OnChangeValue(name, phase);
  if (VShell* shell = GetShell()) {
    // The event names the array as the member and the item as the row, because the shell looks up
    // members, and an item is none.
    VAttrsEnumIfc::VOnChangeValue event(owner_->GetName(), VAttrName(name), 0, phase);
    shell->Event(&event);
  }
  return 1;
}

int VItemsAdapter::IsValueModified(const VString& name) {
  VValue* item = FindValue(name);
  return item ? item->GetModified() != 0 : VAttrAdapter::IsValueModified(name);
}

VString VItemsAdapter::GetComment(const VString&) { return arrayItemHelp; }

// --- Variables -------------------------------------------------------------------

VEntity* VVariableAdapter::FindValuesOwner(const VString& name) const {
  // Only the default value is held by the entity itself; null tells that a name stands for no
  // value here.
  return name == AttrDefault ? entity : nullptr;
}

VAttrItem* VVariableAdapter::GetAttrItem() {
  VValue* value = FindDefault(entity);
  // A variable without a stored default gets no such row at all, so callers must be ready for
  // null.
  if (!value) return nullptr;
  const VString type = Trimmed(entity, AttrType);
  return new VAttrItem(AttrDefault, AttrDefault, type, value->GetValue(), value->GetModified(),
                       type == u"rect" || type == u"point" || type == u"color", 0, readOnly, 0, 0);
}

VAttrAdapter* VVariableAdapter::GetAdapter(const VString& name) {
  // Returned even when null: a type without parts has nothing below its default row, and the base
  // class is not asked.
  if (name == AttrDefault) return NewComponentAdapter(Trimmed(entity, AttrType), name, this);
  return VClassMemberAdapter::GetAdapter(name);
}

VString VVariableAdapter::GetComment(const VString& name) {
  return name == AttrDefault ? variableHelp : VClassMemberAdapter::GetComment(name);
}

// --- Objects ---------------------------------------------------------------------

VEntity* VObjectAdapter::FindValuesOwner(const VString& name) const {
  auto* property = dynamic_cast<VEntity*>(entity->Find(name));
  // The object's attributes are found by the same search, so both the cast and the kind are needed
  // to let only properties through.
  return property && property->GetEntityID() == IdPROP ? property : nullptr;
}

int VObjectAdapter::LoadAttrList(VAttrList* list) { return LoadRows(list, IdPROP); }

VAttrItem* VObjectAdapter::GetAttrItem(const VString& name) {
  // Properties come first, so one that shares its name with an attribute of the object hides that
  // attribute.
  if (VEntity* property = FindValuesOwner(name)) return PropertyRow(property, readOnly, 1);
  return VClassMemberAdapter::GetAttrItem(name);
}

VAttrAdapter* VObjectAdapter::GetAdapter(const VString& name) {
  // Unlike for variables, a property whose type yields no component adapter falls through to the
  // base class.
  if (VEntity* property = FindValuesOwner(name))
    if (VAttrAdapter* adapter = NewComponentAdapter(Trimmed(property, AttrType), name, this)) return adapter;
  return VClassMemberAdapter::GetAdapter(name);
}

VString VObjectAdapter::GetComment(const VString& name) {
  if (VEntity* property = FindValuesOwner(name)) return VAttribute::Attribute(property, AttrDescription, VString::Empty);
  return VClassMemberAdapter::GetComment(name);
}

// --- this ------------------------------------------------------------------------

VEntity* VThisAdapter::FindProperty(const VString& name) const {
  auto* property = dynamic_cast<VEntity*>(class_->Find(name));
  return property && property->GetEntityID() == IdPROP ? property : nullptr;
}

int VThisAdapter::LoadAttrList(VAttrList* list) {
  int added = 0;
  for (VEntity* p = VEntity::FindNext(class_, IdPROP, nullptr); p; p = VEntity::FindNext(class_, IdPROP, p)) {
    // A property for which no row can be made is skipped and not counted, so the result matches
    // what was added.
    if (VAttrItem* row = VUnitMemberAdapter::PropertyRow(p, 0, 0)) {
      list->Add(row);
      ++added;
    }
  }
  return added;
}

VAttrItem* VThisAdapter::GetAttrItem(const VString& name) {
  VEntity* property = FindProperty(name);
  return property ? VUnitMemberAdapter::PropertyRow(property, 0, 0) : nullptr;
}

VAttrAdapter* VThisAdapter::GetAdapter(const VString& name) {
  VEntity* property = FindProperty(name);
  return property ? VUnitMemberAdapter::NewComponentAdapter(Trimmed(property, AttrType), name, this) : nullptr;
}

int VThisAdapter::ChangeValue(const VString& name, const VString& value, VString* oldValue) {
  VEntity* property = FindProperty(name);
  // Edits the default value of the property directly. Zero for an unknown name leaves the old
  // value text untouched.
  return property ? VMemberAdapter::ChangeTag(VUnitMemberAdapter::FindDefault(property), value, oldValue) : 0;
}

int VThisAdapter::RestoreValue(const VString& name, VString* oldValue) {
  VEntity* property = FindProperty(name);
  return property ? VMemberAdapter::RestoreTag(class_, VUnitMemberAdapter::FindDefault(property), oldValue) : 0;
}

int VThisAdapter::UndoChangeValue(const VString& name, const VString& oldValue) {
  // Undo is an ordinary change back to the earlier text; the value it replaces is not reported.
  return ChangeValue(name, oldValue, nullptr);
}

int VThisAdapter::OnChangeValue(const VString& name, int phase) {
  if (!FindProperty(name)) return 0;
  if (shell_) {
    // Reports the property under its own name with its default as the row, not as "this", just as
    // if the property itself had been edited.
    VAttrsEnumIfc::VOnChangeValue event(name, VAttrName(AttrDefault), 0, phase);
    shell_->Event(&event);
  }
  return 1;
}

int VThisAdapter::IsValueModified(const VString& name) {
  VEntity* property = FindProperty(name);
  VValue* value = property ? VUnitMemberAdapter::FindDefault(property) : nullptr;
  // An unknown property and one without a default value both count as unmodified.
  return value && value->GetModified() != 0;
}

VString VThisAdapter::GetComment(const VString& name) {
  VEntity* property = FindProperty(name);
  // The help shown is the description stored with the property; an unknown name gives empty text.
  return property ? VAttribute::Attribute(property, AttrDescription, VString::Empty) : VString();
}
