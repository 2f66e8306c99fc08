#pragma once

#include <memory>

#include "foundation/VException.h"
#include "foundation/VString.h"
#include "frontend/VExpression.h"
#include "frontend/VStatement.h"
#include "model/VPath.h"

class VLogSink;
class VScanner;
class VStream;

// Turns the text of a method body, of synthesised initialisation code or of
// the values of a multi-variant constant into a syntax tree. A recursive
// descent with one member per grammar rule; each rule returns a new node, or
// null when nothing of its kind starts here. The first syntax error is logged
// with its position and ends the pass without a tree; warnings go on.
class VParser {
public:
  // Thrown by LogError after logging; only Pass catches it.
  V_EXCEPTION_BEGIN(VSyntaxError)
  V_EXCEPTION_END;

  // Deeper texts end the pass, so that no later walk of a tree runs out of stack.
  static constexpr int MaxNesting = 256;

  static const VString MsgTooDeep;
  static const VString MsgTooLarge;
  static const VString MsgInternalError;

  // The sink may be null: errors then end the pass without a message.
  explicit VParser(VLogSink* sink);
  VParser(const VParser&) = delete;
  VParser& operator=(const VParser&) = delete;
  ~VParser();

  // Parses the UTF-16 stream from its position to its end as the text of the
  // member at path. autoCoded is set for generated text. The tree belongs to
  // the caller; null after an error, which has been logged.
  VStatement* Pass(VStream* stream, const VPath& path, int autoCoded);

protected:
  // Statements, each entered after its first word, whose position is given.
  VStatement* VarDeclaration(const VStringCursor& cursor);
  VStatement* ArrayDeclaration(const VStringCursor& cursor);
  VStatement* IfSelection(const VStringCursor& cursor);
  VStatement* SwitchSelection(const VStringCursor& cursor);
  VStatement* WhileIteration(const VStringCursor& cursor);
  VStatement* DoWhileIteration(const VStringCursor& cursor);
  VStatement* ForIteration(const VStringCursor& cursor);
  VStatement* Return(const VStringCursor& cursor);
  VStatement* Exception(const VStringCursor& cursor);
  VStatement* Trace(const VStringCursor& cursor);
  VStatement* TraceStack(const VStringCursor& cursor);
  VStatement* Signal(const VStringCursor& cursor);
  VStatement* PostSignal(const VStringCursor& cursor);
  VStatement* IdleSignal(const VStringCursor& cursor);
  VStatement* AttachObserver(const VStringCursor& cursor);
  VStatement* DetachObserver(const VStringCursor& cursor);
  VStatement* NotifyObservers(const VStringCursor& cursor);
  VStatement* Native(const VStringCursor& cursor);
  VStatement* Break(const VStringCursor& cursor);
  VStatement* Continue(const VStringCursor& cursor);
  VStatement* FallThrough(const VStringCursor& cursor);
  VStatement* ExpStatement(const VStringCursor& cursor);
  VStatement* EmptyStatement(const VStringCursor& cursor);
  VStatement* ConstInit(const VStringCursor& cursor);
  VStatement* Init(const VStringCursor& cursor, int reInit);
  VStatement* Block();
  VStatement* Statement();
  VStatement* NeedCompound(VStatement* statement);

  // Expressions, from the loosest binding level to the tightest.
  VExpression* Expression();
  VExpression* ExpressionList();
  VExpression* ConditionalExp();
  VExpression* LogicalOrExp();
  VExpression* LogicalAndExp();
  VExpression* InclusiveOrExp();
  VExpression* ExclusiveOrExp();
  VExpression* AndExp();
  VExpression* EqualityExp();
  VExpression* RelationalExp();
  VExpression* ShiftExp();
  VExpression* AdditiveExp();
  VExpression* MultiplicativeExp();
  VExpression* CastExp();
  VExpression* UnaryExp();
  VExpression* PrimaryExp();
  VExpression* NativeCodeExp();
  VExpression* SuperCallExp();
  VExpression* PureExp();
  VExpression* ReferenceExp();
  VExpression* QualifiedExp();
  VExpression* ScopedExp();
  VExpression* IndirectionExp();
  VExpression* IndexOperatorExp();
  VExpression* CallExp(const VString& name, const VStringCursor& cursor);
  VExpression* IndexExp(const VString& name, const VStringCursor& cursor);
  VExpression* TypeExp();
  VExpression* Literal();
  VString Constant();

  // Lexical helpers; white space includes line ends and comments.
  int SkipSpace();
  int TryChar(char16_t c);
  int TryDelimiter(const VString& text, int skipSpace);
  int TryOperator(const VString& text);
  VString Identifier();

  [[noreturn]] void LogError(const VString& text);
  [[noreturn]] void LogError(const VString& text, const VStringCursor& cursor);
  void LogWarning(const VString& text, const VStringCursor& cursor);

private:
  // Counts the levels of a rule's recursion; past MaxNesting the pass ends.
  class VNesting {
  public:
    explicit VNesting(VParser* parser) : parser_(parser) {
      if (++parser_->depth_ > MaxNesting) {
        --parser_->depth_;
        parser_->LogError(MsgTooDeep);
      }
    }
    VNesting(const VNesting&) = delete;
    VNesting& operator=(const VNesting&) = delete;
    ~VNesting() { --parser_->depth_; }

  private:
    VParser* parser_;
  };
  struct VBinaryLevel;

  // SkipSpace, then the character c consumed, else the error.
  void Expect(char16_t c, const VString& message);
  // An identifier without the validity check, for keywords.
  VString Word();
  // The postfix chain that follows node, with node as its innermost scope.
  VExpression* Continuation(VExpression* node);
  VExpression* Binary(const VBinaryLevel& level);
  VStatement* SignalStatement(const VStringCursor& cursor, VToken token, const VString& keyword);
  VStatement* ObserverStatement(const VStringCursor& cursor, VToken token, const VString& keyword);
  VExpression* IntegerLiteral(const VStringCursor& cursor, const VString& written, const VString& digits, int base);
  // Inside an initialisation value, at the ";" that the environment wrote
  // after it: what the user typed ends here.
  int AtValueEnd();
  // An initialisation value, with its end known to AtValueEnd.
  VExpression* InitValue();
  void LogInternalError(const VString& text);

  VLogSink* sink_;
  std::unique_ptr<VScanner> scanner_;
  VPath path_;
  VString target_;
  int autoCoded_ = 0;
  int depth_ = 0;
  int inValue_ = 0;
};
