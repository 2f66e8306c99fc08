#pragma once

// Imaging, fonts and compression: bitmaps, palettes, colour reduction and the
// bit-stream compressors whose output generated code embeds.
#include "imaging/VBitmap.h"
#include "imaging/VBitmapClutConverter.h"
#include "imaging/VBitmapConverter.h"
#include "imaging/VClutConverter.h"
#include "imaging/VClutFile.h"
#include "imaging/VClutThread.h"
#include "imaging/VColorStatistic.h"
#include "imaging/VColorFormat.h"
#include "imaging/VCompressor.h"
#include "imaging/VHuffman.h"
#include "imaging/VPalette.h"
