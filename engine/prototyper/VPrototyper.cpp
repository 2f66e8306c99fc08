/*
 * Sets up and tears down the interpreter, the object heap and the intrinsics modules around a
 * running project, and resolves names for its code. The constructor makes the parts that need no
 * platform; Init, which must succeed before code is run, adds the modules, the language and the
 * styles. Invoke is the way in for calls: it takes the object's class, opens the module bracket
 * and hands over to the machine, and Execute goes through it with a temporary method. The lookups
 * walk the loaded classes, variants and heap objects, and share the active language and styles,
 * the context's cache and a memo of the last object found.
 */
#include "prototyper/VPrototyper.h"

#include <algorithm>
#include <vector>

#include "build/VBuilderModule.h"
#include "build/EnvFlags.h"
#include "build/VVariantsTag.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "foundation/VStringList.h"
#include "imaging/VColorStatistic.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "prototyper/VIntrinsic.h"
#include "prototyper/VIntrinsicsModule.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VObject.h"

const VString VPrototyper::MsgNoGraphicsEngine(
    u"Can not create the prototyping environment. The currently selected platform package '%0' does not provide "
    u"the necessary graphics engine module 'graphicsengine.kvi'. Possibly the necessary platform package is not "
    u"installed on your PC or the name of the platform package '%0' is invalid.");
const VString VPrototyper::MsgNoColorStatistic(
    u"Can not create the prototyping environment for the color statistic. The currently selected platform package "
    u"'%0' does not support the necessary functionality. Try to start the prototyper with a selected platform "
    u"package 'Ombrel.Win32.RGBA8888'.");
const VString VPrototyper::MsgColorStatisticFile(
    u"Can not create the prototyping environment for the color statistic because of errors while loading the "
    u"previously stored statistic file '%0'.");
const VString VPrototyper::MsgColorStatisticOn(
    u"Color statistic has been activated. The results will be recorded in the file '%0'. The content of this file "
    u"can then be used to compute the optimal CLUT (palette) for an Index8 platform. For this purpose use the "
    u"command 'Generate CLUT file...' from the menu 'BUILD'.");

const VString VPrototyper::MsgInvalidObject(u"Invalid object '%0' in the invocation of the method '%1'.");

namespace {
// The name under which Execute adds its temporary method and then invokes it; the error for an
// unusable object reports it too.
const VString kInjectExecute(u"_injectExecute");
const VString kHeapName(u"_heap");
const VString kTrue(u"true");
const VString kFalse(u"false");
const VString kDefaultLanguage(u"Default");

// The context is the prototyper that Init passes when it registers the three identity intrinsics.
VPrototyper* Self(void* context) { return static_cast<VPrototyper*>(context); }

int32_t IsRootObject(const char16_t* object, void* context) {
  return VString(object) == Self(context)->GetRootObject() ? 1 : 0;
}

// Without a primary object the answer is 0, even for an empty object text, which would otherwise
// compare equal to the empty path.
int32_t IsPrimaryObject(const char16_t* object, void* context) {
  const VPath& primary = Self(context)->GetPrimaryObject();
  return primary.Length() && VString(object) == primary ? 1 : 0;
}

// The primary object, or an object that the primary class itself embeds.
int32_t IsSecondaryObject(const char16_t* text, void* context) {
  // With the primary object "@5", the text "@5.Button" starts with "@5." and has one dot, so
  // "Button" is looked up in the primary class. "@5.Button.Icon" has two dots and is refused,
  // since it lies inside an embedded object rather than directly in the primary one.
  VPrototyper* prototyper = Self(context);
  const VString object(text);
  const VPath& primary = prototyper->GetPrimaryObject();
  if (!primary.Length()) return 0;
  if (object == primary) return 1;
  const VString prefix = primary + u".";
  if (!object.StartsWith(prefix)) return 0;
  int dots = 0;
  for (int i = 0; i < object.Length(); ++i) dots += object[i] == u'.';
  if (dots != 1) return 0;
  VEntity* cls = prototyper->FindEntity(prototyper->GetPrimaryClass());
  if (!cls) return 0;
  auto* member = dynamic_cast<VEntity*>(cls->Find(object.Middle(prefix.Length(), object.Length() - prefix.Length())));
  return member && member->GetEntityID() == IdOBJE && member->GetMemberFlags() == 0 ? 1 : 0;
}

void CountColor(uint32_t argb, void* statistic) { static_cast<VColorStatistic*>(statistic)->ColorStatCallback(argb); }
}  // namespace

// The context comes before the machine, which receives a pointer to it. The intrinsics modules
// stay null until Init, and the code here that uses them checks for that.
VPrototyper::VPrototyper(VStorage* storage, const VString& profile, VMachine::VMonitor* monitor, int composer,
                         int colorStatistic, VLogSink* sink)
    : VEnvironment(storage, profile, sink), colorStatisticOn_(colorStatistic), monitor_(monitor) {
  composerMode_ = composer ? 1 : 0;
  prototyper_ = 1;
  context_ = std::make_unique<VMachineContext>(this);
  machine_ = std::make_unique<VMachine>(context_.get(), monitor_, GetOperators(), sink);
  // Composer edits replace value nodes behind the cache's back.
  if (composerMode_) context_->EnableCache(0);
  heap_ = new VHeapUnit(kHeapName);
  GetRoot()->Add(heap_, nullptr);
}

// The mark handed to ReclaimObjects is one past the collection count, so an object marked with the
// current or an earlier count differs from it and is disposed of. This has to come first, because
// destructors need the machine, the context and the modules that are dropped below.
VPrototyper::~VPrototyper() {
  // Every destructor chain runs while the interpreter still exists.
  if (heap_) ReclaimObjects(static_cast<uint32_t>(gcCounter_ + 1));
  // The machine goes before the context, because it was built with a plain pointer to it.
  machine_.reset();
  context_.reset();
  delete heap_;
  heap_ = nullptr;
  if (intrinsics_) {
    intrinsics_->Prolog();
    // The engine stays loaded for the next prototype: it must not report to
    // the statistic that goes with this one.
    if (colorStatistic_)
      if (VIntrinsicsModule* engine = intrinsics_->FindGraphicsEngine()) engine->InstallColorStatistic(nullptr, nullptr);
    intrinsics_->Unlink();
    intrinsics_->Epilog();
    intrinsics_.reset();
  }
  // Written only after the engine's callback was removed above, so no colour is counted while the
  // file is saved or after the statistic is gone.
  if (colorStatistic_) {
    colorStatistic_->WriteStatisticFile(GetColorStatisticFile());
    colorStatistic_.reset();
  }
}

// Returns 0 at the first step that fails. The macros are defined before the globals of the builder
// modules are linked, and the engine is looked up before anything is linked to the intrinsics
// modules.
int VPrototyper::Init() {
  if (!VEnvironment::Init()) return 0;
  DefineMacro(u"prototyper", kTrue);
  DefineMacro(u"composer", composerMode_ ? kTrue : kFalse);
  if (GetBuilderModules() && !GetBuilderModules()->LinkGlobals(this)) return 0;

  intrinsics_ = std::make_unique<VIntrinsicsModules>(GetPlatform(), GetStorage()->GetDirectories(), GetOperators(),
                                                     GetFilterWords(), this, GetLogSink());
  VIntrinsicsModule* engine = intrinsics_->FindGraphicsEngine();
  if (!engine) {
    LogFatalError(MsgNoGraphicsEngine.Format(GetPlatform()), nullptr);
    return 0;
  }
  // The empty name selects the language "Default", and the empty vector leaves no style active.
  SetLanguage(VString());
  SetStyles(VStringVector());

  // Every intrinsics module meets the builder modules first, then its peers.
  const int builders = GetBuilderModules() ? GetBuilderModules()->GetCount() : 0;
  // One entry more than the modules counted: 3 builder modules and 2 intrinsics modules give 6
  // value-initialized entries. Link gets only the pointer and no length.
  const int capacity = builders + intrinsics_->GetCount() + 1;
  std::vector<XModuleContext> contexts(static_cast<size_t>(capacity));
  const int filled = GetBuilderModules() ? GetBuilderModules()->QueryContext(contexts.data(), capacity) : 0;
  intrinsics_->QueryContext(contexts.data() + filled, capacity - filled);
  // The modules' bracket is called directly, so the nesting count stays at 0 and the first Invoke
  // still opens a bracket of its own.
  intrinsics_->Prolog();
  intrinsics_->Link(contexts.data());
  intrinsics_->Epilog();

  // Each function takes the object text and the context pointer. The cast to a plain pointer below
  // drops that signature, so the compiler no longer checks it against the parameter and return
  // types given as text.
  struct Identity {
    const char16_t* name;
    int32_t (*function)(const char16_t*, void*);
  } identities[] = {{u"KvIsRootObject()", &IsRootObject},
                    {u"KvIsPrimaryObject()", &IsPrimaryObject},
                    {u"KvIsSecondaryObject()", &IsSecondaryObject}};
  for (const Identity& identity : identities)
    RegisterIntrinsic(new VIntrinsic(identity.name, u"object", u"aObject", u"bool",
                                     reinterpret_cast<void*>(identity.function), this));

  if (!colorStatisticOn_) return 1;
  return ActivateColorStatistic(engine);
}

// The same path serves for reading at activation and for writing in the destructor, so the counts
// carry on from one run to the next.
VFile VPrototyper::GetColorStatisticFile() const {
  VFile file = VColorStatistic::ColorStatisticFile;
  file.SetDirectory(GetProjectFile().GetDirectory());
  return file;
}

// The statistic stays local until its file has been read. When reading fails, the member remains
// null and the destructor therefore does not overwrite the file that could not be loaded. A
// missing file is no failure: counting starts afresh.
int VPrototyper::ActivateColorStatistic(VIntrinsicsModule* engine) {
  if (!engine->DoesSupportColorStatistic()) {
    LogFatalError(MsgNoColorStatistic.Format(GetPlatform()), nullptr);
    return 0;
  }
  auto statistic = std::make_unique<VColorStatistic>(GetLogSink());
  const VFile file = GetColorStatisticFile();
  if (file.Exists() && !statistic->ReadStatisticFile(file)) {
    LogFatalError(MsgColorStatisticFile.Format(file.GetPath()), nullptr);
    return 0;
  }
  colorStatistic_ = std::move(statistic);
  intrinsics_->Prolog();
  // The engine keeps a plain pointer to the statistic, which must stay alive until the destructor
  // installs null in its place.
  engine->InstallColorStatistic(&CountColor, colorStatistic_.get());
  LogInformation(MsgColorStatisticOn.Format(file.GetPath()), nullptr);
  intrinsics_->Epilog();
  return 1;
}

int VPrototyper::IsInitialized() const { return intrinsics_ ? 1 : 0; }

VIntrinsicsModule* VPrototyper::FindGraphicsEngine() const {
  return intrinsics_ ? intrinsics_->FindGraphicsEngine() : nullptr;
}

// Each call without force needs one Epilog without force. When running code leads to another
// Invoke, the nesting goes 0, 1, 2, 1, 0 and the modules see a single prolog and a single epilog.
void VPrototyper::Prolog(int force) {
  if (force) {
    if (intrinsics_) intrinsics_->Prolog();
    return;
  }
  if (nesting_++ == 0 && intrinsics_) intrinsics_->Prolog();
}

void VPrototyper::Epilog(int force) {
  if (force) {
    if (intrinsics_) intrinsics_->Epilog();
    return;
  }
  if (--nesting_ == 0 && intrinsics_) intrinsics_->Epilog();
}

// --- Calls --------------------------------------------------------------------------

VString VPrototyper::Invoke(const VPath& object, const VString& method, const VStringVector& arguments) {
  // An empty object path and an object without a class end the same way: the error is logged, the
  // result is empty and no bracket is opened.
  const VPath cls = object.Length() ? GetClassOf(object) : VPath();
  if (!cls.Length()) {
    LogError(MsgInvalidObject.Format(object, method), nullptr);
    return VString();
  }
  Prolog(0);
  try {
    VString result = machine_->Invoke(object, method, cls, arguments, 0, 0);
    Epilog(0);
    return result;
  } catch (...) {
    // The bracket is closed before the exception leaves; otherwise the nesting would never return
    // to 0 and the modules would miss their epilog.
    Epilog(0);
    throw;
  }
}

// Adds a method holding the code to the object's class, calls it like any other and removes it
// again, also when the call throws. The class itself is changed meanwhile, so the method is there
// for its other objects too.
VString VPrototyper::Execute(const VPath& object, const VString& code) {
  const VPath cls = object.Length() ? GetClassOf(object) : VPath();
  VEntity* entity = cls.Length() ? GetEntity(cls) : nullptr;
  if (!entity && cls.Length()) entity = ReloadClass(cls);
  if (!entity || (entity->GetEntityID() != IdCLAS && entity->GetEntityID() != IdVCLA)) {
    LogError(MsgInvalidObject.Format(object, kInjectExecute), nullptr);
    return VString();
  }
  auto* method = new VEntity(kInjectExecute, IdMETH);
  method->Add(new VAttribute(AttrReturnType, u"void"), nullptr);
  method->Add(new VAttribute(AttrNative, kFalse), nullptr);
  method->Add(new VLogic(AttrLogic, code), nullptr);
  // An edit made while an earlier one stands at a breakpoint meets that
  // one's method, which still runs: the new method goes in front of it and
  // only the new one is removed again.
  entity->Add(method, entity->GetFirst());
  // A cached lookup of the name would lead to another method.
  context_->ClearCache();
  VString result;
  try {
    result = Invoke(object, kInjectExecute, VStringVector());
  } catch (...) {
    delete method;
    context_->ClearCache();
    throw;
  }
  delete method;
  // Cleared a second time because the call may have left entries that lead to the method just
  // deleted.
  context_->ClearCache();
  return result;
}

// An empty or "null" object and a missing member all give the default value, without an error
// being logged.
VString VPrototyper::ReadVariable(const VPath& object, const VString& name, const VString& defaultValue) {
  if (!object.Length() || object == u"null") return defaultValue;
  VValue* value = FindValue(VPath(object + u"." + name), nullptr);
  return value ? value->GetValue() : defaultValue;
}

// --- Lookups of running code ----------------------------------------------------------

VPath VPrototyper::LocateMethod(const VPath& object, const VString& name, const VPath& cls, int super, int plain) {
  // Climbs from the class to its super classes and returns the path of the method at the level
  // that holds it, or an empty path. Where a class has a variant in effect for this object, the
  // climb enters the variant first: class Button with variant BlueButton and super class Widget is
  // searched as BlueButton, Button, Widget. The super and plain flags suppress that detour for the
  // starting class only.
  VString level = cls;
  int substitute = !super && !plain;
  for (int first = 1; level.Length(); first = 0) {
    VEntity* entity = GetEntity(level);
    // Unloaded by an edit while objects of it live.
    if (!entity) entity = ReloadClass(level);
    if (!entity) return VPath();
    if (substitute && (entity->GetEnvFlags() & EnvFlags::kVariantsApply)) {
      VVariantScope* scope = GetVariantScope(object, level);
      if (scope && scope->GetCurrentClass().Length()) {
        level = scope->GetCurrentClass();
        entity = GetEntity(level);
        if (!entity) entity = ReloadClass(level);
        if (!entity) return VPath();
      }
    }
    // A super call starts at the caller's own class, which is passed over here; only the levels
    // above it are searched.
    if (!(first && super)) {
      if (VTag* method = entity->Find(name)) {
        // The hit moves to the front of the members, so that repeated lookups of the same name end
        // sooner.
        entity->ReorderFirst(method, VTag::VUnheard());
        return VPath(level + u"." + name);
      }
    }
    const int isClass = entity->GetEntityID() == IdCLAS;
    VTag* up = entity->Find(isClass ? AttrSuperClass : AttrVariantOf);
    auto* attribute = dynamic_cast<VAttribute*>(up);
    if (!attribute) return VPath();
    entity->ReorderFirst(attribute, VTag::VUnheard());
    level = attribute->GetValue().Trim();
    // From a class the climb goes to its super class, whose variant may apply again. From a
    // variant it goes to the base it varies, and substituting there would lead back into the same
    // variant without end.
    substitute = isClass;
  }
  return VPath();
}

// Only a class passes the check; a class variant in the project gives null. The storage merely
// tells whether the class still exists, and FindEntity supplies the entity.
VEntity* VPrototyper::ReloadClass(const VString& cls) {
  const VPath path(cls);
  auto* stored = dynamic_cast<VEntity*>(GetStorage() ? GetStorage()->FindTag(path) : nullptr);
  return stored && stored->GetEntityID() == IdCLAS ? FindEntity(path) : nullptr;
}

// The memo holds while the heap's edit count stands; once an object is taken off or renamed, the
// kept pointer is not used again. A failed lookup is not remembered.
VObject* VPrototyper::FindNumberedObject(const VString& object) {
  // The same path, often another text of it: a slot's object is cut from
  // the slot's path at every call.
  if (ownMemo_.object && ownMemo_.edits == heapEdits_ && ownMemo_.path == object) {
    // The caller's own buffer is kept instead, so that its next question
    // is answered by the buffer alone rather than by comparing the texts.
    if (ownMemo_.path.Get() != object.Get() && object.Capacity()) ownMemo_.path = object;
    return ownMemo_.object;
  }
  VObject* found = VObject::Of(GetNumberedObject(object));
  if (!found) return nullptr;
  // A text that refers to a buffer it does not own is not kept: a copy
  // would cost more than the look-up, as when two objects take turns.
  if (object.Capacity()) ownMemo_ = VOwnMemo{object, found, heapEdits_};
  return found;
}

VValue* VPrototyper::FindOwnValue(const VString& object, const VString& name) {
  VObject* found = FindNumberedObject(object);
  return found ? found->GetMember(name) : nullptr;
}

VValue* VPrototyper::FindValue(const VPath& member, VTag* start) {
  return GetValue(VPath(member + u"." + AttrDefault), start);
}

// The number of indices must match the number of sizes, which also keeps the loop within both
// vectors. For sizes 3 and 4, the indices 2 and 3 are valid, while 3 and 0 are not.
int VPrototyper::IsValidIndex(const VString& dimensions, const VIndexVector& indices) {
  const VIndexVector sizes = ToInt32Vector(VStringVector(dimensions, -1));
  if (sizes.GetSize() != indices.GetSize()) return 0;
  for (int i = 0; i < sizes.GetSize(); ++i)
    if (indices.Get(i) < 0 || indices.Get(i) >= sizes.Get(i)) return 0;
  return 1;
}

VValue* VPrototyper::FindValue(const VPath& array, const VIndexVector& indices) {
  VAttribute* dimension = GetAttribute(VPath(array + u"." + AttrDimension));
  if (!dimension || !IsValidIndex(dimension->GetValue(), indices)) return nullptr;
  // Derived classes name the elements "Default[0, 0]"; a compact name is
  // still found.
  const VStringVector texts = FromInt32Vector(indices);
  // Indices 0 and 1 are tried as "Default[0, 1]" and then as "Default[0,1]". A single index reads
  // the same in both forms, so the second attempt is left out.
  const VString prefix = array + u"." + AttrDefault + u"[";
  if (VValue* value = GetValue(VPath(prefix + texts.CommaList(0) + u"]"))) return value;
  return indices.GetSize() > 1 ? GetValue(VPath(prefix + texts.CommaList(1) + u"]")) : nullptr;
}

// The variant is chosen first and the language second: a variant that lacks the current language
// answers with its own default value, not with the base constant's value in that language.
VValue* VPrototyper::FindConstant(const VPath& path) {
  VEntity* constant = FindEntity(ResolveVariant(path));
  if (!constant) return nullptr;
  if (auto* value = dynamic_cast<VValue*>(constant->Find(language_))) return value;
  return dynamic_cast<VValue*>(constant->Find(AttrDefault));
}

VVariantScope* VPrototyper::GetVariantScope(const VPath& object, const VPath& cls) {
  VTag* owner = GetTag(object);
  if (!owner || !cls.Length()) return nullptr;
  auto* scope = dynamic_cast<VVariantScope*>(owner->Find(VVariantScope::BuildScopeName(cls)));
  if (scope) owner->ReorderFirst(scope, VTag::VUnheard());
  return scope;
}

// Selects by the profile's styles and the active ones together. The recursion ends at a path where
// no entity is loaded, at one without a variants table or where no variant is selected, and
// returns that path.
VPath VPrototyper::ResolveVariant(const VPath& path) {
  VEntity* entity = GetEntity(path);
  VVariantsTag* table = entity ? VVariantsTag::Of(entity) : nullptr;
  if (!table) return path;
  const VString variant = VVariantsTag::Select(table->GetVariants(), VEnvironment::GetStyles(), activeStyles_);
  // A variant may have variants of its own.
  return variant.Length() ? ResolveVariant(variant) : path;
}

// A name that is no loaded language counts as "Default". Selecting the language already in use
// returns early, so no re-constructor runs. The new language is stored before the re-constructors
// start, so constants they look up are already in it.
void VPrototyper::SetLanguage(const VString& language) {
  VEntity* entity = language.Length() ? GetEntity(language) : nullptr;
  const VString selected = entity && entity->GetEntityID() == IdLANG ? language : kDefaultLanguage;
  if (selected == language_) return;
  language_ = selected;
  // Taken first: a re-constructor may create or delete objects.
  std::vector<VPath> objects;
  for (VObject* object = VObject::FindNext(heap_, nullptr); object; object = VObject::FindNext(heap_, object))
    objects.push_back(GetObjectPath(object));
  // Paths are kept instead of pointers, and each is looked up again, because an earlier
  // re-constructor may have deleted the object.
  for (const VPath& object : objects)
    if (GetObject(object)) InvokeReConstructor(object, GetClassOf(object), nullptr);
}

// Empty names and names that are no loaded style are dropped without a message. With Dark and Blue
// as styles, the input Dark, Blue, Dark becomes Blue, Dark. Unlike a change of language, this runs
// no re-constructors.
void VPrototyper::SetStyles(const VStringVector& styles) {
  // Sorted by code units, each once.
  VStringList kept(0);
  for (int i = 0; i < styles.GetSize(); ++i) {
    const VString& name = styles.Get(i);
    VEntity* style = name.Length() ? GetEntity(name) : nullptr;
    if (style && style->GetEntityID() == IdSTYL && kept.IndexOf(name) < 0) kept.Add(name);
  }
  activeStyles_ = VStringVector(kept.GetCount());
  for (int i = 0; i < kept.GetCount(); ++i) activeStyles_.Set(i, kept.GetString(i));
  // The active styles decide which variant ResolveVariant selects, so what was cached under the
  // old styles may no longer hold.
  if (context_) context_->ClearCache();
}
