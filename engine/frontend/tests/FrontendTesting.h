#pragma once

#include <gtest/gtest.h>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"
#include "model/VPathLocator.h"

#include <memory>

// The text a tree prints through DebugPrint.
template <typename Node>
VString Printed(const Node* node) {
  VMemoryStream stream;
  {
    VGenerator out(&stream, 0);
    node->DebugPrint(&out);
  }
  auto* units = static_cast<const char16_t*>(static_cast<const void*>(stream.GetMemory()));
  return VString(units, units + stream.GetSize() / 2);
}

inline VExpression* Node(VToken token, int line, int column, const VString& name = VString::Empty) {
  VExpression* e = new VExpression(token, VStringCursor(line, column, -1));
  e->Name = name;
  return e;
}

// Nodes in use in both pools.
inline int NodesInUse() {
  return VExpression::Allocator().GetUsedBlocks() + VStatement::Allocator().GetUsedBlocks();
}

// A compact picture of an expression: the token without "tok", the Name and
// Value, the Scope in braces, the Arguments in parentheses, the Type in angle
// brackets.
inline VString Sketch(const VExpression* e) {
  VString s = GetTokenName(e->Token);
  if (s.StartsWith(u"tok")) s = s.Middle(3, s.Length() - 3);
  if (e->Name.Length() > 0) s += VString(u" ") + e->Name;
  if (e->Value.Length() > 0) s += VString(u" ") + e->Value;
  if (e->Scope) s += VString(u"{") + Sketch(e->Scope) + VString(u"}");
  if (e->Arguments) {
    s += VString(u"(");
    for (const VExpression* a = e->Arguments; a; a = a->Next)
      s += Sketch(a) + VString(a->Next ? u", " : u"");
    s += VString(u")");
  }
  if (e->Type) s += VString(u"<") + Sketch(e->Type) + VString(u">");
  return s;
}

// One pass over a text with its log.
struct Parsed {
  std::unique_ptr<VStatement> tree;
  VLogSink log;

  int Count() const { return log.GetCount(0); }
  VLogItem* Item(int i) const { return log.At(i, 0); }
  // The single error's message, line and column (0-based) and the path of its locator.
  VString Error() const { return Count() > 0 ? Item(Count() - 1)->GetMsg() : VString(u"(no message)"); }
  VStringCursor Where() const {
    auto* locator = Count() > 0 ? dynamic_cast<VCursorLocator*>(Item(Count() - 1)->GetLocator()) : nullptr;
    return locator ? locator->GetCursor() : VStringCursor(-1, -1, -1);
  }
  VPath ErrorPath() const {
    auto* locator = Count() > 0 ? dynamic_cast<VPathLocator*>(Item(Count() - 1)->GetLocator()) : nullptr;
    return locator ? locator->GetPath() : VPath(u"(none)");
  }
  // The main expression of the first statement.
  VExpression* First() const { return tree ? tree->Expression : nullptr; }
};

inline std::unique_ptr<Parsed> Parse(const VString& text, int autoCoded = 0,
                                     const VPath& path = VPath(u"Core::View.Draw")) {
  auto result = std::make_unique<Parsed>();
  VMemoryStream stream;
  stream.WriteString(text);
  stream.SetPosition(0);
  VParser parser(&result->log);
  result->tree.reset(parser.Pass(&stream, path, autoCoded));
  return result;
}

// The pass ends with exactly this error at the 0-based line and column of a
// body of Core::View.Draw.
inline void ExpectError(const VString& text, const VString& message, int line, int column) {
  auto p = Parse(text);
  EXPECT_FALSE(p->tree) << text.ToUtf8();
  ASSERT_EQ(p->Count(), 1) << text.ToUtf8();
  EXPECT_EQ(p->Item(0)->GetLogClass(), VLogError::logClass);
  EXPECT_EQ(p->Error(), message) << text.ToUtf8();
  EXPECT_EQ(p->Where().GetLine(), line) << text.ToUtf8();
  EXPECT_EQ(p->Where().GetColumn(), column) << text.ToUtf8();
  EXPECT_EQ(p->ErrorPath(), VPath(u"Core::View.Draw")) << text.ToUtf8();
}
