#pragma once

// The shells: the model side of the studio's panels, their commands and the
// courier that carries members between editors.
#include "shells/VCmd.h"
#include "shells/VCore.h"
#include "shells/VCourier.h"
#include "shells/VShell.h"
#include "shells/VTemplatesShell.h"
