#pragma once

#include "controls/core/ShadeColor.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"

// One cell of a sprite sheet, composed over the opaque background colour the
// control has at that spot and scaled from 96 DPI to the given resolutions.
// At 96 DPI the surface is the cell's own size and nothing is resampled.
VDib BuildPictureCell(const VBitmap& sheet, int column, int row, int cellWidth, int cellHeight,
                      VColorRef background, int dpiX, int dpiY);
