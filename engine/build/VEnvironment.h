#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "foundation/VException.h"
#include "foundation/VGeometry.h"
#include "foundation/VProfiler.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "foundation/VStringVector.h"
#include "build/VAutoDestructor.h"
#include "build/VEnvironmentIfc.h"
#include "build/VObjectTable.h"
#include "frontend/VPreprocessor.h"
#include "model/VEntity.h"
#include "model/VPath.h"

class VAttribute;
class VBuilderModules;
class VLocator;
class VLogic;
class VLogSink;
class VOperator;
class VOperators;
class VStatement;
class VRoot;
class VStorage;
class VTag;
class VValue;
class VExpression;
class VStatement;

// The project resolved for one profile and one mode ("builder", "composer"
// or "prototyper"): a private model tree into which members of the project
// are loaded on demand, checked and resolved for the profile. Used by one
// thread at a time; only Break may come from another thread.
class VEnvironment : public VEnvironmentIfc {
public:
  // Both are thrown with an empty message: the diagnostic, if any, has been
  // logged before.
  V_EXCEPTION_BEGIN(VBreak)
  VBreak() : VException(VString::Empty) {}
  V_EXCEPTION_END;
  V_EXCEPTION_BEGIN(VTrap)
  VTrap() : VException(VString::Empty) {}
  V_EXCEPTION_END;

  static const VPoint DefScreenSize;
  static const VPoint MinScreenSize;
  static const VPoint MaxScreenSize;

  static const VString MsgMissingNode;
  static const VString MsgInvalidBool;
  static const VString MsgNoPlatform;
  static const VString MsgNoVerbose;
  static const VString MsgNoObfuscation;
  static const VString MsgNoScreenSize;
  static const VString MsgInvalidScreenSize;
  static const VString MsgScreenSizeLimited;
  static const VString MsgNoOrientation;
  static const VString MsgInvalidOrientation;
  static const VString MsgNoBitmapsMode;
  static const VString MsgInvalidBitmapsMode;
  static const VString MsgNoStringsMode;
  static const VString MsgInvalidStringsMode;
  static const VString MsgNoPremultAlpha;
  static const VString MsgNoChannelsOrder;
  static const VString MsgInvalidRGBA;
  static const VString MsgInvalidYUVA;
  static const VString MsgInvalidRGB565A8;
  static const VString MsgInvalidRGB555A8;
  static const VString MsgInvalidLumA44;
  static const VString MsgInvalidRGB565;
  static const VString MsgInvalidPrefix;
  static const VString MsgNoCleanOutput;
  static const VString MsgInvalidExtension;
  static const VString MsgNoAppClass;
  static const VString MsgInvalidAppClass;
  static const VString MsgNotDerivedAppClass;
  static const VString MsgInvalidAppName;
  static const VString MsgReservedAppName;
  static const VString MsgNo64BitCPU;
  static const VString MsgBoolExpected;
  static const VString MsgInvalidType;
  static const VString MsgVoidType;
  static const VString MsgAnyType;
  static const VString MsgInvalidReturnType;
  static const VString MsgAnyReturnType;
  static const VString MsgInvalidClass;
  static const VString MsgInvalidArraySize;
  static const VString MsgNoDimension;
  static const VString MsgNoDirectory;
  static const VString MsgRestrictedMacros;
  static const VString MsgCanNotLoad;
  static const VString MsgCanNotLoadInternal;
  static const VString MsgChangedKind;
  static const VString MsgRedefinition;
  static const VString MsgNoOrigin;
  static const VString MsgIndexMismatch;
  static const VString MsgIndexOutOfRange;
  static const VString MsgInvalidPreset;
  static const VString MsgSameCondition;
  static const VString MsgSecondVariant;
  static const VString MsgNotClassVariant;
  static const VString MsgNotConstVariant;
  static const VString MsgNotResourceVariant;
  static const VString MsgNotAutoObjectVariant;
  static const VString MsgNoProfile;
  static const VString MsgSlashInPlatform;
  static const VString MsgBackslashInPlatform;
  static const VString MsgTooManyStyles;
  static const VString MsgNoDefaultLanguage;
  static const VString MsgDependencyFailed;
  static const VString MsgInvalidItemValue;
  static const VString MsgEmptyEnum;
  static const VString MsgEnumNotConsecutive;
  static const VString MsgEnumMaximum;
  static const VString MsgEnumNoZero;
  static const VString MsgSetNotPowerOfTwo;
  static const VString MsgSetNotConsecutive;
  static const VString MsgSetMaximum;
  static const VString MsgEndlessRecursion;
  static const VString MsgInvalidSuperClass;
  static const VString MsgClassVariantFailed;
  static const VString MsgInvalidResourceClass;
  static const VString MsgNoConverter;
  static const VString MsgInvalidAutoObjectClass;
  static const VString MsgInvalidAppTitle;
  static const VString MsgNoAppClassLoaded;
  static const VString MsgInvalidConstType;
  static const VString MsgRecursiveConstant;
  static const VString MsgNoClutFile;
  static const VString MsgOrphanAccessor;
  static const VString MsgOnGetTaken;
  static const VString MsgOnSetTaken;
  static const VString MsgInitReserved;
  static const VString MsgReInitReserved;
  static const VString MsgDoneReserved;
  static const VString MsgInitReturnType;
  static const VString MsgReInitReturnType;
  static const VString MsgDoneReturnType;
  static const VString MsgInitArguments;
  static const VString MsgReInitArguments;
  static const VString MsgDoneArguments;
  static const VString MsgInitArgumentType;

  VEnvironment(VStorage* storage, const VString& profile, VLogSink* sink);
  // Reads the built-in operators from `operators`, which stays the
  // caller's and takes no intrinsics: a check that makes an environment at
  // each step loads the table once.
  VEnvironment(VStorage* storage, const VString& profile, VLogSink* sink, VOperators* operators);
  VEnvironment(const VEnvironment&) = delete;
  VEnvironment& operator=(const VEnvironment&) = delete;
  virtual ~VEnvironment();

  // Loads the profile, its languages and styles, the map of variants and the
  // builder modules of the platform package. 1 when ready; 0 after logging why.
  virtual int Init();

  // Asks every load that is still to come to stop; callable from any thread.
  void Break() { break_.store(1); }
  int IsBreak() const { return break_.load(); }

  // "builder", "composer" or "prototyper".
  VString GetMode() const;
  int IsBuilder() const { return builderMode_; }
  // 1 for a prototyper, whichever its mode; a plain environment is none.
  int IsPrototyper() const { return prototyper_; }

  // The tag at the path in the own tree, never loading; null when a step is missing.
  VTag* GetTag(const VPath& path, VTag* start = nullptr);
  VEntity* GetEntity(const VPath& path);
  // The tag at the path, loading it and its owners on demand; null when the
  // path leads nowhere or the load failed (after logging why).
  VTag* FindTag(const VPath& path);
  VEntity* FindEntity(const VPath& path);
  VAttribute* GetAttribute(const VPath& path);
  VValue* GetValue(const VPath& path, VTag* start = nullptr);
  VAttribute* FindAttribute(const VPath& path);
  VLogic* FindLogic(const VPath& path);
  VValue* FindValue(const VPath& path);

  // Running objects are reached as "@" and their number in 8 hexadecimal
  // digits; only numbers registered here (and still alive) resolve.
  void RegisterObject(uint32_t number, VTag* object);
  void UnregisterObject(uint32_t number);
  // The object registered under the number, or null.
  VTag* GetRegisteredObject(uint32_t number) const { return objects_.Find(number); }
  // The live object whose path is "@" and its number, or null for any other
  // path.
  VTag* GetNumberedObject(const VString& path) const;

  // Log and throw VTrap. With a value or attribute: a fatal error located at
  // it; with an entity and an attribute name: the same at the entity's
  // attribute; with an entity alone: an error located at the entity.
  [[noreturn]] void Error(const VString& message, VTag* tag);
  [[noreturn]] void Error(const VString& message, VEntity* entity, const VString& attribute);
  [[noreturn]] void Error(const VString& message, VEntity* entity);
  [[noreturn]] void FatalError(const VString& message, VEntity* entity);
  void Warning(const VString& message, VAttribute* attribute);
  void Warning(const VString& message, VEntity* entity);
  // At the entity's attribute of that name; unlocated without either.
  void Warning(const VString& message, VEntity* entity, const VString& attribute);
  // Each takes the locator, which may be null.
  void LogError(const VString& message, VLocator* locator);
  void LogFatalError(const VString& message, VLocator* locator);
  void LogInformation(const VString& message, VLocator* locator);
  void LogInternal(const VString& message, VLocator* locator);
  void LogSuccess(const VString& message, VLocator* locator);
  void LogWarning(const VString& message, VLocator* locator);

  // The attribute's value, with the profile's macros expanded when asked
  // (after a warning about macros when asked), without any blank.
  VString EvalAttribute(VAttribute* attribute, int expandMacros, int warnMacros);
  VString EvalAttribute(VTag* tag, const VString& name, int expandMacros, int warnMacros);
  // The text with the profile's macros expanded; see VProfile::Preprocess.
  VString Preprocess(const VString& text, const VPath& path);
  const VString& KindOfType(const VString& type);
  VString GetZero(const VString& type);
  // The Default value of the loaded profile's child of that name, or null.
  VValue* FindMacro(const VString& name) override;
  VString GetMacro(const VString& name, const VString& defaultValue);

  // Sets the loaded profile's macro of that name, adding it when missing.
  void DefineMacro(const VString& name, const VString& value);
  // Forget the preprocessed text and the verified tree of a method, or of
  // every method of a class, so that they are translated again.
  int DiscardMethod(const VPath& path);
  int DiscardMethods(const VPath& path);

  // The class's child of that name, else the same up the chain of loaded
  // super classes (the varied class for a class variant); loads nothing.
  VEntity* FindMember(VEntity* cls, const VString& name);
  // Each value of the source without redundancy mark overwrites the target's
  // value of that name or is added to the target.
  void MergeValues(VEntity* target, VEntity* source);
  // The loaded class or class variant named by the entity's SuperClass or VariantOf.
  VEntity* FindSuper(VEntity* entity);
  // The class on which a chain of class variants is based.
  VEntity* FindOrigin(VEntity* entity);
  // Type tests; none of them loads.
  int IsClass(const VString& type);
  int IsEnum(const VString& type);
  int IsSet(const VString& type);
  static int IsSlot(const VString& type) { return type == u"slot"; }
  static int IsReference(const VString& type) { return type[0] == u'^'; }
  int IsObjectRefType(const VString& type);
  static int IsMultiVariant(VEntity* entity);
  // The SuperClass of a loaded class, the VariantOf of a loaded class variant.
  VPath GetSuperClassOf(const VPath& path);
  // The Class of a loaded object member.
  VPath GetClassOf(const VPath& path);
  int IsDerivedFrom(const VPath& path, const VPath& base);
  // Up the chain of super classes: the nearest own definition of the name
  // (FindFirst) or the nearest child of that name, inherited copies included.
  VEntity* FindFirst(VEntity* entity, const VString& name);
  VEntity* FindLast(VEntity* entity, const VString& name);
  // The Type (Class for an object) of the member as the class defines it.
  VString GetTypeOf(const VPath& cls, const VString& member);
  // The languages of the values of the entity's items (its own values without
  // items); with all 0 only those the member gives itself.
  VStringVector GetLanguagesOf(VEntity* entity, int all);
  VValue* GetValueOf(VEntity* entity, const VString& item, const VString& language);
  VStringVector GetVariantsOf(VEntity* entity);
  int HasAppClass() const;
  static VString EvalValue(VValue* value);

  // Bytes of an instance on the target, cached in "_memory"; loads.
  int GetInstanceSize(const VPath& cls);
  // The profile's colour table file; the empty file, after logging, when it is missing.
  VFile GetClutFile();

  // The verified tree of the member's body, translated once and kept with
  // the member as "_ver"; null without a loaded body or after errors.
  VStatement* Translate(const VPath& path);
  // The member's body with the profile's macros expanded, kept once it succeeded.
  VString Preprocess(const VPath& path);
  // The table takes the operation over.
  void RegisterIntrinsic(VOperator* intrinsic);
  // Whether a destructor may use the member: every variant of the class and
  // the chain of super classes included. Loads and translates.
  int IsDestructorComplient(const VPath& cls, const VString& name, const VPath& context);
  // Edits of the project while a prototype runs. Bodies whose stored stamp
  // changed are translated again on their next use.
  void UpdateMethods();
  // Moves with every edit of a loaded class (unloaded, a member added,
  // removed or renamed, bodies replaced or discarded): what was learnt of a
  // class under another count is stale.
  uint64_t GetClassEpoch() const { return classEpoch_; }
  // 1 done, 0 refused: not a loaded class, not an object, a name taken.
  int UnloadClass(const VString& path);
  int ReloadObject(const VString& path, const VString& name);
  int RemoveObject(const VString& path, const VString& name);
  int RenameMember(const VString& path, const VString& oldName, const VString& newName);

  // Translate the pending "_Init" text of a class, class variant or auto
  // object into its verified tree (and, for a multilingual class, the
  // "_ReInit" tree); null when the translation failed, which leaves the text.
  VEntity* InitClass(VEntity* cls);
  VEntity* InitAutoObject(VEntity* object);
  // A constant or resource with two languages, itself or in a loaded variant;
  // an expression that uses such a member.
  int IsMultiLingualConst(VEntity* entity);
  int IsMultiLingualRes(VEntity* entity);
  int IsMultiLingualExp(const VExpression* expression);

  VString GetProfile() const override { return profile_; }
  VString GetPlatform() const override { return platform_; }
  int GetVerbose() const { return verbose_; }
  int GetObfuscation() const { return obfuscation_; }
  VPoint GetScreenSize() const override { return screenSize_; }
  VString GetOrientation() const override;
  VString GetStringsMode() const override { return stringsMode_; }
  VString GetBitmapsMode() const override { return bitmapsMode_; }
  // The loaded profile's application settings.
  VPath GetAppClass() const override;
  VString GetAppTitle() const override;
  VString GetAppName() const override;
  VFile GetProjectFile() const override;
  // With a tag, the folder of the unit file that holds it comes first.
  VFile GetFile(const VFile& name, VTag* tag = nullptr) override;
  int IsValidBitmapMode(const VString& mode) const;
  const VString& GetChannelsOrder() const { return channelsOrder_; }
  const VString& GetColorsPremult() const { return premultAlpha_; }
  const VString& GetChannelsOrderRGB565() const { return channelsOrderRGB565_; }
  int Is64BitTarget() const { return is64Bit_; }
  const VString& GetClut() const { return clut_; }
  const VStringVector& GetStyles() const { return styles_; }
  VLogSink* GetLogSink() const { return sink_; }
  VStorage* GetStorage() const { return storage_; }
  VRoot* GetRoot() const { return root_; }
  VOperators* GetOperators() const { return operators_; }
  VBuilderModules* GetBuilderModules() const { return modules_; }
  // The module filter words: profile, mode, mode+profile, profile+mode.
  const VStringVector& GetFilterWords() const { return filterWords_; }
  // Every variant of the project: the member it varies -> the variant's path.
  const VStringMap& GetVariantMap() const { return variants_; }
  int IsDirectAccessPermitted() const { return directAccess_; }

protected:
  // A new verified tree of the text, the caller's; null after errors. The
  // verdict is positive when a destructor may run it, negative when not.
  VStatement* Translate(const VString& text, const VPath& path, const VPath& scope, int autoCoded, int destructor,
                        int& verdict);
  // Loads the entity at the path by its kind into the owner's tag.
  virtual VEntity* Load(const VPath& path, VTag* owner);
  // Each loader copies the project's entity into the owner and returns the copy.
  virtual VEntity* LoadUnit(VEntity* stored, VTag* owner);
  virtual VEntity* LoadProfile(VEntity* stored, VTag* owner);
  virtual VEntity* LoadLanguage(VEntity* stored, VTag* owner);
  virtual VEntity* LoadStyle(VEntity* stored, VTag* owner);
  virtual VEntity* LoadMacro(VEntity* stored, VTag* owner);
  virtual VEntity* LoadEnum(VEntity* stored, VTag* owner);
  virtual VEntity* LoadSet(VEntity* stored, VTag* owner);
  virtual VEntity* LoadItem(VEntity* stored, VTag* owner);
  virtual VEntity* LoadResource(VEntity* stored, VTag* owner);
  virtual VEntity* LoadAutoObject(VEntity* stored, VTag* owner);
  virtual VEntity* LoadInline(VEntity* stored, VTag* owner);
  virtual VEntity* LoadConst(VEntity* stored, VTag* owner);
  // The source's values of loaded languages, checked as constants of the
  // target's type, overwrite or join the target's values.
  void LoadConstValues(VEntity* target, VEntity* source);
  // With variants 1 the class variants that apply to the profile come along.
  virtual VEntity* LoadClass(VEntity* stored, VTag* owner, int variants);
  // A new class (a class variant with variant 1) based on the loaded base, or
  // a root class without one; the base's members come along, but methods,
  // onget and onset methods and slots are found through the base.
  VEntity* InheriteClass(VEntity* base, const VString& name, int variant);
  // Derives every member definition of the source into the target.
  void LoadClassMembers(VEntity* target, VEntity* source, int variant);
  // Takes the source's items over into the target, each value verified by
  // the converter of the target's resource class.
  void LoadResourceItems(VEntity* target, VEntity* source);
  // The initialisation text of the definition's members, added to the
  // resolved entity as its "_Init" body when not empty.
  VString SyntheseConstructor(VEntity* cls, VEntity* definition);
  VString SyntheseAutoObjectInit(VEntity* object, VEntity* definition);
  // The condition words of a variant that hold here: "true", "default" and
  // loaded styles, sorted, each once; empty when it does not apply.
  VStringVector EvalVariant(VEntity* variant);
  // Load the variants of the member at the path that apply and attach their
  // table; the number of variants loaded. A failure discards them all.
  int LoadClassVariants(VEntity* copy, const VPath& path);
  int LoadConstVariants(VEntity* copy, const VPath& path);
  int LoadResourceVariants(VEntity* copy, const VPath& path);
  int LoadAutoObjectVariants(VEntity* copy, const VPath& path);
  // One variant, derived from the member's copy; not yet added anywhere.
  VEntity* LoadClassVariant(VEntity* copy, const VPath& path, VEntity* variant, const VPath& variantPath,
                            int members);
  VEntity* LoadConstVariant(VEntity* copy, const VPath& path, VEntity* variant, const VPath& variantPath);
  VEntity* LoadResourceVariant(VEntity* copy, const VPath& path, VEntity* variant, const VPath& variantPath);
  VEntity* LoadAutoObjectVariant(VEntity* copy, const VPath& path, VEntity* variant, const VPath& variantPath);
  // The statements of an "_Init" tree that must run again when the language
  // changes, behind a copy of the first statement; null when there are none.
  VStatement* ExtractReInit(VStatement* first);
  // Engine-written text into a verified tree that the caller owns; null
  // after the front end has logged why.
  virtual VStatement* TranslateInitCode(const VString& text, const VPath& path, const VPath& scope);
  // Each checks the definition and completes or repairs the resolved class.
  void VerifyProperties(VEntity* cls, VEntity* definition);
  void VerifyUserInit(VEntity* cls, VEntity* definition);
  void VerifyUserDone(VEntity* cls, VEntity* definition);
  void VerifyUserReInit(VEntity* cls, VEntity* definition);
  // Loads the classes met as types while the class at the path loaded.
  void LoadDependencies(const VPath& path);

  VEntity* CloneEntity(VEntity* entity);
  // A clone of the stored entity, filled by fill(clone) and added to the
  // owner once fill returns; deleted when it throws.
  template <class Fill>
  VEntity* AddCopy(VEntity* stored, VTag* owner, Fill fill) {
    VEntity* copy = CloneEntity(stored);
    VAutoDestructor guard(copy);
    fill(copy);
    owner->Add(copy, nullptr);
    guard.Disarm();
    return copy;
  }
  // Fills the filter words and loads the platform package's builder modules,
  // which then learn of each other.
  void LoadBuilderModules();

  // Derivation of one member definition of the project into the class being
  // loaded. The definition's flags word is restored however they end.
  VEntity* DeriveMember(VEntity* cls, VEntity* definition);
  VEntity* DeriveMethod1(VEntity* cls, VEntity* definition);
  VEntity* DeriveMethod(VEntity* cls, VEntity* definition);
  VEntity* DeriveOnGet(VEntity* cls, VEntity* definition) { return DeriveMethod1(cls, definition); }
  VEntity* DeriveOnSet(VEntity* cls, VEntity* definition) { return DeriveMethod1(cls, definition); }
  VEntity* DeriveProperty(VEntity* cls, VEntity* definition);
  VEntity* DeriveVariable(VEntity* cls, VEntity* definition) { return DeriveProperty(cls, definition); }
  VEntity* DeriveSlot(VEntity* cls, VEntity* definition);
  VEntity* DeriveArray(VEntity* cls, VEntity* definition);
  VEntity* DeriveObject(VEntity* cls, VEntity* definition);
  VAttribute* DeriveDescription(VEntity* member, VEntity* definition);
  // Steps shared by the derivations: the member the definition meets in the
  // chain, or null; the implicit methods may be inherited without origin.
  VEntity* ResolveMember(VEntity* cls, VEntity* definition, int implicitOrigin);

  // Variants.
  int LoadVariants(VEntity* copy, const VPath& path, int kind);
  VEntity* LoadVariantCopy(VEntity* copy, const VPath& path, VEntity* variant, const VPath& variantPath, int kind);
  void DiscardVariant(VEntity* entity);
  void DiscardVariants(const VStringVector& paths);
  int AddVariant(VStringVector& table, const VPath& path, const VString& kind, VEntity* variant,
                 const VPath& variantPath, const VStringVector& conditions);
  int ElimClassVariant(VEntity* entity, VEntity* owner, uint32_t mask);
  int ElimConstVariant(VEntity* entity, VEntity* owner, uint32_t mask);
  int ElimResourceVariant(VEntity* entity, VEntity* owner, uint32_t mask);
  int ElimAutoObjectVariant(VEntity* entity, VEntity* owner, uint32_t mask);
  int32_t CalcInstanceSize(VEntity* cls);

  // The profile attributes, in the order the profile loader calls them.
  VAttribute* CopyPlatform(VEntity* target, VEntity* source);
  VAttribute* CopyDescription(VEntity* target, VEntity* source);
  VAttribute* CopyVerbose(VEntity* target, VEntity* source);
  VAttribute* CopyObfuscation(VEntity* target, VEntity* source);
  VAttribute* CopyScreenSize(VEntity* target, VEntity* source);
  VAttribute* CopyClut(VEntity* target, VEntity* source);
  VAttribute* CopyScreenOrientation(VEntity* target, VEntity* source);
  VAttribute* CopyBitmapsMode(VEntity* target, VEntity* source);
  VAttribute* CopyStringsMode(VEntity* target, VEntity* source);
  VAttribute* CopyColorPremultAlpha(VEntity* target, VEntity* source);
  VAttribute* CopyColorChannelsOrder(VEntity* target, VEntity* source);
  VAttribute* CopyColorChannelsOrderRGB565(VEntity* target, VEntity* source);
  VAttribute* CopyOutputDirectory(VEntity* target, VEntity* source);
  VAttribute* CopyOutputSrcDirectory(VEntity* target, VEntity* source);
  VAttribute* CopyOutputIncDirectory(VEntity* target, VEntity* source);
  VAttribute* CopyOutputResDirectory(VEntity* target, VEntity* source);
  VAttribute* CopyOutputPrefix(VEntity* target, VEntity* source);
  VAttribute* CopyCleanOutputDirectories(VEntity* target, VEntity* source);
  VAttribute* CopySrcFilesExtension(VEntity* target, VEntity* source);
  VAttribute* CopyPostProcess(VEntity* target, VEntity* source);
  VAttribute* CopyApplicationClass(VEntity* target, VEntity* source);
  VAttribute* CopyApplicationTitle(VEntity* target, VEntity* source);
  VAttribute* CopyApplicationName(VEntity* target, VEntity* source);
  VAttribute* CopyIs64BitCPU(VEntity* target, VEntity* source);

  // Member attributes.
  VAttribute* CopyAttribute(VEntity* target, VEntity* source, const VString& name, int expandMacros,
                            int warnMacros);
  VAttribute* CopyBool(VEntity* target, VEntity* source, const VString& name);
  VAttribute* CopyType(VEntity* target, VEntity* source, const VString& name);
  VAttribute* CopyReturnType(VEntity* target, VEntity* source);
  VAttribute* CopyClass(VEntity* target, VEntity* source);
  VAttribute* CopyDimension(VEntity* target, VEntity* source);
  VAttribute* CopyDirectory(VEntity* target, VEntity* source);
  VAttribute* CopyGenerator(VEntity* target, VEntity* source);
  VAttribute* CopyMultiLingual(VEntity* target, VEntity* source);
  VLogic* CopyLogic(VEntity* target, VEntity* source);
  VValue* CopyValue(VEntity* target, VEntity* source);

  // The source's attribute of that name; a missing one is the fatal
  // missing-node error located at the source.
  VAttribute* SourceAttribute(VEntity* source, const VString& name);
  // The same for attributes that must carry a type.
  VAttribute* SourceTypedAttribute(VEntity* source, const VString& name);
  static VAttribute* AddAttribute(VEntity* target, const VString& name, const VString& value);
  // A trimmed bool setting: the empty message formatted with the source's path.
  VAttribute* CopyBoolSetting(VEntity* target, VEntity* source, const VString& name, const VString& emptyMessage);
  // One of the two modes of bitmaps and strings.
  VString CheckMode(VEntity* source, VAttribute* attribute, const VString& emptyMessage,
                    const VString& invalidMessage);
  VAttribute* CopyDirectoryRule(VEntity* target, VEntity* source, const VString& name, const VString& emptyValue);
  // The elimination of all four kinds; classes and auto objects keep an
  // unconditional variant, constants and resources merge it.
  int ElimVariant(VEntity* entity, VEntity* owner, uint32_t mask, int merges);
  // Whether the entity itself is redundant once its table is reduced.
  int IsRedundant(VEntity* entity, VEntity* owner, int stayed);
  // The folder of the running program, below which '$' directories lie.
  virtual VString GetProgramPath() const;
  // Moves the class epoch, and tells OnClassesEdited.
  void NewClassEpoch() {
    ++classEpoch_;
    OnClassesEdited();
  }
  // Whatever keeps what it learnt of the loaded classes beyond the epoch's
  // own checks hears of every move of the epoch here, as it happens.
  virtual void OnClassesEdited() {}

  VString ProfileSetting(const VString& name, int expandMacros) const;

  VStorage* storage_;
  VRoot* root_;
  VString profile_;
  VString platform_;
  int verbose_ = 0;
  int obfuscation_ = 1;
  VPoint screenSize_{0, 0};
  VString orientation_;
  VString stringsMode_;
  VString bitmapsMode_;
  int directAccess_ = 0;
  VString channelsOrder_;
  VString premultAlpha_;
  VString channelsOrderRGB565_;
  int is64Bit_ = 0;
  VString clut_;
  VStringVector styles_;
  VStringMap variants_{1};
  VLogSink* sink_;
  VStringList loadingClasses_{1};
  VStringList loadingConstants_{1};
  VStringList checkingCompliance_{0};
  VStringList pendingClasses_{1};
  int loadDepth_ = 0;
  VBuilderModules* modules_ = nullptr;
  VOperators* operators_;
  bool ownOperators_ = true;
  int builderMode_ = 0;
  int composerMode_ = 0;
  int prototyper_ = 0;
  VStringVector filterWords_{4};
  std::atomic<int> break_{0};
  VObjectTable objects_;
  uint64_t classEpoch_ = 0;
  VProfiler initClassWatch_{u"InitClass()"};
  VProfiler loadClassWatch_{u"LoadClass()"};
  VProfiler translateWatch_{u"Translate()"};
};

