#pragma once

#include "foundation/VString.h"

// The message texts of the converter, built when the module is loaded so that
// the build thread and the GUI thread can share them.
struct BitmapTexts {
  static const VString ConversionFailure;
  static const VString MissingFileName;
  static const VString FileNotFound;
  static const VString UnexpectedExtension;
  static const VString FrameSizeSyntax;
  static const VString InvalidFrameSize;
  static const VString FrameDelaySyntax;
  static const VString InvalidFrameDelay;
  static const VString InvalidFormat;
  static const VString InvalidDithering;
  static const VString InvalidMode;
  static const VString MissingAttribute;
  static const VString ManyFrames;
  static const VString UnsupportedRGB565;
  static const VString UnsupportedIndex8;
  static const VString SmallIndex8;
  static const VString RGB565Opacity;
  static const VString MjpegFrameSize;
  static const VString UnsupportedMode;
};
