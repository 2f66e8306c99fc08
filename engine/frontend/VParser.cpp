/*
 * Turns the source text of a method, or generated initialisation code, into a chain of statement
 * nodes by recursive descent. Pass sets up the scanner and calls Block, which calls Statement
 * until a '}' or the end; Statement picks a method by keyword, and that method calls back into
 * Statement and the expression methods for its parts. A null from a parsing method means that
 * nothing fitting was found, and the caller words the error. LogError logs and throws, and Pass
 * catches, so the methods keep unfinished nodes in unique_ptr to have them freed on the way out.
 * The scanner, path, target and flags are shared by all methods and belong to one pass.
 */
#include "frontend/VParser.h"

#include <exception>

#include "foundation/VLogSink.h"
#include "foundation/VScanner.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"

namespace {

using StatementPtr = std::unique_ptr<VStatement>;
using ExpressionPtr = std::unique_ptr<VExpression>;

// constinit makes the compiler reject a message that would need code to run at start-up, so the
// texts are ready before any dynamic initialisation. A '%0' is filled in through Format with the
// name or sign at fault.
constinit const VString kComment{u"Unexpected end of source code in the comment block. The comment block begins with '/*' sequence and must end with '*/' sequence."};
constinit const VString kInvalidIdentifier{u"The identifier '%0' is not valid. Ruvavede expects that an identifier must start with an character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits and the '_' underscore sign."};
constinit const VString kUnexpectedBrace{u"Unexpected '}' sign. No corresponding '{' could be found."};
constinit const VString kExpectedStatement{u"Expected statement in the compound statement { ... }. Instead of a valid statement a sign '%0' has been found."};
constinit const VString kCompoundEnd{u"Unexpected end of source code in compound statement { ... }. The compound statement is missing the closing '}' brace."};
constinit const VString kGoto{u"The statement 'goto' is not supported."};
constinit const VString kTryCatch{u"The statements 'try ... catch' are reserved for error handling and they are not supported currently."};
constinit const VString kMisplacedElse{u"Misplaced 'else' statement. No corresponding 'if' statement could be found."};
constinit const VString kMisplacedCase{u"Misplaced 'case' statement. The 'case' statement can be used inside a 'switch' statement only."};
constinit const VString kMissingSemicolon{u"Missing ';' after the expression."};

constinit const VString kVarType{u"Missing type expression in the variable declaration. The variable declaration must start with the keyword 'var' followed by a type expression and the name of the variable."};
constinit const VString kVarName{u"Missing variable name in the variable declaration. The variable declaration must start with the keyword 'var' followed by a type expression and the name of the variable."};
constinit const VString kVarReserved{u"The identifier '%0' is a reserved keyword and can not be used as a variable name. The usage of reserved keywords for variable names can affect the functionality of the generated code."};
constinit const VString kVarInit{u"Missing initialization after the '=' sign in the declaration of variable '%0'. The initialization is an expression follows the '=' sign."};
constinit const VString kVarEnd{u"Missing ';' at the end of the declaration of variable '%0'."};
constinit const VString kArrayType{u"Missing type expression in the array declaration. The array declaration must start with the keyword 'array' followed by a type expression, the name of the array and the array size."};
constinit const VString kArrayName{u"Missing array name in the array declaration. The array declaration must start with the keyword 'array' followed by a type expression, the name of the array and the array size."};
constinit const VString kArrayReserved{u"The identifier '%0' is a reserved keyword and can not be used as an array name. The usage of reserved keywords for array names can affect the functionality of the generated code."};
constinit const VString kArrayBracket{u"The declaration of the array '%0' expects a '[' bracket. The '[ ... ]' brackets will contain the size declaration of the array."};
constinit const VString kArraySize{u"Missing constant expression in the size declaration of array '%0'."};
constinit const VString kArraySizeEnd{u"Missing ']' at the end of size declaration of array '%0'."};
constinit const VString kArrayInit{u"Unexpected sign '=' found in the declaration of array '%0'. It is possible a try to initialize the array, but the array initialization while the declaration statement is not allowed. Try to initialize the array items using separate assignment statements."};
constinit const VString kArrayEnd{u"Missing ';' at the end of the declaration of array '%0'."};

constinit const VString kIfOpen{u"Missing '(' in the 'if' statement. The conditional expression of the 'if' statement must be closed in '( ... )' parenthesis."};
constinit const VString kIfCondition{u"Missing conditional expression in the 'if' statement."};
constinit const VString kIfClose{u"Missing ')' in the 'if' statement. The conditional expression of the 'if' statement must be closed in '( ... )' parenthesis."};
constinit const VString kIfBody{u"Statement expected after the conditional expression of the 'if' statement."};
constinit const VString kElseBody{u"Statement expected in the 'else' fork of the 'if' statement."};
constinit const VString kSwitchOpen{u"Missing '(' in the 'switch' statement. The expression of the 'switch' statement must be closed in '( ... )' parenthesis."};
constinit const VString kSwitchExpression{u"Missing expression in the 'switch' statement."};
constinit const VString kSwitchClose{u"Missing ')' in the 'switch' statement. The expression of the 'switch' statement must be closed in '( ... )' parenthesis."};
constinit const VString kSwitchBrace{u"Missing '{' in the 'switch' statement. The '{ ... }' braces are necessary to cover the list of cases belonging to the 'switch' statement."};
constinit const VString kSwitchEmpty{u"Empty 'switch' statement is not allowed. A 'switch' statement must contain at least a single 'case' or 'default' statement."};
constinit const VString kCaseValues{u"Missing constant expression in the 'case' statement. A 'case' statement expects to be followed by one or more constant expressions and a ':' colon sign. The constant expressions have to be separated by a ',' comma sign."};
constinit const VString kCaseKeyword{u"Expected 'case' or 'default' keyword. The keywords are required to start a 'case' or 'default' statement within a 'switch' statement."};
constinit const VString kLabelColon{u"Missing ':' in the '%0' statement."};
constinit const VString kLabelBody{u"Statement expected after ':' in the '%0' statement."};
constinit const VString kSwitchEnd{u"Unexpected end of source code in 'switch' statement. The 'switch' statement is missing the closing '}' brace."};
constinit const VString kWhileOpen{u"Missing '(' in the 'while' loop. The conditional expression of the 'while' loop must be closed in '( ... )' parenthesis."};
constinit const VString kWhileCondition{u"Missing conditional expression in the 'while' loop."};
constinit const VString kWhileClose{u"Missing ')' in the 'while' loop. The conditional expression of the 'while' loop must be closed in '( ... )' parenthesis."};
constinit const VString kWhileBody{u"Statement expected after the conditional expression of the 'while' loop."};
constinit const VString kDoBody{u"Statement expected after the 'do' keyword in the 'do-while' loop."};
constinit const VString kDoWhile{u"'while' expected after the statement in the 'do-while' loop."};
constinit const VString kDoKeyword{u"Unexpected keyword '%0' found in the 'do-while' loop. Would expect 'while'."};
constinit const VString kDoOpen{u"Missing '(' in the 'do-while' loop. The conditional expression of the 'do-while' loop must be closed in '( ... )' parenthesis."};
constinit const VString kDoCondition{u"Missing conditional expression in the 'do-while' loop."};
constinit const VString kDoClose{u"Missing ')' in the 'do-while' loop. The conditional expression of the 'do-while' loop must be closed in '( ... )' parenthesis."};
constinit const VString kDoEnd{u"Missing ';' after the condition in the 'do-while' statement."};
constinit const VString kForOpen{u"Missing '(' in the 'for' loop. The start and end conditions of the 'for' loop have to be closed in '( ... )' parenthesis."};
constinit const VString kForClose{u"Missing ')' in the 'for' loop. The start and end conditions of the 'for' loop have to be closed in '( ... )' parenthesis."};
constinit const VString kForStart{u"Missing start expression in the 'for' loop. The start expression is the first expression in the 'for' loop and it can be omitted by a ';' sign."};
constinit const VString kForStartEnd{u"Missing ';' after the start expression in the 'for' loop. The start expression is the first expression in the 'for' loop."};
constinit const VString kForCondition{u"Missing conditional expression in the 'for' loop. The conditional expression is the second expression in the 'for' loop."};
constinit const VString kForConditionEnd{u"Missing ';' after the conditional expression in the 'for' loop. The conditional expression is the second expression in the 'for' loop."};
constinit const VString kForIncrement{u"Missing the increment expression in the 'for' loop. The increment expression is the third and last expression in the 'for' loop."};
constinit const VString kForBody{u"Statement expected after the start and end condition of the 'for' loop."};
constinit const VString kReturnExpression{u"Missing expression in the 'return' statement. The 'return' statement expects to be followed by an expression or ';' if the method does not return a value."};
constinit const VString kReturnEnd{u"Missing ';' after the expression in the 'return' statement."};
constinit const VString kThrowExpression{u"Missing expression in the 'throw' statement. The 'throw' statement expects to be followed by a string expression describing the error to be thrown."};
constinit const VString kThrowEnd{u"Missing ';' after the expression in the 'throw' statement."};
constinit const VString kTraceExpression{u"Missing expression in the 'trace' statement. The 'trace' statement expects to be followed by one or more expressions. The expressions have to be separated by the ',' comma sign. The Korvane will evaluate and output the expressions for debug purpose."};
constinit const VString kTraceEnd{u"Missing ';' after the expression in the 'trace' statement."};
constinit const VString kSlotExpression{u"Missing expression in the '%0' statement. The '%0' statement expects to be followed by a slot expression."};
constinit const VString kSenderExpression{u"Missing expression after the ',' comma sign in the '%0' statement. The '%0' statement expects here an expression which results in an object to be passed in the 'sender' parameter to the signaled slot method."};
// Has the keyword written out instead of a '%0', so SignalStatement uses it without Format.
constinit const VString kIdleSenderExpression{u"Missing expression after the ',' comma sign in the 'idlesignal' statement. The 'idlesignal' statement expects here an expression which results in an object to be passed as the 'sender' parameter to the signaled slot method."};
constinit const VString kStatementEnd{u"Missing ';' after the expression in the '%0' statement."};
constinit const VString kObserverComma{u"Expected ',' comma sign after the expression in the '%0' statement."};
constinit const VString kObservedExpression{u"Missing expression after the ',' comma sign in the '%0' statement. The '%0' statement expects here an expression which results in an object or a reference to a property."};
constinit const VString kIdExpression{u"Missing expression after the ',' comma sign in the '%0' statement. The '%0' statement expects here a 'uint32' expression."};
constinit const VString kNotifyExpression{u"Missing expression in the 'notifyobservers' statement. The 'notifyobservers' statement expects here an expression which results in an object or a reference to a property."};
constinit const VString kNativeLocals{u"Missing local variable identifier after the '(' parenthesis in the 'native' statement. The 'native' statement expects a list of local variables or method arguments, which should be shared with the native code."};
constinit const VString kNativeLocalsEnd{u"Missing ')' parenthesis in the 'native' statement. The list of local variables and method arguments must be closed in '( ... )' parenthesis."};
constinit const VString kNativeOpen{u"Expected '{' brace at the begin of the native code block in the 'native' statement."};
constinit const VString kNativeClose{u"Missing '}' brace at the end of the native code block in the 'native' statement. Possibly, the native code block does contain some '{' braces which are not balanced with the corresponding '}' braces. To suppress the evaluation of such unbalanced braces a single backslash '\\' sign should be placed in front of the affected brace sign."};
constinit const VString kBreakEnd{u"Missing ';' after the 'break' statement."};
constinit const VString kContinueEnd{u"Missing ';' after the 'continue' statement."};
constinit const VString kFallThroughEnd{u"Missing ';' after the 'fallthrough' statement."};
constinit const VString kInitExpression{u"'%0' statement misses expression. The 'init' statement is for internal usage only. Please avoid the 'init' statement."};
constinit const VString kInitAssign{u"'%0' statement misses '=' operator. The 'init' statement is for internal usage only. Please avoid the 'init' statement."};
// The percent signs that belong to the wording are doubled, because this text goes through Format,
// where a single one starts a placeholder.
constinit const VString kInitOperator{u"Error in the initialization of '%0'. The init operator '%%' at the beginning of the initialization expression has to be followed by the '-' or '+' sign only. The '%%+' init operator marks the expression to be executed automatically after a language has be selected at the runtime. The '%%-' init operator suppresses the execution of the affected expression."};
constinit const VString kInitValue{u"Missing expression in the initialization of '%0'."};
constinit const VString kInitEnd{u"Error in the initialization of '%0'."};
constinit const VString kConstValue{u"Missing expression in the initialization of the constant language variant '%0'."};
constinit const VString kConstEnd{u"Error in the initialization of the constant language variant '%0'."};

// The position given to statements that have no useful place in the source: the empty method and
// the initialisation statements of generated code.
const VStringCursor kLineZero(0, 0, -1);

// Appends a statement to a chain kept by its head and last node.
void Append(StatementPtr& head, VStatement*& last, VStatement* statement) {
  // Takes ownership of the statement. last is read only once head is set, so callers may start it
  // as null; keeping it saves a walk along the chain for each statement added.
  if (!head)
    head.reset(statement);
  else
    last->Next = statement;
  last = statement;
}

}  // namespace

const VString VParser::MsgTooDeep{u"The code is nested too deeply. At most 256 nested levels of expressions and statements are allowed."};
// The limit quoted is 2 to the power of 64, minus 1: the largest unsigned 64-bit value.
const VString VParser::MsgTooLarge{u"Integer constant '%0' is too large. The largest integer constant is 18446744073709551615."};
const VString VParser::MsgInternalError{u"Internal error : '%0'"};

// A null sink is allowed. Errors then still end the pass with a null result, but nothing is
// reported.
VParser::VParser(VLogSink* sink) : sink_(sink) {}

VParser::~VParser() = default;

// --- Frame ---------------------------------------------------------------------

VStatement* VParser::Pass(VStream* stream, const VPath& path, int autoCoded) {
  // Everything a former pass may have left is set again, so one parser can serve many passes. That
  // matters after a failure: an error thrown inside InitValue leaves inValue_ at 1, and only this
  // reset clears it.
  path_ = path;
  target_ = VString::Empty;
  autoCoded_ = autoCoded;
  depth_ = 0;
  inValue_ = 0;
  try {
    scanner_ = std::make_unique<VScanner>(stream);
    StatementPtr chain(Block());
    // Block stops at a '}' without consuming it. At this level no '{' was opened, so in "a; }" the
    // brace is an error, whereas the end of the source is the normal way out.
    if (scanner_->IsEqual(u'}')) LogError(kUnexpectedBrace);
    StatementPtr result;
    // Auto-coded bodies get a leading tokAutoCoded node that marks the whole chain; with an empty
    // body that node stands alone and its Next is null.
    if (autoCoded) {
      result.reset(new VStatement(tokAutoCoded, VStringCursor(0, 0, 0)));
      result->Next = chain.release();
    } else if (chain) {
      result = std::move(chain);
    } else {
      // An empty body still yields a node, so a null result from Pass means failure and nothing
      // else.
      result.reset(new VStatement(tokEmptyMethod, kLineZero));
    }
    // The scanner reads the caller's stream and must not outlive the call; it is dropped on the
    // failure path too.
    scanner_.reset();
    return result.release();
  } catch (const VSyntaxError&) {
    // Logged where it was raised.
  } catch (const VException& e) {
    // The remaining exceptions did not come through LogError, so nothing has reported them yet.
    // They are logged here as fatal errors and go no further.
    LogInternalError(e);
  } catch (const std::exception& e) {
    LogInternalError(VString::FromUtf8(e.what()));
  }
  scanner_.reset();
  return nullptr;
}

void VParser::LogInternalError(const VString& text) {
  if (!sink_) return;
  // Uses a locator with the path only: the failure may have come from making the scanner, and then
  // there is no cursor to ask for.
  std::unique_ptr<VLocator> locator(VPathLocator::New(path_));
  std::unique_ptr<VLogItem> item(new VLogFatalError(MsgInternalError.Format(text), locator.release()));
  // The item is released only after Add has returned. Should Add throw, the unique_ptr still owns
  // the item and frees it; the other log methods keep the same order.
  sink_->Add(item.get(), -1);
  item.release();
}

// Reports at the scanner's current position. Callers skip spaces first, so that the error points
// at the sign in the way and not at the gap before it.
void VParser::LogError(const VString& text) { LogError(text, scanner_->GetCursor()); }

void VParser::LogError(const VString& text, const VStringCursor& cursor) {
  if (sink_) {
    VPath path = path_;
    // While an initialisation is parsed, target_ names what is being initialised, and the message
    // is located at a path built with that name instead of at the path given to Pass.
    if (target_.Length() > 0) {
      path.Descend();
      path.Ascend(target_);
    }
    std::unique_ptr<VLocator> locator(VCursorLocator::New(path, cursor));
    std::unique_ptr<VLogItem> item(new VLogError(text, locator.release()));
    sink_->Add(item.get(), -1);
    item.release();
  }
  // Thrown with or without a sink. Callers count on never getting control back: they use the
  // pointer they just tested, or a variable not yet set, right after the call.
  throw VSyntaxError(text);
}

void VParser::LogWarning(const VString& text, const VStringCursor& cursor) {
  // A warning does not throw, so parsing goes on after it.
  if (!sink_) return;
  VPath path = path_;
  if (target_.Length() > 0) {
    path.Descend();
    path.Ascend(target_);
  }
  std::unique_ptr<VLocator> locator(VCursorLocator::New(path, cursor));
  std::unique_ptr<VLogItem> item(new VLogWarning(text, locator.release()));
  sink_->Add(item.get(), -1);
  item.release();
}

// --- Lexical helpers -------------------------------------------------------------

int VParser::SkipSpace() {
  // Becomes 1 once a line end, a run of spaces or a comment has been passed. The loop goes round
  // again after each of them, so any mixture is skipped in one call.
  int skipped = 0;
  for (;;) {
    if (scanner_->IsEOL()) {
      scanner_->GetChar();
    } else if (scanner_->SkipSpace()) {
    } else if (scanner_->IsEqual(u'/')) {
      // A '/' may start a comment or be an operator, which only the next character tells. The
      // marker remembers the place in front of it.
      VScanner::VMarker slash(scanner_.get(), 0);
      // Kept for the error: an unclosed comment runs to the end of the source, and pointing there
      // would not help to find it.
      VStringCursor opened = scanner_->GetCursor();
      scanner_->GetChar();
      if (scanner_->IsEqual(u'/')) {
        scanner_->SkipLine();
      } else if (scanner_->IsEqual(u'*')) {
        scanner_->GetChar();
        for (;;) {
          if (scanner_->IsEOF()) LogError(kComment, opened);
          if (scanner_->GetChar() == u'*' && scanner_->IsEqual(u'/')) {
            scanner_->GetChar();
            break;
          }
        }
      } else {
        // A lone '/' is given back for the expression parser; the spaces and comments before it
        // stay skipped.
        slash.Restore();
        return skipped;
      }
    } else {
      return skipped;
    }
    skipped = 1;
  }
}

// On failure the sign is left in place, but spaces and comments in front of it are gone.
int VParser::TryChar(char16_t c) {
  SkipSpace();
  if (!scanner_->IsEqual(c)) return 0;
  scanner_->GetChar();
  return 1;
}

int VParser::TryDelimiter(const VString& text, int skipSpace) {
  if (skipSpace) SkipSpace();
  // A marker opened with 1 puts the scanner back when it goes out of scope, unless Disable is
  // called. It is set after the spaces, so a failed try leaves the scanner at the delimiter
  // itself.
  VScanner::VMarker start(scanner_.get(), 1);
  if (!(scanner_->ScanDelimiter() == text)) return 0;
  start.Disable();
  return 1;
}

int VParser::TryOperator(const VString& text) {
  SkipSpace();
  VScanner::VMarker start(scanner_.get(), 1);
  // The operator as scanned has to equal the text in full; one that merely begins with it is no
  // match and is given back.
  if (!(scanner_->ScanOperator() == text)) return 0;
  start.Disable();
  return 1;
}

VString VParser::Identifier() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VString name = scanner_->ScanIdentifier();
  // An empty name is no error here: it tells the caller that no identifier was found, and the
  // caller has the fitting message. A malformed name is reported at its first character, not where
  // scanning stopped.
  if (name.Length() > 0 && !IsValidIdentifier(name)) LogError(kInvalidIdentifier.Format(name), at);
  return name;
}

// Unlike Identifier, neither skips spaces nor checks the name. Callers must skip spaces first if
// they may occur, and keywords such as "_pi_" get through without the identifier rule applied to
// them.
VString VParser::Word() { return scanner_->ScanIdentifier(); }

// The demanding form of TryChar: a different sign ends the pass with the message, placed at that
// sign.
void VParser::Expect(char16_t c, const VString& message) {
  SkipSpace();
  if (!scanner_->IsEqual(c)) LogError(message);
  scanner_->GetChar();
}

// --- Blocks and statements ---------------------------------------------------------

VStatement* VParser::Block() {
  StatementPtr head;
  VStatement* last = nullptr;
  for (;;) {
    SkipSpace();
    // The '}' is left for the caller, which knows whether one is due. An empty block returns null,
    // so callers have to handle that.
    if (scanner_->IsEqual(u'}') || scanner_->IsEOF()) return head.release();
    VStatement* statement = Statement();
    // Statement returns null when neither a keyword nor an expression starts here. For a stray ')'
    // the message shows that sign.
    if (!statement) LogError(kExpectedStatement.Format(VString(scanner_->PeekChar(), 1)));
    Append(head, last, statement);
  }
}

VStatement* VParser::Statement() {
  // Lives until the call returns. Every statement nested in another comes through here again, so
  // deep nesting is met by the guard before it can use up the call stack.
  VNesting nesting(this);
  SkipSpace();
  // The position of the first character, handed to the keyword methods: they run after the keyword
  // is consumed and could no longer find it out.
  VStringCursor at = scanner_->GetCursor();
  if (scanner_->IsEqual(u';')) {
    scanner_->GetChar();
    return EmptyStatement(at);
  }
  if (scanner_->IsEqual(u'{')) {
    scanner_->GetChar();
    StatementPtr chain(Block());
    SkipSpace();
    // Reported at the opening brace, because the scanner is at the end of the source by now.
    if (!scanner_->IsEqual(u'}')) LogError(kCompoundEnd, at);
    // Each compound ends with a tokNOP node placed at its closing brace. "{ }" therefore has
    // exactly this node in True, and a compound read from braces never has an empty True chain.
    StatementPtr nop(new VStatement(tokNOP, scanner_->GetCursor()));
    scanner_->GetChar();
    if (chain)
      chain->FindLast()->Next = nop.release();
    else
      chain = std::move(nop);
    VStatement* compound = new VStatement(tokCompoundStatement, at);
    compound->True = chain.release();
    return compound;
  }

  // The place of a word in this table is its case number below: "var" is 0 and "case" is 28. A
  // word put in the middle shifts every case after it, and null must stay last to end the table.
  static const char16_t* const kKeywords[] = {
      u"var",    u"array",          u"if",          u"switch",         u"while",           u"do",
      u"for",    u"return",         u"throw",       u"trace",          u"tracestack",      u"signal",
      u"postsignal", u"idlesignal", u"attachobserver", u"detachobserver", u"notifyobservers", u"native",
      u"break",  u"continue",       u"fallthrough", u"_pi_",        u"_ri_",           u"_ci_",
      u"goto",   u"try",            u"catch",       u"else",           u"case",            nullptr};

  // Opened with 0, this marker goes back only on an explicit Restore, so a recognised keyword
  // stays consumed when its method returns.
  VScanner::VMarker start(scanner_.get(), 0);
  VString word = Word();
  if (word.Length() > 0) {
    switch (word.IsToken(kKeywords)) {
      case 0: return VarDeclaration(at);
      case 1: return ArrayDeclaration(at);
      case 2: return IfSelection(at);
      case 3: return SwitchSelection(at);
      case 4: return WhileIteration(at);
      case 5: return DoWhileIteration(at);
      case 6: return ForIteration(at);
      case 7: return Return(at);
      case 8: return Exception(at);
      case 9: return Trace(at);
      case 10: return TraceStack(at);
      case 11: return Signal(at);
      case 12: return PostSignal(at);
      case 13: return IdleSignal(at);
      case 14: return AttachObserver(at);
      case 15: return DetachObserver(at);
      case 16: return NotifyObservers(at);
      case 17: return Native(at);
      case 18: return Break(at);
      case 19: return Continue(at);
      case 20: return FallThrough(at);
      case 21: return Init(at, 0);
      case 22: return Init(at, 1);
      case 23: return ConstInit(at);
      // These cases need no break, since LogError throws. They exist to give a clear message for
      // words that would otherwise be parsed as names in an expression.
      case 24: LogError(kGoto, at);
      case 25:
      case 26: LogError(kTryCatch, at);
      case 27: LogError(kMisplacedElse, at);
      case 28: LogError(kMisplacedCase, at);
      default: break;
    }
  }
  // No keyword: in "x = 1;" the word x has been read already and has to be seen again by the
  // expression parser.
  start.Restore();
  return ExpStatement(at);
}

VStatement* VParser::EmptyStatement(const VStringCursor& cursor) { return new VStatement(tokEmptyStatement, cursor); }

VStatement* VParser::ExpStatement(const VStringCursor& cursor) {
  ExpressionPtr expression(Expression());
  // Passed up without an error, as the caller may have a better message: Block names the
  // unexpected sign, while 'if' reports its missing body.
  if (!expression) return nullptr;
  SkipSpace();
  // A native expression may do without the ';', which is taken if it is there. After other
  // expressions it is required.
  if (scanner_->IsEqual(u';'))
    scanner_->GetChar();
  else if (expression->Token != tokNativeExpression)
    LogError(kMissingSemicolon);
  VStatement* statement = new VStatement(tokExpressionStatement, cursor);
  statement->Expression = expression.release();
  return statement;
}

// Takes ownership and gives back a compound, so later code finds the bodies of branches, loops and
// labels in one shape. A null passes through for the caller to report. A statement wrapped here
// gets no closing tokNOP, since it has no brace.
VStatement* VParser::NeedCompound(VStatement* statement) {
  if (!statement || statement->Token == tokCompoundStatement) return statement;
  VStatement* compound;
  // The statement is held by a plain pointer here, so it has to be freed by hand if the new node
  // cannot be made.
  try {
    compound = new VStatement(tokCompoundStatement, statement->Cursor);
  } catch (...) {
    delete statement;
    throw;
  }
  compound->True = statement;
  return compound;
}

VStatement* VParser::VarDeclaration(const VStringCursor& cursor) {
  ExpressionPtr type(TypeExp());
  if (!type) LogError(kVarType);
  SkipSpace();
  // The declaration node is placed at the name, while the statement node keeps the position of the
  // keyword.
  VStringCursor at = scanner_->GetCursor();
  VString name = Identifier();
  if (name.Length() == 0) LogError(kVarName);
  if (IsReservedIdentifier(name)) LogError(kVarReserved.Format(name));
  // For "var int32 a = 1;" this node gets Name "a", the type int32 in Type and the value 1 in
  // Arguments. Without an initialisation Arguments stays null.
  ExpressionPtr declaration(new VExpression(tokDeclareVariable, at));
  declaration->Name = name;
  declaration->Type = type.release();
  SkipSpace();
  if (scanner_->IsEqual(u'=')) {
    scanner_->GetChar();
    declaration->Arguments = Expression();
    // An '=' commits the declaration to a value, so "var int32 a = ;" is an error and not a
    // declaration without one.
    if (!declaration->Arguments) LogError(kVarInit.Format(name));
  }
  Expect(u';', kVarEnd.Format(name));
  VStatement* statement = new VStatement(tokDeclareVariable, cursor);
  statement->Declaration = declaration.release();
  return statement;
}

VStatement* VParser::ArrayDeclaration(const VStringCursor& cursor) {
  ExpressionPtr type(TypeExp());
  if (!type) LogError(kArrayType);
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VString name = Identifier();
  if (name.Length() == 0) LogError(kArrayName);
  if (IsReservedIdentifier(name)) LogError(kArrayReserved.Format(name));
  ExpressionPtr declaration(new VExpression(tokDeclareArray, at));
  declaration->Name = name;
  declaration->Type = type.release();
  Expect(u'[', kArrayBracket.Format(name));
  // The sizes form a chain in Arguments: "array int32 a[2, 3];" holds 2 and then 3. At least one
  // is required.
  declaration->Arguments = ExpressionList();
  if (!declaration->Arguments) LogError(kArraySize.Format(name));
  if (!TryChar(u']')) LogError(kArraySizeEnd.Format(name));
  SkipSpace();
  // Tested before the ';' so that an attempted initialisation gets its own explanation instead of
  // the message about a missing semicolon.
  if (scanner_->IsEqual(u'=')) LogError(kArrayInit.Format(name));
  if (!TryChar(u';')) LogError(kArrayEnd.Format(name));
  VStatement* statement = new VStatement(tokDeclareArray, cursor);
  statement->Declaration = declaration.release();
  return statement;
}

VStatement* VParser::IfSelection(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokIfSelection, cursor));
  Expect(u'(', kIfOpen);
  statement->Condition = Expression();
  if (!statement->Condition) LogError(kIfCondition);
  Expect(u')', kIfClose);
  // The body is parsed before an 'else' is looked for, so an 'else' goes to the nearest 'if': in
  // "if (a) if (b) x; else y;" the inner one takes it.
  statement->True = NeedCompound(Statement());
  if (!statement->True) LogError(kIfBody);
  // Set before the spaces, so that without an 'else' the scanner returns to the very end of the
  // body and whatever follows is read as the next statement.
  VScanner::VMarker afterBody(scanner_.get(), 0);
  SkipSpace();
  // The word is read whole, so a name that only begins with "else" is not mistaken for the
  // keyword.
  if (Word() == VString(u"else")) {
    statement->False = NeedCompound(Statement());
    if (!statement->False) LogError(kElseBody);
  } else {
    afterBody.Restore();
  }
  return statement.release();
}

VStatement* VParser::SwitchSelection(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokSwitchSelection, cursor));
  Expect(u'(', kSwitchOpen);
  statement->Condition = Expression();
  if (!statement->Condition) LogError(kSwitchExpression);
  Expect(u')', kSwitchClose);
  Expect(u'{', kSwitchBrace);
  SkipSpace();
  // An empty list is refused before the loop, which would otherwise end at once and accept it.
  if (scanner_->IsEqual(u'}')) LogError(kSwitchEmpty);
  VStatement* last = nullptr;
  while (!scanner_->IsEOF() && !scanner_->IsEqual(u'}')) {
    VStringCursor label = scanner_->GetCursor();
    VString word = Word();
    // Has a value after the branches below, because the one that does not set it throws.
    VStatement* current;
    if (word == VString(u"case")) {
      // One label may list several values: "case 1, 2:" keeps them as a chain in Expression. A
      // default label has no Expression.
      ExpressionPtr values(ExpressionList());
      if (!values) LogError(kCaseValues);
      current = new VStatement(tokCaseStatement, label);
      current->Expression = values.release();
    } else if (word == VString(u"default")) {
      current = new VStatement(tokDefaultStatement, label);
    } else {
      LogError(kCaseKeyword, label);
    }
    // Linked before its colon and body are parsed: from here on the switch statement owns the
    // label and frees it if one of the following steps throws.
    if (last)
      last->Next = current;
    else
      statement->Cases = current;
    last = current;
    Expect(u':', kLabelColon.Format(word));
    // A label takes exactly one statement. In "case 1: a; b;" the loop finds b where a label must
    // stand and reports the missing keyword, so longer bodies need braces.
    current->True = NeedCompound(Statement());
    if (!current->True) LogError(kLabelBody.Format(word));
    SkipSpace();
  }
  // The loop also ends at the end of the source, and then this test fails and reports the missing
  // brace.
  if (!TryChar(u'}')) LogError(kSwitchEnd);
  return statement.release();
}

// Condition and body are both required and are stored in Condition and True, the same fields that
// 'if' uses.
VStatement* VParser::WhileIteration(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokWhileIteration, cursor));
  Expect(u'(', kWhileOpen);
  statement->Condition = Expression();
  if (!statement->Condition) LogError(kWhileCondition);
  Expect(u')', kWhileClose);
  statement->True = NeedCompound(Statement());
  if (!statement->True) LogError(kWhileBody);
  return statement.release();
}

VStatement* VParser::DoWhileIteration(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokDoWhileIteration, cursor));
  // The body comes first in the source but is stored in True as for the other loops; the token
  // tells them apart.
  statement->True = NeedCompound(Statement());
  if (!statement->True) LogError(kDoBody);
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VString word = Word();
  if (word.Length() == 0) LogError(kDoWhile);
  // Reported at the start of the wrong word, as the scanner has already passed it. Having no word
  // at all is a separate error at the current position.
  if (!(word == VString(u"while"))) LogError(kDoKeyword.Format(word), at);
  Expect(u'(', kDoOpen);
  statement->Condition = Expression();
  if (!statement->Condition) LogError(kDoCondition);
  if (!TryChar(u')')) LogError(kDoClose);
  if (!TryChar(u';')) LogError(kDoEnd);
  return statement.release();
}

VStatement* VParser::ForIteration(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokForIteration, cursor));
  Expect(u'(', kForOpen);
  SkipSpace();
  // Each of the three parts may be left out and then stays null: "for (;;)" has no Init, no
  // Condition and no Expression, only a body.
  if (scanner_->IsEqual(u';')) {
    scanner_->GetChar();
  } else {
    // The start and increment parts take lists, so "for (i = 0, j = 9; i < j; i = i + 1)" keeps
    // two expressions in Init; the condition is a single expression.
    statement->Init = ExpressionList();
    if (!statement->Init) LogError(kForStart);
    Expect(u';', kForStartEnd);
  }
  SkipSpace();
  if (scanner_->IsEqual(u';')) {
    scanner_->GetChar();
  } else {
    statement->Condition = Expression();
    if (!statement->Condition) LogError(kForCondition);
    if (!TryChar(u';')) LogError(kForConditionEnd);
  }
  SkipSpace();
  if (scanner_->IsEqual(u')')) {
    scanner_->GetChar();
  } else {
    // The increment is stored in Expression, although it runs after the body, which is in True.
    statement->Expression = ExpressionList();
    if (!statement->Expression) LogError(kForIncrement);
    if (!TryChar(u')')) LogError(kForClose);
  }
  statement->True = NeedCompound(Statement());
  if (!statement->True) LogError(kForBody);
  return statement.release();
}

VStatement* VParser::Return(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokReturnStatement, cursor));
  SkipSpace();
  // "return;" leaves Expression null. Whether the method needs a value is not decided here.
  if (scanner_->IsEqual(u';')) {
    scanner_->GetChar();
    return statement.release();
  }
  statement->Expression = Expression();
  if (!statement->Expression) LogError(kReturnExpression);
  Expect(u';', kReturnEnd);
  return statement.release();
}

VStatement* VParser::Exception(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokThrowStatement, cursor));
  statement->Expression = Expression();
  if (!statement->Expression) LogError(kThrowExpression);
  Expect(u';', kThrowEnd);
  return statement.release();
}

VStatement* VParser::Trace(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokTraceStatement, cursor));
  // All expressions to be output are kept as one chain in Expression, in source order.
  statement->Expression = ExpressionList();
  if (!statement->Expression) LogError(kTraceExpression);
  Expect(u';', kTraceEnd);
  return statement.release();
}

VStatement* VParser::TraceStack(const VStringCursor& cursor) { return new VStatement(tokTraceStackStatement, cursor); }

VStatement* VParser::Signal(const VStringCursor& cursor) {
  return SignalStatement(cursor, tokSignalStatement, u"signal");
}

VStatement* VParser::PostSignal(const VStringCursor& cursor) {
  return SignalStatement(cursor, tokPostSignalStatement, u"postsignal");
}

VStatement* VParser::IdleSignal(const VStringCursor& cursor) {
  return SignalStatement(cursor, tokIdleSignalStatement, u"idlesignal");
}

// Shared by the three signal statements, which differ in token and wording only. Expression
// becomes a chain of two: the slot, then the sender.
VStatement* VParser::SignalStatement(const VStringCursor& cursor, VToken token, const VString& keyword) {
  StatementPtr statement(new VStatement(token, cursor));
  statement->Expression = Expression();
  if (!statement->Expression) LogError(kSlotExpression.Format(keyword));
  SkipSpace();
  if (scanner_->IsEqual(u',')) {
    scanner_->GetChar();
    statement->Expression->Next = Expression();
    if (!statement->Expression->Next)
      LogError(token == tokIdleSignalStatement ? kIdleSenderExpression : kSenderExpression.Format(keyword));
  } else {
    // Without a sender the current object is put in, so "signal s;" has the same shape as "signal
    // s, this;" and readers of the tree find a second node in both.
    statement->Expression->Next = new VExpression(tokThis, cursor);
  }
  Expect(u';', kStatementEnd.Format(keyword));
  return statement.release();
}

VStatement* VParser::AttachObserver(const VStringCursor& cursor) {
  return ObserverStatement(cursor, tokAttachObserver, u"attachobserver");
}

VStatement* VParser::DetachObserver(const VStringCursor& cursor) {
  return ObserverStatement(cursor, tokDetachObserver, u"detachobserver");
}

VStatement* VParser::NotifyObservers(const VStringCursor& cursor) {
  return ObserverStatement(cursor, tokNotifyObservers, u"notifyobservers");
}

// The chain is slot (not for notifyobservers), id, observed; the id defaults
// to 0 and a literal null as the observed object is left out.
VStatement* VParser::ObserverStatement(const VStringCursor& cursor, VToken token, const VString& keyword) {
  StatementPtr statement(new VStatement(token, cursor));
  ExpressionPtr slot;
  // notifyobservers addresses no slot, so its list starts with the observed object, and a missing
  // expression there has its own message.
  if (token != tokNotifyObservers) {
    slot.reset(Expression());
    if (!slot) LogError(kSlotExpression.Format(keyword));
    Expect(u',', kObserverComma.Format(keyword));
  }
  // The source order is slot, observed, id, which is not the order of the finished chain; the
  // parts are therefore held apart until all are read.
  ExpressionPtr observed(Expression());
  if (!observed) LogError(token == tokNotifyObservers ? kNotifyExpression : kObservedExpression.Format(keyword));
  ExpressionPtr id;
  SkipSpace();
  if (scanner_->IsEqual(u',')) {
    scanner_->GetChar();
    id.reset(Expression());
    if (!id) LogError(kIdExpression.Format(keyword));
  } else {
    // "notifyobservers o;" thus gives the chain 0, o, with the id typed as uint32 just as if it
    // had been written out.
    id.reset(new VExpression(tokValue, cursor));
    id->Value = u"0";
    id->Cast = u"uint32";
  }
  Expect(u';', kStatementEnd.Format(keyword));
  // "attachobserver s, null, 5;" ends up as the chain s, 5 with no third node. Only the literal is
  // recognised; an expression that yields null at run time stays in the chain.
  if (observed->Token == tokValue && observed->Cast == VString(u"null")) observed.reset();
  id->Next = observed.release();
  if (slot) {
    slot->Next = id.release();
    statement->Expression = slot.release();
  } else {
    statement->Expression = id.release();
  }
  return statement.release();
}

VStatement* VParser::Native(const VStringCursor& cursor) {
  StatementPtr statement(new VStatement(tokNativeStatement, cursor));
  SkipSpace();
  // The list in parentheses is optional, but empty ones are an error: to share no variables, leave
  // them out.
  if (scanner_->IsEqual(u'(')) {
    scanner_->GetChar();
    statement->Declaration = ExpressionList();
    if (!statement->Declaration) LogError(kNativeLocals);
    Expect(u')', kNativeLocalsEnd);
  }
  SkipSpace();
  // Remembered so that a missing '}' can be reported at the start of the block, since by then the
  // scanner may be far behind it.
  VStringCursor block = scanner_->GetCursor();
  Expect(u'{', kNativeOpen);
  statement->Expression = new VExpression(tokNativeStatement, block);
  // Taken as raw text right after the '{', before any spaces or comments are skipped, so the
  // native code keeps them. The scan has to stop in front of the closing brace, which is checked
  // next. No ';' is asked for after it.
  statement->Expression->Value = scanner_->ScanCode();
  SkipSpace();
  if (!scanner_->IsEqual(u'}')) LogError(kNativeClose, block);
  scanner_->GetChar();
  return statement.release();
}

VStatement* VParser::Break(const VStringCursor& cursor) {
  // Only the form is checked; whether the statement stands inside a loop or switch is not looked
  // at here. The same holds for the two methods that follow.
  Expect(u';', kBreakEnd);
  return new VStatement(tokBreakStatement, cursor);
}

VStatement* VParser::Continue(const VStringCursor& cursor) {
  Expect(u';', kContinueEnd);
  return new VStatement(tokContinueStatement, cursor);
}

VStatement* VParser::FallThrough(const VStringCursor& cursor) {
  Expect(u';', kFallThroughEnd);
  return new VStatement(tokFallThroughStatement, cursor);
}

// --- Initialisation statements of generated code ----------------------------------------

VStatement* VParser::Init(const VStringCursor&, int reInit) {
  const VString keyword = reInit ? u"_ri_" : u"_pi_";
  {
    // Reads ahead to the '=' to get the target's name, then goes back at the end of the block so
    // that the same text is parsed as an expression. The name has to be known first for errors on
    // the left side to be located at it.
    VScanner::VMarker start(scanner_.get(), 1);
    scanner_->SkipSpace();
    target_ = scanner_->ScanUntil(u'=');
  }
  StatementPtr statement(new VStatement(reInit ? tokReInit : tokInit, kLineZero));
  // Not Expression, which would take the '=' and the value as an assignment; the '=' must be left
  // for the next step.
  statement->Expression = ConditionalExp();
  if (!statement->Expression) LogError(kInitExpression.Format(keyword), kLineZero);
  if (!TryOperator(u"=")) LogError(kInitAssign.Format(keyword), kLineZero);
  // Positions in the value count from the character after the "=".
  scanner_->ResetCursor();
  SkipSpace();
  // An optional '%' with '+' or '-' may come before the value: "%+" stores '+' in InitOperator.
  // Without it the field keeps what the constructor gave it.
  if (scanner_->IsEqual(u'%')) {
    scanner_->GetChar();
    if (!scanner_->IsEqual(u'+') && !scanner_->IsEqual(u'-')) LogError(kInitOperator.Format(target_));
    statement->InitOperator = scanner_->GetChar();
  }
  // Target and value form a chain of two in Expression, the target first.
  statement->Expression->Next = InitValue();
  if (!statement->Expression->Next) LogError(kInitValue.Format(target_));
  Expect(u';', kInitEnd.Format(target_));
  // Nothing may follow the ';' on its line, not even spaces, as none are skipped before this test.
  if (!scanner_->IsEOL()) LogError(kInitEnd.Format(target_));
  // A carrier for the target's name only: it has no token or position of its own.
  statement->Declaration = new VExpression(tokNone, kLineZero);
  statement->Declaration->Name = target_;
  return statement.release();
}

VExpression* VParser::InitValue() {
  // Tells AtValueEnd that a value is being read. An error inside leaves the flag set, which does
  // no harm, as it ends the pass and the next one clears it.
  inValue_ = 1;
  VExpression* value = Expression();
  inValue_ = 0;
  return value;
}

int VParser::AtValueEnd() {
  if (!inValue_) return 0;
  // A pure look ahead: the marker puts the scanner back on every return, so asking never consumes
  // anything.
  VScanner::VMarker start(scanner_.get(), 1);
  while (scanner_->IsSpace()) scanner_->GetChar();
  if (!scanner_->IsEqual(u';')) return 0;
  scanner_->GetChar();
  // A ';' ends the value only if it is the last sign on its line. In "a;" before a line end the
  // answer is 1; in "a; b" it is 0.
  return scanner_->IsEOL() || scanner_->IsEOF();
}

VStatement* VParser::ConstInit(const VStringCursor&) {
  const VString keyword = u"_ci_";
  StatementPtr statement(new VStatement(tokConstInit, kLineZero));
  statement->Declaration = TypeExp();
  SkipSpace();
  // Runs to the end of the source, so no other statement can follow this one. Each round reads one
  // "name = value;" entry.
  while (!scanner_->IsEOF()) {
    VString name = Identifier();
    // Set before the checks, so that the errors of an entry are located at its own name and not at
    // that of the entry before.
    target_ = name;
    if (name.Length() == 0) LogError(kInitExpression.Format(keyword), kLineZero);
    SkipSpace();
    if (!(scanner_->ScanOperator() == VString(u"="))) LogError(kInitAssign.Format(keyword), kLineZero);
    // As in Init, positions in the value are counted from just after the '='.
    scanner_->ResetCursor();
    ExpressionPtr value(InitValue());
    if (!value) LogError(kConstValue.Format(name));
    Expect(u';', kConstEnd.Format(name));
    // The last entry may end with the source instead of a line end.
    if (!scanner_->IsEOL() && !scanner_->IsEOF()) LogError(kConstEnd.Format(name));
    // Made before any link is changed: if this fails, the value and the chain so far still have
    // separate owners and are freed once.
    VExpression* constant = new VExpression(tokConstant, kLineZero);
    constant->Name = name;
    // Each entry goes in front as a name node followed by its value, so the newest comes first: "A
    // = 1;" and then "B = 2;" give the chain B, 2, A, 1.
    value->Next = statement->Expression;
    statement->Expression = constant;
    constant->Next = value.release();
    SkipSpace();
  }
  return statement.release();
}
