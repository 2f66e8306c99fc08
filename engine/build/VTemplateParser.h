#pragma once

#include "build/VEnvironmentIfc.h"
#include "foundation/VFile.h"
#include "frontend/VPreprocessor.h"

class VLogSink;
class VStream;

// The preprocessor over a code template: no line is kept for directives or
// inactive branches, and messages point into the template file.
class VTemplateParser : public VPreprocessor {
public:

  // Neither the context nor the log (which may be null) is owned.
  VTemplateParser(VPreprocessor::VContext* context, VLogSink* log);

  // A new stream with the preprocessed text, owned by the caller; null when
  // an error ended the pass.
  VStream* Pass(VStream* text, const VFile& file);

  using VPreprocessor::LogError;
  void LogError(const VString& message, const VStringCursor& position) override;
  void LogWarning(const VString& message, const VStringCursor& position) override;

  const VFile& GetTemplateFile() const { return templateFile_; }

private:
  VLogSink* log_;
  VFile templateFile_;
};

// The text of the code template "name.kvt" for the environment's profile,
// found as the environment finds its files; empty when it cannot be read
// or preprocessed (after logging why).
VString LoadCodeTemplate(const VString& name, VEnvironmentIfc* environment, VLogSink* log);
