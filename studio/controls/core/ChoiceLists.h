#pragma once

#include "foundation/VStringVector.h"

// The drop-down texts of the composer toolbar's zoom box and grid box, built
// once when the program starts.
extern const VStringVector ZoomLevelList;
extern const VStringVector GridSizeList;
