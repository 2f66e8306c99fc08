/*
 * Shows the attributes of one entity, and for enumerators and macros also its value, as editable
 * rows, and writes edits back to the tags they came from. VAttrsEnum picks the adapter class by
 * the entity's kind. An adapter then builds rows by walking the tags, and finds the tag again by
 * name for each edit, so no adapter keeps tag pointers between calls. A change goes through a
 * refusal check before the tag is written, and telling the shell is a separate call,
 * OnChangeValue. The refusals are texts, and an empty one means that the value is accepted. Value
 * adapters treat the name Default as the entity's value and pass other names on to the attribute
 * code.
 */
#include "shells/VMemberAdapters.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "build/VEnvironment.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/AttrNames.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "shells/VAttrItem.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VRefactoring.h"
#include "shells/VShell.h"
#include "shells/VValueAdapters.h"

namespace {

const VString Brick = u"Brick";
const VString Bounds = u"Bounds";
const VString Point1 = u"Point1";
const VString Point2 = u"Point2";
const VString Caption = u"Caption";
const VString Text = u"Text";
const VString ScreenSize = u"ScreenSize";

// One entry of the help table. The name is compared with an attribute's name from the front of the
// table, so the first match wins.
struct Help {
  const char16_t* name;
  VString text;
};

// The help texts of the attributes every member adapter answers.
const Help memberHelp[] = {
    {u"Description",
     u"The description of this selected member.\nKorvane takes over this description into the generated code.\n"
     u"Additionally the description will appear in this Inspector window shortly after this member has been "
     u"selected."},
    {u"Brick",
     u"The coordinates and the size of the brick corresponding to this selected member.\nThis attribute is used to "
     u"arrange all the bricks in the Composer editor window.\nThis attribute expects a valid Tulan 'rect' literal, "
     u"e.g. <10,20,150,60>."},
    {u"PlatformPackage",
     u"The name of the Platform Package assigned to this profile.\nEach profile expects a valid name of the Platform "
     u"Package, the Korvane will use during the code generation and prototyping. e.g. 'Ombrel.Win32.Index8'. The "
     u"value of this attribute may be evaluated in the Tulan code using the build-in macro $platform."},
    {u"Verbose",
     u"Controls the amount of comments in the generated code.\nWith 'true' the code generator includes more "
     u"detailed comments, with 'false' only the most important ones. The effect depends on the code generator. "
     u"Only the values 'true' or 'false' are allowed."},
    {u"Obfuscation",
     u"Controls the obfuscation of the generated code.\nWith 'true' the code generator tries to compress and "
     u"obfuscate the generated code, with 'false' the code stays as it is. A code generator that does not support "
     u"it ignores the attribute. Only the values 'true' or 'false' are allowed."},
    {u"ScreenSize",
     u"The size of the screen in pixel provided for this profile.\nKorvane expects here a valid Tulan 'point' "
     u"literal, e.g. <720,576>. The screen size determines the visible area of the entire GUI application. The value "
     u"of this attribute may be evaluated in the Tulan code using the build-in macro $ScreenSize."},
    {u"ScreenOrientation",
     u"How the display is installed in the device.\nNormal: the origin of the framebuffer lies in the top-left "
     u"corner. Rotated_90: the origin lies in the bottom-left corner, the display is turned 90 degrees "
     u"counter-clockwise. Rotated_180: the origin lies in the bottom-right corner. Rotated_270: the origin lies in "
     u"the top-right corner, the display is turned 90 degrees clockwise.\nBitmap resources are converted "
     u"accordingly; the effect depends on the Platform Package. The value may be evaluated in the Tulan code using "
     u"the build-in macro $ScreenOrientation. It has no effect in the Prototyper."},
    {u"ModeOfBitmapResources",
     u"How bitmap resources are stored.\nCompressed: the pixel data is compressed and decompressed into surface "
     u"memory at run time. DirectAccess: the pixel data is stored in the native format of the target and used "
     u"directly from ROM."},
    {u"ModeOfStringConstants",
     u"How string constants are stored.\nCompressed: the strings are compressed and decompressed at run time, which "
     u"needs extra memory for each constant. DirectAccess: the strings are stored in the native format and used "
     u"directly from ROM."},
    {u"ColorPremultipliedAlpha",
     u"Whether the target calculates with colour channels premultiplied by the alpha value ('true') or not "
     u"('false').\nThe value affects the generated bitmap resources. It has no effect in the Prototyper."},
    {u"ColorChannelsOrder",
     u"The order of the colour channels within a pixel, starting with the least significant bit, as a "
     u"comma-separated list of channel names valid for the base format: Red, Green, Blue, Alpha for RGBA8888 and "
     u"RGBA4444; Y, U, V, Alpha for YUVA8888; Red, Green, Blue for RGB565A8; Red, Green, Blue followed by Const_0, "
     u"Const_1 or Alpha_8 for bit 15 for RGB555A8; Lum, Alpha for LumA44.\nFor example 'Blue,Green,Red,Alpha', "
     u"'Red,Green,Blue,Const_1' or 'Lum,Alpha'. It has no effect in the Prototyper."},
    {u"ColorChannelsOrderOfRGB565",
     u"The order of the colour channels within an RGB565 pixel, starting with the least significant bit, as a "
     u"comma-separated list of the names Red, Green and Blue, for example 'Blue,Green,Red'. It has no effect in the "
     u"Prototyper."},
    {u"Clut",
     u"The name of the Color Lookup Table (CLUT) file containing the definition of colors used within this GUI "
     u"application.\nThe CLUT is used for 'Index8' platforms only. In all other cases, the value of this attribute is "
     u"simply ignored. If no CLUT file is specified, the default file 'DefaultClut.txt' is used.\n"},
    {u"Dimension",
     u"The size of this array.\n Korvane expects here a valid constant number, which is greater than 0, for example "
     u"'16'."},
    {u"Generator",
     u"Controls whether the code generator translates this member.\nWith 'true' the member is always translated, "
     u"with 'false' the code generator may eliminate it unless something depends on it. Instead of 'true' profile "
     u"names may be given: a comma-separated list of profile names forces the generation when one of them is the "
     u"selected profile."},
    {u"Directory",
     u"The path to the directory the unit ist stored in.\nThe path can be absolute (e.g. 'C:\\MyProject\\MyUnits' ) "
     u"or it can be relative to the directory where the project file is stored in (e.g. '..\\MyUnits')."},
    {u"Split",
     u"How the unit is stored.\nWith 'false' the unit is stored in one *.kvu file, with 'true' it is split into one "
     u"*.kvui include file per member in the unit's own folder, which helps several developers to edit one unit."},
    {u"OutputDirectory",
     u"The folder for the generated files, absolute or relative to the folder of the project file.\nThe attribute "
     u"is optional; by default a sub-folder named after the profile is used."},
    {u"OutputSrcDirectory",
     u"The folder for the generated source files (*.c, *.cpp, ...), absolute or relative to the folder of the "
     u"project file.\nBy default the 'OutputDirectory' is used."},
    {u"OutputIncDirectory",
     u"The folder for the generated header files (*.h, *.hpp, ...), absolute or relative to the folder of the "
     u"project file.\nBy default the 'OutputDirectory' is used."},
    {u"OutputResDirectory",
     u"The folder for the generated resource files (*.png, ...), absolute or relative to the folder of the project "
     u"file.\nBy default the 'OutputDirectory' is used."},
    {u"OutputPrefix",
     u"An optional prefix for the names of the generated files.\nIt is only a suggestion to the code generator. "
     u"Changing it changes the interface of the generated code."},
    {u"CleanOutputDirectories",
     u"With 'true' every file in the output folders that is not part of the generated code is deleted at the end "
     u"of the code generation, so do not keep own files there. With 'false' the files are left alone.\nThe folders "
     u"are those of 'OutputDirectory', 'OutputSrcDirectory', 'OutputIncDirectory' and 'OutputResDirectory'."},
    {u"OutputFileNameExtension",
     u"File extension to be used for all generated 'C' files. With this attribute you can specify another extension "
     u"as expected by your C compiler. For example, the value 'cpp' will cause all source files to be generated with "
     u"'*.cpp' extension, so that you can compile them with a C++ compiler."},
    {u"PostProcess",
     u"A command (a program or script with its arguments) run in a new process at the end of the build; the build "
     u"waits for it.\nIts output goes to a log file in the output folder of the profile, its working folder is the "
     u"project folder. A command without an absolute path is sought first in the project folder, then in the "
     u"installation folder."},
    {u"ApplicationClass",
     u"The name of the user defined application class. The application class serves as the root of the GUI "
     u"application. Usually application classes are derived from the Wevra class Core::Root. The value of this "
     u"attribute may be evaluated in the Tulan code using the build-in macro $ApplicationClass."},
    {u"ApplicationTitle",
     u"User defined, optional application title as a string literal (e.g. \"Office Coffee Machine GUI "
     u"Application\" ). This attribute allows you to specify the name of your product. This title can be accessed "
     u"from Tulan by using the macro $ApplicationTitle."},
    {u"ApplicationName",
     u"An optional application name as an identifier (e.g. \"DashboardApp\") that tells this application apart in "
     u"an environment running several applications.\nThe effect depends on the Platform Package. The value may be "
     u"evaluated in the Tulan code using the macro $ApplicationName."},
};

// This text and the macro's stand outside memberHelp because both belong to the same name,
// Default. Only the adapter knows which of the two applies.
const VString enumeratorHelp =
    u"Stores an optional initialization value for the enumerator item. Korvane expects here an unsigned number (e.g. "
    u"'1024' or '0x1000').\n If this initialization value has been omitted, Korvane assigns to the affected "
    u"enumerator item a successive number automatically.";
const VString macroHelp =
    u"Stores the content of the macro.\nKorvane will replace all occurrences of this macro with this content "
    u"automatically.";
// The texts for notes depend on the kind of the note as well as on the attribute's name, so
// VNoteAdapter::GetComment picks them before it falls back to memberHelp.
const VString noteBoundsHelp =
    u"The position and the size of the annotation.\nThis attribute is used to arrange the annotation in the Composer "
    u"editor window. It expects a valid Tulan 'rect' literal, e.g. <10,20,150,150>.";
const VString groupCaptionHelp = u"The text caption of the group annotation.\nThis attribute can be any text.";
const VString legendTextHelp = u"The text content of the legend annotation.\nThis attribute can be any text.";
const VString arrowPoint1Help =
    u"The start position of the arrow annotation.\nThis attribute is used to arrange the annotation in the Composer "
    u"editor window. It expects a valid Tulan 'point' literal, e.g. <10,20>.";
const VString arrowPoint2Help =
    u"The end position of the arrow annotation.\nThis attribute is used to arrange the annotation in the Composer "
    u"editor window. It expects a valid Tulan 'point' literal, e.g. <150,150>.";

// The types of the rows of true/false attributes: the attribute's own name
// (a profile's setting, a unit's form on disk, a class's and a method's).
constexpr const char16_t* trueFalseTypes[] = {u"Split",       u"MultiLingual",           u"Native",
                                              u"Verbose",     u"Obfuscation",            u"CleanOutputDirectories",
                                              u"Is64BitCPU",  u"ColorPremultipliedAlpha", nullptr};

// The settings for which VProfileAdapter builds the row itself; the row of another attribute comes
// from VMemberAdapter. The array needs no closing null, unlike trueFalseTypes, because it is read
// with a range loop.
const char16_t* const builtInSettings[] = {
    u"Verbose",          u"ScreenSize",         u"Clut",
    u"OutputDirectory",  u"OutputSrcDirectory", u"OutputIncDirectory",
    u"OutputResDirectory", u"CleanOutputDirectories", u"OutputPrefix",
    u"PostProcess",      u"OutputFileNameExtension", u"Is64BitCPU",
    u"ApplicationClass", u"ApplicationTitle",   u"ApplicationName",
    u"Obfuscation",      u"ScreenOrientation",  u"ModeOfBitmapResources",
    u"ModeOfStringConstants", u"ColorPremultipliedAlpha", u"ColorChannelsOrder",
    u"ColorChannelsOrderOfRGB565",
};

}  // namespace

// The name of the tag that holds an entity's value, and at the same time the key by which the
// value adapters tell the value from the attributes.
const VString VValueAdapter::Default = u"Default";

// --- Member adapter --------------------------------------------------------------

VMemberAdapter::VMemberAdapter(VShell* shell, VEntity* entity, int readOnly)
    : shell(shell), entity(entity), readOnly(readOnly) {}

// Walks the attributes in their stored order and returns the first one with the name, or null.
// ChangeTag, RestoreTag and IsTagModified accept that null, so their callers pass the result on
// unchecked.
VAttribute* VMemberAdapter::FindAttribute(const VString& name) const {
  for (VAttribute* a = VAttribute::FindNext(entity, nullptr); a; a = VAttribute::FindNext(entity, a))
    if (a->GetName() == name) return a;
  return nullptr;
}

// A tag counts as modified when its counter is not zero or when it has any text. A tag with
// counter 0 and the text "16" therefore gives 1, and only an empty tag with counter 0 gives 0,
// which is the state RestoreTag leaves behind.
int VMemberAdapter::IsTagModified(const VTag* tag) {
  if (!tag) return 0;
  if (tag->GetModified() != 0) return 1;
  if (auto* a = dynamic_cast<const VAttribute*>(tag)) return a->GetValue().Length() != 0;
  if (auto* v = dynamic_cast<const VValue*>(tag)) return v->GetValue().Length() != 0;
  return 0;
}

namespace {

// The tag must be non-null and either a VAttribute or a VValue: after the first cast misses, the
// second one is unchecked. The reference points into the tag, so copy the text before the tag is
// written.
const VString& TagText(const VTag* tag) {
  if (auto* a = dynamic_cast<const VAttribute*>(tag)) return a->GetValue();
  return static_cast<const VValue*>(tag)->GetValue();
}

// Has the same precondition as TagText. It writes the text only; the modified counters are the
// business of ChangeTag and RestoreTag.
void SetTagText(VTag* tag, const VString& value) {
  if (auto* a = dynamic_cast<VAttribute*>(tag))
    a->SetValue(value);
  else
    static_cast<VValue*>(tag)->SetValue(value);
}

}  // namespace

// The old text is copied out before the new one is written, because the caller needs it to undo
// the change. With a null tag the result is 0 and oldValue keeps what it had.
int VMemberAdapter::ChangeTag(VTag* tag, const VString& value, VString* oldValue) {
  if (!tag) return 0;
  if (oldValue) *oldValue = TagText(tag);
  SetTagText(tag, value);
  tag->AddModified(1);
  return 1;
}

int VMemberAdapter::RestoreTag(VTag* tag, VString* oldValue) { return RestoreTag(entity, tag, oldValue); }

// Restoring means an empty text and a counter of 0. The owner's counter has to be raised first,
// while the tag's own count is still there: with a count of 3 the owner is given 4, but after
// SetModified(0) it would be given just 1. The tag's counter is cleared last, after its text was
// written.
int VMemberAdapter::RestoreTag(VTag* owner, VTag* tag, VString* oldValue) {
  if (!tag) return 0;
  if (oldValue) *oldValue = TagText(tag);
  // The member stays modified although the tag no longer is.
  owner->AddModified(tag->GetModified() + 1);
  SetTagText(tag, VString());
  tag->SetModified(0);
  return 1;
}

// The event lives on the stack, so it is valid only during the call of Event. isAttribute is 1 for
// an attribute and 0 for the entity's value, since the name alone does not tell the receiver which
// one changed. Without a shell nothing is sent.
void VMemberAdapter::TellChange(const VString& name, int isAttribute, int phase) {
  if (!shell) return;
  VAttrsEnumIfc::VOnChangeValue event(entity->GetName(), VAttrName(name), isAttribute, phase);
  shell->Event(&event);
}

// An attribute for which GetAttrItem gives null gets no row and is not counted, so the result can
// be smaller than the number of attributes.
int VMemberAdapter::LoadAttrList(VAttrList* list) {
  int added = 0;
  for (VAttribute* a = VAttribute::FindNext(entity, nullptr); a; a = VAttribute::FindNext(entity, a)) {
    if (VAttrItem* row = GetAttrItem(a)) {
      list->Add(row);
      ++added;
    }
  }
  return added;
}

// The name is passed three times: as the key of the row, as its label and as its type. The type is
// what GetNewValueRefusal later compares with trueFalseTypes. The flag for Brick marks a row with
// parts and has to agree with GetAdapter, which supplies the adapter for those parts.
VAttrItem* VMemberAdapter::GetAttrItem(VAttribute* attribute) {
  const VString& name = attribute->GetName();
  return new VAttrItem(name, name, name, attribute->GetValue(), IsTagModified(attribute), name == Brick, 1, readOnly,
                       0, 0);
}

// Builds a new row on each call, which the caller has to free or hand on; null when the entity has
// no such attribute.
VAttrItem* VMemberAdapter::GetAttrItem(const VString& name) {
  VAttribute* attribute = FindAttribute(name);
  return attribute ? GetAttrItem(attribute) : nullptr;
}

// The new adapter gets this one as its parent and so works on the same entity. Null means that the
// attribute has no parts to edit separately.
VAttrAdapter* VMemberAdapter::GetAdapter(const VString& name) {
  return name == Brick ? new VRectAdapter(Brick, this) : nullptr;
}

// The placeholders are, in order, the class, its super class, the kind of its own member, the
// member's name and the inherited kind. The name stands twice in the text but is passed once.
const VString VMemberAdapter::MsgKindClash =
    u"The class '%0' can not derive from '%1': its %2 '%3' would take the name of the inherited %4 '%3', and an "
    u"inherited member keeps its kind.";
const VString VMemberAdapter::MsgNoOrigin =
    u"'%0' would override '%1', which it does not inherit from its super class '%2'.";
const VString VMemberAdapter::MsgNoSuper = u"'%0' would override '%1' with no super class.";
// The numbers do not follow the order of the text: %4, the super class, stands before %3, the
// inherited kind. The arguments in OriginRefusal follow the numbers.
const VString VMemberAdapter::MsgOriginKind =
    u"'%0' would override '%1' as a %2, which it inherits from its super class '%4' as a %3.";
const VString VMemberAdapter::MsgOwnAncestor =
    u"The class '%0' can not derive from '%1': '%1' is the class itself or derives from it, and a class can not "
    u"be its own ancestor.";

// Follows the super classes upwards from the given name, nearest first, into two lists of equal
// length. It ends at a class without a super class, at a path it has already seen, or at one that
// leads to no class. With A deriving from B and B from A, starting at A gives A and B and then
// stops, so a cycle in the stored data can not hang the walk.
VMemberAdapter::VSupers VMemberAdapter::Supers(VStorage* storage, const VString& super) {
  VSupers supers;
  for (VPath path(super.Trim());
       path.Length() && std::find(supers.paths.begin(), supers.paths.end(), path) == supers.paths.end();) {
    auto* cls = dynamic_cast<const VEntity*>(storage->FindTag(path));
    // An entity of another kind is treated like a missing one, since it can not be a super class.
    if (cls && cls->GetEntityID() != IdCLAS) cls = nullptr;
    // The path is kept even when no class was found for it, with a null beside it. That null can
    // only be the last entry. The path still matters: OwnAncestorRefusal compares it, and
    // OriginRefusal matches variants with it.
    supers.paths.push_back(path);
    supers.classes.push_back(cls);
    if (!cls) break;
    path = VPath(VAttribute::Attribute(cls, AttrSuperClass, VString()).Trim());
  }
  return supers;
}

// Does the walk for a caller that needs this check alone. One that makes several checks can call
// Supers once and pass the result to each.
VString VMemberAdapter::OwnAncestorRefusal(VStorage* storage, const VPath& self, const VString& super) {
  return OwnAncestorRefusal(self, super, Supers(storage, super));
}

// Looks for the class among the ancestors it would get. If U::B derives from U::A, giving U::A the
// super class U::B yields the paths U::B and U::A; the second is the class itself, so the text
// comes back. Naming the class as its own super class is caught at the first path.
VString VMemberAdapter::OwnAncestorRefusal(const VPath& self, const VString& super, const VSupers& supers) {
  const bool reaches = std::find(supers.paths.begin(), supers.paths.end(), self) != supers.paths.end();
  return reaches ? MsgOwnAncestor.Format(self, super.Trim()) : VString();
}

VString VMemberAdapter::KindClashRefusal(VStorage* storage, const VEntity* cls, const VPath& self,
                                         const VString& super) {
  return KindClashRefusal(cls, self, super, Supers(storage, super));
}

// Compares each member of each ancestor with the member of the same name in cls, which must not be
// null. A method "Size" in cls and a property "Size" in an ancestor clash; two methods do not. An
// unresolved ancestor is null and adds nothing, so only what can be found is judged.
VString VMemberAdapter::KindClashRefusal(const VEntity* cls, const VPath& self, const VString& super,
                                         const VSupers& supers) {
  for (const VEntity* ancestor : supers.classes)
    for (VEntity* inherited = ancestor ? VEntity::FindNext(ancestor, 0, nullptr) : nullptr; inherited;
         inherited = VEntity::FindNext(ancestor, 0, inherited)) {
      auto* own = dynamic_cast<VEntity*>(cls->Find(inherited->GetName()));
      // Members marked Inherited are left out here, because they are overrides; OriginRefusal
      // checks their kind and reports it with a text of its own.
      if (own && !(own->GetMemberFlags() & VEntity::Inherited) && own->GetEntityID() != inherited->GetEntityID())
        return MsgKindClash.Format(self, super.Trim(), GetEntityIdText(own->GetEntityID()), own->GetName(),
                                   GetEntityIdText(inherited->GetEntityID()));
    }
  return VString();
}

// The reverse of KindClashRefusal: it starts from the overrides in cls and asks whether each still
// has something to override. It stops at the first fault. member is written before each check, so
// it names the faulty member only when the returned text is not empty.
VString VMemberAdapter::OriginRefusal(VStorage* storage, const VEntity* cls, const VPath& self, const VString& super,
                                      const VSupers& supers, VString* member) {
  // Searches the ancestors nearest first, so the closest definition decides the kind. The units
  // are walked only after a miss, as that goes through the variants of the whole tree.
  auto origin = [&](const VString& name) -> const VEntity* {
    for (const VEntity* ancestor : supers.classes)
      if (auto* found = ancestor ? dynamic_cast<const VEntity*>(ancestor->Find(name)) : nullptr) return found;
    // Only where it misses: the variants of the super classes.
    for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
         unit = VUnitEntity::FindNext(storage->GetTree(), unit))
      for (VEntity* variant = VEntity::FindNext(unit, IdVCLA, nullptr); variant;
           variant = VEntity::FindNext(unit, IdVCLA, variant)) {
        const VString of = VAttribute::Attribute(variant, AttrVariantOf, VString()).Trim();
        // A variant counts when the class it names is one of the ancestor paths. This compares
        // paths, not entities, so it also works for a last path that led to no class.
        if (std::find(supers.paths.begin(), supers.paths.end(), of) == supers.paths.end()) continue;
        if (auto* found = dynamic_cast<const VEntity*>(variant->Find(name))) return found;
      }
    return nullptr;
  };
  for (VEntity* own = VEntity::FindNext(cls, 0, nullptr); own; own = VEntity::FindNext(cls, 0, own)) {
    const VString& name = own->GetName();
    // The constructors and the destructor have an origin of their own.
    const bool implicit = own->GetEntityID() == IdMETH && IsLifeCycleName(name);
    // A member not marked Inherited needs no origin. The mark alone is not enough for a method
    // with a life cycle name, which no ancestor has to define.
    if (!(own->GetMemberFlags() & VEntity::Inherited) || implicit) continue;
    const VEntity* found = origin(name);
    if (member) *member = name;
    // The super class is named: under another one, it is another fault.
    if (!found)
      return super.Trim().Length() ? MsgNoOrigin.Format(self, name, super.Trim()) : MsgNoSuper.Format(self, name);
    // Finding the name is not sufficient: an override marked as a method whose nearest origin is a
    // property is refused too.
    if (found->GetEntityID() != own->GetEntityID())
      return MsgOriginKind.Format(self, name, GetEntityIdText(own->GetEntityID()),
                                  GetEntityIdText(found->GetEntityID()), super.Trim());
  }
  return VString();
}

// The shell's path may lead to the unit or already to the class. Without a double colon it is
// taken as the unit and the name is added, so "Core" with the entity "Root" gives "Core::Root"; a
// path "Core::Root" is returned as it is. The result is empty for anything but a class and without
// a shell, and the callers then skip their super class checks.
VPath VMemberAdapter::ClassPath() const {
  if (!entity || entity->GetEntityID() != IdCLAS || !shell) return VPath();
  const VPath at = shell->GetPath();
  return at.Find(VPath::DoubleColon, 0) < 0 ? VPath(at + VPath::DoubleColon + entity->GetName()) : at;
}

// Holds the checks for newly entered values. ChangeValue does not call it, so whoever takes the
// input has to ask here first. That keeps these checks out of an undo, which must be able to bring
// back an older value that would fail them.
VString VMemberAdapter::GetNewValueRefusal(const VString& name, const VString& value) {
  // An attribute of the true/false kind takes only the literals true and
  // false; an undo still writes back whatever the row held before.
  if (const std::unique_ptr<VAttrItem> row(GetAttrItem(name)); row && row->type.IsToken(trueFalseTypes) >= 0) {
    // The conversion is run only to see whether it throws; its result is dropped and the text
    // itself is what gets stored.
    try {
      ToBool(value);
    } catch (const VException&) {
      return VEnvironment::MsgInvalidBool.Format(name, value);
    }
  }
  // For other attributes the path stays empty, then no storage is asked for and the result is an
  // empty text. The same happens when the storage has no entity at the path.
  const VPath self = name == AttrSuperClass ? ClassPath() : VPath();
  VStorage* storage = self.Length() ? shell->GetStorage() : nullptr;
  auto* stored = storage ? dynamic_cast<VEntity*>(storage->FindTag(self)) : nullptr;
  return stored ? KindClashRefusal(storage, stored, self, value) : VString();
}

// Holds the checks that apply to every write through VMemberAdapter::ChangeValue, an undo
// included, because a value that fails them could not be loaded or resolved.
VString VMemberAdapter::GetValueRefusal(const VString& name, const VString& value) {
  // The brick is written as a "$rect" line that takes a rectangle literal
  // only: anything else would save a file that does not load.
  if (name == Brick) {
    try {
      ToRect(value);
    } catch (const VException& e) {
      return e;
    }
  }
  // A class derived from itself is no class: nothing could resolve it.
  const VPath self = name == AttrSuperClass ? ClassPath() : VPath();
  if (VStorage* storage = self.Length() ? shell->GetStorage() : nullptr) return OwnAncestorRefusal(storage, self, value);
  return VString();
}

// A refused value leaves the tag and oldValue untouched and returns 0. The reason goes to the
// shell, for the brick as a fatal error; without a shell the value is still refused, but silently.
// A return of 0 without a message means that the attribute does not exist.
int VMemberAdapter::ChangeValue(const VString& name, const VString& value, VString* oldValue) {
  if (VString why = GetValueRefusal(name, value); why.Length()) {
    if (shell && name == Brick)
      shell->LogFatalError(why);
    else if (shell)
      shell->LogError(why);
    return 0;
  }
  return ChangeTag(FindAttribute(name), value, oldValue);
}

int VMemberAdapter::RestoreValue(const VString& name, VString* oldValue) {
  return RestoreTag(FindAttribute(name), oldValue);
}

// Takes the same way as a change, so the modified counter goes up once more instead of back, and
// GetValueRefusal can still refuse the old text.
int VMemberAdapter::UndoChangeValue(const VString& name, const VString& oldValue) {
  return ChangeValue(name, oldValue, nullptr);
}

int VMemberAdapter::OnChangeValue(const VString& name, int phase) {
  TellChange(name, 1, phase);
  return 1;
}

int VMemberAdapter::IsValueModified(const VString& name) { return IsTagModified(FindAttribute(name)); }

// Gives an empty text for a name without an entry.
VString VMemberAdapter::GetComment(const VString& name) {
  for (const Help& help : memberHelp)
    if (name == help.name) return help.text;
  return VString();
}

VShell* VMemberAdapter::GetShell() { return shell; }

bool VMemberAdapter::HoldsCode() { return VRefactoring::HoldsCode(entity); }

// --- Value adapter ---------------------------------------------------------------

VValue* VValueAdapter::FindValue() const {
  // An entity may have several values; only the one named Default is shown and edited here. Null
  // when there is none, which the tag functions accept.
  for (VValue* v = VValue::FindNext(entity, nullptr); v; v = VValue::FindNext(entity, v))
    if (v->GetName() == Default) return v;
  return nullptr;
}

// The label is just what the user reads. The key stays Default whatever the label, because the
// edits come back under the key. The type is empty, unlike that of an attribute's row.
VAttrItem* VValueAdapter::ValueRow(const VString& label) {
  VValue* value = FindValue();
  if (!value) return nullptr;
  return new VAttrItem(Default, label, VString(), value->GetValue(), IsTagModified(value), 0, 0, 0, 0, 0);
}

// The base class has no value row, and LoadAttrList then lists the attributes alone. A derived
// adapter supplies its row through ValueRow.
VAttrItem* VValueAdapter::GetAttrItem() { return nullptr; }

// The value comes before the attributes, and the result counts both.
int VValueAdapter::LoadAttrList(VAttrList* list) {
  int added = 0;
  if (VAttrItem* row = GetAttrItem()) {
    list->Add(row);
    ++added;
  }
  return added + VMemberAdapter::LoadAttrList(list);
}

VAttrItem* VValueAdapter::GetAttrItem(const VString& name) {
  return name == Default ? GetAttrItem() : VMemberAdapter::GetAttrItem(name);
}

// The value is written directly, without GetValueRefusal, whose rules concern attributes. It makes
// the same split by name as the other methods of this class; if one of them missed it, Default
// would be sought among the attributes.
int VValueAdapter::ChangeValue(const VString& name, const VString& value, VString* oldValue) {
  return name == Default ? ChangeTag(FindValue(), value, oldValue) : VMemberAdapter::ChangeValue(name, value, oldValue);
}

int VValueAdapter::RestoreValue(const VString& name, VString* oldValue) {
  return name == Default ? RestoreTag(FindValue(), oldValue) : VMemberAdapter::RestoreValue(name, oldValue);
}

int VValueAdapter::OnChangeValue(const VString& name, int phase) {
  if (name != Default) return VMemberAdapter::OnChangeValue(name, phase);
  // The 0 tells the receiver that the value changed, not an attribute of that name.
  TellChange(name, 0, phase);
  return 1;
}

int VValueAdapter::IsValueModified(const VString& name) {
  return name == Default ? IsTagModified(FindValue()) : VMemberAdapter::IsValueModified(name);
}

VAttrItem* VEnumeratorAdapter::GetAttrItem() { return ValueRow(Default); }

VString VEnumeratorAdapter::GetComment(const VString& name) {
  return name == Default ? enumeratorHelp : VValueAdapter::GetComment(name);
}

// The row reads "Content", but its key is still Default, so the methods of VValueAdapter find the
// macro's value without knowing the label.
VAttrItem* VMacroAdapter::GetAttrItem() { return ValueRow(u"Content"); }

VString VMacroAdapter::GetComment(const VString& name) {
  return name == Default ? macroHelp : VValueAdapter::GetComment(name);
}

// --- Notes -----------------------------------------------------------------------

VAttrAdapter* VNoteAdapter::GetAdapter(const VString& name) {
  // The names here must match those that set compound in GetAttrItem, so that a row marked as
  // having parts also gets an adapter for them. Brick is left to the base class.
  if (name == Bounds) return new VRectAdapter(name, this);
  if (name == Point1 || name == Point2) return new VPointAdapter(name, this);
  return VMemberAdapter::GetAdapter(name);
}

// Passes the names it does not know to the base class. For the rest it sets the compound flag for
// the rectangle and the two points, while Caption and Text are plain text rows.
VAttrItem* VNoteAdapter::GetAttrItem(VAttribute* attribute) {
  const VString& name = attribute->GetName();
  const int compound = name == Bounds || name == Point1 || name == Point2;
  if (!compound && name != Caption && name != Text) return VMemberAdapter::GetAttrItem(attribute);
  return new VAttrItem(name, name, name, attribute->GetValue(), IsTagModified(attribute), compound, 1, readOnly, 0,
                       0);
}

// Checks the kind of the note first, since both the group and the legend have Bounds but only the
// group has a Caption and only the legend a Text. Combinations not listed here go on to the common
// table.
VString VNoteAdapter::GetComment(const VString& name) {
  const int id = entity->GetEntityID();
  if (id == IdNOGR || id == IdNOLE) {
    if (name == Bounds) return noteBoundsHelp;
    if (id == IdNOGR && name == Caption) return groupCaptionHelp;
    if (id == IdNOLE && name == Text) return legendTextHelp;
  } else if (id == IdNOAR) {
    if (name == Point1) return arrowPoint1Help;
    if (name == Point2) return arrowPoint2Help;
  }
  return VMemberAdapter::GetComment(name);
}

// --- Profiles --------------------------------------------------------------------

int VProfileAdapter::IsBuiltInSetting(const VString& name) {
  for (const char16_t* setting : builtInSettings)
    if (name == setting) return 1;
  return 0;
}

// Does not fall back to the base class; Brick is therefore handled here as well, and other
// settings have no parts.
VAttrAdapter* VProfileAdapter::GetAdapter(const VString& name) {
  if (name == ScreenSize) return new VPointAdapter(name, this);
  if (name == Brick) return new VRectAdapter(name, this);
  return nullptr;
}

VAttrItem* VProfileAdapter::GetAttrItem(VAttribute* attribute) {
  auto* typed = dynamic_cast<VTypedAttribute*>(attribute);
  // A typed attribute with an empty type gets no row at all. One that is not a VTypedAttribute
  // passes this test and takes its name as the type further down.
  if (typed && typed->GetType().Length() == 0) return nullptr;
  const VString& name = attribute->GetName();
  if (!IsBuiltInSetting(name)) return VMemberAdapter::GetAttrItem(attribute);
  // The type decides which check a new value meets. An untyped "Verbose" gets the type "Verbose",
  // which is in trueFalseTypes, so GetNewValueRefusal wants true or false for it. A declared type
  // takes the place of the name in that test. ScreenSize alone is marked as having parts, in step
  // with GetAdapter.
  return new VAttrItem(name, name, typed ? typed->GetType() : name, attribute->GetValue(), IsTagModified(attribute),
                       name == ScreenSize, 0, 0, 0, 0);
}

// --- Attribute enumeration -------------------------------------------------------

VAttrAdapter* VAttrsEnum::NewAdapter(VShell* shell, VEntity* entity) {
  // Returns a new adapter on each call, or null for a null entity and for a kind without an entry
  // below, so callers have to test the result. A new kind needs its case here before its
  // attributes can be edited this way.
  if (!entity) return nullptr;
  switch (entity->GetEntityID()) {
    case IdNOGR:
    case IdNOLE:
    case IdNOAR:
      return new VNoteAdapter(shell, entity);
    case IdPROF:
      return new VProfileAdapter(shell, entity);
    case IdMACR:
      return new VMacroAdapter(shell, entity);
    case IdENUI:
      return new VEnumeratorAdapter(shell, entity);
    // These kinds need no special rows or help, so the base adapter serves them; the 0 makes their
    // attributes editable.
    case IdLANG:
    case IdSTYL:
    case IdUNIT:
      return new VMemberAdapter(shell, entity, 0);
    default:
      return nullptr;
  }
}

VAttrAdapter* VAttrsEnum::GetAdapter(const VString& member) {
  // This class is not a shell itself, so the object is cast across to the VShell it may also be.
  // An object that is no shell, or for which no member enumeration is found, gives null. An
  // unknown member needs no test here, as NewAdapter accepts a null entity.
  auto* shell = dynamic_cast<VShell*>(this);
  VMembersEnumIfc* members = shell ? FindMembersEnumIfc(shell) : nullptr;
  if (!members) return nullptr;
  return NewAdapter(shell, members->GetEntity(member));
}

// The default reactions to a change and a restore do nothing, and this one leaves the integer
// behind the pointer as the caller set it.
void VAttrsEnum::OnChangeValue(const VString&, const VAttrName&, int*) {}

void VAttrsEnum::OnRestoreValue(const VString&, const VAttrName&, int) {}
