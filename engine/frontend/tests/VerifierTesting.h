#pragma once

#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "FrontendTesting.h"
#include "VerifierContext.h"
#include "frontend/VVerifier.h"
#include "operators/VOperator.h"

// One body through the parser and the verifier, with the log of both.
struct Verified {
  std::unique_ptr<VStatement> tree;
  VLogSink log;
  int compliance = 99;

  // Messages of one kind in order: errors, warnings or fatal errors.
  std::vector<std::string> Messages(const VString& logClass) const {
    std::vector<std::string> texts;
    for (int i = 0; i < log.GetCount(0); ++i)
      if (log.At(i, 0)->GetLogClass() == logClass) texts.push_back(log.At(i, 0)->GetMsg().ToUtf8());
    return texts;
  }
  std::vector<std::string> Errors() const { return Messages(VLogError::logClass); }
  std::vector<std::string> Warnings() const { return Messages(VLogWarning::logClass); }
  std::string FirstError() const { return Errors().empty() ? std::string("(none)") : Errors()[0]; }
  // The position and locator path of the log's item i.
  VStringCursor Where(int i) const {
    auto* locator = dynamic_cast<VCursorLocator*>(log.At(i, 0)->GetLocator());
    return locator ? locator->GetCursor() : VStringCursor(-1, -1, -1);
  }
  VPath PathOf(int i) const {
    auto* locator = dynamic_cast<VPathLocator*>(log.At(i, 0)->GetLocator());
    return locator ? locator->GetPath() : VPath(u"(none)");
  }
  // The first expression of the first statement that is not a NOP.
  VExpression* First() const {
    for (VStatement* s = tree.get(); s; s = s->Next) {
      if (s->Token == tokNOP) continue;
      if (s->Token == tokDeclareVariable) return s->Declaration ? s->Declaration->Arguments : nullptr;
      return s->Expression;
    }
    return nullptr;
  }
  // The kinds of the top-level statements in order.
  std::vector<VToken> Kinds() const {
    std::vector<VToken> kinds;
    for (const VStatement* s = tree.get(); s; s = s->Next) kinds.push_back(s->Token);
    return kinds;
  }
  // The main expression of the last statement.
  VExpression* Last() const {
    VStatement* last = tree ? tree->FindLast() : nullptr;
    return last ? last->Expression : nullptr;
  }
};

// The verifier's own operations, opened for the tests that call them directly.
class VerifierProbe : public VVerifier {
 public:
  using VVerifier::FindOperator;
  using VVerifier::GetCommonIntegerType;
  using VVerifier::Promote;
  using VVerifier::VVerifier;
};

struct VerifierTest : ::testing::Test {
  VerifierContext context;
  VOperators operators;
  VPath member{u"Core::View.Run"};
  VPath owner{u"Core::View"};
  int inDestructor = 0;

  VerifierTest() {
    LoadInstantOperators(&operators);
    FillModel(context);
  }

  std::unique_ptr<Verified> Verify(const VString& text, int useLog = 1, int autoCoded = 0) {
    auto result = std::make_unique<Verified>();
    VMemoryStream stream;
    stream.WriteString(text);
    stream.SetPosition(0);
    VParser parser(&result->log);
    std::unique_ptr<VStatement> parsed(parser.Pass(&stream, member, autoCoded));
    EXPECT_NE(parsed, nullptr) << text.ToUtf8();
    if (!parsed) return result;
    VVerifier verifier(&context, &operators, useLog ? &result->log : nullptr);
    result->tree.reset(verifier.Pass(parsed.get(), member, owner, inDestructor, result->compliance));
    return result;
  }
  // The text fails with exactly this one error and no tree.
  void ExpectError(const VString& text, const VString& message) {
    auto v = Verify(text);
    EXPECT_EQ(v->tree, nullptr) << text.ToUtf8();
    EXPECT_EQ(v->Errors(), std::vector<std::string>{message.ToUtf8()}) << text.ToUtf8();
  }
  // The text verifies; returns the result.
  std::unique_ptr<Verified> ExpectTree(const VString& text) {
    auto v = Verify(text);
    EXPECT_NE(v->tree, nullptr) << text.ToUtf8() << " : " << v->FirstError();
    return v;
  }
};
