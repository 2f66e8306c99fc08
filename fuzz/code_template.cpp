// A code template as the build reads it: either text encoding, then the
// preprocessor without line keeping, under a small profile.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "build/VEnvironmentIfc.h"
#include "build/VTemplateParser.h"
#include "build/VPreprocessorContext.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "model/VAttribute.h"

namespace {

// Decodes the input bytes into a text stream and runs one template pass over it, with this class
// answering the build's questions with fixed values. The entry point hands the environment to the
// preprocessor context and the context to the parser, while refusals are counted in the log sink.
// Nothing here outlives a single input.
class FuzzEnvironment : public VEnvironmentIfc {
public:
  VString GetProfile() const override { return u"Demo"; }
  VString GetPlatform() const override { return u"Test.Linux.RGBA8888"; }
  VString GetBitmapsMode() const override { return u"Compressed"; }
  VString GetStringsMode() const override { return u"Compressed"; }
  // Only Vendor resolves; other names give null, so inputs can reach both outcomes. The pointer
  // refers to a member, so the environment keeps ownership.
  VValue* FindMacro(const VString& name) override { return name == VString(u"Vendor") ? &vendor_ : nullptr; }
  VPoint GetScreenSize() const override { return VPoint(480, 272); }
  VString GetOrientation() const override { return u"Normal"; }
  VPath GetAppClass() const override { return u"Application::Application"; }
  VString GetAppTitle() const override { return u"\"Demo\""; }
  VString GetAppName() const override { return u"Demo"; }
  VFile GetProjectFile() const override { return VFile(); }

private:
  VValue vendor_{u"Default", u"Acme", 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Accepts up to 1048576 bytes, which also keeps the narrowing to int below lossless.
  if (size > (1u << 20)) return 0;
  VBufferStream bytes(const_cast<uint8_t*>(data), static_cast<int>(size), VStream::amRead);
  VMemoryStream text(4096);
  if (bytes.ReadBOM())
    VStream::UTF82Unicode(text, bytes);
  else
    VStream::Ansi2Unicode(text, bytes);
  // Decoding wrote into this stream, so the parser must start again from position 0.
  text.SetPosition(0);

  FuzzEnvironment environment;
  VPreprocessorContext context(&environment);
  VLogSink sink;
  VTemplateParser parser(&context, &sink);
  // The caller owns the returned stream; null means the template was refused.
  std::unique_ptr<VStream> result(parser.Pass(&text, u"/fuzz/template.kvt"));
  // A template is only ever refused after saying why.
  if (!result && sink.GetCount(0) == 0) abort();
  if (result) {
    result->SetPosition(0);
    result->ReadString();
  }
  return 0;
}
