#pragma once

// The environment and build pipeline: what a build needs to write its files.
#include "build/VBuildReport.h"
#include "build/VCodeMetrics.h"
#include "build/VEmitter.h"
#include "build/VEnvironmentIfc.h"
#include "build/VPreprocessorContext.h"
#include "build/VTemplateParser.h"
