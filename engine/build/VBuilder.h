#pragma once

#include <memory>

#include "build/VCodeMetrics.h"
#include "build/VEmitter.h"
#include "build/VEnvironment.h"
#include "foundation/VStringList.h"

// One code generation run for one profile: the environment in builder mode
// and the files, clean patterns and code metrics that the builder modules
// write through it.
class VBuilder : public VEnvironment {
public:
  VBuilder(VStorage* storage, const VString& profile, VLogSink* sink);
  ~VBuilder() override;

  // The emitter of a file of the output folder (or of the source or include
  // output folder); the same name gives the same emitter during one build.
  VEmitter* GetEmitter(const VString& file);
  VEmitter* GetSrcEmitter(const VString& file);
  VEmitter* GetIncEmitter(const VString& file);
  // The full output file for a name: the prefix before the file name, the
  // folder created when missing.
  VFile GetEmitterFile(const VString& file);
  VFile GetSrcEmitterFile(const VString& file);
  VFile GetIncEmitterFile(const VString& file);
  // "." and the profile's source extension.
  VString GetSrcFilesExtension();
  // The preprocessed code template of the platform package; empty (after a
  // fatal error) when the file cannot be read.
  virtual VString GetTemplate(const VString& name);

  // Patterns of files in the source or include output folder that the clean
  // step deletes unless this build wrote them.
  void CleanSrcFiles(const VString& pattern);
  void CleanIncFiles(const VString& pattern);
  const VStringList& GetCleanSrcPatterns() const { return cleanSrc_; }
  const VStringList& GetCleanIncPatterns() const { return cleanInc_; }

  void InitCodeMetric(const VString& member, const VString& content);
  // The extra bytes count only on 64-bit targets.
  void AddCodeMetric(int bytes, int extraBytes);
  void DoneCodeMetric();
  VCodeMetrics* GetCodeMetrics() const { return metrics_.get(); }

  VEmitters* GetEmitters() const { return emitters_.get(); }

  VString GetOutputFolder();
  VString GetSrcFolder();
  VString GetIncFolder();

private:
  VFile EmitterFile(const VString& folder, const VString& file);
  VEmitter* EmitterOf(const VFile& file);
  // The folder of the setting, relative ones below the base.
  VString FolderOf(const VString& setting, const VString& base);

  std::unique_ptr<VEmitters> emitters_;
  std::unique_ptr<VCodeMetrics> metrics_;
  VStringList cleanSrc_{1};
  VStringList cleanInc_{1};
};
