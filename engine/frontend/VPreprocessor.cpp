/*
 * Turns a source text into UTF-16 output one line at a time, carrying out conditional directives
 * and replacing macro references. Pass drives the loop: each line is first offered to
 * TryDirective, and a line that is no directive is expanded by AppendLine or, in an inactive part,
 * skipped. Conditions are read by recursive descent from OrExpression down to ConstantString,
 * straight from the shared scanner, and their results set the flags that decide which lines
 * survive. Macro names are resolved through the context first and the built-in names second.
 * Syntax errors are logged and then thrown, so they unwind to Pass, which returns null; warnings
 * let the pass go on.
 */
#include "frontend/VPreprocessor.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "foundation/VDate.h"
#include "foundation/VLogSink.h"
#include "foundation/VRegExp.h"
#include "foundation/VScanner.h"
#include "foundation/VStream.h"
#include "model/VPathLocator.h"

// constinit makes the compiler reject an initialiser that needs run-time code, so these messages
// are ready before any dynamic initialisation runs.
constinit const VString VPreprocessor::MsgNoEndifAfterIf{
    u"No corresponding $endif could be found after the directive $if or $elseif. The directives $if and $endif "
    u"can be used in pairs only."};
constinit const VString VPreprocessor::MsgNoEndifAfterElse{
    u"No corresponding $endif could be found after the directive $else. The directives $else and $endif can be "
    u"used in pairs only."};
constinit const VString VPreprocessor::MsgNestedIf{
    u"Nested $if directives found. The nesting of $if/$endif directives is not allowed. Make sure the previous "
    u"$if directive is closed before the next $if directive begins."};
constinit const VString VPreprocessor::MsgMisplacedElseif{
    u"Misplaced directive $elseif. The directive $elseif can follow directives $if or $elseif only."};
constinit const VString VPreprocessor::MsgMisplacedElse{
    u"Misplaced directive $else. The directive $else can follow directives $if or $elseif only."};
constinit const VString VPreprocessor::MsgMisplacedEndif{
    u"Misplaced directive $endif. No corresponding $if directive could be found. The directives $if and $endif "
    u"can be used in pairs only."};
constinit const VString VPreprocessor::MsgError{u"$error: %0"};
constinit const VString VPreprocessor::MsgWarning{u"$warning: %0"};
// The numbers follow the argument order of Format: %0 is the directive name and %1 the offending
// character.
constinit const VString VPreprocessor::MsgUnexpectedSign{
    u"Unexpected sign '%1' found after the directive $%0. The directives have to be closed with a new line. No "
    u"other signs are allowed here."};
constinit const VString VPreprocessor::MsgNeitherTrueNorFalse{
    u"Syntax error in the condition of the directive $if or $elseif. The operand results in neither 'true' nor "
    u"'false'. Korvane expects here a valid expression, a macro or the literal 'true' or 'false'."};
constinit const VString VPreprocessor::MsgNotNeitherTrueNorFalse{
    u"Syntax error in the condition of the directive $if or $elseif. The operand right to the logical not "
    u"operator '!' results in neither 'true' nor 'false'. Korvane expects here a valid expression, a macro or "
    u"the literal 'true' or 'false'."};
constinit const VString VPreprocessor::MsgMissingParenthesis{
    u"Missing ')' in the condition of the directive $if or $elseif."};
constinit const VString VPreprocessor::MsgConstantExpected{
    u"Syntax error in the condition of the directive $if or $elseif. The Korvane expects an expression, macro or "
    u"a constant string."};
constinit const VString VPreprocessor::MsgMissingMacroName{
    u"Missing macro name after the $ sign. The $ sign is a special prefix which is used to start a macro or a "
    u"directive. The Korvane expects that the prefix is followed immediately by the name of the macro. To input "
    u"the $ sign itself use $$ sign sequence. The preprocessor will replace $$ by a single $ sign without any "
    u"macro nor directive evaluation."};
constinit const VString VPreprocessor::MsgMisplacedDirective{
    u"Misplaced directive $%0 found. A directive must start at the begin of a text line."};
constinit const VString VPreprocessor::MsgUnknownMacro{
    u"Unknown macro $%0 found. Possibly the macro $%0 is not defined in the currently selected profile. Assume "
    u"the macro is empty."};
constinit const VString VPreprocessor::MsgPragma{
    u"Error in the '$%0' pragma statement. '$%0' is for internal usage only. Please avoid this statement."};
constinit const VString VPreprocessor::MsgInternalError{u"Internal error : '%0'"};
constinit const VString VPreprocessor::MsgNestedTooDeeply{
    u"Parentheses nested too deeply in the condition of the directive $if or $elseif."};

namespace {

// Each parenthesis costs a few stack frames; a condition from a project file
// must not be able to exhaust the stack.
constexpr int kMaxParentheses = 256;

// The enumerators are indexes into kDirectives, as returned by IsToken: "else" is entry 2 and
// dirElse is 2. A new directive must go to the same place in both lists, before the closing
// nullptr.
enum Directive { dirIf, dirElseif, dirElse, dirEndif, dirError, dirWarning };
const char16_t* const kDirectives[] = {u"if", u"elseif", u"else", u"endif", u"error", u"warning", nullptr};

enum Builtin {
  mTime, mLine, mPath, mVersion, mProfile, mPlatform, mScreenSize, mScreenOrientation, mApplicationClass,
  mApplicationTitle, mApplicationName, mGE20
};
// Must keep the order of Builtin, because ResolveMacro switches on the index found here.
const char16_t* const kBuiltins[] = {u"time",       u"line",
                                     u"path",       u"version",
                                     u"profile",    u"platform",
                                     u"ScreenSize", u"ScreenOrientation",
                                     u"ApplicationClass", u"ApplicationTitle",
                                     u"ApplicationName",  u"GE20",
                                     nullptr};

const VString kTrue{u"true"};
const VString kFalse{u"false"};

int Matches(const VString& pattern, const VString& text) { return VRegExp(pattern).DoesMatch(text); }

}  // namespace

// --- context ---------------------------------------------------------------

int VPreprocessor::VContext::FindMacro(const VString&) { return 0; }
// ResolveMacro calls this only after FindMacro has answered nonzero, which the base never does. A
// subclass that overrides FindMacro alone gets the bare name, without the $, as the replacement.
VString VPreprocessor::VContext::ReplaceMacro(const VString& name) { return name; }
VString VPreprocessor::VContext::GetProfileName() { return VString(); }
VString VPreprocessor::VContext::GetPlatformName() { return VString(); }
VString VPreprocessor::VContext::GetVersionString() { return VString(); }
VString VPreprocessor::VContext::GetScreenSize() { return VString(); }
VString VPreprocessor::VContext::GetOrientation() { return VString(); }
VString VPreprocessor::VContext::GetAppClass() { return VString(); }
VString VPreprocessor::VContext::GetAppTitle() { return VString(); }
VString VPreprocessor::VContext::GetAppName() { return VString(); }
void VPreprocessor::VContext::Reset() {}

// --- pass ------------------------------------------------------------------

VPreprocessor::VPreprocessor(VContext* context, VLogSink* log, int keepPositions)
    : context_(context), log_(log), keepPositions_(keepPositions) {}

// The working state lives in members and is set anew here, so one object can run several passes in
// turn but not two at once.
VStream* VPreprocessor::Pass(VStream* input, const VPath& path) {
  // A pass without a context answers as a text outside any project.
  VContext plain;
  VContext* context = context_ ? context_ : &plain;
  std::unique_ptr<VMemoryStream> output;
  std::unique_ptr<VScanner> scanner;
  // Set before the try block, so that even a failed allocation is logged with the path of this
  // text.
  path_ = path;
  pragmaTarget_ = VString();
  try {
    output = std::make_unique<VMemoryStream>(4096);
    scanner = std::make_unique<VScanner>(input);
    scanner_ = scanner.get();
    // An earlier pass may have ended by an exception inside a condition or an open part, leaving
    // these values behind. taken_ needs no reset: $if sets it before $elseif or $else can read it.
    ifPart_ = 0;
    elsePart_ = 0;
    active_ = 1;
    parentheses_ = 0;
    context->Reset();

    std::u16string text;
    // The remaining size is in bytes and a UTF-16 unit takes two, so 1000 bytes reserve 500 + 64 =
    // 564 units. A negative difference counts as zero.
    text.reserve(static_cast<size_t>(std::max(input->GetSize() - input->GetPosition(), 0)) / 2 + 64);
    while (!scanner_->IsEOF()) {
      int written = 0;
      // Directives are read in inactive parts too; otherwise the $endif that ends such a part
      // would go unnoticed.
      if (!TryDirective()) {
        if (active_) {
          AppendLine(text, keepPositions_);
          written = 1;
        } else {
          // Skipped text is not expanded, so an unknown macro in it raises no warning.
          scanner_->SkipLine();
        }
      }
      // For the lines "$if true", "a" and "$endif", each ended by a line break, the output is "a"
      // and one break without position keeping. With it, the directive lines leave empty lines, so
      // "a" stays on line two.
      if (scanner_->IsEOL()) {
        scanner_->GetChar();
        if (written || keepPositions_) text += u'\n';
      }
    }
    // At most one of the two flags is set, and directive_ is where the open part began, which is
    // more useful in the message than the end of the text.
    if (ifPart_) Fail(MsgNoEndifAfterIf, directive_);
    if (elsePart_) Fail(MsgNoEndifAfterElse, directive_);
    // Two bytes per unit. The limit is applied before doubling, so the product is at most
    // 2147483646 and fits an int.
    output->Enlarge(static_cast<int>(std::min<size_t>(text.size(), INT32_MAX / 2) * 2));
    output->WriteString(VString(text.data(), text.data() + text.size()));
  } catch (const VSyntaxError&) {
    // Logged where it was raised.
    scanner_ = nullptr;
    // The partial output is freed by its unique_ptr; the caller never sees half a text.
    return nullptr;
  } catch (const VException& e) {
    InternalError(e);
    return nullptr;
  } catch (const std::exception& e) {
    InternalError(VString::FromUtf8(e.what()));
    return nullptr;
  } catch (...) {
    InternalError(u"unknown exception");
    return nullptr;
  }
  // The scanner is local to this call, so the member must not keep pointing to it.
  scanner_ = nullptr;
  return output.release();
}

int VPreprocessor::TryDirective() {
  // The marker brings the scanner back to the line start unless disabled. A line that merely
  // begins with a macro is thus read again by AppendLine, leading blanks included.
  VScanner::VMarker start(scanner_, 1);
  scanner_->SkipSpace();
  const VStringCursor at = scanner_->GetCursor();
  if (!scanner_->IsEqual(u'$')) return 0;
  scanner_->GetChar();
  const VString name = scanner_->ScanIdentifier();
  if (name.IsToken(kDirectives) < 0) return 0;
  start.Disable();
  Directive(name, at);
  scanner_->SkipSpace();
  // A condition stops at the first thing that is no operator, so "$if true x" is caught here with
  // 'x' as the unexpected sign, just like "$endif x".
  if (!scanner_->IsEOL() && !scanner_->IsEOF())
    Fail(MsgUnexpectedSign.Format(name, VString(scanner_->PeekChar(), 1)), scanner_->GetCursor());
  return 1;
}

// ifPart_ is set from $if up to $else or $endif, elsePart_ from $else up to $endif. active_ tells
// whether lines are kept, taken_ whether a part of this block has already been chosen. For $if
// false, $elseif true, $elseif true, $else, active_ runs 0, 1, 0, 0 and taken_ runs 0, 1, 1, 1.
void VPreprocessor::Directive(const VString& name, const VStringCursor& at) {
  switch (name.IsToken(kDirectives)) {
    case dirIf: {
      // No nesting at all: an $if inside an open $else part would silently
      // end that part, so it is refused as well.
      if (ifPart_ || elsePart_) Fail(MsgNestedIf, at);
      const int value = Expression();
      active_ = value;
      taken_ = value;
      ifPart_ = 1;
      directive_ = at;
      break;
    }
    case dirElseif: {
      if (!ifPart_) Fail(MsgMisplacedElseif, at);
      // Evaluated even after a taken part, so its errors are always reported.
      const int value = Expression() && !taken_;
      taken_ = taken_ || value;
      active_ = value;
      directive_ = at;
      break;
    }
    // Clearing ifPart_ makes a second $else, or an $elseif after $else, fail as misplaced.
    case dirElse:
      if (!ifPart_) Fail(MsgMisplacedElse, at);
      ifPart_ = 0;
      elsePart_ = 1;
      active_ = !taken_;
      directive_ = at;
      break;
    case dirEndif:
      if (!ifPart_ && !elsePart_) Fail(MsgMisplacedEndif, at);
      ifPart_ = 0;
      elsePart_ = 0;
      active_ = 1;
      break;
    case dirError:
      scanner_->SkipSpace();
      // Line(0) expands macros without feed characters, which have no use in a log message. Fail
      // throws, so the skip below serves inactive parts only.
      if (active_) Fail(MsgError.Format(Line(0)), at);
      scanner_->SkipLine();
      break;
    // Both branches leave the scanner at the line end, as the check in TryDirective requires.
    case dirWarning:
      scanner_->SkipSpace();
      if (active_)
        LogWarning(MsgWarning.Format(Line(0)), at);
      else
        scanner_->SkipLine();
      break;
  }
}

VString VPreprocessor::Line(int wrap) {
  std::u16string text;
  AppendLine(text, wrap);
  return VString(text.data(), text.data() + text.size());
}

void VPreprocessor::AppendLine(std::u16string& out, int wrap) {
  while (!scanner_->IsEOL() && !scanner_->IsEOF()) {
    // The replacement goes straight to the output and is not scanned again, so a $ inside a
    // macro's value starts no further macro.
    if (scanner_->IsEqual(u'$'))
      out += Macro(wrap, 1).View();
    else
      out += scanner_->GetChar();
  }
}

// --- conditions ------------------------------------------------------------

int VPreprocessor::TryOperator(const VString& op) {
  VScanner::VMarker start(scanner_, 1);
  scanner_->SkipSpace();
  // A different operator is put back for the caller's level. In "a == b || c" AndExpression looks
  // for && and meets ||, which OrExpression then reads again and takes.
  if (!(scanner_->ScanOperator() == op)) return 0;
  start.Disable();
  return 1;
}

// Every operand is evaluated, so that an error in any of them is reported.
int VPreprocessor::OrExpression() {
  // && binds tighter than ||: "true || false && false" becomes 1 | (0 & 0), which is 1.
  int value = AndExpression();
  while (TryOperator(u"||")) value = AndExpression() | value;
  return value;
}

int VPreprocessor::AndExpression() {
  int value = EqualityExpression();
  while (TryOperator(u"&&")) value = EqualityExpression() & value;
  return value;
}

// Takes at most one comparison. In "a == b == c" the second == is left unread, and the caller
// reports it as an unexpected sign or a missing parenthesis.
int VPreprocessor::EqualityExpression() {
  scanner_->SkipSpace();
  const VStringCursor at = scanner_->GetCursor();
  const VString left = UnaryExpression();
  if (TryOperator(u"==")) {
    const VString right = UnaryExpression();
    // Either operand may be the pattern, so the match is tried both ways round.
    return Matches(left, right) || Matches(right, left);
  }
  if (TryOperator(u"!=")) {
    const VString right = UnaryExpression();
    return !Matches(left, right) && !Matches(right, left);
  }
  // Without a comparison the operand itself has to be one of the two truth words.
  if (left == kTrue) return 1;
  if (left == kFalse) return 0;
  Fail(MsgNeitherTrueNorFalse, at);
}

// Works on strings rather than numbers, so that a result can still be compared. The ! binds
// tighter than ==: "!true == false" compares "false" with "false" and holds. Only one ! is taken
// per operand, and "!!true" fails in ConstantString.
VString VPreprocessor::UnaryExpression() {
  scanner_->SkipSpace();
  if (!scanner_->IsEqual(u'!')) return PrimaryExpression();
  scanner_->GetChar();
  scanner_->SkipSpace();
  const VStringCursor at = scanner_->GetCursor();
  const VString value = PrimaryExpression();
  if (value == kTrue) return kFalse;
  if (value == kFalse) return kTrue;
  Fail(MsgNotNeitherTrueNorFalse, at);
}

VString VPreprocessor::PrimaryExpression() {
  scanner_->SkipSpace();
  if (!scanner_->IsEqual(u'(')) return ConstantString();
  // Checked before the parenthesis is counted: 256 open ones are accepted, the next one fails.
  if (parentheses_ >= kMaxParentheses) Fail(MsgNestedTooDeeply, scanner_->GetCursor());
  scanner_->GetChar();
  ++parentheses_;
  const int value = OrExpression();
  // Not reached when the inner expression throws; Pass then clears the count.
  --parentheses_;
  scanner_->SkipSpace();
  if (!scanner_->IsEqual(u')')) Fail(MsgMissingParenthesis, scanner_->GetCursor());
  scanner_->GetChar();
  // Turned back into a word, so that a parenthesised condition can be an operand of == or !.
  return value ? kTrue : kFalse;
}

VString VPreprocessor::ConstantString() {
  scanner_->SkipSpace();
  // No wrapping, since feed characters would spoil the comparison with "true" or a pattern. No
  // warning either: a condition may ask for an undefined macro.
  if (scanner_->IsEqual(u'$')) return Macro(0, 0);
  std::u16string text;
  while (scanner_->IsAlphaNum() || scanner_->IsEqual(u".:_?*\\")) text += scanner_->GetChar();
  if (text.empty()) Fail(MsgConstantExpected, scanner_->GetCursor());
  return VString(text.data(), text.data() + text.size());
}

// --- macros ----------------------------------------------------------------

VString VPreprocessor::Macro(int wrap, int warn) {
  // Taken before the $ is consumed, so messages point to the start of the reference.
  const VStringCursor at = scanner_->GetCursor();
  scanner_->GetChar();
  VString name;
  VString value;
  // "$$" stands for a plain $ and bypasses the macro lookup.
  if (scanner_->IsEqual(u'$')) {
    scanner_->GetChar();
    name = VString(u"$");
    value = name;
  } else {
    name = scanner_->ScanIdentifier();
    if (name.Length() == 0) Fail(MsgMissingMacroName, at);
    // The pragmas come first: no profile macro may take their place.
    if (name == VString(u"_pi_") || name == VString(u"_ri_")) return PragmaInit(name);
    if (name == VString(u"_ci_")) return PragmaConstInit();
    value = ResolveMacro(name, at, warn);
  }
  if (!wrap) return value;
  std::u16string wrapped;
  wrapped.reserve(value.Length() + name.Length() + 2);
  wrapped += VScanner::BFeedChar;
  wrapped += value.View();
  // The trailing feeds number as many as the reference had characters, $ included. For $abc with
  // the value "xy" this gives one BFeedChar, "xy" and four FFeedChar, seven units as reserved
  // above.
  wrapped.append(name.Length() + 1, VScanner::FFeedChar);
  return VString(wrapped.data(), wrapped.data() + wrapped.size());
}

VString VPreprocessor::ResolveMacro(const VString& name, const VStringCursor& at, int warn) {
  VContext plain;
  VContext* context = context_ ? context_ : &plain;
  // The context wins over the built-in names, so a project macro called "time" replaces the
  // built-in one.
  if (context->FindMacro(name)) return context->ReplaceMacro(name);
  switch (name.IsToken(kBuiltins)) {
    case mTime: return VDate().Format(VDate::DefaultFormat);
    case mLine: return VString::Int(at.GetLine() + 1);
    case mPath: return path_;
    case mVersion: return context->GetVersionString();
    case mProfile: return context->GetProfileName();
    case mPlatform: return context->GetPlatformName();
    case mScreenSize: return context->GetScreenSize();
    case mScreenOrientation: return context->GetOrientation();
    case mApplicationClass: return context->GetAppClass();
    case mApplicationTitle: return context->GetAppTitle();
    case mApplicationName: return context->GetAppName();
    case mGE20: return kFalse;
    default: break;
  }
  // Directives at a line start were already handled by TryDirective; one met here stands inside a
  // line or a condition and ends the pass.
  if (name.IsToken(kDirectives) >= 0) Fail(MsgMisplacedDirective.Format(name), at);
  if (warn) LogWarning(MsgUnknownMacro.Format(name), at);
  return VString();
}

// --- pragmas ---------------------------------------------------------------

VString VPreprocessor::PragmaInit(const VString& name) {
  scanner_->SkipSpace();
  const VString target = scanner_->ScanUntil(u'=');
  if (!scanner_->IsEqual(u'=')) Fail(MsgPragma.Format(name), scanner_->GetCursor());
  scanner_->GetChar();
  // From here on, messages are located at this target instead of the text's own member.
  pragmaTarget_ = target;
  // Positions inside the value count from its own start.
  scanner_->ResetCursor();
  std::u16string text(name.View());
  text += u' ';
  text += target.View();
  text += u'=';
  // Wrapped whatever keepPositions_ says.
  AppendLine(text, 1);
  return VString(text.data(), text.data() + text.size());
}

// Reads everything up to the end of the input, so the loop in Pass finds nothing more to do. The
// rest of the first line is copied as it is, without macro replacement.
VString VPreprocessor::PragmaConstInit() {
  static const VString kName{u"_ci_"};
  scanner_->SkipSpace();
  std::u16string text(u"_ci_ ");
  text += scanner_->ScanLine().View();
  if (scanner_->IsEOL()) scanner_->GetChar();
  // One line per language, to the end of the text.
  do {
    const VString target = scanner_->ScanUntil(u'=');
    if (!scanner_->IsEqual(u'=')) Fail(MsgPragma.Format(kName), scanner_->GetCursor());
    scanner_->GetChar();
    pragmaTarget_ = target;
    scanner_->ResetCursor();
    // The break is written before each entry, so the result does not end with one.
    text += u'\n';
    text += target.View();
    text += u'=';
    AppendLine(text, 1);
    if (scanner_->IsEOL()) scanner_->GetChar();
  } while (!scanner_->IsEOF());
  return VString(text.data(), text.data() + text.size());
}

// --- reporting -------------------------------------------------------------

VPath VPreprocessor::GetMessagePath() const {
  if (pragmaTarget_.Length() == 0) return path_;
  // Changes a copy, because path_ still answers $path and serves the next target.
  VPath path = path_;
  path.Descend();
  path.Ascend(pragmaTarget_);
  return path;
}

void VPreprocessor::LogError(const VString& message) {
  // Goes through the virtual overload; the throw after it ends the pass if an override returns.
  // Outside a pass there is no scanner and a default cursor is used.
  LogError(message, scanner_ ? scanner_->GetCursor() : VStringCursor());
  throw VSyntaxError(message);
}

void VPreprocessor::LogError(const VString& message, const VStringCursor& position) {
  // Without a log the message is dropped, but the pass still ends.
  if (log_) log_->Add(new VLogError(message, VCursorLocator::New(GetMessagePath(), position)), -1);
  throw VSyntaxError(message);
}

void VPreprocessor::LogWarning(const VString& message, const VStringCursor& position) {
  if (log_) log_->Add(new VLogWarning(message, VCursorLocator::New(GetMessagePath(), position)), -1);
}

// A failure the pass cannot account for (no memory, a stream that cannot be
// read) must not end a translation silently.
void VPreprocessor::InternalError(const VString& text) {
  // Called from the handlers in Pass, so it only logs and does not throw. The entry names just the
  // path, since such a failure belongs to no place in the text.
  scanner_ = nullptr;
  if (log_) log_->Add(new VLogFatalError(MsgInternalError.Format(text), VPathLocator::New(path_)), -1);
}

void VPreprocessor::Fail(const VString& message, const VStringCursor& position) {
  LogError(message, position);
  // Reached only when an override of LogError returns. It upholds [[noreturn]], on which callers
  // such as UnaryExpression rely by ending without a return statement.
  throw VSyntaxError(message);
}
