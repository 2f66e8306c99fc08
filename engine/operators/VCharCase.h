#pragma once

// The engine's own case mapping of one UTF-16 code unit: the simple Unicode
// mappings of U+0000 to U+0530, the same in every locale. Units from U+0531 on
// map to themselves.
char16_t CharToLower(char16_t ch);
char16_t CharToUpper(char16_t ch);
