#pragma once

#include "assistants/GlobalCompletion.h"

// Completion inside the literals of the code, on the raw text. Positions are
// indexes into the text; every scan stops at its end, and a position outside
// it counts as the end.

// Attributed-string codes behind a "{" inside a string literal; null in code,
// comments, character literals and behind an odd run of backslashes.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantAttrStringProvider);
// Escape sequences behind a "\" inside a string or character literal; null
// when the "\" completes an escaped backslash.
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantEscSeqProvider);
// Percent sequences behind a "%" inside a string literal; null when the "%"
// completes "%%".
V_SCOPE_ASSISTANT_PROVIDER(ScopeAssistantPercentSeqProvider);

// Behind the run of "//" and "/*" comments that begins at the position.
int SkipComments(const VString& text, int position);
// Behind the string (character) literal that begins at the position: behind
// its closing quote or its line feed, or the end of the text; the position
// itself when no quote stands there.
int SkipStringLiteral(const VString& text, int position);
int SkipCharLiteral(const VString& text, int position);
// Whether the position lies behind the opening quote of a string (character)
// literal, up to and including its closing quote.
bool IsInsideStringLiteral(const VString& text, int position);
bool IsInsideCharLiteral(const VString& text, int position);
