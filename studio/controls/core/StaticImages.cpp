/*
 * Holds the one definition behind each extern declaration, so code that includes the header shares
 * the same bitmaps.
 */
#include "controls/core/StaticImages.h"

namespace StaticImages {
VBitmap ColorWheel;
VBitmap ColorWheelMarker;
VBitmap LuminanceFrame;
VBitmap LuminanceArrow;
VBitmap AlphaFrame;
VBitmap AlphaArrow;
VBitmap ColorPreviewFrame;
VBitmap ButtonMarks;
VBitmap GutterMarkers;
VBitmap PropertyMarkers;
VBitmap TemplateMarkers;
}  // namespace StaticImages
