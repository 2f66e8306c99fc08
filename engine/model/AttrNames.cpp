/*
 * Defines the shared name strings under which the model stores and finds its attributes, values
 * and bodies, and a few class names of the framework. The strings are constant-initialised, so the
 * initialiser of kPinned can work on them while static objects are still being set up. That
 * initialiser pins the names used most, and IsLifeCycleName compares a name with three of the
 * constants.
 */
#include "model/AttrNames.h"

#include "foundation/VSharedText.h"

constinit const VString AttrApplicationClass{u"ApplicationClass"};
constinit const VString AttrApplicationName{u"ApplicationName"};
constinit const VString AttrApplicationTitle{u"ApplicationTitle"};
// A constant and its text may differ, as here and in several lines below. Lookups and unit texts
// go by the text, so changing a text changes what is found and written, while renaming the
// constant does not.
constinit const VString AttrBitmapsMode{u"ModeOfBitmapResources"};
constinit const VString AttrCleanOutputDirectories{u"CleanOutputDirectories"};
constinit const VString AttrClut{u"Clut"};
constinit const VString AttrColorChannels{u"ColorChannelsOrder"};
constinit const VString AttrColorChannelsRGB565{u"ColorChannelsOrderOfRGB565"};
constinit const VString AttrColorPremultAlpha{u"ColorPremultipliedAlpha"};
constinit const VString AttrIs64BitCPU{u"Is64BitCPU"};
constinit const VString AttrObfuscation{u"Obfuscation"};
constinit const VString AttrOptimization{u"Optimization"};
constinit const VString AttrOutputDirectory{u"OutputDirectory"};
constinit const VString AttrOutputIncDirectory{u"OutputIncDirectory"};
constinit const VString AttrOutputPrefix{u"OutputPrefix"};
constinit const VString AttrOutputResDirectory{u"OutputResDirectory"};
constinit const VString AttrOutputSrcDirectory{u"OutputSrcDirectory"};
constinit const VString AttrPlatform{u"PlatformPackage"};
constinit const VString AttrPostProcess{u"PostProcess"};
constinit const VString AttrScreenOrientation{u"ScreenOrientation"};
constinit const VString AttrScreenSize{u"ScreenSize"};
constinit const VString AttrSrcFilesExtension{u"OutputFileNameExtension"};
constinit const VString AttrStringsMode{u"ModeOfStringConstants"};
constinit const VString AttrVerbose{u"Verbose"};

constinit const VString AttrDefault{u"Default"};
// The name under which CodeBody files the text of a method, slot or inline block, and under which
// the writers look for it: the text is "Body", not "Logic".
constinit const VString AttrLogic{u"Body"};
constinit const VString AttrDescription{u"Description"};
constinit const VString AttrType{u"Type"};
constinit const VString AttrClass{u"Class"};
constinit const VString AttrSuperClass{u"SuperClass"};
constinit const VString AttrConstantType{u"ConstantType"};
constinit const VString AttrResourceClass{u"ResourceClass"};
constinit const VString AttrReturnType{u"ReturnType"};
constinit const VString AttrDimension{u"Dimension"};
constinit const VString AttrGenerator{u"Generator"};
constinit const VString AttrNative{u"Native"};
constinit const VString AttrMultiLingual{u"MultiLingual"};
constinit const VString AttrVariant{u"VariantCond"};
constinit const VString AttrVariantOf{u"VariantOf"};
constinit const VString AttrBricksRect{u"Brick"};
constinit const VString AttrMeta{u"Meta"};
constinit const VString AttrItems{u"Items"};
constinit const VString AttrValues{u"Values"};
constinit const VString AttrContent{u"Content"};

// WriteNoteFrame and WriteNoteArrow write these names into the text of a note, and the note reader
// accepts no attribute but those of its kind.
constinit const VString AttrBounds{u"Bounds"};
constinit const VString AttrCaption{u"Caption"};
constinit const VString AttrText{u"Text"};
constinit const VString AttrPoint1{u"Point1"};
constinit const VString AttrPoint2{u"Point2"};

constinit const VString AttrUnitDirectory{u"Directory"};
constinit const VString AttrSplit{u"Split"};
constinit const VString AttrTimeStamp{u"_TimeStamp"};

// These three texts are what IsLifeCycleName accepts. The two class-level names below carry an
// underscore and are not among them: "Init" matches, "_Init" does not.
constinit const VString AttrUserConstructor{u"Init"};
constinit const VString AttrUserDestructor{u"Done"};
constinit const VString AttrUserReConstructor{u"ReInit"};
constinit const VString AttrClassConstructor{u"_Init"};
constinit const VString AttrClassReConstructor{u"_ReInit"};
constinit const VString AttrOnSetArgument{u"value"};
constinit const VString AttrSlotArgument{u"sender"};
constinit const VString AttrThis{u"this"};
constinit const VString AttrArgs{u"_arg"};
constinit const VString AttrAutoCoded{u"_autocoded"};
constinit const VString AttrInstanceSize{u"_memory"};
constinit const VString AttrPreprocessed{u"_preprocessed"};
constinit const VString AttrVariantsTag{u"_variants"};
constinit const VString AttrVerified{u"_ver"};

constinit const VString UnitCore{u"Core"};
// The class names are written in full, with the unit's name and "::" in front; a bare "Root" would
// not compare equal.
constinit const VString ClassRoot{u"Core::Root"};
constinit const VString ClassGroup{u"Core::Group"};
constinit const VString ClassView{u"Core::View"};

namespace {

// The names of the nodes that every member and constant has, which the
// threads of a load create all at once, and that every running object has:
// pinned, so that naming a node with one of them writes to no line that
// other threads write to as well, and counts nothing.
[[maybe_unused]] const bool kPinned = [] {
  // The list holds pointers, so the constants themselves are pinned and not copies of them. A name
  // added above is not pinned until it is entered here too.
  for (const VString* name :
       {&AttrDefault, &AttrLogic, &AttrDescription, &AttrType, &AttrClass, &AttrSuperClass, &AttrConstantType,
        &AttrResourceClass, &AttrReturnType, &AttrDimension, &AttrGenerator, &AttrNative, &AttrMultiLingual,
        &AttrVariant, &AttrVariantOf, &AttrBricksRect, &AttrMeta, &AttrItems, &AttrValues, &AttrContent,
        &AttrBounds, &AttrCaption, &AttrText, &AttrPoint1, &AttrPoint2, &AttrUnitDirectory, &AttrSplit,
        &AttrInstanceSize})
    VSharedText::Pin(*name);
  // The result carries no information. It lets the loop run as the initialiser of a
  // namespace-scope constant, once for each start of the program.
  return true;
}();

}  // namespace

// Compares the whole text with each of the three names, so a longer name such as "InitView" gives
// false.
bool IsLifeCycleName(const VString& name) {
  return name == AttrUserConstructor || name == AttrUserDestructor || name == AttrUserReConstructor;
}
