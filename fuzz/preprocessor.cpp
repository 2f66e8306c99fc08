// The preprocessor over an arbitrary method body, with and without position
// keeping, under a small profile.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/VLogSink.h"
#include "foundation/VScanner.h"
#include "foundation/VStream.h"
#include "frontend/VPreprocessor.h"

namespace {

class FuzzContext : public VPreprocessor::VContext {
public:
  int FindMacro(const VString& name) override { return name == VString(u"color") || name == VString(u"time"); }
  VString ReplaceMacro(const VString& name) override { return name == VString(u"color") ? u"red" : u"noon"; }
  VString GetPlatformName() override { return u"Test.Linux.RGBA8888"; }
  VString GetProfileName() override { return u"Target"; }
  VString GetVersionString() override { return u"10.00"; }
};

// The text as the scanner sees it: the feed characters are skipped.
VString WithoutFeeds(const VString& text) {
  std::u16string units;
  for (char16_t c : text.View())
    if (c != VScanner::BFeedChar && c != VScanner::FFeedChar) units += c;
  return VString(units.data(), units.data() + units.size());
}

int CountLines(const VString& text) {
  int lines = 0;
  for (char16_t c : text.View()) lines += c == u'\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const VString source = VString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzContext context;
  VLogSink sink;
  for (int keep = 0; keep <= 1; ++keep) {
    VMemoryStream input(4096);
    input.WriteString(source);
    input.SetPosition(0);
    VPreprocessor preprocessor(&context, &sink, keep);
    std::unique_ptr<VStream> output(preprocessor.Pass(&input, u"Unit::Class.Method"));
    if (!output) continue;
    output->SetPosition(0);
    const VString text = output->ReadString();
    // Kept positions need one output line per input line; only the constant
    // pragma, which takes the rest of the text, may differ.
    if (keep && WithoutFeeds(source).Find(VString(u"_ci_")) < 0 && source.Find(char16_t(0)) < 0 &&
        CountLines(text) != CountLines(source))
      abort();
  }
  return 0;
}
