#pragma once

#include <deque>
#include <memory>

#include "BuildTesting.h"
#include "frontend/Frontend.h"

// The sample project "Variants": profiles Win32 and Linux, the languages
// Default and German, the styles Small, Large, Dark and Debug, and members
// of every kind with variants.
struct VariantsProject {
  VLogSink sink;
  VStorage storage{&sink};

  VariantsProject() {
    EXPECT_EQ(storage.Load(FixtureFile("projects/Variants/Variants.kvp")), 1);
    sink.Clear(0);
  }
  VEntity* Entity(const VString& path) const { return dynamic_cast<VEntity*>(storage.FindTag(VPath(path))); }
  VTag* Unit(const VString& name) const { return storage.FindTag(VPath(name)); }
};

// An environment whose translations of initialisation code come from a
// queue of prepared trees; each request is recorded as "path | scope | text".
class VariantEnvironment : public TestEnvironment {
public:
  using TestEnvironment::TestEnvironment;
  using VEnvironment::EvalVariant;
  using VEnvironment::ExtractReInit;
  using VEnvironment::LoadAutoObjectVariants;
  using VEnvironment::LoadClassVariants;
  using VEnvironment::LoadConstVariants;
  using VEnvironment::LoadResourceVariants;
  using VEnvironment::SyntheseAutoObjectInit;
  using VEnvironment::SyntheseConstructor;

  std::vector<std::string> requests;
  std::deque<std::unique_ptr<VStatement>> trees;

  // A copy of the project's constant in the own tree, with its variants, as
  // the constant loader leaves it before the elimination.
  VEntity* AddConstant(VStorage& storage, const VString& path) {
    auto* stored = dynamic_cast<VEntity*>(storage.FindTag(VPath(path)));
    VTag* unit = FindTag(VPath(path).GetMainScope());
    if (!stored || !unit) return nullptr;
    auto* copy = static_cast<VEntity*>(stored->CloneTree());
    unit->Add(copy, nullptr);
    LoadConstVariants(copy, VPath(path));
    return copy;
  }

protected:
  VStatement* TranslateInitCode(const VString& text, const VPath& path, const VPath& scope) override {
    requests.push_back(path.ToUtf8() + " | " + scope.ToUtf8() + " | " + text.ToUtf8());
    if (trees.empty()) return nullptr;
    VStatement* tree = trees.front().release();
    trees.pop_front();
    return tree;
  }
};

// Verified trees as the translation of initialisation code gives them.
namespace trees {

// A value: "Unit::Name" for a constant, "@Unit::Name" for a resource, else a literal.
inline VExpression* Value(const VString& text) {
  const int resource = text[0] == u'@';
  const VString path = resource ? text.Right(text.Length() - 1) : text;
  const int scope = path.Find(u':');
  if (scope < 0) {
    auto* literal = new VExpression(tokValue, VStringCursor());
    literal->Value = text;
    return literal;
  }
  auto* node = new VExpression(resource ? tokResource : tokConstant, VStringCursor());
  node->Scope = new VExpression(tokUnit, VStringCursor());
  node->Scope->Name = path.Left(scope);
  node->Name = path.Right(path.Length() - scope - 2);
  return node;
}

// One initialisation of the target (a property unless pure is set) with the value.
inline VStatement* Init(const VString& target, VExpression* value, char16_t marker = 0, VToken kind = tokProperty) {
  auto* statement = new VStatement(tokInit, VStringCursor());
  statement->Expression = new VExpression(kind, VStringCursor());
  statement->Expression->Name = target;
  statement->Expression->Next = value;
  statement->InitOperator = marker;
  return statement;
}

// The engine-written head followed by the statements, in order.
inline std::unique_ptr<VStatement> Body(std::initializer_list<VStatement*> statements) {
  auto head = std::make_unique<VStatement>(tokAutoCoded, VStringCursor());
  VStatement* last = head.get();
  for (VStatement* statement : statements) {
    last->Next = statement;
    last = statement;
  }
  return head;
}

// "token target" for each statement of a chain.
inline std::vector<std::string> Describe(const VStatement* first) {
  std::vector<std::string> lines;
  for (const VStatement* s = first; s; s = s->Next)
    lines.push_back(std::to_string(s->Token) + (s->Expression ? " " + std::to_string(s->Expression->Token) + " " +
                                                                    s->Expression->Name.ToUtf8()
                                                              : std::string()));
  return lines;
}

}  // namespace trees
