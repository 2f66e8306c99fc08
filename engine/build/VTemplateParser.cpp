/*
 * Loads a code template and expands its macros with the environment's answers. LoadCodeTemplate
 * reads the file into memory and runs VTemplateParser over it; Pass keeps the file so that
 * messages logged on the way can point into it.
 */
#include "build/VTemplateParser.h"

#include <memory>

#include "build/BuildTexts.h"
#include "build/VPreprocessorContext.h"
#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"


VTemplateParser::VTemplateParser(VPreprocessor::VContext* context, VLogSink* log)
    : VPreprocessor(context, log, 0), log_(log) {}

VStream* VTemplateParser::Pass(VStream* text, const VFile& file) {
  templateFile_ = file;
  return VPreprocessor::Pass(text, VPath());
}

void VTemplateParser::LogError(const VString& message, const VStringCursor& position) {
  if (log_) log_->Add(new VLogError(message, new VFileLocator(templateFile_, position)), -1);
  // Thrown even without a log, so an error stops the work at this point, while a warning lets it
  // go on.
  throw VSyntaxError(message);
}

void VTemplateParser::LogWarning(const VString& message, const VStringCursor& position) {
  if (log_) log_->Add(new VLogWarning(message, new VFileLocator(templateFile_, position)), -1);
}

VString LoadCodeTemplate(const VString& name, VEnvironmentIfc* environment, VLogSink* log) {
  const VFile file = environment->GetFile(VFile(name, BuildKeyTemplateExt));
  VMemoryStream text(4096);
  try {
    VFileStream::ReadText(file, text);
  } catch (const VException& e) {
    // A read failure happens before there is a parser, so it is logged here.
    if (log) log->Add(new VLogFatalError(BuildMsgFailedTemplate.Format(file.GetShortPath(), e)), -1);
    return VString();
  }
  VPreprocessorContext context(environment);
  VTemplateParser parser(&context, log);
  std::unique_ptr<VStream> result(parser.Pass(&text, file));
  if (!result) return VString();
  result->SetPosition(0);
  return result->ReadString();
}
