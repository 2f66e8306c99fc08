#pragma once

#include <QFont>

#include "controls/DrawingHelpers.h"

// The emphasis face at semibold weight, so that the emphasis shows also
// where the face itself is missing and a regular one stands in.
inline QFont CreateEmphasisFont() {
  QFont font = CreateControlFont(FaceEmphasis);
  font.setWeight(QFont::DemiBold);
  return font;
}
