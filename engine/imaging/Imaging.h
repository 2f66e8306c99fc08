#pragma once

// Imaging, fonts and compression: bitmaps, palettes, colour reduction and the
// bit-stream compressors whose output generated code embeds.
#include "imaging/VBitmap.h"
#include "imaging/VBitmapConverter.h"
#include "imaging/VColorFormat.h"
#include "imaging/VCompressor.h"
#include "imaging/VHuffman.h"
#include "imaging/VPalette.h"
#include "imaging/VAviParser.h"
#include "imaging/VBitmapReader.h"
#include "imaging/VMultiFrameBitmap.h"
#include "imaging/VBitmapReaderPng.h"
#include "imaging/VBitmapWriter.h"
