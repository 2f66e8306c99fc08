#pragma once

#include <locale.h>

// Internal to the foundation: the locale object by which wide characters are
// classified. Never the process locale, which the studio sets from the user.
locale_t ClassifyLocale();
