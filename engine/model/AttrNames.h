#pragma once

#include "foundation/VString.h"

// The names of attributes, values and bodies, and the standard names of the
// framework. They are constant-initialised, so they hold their texts before
// any static initialiser of any library runs.

// Profile attributes, below a profile entity.
extern const VString AttrApplicationClass;
extern const VString AttrApplicationName;
extern const VString AttrApplicationTitle;
extern const VString AttrBitmapsMode;
extern const VString AttrCleanOutputDirectories;
extern const VString AttrClut;
extern const VString AttrColorChannels;
extern const VString AttrColorChannelsRGB565;
extern const VString AttrColorPremultAlpha;
extern const VString AttrIs64BitCPU;
extern const VString AttrObfuscation;
extern const VString AttrOptimization;
extern const VString AttrOutputDirectory;
extern const VString AttrOutputIncDirectory;
extern const VString AttrOutputPrefix;
extern const VString AttrOutputResDirectory;
extern const VString AttrOutputSrcDirectory;
extern const VString AttrPlatform;
extern const VString AttrPostProcess;
extern const VString AttrScreenOrientation;
extern const VString AttrScreenSize;
extern const VString AttrSrcFilesExtension;
extern const VString AttrStringsMode;
extern const VString AttrVerbose;

// Attributes and values of members, constants, resources, auto objects,
// enumerations, sets and macros.
extern const VString AttrDefault;
extern const VString AttrLogic;
extern const VString AttrDescription;
extern const VString AttrType;
extern const VString AttrClass;
extern const VString AttrSuperClass;
extern const VString AttrConstantType;
extern const VString AttrResourceClass;
extern const VString AttrReturnType;
extern const VString AttrDimension;
extern const VString AttrGenerator;
extern const VString AttrNative;
extern const VString AttrMultiLingual;
extern const VString AttrVariant;
extern const VString AttrVariantOf;
extern const VString AttrBricksRect;
extern const VString AttrMeta;
extern const VString AttrItems;
extern const VString AttrValues;
extern const VString AttrContent;

// Attributes of note groups, legends and arrows.
extern const VString AttrBounds;
extern const VString AttrCaption;
extern const VString AttrText;
extern const VString AttrPoint1;
extern const VString AttrPoint2;

// Attributes of a unit entry.
extern const VString AttrUnitDirectory;
extern const VString AttrSplit;
extern const VString AttrTimeStamp;

// Method, argument and internal names. The other names beginning with '_' are
// tags of the resolved models of the build and the prototyper.
extern const VString AttrUserConstructor;
extern const VString AttrUserDestructor;
extern const VString AttrUserReConstructor;
extern const VString AttrClassConstructor;
extern const VString AttrClassReConstructor;
extern const VString AttrOnSetArgument;
extern const VString AttrSlotArgument;
extern const VString AttrThis;
extern const VString AttrArgs;
extern const VString AttrAutoCoded;
extern const VString AttrInstanceSize;
extern const VString AttrPreprocessed;
extern const VString AttrVariantsTag;
extern const VString AttrVerified;

// Names of the framework that the engine looks for.
extern const VString UnitCore;
extern const VString ClassRoot;
extern const VString ClassGroup;
extern const VString ClassView;

// Init, ReInit or Done: the methods every class has, with a fixed signature.
bool IsLifeCycleName(const VString& name);
