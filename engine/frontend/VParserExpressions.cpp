/*
 * Reads expressions, casts, literals and native code from the scanner into VExpression trees.
 * Control goes down from Expression through the conditional level and the binary levels, which
 * share Binary, to CastExp, UnaryExp and PrimaryExp, and starts again at Expression inside
 * parentheses and brackets. Operands hang on a node's Arguments, chained by Next, while a postfix
 * chain is linked backwards through Scope with its last member as the root. Where a character can
 * mean several things, a rule reads ahead under a VMarker and puts the scanner back if the text is
 * not its own. A syntax error leaves all rules by exception.
 */
#include "frontend/VParser.h"

#include "foundation/VScanner.h"
#include "operators/VConvert.h"

namespace {

using ExpressionPtr = std::unique_ptr<VExpression>;

// In these messages %0 is filled in by Format with the operator, name, sign or count concerned. As
// constinit objects they are ready before any dynamic initialisation runs, so the references kept
// in the VBinaryLevel tables cannot meet an unbuilt string.
constinit const VString kAssignmentRight{u"Missing expression right to the '=' assignment operator."};
constinit const VString kCompoundRight{u"Missing expression right to the '%0' compound assignment operator."};
constinit const VString kListItem{u"Missing expression after the ',' comma sign."};
constinit const VString kConditionalFirst{u"Missing expression in the left operand of the ternary operator '?:'."};
constinit const VString kConditionalColon{u"Missing ':' in the ternary operator '?:'."};
constinit const VString kConditionalSecond{u"Missing expression in the right operand of the ternary operator '?:'."};
constinit const VString kLogicOrRight{u"Missing expression right to the '||' logical OR operator."};
constinit const VString kLogicAndRight{u"Missing expression right to the '&&' logical AND operator."};
constinit const VString kInclusiveOrRight{u"Missing expression right to the '|' inclusive OR operator."};
constinit const VString kExclusiveOrRight{u"Missing expression right to the '^' exclusive OR operator."};
constinit const VString kAndRight{u"Missing expression right to the '&' bitwise AND operator."};
constinit const VString kEqualityRight{u"Missing expression right to the '%0' equality operator."};
constinit const VString kRelationalRight{u"Missing expression right to the '%0' relational operator."};
constinit const VString kShiftRight{u"Missing expression right to the '%0' shift operator."};
constinit const VString kArithmeticRight{u"Missing expression right to the '%0' operator."};
constinit const VString kCastOperand{u"Missing expression after the typecast '(%0)'."};
constinit const VString kAmbiguousLess{u"Ambiguous usage of the '<' sign. The '<' sign can be used as an '<' relational operator or as a start sign in a '< ... >' literal. Use parenthesis '( ... )' to help Korvane to recognize the meaning of the '<' sign. Assumption: '<' is used as a relational operator."};
constinit const VString kUnaryOperand{u"Missing expression right to the '%0' unary operator."};
constinit const VString kNewOperand{u"Missing class name after the 'new' operator. The 'new' operator expects a name of a class to create an object of the class dynamically."};
constinit const VString kClassOfOperand{u"Missing expression right to the 'classof' operator."};
constinit const VString kParenthesis{u"Syntax error in expression. The open parenthesis '(' expects to be followed by an expression."};
constinit const VString kParenthesisEnd{u"Missing ')' after the expression."};
constinit const VString kAmbiguousCaret{u"Ambiguous usage of the '^' operator. The '^' operator can be used as an indirection or as an exclusive OR operator. Use parenthesis '( ... )' to help Korvane to recognize the meaning of the '^' operator. Assumption: '^' is used as an indirection operator."};
constinit const VString kStringIndex{u"Missing expression in the string index expression. The string index expression can be used to direct access a character of a string. The string index expression consists of one integer expression enclosed in the '[ ... ]' brackets."};
constinit const VString kStringIndexEnd{u"Missing ']' at the end of the string index expression. The string index expression can be used to direct access a character of a string. The string index expression consists of one integer expression enclosed in the '[ ... ]' brackets."};
constinit const VString kMemberName{u"Missing a name of a variable, array, property, object or method after the '.' scope operator."};
constinit const VString kCallEnd{u"Missing ')' at the end of the call expression. The call expression starts with a method name followed by a list of arguments enclosed in '( ... )' parenthesis."};
constinit const VString kIndexEnd{u"Missing ']' at the end of the index expression. The index expression consists of one or more integer expressions separated by the ',' comma sign and enclosed in the '[ ... ]' brackets."};
constinit const VString kGlobalName{u"Missing a name of a global class, enum, set, resource or constant definition after '%0'."};
constinit const VString kSuperCall{u"Missing '(' after the 'super' keyword. The 'super' keyword starts a call to the inherited version of the current method. So it expects to be followed with arguments enclosed in '( ... )' parenthesis."};
constinit const VString kPureName{u"Missing property name after the 'pure' keyword. The 'pure' keyword starts a pure expression which can be used to direct access the value of a property without executing the corresponding OnGet/OnSet logic."};
constinit const VString kReferenceOperand{u"Missing property name after the '^' reference operator."};
constinit const VString kTypeAfterCaret{u"The type expression expects a type name after the '^' reference operator."};
constinit const VString kTypeScope{u"The type expression expects a '::' global scope operator after the supposed unit name '%0'. The '::' global scope operator separates the name of a unit and the name of a class, enum or set definition within the unit."};
constinit const VString kTypeName{u"The type expression expects a name of a global class, enum or set definition after '%0'."};
constinit const VString kCharEscape{u"Invalid escape sequence in character literal."};
constinit const VString kCharLineEnd{u"Unexpected end of line in character literal. The character literal must begin with a ' single quote sign followed by the character itself and a second ' single quote sign."};
constinit const VString kCharClose{u"Expected ' single quote sign to close the character literal. But instead of this a '%0' sign has been found. The character literal has to begin with a ' single quote sign followed by the character itself and a second ' single quote sign."};
constinit const VString kCharMissing{u"Missing character or escape sequence in the character literal. To input a single ' sign use the following escape sequence '\\''."};
constinit const VString kStringEscape{u"Invalid escape sequence in string literal."};
constinit const VString kStringLineEnd{u"Unexpected end of line in string literal. The string literal must begin with a \" double quote sign followed by content of the string and a second \" double quote sign."};
constinit const VString kPointConstant{u"Missing constant integer value in the '< ... >' literal. The '< ... >' literal is useful to input constant point and rect values."};
constinit const VString kPointCount{u"Invalid '< ... >' literal with %0 constant integer values found. Only 2 or 4 constant integer values are allowed. The '< ... >' literal is useful to input constant point and rect values."};
constinit const VString kPointEnd{u"Missing '>' at the end of the '< ... >' literal. The '< ... >' literal is useful to input constant point and rect values."};
constinit const VString kColorLineEnd{u"Unexpected end of line in the color literal. A color literal must start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString kColorSign{u"Unexpected sign '%0' found in the color literal.  A color literal must start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha values. The first two digits contain the red color value. The next two digits contain the green color value, .... (e.g. #AF1250FF)"};
constinit const VString kHexDigits{u"Hexadecimal number expected after '0x' prefix."};
constinit const VString kFraction{u"Number expected after the '.' in the floating point number."};
constinit const VString kStyleName{u"Missing identifier in the '[ ... ]' styles literal."};
constinit const VString kStylesEnd{u"Missing ']' at the end of the '[ ... ]' styles literal."};
constinit const VString kSignedConstant{u"Missing integer constant after the '-' minus sign."};
constinit const VString kEmbeddedEnd{u"Unexpected end of the Tulan expression embedded within a native code expression. The Tulan expression should be enclosed inthe '[<' ... '>]' braces."};
constinit const VString kNativeEnd{u"Unexpected end of the native code expression. The native code expression should be enclosed in the '[<' ... '>]' braces."};

// The operator and type lists end in nullptr because IsToken gets no length. It gives the index of
// the match, or a negative number when the text is not listed.
const char16_t* const kCompoundAssignments[] = {u"+=", u"-=", u"*=", u"/=", u"%=", u"&=",
                                                u"|=", u"^=", u"<<=", u">>=", nullptr};
// These names stand for a type on their own. In a cast or a type expression every other type must
// be written with its unit, as Unit::Name.
const char16_t* const kBuiltInTypes[] = {u"int8",   u"int16",  u"int32",    u"uint8",  u"uint16", u"uint32",
                                         u"bool",   u"float",  u"char",     u"string", u"point",  u"rect",
                                         u"color",  u"slot",   u"object",   u"language", u"styles", u"class",
                                         u"any",    u"handle", u"int64",    u"uint64", nullptr};
const char16_t* const kLogicOr[] = {u"||", nullptr};
const char16_t* const kLogicAnd[] = {u"&&", nullptr};
const char16_t* const kInclusiveOr[] = {u"|", nullptr};
const char16_t* const kExclusiveOr[] = {u"^", nullptr};
const char16_t* const kAnd[] = {u"&", nullptr};
const char16_t* const kEquality[] = {u"==", u"!=", nullptr};
const char16_t* const kRelational[] = {u"<", u">", u"<=", u">=", nullptr};
const char16_t* const kShift[] = {u"<<", u">>", nullptr};
const char16_t* const kAdditive[] = {u"+", u"-", nullptr};
const char16_t* const kMultiplicative[] = {u"*", u"/", u"%", nullptr};
// The "++" and "--" operators are left out on purpose of this list: UnaryExp builds different
// nodes for them, with tokPreOperator or tokPostOperator.
const char16_t* const kPrefix[] = {u"+", u"-", u"~", u"!", nullptr};
const char16_t* const kIncrements[] = {u"++", u"--", nullptr};

bool IsBuiltInType(const VString& name) { return name.IsToken(kBuiltInTypes) >= 0; }

// The smallest type that holds an integer literal's value.
const char16_t* IntegerCast(uint64_t value) {
  // The value never carries a sign, since a minus is parsed as a unary operator around the
  // literal. At each width the signed type is tried first: 127 gives int8, 128 and 255 give uint8,
  // 256 gives int16. The tests must stay in ascending order, as the first match wins.
  if (value <= 127u) return u"int8";
  if (value <= 255u) return u"uint8";
  if (value <= 32767u) return u"int16";
  if (value <= 65535u) return u"uint16";
  if (value <= 2147483647u) return u"int32";
  if (value <= 4294967295u) return u"uint32";
  if (value <= 9223372036854775807u) return u"int64";
  return u"uint64";
}

// Gives -1 for a character that is no hexadecimal digit. IntegerLiteral does not test for that, so
// it must be handed nothing but digits.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Drops a first line and a last line that hold only blanks and tabs.
VString TrimNativeCode(const VString& code) {
  // The kept range runs from first up to but not including end. For "  \n  x();\n  " first becomes
  // 3 and end moves back to the second line break, which leaves "  x();" with its indentation
  // untouched.
  int first = 0;
  int end = code.Length();
  int i = 0;
  while (i < end && (code[i] == u' ' || code[i] == u'\t')) ++i;
  // The line break is dropped only if nothing but blanks came before it; code that begins on the
  // opening line stays whole.
  if (i < end && code[i] == u'\n') first = i + 1;
  int j = end - 1;
  while (j >= first && (code[j] == u' ' || code[j] == u'\t')) --j;
  // The test against first keeps one line break from being dropped twice. For the text "\n" first
  // is 1 and j is 0, so end stays 1 and the result is empty; otherwise the length passed to Middle
  // would be -1.
  if (j >= first && code[j] == u'\n') end = j;
  return code.Middle(first, end - first);
}

}  // namespace

// One rung of the binary operators, read by Binary. The operand member is the next tighter rule,
// and the chain of these pointers is what sets the precedence.
struct VParser::VBinaryLevel {
  const char16_t* const* operators;
  // The first characters of the operators, to pass over operands quickly.
  const char16_t* starts;
  // The token is shared by several levels: all but the two logical ones use tokBinaryOperator, and
  // only the Name of the node tells their operators apart.
  VToken token;
  // Held by reference, so it must name an object that outlives the static level tables, as the
  // constants above do.
  const VString& message;
  VExpression* (VParser::*operand)();
  // A ">]" ends an expression embedded in native code before it is read as ">".
  bool stopsAtNativeEnd;
};

// --- Operator levels -------------------------------------------------------------

VExpression* VParser::Expression() {
  // Parentheses, arguments, indices and the right sides of assignments all come back through here,
  // so this count bounds how deep they can be nested.
  VNesting nesting(this);
  ExpressionPtr left(ConditionalExp());
  if (!left) return nullptr;
  SkipSpace();
  // Only these characters can start an assignment operator. For anything else, such as ")" or ";",
  // the expression is complete and no marker or scan is needed.
  if (!scanner_->IsEqual(u"=+-*/%&|^<>")) return left.release();
  VStringCursor at = scanner_->GetCursor();
  if (TryOperator(u"=")) {
    ExpressionPtr node(new VExpression(tokAssignment, at));
    // The right side is a whole expression again, which makes assignment group from the right: "a
    // = b = c" becomes a = (b = c). The target comes first in Arguments and the value is its Next.
    // Whether the left side can be assigned to is not checked here.
    left->Next = Expression();
    if (!left->Next) LogError(kAssignmentRight);
    node->Arguments = left.release();
    return node.release();
  }
  // A marker made with 1 puts the scanner back when it goes out of scope, unless Disable was
  // called. That leaves an operator which is no assignment to the caller, such as the ">" of a
  // ">]" that closes an embedded expression.
  VScanner::VMarker start(scanner_.get(), 1);
  VString op = scanner_->ScanOperator();
  if (op.IsToken(kCompoundAssignments) < 0) return left.release();
  start.Disable();
  ExpressionPtr node(new VExpression(tokCompoundAssignment, at));
  node->Name = op;
  left->Next = Expression();
  if (!left->Next) LogError(kCompoundRight.Format(op));
  node->Arguments = left.release();
  return node.release();
}

// Returns the first expression with the others chained by Next, or null for an empty list, which
// lets CallExp accept "f()". After a comma an expression is required, so "f(a,)" is an error.
VExpression* VParser::ExpressionList() {
  ExpressionPtr head(Expression());
  if (!head) return nullptr;
  VExpression* last = head.get();
  while (SkipSpace(), scanner_->IsEqual(u',')) {
    scanner_->GetChar();
    last->Next = Expression();
    if (!last->Next) LogError(kListItem);
    last = last->Next;
  }
  return head.release();
}

VExpression* VParser::ConditionalExp() {
  ExpressionPtr condition(LogicalOrExp());
  if (!condition) return nullptr;
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  // The condition comes from LogicalOrExp, so it cannot be a bare assignment, whereas both
  // branches are whole expressions. "a ? b : c ? d : e" therefore groups as a ? b : (c ? d : e),
  // and "a ? b : c = d" as a ? b : (c = d).
  if (!scanner_->IsEqual(u'?') || !TryOperator(u"?")) return condition.release();
  ExpressionPtr node(new VExpression(tokConditionalExp, at));
  condition->Next = Expression();
  if (!condition->Next) LogError(kConditionalFirst);
  // Reported at the "?" rather than where the scanner stands, because the place where the ":" is
  // missed can be far from the operator it belongs to.
  if (!TryDelimiter(u":", 1)) LogError(kConditionalColon, at);
  // The three operands form one list under the node: condition, then its Next for the true branch,
  // then the Next of that for the false branch.
  condition->Next->Next = Expression();
  if (!condition->Next->Next) LogError(kConditionalSecond);
  node->Arguments = condition.release();
  return node.release();
}

// Reads operands of the next tighter level joined by operators of this one, grouped from the left:
// "a - b - c" first makes (a - b), which then becomes the left operand of the second minus.
// Without an operator the operand is returned as it is, so a plain name passes through all levels
// without extra nodes.
VExpression* VParser::Binary(const VBinaryLevel& level) {
  ExpressionPtr left((this->*level.operand)());
  if (!left) return nullptr;
  // A chain of operators of one level is read in this loop, not by
  // recursion: however long, it is no nesting.
  for (;;) {
    SkipSpace();
    if (!scanner_->IsEqual(level.starts)) return left.release();
    VStringCursor at = scanner_->GetCursor();
    // Covers both look-aheads below. Each early return in the loop relies on it to put the
    // operator back for a looser level or for the caller.
    VScanner::VMarker start(scanner_.get(), 1);
    if (level.stopsAtNativeEnd && scanner_->ScanDelimiter() == VString(u">]")) return left.release();
    start.Restore();
    // The whole operator is scanned before it is compared. In "a || b" the "|" level reads "||",
    // does not find it in its list and puts it back, so LogicalOrExp still sees both characters.
    VString op = scanner_->ScanOperator();
    if (op.IsToken(level.operators) < 0) return left.release();
    start.Disable();
    ExpressionPtr node(new VExpression(level.token, at));
    node->Name = op;
    left->Next = (this->*level.operand)();
    if (!left->Next) LogError(level.message.Format(op));
    node->Arguments = left.release();
    // The finished node becomes the left operand of the next round, which is what makes the level
    // group from the left.
    left = std::move(node);
  }
}

VExpression* VParser::LogicalOrExp() {
  // Each level below names the next one as its operand, from "||" as the loosest to "*" as the
  // tightest. So "a | b & c" gives a | (b & c), and "a & b == c" gives a & (b == c). A new level
  // has to be linked in at both neighbours.
  static const VBinaryLevel level{kLogicOr, u"|", tokLogicOrOperator, kLogicOrRight, &VParser::LogicalAndExp, false};
  return Binary(level);
}

VExpression* VParser::LogicalAndExp() {
  static const VBinaryLevel level{kLogicAnd, u"&", tokLogicAndOperator, kLogicAndRight, &VParser::InclusiveOrExp, false};
  return Binary(level);
}

VExpression* VParser::InclusiveOrExp() {
  static const VBinaryLevel level{kInclusiveOr, u"|", tokBinaryOperator, kInclusiveOrRight, &VParser::ExclusiveOrExp, false};
  return Binary(level);
}

VExpression* VParser::ExclusiveOrExp() {
  static const VBinaryLevel level{kExclusiveOr, u"^", tokBinaryOperator, kExclusiveOrRight, &VParser::AndExp, false};
  return Binary(level);
}

VExpression* VParser::AndExp() {
  static const VBinaryLevel level{kAnd, u"&", tokBinaryOperator, kAndRight, &VParser::EqualityExp, false};
  return Binary(level);
}

VExpression* VParser::EqualityExp() {
  // A single "=" also passes the first-character test, but it is not in the list and is put back
  // for Expression to take as an assignment.
  static const VBinaryLevel level{kEquality, u"=!", tokBinaryOperator, kEqualityRight, &VParser::RelationalExp, false};
  return Binary(level);
}

VExpression* VParser::RelationalExp() {
  // The flag is needed only where ">" itself is an operator. In "[< a >]" the end sign would
  // otherwise be read as "a >" followed by a missing operand.
  static const VBinaryLevel level{kRelational, u"<>", tokBinaryOperator, kRelationalRight, &VParser::ShiftExp, true};
  return Binary(level);
}

VExpression* VParser::ShiftExp() {
  // Shares its first characters with the relational level. For "a < b" the scanned "<" is not
  // listed here, so it is put back and RelationalExp takes it.
  static const VBinaryLevel level{kShift, u"<>", tokBinaryOperator, kShiftRight, &VParser::AdditiveExp, false};
  return Binary(level);
}

VExpression* VParser::AdditiveExp() {
  static const VBinaryLevel level{kAdditive, u"+-", tokBinaryOperator, kArithmeticRight, &VParser::MultiplicativeExp, false};
  return Binary(level);
}

VExpression* VParser::MultiplicativeExp() {
  static const VBinaryLevel level{kMultiplicative, u"*/%", tokBinaryOperator, kArithmeticRight, &VParser::CastExp, false};
  return Binary(level);
}

// --- Casts and unary operators ------------------------------------------------------

VExpression* VParser::CastExp() {
  // Decides by reading ahead whether a "(" opens a cast or a parenthesised expression. Nothing is
  // built meanwhile, and the scanner goes back to the "(" in either case before the text is parsed
  // for good.
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  // Made with 0, the marker moves the scanner only on an explicit Restore, which follows the
  // look-ahead on every path.
  VScanner::VMarker start(scanner_.get(), 0);
  VString written;
  bool isCast = false;
  if (scanner_->IsEqual(u'(')) {
    scanner_->GetChar();
    SkipSpace();
    bool reference = scanner_->IsEqual(u'^');
    if (reference) scanner_->GetChar();
    // Word is used in place of Identifier because this is only a guess at the meaning. The name
    // may be a keyword, and the validity check belongs to the rule that finally parses the text.
    VString unit = Word();
    VString name;
    bool scoped = false;
    if (unit.Length() > 0) {
      if (TryDelimiter(u"::", 1)) {
        scoped = true;
        SkipSpace();
        name = Word();
      }
      SkipSpace();
      if ((!scoped || name.Length() > 0) && scanner_->IsEqual(u')')) {
        scanner_->GetChar();
        written = (reference ? VString(u"^") : VString()) + unit;
        if (!scoped) {
          // A built-in type name in parentheses needs no further evidence. An unscoped name that
          // is not built in, as in "(count)", is never a cast and goes on to PrimaryExp.
          isCast = IsBuiltInType(unit);
        } else if (!IsBuiltInType(unit)) {
          written += VString(u"::") + name;
          // Only what follows tells a global name in parentheses from a cast.
          SkipSpace();
          if (scanner_->IsEqual(u'<'))
            LogWarning(kAmbiguousLess, at);
          else
            isCast = scanner_->IsEqual(u"!-+(_'\"") || scanner_->IsAlphaNum();
        }
      }
    }
  }
  start.Restore();
  if (!isCast) return UnaryExp();
  // This and the GetChar after TypeExp take the two parentheses without a test, since the
  // look-ahead has already found both in place.
  scanner_->GetChar();
  ExpressionPtr node(new VExpression(tokInstantCast, at));
  node->Type = TypeExp();
  SkipSpace();
  scanner_->GetChar();
  // The operand can be another cast, which recurses without passing through Expression, so a run
  // like "(int8)(int8)x" must be counted here.
  VNesting nesting(this);
  node->Arguments = CastExp();
  if (!node->Arguments) LogError(kCastOperand.Format(written));
  return node.release();
}

// Tries the prefix operators, then "new" and "classof", then "++" and "--" in front, and last a
// primary expression with an optional "++" or "--" behind it. A sign that fits none of these is
// put back.
VExpression* VParser::UnaryExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VString op;
  if (scanner_->IsEqual(u"+-~!")) {
    VScanner::VMarker start(scanner_.get(), 1);
    VString combined = scanner_->ScanCombiOperator();
    // "+++a" is split as + (++a): one sign is taken as the unary operator, and the recursion below
    // then meets "++a". A plain ScanOperator would find "++" first.
    if (combined == VString(u"+++") || combined == VString(u"---")) {
      // The rest is a pre-increment or pre-decrement of the operand.
      start.Restore();
      start.Disable();
      op = VString(scanner_->GetChar(), 1);
    } else {
      start.Restore();
      VString scanned = scanner_->ScanOperator();
      if (scanned.IsToken(kPrefix) >= 0) {
        start.Disable();
        op = scanned;
      }
    }
  }
  if (op.Length() > 0) {
    ExpressionPtr node(new VExpression(tokUnaryOperator, at));
    node->Name = op;
    VNesting nesting(this);
    // The operand is a CastExp, so casts and further unary operators may follow, as in "-(int32)x"
    // or "!!x".
    node->Arguments = CastExp();
    if (!node->Arguments) LogError(kUnaryOperand.Format(op));
    return node.release();
  }
  if (scanner_->IsEqual(u"nc")) {
    VScanner::VMarker start(scanner_.get(), 1);
    // Word reads the complete word before it is compared, so a name such as "newest" is put back
    // and parsed as an ordinary name.
    VString word = Word();
    bool isNew = word == VString(u"new");
    if (isNew || word == VString(u"classof")) {
      start.Disable();
      ExpressionPtr node(new VExpression(isNew ? tokNew : tokClassOf, at));
      VNesting nesting(this);
      node->Arguments = CastExp();
      if (!node->Arguments) LogError(isNew ? kNewOperand : kClassOfOperand);
      return node.release();
    }
  }
  if (scanner_->IsEqual(u"+-")) {
    VScanner::VMarker start(scanner_.get(), 1);
    VString scanned = scanner_->ScanOperator();
    if (scanned.IsToken(kIncrements) >= 0) {
      start.Disable();
      ExpressionPtr node(new VExpression(tokPreOperator, at));
      node->Name = scanned;
      // The operand is a primary expression with its whole postfix chain: "++a.b" increments b
      // within a, not a.
      node->Arguments = PrimaryExp();
      return node.release();
    }
  }
  ExpressionPtr primary(PrimaryExp());
  SkipSpace();
  // A single sign behind the operand is left alone: in "a - b" the marker puts the "-" back for
  // AdditiveExp. In "a--b" the "--" is taken as a post-decrement of a.
  if (!scanner_->IsEqual(u"+-")) return primary.release();
  VStringCursor after = scanner_->GetCursor();
  VScanner::VMarker start(scanner_.get(), 1);
  VString scanned = scanner_->ScanOperator();
  if (scanned.IsToken(kIncrements) < 0) return primary.release();
  start.Disable();
  VExpression* node = new VExpression(tokPostOperator, after);
  node->Name = scanned;
  node->Arguments = primary.release();
  return node;
}

// --- Primary expressions and postfix chains ---------------------------------------------

VExpression* VParser::PrimaryExp() {
  // The order of the attempts matters: native code, "super" and "pure" begin like ordinary names
  // and must be ruled out before a name is read. Each of these rules puts the scanner back when it
  // returns null.
  SkipSpace();
  if (scanner_->IsEqual(u'(')) {
    scanner_->GetChar();
    ExpressionPtr inner(Expression());
    if (!inner) LogError(kParenthesis);
    Expect(u')', kParenthesisEnd);
    // Parentheses leave no node of their own; the grouping shows in the shape of the tree. The
    // chain behind them applies to the whole inner expression, as in "(a + b).c".
    return Continuation(inner.release());
  }
  // Each rule is tried only where its first character stands.
  if (scanner_->IsAlpha() || scanner_->IsEqual(u"_["))
    if (VExpression* node = NativeCodeExp()) return node;
  if (scanner_->IsEqual(u's'))
    if (VExpression* node = SuperCallExp()) return node;
  if (scanner_->IsEqual(u'p'))
    if (VExpression* node = PureExp()) return node;
  if (VExpression* node = ReferenceExp()) return node;

  // The case labels below are positions in this list, so an entry cannot be moved or inserted
  // without renumbering them.
  static const char16_t* const kWords[] = {u"null", u"true", u"false", u"this", u"parentthis", u"language",
                                           u"styles", nullptr};
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VScanner::VMarker start(scanner_.get(), 1);
  VString word = Word();
  ExpressionPtr node;
  switch (word.IsToken(kWords)) {
    case 0:
      node.reset(new VExpression(tokValue, at));
      node->Value = node->Cast = u"null";
      break;
    case 1:
    case 2:
      node.reset(new VExpression(tokValue, at));
      node->Value = word;
      node->Cast = u"bool";
      break;
    case 3:
      node.reset(new VExpression(tokThis, at));
      break;
    case 4:
      node.reset(new VExpression(tokParent, at));
      node->Cast = u"object";
      break;
    case 5:
      node.reset(new VExpression(tokLanguage, at));
      node->Cast = u"language";
      break;
    case 6:
      node.reset(new VExpression(tokStyles, at));
      node->Cast = u"styles";
      break;
    default:
      // The word is no keyword, so it is given back before the literal or name rules read the same
      // text. Disable follows because they must keep what they consume.
      start.Restore();
      start.Disable();
      node.reset(Literal());
      // Returned without Continuation, since ScopedExp has already attached the postfix chain of a
      // name.
      if (!node) return QualifiedExp();
      break;
  }
  start.Disable();
  return Continuation(node.release());
}

// Takes ownership of node. Each chain is returned by its last member, and node goes in at the far
// end of its Scope links. For "a.b.c" the chain behind b gives c with Scope b; then a is set as
// the Scope of b, and c is returned as the root.
VExpression* VParser::Continuation(VExpression* node) {
  ExpressionPtr owned(node);
  VExpression* chain = IndirectionExp();
  if (!chain) return owned.release();
  chain->FindLastScope()->Scope = owned.release();
  return chain;
}

VExpression* VParser::IndirectionExp() {
  // A postfix chain is read by recursion, one level for each link, and its Scope links grow just
  // as deep. Counting here bounds the length of chains like "a.b.c".
  VNesting nesting(this);
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  if (!scanner_->IsEqual(u'^')) return IndexOperatorExp();
  VScanner::VMarker start(scanner_.get(), 0);
  // "a ^= b" is a compound assignment. Back at the "^", IndexOperatorExp finds neither "[" nor
  // ".", returns null and so ends the chain, which leaves the operator to Expression. The other
  // returns of this kind work the same way.
  if (scanner_->ScanOperator() == VString(u"^=")) {
    start.Restore();
    return IndexOperatorExp();
  }
  start.Restore();
  scanner_->GetChar();
  SkipSpace();
  // An operand right after the "^" makes it an exclusive OR, as in "a ^ b" or "a ^ (b)". In
  // "p^.x", "p^ = 1" or "p^)" none follows, and the "^" is an indirection.
  if (scanner_->IsAlphaNum() || scanner_->IsEqual(u"_(!~'\"")) {
    start.Restore();
    return IndexOperatorExp();
  }
  bool warn = true;
  {
    // The block limits this marker, so that a scanned operator is back in place before the test
    // for the warning and before the rest of the chain is read.
    VScanner::VMarker operand(scanner_.get(), 1);
    VString scanned = scanner_->ScanOperator();
    if (scanned.IsToken(kIncrements) >= 0) {
      SkipSpace();
      if (scanner_->IsAlphaNum() || scanner_->IsEqual(u"_(")) {
        // An exclusive or with an incremented operand.
        operand.Disable();
        start.Restore();
        return IndexOperatorExp();
      }
      // "p^++;" has no operand behind the "++", so the meaning is clear: a post-increment of what
      // the indirection yields.
      warn = false;
    }
  }
  if (warn && (scanner_->IsEqual(u"-+<"))) LogWarning(kAmbiguousCaret, at);
  ExpressionPtr indirection(new VExpression(tokIndirection, at));
  VExpression* chain = IndexOperatorExp();
  if (!chain) return indirection.release();
  // For "p^.x" the chain is x, and the indirection becomes its Scope. Continuation then sets p as
  // the Scope of the indirection, giving x, indirection, p from the root inwards.
  chain->FindLastScope()->Scope = indirection.release();
  return chain;
}

// Handles "[i]", ".member" or both in this order, and returns null if neither is there. A "["
// directly behind a name never gets here, as IndexExp takes it first; this one follows a call, a
// literal, parentheses or an array element, as in "a[1][2]".
VExpression* VParser::IndexOperatorExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  ExpressionPtr index;
  if (scanner_->IsEqual(u'[')) {
    scanner_->GetChar();
    index.reset(new VExpression(tokIndexOperator, at));
    index->Arguments = Expression();
    if (!index->Arguments) LogError(kStringIndex);
    Expect(u']', kStringIndexEnd);
  }
  SkipSpace();
  if (!scanner_->IsEqual(u'.')) return index.release();
  scanner_->GetChar();
  ExpressionPtr member(ScopedExp());
  if (!member) LogError(kMemberName);
  // In "f()[0].x" the member is the root and the index its innermost scope. The index has no Scope
  // of its own yet; Continuation puts the call there.
  if (index) member->FindLastScope()->Scope = index.release();
  return member.release();
}

VExpression* VParser::ScopedExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VString name = Identifier();
  if (name.Length() == 0) return nullptr;
  // Both attempts consume nothing but white space when their bracket is absent, so they can be
  // tried one after the other before the name is taken as a variable.
  if (VExpression* call = CallExp(name, at)) return call;
  if (VExpression* index = IndexExp(name, at)) return index;
  VExpression* variable = new VExpression(tokVariable, at);
  variable->Name = name;
  return Continuation(variable);
}

VExpression* VParser::CallExp(const VString& name, const VStringCursor& cursor) {
  SkipSpace();
  if (!scanner_->IsEqual(u'(')) return nullptr;
  scanner_->GetChar();
  // A call without a name is the one begun by SuperCallExp; only the token distinguishes it in the
  // tree.
  ExpressionPtr call(new VExpression(name.Length() > 0 ? tokMethod : tokSuper, cursor));
  call->Name = name;
  call->Arguments = ExpressionList();
  Expect(u')', kCallEnd);
  return Continuation(call.release());
}

VExpression* VParser::IndexExp(const VString& name, const VStringCursor& cursor) {
  SkipSpace();
  if (!scanner_->IsEqual(u'[')) return nullptr;
  scanner_->GetChar();
  ExpressionPtr array(new VExpression(tokArray, cursor));
  array->Name = name;
  array->Arguments = ExpressionList();
  Expect(u']', kIndexEnd);
  return Continuation(array.release());
}

VExpression* VParser::QualifiedExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  // Made with 0 because the success path must keep the unit name consumed, and the other path
  // restores by hand so that ScopedExp reads the same name again.
  VScanner::VMarker start(scanner_.get(), 0);
  VString unit = Identifier();
  if (unit.Length() == 0) return nullptr;
  if (!TryDelimiter(u"::", 1)) {
    start.Restore();
    return ScopedExp();
  }
  ExpressionPtr name(ScopedExp());
  if (!name) LogError(kGlobalName.Format(unit + VString(u"::")));
  VExpression* innermost = name->FindLastScope();
  // Only the name right behind "::" is global, and it is the innermost link of the chain. For
  // "U::C.x" the root is x, C turns from variable into class, and the unit U becomes its Scope. A
  // call such as "U::f()" keeps its token.
  if (innermost->Token == tokVariable) innermost->Token = tokClass;
  innermost->Scope = new VExpression(tokUnit, at);
  innermost->Scope->Name = unit;
  innermost->Scope->Cast = u"unit";
  return name.release();
}

VExpression* VParser::SuperCallExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VScanner::VMarker start(scanner_.get(), 1);
  if (!(Word() == VString(u"super"))) return nullptr;
  start.Disable();
  // From here on the word is a keyword and a "(" is required, so a null from CallExp is an error
  // and not a reason to try another rule.
  VExpression* call = CallExp(VString::Empty, at);
  if (!call) LogError(kSuperCall);
  return call;
}

VExpression* VParser::PureExp() {
  SkipSpace();
  VScanner::VMarker start(scanner_.get(), 1);
  if (!(Word() == VString(u"pure"))) return nullptr;
  start.Disable();
  SkipSpace();
  // Taken after the keyword, so the node carries the position of the property name and not that of
  // "pure".
  VStringCursor at = scanner_->GetCursor();
  VString name = Identifier();
  if (name.Length() == 0) LogError(kPureName);
  VExpression* pure = new VExpression(tokPure, at);
  pure->Name = name;
  return Continuation(pure);
}

VExpression* VParser::ReferenceExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  if (!scanner_->IsEqual(u'^')) return nullptr;
  scanner_->GetChar();
  ExpressionPtr reference(new VExpression(tokReference, at));
  // The operand goes into Scope, not Arguments. Only a "^" at the start of an operand gets here;
  // one that follows an operand is sorted out by IndirectionExp.
  reference->Scope = Expression();
  if (!reference->Scope) LogError(kReferenceOperand);
  return reference.release();
}

// Accepts a built-in name or Unit::Name, either with a "^" in front. Null comes back only if no
// word and no "^" stand here; once either is read, an incomplete type ends the pass.
VExpression* VParser::TypeExp() {
  SkipSpace();
  VStringCursor referenceAt = scanner_->GetCursor();
  SkipSpace();
  bool reference = scanner_->IsEqual(u'^');
  if (reference) scanner_->GetChar();
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VString unit = Word();
  if (unit.Length() == 0) {
    if (reference) LogError(kTypeAfterCaret);
    return nullptr;
  }
  ExpressionPtr type;
  if (IsBuiltInType(unit)) {
    type.reset(new VExpression(tokInstantType, at));
    type->Name = unit;
  } else {
    if (!TryDelimiter(u"::", 1)) LogError(kTypeScope.Format(unit));
    SkipSpace();
    VStringCursor nameAt = scanner_->GetCursor();
    // Unlike the look-ahead in CastExp, the type name gets its validity check here.
    VString name = Identifier();
    if (name.Length() == 0) LogError(kTypeName.Format(unit + VString(u"::")));
    type.reset(new VExpression(tokClass, nameAt));
    type->Name = name;
    type->Scope = new VExpression(tokUnit, at);
    type->Scope->Name = unit;
  }
  if (!reference) return type.release();
  // The reference wraps the type it refers to: "^Unit::Name" gives a tokTypeReference at the "^",
  // whose Type is the class node.
  VExpression* referenceType = new VExpression(tokTypeReference, referenceAt);
  referenceType->Type = type.release();
  return referenceType;
}

// --- Literals ---------------------------------------------------------------------------

VExpression* VParser::Literal() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  SkipSpace();
  // Nothing but white space is consumed before this return, so PrimaryExp can go on to try a name.
  if (!scanner_->IsEqual(u"'\"<#[") && !scanner_->IsDigit()) return nullptr;
  ExpressionPtr literal(new VExpression(tokValue, at));
  if (scanner_->IsEqual(u'\'')) {
    scanner_->GetChar();
    VString character = scanner_->ScanCharacter();
    if (scanner_->IsEqual(u'\\')) LogError(kCharEscape);
    if (scanner_->IsEOL() || scanner_->IsEOF() || AtValueEnd()) LogError(kCharLineEnd);
    if (!scanner_->IsEqual(u'\'')) LogError(kCharClose.Format(VString(scanner_->PeekChar(), 1)));
    // Tested last, because the closing quote must be known to be there first: in '' the missing
    // character is reported, whereas in 'ab' the check before names the "b".
    if (character.Length() == 0) LogError(kCharMissing);
    scanner_->GetChar();
    // Decoded and written anew, so Value holds the form FromChar gives for the character, not the
    // spelling in the source.
    literal->Value = FromChar(ToChar(VString(u"'") + character + VString(u"'")));
    literal->Cast = u"char";
  } else if (scanner_->IsEqual(u'"')) {
    scanner_->GetChar();
    VString text = scanner_->ScanString();
    if (scanner_->IsEqual(u'\\')) LogError(kStringEscape);
    if (scanner_->IsEOL() || scanner_->IsEOF()) LogError(kStringLineEnd);
    scanner_->GetChar();
    literal->Value = VString(u"\"") + text + VString(u"\"");
    literal->Cast = u"string";
  } else if (scanner_->IsEqual(u'<')) {
    scanner_->GetChar();
    VString value = u"<";
    int count = 0;
    for (;;) {
      VString constant = Constant();
      if (constant.Length() == 0) LogError(kPointConstant);
      if (count > 0) value += VString(u",");
      value += constant;
      // Stops after the fourth value without looking for a comma, so "<1,2,3,4,5>" fails at the
      // missing ">" below. The count is raised before the test and is right on either way out.
      if (++count == 4 || !TryChar(u',')) break;
    }
    if (count == 1 || count == 3) LogError(kPointCount.Format(VString::Int(count)));
    if (!TryChar(u'>')) LogError(kPointEnd);
    // The value is put together without the blanks of the source: "< 10, -0x1F >" becomes
    // "<10,-0x1F>". Two values make a point, four a rect.
    literal->Value = value + VString(u">");
    literal->Cast = count == 2 ? u"point" : u"rect";
  } else if (scanner_->IsEqual(u'#')) {
    scanner_->GetChar();
    VString value = u"#";
    // Takes exactly eight digits. A ninth is not read here and remains for whatever rule comes
    // next.
    for (int i = 0; i < 8; ++i) {
      if (!scanner_->IsHexDigit()) {
        // A value typed into a row ends at the ";" written after it.
        if (scanner_->IsEOL() || scanner_->IsEOF() || AtValueEnd()) LogError(kColorLineEnd);
        LogError(kColorSign.Format(VString(scanner_->PeekChar(), 1)));
      }
      value += VString(scanner_->GetChar(), 1);
    }
    literal->Value = value;
    literal->Cast = u"color";
  } else if (scanner_->IsDigit()) {
    bool zero = scanner_->IsEqual(u'0');
    // The zero is taken first to see whether an "x" follows. It does not mean octal: "010" leaves
    // the digits "10" and gives ten.
    if (zero) scanner_->GetChar();
    if (zero && (scanner_->IsEqual(u'x') || scanner_->IsEqual(u'X'))) {
      VString prefix = VString(u"0") + VString(scanner_->GetChar(), 1);
      VString digits = scanner_->ScanHexNumber();
      if (digits.Length() == 0) LogError(kHexDigits);
      literal.reset(IntegerLiteral(at, prefix + digits, digits, 16));
    } else {
      VString digits = scanner_->ScanNumber();
      // Happens after a lone zero, which is already consumed: "0" and "0.5" both get their integer
      // digit back here.
      if (digits.Length() == 0) digits = u"0";
      if (!scanner_->IsEqual(u'.')) {
        literal.reset(IntegerLiteral(at, zero ? VString(u"0") + digits : digits, digits, 10));
      } else {
        scanner_->GetChar();
        VString fraction = scanner_->ScanNumber();
        if (fraction.Length() == 0) LogError(kFraction);
        VString value = digits + VString(u".") + fraction;
        // An exponent is read only after a fraction, and its letter is always stored in lower
        // case: "1.5E-3" gives "1.5e-3". In "1e5" the literal is just the integer 1.
        if (scanner_->IsEqual(u'e') || scanner_->IsEqual(u'E')) {
          scanner_->GetChar();
          value += VString(u"e");
          if (scanner_->IsEqual(u"-+")) value += VString(scanner_->GetChar(), 1);
          VString exponent = scanner_->ScanNumber();
          if (exponent.Length() == 0) LogError(kFraction);
          value += exponent;
        }
        literal->Value = value;
        literal->Cast = u"float";
      }
    }
  } else if (scanner_->IsEqual(u'[')) {
    scanner_->GetChar();
    literal->Token = tokStyleSet;
    literal->Cast = u"styles";
    SkipSpace();
    // "[]" is a valid empty set, with null Arguments. This is checked before the loop because the
    // loop insists on a name, which also makes "[a,]" an error.
    if (scanner_->IsEqual(u']')) {
      scanner_->GetChar();
      return literal.release();
    }
    VExpression* last = nullptr;
    for (;;) {
      SkipSpace();
      VStringCursor nameAt = scanner_->GetCursor();
      VString name = Identifier();
      if (name.Length() == 0) LogError(kStyleName);
      VExpression* style = new VExpression(tokStyle, nameAt);
      style->Name = name;
      if (last)
        last->Next = style;
      else
        literal->Arguments = style;
      // Each style is linked to the literal as soon as it is made, so none is left hanging loose
      // if a later name or bracket raises an error.
      last = style;
      SkipSpace();
      if (scanner_->IsEqual(u',')) {
        scanner_->GetChar();
        continue;
      }
      if (TryChar(u']')) break;
      LogError(kStylesEnd);
    }
  } else {
    return nullptr;
  }
  return literal.release();
}

// An integer literal's value must fit 64 bits; the literal codec would wrap it.
VExpression* VParser::IntegerLiteral(const VStringCursor& cursor, const VString& written, const VString& digits,
                                     int base) {
  uint64_t value = 0;
  for (int i = 0; i < digits.Length(); ++i) {
    uint64_t digit = static_cast<uint64_t>(DigitValue(digits[i]));
    // Tests whether value * base + digit would pass the maximum, without computing it. For
    // 18446744073709551615 the last step compares 1844674407370955161 with the same limit and
    // passes; with a last digit 6 the limit is one lower and the error is raised.
    if (value > (UINT64_MAX - digit) / static_cast<uint64_t>(base)) LogError(MsgTooLarge.Format(written), cursor);
    value = value * static_cast<uint64_t>(base) + digit;
  }
  VExpression* literal = new VExpression(tokValue, cursor);
  // The text is derived from the number, so 0xFF and 255 get the same Value and the same Cast,
  // uint8.
  literal->Value = FromUInt64(value);
  literal->Cast = IntegerCast(value);
  return literal;
}

// Gives the text of one signed integer within a "< ... >" literal, or an empty string if none
// starts here. A plus sign is dropped and a hexadecimal prefix is always written "0x".
VString VParser::Constant() {
  SkipSpace();
  if (!scanner_->IsEqual(u"+-") && !scanner_->IsDigit()) return VString::Empty;
  VString sign;
  if (scanner_->IsEqual(u"+-")) {
    if (scanner_->GetChar() == u'-') sign = u"-";
    SkipSpace();
    // Once a sign has been read the caller can no longer be told that nothing was here, so a
    // missing digit is an error at once.
    if (!scanner_->IsDigit()) LogError(kSignedConstant);
  }
  if (scanner_->IsEqual(u'0')) {
    scanner_->GetChar();
    if (scanner_->IsEqual(u'x') || scanner_->IsEqual(u'X')) {
      scanner_->GetChar();
      VString digits = scanner_->ScanHexNumber();
      if (digits.Length() == 0) LogError(kHexDigits);
      return sign + VString(u"0x") + digits;
    }
  }
  VString digits = scanner_->ScanNumber();
  // A digit was certain at this point, so no further digits means that a single zero was read
  // above. Its sign is dropped: "-0" gives "0".
  if (digits.Length() == 0) return u"0";
  return sign + digits;
}

// --- Native code --------------------------------------------------------------------

VExpression* VParser::NativeCodeExp() {
  SkipSpace();
  VStringCursor at = scanner_->GetCursor();
  VScanner::VMarker start(scanner_.get(), 1);
  // The type in front of "[<" is optional. Without the bracket the marker puts the name back, and
  // PrimaryExp tries its other rules on it.
  VString type = Identifier();
  SkipSpace();
  VStringCursor open = scanner_->GetCursor();
  if (!scanner_->IsEqual(u'[') || !TryDelimiter(u"[<", 1)) return nullptr;
  start.Disable();
  ExpressionPtr native(new VExpression(tokNativeExpression, at));
  native->Cast = type;
  VExpression* last = nullptr;
  VString code;
  for (;;) {
    // Copies code up to the next character that could begin "[<" or ">]". The rest of the loop
    // decides about that one character.
    code += scanner_->ScanUntil(u"[>");
    VStringCursor embedded = scanner_->GetCursor();
    if (scanner_->IsEqual(u'[')) {
      VScanner::VMarker bracket(scanner_.get(), 1);
      if (scanner_->ScanDelimiter() == VString(u"[<")) {
        // Remembers the place right behind the "[<", for the case that no expression starts there.
        VScanner::VMarker inside(scanner_.get(), 0);
        ExpressionPtr expression(Expression());
        if (expression) {
          bracket.Disable();
          // The relational level stops before ">]", so the end sign is still unread here. The
          // error points at the "[<" that was not closed.
          if (!TryDelimiter(u">]", 1)) LogError(kEmbeddedEnd, embedded);
          if (last)
            last->Next = expression.get();
          else
            native->Arguments = expression.get();
          last = expression.release();
          // The expression is replaced in the code by a fixed mark. Marks and Arguments are in the
          // same order: "a = [< x >] + [< y >]" is kept as "a = [<>] + [<>]" with x and y as
          // arguments.
          code += VString(u"[<>]");
          continue;
        }
        // Nothing to embed: the "[<" is ordinary code.
        inside.Restore();
        // Without this the bracket marker would move the scanner back before the "[<", and the
        // loop would read it again without end.
        bracket.Disable();
        code += VString(u"[<");
        continue;
      }
    }
    if (scanner_->IsEqual(u'>')) {
      VScanner::VMarker angle(scanner_.get(), 1);
      if (scanner_->ScanDelimiter() == VString(u">]")) {
        angle.Disable();
        break;
      }
    }
    // Reported at the opening bracket, because the end of the text says nothing about which native
    // code was left open.
    if (scanner_->IsEOF()) LogError(kNativeEnd, open);
    // A "[" or ">" that starts no sign, as in "p->a[0]", has been put back by its marker and is
    // copied as one ordinary character, which also moves the loop on.
    code += VString(scanner_->GetChar(), 1);
  }
  native->Value = TrimNativeCode(code);
  return native.release();
}
