#pragma once

// The environment and build pipeline: the environment for one profile and
// mode, the class view and the profile view.
#include "build/VAutoDestructor.h"
#include "build/VBuilderModule.h"
#include "build/VClass.h"
#include "build/VEnvironment.h"
#include "build/VProfile.h"
#include "build/VVariantsTag.h"
