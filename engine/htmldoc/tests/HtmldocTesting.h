#pragma once

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../../foundation/tests/TempFolder.h"
#include "foundation/Foundation.h"
#include "htmldoc/Htmldoc.h"
#include "model/Model.h"

inline std::string U8(const VString& s) { return s.ToUtf8(); }

// A project loaded from a folder, with options and a page generator over a
// memory stream, for the page writers.
struct LoadedProject {
  explicit LoadedProject(const VString& projectFile) : storage(&sink) {
    loaded = storage.Load(VFile(projectFile));
  }

  VLogSink sink;
  VStorage storage;
  int loaded = 0;
};

// The fixture project of this folder.
inline VString FixtureProject() { return VString::FromUtf8(KORVANE_HTMLDOC_FIXTURES "/Project/Docs.kvp"); }

// A project written into a temporary folder from texts: "Test.kvp" lists
// one unit per entry of units, each in a file of its own beside it.
using Units = std::map<std::string, std::string>;

class WrittenProject {
public:
  // header goes into the project file before the unit entries; a unit
  // named in described gets that description.
  explicit WrittenProject(const Units& units, const std::string& header = "", const Units& described = {}) {
    std::string project = "$version 10.00\n\n" + header + "\n";
    for (const auto& [name, text] : units) {
      if (described.count(name)) project += "// " + described.at(name) + "\n";
      project += "unit " + name + "\n{\n  attr Directory = .\\;\n}\n\n";
      folder.Write(name + ".kvu", "$version 10.00\n\n" + text);
    }
    folder.Write("Test.kvp", project);
    project_ = std::make_unique<LoadedProject>(folder.Text("Test.kvp"));
  }

  VStorage* Storage() { return &project_->storage; }
  // Success when the project and all its units were read.
  ::testing::AssertionResult Loaded() const {
    const std::string log = Log();
    if (project_->loaded && log.find("failed") == std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << log;
  }
  // The log of the load, one message a line.
  std::string Log() const {
    std::string text;
    for (int i = 0; i < project_->sink.GetCount(0); ++i) text += U8(project_->sink.At(i, 0)->GetMsg()) + "\n";
    return text;
  }

  TempFolder folder;

private:
  std::unique_ptr<LoadedProject> project_;
};

// A writer of type W over a fresh generator; Text() gives what it wrote.
template <class W>
struct PageFixture {
  PageFixture(VStorage* storage, VHtmlOptions* options)
      : stream(4096), generator(&stream, 80), writer(storage, options, &generator, nullptr) {}

  std::string Text() {
    stream.SetPosition(0);
    return stream.ReadString().ToUtf8();
  }

  VMemoryStream stream;
  VHtmlGenerator generator;
  W writer;
};

// A writer whose protected parts the tests reach.
class TestWriter : public VHtmlWriter {
public:
  using VHtmlWriter::FindClassMember;
  using VHtmlWriter::FindEntity;
  using VHtmlWriter::FindFirstMember;
  using VHtmlWriter::Visiting;
  using VHtmlWriter::VVisit;
  using VHtmlWriter::VHtmlWriter;
};

inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

