/*
 * Runs the preprocessor on a string for a test and makes the outcome easy to compare. A test
 * builds a VPreprocessor on a TestContext and a log sink, sends a source through RunPass, checks
 * the returned text, and reads what was logged with LoggedItems. The context's macro map and reset
 * counter are public, so a test can change the macros or count the resets directly.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "frontend/VPreprocessor.h"
#include "model/VPathLocator.h"

// A profile of the test: a few macros and fixed answers for the rest.
class TestContext : public VPreprocessor::VContext {
public:
  std::map<std::u16string, std::u16string> macros{{u"color", u"red"}, {u"depth", u"32"}};
  int resets = 0;

  int FindMacro(const VString& name) override { return macros.count(std::u16string(name.View())) ? 1 : 0; }
  // at() throws std::out_of_range for an unknown name, so this relies on FindMacro having answered
  // 1 for the same name first.
  VString ReplaceMacro(const VString& name) override { return Text(macros.at(std::u16string(name.View()))); }
  VString GetProfileName() override { return u"Target"; }
  VString GetPlatformName() override { return u"Test.Win32.RGBA8888"; }
  VString GetVersionString() override { return u"10.00"; }
  VString GetScreenSize() override { return u"<480,272>"; }
  VString GetOrientation() override { return u"Normal"; }
  VString GetAppClass() override { return u"Application::Application"; }
  VString GetAppTitle() override { return u"Demo title"; }
  VString GetAppName() override { return u"Demo"; }
  void Reset() override { ++resets; }

  static VString Text(const std::u16string& s) { return VString(s.data(), s.data() + s.size()); }
};

// One logged message: kind, text and where it points.
struct Logged {
  std::string kind;
  VString msg;
  VString path;
  int line = -1;
  int column = -1;
};

inline std::vector<Logged> LoggedItems(const VLogSink& sink) {
  std::vector<Logged> items;
  for (int i = 0; i < sink.GetCount(0); ++i) {
    VLogItem* item = sink.At(i, 0);
    Logged logged{item->GetLogClass().ToUtf8(), item->GetMsg(), VString(), -1, -1};
    // The two casts are independent: a locator that is not of the one kind leaves path empty, and
    // one that is not of the other leaves line and column at -1.
    if (auto* path = dynamic_cast<VPathLocator*>(item->GetLocator())) logged.path = path->GetPath();
    if (auto* cursor = dynamic_cast<VCursorLocator*>(item->GetLocator())) {
      logged.line = cursor->GetCursor().GetLine();
      logged.column = cursor->GetCursor().GetColumn();
    }
    items.push_back(logged);
  }
  return items;
}

// The result of one pass over a text.
struct PassResult {
  bool ok = false;
  VString text;
};

inline PassResult RunPass(VPreprocessor& preprocessor, const VString& source, const VPath& path = u"Unit::Class.Method") {
  VMemoryStream input;
  input.WriteString(source);
  input.SetPosition(0);
  std::unique_ptr<VStream> output(preprocessor.Pass(&input, path));
  PassResult result;
  // A null stream means that the pass failed. With ok left false, a test can tell this from a pass
  // that succeeded with empty text.
  if (!output) return result;
  result.ok = true;
  output->SetPosition(0);
  result.text = output->ReadString();
  return result;
}
