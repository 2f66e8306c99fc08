#pragma once

// The interpreter of verified trees and the prototyper around it.
#include "prototyper/VCallFrame.h"
#include "prototyper/VIntrinsic.h"
#include "prototyper/VIntrinsicsModule.h"
#include "prototyper/VMachine.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VMachineFiber.h"
#include "prototyper/VMachineProxies.h"
#include "prototyper/VStatisticList.h"
#include "prototyper/VObject.h"
#include "prototyper/VObservers.h"
#include "prototyper/VPendingSignals.h"
#include "prototyper/VPrototyper.h"
#include "prototyper/VStopThread.h"
#include "prototyper/VCoreTimer.h"
#include "prototyper/VResources.h"
#include "prototyper/VTulanProfiler.h"
