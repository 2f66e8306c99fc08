#pragma once

#include <cstdint>
#include <string>

#include "foundation/VException.h"
#include "foundation/VString.h"
#include "model/VPath.h"

class VLogSink;
class VScanner;
class VStream;

// The first pass over a source text: evaluates the conditional directives,
// reports $error and $warning lines, replaces macro references and rewrites
// the pragma lines of synthesised initialisation code. With position keeping
// every input line gives one output line and every replacement is wrapped in
// the scanner's feed characters, so that later passes report source
// positions.
class VPreprocessor {
public:
  // Ends a pass; holds the message that was logged.
  V_EXCEPTION_BEGIN(VSyntaxError)
  V_EXCEPTION_END;

  // What the preprocessor asks its owner. The base answers for a text that
  // belongs to no project.
  class VContext {
  public:
    VContext() = default;
    VContext(const VContext&) = default;
    VContext& operator=(const VContext&) = default;
    virtual ~VContext() = default;

    virtual int FindMacro(const VString& name);
    virtual VString ReplaceMacro(const VString& name);
    virtual VString GetProfileName();
    virtual VString GetPlatformName();
    virtual VString GetVersionString();
    virtual VString GetScreenSize();
    virtual VString GetOrientation();
    virtual VString GetAppClass();
    virtual VString GetAppTitle();
    virtual VString GetAppName();
    // Called once at the start of every pass.
    virtual void Reset();
  };

  static const VString MsgNoEndifAfterIf;
  static const VString MsgNoEndifAfterElse;
  static const VString MsgNestedIf;
  static const VString MsgMisplacedElseif;
  static const VString MsgMisplacedElse;
  static const VString MsgMisplacedEndif;
  static const VString MsgError;
  static const VString MsgWarning;
  static const VString MsgUnexpectedSign;
  static const VString MsgNeitherTrueNorFalse;
  static const VString MsgNotNeitherTrueNorFalse;
  static const VString MsgMissingParenthesis;
  static const VString MsgConstantExpected;
  static const VString MsgMissingMacroName;
  static const VString MsgMisplacedDirective;
  static const VString MsgUnknownMacro;
  static const VString MsgPragma;
  static const VString MsgInternalError;
  static const VString MsgNestedTooDeeply;

  // Neither the context nor the log (which may be null) is owned.
  VPreprocessor(VContext* context, VLogSink* log, int keepPositions);
  VPreprocessor(const VPreprocessor&) = default;
  VPreprocessor& operator=(const VPreprocessor&) = default;
  virtual ~VPreprocessor() = default;

  // Preprocesses the input from its current position into a new memory
  // stream of UTF-16 text, which the caller owns and rewinds before reading.
  // Null when the pass failed, after logging why.
  VStream* Pass(VStream* input, const VPath& path);

  // At the scanner's current position; ends the pass.
  virtual void LogError(const VString& message);
  // Ends the pass; an override reports in its own way.
  virtual void LogError(const VString& message, const VStringCursor& position);
  virtual void LogWarning(const VString& message, const VStringCursor& position);

protected:
  int Expression() { return OrExpression(); }
  int OrExpression();
  int AndExpression();
  int EqualityExpression();
  VString UnaryExpression();
  VString PrimaryExpression();
  VString ConstantString();

  // The rest of the current line with its macro references replaced.
  VString Line(int wrap);
  // The replacement of the reference at the current '$'.
  VString Macro(int wrap, int warn);
  // 1 when the current line was a directive; the scanner is then at its end.
  int TryDirective();
  // Consumes the next operator only when it is the given one.
  int TryOperator(const VString& op);
  VString PragmaInit(const VString& name);
  VString PragmaConstInit();

  VScanner* GetScanner() const { return scanner_; }
  const VPath& GetPath() const { return path_; }
  const VString& GetPragmaTarget() const { return pragmaTarget_; }

private:
  // Logs through the virtual slot and makes sure the pass ends even when an
  // override returns.
  [[noreturn]] void Fail(const VString& message, const VStringCursor& position);
  void InternalError(const VString& text);
  // The member path, or the member the last pragma line initialises.
  VPath GetMessagePath() const;
  void Directive(const VString& name, const VStringCursor& at);
  void AppendLine(std::u16string& out, int wrap);
  VString ResolveMacro(const VString& name, const VStringCursor& at, int warn);

  VContext* context_;
  VLogSink* log_;
  VScanner* scanner_ = nullptr;
  VPath path_;
  VString pragmaTarget_;
  int32_t keepPositions_;
  int32_t ifPart_ = 0;
  int32_t elsePart_ = 0;
  VStringCursor directive_;
  int32_t active_ = 1;
  int32_t taken_ = 0;
  // Open parentheses of the condition being read.
  int32_t parentheses_ = 0;
};
