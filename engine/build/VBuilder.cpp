#include "build/VBuilder.h"

#include "build/VTemplateParser.h"
#include "model/AttrNames.h"

VBuilder::VBuilder(VStorage* storage, const VString& profile, VLogSink* sink)
    : VEnvironment(storage, profile, sink),
      emitters_(std::make_unique<VEmitters>()),
      metrics_(std::make_unique<VCodeMetrics>()) {
  builderMode_ = 1;
}

VBuilder::~VBuilder() = default;

VString VBuilder::FolderOf(const VString& setting, const VString& base) {
  const VString folder = ProfileSetting(setting, 0);
  if (folder.Length() == 0) return base;
  VFile file(folder);
  return file.IsFullPath() ? file.GetPath() : file.AbsoluteTo(VFile(base)).GetPath();
}

VString VBuilder::GetOutputFolder() {
  return FolderOf(AttrOutputDirectory, GetProjectFile().GetDirectory());
}

VString VBuilder::GetSrcFolder() { return FolderOf(AttrOutputSrcDirectory, GetOutputFolder()); }

VString VBuilder::GetIncFolder() { return FolderOf(AttrOutputIncDirectory, GetOutputFolder()); }

VFile VBuilder::EmitterFile(const VString& folder, const VString& file) {
  VFile name(file);
  VFile result(folder, ProfileSetting(AttrOutputPrefix, 0) + name.GetFileName(), name.GetExtension());
  const VFile directory(result.GetDirectory());
  if (!directory.Exists()) directory.CreateDirectory();
  return result;
}

VFile VBuilder::GetEmitterFile(const VString& file) { return EmitterFile(GetOutputFolder(), file); }
VFile VBuilder::GetSrcEmitterFile(const VString& file) { return EmitterFile(GetSrcFolder(), file); }
VFile VBuilder::GetIncEmitterFile(const VString& file) { return EmitterFile(GetIncFolder(), file); }

VEmitter* VBuilder::EmitterOf(const VFile& file) {
  if (VEmitter* emitter = emitters_->Find(file)) return emitter;
  auto emitter = std::make_unique<VEmitter>(file);
  emitters_->Add(emitter.get());
  return emitter.release();
}

VEmitter* VBuilder::GetEmitter(const VString& file) { return EmitterOf(GetEmitterFile(file)); }
VEmitter* VBuilder::GetSrcEmitter(const VString& file) { return EmitterOf(GetSrcEmitterFile(file)); }
VEmitter* VBuilder::GetIncEmitter(const VString& file) { return EmitterOf(GetIncEmitterFile(file)); }

VString VBuilder::GetSrcFilesExtension() { return u"." + ProfileSetting(AttrSrcFilesExtension, 0); }

VString VBuilder::GetTemplate(const VString& name) { return LoadCodeTemplate(name, this, GetLogSink()); }

void VBuilder::CleanSrcFiles(const VString& pattern) { cleanSrc_.Add(pattern, nullptr); }
void VBuilder::CleanIncFiles(const VString& pattern) { cleanInc_.Add(pattern, nullptr); }

void VBuilder::InitCodeMetric(const VString& member, const VString& content) {
  metrics_->InitCodeMetric(member, content);
}

void VBuilder::AddCodeMetric(int bytes, int extraBytes) {
  metrics_->AddCodeMetric(Is64BitTarget() ? bytes + extraBytes : bytes);
}

void VBuilder::DoneCodeMetric() { metrics_->DoneCodeMetric(); }
