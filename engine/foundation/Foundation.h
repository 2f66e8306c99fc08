#pragma once

// The foundation classes of the engine.
#include "foundation/VAllocator.h"
#include "foundation/VAtoms.h"
#include "foundation/VDate.h"
#include "foundation/VException.h"
#include "foundation/VFiber.h"
#include "foundation/VGeometry.h"
#include "foundation/VHandler.h"
#include "foundation/VIndexVector.h"
#include "foundation/VIntegerSet.h"
#include "foundation/VList.h"
#include "foundation/VMutex.h"
#include "foundation/VNode.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "foundation/VStringVector.h"
