#pragma once

#include <string>
#include <vector>

#include "foundation/VString.h"
#include "frontend/VSymbols.h"
#include "model/VPath.h"

class VEntity;
class VStorage;

// A member kept out of the project by a command for its undo or redo (a
// removed member): the path of the class or unit it belongs to, and itself.
struct VKeptMember {
  VPath owner;
  VEntity* entity;
};
using VKeptMembers = std::vector<VKeptMember>;

// Answers questions about positions in the source text of one member without
// parsing it: what an identifier refers to, what type stands in front of a
// '.', which qualified name, set or unit precedes a position. It reads a copy
// of the text in which comments, literal contents, conditional directive
// lines and native block bodies are blanked, positions unchanged, and looks
// names up in the model through the storage (none: nothing is found).
// Nothing throws on any text. Made on the stack for one text and a few
// questions.
class VCodeScope {
public:
  // ClassifyIdentifier's answers, single bits so callers can mask.
  static constexpr int ciNone = 0;
  static constexpr int ciOther = 1;
  static constexpr int ciAfterDot = 2;
  static constexpr int ciAfterScope = 4;
  static constexpr int ciUnit = 8;
  static constexpr int ciLocal = 16;
  static constexpr int ciParameter = 32;
  static constexpr int ciMember = 64;
  static constexpr int ciMacro = 128;

  struct VTypeRow {
    const char16_t* key;
    const char16_t* type;
  };
  // Built-in methods and properties keyed "type.name", and the math functions.
  static const VTypeRow MethodTable[14];
  static const VTypeRow PropertyTable[50];
  static const char16_t* const MathFunctions[21];

  VCodeScope(const VString& code, VStorage* storage, const VPath& scope, const VString& member);
  VCodeScope(const VCodeScope&) = delete;
  VCodeScope& operator=(const VCodeScope&) = delete;
  ~VCodeScope();

  int ClassifyIdentifier(int position);
  VString GetOperandType(int position);
  VString GetScopedNameBeforeDot(int position);
  VString GetSetLiteralType(int position);
  VString GetUnitBeforeScope(int position);

  // The prepared text: as long as the code, blanked where no name can stand.
  const VString& GetText() const { return text_; }
  const VSymbols& GetParameters() const { return parameters_; }

  // While set, the members commands keep out of the project still count as
  // members of their classes: a name a removed member has is not free.
  class VKeptScope {
  public:
    explicit VKeptScope(const VKeptMembers* kept) : previous_(kept_) { kept_ = kept; }
    ~VKeptScope() { kept_ = previous_; }
    VKeptScope(const VKeptScope&) = delete;
    VKeptScope& operator=(const VKeptScope&) = delete;

  private:
    const VKeptMembers* previous_;
  };

  // The member's introducing definition in the class at the path or its
  // nearest ancestor; null when none or the chain loops.
  VEntity* FindClassMember(const VPath& classPath, const VString& name) const;
  // The class at the path, or the class a variant class varies.
  VEntity* FindThisClass(const VPath& scope) const;

private:
  static void BlankCommentsAndLiterals(std::u16string& text);
  static void BlankNativeBlocks(std::u16string& text);
  void CollectParameters();
  void AddParameter(const VString& name, const VString& type);
  // The text of a question at a position: closed blocks blanked, the locals
  // declared before it collected, the names in their declarations blanked.
  std::u16string PreparePosition(int position);
  void CollectLocals(std::u16string& text, int position);

  VString ResolveOperand(const std::u16string& text, int& p, bool allowNew, int depth);
  VString ResolveCast(const std::u16string& text, int& p, int depth);
  VString ResolveQualified(const std::u16string& text, int& p, const VString& name, bool allowNew);
  VString ResolveStart(const VString& name, bool call, bool index);
  VString LookupMember(const VString& type, const VString& name, bool call, bool index, bool implicit);

  static thread_local const VKeptMembers* kept_;

  VStorage* storage_;
  VString text_;
  VPath scope_;
  VString member_;
  VSymbols parameters_;
  VSymbols locals_;
};
