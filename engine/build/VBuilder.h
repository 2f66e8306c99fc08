#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "build/VEnvironment.h"
#include "foundation/VFile.h"
#include "foundation/VStringList.h"
#include "foundation/VStringVector.h"

class VBuilderModule;
class VCodeMetrics;
class VCompletedEmitters;
class VEmitter;
class VEmitters;
class VExpression;
class VUnitEntity;

// The code generation run of one profile: an environment in builder mode
// that hands the resolved project to the builder modules, which write it
// through the emitters asked for here. Every step returns 1 to go on and 0
// when the profile failed (after logging why). Lives on the build thread;
// only Break may come from another thread.
class VBuilder : public VEnvironment {
public:
  static const VString MsgGenerating;
  static const VString MsgNoScribant;
  static const VString MsgPrefixIgnored;
  static const VString MsgNoClass;
  static const VString MsgNoRootClass;
  static const VString MsgModuleMissing;
  static const VString MsgDeleting;
  static const VString MsgCanNotSave;
  static const VString MsgReport;
  static const VString MsgInternalError;
  static const VString MsgDone;
  static const VString MsgLaunching;
  static const VString MsgSnip;
  static const VString MsgSeeLogFile;
  static const VString MsgExitCode;
  static const VString ReportFile;
  // The list of files this profile's builds wrote, kept in the output folder.
  static const VString ManifestExtension;

  // Marks in the second flag word of the entities, read by the code generator.
  enum VMarks : uint32_t {
    mkGenerate = 0x1,
    mkUsed = 0x2,
    mkRedefined = 0x4,
    mkPureAccess = 0x8,
    mkOnGetNotTrivial = 0x10,
    mkOnSetNotTrivial = 0x20,
    mkReferenced = 0x40,
    mkEvaluated = 0x80,
    mkUsesThis = 0x800,
    mkSwitchMethod = 0x1000,
    mkAddedSwitch = 0x2000,
  };

  using VProcedure = int (*)(VBuilder*);
  using VCompletion = void (*)(VBuilder*, VEmitter*);

  VBuilder(VStorage* storage, const VString& profile, VLogSink* sink);
  ~VBuilder() override;

  int Init() override;
  int Emit();
  int Clean();
  int Save();
  int EmitBuildReport();
  int PostProcess();

  // For the modules.
  VRoot* GetTree() const { return GetRoot(); }
  VTag* GetTag(const VPath& path) { return FindTag(path); }
  virtual VString GetTemplate(const VString& name);
  VEmitter* GetEmitter(const VFile& name);
  VEmitter* GetSrcEmitter(const VFile& name);
  VEmitter* GetIncEmitter(const VFile& name);
  VEmitter* GetResEmitter(const VFile& name);
  VFile GetEmitterFile(const VFile& name);
  VFile GetSrcEmitterFile(const VFile& name);
  VFile GetIncEmitterFile(const VFile& name);
  VFile GetResEmitterFile(const VFile& name);
  VEmitters* GetEmitters() const { return emitters_.get(); }
  VCompletedEmitters* GetCompletedEmitters() const { return completed_.get(); }
  VCodeMetrics* GetCodeMetrics() const { return metrics_.get(); }
  VString GetSrcFilesExtension() const { return u"." + srcExtension_; }
  void InitCodeMetric(const VString& member, const VString& content);
  void AddCodeMetric(int size, int extra64);
  void DoneCodeMetric();
  // Patterns of outdated files, resolved as output files of that folder.
  void CleanFiles(const VFile& pattern);
  void CleanSrcFiles(const VFile& pattern);
  void CleanIncFiles(const VFile& pattern);
  void CleanResFiles(const VFile& pattern);
  // Flushes, saves and deletes an emitter that a module has finished.
  void CompleteEmitter(VEmitter* emitter);

  const VString& GetOutputDirectory() const { return outputDir_; }
  const VString& GetSrcDirectory() const { return srcDir_; }
  const VString& GetIncDirectory() const { return incDir_; }
  const VString& GetResDirectory() const { return resDir_; }
  const VString& GetOutputPrefix() const { return prefix_; }
  const VString& GetSrcExtension() const { return srcExtension_; }
  const VString& GetPostProcessCommand() const { return postProcess_; }
  int GetCleanFlag() const { return clean_; }
  const VFiles& GetCleanPatterns() const { return cleanPatterns_; }
  const VStringList& GetWrittenPaths() const { return writtenPaths_; }
  const VStringList& GetOutputFiles() const { return outputFiles_; }
  const VStringList& GetSrcFiles() const { return srcFiles_; }
  const VStringList& GetIncFiles() const { return incFiles_; }
  const VStringList& GetResFiles() const { return resFiles_; }
  VFile GetManifestFile() const;
  // The environment variables that describe the build to a post-process.
  VStringVector GetEnvVars();
  // A post-process's output as the log shows it: empty lines dropped and the
  // middle of a long output cut.
  static VString ShortenOutput(const VString& output, const VFile& logFile);
  // Ends the build at its next check and a running post-process; from any thread.
  void Stop() { Break(); }

protected:
  // Init's steps.
  int ForceLoading();
  int ForceTranslation();
  int FindAnyClass();
  int FindRootClass();
  int Sort();

  // Emit's steps.
  int EmitEntity(VEntity* entity, VBuilderModule* module);
  int EmitForward(VEntity* entity, VEmitter* emitter, VBuilderModule* module);
  int EmitImport(VEntity* entity, VEmitter* emitter, VBuilderModule* module);
  int EmitForward(VUnitEntity* unit, VEmitter* emitter, VBuilderModule* module);
  int EmitImport(VUnitEntity* unit, VEmitter* emitter, VBuilderModule* module);
  int EmitUnit(VEntity* unit, VBuilderModule* module);
  int EmitUnits(VRoot* root, VBuilderModule* module);
  int EmitLanguages(VRoot* root, VBuilderModule* module);
  int EmitStyles(VRoot* root, VBuilderModule* module);
  int EmitDefine(VBuilderModule* module, VEmitter* emitter, const VString& name, const VStringVector& values);
  int EmitDefines(VBuilderModule* module);
  int EmitImports(VBuilderModule* module);
  int EmitForwards(VBuilderModule* module);

  // Dead-member elimination and accessor optimisation.
  int ForceOptimization();
  void PreMarkMembers();
  void MarkSwitchMethods();
  int EvalDependencies();
  void EliminateMembers();
  void MarkMethods();
  void MarkProperties();
  void MarkParameters();
  void MarkAllMethods();
  void MarkUsedMethods();
  void EvalLogic(VStatement* statement, const VPath& cls);
  void EvalLogic(VExpression* expression, const VPath& cls);
  VString EvalExpression(VExpression* node, const VPath& cls, int written, int read);
  void EvalDataType(const VString& type);
  void MarkVariants(VEntity* entity);
  VEntity* FindOriginMember(const VPath& cls, const VString& name);
  // Accesses annotated for the code generator; with flag 1 the
  // initialisations of removed members become no-ops.
  void OptimLogic(int flag);
  void OptimLogic(VStatement* statement, const VPath& cls, int flag);
  void OptimLogic(VExpression* expression, const VPath& cls);
  VString OptimExpression(VExpression* node, const VPath& cls, int written, int read);
  // Data members grouped by the kind of their type.
  void OptimLayout();

  // Flags of the expression nodes, read by the code generator.
  enum VAccessFlags : uint32_t {
    afDirectCall = 0x100,
    afDirectOnGet = 0x200,
    afDirectOnSet = 0x400,
    afTrivialOnGet = 0x4000,
    afTrivialOnSet = 0x8000,
  };

  // The procedures behind Save, the optimisation and CompleteEmitter.
  VProcedure saveProc_;
  VProcedure optimizeProc_;
  VCompletion completeProc_;

private:
  enum VFolder { dirOutput, dirSrc, dirInc, dirRes };

  VFile OutputFile(VFolder folder, const VFile& name);
  VEmitter* FindEmitter(VFolder folder, const VFile& name);
  // The converter of a resource's class; the given module for all else.
  VBuilderModule* ModuleOf(VEntity* entity, VBuilderModule* module);
  void AddCleanPattern(VFolder folder, const VFile& pattern);
  // Runs a step; what is no VException is an internal error of the build.
  template <class Step>
  int Guarded(Step step) {
    try {
      return step();
    } catch (const VException&) {
      throw;
    } catch (const std::exception& e) {
      return InternalError(e.what());
    } catch (...) {
      return InternalError(nullptr);
    }
  }
  // Logs the internal error; 0.
  int InternalError(const char* what);
  void ReadManifest(VStringList& paths) const;
  void WriteManifest(const VStringList& paths) const;
  static int NormalSave(VBuilder* builder);
  static int Optimize(VBuilder* builder);
  static void CompleteEarly(VBuilder* builder, VEmitter* emitter);

  std::unique_ptr<VEmitters> emitters_;
  std::unique_ptr<VCompletedEmitters> completed_;
  VStringList outputFiles_{1};
  VStringList srcFiles_{1};
  VStringList incFiles_{1};
  VStringList resFiles_{1};
  VStringList writtenPaths_{1};
  // The same paths as written, for the list kept between builds.
  VStringList writtenFiles_{0};
  VString outputDir_;
  VString srcDir_;
  VString incDir_;
  VString resDir_;
  VString prefix_;
  VString srcExtension_;
  VFiles cleanPatterns_;
  int clean_ = 0;
  VString postProcess_;
  std::unique_ptr<VCodeMetrics> metrics_;
};
