#pragma once

#include <cstddef>
#include <string_view>

// The literal and link forms the code editor colours beyond its language
// configuration, tried in this order where a token starts.
enum class VLiteralForm { None, ColorLiteral, PointLiteral, RectLiteral, DescriptionLink };

struct VLiteralMatch {
  VLiteralForm form = VLiteralForm::None;
  size_t length = 0;
};

// The form that starts at the beginning of rest (the rest of a line).
VLiteralMatch MatchLiteralForm(std::u16string_view rest);

// The colour class name of a form ("Color Literal", ...); empty for None.
const char16_t* LiteralFormClass(VLiteralForm form);
