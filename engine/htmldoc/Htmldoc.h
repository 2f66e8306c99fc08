#pragma once

// The documentation generator: HTML pages of a project and its help file.
#include "htmldoc/VHtmlBuilder.h"
#include "htmldoc/VHtmlClass.h"
#include "htmldoc/VHtmlClassTree.h"
#include "htmldoc/VHtmlOptions.h"
#include "htmldoc/VHtmlProfiles.h"
#include "htmldoc/VHtmlUnit.h"
#include "htmldoc/VHtmlVariants.h"
#include "htmldoc/VHtmlWriter.h"
