/*
 * Answers, for a position in the code of one class member, what the identifier there is and what
 * type the operand there has. The constructor makes a copy of the code in which comments, literals
 * and native blocks are blanks of the same length, so positions in the original stay valid, and
 * takes the member's parameters once. The two queries that need locals then have PreparePosition
 * hide closed blocks and gather locals in a copy of their own, and empty locals_ before they
 * return. Types are found by reading backwards from the position, each step moving a shared index
 * p, and an empty string means that the type is unknown.
 */
#include "shells/VCodeScope.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

// Keys are the type, a point and the member, as LookupMember builds them. These rows count only
// for a name with parentheses and no brackets, and are tried before the members of classes.
const VCodeScope::VTypeRow VCodeScope::MethodTable[14] = {
    {u"string.left", u"string"},         {u"string.right", u"string"},
    {u"string.middle", u"string"},       {u"string.insert", u"string"},
    {u"string.remove", u"string"},       {u"string.find", u"int32"},
    {u"string.find", u"int32"},          {u"styles.contains", u"bool"},
    {u"set.contains", u"bool"},          {u"string.parse_int32", u"int32"},
    {u"string.parse_uint32", u"uint32"}, {u"string.parse_float", u"float"},
    {u"string.parse_int64", u"int64"},   {u"string.parse_uint64", u"uint64"},
};

// The counterpart of MethodTable for a name with neither parentheses nor brackets. A result can be
// the type part of the next key: rect.origin gives point, and point.x then gives int32.
const VCodeScope::VTypeRow VCodeScope::PropertyTable[50] = {
    {u"char.upper", u"char"},     {u"char.lower", u"char"},     {u"string.upper", u"string"},
    {u"string.lower", u"string"}, {u"string.length", u"int32"}, {u"rect.x1", u"int32"},
    {u"rect.y1", u"int32"},       {u"rect.x2", u"int32"},       {u"rect.y2", u"int32"},
    {u"rect.w", u"int32"},        {u"rect.h", u"int32"},        {u"rect.area", u"int32"},
    {u"point.x", u"int32"},       {u"point.y", u"int32"},       {u"rect.x", u"int32"},
    {u"rect.y", u"int32"},        {u"int32.abs", u"int32"},     {u"point.area", u"int32"},
    {u"color.red", u"uint8"},     {u"color.green", u"uint8"},   {u"color.blue", u"uint8"},
    {u"color.alpha", u"uint8"},   {u"int8.uabs", u"uint8"},     {u"rect.point1", u"point"},
    {u"rect.point2", u"point"},   {u"rect.origin", u"point"},   {u"rect.size", u"point"},
    {u"rect.center", u"point"},   {u"point.abs", u"point"},     {u"rect.orect", u"rect"},
    {u"rect.abs", u"rect"},       {u"rect.isempty", u"bool"},   {u"styles.isempty", u"bool"},
    {u"set.isempty", u"bool"},    {u"float.isnan", u"bool"},    {u"float.isinf", u"bool"},
    {u"float.isinfp", u"bool"},   {u"float.isinfn", u"bool"},   {u"int8.abs", u"int8"},
    {u"int16.abs", u"int16"},     {u"int64.abs", u"int64"},     {u"int16.uabs", u"uint16"},
    {u"int32.uabs", u"uint32"},   {u"int64.uabs", u"uint64"},   {u"float.floor", u"float"},
    {u"float.ceil", u"float"},    {u"float.round", u"float"},   {u"float.trunc", u"float"},
    {u"float.fract", u"float"},   {u"point.length", u"float"},
};

// Calls to these give float, but only where the name begins the operand; behind a dot they are
// looked up as members.
const char16_t* const VCodeScope::MathFunctions[21] = {
    u"math_sin",   u"math_cos",   u"math_asin",   u"math_acos",  u"math_sqrt",  u"math_pow",  u"math_round",
    u"math_ceil",  u"math_floor", u"math_exp",    u"math_log",   u"math_log10", u"math_tan",  u"math_atan",
    u"math_atan2", u"float_nan",  u"math_length", u"float_infp", u"float_infn", u"math_trunc", u"math_fract",
};

namespace {

// Chains and nested parentheses deeper than this are not followed: the
// answer is then unknown rather than a stack overflow on hostile text.
constexpr int kMaxDepth = 200;

// Names whose parentheses belong to a statement; matched as any part of
// this text.
constexpr std::u16string_view kStatementWords =
    u"signal postsignal idlesignal throw trace tracestack attachobserver detachobserver notifyobservers";

// Each of these, called like a function, gives the type of its own name: string(x) is a string.
constexpr const char16_t* kConversions[] = {u"string", u"color", u"rect", u"point", nullptr};
// Methods whose arguments are not taken as parameters. ReInit is missing from the next list, so
// its return type is still read from the member.
constexpr const char16_t* kNoParameters[] = {u"Init", u"Done", u"ReInit", nullptr};
constexpr const char16_t* kNoResult[] = {u"Init", u"Done", nullptr};
constexpr const char16_t* kDirectives[] = {u"if", u"else", u"elseif", u"endif", nullptr};

// Gives 0 outside the text, on either side. The scans rely on it: p may run to -1 or below, or
// look one character ahead at the end, and 0 matches no blank, letter or bracket.
char16_t At(std::u16string_view text, int p) {
  return p >= 0 && p < static_cast<int>(text.size()) ? text[static_cast<size_t>(p)] : 0;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsIdentChar(char16_t c) { return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

void SkipBlanksBack(std::u16string_view text, int& p) {
  while (p >= 0 && IsBlank(At(text, p))) --p;
}

void SkipBlanks(std::u16string_view text, int& p) {
  while (p < static_cast<int>(text.size()) && IsBlank(text[static_cast<size_t>(p)])) ++p;
}

// Here p is the second colon, so a caller steps back by two to get in front of the scope sign.
bool IsScopeBack(std::u16string_view text, int p) { return At(text, p) == u':' && At(text, p - 1) == u':'; }

// Takes the half-open range from first to end; equal bounds give an empty string. The bounds are
// not checked, so they must lie within the text.
VString Slice(std::u16string_view text, int first, int end) {
  return VString(text.data() + first, text.data() + end);
}

// Blanks, then the identifier that ends there; behind a '$' it is a macro
// and counts as empty, the position staying at the run's end.
VString ReadIdentifierBackwards(std::u16string_view text, int& p) {
  // In "ab.cd" with p at 4 this gives "cd" and leaves p at 2, on the dot. Where no identifier
  // ends, the result is empty and p rests on the character that was not a blank.
  SkipBlanksBack(text, p);
  const int end = p;
  while (p >= 0 && IsIdentChar(At(text, p))) --p;
  if (At(text, p) == u'$') {
    p = end;
    return VString();
  }
  return Slice(text, p + 1, end + 1);
}

// A unit name, "::" and a name (blanks around "::"), read backwards; else empty.
VString ReadQualifiedBackwards(std::u16string_view text, int& p) {
  // p moves even when the result is empty, so callers hand in an index they can give up.
  const VString name = ReadIdentifierBackwards(text, p);
  SkipBlanksBack(text, p);
  if (name.Length() == 0 || !IsScopeBack(text, p)) return VString();
  p -= 2;
  const VString unit = ReadIdentifierBackwards(text, p);
  return unit.Length() > 0 ? unit + VPath::DoubleColon + name : VString();
}

// The identifier that begins at p, p left behind it.
VString ReadIdentifier(std::u16string_view text, int& p) {
  // A leading digit is accepted; a caller that needs a real name tests the first character itself.
  const int first = p;
  while (IsIdentChar(At(text, p))) ++p;
  return Slice(text, first, p);
}

// Overwrites instead of erasing, which keeps the length and so every later position. Line ends in
// the range become spaces too.
void Blank(std::u16string& text, int first, int end) {
  for (int i = std::max(first, 0); i < end && i < static_cast<int>(text.size()); ++i) text[static_cast<size_t>(i)] = u' ';
}

// From a closing bracket at p to just in front of its opening one; the start
// of the text ends the search.
void SkipGroupBack(std::u16string_view text, int& p, char16_t open, char16_t close) {
  // In "f(a(b))" with p at 6 the nesting goes 1, 2, 1, 0 and p ends at 0, on the f. Only the given
  // pair of brackets is counted. Without an opening bracket p ends at -2, which At still accepts.
  int nesting = 0;
  for (; p >= 0; --p) {
    const char16_t c = At(text, p);
    if (c == close) ++nesting;
    else if (c == open && --nesting == 0) break;
  }
  --p;
}

bool IsStatementEnd(char16_t c) { return c == u';' || c == u'{' || c == u'}'; }

// The first matching row wins, so rows with equal keys must agree on the type.
VString Lookup(const VCodeScope::VTypeRow* rows, size_t count, const VString& key) {
  for (size_t i = 0; i < count; ++i)
    if (key == VString(rows[i].key)) return rows[i].type;
  return VString();
}

bool IsKind(const VEntity* entity, int kind) { return entity && entity->GetEntityID() == kind; }

VString TypeOf(const VEntity* entity, const VString& attribute) {
  return VAttribute::Attribute(entity, attribute, VString::Empty).Trim();
}

}  // namespace

VCodeScope::VCodeScope(const VString& code, VStorage* storage, const VPath& scope, const VString& member)
    : storage_(storage), scope_(scope), member_(member) {
  std::u16string text(code.View());
  // This must come before the native blocks: a brace within a string or a comment would upset the
  // count of nested braces there, and later in PreparePosition.
  BlankCommentsAndLiterals(text);
  BlankNativeBlocks(text);
  // Unit by unit: a NUL in the code must not end the text early.
  text_ = VString(u' ', static_cast<int>(text.size()));
  for (int i = 0; i < text_.Length(); ++i) text_[i] = text[static_cast<size_t>(i)];
  // Parameters depend on the member alone, not on a position, so they stay for the life of the
  // object, while locals are gathered again for each query.
  CollectParameters();
}

VCodeScope::~VCodeScope() = default;

void VCodeScope::BlankCommentsAndLiterals(std::u16string& text) {
  // The outer loop takes a line at a time, since a directive counts only as the first thing on its
  // line. The inner loop handles comments and literals and stops at the line end.
  const int length = static_cast<int>(text.size());
  int p = 0;
  while (p < length) {
    // A line start: conditional directives vanish whole.
    int q = p;
    while (q < length && (text[q] == u' ' || text[q] == u'\t')) ++q;
    if (At(text, q) == u'$' && q + 1 < length && !IsBlank(text[q + 1])) {
      int r = q + 1;
      // Just the words of kDirectives clear their line. Another name behind '$' is a macro within
      // the code and stays, so that the readers can recognize it.
      if (ReadIdentifier(text, r).IsToken(kDirectives) >= 0)
        for (; q < length && text[q] != u'\n'; ++q) text[q] = u' ';
    }
    // The rest of the line; a block comment may carry the scan into later lines.
    while (p < length && text[p] != u'\n') {
      const char16_t c = text[p];
      if (c == u'/' && At(text, p + 1) == u'/') {
        for (; p < length && text[p] != u'\n'; ++p) text[p] = u' ';
      } else if (c == u'/' && At(text, p + 1) == u'*') {
        text[p] = text[p + 1] = u' ';
        for (p += 2; p < length && !(text[p] == u'*' && At(text, p + 1) == u'/'); ++p) text[p] = u' ';
        if (p < length) {
          text[p] = text[p + 1] = u' ';
          p += 2;
        }
      } else if (c == u'"' || c == u'\'') {
        // The quotes stay and only what lies between them goes. A literal without a closing quote
        // ends at the line end, so it does not swallow the lines below.
        for (++p; p < length && text[p] != c && text[p] != u'\n'; ++p) {
          // A backslash takes the next character with it, so in "a\"b" the middle quote does not
          // end the literal. A backslash at the line end takes nothing, and the line end still
          // stops the literal.
          if (text[p] == u'\\' && p + 1 < length && text[p + 1] != u'\n') text[p++] = u' ';
          text[p] = u' ';
        }
        if (p < length && text[p] == c) ++p;
      } else {
        ++p;
      }
    }
    ++p;
  }
}

// Looks for the word native only where a statement begins, with an optional list in parentheses
// before the block. The foreign code in the block could otherwise pass for declarations or leave
// braces unbalanced.
void VCodeScope::BlankNativeBlocks(std::u16string& text) {
  const int length = static_cast<int>(text.size());
  int p = 0;
  while (p < length) {
    SkipBlanks(text, p);
    int word = p;
    if (ReadIdentifier(text, word) == VString(u"native")) {
      p = word;
      SkipBlanks(text, p);
      if (At(text, p) == u'(') {
        for (int nesting = 0; p < length; ++p) {
          if (text[p] == u'(') ++nesting;
          else if (text[p] == u')' && --nesting == 0) {
            ++p;
            break;
          }
        }
        SkipBlanks(text, p);
      }
      if (At(text, p) == u'{') {
        int q = p + 1;
        for (int nesting = 1; q < length; ++q) {
          if (text[q] == u'{') ++nesting;
          else if (text[q] == u'}' && --nesting == 0) break;
        }
        // The braces themselves stay, so PreparePosition still sees a closed block. An unclosed
        // block is blanked to the end of the text.
        Blank(text, p + 1, q);
        p = q;  // its '}' ends the next statement
        continue;
      }
    }
    while (p < length && !IsStatementEnd(text[p])) ++p;
    ++p;
  }
}

// The first parameter of a name wins; a repeated one is dropped.
void VCodeScope::AddParameter(const VString& name, const VString& type) {
  if (!parameters_.Find(name)) parameters_.Add(new VSymbol(tokParameter, name, type));
}

void VCodeScope::CollectParameters() {
  if (scope_.Length() == 0 || member_.Length() == 0) return;
  VEntity* member = FindClassMember(scope_, member_);
  if (!member) return;
  const int kind = member->GetEntityID();
  if (kind == IdONSE) {
    // Dropping the first five characters of the member's name leaves the name of its property, as
    // OnSetText leaves Text. The property may come from a superclass, since FindClassMember
    // climbs. Without such a property there is no value parameter.
    VEntity* property = FindClassMember(scope_, member_.Middle(5, member_.Length()));
    if (IsKind(property, IdPROP)) AddParameter(u"value", TypeOf(property, AttrType));
  } else if (kind == IdMETH && member_.IsToken(kNoParameters) < 0) {
    for (VEntity* arg = VEntity::FindNext(member, IdARGU, nullptr); arg; arg = VEntity::FindNext(member, IdARGU, arg))
      AddParameter(arg->GetName(), TypeOf(arg, AttrType));
  } else if (kind == IdSLOT) {
    AddParameter(u"sender", u"object");
  }
}

// Further members that FindClassMember considers besides those in the storage; null means there
// are none. It is set per thread and is a plain pointer, so the list must outlive the lookups that
// use it.
thread_local const VKeptMembers* VCodeScope::kept_ = nullptr;

// Climbs from the class to its superclass, or from a variant to what it varies, and returns the
// nearest member of that name. Members flagged Inherited are passed over, so the answer is the
// unflagged one further up, whose owner the super case in ResolveStart compares with the scope.
// The visited set ends the climb if classes derive from each other in a circle.
VEntity* VCodeScope::FindClassMember(const VPath& classPath, const VString& name) const {
  if (!storage_) return nullptr;
  std::set<std::u16string> visited;
  VPath path = classPath;
  while (visited.insert(std::u16string(path.View())).second) {
    auto* entity = dynamic_cast<VEntity*>(storage_->FindTag(path));
    const bool variant = IsKind(entity, IdVCLA);
    if (!variant && !IsKind(entity, IdCLAS)) return nullptr;
    for (VEntity* child = VEntity::FindNext(entity, 0, nullptr); child; child = VEntity::FindNext(entity, 0, child))
      if (child->GetName() == name && !(child->GetMemberFlags() & VEntity::Inherited)) return child;
    // Kept members of a class come after its own children but before those of its superclass.
    if (kept_)
      for (const VKeptMember& kept : *kept_)
        if (kept.owner == path && kept.entity->GetName() == name && !(kept.entity->GetMemberFlags() & VEntity::Inherited))
          return kept.entity;
    path = TypeOf(entity, variant ? AttrVariantOf : AttrSuperClass);
  }
  return nullptr;
}

// The type of this is a class, never a variant: variants are followed until a class is reached. A
// circle of variants, or a path that names neither, gives null.
VEntity* VCodeScope::FindThisClass(const VPath& scope) const {
  if (!storage_) return nullptr;
  std::set<std::u16string> visited;
  VPath path = scope;
  while (visited.insert(std::u16string(path.View())).second) {
    auto* entity = dynamic_cast<VEntity*>(storage_->FindTag(path));
    if (IsKind(entity, IdCLAS)) return entity;
    if (!IsKind(entity, IdVCLA)) return nullptr;
    path = TypeOf(entity, AttrVariantOf);
  }
  return nullptr;
}

// Returns a copy as long as text_, in which blocks closed before the position are blank, and fills
// locals_ with the declarations still in sight. In "{var int32 a;} b" seen from b, the block
// shrinks to a single ';' and a is no local. The position must not exceed the text's length, which
// the callers ensure by clamping. Without a member the text is returned as it is, with no locals.
std::u16string VCodeScope::PreparePosition(int position) {
  std::u16string text(text_.View());
  locals_.DeleteAll();
  if (member_.Length() == 0) return text;

  // Each '}' before the position closes the block of the nearest open '{';
  // its content goes out of sight and the '}' ends a statement.
  std::vector<int> open;
  // For each '}' already handled, where its blanked range begins. The backward blanking jumps
  // there at once instead of walking over nested blocks again.
  std::vector<int> blockStart(text.size(), -1);
  int clearedFromStart = 0;
  for (int i = 0; i < position; ++i) {
    if (text[i] == u'{') {
      open.push_back(i);
    } else if (text[i] == u'}') {
      int first = 0;
      if (open.empty()) {
        // A '}' with no open '{' closes a block begun before the text, so everything in front of
        // it is hidden. Remembering the place limits the next such blanking to what is new.
        first = clearedFromStart;
        clearedFromStart = i;
      } else {
        first = open.back();
        open.pop_back();
      }
      // Blank backwards, jumping over blocks closed already.
      for (int k = i - 1; k >= first; --k) {
        if (blockStart[k] >= 0) {
          const int start = blockStart[k];
          text[k] = u' ';
          k = start;
          continue;
        }
        text[k] = u' ';
      }
      // Left as a statement end, so that CollectLocals sees a new statement behind the block.
      text[i] = u';';
      blockStart[i] = first;
    }
  }
  // Must follow the blanking, or variables of closed blocks would count as locals.
  CollectLocals(text, position);
  return text;
}

// Goes statement by statement and reads a declaration as var or array, an optional '^', a type,
// perhaps with its unit, and a name. From "var ^int32 a;" it adds a with the type "^int32". A
// declaration without a full type or a name is skipped to the next statement end.
void VCodeScope::CollectLocals(std::u16string& text, int position) {
  const int length = static_cast<int>(text.size());
  int p = 0;
  while (p < length) {
    SkipBlanks(text, p);
    int q = p;
    const VString word = ReadIdentifier(text, q);
    const bool variable = word == VString(u"var");
    if (variable || word == VString(u"array")) {
      SkipBlanks(text, q);
      VString type;
      if (At(text, q) == u'^') {
        type = u"^";
        ++q;
      }
      SkipBlanks(text, q);
      VString typeName = ReadIdentifier(text, q);
      int r = q;
      SkipBlanks(text, r);
      bool complete = typeName.Length() > 0;
      if (complete && At(text, r) == u':' && At(text, r + 1) == u':') {
        r += 2;
        SkipBlanks(text, r);
        const VString second = ReadIdentifier(text, r);
        complete = second.Length() > 0;
        typeName = typeName + VPath::DoubleColon + second;
        q = r;
      }
      SkipBlanks(text, q);
      const int nameStart = q;
      const VString name = ReadIdentifier(text, q);
      if (complete && name.Length() > 0) {
        // The declared name is blanked in the text, so ClassifyIdentifier answers ciNone when
        // asked about the declaration itself.
        Blank(text, nameStart, q);
        while (q < length && text[q] != u';') ++q;
        // A declaration whose ';' is not yet in front of the position adds nothing, so a variable
        // is unknown within its own initial value. Later statements are not visited.
        if (q >= position) return;
        // The later declaration replaces the earlier one. As closed blocks are blank by now, that
        // is the one nearest to the position.
        if (VSymbol* earlier = locals_.Find(name)) locals_.Delete(locals_.IndexOf(earlier));
        locals_.Add(new VSymbol(variable ? tokLocalVariable : tokLocalArray, name, type + typeName));
        p = q + 1;
        continue;
      }
    }
    while (p < length && !IsStatementEnd(text[p])) ++p;
    ++p;
  }
}

// Expects the position of the identifier's first character, since the name is read forward from
// there. The answer ciOther remains for a name that is found nowhere.
int VCodeScope::ClassifyIdentifier(int position) {
  position = std::clamp(position, 0, text_.Length());
  const std::u16string text = PreparePosition(position);
  int answer = ciOther;
  const char16_t c = At(text, position);
  int p = position;
  const VString name = ReadIdentifier(text, p);
  SkipBlanks(text, p);
  int back = position - 1;
  SkipBlanksBack(text, back);
  // The order decides. What surrounds the name comes first, so in "a.b" the b is ciAfterDot even
  // if a local is called b. Then a local hides a parameter, and a parameter hides a member.
  if (!IsLetter(c) && c != u'_') answer = ciNone;
  else if (At(text, position - 1) == u'$') answer = ciMacro;
  else if (At(text, p) == u':' && At(text, p + 1) == u':') answer = ciUnit;
  else if (At(text, back) == u'.') answer = ciAfterDot;
  else if (IsScopeBack(text, back)) answer = ciAfterScope;
  else if (locals_.Find(name)) answer = ciLocal;
  else if (parameters_.Find(name)) answer = ciParameter;
  else if (FindClassMember(scope_, name)) answer = ciMember;
  locals_.DeleteAll();
  return answer;
}

// The position is that of the dot, of a blank behind it, or of the operand's last character.
VString VCodeScope::GetOperandType(int position) {
  position = std::clamp(position, 0, text_.Length());
  const std::u16string text = PreparePosition(position);
  int p = position;
  SkipBlanksBack(text, p);
  if (At(text, p) == u'.') --p;
  VString type = ResolveOperand(text, p, false, 0);
  locals_.DeleteAll();
  return type;
}

// Reads one operand backwards from p and leaves p in front of what it has read, which ResolveCast
// needs to find the bracket there. For "r.size" with r a local rect, it reads size, meets the dot,
// resolves r to rect by recursion and looks up rect.size, which gives point.
VString VCodeScope::ResolveOperand(const std::u16string& text, int& p, bool allowNew, int depth) {
  if (depth > kMaxDepth) return VString();
  SkipBlanksBack(text, p);
  const int end = p;
  bool index = false;
  bool call = false;
  switch (At(text, p)) {
    case u'^': {
      --p;
      const VString type = ResolveOperand(text, p, false, depth + 1);
      // A trailing '^' follows a pointer: "^int32" becomes "int32", and a type without the '^' in
      // front gives an unknown type.
      return type[0] == u'^' ? type.Middle(1, type.Length() - 1) : VString();
    }
    case u']':
      SkipGroupBack(text, p, u'[', u']');
      index = true;
      break;
    case u')':
      SkipGroupBack(text, p, u'(', u')');
      call = true;
      break;
    default:
      break;
  }
  VString name = ReadIdentifierBackwards(text, p);
  // In "trace (a).b" the parentheses are no call of trace. Dropping the name has them read as a
  // group or a cast below.
  if (call && name.Length() > 0 && kStatementWords.find(name.View()) != std::u16string_view::npos) name = VString();
  if (name.Length() == 0) {
    if (!call) return VString();
    // Parentheses without a name in front hold an expression, so p returns to the ')' for
    // ResolveCast to read them from inside.
    p = end;
    return ResolveCast(text, p, depth + 1);
  }
  int q = p;
  SkipBlanksBack(text, q);
  if (IsScopeBack(text, q)) {
    if (call || index) return VString();
    p = q - 2;
    return ResolveQualified(text, p, name, allowNew);
  }
  if (At(text, q) == u'.') {
    p = q - 1;
    const VString type = ResolveOperand(text, p, false, depth + 1);
    return type.Length() > 0 ? LookupMember(type, name, call, index, false) : VString();
  }
  return ResolveStart(name, call, index);
}

// Gives the type of Unit::Name by the kind of entity found. An enum or a set is its own type,
// while a constant, a resource or an auto object names its type in an attribute.
VString VCodeScope::ResolveQualified(const std::u16string& text, int& p, const VString& name, bool allowNew) {
  const VString unit = ReadIdentifierBackwards(text, p);
  if (unit.Length() == 0 || !storage_) return VString();
  const VPath path = unit + VPath::DoubleColon + name;
  auto* entity = dynamic_cast<VEntity*>(storage_->FindTag(path));
  if (!entity) return VString();
  switch (entity->GetEntityID()) {
    case IdCONS:
      return TypeOf(entity, AttrConstantType);
    case IdRESO:
      return VAttribute::Attribute(entity, AttrResourceClass, VString::Empty);
    case IdAUOB:
      return VAttribute::Attribute(entity, AttrClass, VString::Empty);
    case IdENUM:
    case IdSET:
      return path;
    case IdCLAS: {
      int q = p;
      // A class is a value only behind new, and allowNew is set only for an operand in
      // parentheses. The separate index q leaves p alone when the word is something else.
      if (allowNew && ReadIdentifierBackwards(text, q) == VString(u"new")) {
        p = q;
        return path;
      }
      return VString();
    }
    default:
      return VString();
  }
}

// Resolves the leftmost name of an operand: first the fixed words, then locals, parameters and
// last the members of the scope, so a nearer name hides a farther one.
VString VCodeScope::ResolveStart(const VString& name, bool call, bool index) {
  const bool marked = call || index;
  if (name == VString(u"this")) {
    VEntity* thisClass = marked ? nullptr : FindThisClass(scope_);
    return thisClass ? thisClass->GetPath(0) : VString();
  }
  if (name == VString(u"parentthis")) return !marked && FindThisClass(scope_) ? VString(u"object") : VString();
  if (name == VString(u"super")) {
    if (!call || index) return VString();
    // The call has the type of the member further up that the current one overrides, so the search
    // is for the current member's own name.
    VEntity* member = FindClassMember(scope_, member_);
    // A member the class introduces itself has nothing to call.
    if (!member || !member->GetOwner() || member->GetOwner()->GetPath(0) == scope_) return VString();
    switch (member->GetEntityID()) {
      case IdMETH:
        return member_.IsToken(kNoResult) >= 0 ? VString() : TypeOf(member, AttrReturnType);
      case IdONGE: {
        VEntity* property = FindClassMember(scope_, member_.Middle(5, member_.Length()));
        return IsKind(property, IdPROP) ? TypeOf(property, AttrType) : VString();
      }
      case IdONSE:
      case IdSLOT:
        return u"void";
      default:
        return VString();
    }
  }
  if (VSymbol* local = locals_.Find(name)) {
    if (call) return VString();
    // An array with an index gives its element type, without one the word array. Any other local
    // with an index is unknown.
    if (local->GetToken() == tokLocalArray) return index ? local->GetType() : VString(u"array");
    return index ? VString() : local->GetType();
  }
  if (VSymbol* parameter = parameters_.Find(name)) return marked ? VString() : parameter->GetType();
  return LookupMember(scope_, name, call, index, true);
}

// With implicit set the name stands alone and belongs to the scope's class; otherwise it follows a
// dot behind a value of the given type. A mark that does not suit the member, such as brackets on
// a property, gives an unknown type.
VString VCodeScope::LookupMember(const VString& type, const VString& name, bool call, bool index, bool implicit) {
  const VString key = type + VPath::Point + name;
  VString found;
  if (call && !index) found = Lookup(MethodTable, std::size(MethodTable), key);
  if (!call && !index) found = Lookup(PropertyTable, std::size(PropertyTable), key);
  if (found.Length() > 0) return found;
  if (implicit && call && !index) {
    if (name.IsToken(kConversions) >= 0) return name;
    for (const char16_t* math : MathFunctions)
      if (name == VString(math)) return u"float";
  }
  VEntity* member = FindClassMember(type, name);
  if (!member) {
    // These two names are their own types, unless the class has a member so called. That makes
    // styles.contains(x) find its row in MethodTable and give bool.
    if (implicit && !call && !index && (name == VString(u"styles") || name == VString(u"language"))) return name;
    return VString();
  }
  const bool marked = call || index;
  switch (member->GetEntityID()) {
    case IdVARI:
    case IdPROP:
      return marked ? VString() : TypeOf(member, AttrType);
    case IdARRA:
      if (index && !call) return TypeOf(member, AttrType);
      return marked ? VString() : VString(u"array");
    case IdOBJE:
      return marked ? VString() : TypeOf(member, AttrClass);
    case IdMETH:
      // The return type is given only for a call; a method's bare name is no operand.
      if (!call || index || name.IsToken(kNoResult) >= 0) return VString();
      return TypeOf(member, AttrReturnType);
    default:
      return VString();
  }
}

// Reads "(operand)" or "((Type)operand)" from its last ')' backwards. In "((Core::View)v)" the
// operand v is read first, then the ')' in front of it shows a cast, and Core::View replaces the
// type of v. In "(a + b)" reading b stops at the plus sign instead of a '(', so the type is
// unknown.
VString VCodeScope::ResolveCast(const std::u16string& text, int& p, int depth) {
  SkipBlanksBack(text, p);
  if (At(text, p) != u')') return VString();
  --p;
  VString type = ResolveOperand(text, p, true, depth + 1);
  SkipBlanksBack(text, p);
  if (At(text, p) == u')') {
    --p;
    type = ReadIdentifierBackwards(text, p);
    SkipBlanksBack(text, p);
    if (IsScopeBack(text, p)) {
      p -= 2;
      const VString unit = ReadIdentifierBackwards(text, p);
      if (unit.Length() == 0) return VString();
      type = unit + VPath::DoubleColon + type;
    }
    SkipBlanksBack(text, p);
    if (At(text, p) == u'(') --p;
    SkipBlanksBack(text, p);
  }
  if (At(text, p) != u'(') return VString();
  --p;
  return type;
}

// Works on text_ directly, since a qualified name needs no locals. The position is that of the dot
// or of a blank behind it, and the name is not checked against the storage.
VString VCodeScope::GetScopedNameBeforeDot(int position) {
  const std::u16string_view text = text_.View();
  int p = std::clamp(position, 0, text_.Length());
  SkipBlanksBack(text, p);
  if (At(text, p) == u'.') --p;
  return ReadQualifiedBackwards(text, p);
}

// From within "Core::Style[A, B" it walks back over names, commas and blanks to the '[' and gives
// Core::Style. Another character on the way, such as a dot or a bracket, ends the search with an
// empty answer.
VString VCodeScope::GetSetLiteralType(int position) {
  const std::u16string_view text = text_.View();
  int p = std::clamp(position, 0, text_.Length());
  while (p >= 0 && (IsBlank(At(text, p)) || At(text, p) == u',' || IsIdentChar(At(text, p)))) --p;
  if (At(text, p) != u'[') return VString();
  --p;
  return ReadQualifiedBackwards(text, p);
}

// The position is that of the second colon or of a blank behind it: in "Core::" position 5 gives
// Core.
VString VCodeScope::GetUnitBeforeScope(int position) {
  const std::u16string_view text = text_.View();
  int p = std::clamp(position, 0, text_.Length());
  SkipBlanksBack(text, p);
  if (!IsScopeBack(text, p)) return VString();
  p -= 2;
  return ReadIdentifierBackwards(text, p);
}
