#pragma once

#include "Translator.h"

// Statement translators: each writes the C text of one statement of a
// verified, rewritten tree to the translation's generator.
void TranslateStatement(VStatement* statement);
// The body of a loop or an if branch; a block lines up with its owner,
// anything else is indented.
void TranslateNestedBody(VStatement* chain, int indent);
void TranslateCompoundStatement(VStatement* statement);
void TranslateEmptyStatement(VStatement* statement);
void TranslateExpressionStatement(VStatement* statement);
void TranslateVariableDeclaration(VStatement* statement);
void TranslateArrayDeclaration(VStatement* statement);
void TranslateIf(VStatement* statement);
void TranslateFor(VStatement* statement);
void TranslateDoWhile(VStatement* statement);
void TranslateBreak(VStatement* statement);
void TranslateContinue(VStatement* statement);
void TranslateFallThrough(VStatement* statement);
void TranslateLoopExitLabel(VStatement* statement);
void TranslateInitStatement(VStatement* statement);
void TranslateThrow(VStatement* statement);
void TranslateWhile(VStatement* statement);
void TranslateSwitch(VStatement* statement);
void TranslateReturn(VStatement* statement);
void TranslateTrace(VStatement* statement);
void TranslateSignal(VStatement* statement);
void TranslatePostSignal(VStatement* statement);
void TranslateIdleSignal(VStatement* statement);
void TranslateAttachObserver(VStatement* statement);
void TranslateDetachObserver(VStatement* statement);
void TranslateNotifyObservers(VStatement* statement);
// Copied as written; braces where it is more than one simple statement.
void TranslateNativeStatement(VStatement* statement);
