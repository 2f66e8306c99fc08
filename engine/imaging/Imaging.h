#pragma once

// Imaging, fonts and compression: bitmaps, palettes, colour reduction, the
// bit-stream compressors whose output generated code embeds, glyph fonts
// rasterised from system fonts and the studio's drawing surface.
#include "imaging/VBitmap.h"
#include "imaging/VBitmapConverter.h"
#include "imaging/VColorFormat.h"
#include "imaging/VCompressor.h"
#include "imaging/VDib.h"
#include "imaging/VFont.h"
#include "imaging/VFontConverter.h"
#include "imaging/VFontFace.h"
#include "imaging/VHuffman.h"
#include "imaging/VPalette.h"
#include "imaging/VAviParser.h"
#include "imaging/VBitmapReader.h"
#include "imaging/VMultiFrameBitmap.h"
#include "imaging/VBitmapReaderPng.h"
#include "imaging/VBitmapWriter.h"
#include "imaging/VUpdateHistory.h"
