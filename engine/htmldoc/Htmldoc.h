#pragma once

// The documentation generator: HTML pages of a project and its help file.
#include "htmldoc/VHtmlClass.h"
#include "htmldoc/VHtmlClassTree.h"
#include "htmldoc/VHtmlOptions.h"
#include "htmldoc/VHtmlWriter.h"
