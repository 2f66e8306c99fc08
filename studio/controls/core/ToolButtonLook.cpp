/*
 * Derives a button's fill and outline from the face colour by fixed shade steps.
 */
#include "controls/core/ToolButtonLook.h"

namespace ToolButtonLook {

Colors ChooseColors(int state, VColorRef face) {
  if (state & Disabled) return {face, face};
  if (state & Pressed) return {ShadeColor(face, -32), ShadeColor(face, -64)};
  // Must precede the single-bit tests, or a hot checked button would lose its darker outline.
  if ((state & Hot) && (state & Checked)) return {ShadeColor(face, -16), ShadeColor(face, -48)};
  if (state & Hot) return {ShadeColor(face, -16), ShadeColor(face, -16)};
  if (state & Checked) return {face, ShadeColor(face, -48)};
  return {face, face};
}

}  // namespace ToolButtonLook
