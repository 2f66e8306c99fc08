#pragma once

#include "controls/core/ShadeColor.h"

// How a flat toolbar button looks in each state.
namespace ToolButtonLook {

// The button's state bits.
enum : int {
  Separator = 0x1,
  Checked = 0x10000,
  Pressed = 0x20000,
  Disabled = 0x40000,
  Hot = 0x2000000,
};

struct Colors {
  VColorRef fill;
  VColorRef outline;
};

// The first matching state wins: disabled, pressed, hot and checked, hot,
// checked, otherwise.
Colors ChooseColors(int state, VColorRef face);

// How many one-pixel outlines a button has at the horizontal DPI.
inline int OutlineRings(int dpiX) { return MulDiv(15, dpiX, 96) / 10; }

}  // namespace ToolButtonLook
