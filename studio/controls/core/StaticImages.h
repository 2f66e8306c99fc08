#pragma once

#include "imaging/VBitmap.h"

// Pictures shared by every instance of a class: empty until the owning class
// loads them on first use, released when the program ends.
namespace StaticImages {
extern VBitmap ColorWheel;         // 225
extern VBitmap ColorWheelMarker;   // 226
extern VBitmap LuminanceFrame;     // 227
extern VBitmap LuminanceArrow;     // 228
extern VBitmap AlphaFrame;         // 227
extern VBitmap AlphaArrow;         // 228
extern VBitmap ColorPreviewFrame;  // 229
extern VBitmap ButtonMarks;        // 255
extern VBitmap GutterMarkers;      // 254
extern VBitmap PropertyMarkers;    // 250
extern VBitmap TemplateMarkers;    // 257
}  // namespace StaticImages

// Resource ids of the control pictures.
enum VPictureId : int {
  PictureColorWheel = 225,
  PictureColorWheelMarker = 226,
  PictureStripFrame = 227,
  PictureStripArrow = 228,
  PictureColorPreviewFrame = 229,
  PictureComboArrow = 244,
  PictureSearchBox = 247,
  PicturePropertyMarkers = 250,
  PictureCheckListMarks = 252,
  PictureSpinArrows = 253,
  PictureGutterMarkers = 254,
  PictureButtonMarks = 255,
  PictureTemplateMarkers = 257,
};
