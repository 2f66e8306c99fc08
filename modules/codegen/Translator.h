#pragma once

#include "Scribant.h"
#include "foundation/VStringList.h"
#include "frontend/VStatement.h"

// Node kinds that only the code generator makes: an expression that marks
// an argument as used, and the label statement behind a loop left by goto.
inline constexpr VToken tokUnusedArgument = static_cast<VToken>(111);
inline constexpr VToken tokLoopExitLabel = static_cast<VToken>(112);

// The state of the one method body being translated. Only the build thread
// translates, one method at a time, so the module keeps a single one.
struct XTranslation {
  VBuilder* Builder = nullptr;
  VEmitter* Emitter = nullptr;
  VGenerator* Generator = nullptr;
  // The class or class variant whose method is translated.
  VEntity* Entity = nullptr;
  VStatement* Tree = nullptr;
  VString Unit;
  // Every temporary the method uses, for the caller to declare; may be null.
  VStringList* MethodTemporaries = nullptr;
  // The temporaries of the top-level expression being translated.
  VStringList ExpressionTemporaries;
  // Locals whose characters some statement of the method assigns.
  VStringList IndexAssignedLocals;
  // Blank-line requests: after the leading declarations, after the
  // unused-argument lines.
  int DeclarationsBreak = 0;
  int UnusedArgumentBreak = 0;
  int Depth = 0;
};

XTranslation& Translation();

// An assignable expression taken apart so that it can be read and written
// with each of its parts evaluated once.
struct XLValue {
  VString Result;
  VString Read;
  // Stores the open placeholder "%n0", "%N0" or "%r0".
  VString Write;
  // "t = e, u = f" evaluated before the read and the write.
  VString PreAssignments;
  int ReadCost = 0;
  int WriteCost = 0;
  int ExtraCost = 0;
};

// Writes the statements of the tree; the caller writes head, braces and the
// declarations of the temporaries.
void TranslateMethodBody(VBuilder* builder, VEmitter* emitter, VGenerator* generator, VEntity* entity,
                         VStatement* tree, const VString& unit, VStringList* temporaries);
// The C text of a node. noAddress: the text is the object of a member
// access; boolContext: the value is stored or passed on; value: the node is
// the target of an assignment of that text; discarded: nobody uses the value.
VString TranslateExpression(VExpression* node, int noAddress = 0, int boolContext = 0,
                            const VString& value = VString::Empty, int discarded = 0);
VStringVector TranslateArguments(VExpression* first, int boolContext, int discarded);
void DecomposeLValue(VExpression* node, XLValue& lvalue);
// A temporary of the type that no other part of the current top-level
// expression uses.
VString NewTemporary(const VString& type);
// The size of the type on the target, rounded up to a multiple of 4.
int RoundedTypeSize(const VString& type);
// Bytes for the code metric of the member being written.
void AddMetric(int bytes);

// Spacing of operands in generated text: a blank on the left, the right or
// both sides unless the text starts or ends with a bracket.
VString SpaceLeft(const VString& text);
VString SpaceRight(const VString& text);
VString SpaceBoth(const VString& text);
// The text as a part of a template: its "%" signs doubled, so that a later
// expansion keeps them (a modulo inside an index, say).
VString TemplateText(const VString& text);
