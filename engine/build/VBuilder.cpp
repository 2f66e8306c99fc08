// A profile's build: construction, output folders and emitters, the
// operations the modules call and the initialisation of the build.
#include "build/VBuilder.h"

#include <exception>

#include "build/VBuilderModule.h"
#include "build/VCodeMetrics.h"
#include "build/VEmitter.h"
#include "build/VTemplateParser.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"

// Prepares one profile for code generation and serves the files that the modules write into. Init
// brings up the environment, settles folders and prefix, then loads, translates and optimises the
// project; each step relies on the one before, and a 0 from any of them ends the build. The four
// folder variants of the emitter calls all meet in OutputFile, which fixes the final name, and
// FindEmitter, which keeps one emitter per final file. The paths recorded there are what Clean
// later compares against.
constinit const VString VBuilder::MsgGenerating{u"Generating code for the profile '%0' ..."};
constinit const VString VBuilder::MsgNoScribant{
    u"Can not generate code. The currently selected platform package '%0' does not provide the code generation "
    u"module 'scribant.kvm'. Possibly the necessary platform package is not installed on your PC or the name of the "
    u"platform package '%0' is invalid."};
// Format fills the placeholders by position: the platform package is %0 and the prefix %1,
// although %1 comes first in the text.
constinit const VString VBuilder::MsgPrefixIgnored{
    u"The prefix '%1' will be ignored by the Code Generator. The platform package '%0' does not support the "
    u"generation of files with a user defined prefix in the file name."};
constinit const VString VBuilder::MsgNoClass{
    u"No class found to generate the code. To force the code generation, set the Generator attribute of the desired "
    u"class to the value 'true'. Usually, it is sufficient to force the code generation for the application class "
    u"only - all dependent classes, constants and resources are then invited automatically. The application class "
    u"should be derived from the Wevra 'Core::Root' class."};
constinit const VString VBuilder::MsgNoRootClass{
    u"No application class found to generate the code. Without the application class the generated code will not "
    u"work properly in the target system. Ensure, that your project contains an application class and that the "
    u"Generator attribute of this class is set to the value 'true'. The application class should be derived from "
    u"the Wevra 'Core::Root' class."};
constinit const VString VBuilder::MsgInternalError{u"Internal error : '%0'"};

namespace {

const VString kFalse(u"false");
const VString kRootClass(u"Core::Root");

// Kinds that ForceLoading leaves alone: variants come with what they vary,
// notes are never generated.
constexpr int kNotForced[] = {IdVCON, IdVRES, IdVCLA, IdVAUO, IdNOGR, IdNOLE, IdNOAR, 0};
// The lists end with 0, as no length is passed along with them. A plain 0 given to FindNext in
// place of a list matches members of every kind.
constexpr int kPrepared[] = {IdCLAS, IdVCLA, IdAUOB, IdVAUO, 0};
constexpr int kMethods[] = {IdMETH, IdSLOT, IdONGE, IdONSE, 0};

// Entity flags of the loaders: still to be prepared.
constexpr uint32_t kClassPending = 0x80000;
// ForceTranslation looks for these two flags to decide what is left to do, and ends once no entity
// of the prepared kinds carries them.
constexpr uint32_t kAutoObjectPending = 0x100000;

}  // namespace

// The three procedure pointers start with the normal build's functions. Save, CompleteEmitter and
// the last step of Init go through them, so replacing a pointer changes that step without touching
// its caller.
VBuilder::VBuilder(VStorage* storage, const VString& profile, VLogSink* sink)
    : VEnvironment(storage, profile, sink),
      saveProc_(&NormalSave),
      optimizeProc_(&Optimize),
      completeProc_(&CompleteEarly),
      emitters_(std::make_unique<VEmitters>()),
      completed_(std::make_unique<VCompletedEmitters>()),
      metrics_(std::make_unique<VCodeMetrics>()) {
  builderMode_ = 1;
  composerMode_ = 0;
}

// Defined here and not in the header, because the unique_ptr members need the complete types of
// the emitters and metrics to delete them.
VBuilder::~VBuilder() = default;

// Guarded passes null for a thrown object that is no std::exception and so has no text. The
// returned 0 is the failure value of the build steps, so callers can return it directly.
int VBuilder::InternalError(const char* what) {
  LogFatalError(MsgInternalError.Format(what ? VString::FromUtf8(what) : VString(u"unknown exception")), nullptr);
  return 0;
}

// --- Output files ----------------------------------------------------------------------

VFile VBuilder::OutputFile(VFolder folder, const VFile& name) {
  // Indexed by VFolder, so the order must stay output, src, inc, res, as in the enum.
  // FindEmitter's table of lists depends on the same order.
  const VString* bases[] = {&outputDir_, &srcDir_, &incDir_, &resDir_};
  // A full path keeps its own folder and ignores the base, but still gets the prefix below.
  VFile path = name.IsFullPath() ? name : name.AbsoluteTo(VFile(*bases[folder]));
  const VString directory = path.GetDirectory();
  if (directory.Length() > 0) {
    VFile dir(directory);
    // Merely asking for a file name creates its folder, so a name with a subfolder needs no
    // preparation by the module.
    if (!dir.Exists()) dir.CreateDirectory();
  }
  // Unit and member names make file names that may be longer than a file's
  // name can be; every reference to the file asks here, so all get the same
  // shortened name.
  const VString extension = path.GetExtension();
  // The extension and its dot are taken off the room first, counted in UTF-8 bytes: "html" costs 1
  // + 4 = 5. Shortening then never cuts into the extension. With the prefix "ab_", "Unit.c"
  // becomes "ab_Unit.c".
  const int room = VFile::LongestName - (extension.Length() ? 1 + static_cast<int>(extension.ToUtf8().size()) : 0);
  return VFile(directory, VFile::FitName(prefix_ + path.GetFileName(), room), extension);
}

VFile VBuilder::GetEmitterFile(const VFile& name) { return OutputFile(dirOutput, name); }
VFile VBuilder::GetSrcEmitterFile(const VFile& name) { return OutputFile(dirSrc, name); }
VFile VBuilder::GetIncEmitterFile(const VFile& name) { return OutputFile(dirInc, name); }
VFile VBuilder::GetResEmitterFile(const VFile& name) { return OutputFile(dirRes, name); }

VEmitter* VBuilder::FindEmitter(VFolder folder, const VFile& name) {
  // The search uses the resolved file and not the name asked for, so two names that lead to the
  // same file share one emitter instead of overwriting each other.
  const VFile file = OutputFile(folder, name);
  if (VEmitter* emitter = emitters_->Find(file)) return emitter;
  auto emitter = std::make_unique<VEmitter>(file);
  emitters_->Add(emitter.get());
  // Lower case serves the comparison in Clean, where a file found on disk may differ in case. The
  // list below keeps the spelling for the manifest.
  writtenPaths_.Add(file.GetPath().LowerCase());
  if (writtenFiles_.IndexOf(file.GetPath()) < 0) writtenFiles_.Add(file.GetPath());
  VStringList* lists[] = {&outputFiles_, &srcFiles_, &incFiles_, &resFiles_};
  // The per-folder lists hold the name as the module gave it, without folder or prefix added.
  lists[folder]->Add(name.GetPath());
  return emitter.release();
}

VEmitter* VBuilder::GetEmitter(const VFile& name) { return FindEmitter(dirOutput, name); }
VEmitter* VBuilder::GetSrcEmitter(const VFile& name) { return FindEmitter(dirSrc, name); }
VEmitter* VBuilder::GetIncEmitter(const VFile& name) { return FindEmitter(dirInc, name); }
VEmitter* VBuilder::GetResEmitter(const VFile& name) { return FindEmitter(dirRes, name); }

VString VBuilder::GetTemplate(const VString& name) { return LoadCodeTemplate(name, this, GetLogSink()); }

void VBuilder::InitCodeMetric(const VString& member, const VString& content) {
  metrics_->InitCodeMetric(member, content);
}

void VBuilder::AddCodeMetric(int size, int extra64) {
  // The extra bytes count only for 64-bit targets: a size of 12 with 4 extra is booked as 16 there
  // and as 12 elsewhere.
  if (extra64 != 0 && Is64BitTarget()) size += extra64;
  metrics_->AddCodeMetric(size);
}

void VBuilder::DoneCodeMetric() { metrics_->DoneCodeMetric(); }

// --- Init ------------------------------------------------------------------------------

int VBuilder::Init() {
  // Guarded lets a VException pass on to the caller; other exceptions are logged as internal
  // errors and give 0.
  return Guarded([&] {
    LogInformation(MsgGenerating.Format(GetProfile()), nullptr);
    if (!VEnvironment::Init()) return 0;

    VBuilderModule* scribant = GetBuilderModules()->FindScribant();
    if (!scribant) {
      LogFatalError(MsgNoScribant.Format(GetPlatform()), nullptr);
      return 0;
    }
    // Defined ahead of ForceLoading, which looks up macros when a Generator attribute names one.
    DefineMacro(u"prototyper", kFalse);
    DefineMacro(u"composer", kFalse);

    VEntity* profile = FindEntity(VPath(GetProfile()));
    auto setting = [&](const VString& name) { return VAttribute::Attribute(profile, name, VString()); };
    outputDir_ = setting(AttrOutputDirectory);
    srcDir_ = setting(AttrOutputSrcDirectory);
    incDir_ = setting(AttrOutputIncDirectory);
    resDir_ = setting(AttrOutputResDirectory);
    prefix_ = setting(AttrOutputPrefix);
    srcExtension_ = setting(AttrSrcFilesExtension);
    postProcess_ = setting(AttrPostProcess);
    orientation_ = setting(AttrScreenOrientation);
    clean_ = setting(AttrCleanOutputDirectories) == u"true";

    // Each folder on its own against the project folder, never inside another.
    VString* folders[] = {&outputDir_, &srcDir_, &incDir_, &resDir_};
    const VString* names[] = {&AttrOutputDirectory, &AttrOutputSrcDirectory, &AttrOutputIncDirectory,
                              &AttrOutputResDirectory};
    // An empty source, include or resource folder takes over the output folder while that is still
    // as configured, so the loop below resolves all four alike against the project folder.
    for (int i = 1; i < 4; ++i)
      if (folders[i]->Length() == 0) *folders[i] = outputDir_;
    const VFile projectFolder(GetProjectFile().GetDirectory());
    for (VString* folder : folders)
      if (!VFile(*folder).IsFullPath()) *folder = VFile(*folder).AbsoluteTo(projectFolder).GetPath();
    for (int i = 0; i < 4; ++i) {
      try {
        const VFile dir(*folders[i]);
        if (!dir.Exists() || !dir.IsDirectory()) dir.CreateDirectory();
      } catch (const VException& e) {
        VPath where = profile->GetPath();
        where.Ascend(*names[i]);
        // The error points at the profile's attribute that named the folder, since the two arrays
        // run in step. Folder creation fails here, before any loading work is spent.
        LogFatalError(e, VCursorLocator::New(where, VStringCursor()));
        return 0;
      }
    }

    // This has to be settled before a module asks for a file, because OutputFile puts the prefix
    // into every name it builds.
    if (prefix_.Length() > 0 && !scribant->DoesSupportPrefix()) {
      Warning(MsgPrefixIgnored.Format(GetPlatform(), prefix_), profile, AttrOutputPrefix);
      prefix_ = VString();
    }

    // The order matters: translation works on what loading brought into the tree, and optimisation
    // on the translated methods. The first 0 skips the rest.
    if (!ForceLoading() || !ForceTranslation() || !optimizeProc_(this)) return 0;

    // Both cases only warn and Init still succeeds. The missing root class is mentioned only if
    // there are classes at all, so one cause gives one message.
    if (!FindAnyClass())
      LogWarning(MsgNoClass, nullptr);
    else if (!FindRootClass())
      LogWarning(MsgNoRootClass, nullptr);
    Sort();
    MarkParameters();
    return 1;
  });
}

// Walks the stored project, not the tree being built, and asks for each wanted member by path so
// that it gets loaded.
int VBuilder::ForceLoading() {
  VRoot* project = GetStorage()->GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(project, nullptr); unit; unit = VUnitEntity::FindNext(project, unit)) {
    // The result is not needed; the call is made to bring the unit in, even if none of its members
    // qualify.
    FindEntity(unit->GetPath());
    for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member)) {
      if (member->IsEntityID(kNotForced)) continue;
      VString generator = VAttribute::Attribute(member, AttrGenerator, VString()).Trim();
      // A value such as "$composer" is replaced by that macro's value, so "false" there excludes
      // the member just as a literal "false" does. An empty or missing attribute does not exclude
      // it.
      if (generator.StartsWith(u"$")) generator = GetMacro(generator.Middle(1, INT32_MAX), VString());
      if (generator == kFalse) continue;
      if (!FindTag(member->GetPath())) return 0;
    }
  }
  // Checked after loading: a profile that has an application class must have it resolved to a path
  // by now.
  return !(HasAppClass() && GetAppClass().Length() == 0);
}

int VBuilder::ForceTranslation() {
  // Repeats because preparing a class can bring further pending entities into units already
  // passed. If pass one prepares three and pass two one newcomer, pass three finds none and ends
  // the loop. InitClass and InitAutoObject must therefore clear the pending flag, or this would
  // never end.
  for (int prepared = 1; prepared;) {
    prepared = 0;
    for (VUnitEntity* unit = VUnitEntity::FindNext(GetRoot(), nullptr); unit;
         unit = VUnitEntity::FindNext(GetRoot(), unit)) {
      for (VEntity* member = VEntity::FindNext(unit, kPrepared, nullptr); member;
           member = VEntity::FindNext(unit, kPrepared, member)) {
        if (member->GetEnvFlags() & kClassPending) {
          VEntity* cls = InitClass(member);
          if (!cls) return 0;
          for (VEntity* method = VEntity::FindNext(cls, kMethods, nullptr); method;
               method = VEntity::FindNext(cls, kMethods, method)) {
            const VPath path = method->GetPath();
            // Only an explicit "false" selects translation; a method with any other value or no
            // attribute is preprocessed as native code, where an empty result counts as failure.
            if (VAttribute::Attribute(method, AttrNative, VString()) == kFalse) {
              if (!Translate(path)) return 0;
            } else if (Preprocess(path).Length() == 0) {
              return 0;
            }
          }
          ++prepared;
        } else if (member->GetEnvFlags() & kAutoObjectPending) {
          if (!InitAutoObject(member)) return 0;
          ++prepared;
        }
      }
    }
  }
  // Inline code waits until no class or auto object is pending, as it is preprocessed once and not
  // part of the repeated passes.
  for (VUnitEntity* unit = VUnitEntity::FindNext(GetRoot(), nullptr); unit;
       unit = VUnitEntity::FindNext(GetRoot(), unit))
    for (VEntity* code = VEntity::FindNext(unit, IdINLI, nullptr); code; code = VEntity::FindNext(unit, IdINLI, code))
      if (Preprocess(code->GetPath()).Length() == 0) return 0;
  return 1;
}

int VBuilder::FindAnyClass() {
  for (VUnitEntity* unit = VUnitEntity::FindNext(GetRoot(), nullptr); unit;
       unit = VUnitEntity::FindNext(GetRoot(), unit))
    if (VEntity::FindNext(unit, IdCLAS, nullptr)) return 1;
  return 0;
}

int VBuilder::FindRootClass() {
  for (VUnitEntity* unit = VUnitEntity::FindNext(GetRoot(), nullptr); unit;
       unit = VUnitEntity::FindNext(GetRoot(), unit))
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls))
      if (IsDerivedFrom(GetSuperClassOf(cls->GetPath()), VPath(kRootClass))) return 1;
  return 0;
}

// Gives the loaded entities the project's order, whatever order they were loaded in. Moving each
// one to the end in project order does it: with A, B, C in the project and C, A loaded, moving A
// and then C leaves A, C. Members not loaded are skipped.
int VBuilder::Sort() {
  VRoot* project = GetStorage()->GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(project, nullptr); unit; unit = VUnitEntity::FindNext(project, unit))
    for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
      if (VEntity* loaded = GetEntity(member->GetPath())) loaded->GetOwner()->ReorderLast(loaded);
  return 1;
}
