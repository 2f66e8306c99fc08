/*
 * Lets tests run the converter's emission without a real build. TestBuilder keeps the emitted text
 * in emitters and records clean patterns, code metrics and completed files in public members,
 * where a test can inspect them. BuildProject sets such a builder up as the project's environment
 * and starts the emission. Section reads the text straight from the emitters, whereas
 * CompileGenerated needs a file on disk, so SaveAll has to come first.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "BitmapEmission.h"
#include "BitmapTesting.h"

// The part of a build that the converter writes through: emitters of the
// output folders, code templates, clean patterns and code metrics.
class TestBuilder : public BitmapEnvironment {
public:
  TestBuilder(VStorage* storage, const VString& profile, VLogSink* sink, const VString& output)
      : BitmapEnvironment(storage, profile, sink), output_(output) {}

  VEmitter* GetSrcEmitter(const VString& file) { return Emitter(output_ + u"/src/" + file); }
  VEmitter* GetIncEmitter(const VString& file) { return Emitter(output_ + u"/inc/" + file); }
  VEmitter* GetEmitter(const VString& file) { return Emitter(output_ + u"/" + file); }
  // The prefix enters only this reported path, not the paths under which the emitters are kept.
  VFile GetEmitterFile(const VString& file) { return VFile(output_ + u"/" + prefix + file); }
  VString GetSrcFilesExtension() { return u".c"; }
  VString GetTemplate(const VString& name) {
    auto found = templates.find(name.ToUtf8());
    return found == templates.end() ? VString() : VString::FromUtf8(found->second);
  }
  void CleanSrcFiles(const VString& pattern) { clean.push_back("src/" + pattern.ToUtf8()); }
  void CleanIncFiles(const VString& pattern) { clean.push_back("inc/" + pattern.ToUtf8()); }
  void InitCodeMetric(const VString& member, const VString& content) {
    open_.push_back(member.ToUtf8() + " / " + content.ToUtf8());
    // Creates the entry with 0 bytes, so a metric that is opened but never added to still shows
    // up, for example under "* / Global CLUT".
    metrics[open_.back()];
  }
  void AddCodeMetric(int bytes, int extraBytes) {
    // A failed ASSERT_FALSE returns from the function, so back() is not called on an empty list;
    // it also requires the function to return void.
    ASSERT_FALSE(open_.empty());
    // Bytes count for the metric opened last, and the extra bytes only for a 64-bit target.
    metrics[open_.back()] += bytes + (Is64BitTarget() ? extraBytes : 0);
  }
  void DoneCodeMetric() {
    ASSERT_FALSE(open_.empty());
    open_.pop_back();
  }
  void CompleteEmitter(VEmitter* emitter) { completed.push_back(emitter->GetFile().GetPath().ToUtf8()); }

  VEmitter* Find(const VString& relative) { return emitters_.Find(VFile(output_ + u"/" + relative)); }
  // The text of one section of an emitted file; empty when there is none.
  std::string Section(const VString& relative, VEmitter::VSections section) {
    VEmitter* emitter = Find(relative);
    // A missing file and a missing section both give an empty string, so a test cannot tell them
    // apart by the result.
    if (!emitter || !emitter->HasSection(section)) return std::string();
    VMemoryStream* stream = emitter->GetSectionStream(section);
    // The stream size is in bytes and a UTF-16 unit takes two, so 10 bytes are 5 units.
    std::u16string text(static_cast<const char16_t*>(stream->GetMemory()), stream->GetSize() / 2);
    return VString(text.data(), text.data() + text.size()).ToUtf8();
  }
  void SaveAll() {
    for (int i = 0; i < emitters_.GetCount(); ++i) emitters_.At(i)->Save();
  }
  // Anything but 0 after an emission means that an InitCodeMetric was left without its
  // DoneCodeMetric.
  int OpenMetrics() const { return static_cast<int>(open_.size()); }

  std::map<std::string, std::string> templates{{"head", "#include \"kvrte.h\""}, {"foot", "/* end */"}};
  std::vector<std::string> clean;
  std::map<std::string, int> metrics;
  std::vector<std::string> completed;
  VString prefix;

private:
  VEmitter* Emitter(const VString& path) {
    // Repeated requests for one path return the same emitter, so that text from several calls
    // gathers in one file.
    if (VEmitter* emitter = emitters_.Find(VFile(path))) return emitter;
    auto* emitter = new VEmitter(VFile(path));
    emitters_.Add(emitter);
    return emitter;
  }

  VString output_;
  VEmitters emitters_;
  std::vector<std::string> open_;
};

// Runs the compiler on one generated file against the stand-in run-time
// headers; its messages go to the log file.
inline int CompileGenerated(const std::string& file, const std::string& log) {
  const std::string rte = std::string(KORVANE_FIXTURES) + "/rte";
  const std::string folder = file.substr(0, file.rfind('/'));
  const std::string command = "gcc -std=gnu11 -fms-extensions -Wall -x c -c -o /dev/null -I'" + rte + "' -I'" +
                              folder + "/../inc' -I'" + folder + "' '" + file + "' >>'" + log + "' 2>&1";
  return std::system(command.c_str());
}

// The bitmap project with a builder in place of the plain environment.
struct BuildProject : BitmapProject {
  TestBuilder* builder;

  BuildProject() {
    env = std::make_unique<TestBuilder>(&storage, u"Demo", &sink, folder.Text("out"));
    // The cast holds because env was given a TestBuilder just above. env keeps ownership, so this
    // pointer must not be deleted.
    builder = static_cast<TestBuilder*>(env.get());
    builder->SetChannels(u"Red,Green,Blue,Alpha", u"true");
    builder->SetChannelsRGB565(u"Red,Green,Blue");
    builder->SetBitmapsMode(u"Compressed", 1);
  }

  int Emit() { return BitmapEmission::EmitResource(builder, resource, nullptr); }
  std::string Body() { return builder->Section(u"src/_ApplicationLogo.h", VEmitter::secBody); }
};
