#pragma once

// The environment and build pipeline: what a build needs to write its files.
#include "build/BuildTexts.h"
#include "build/EnvFlags.h"
#include "build/VBuildReport.h"
#include "build/VCodeMetrics.h"
#include "build/VEmitter.h"
#include "build/VEnvironmentIfc.h"
#include "build/VPreprocessorContext.h"
#include "build/VTemplateParser.h"
// The environment and build pipeline: the environment for one profile and
// mode, the class view and the profile view.
#include "build/VAutoDestructor.h"
#include "build/VBuilder.h"
#include "build/VBuilderMgr.h"
#include "build/VBuilderModule.h"
#include "build/VClass.h"
#include "build/VEnvironment.h"
#include "build/VProfile.h"
#include "build/VUnit.h"
#include "build/VSyntaxTreeTag.h"
#include "build/VVariantsTag.h"
#include "build/VVerifierContext.h"
