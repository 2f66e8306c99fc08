#pragma once

#include "assistants/VAssistantEntries.h"

// Providers of a closed set of words. They read nothing of the project and
// ignore their type, path and shell; Name and Code are the word.
V_ASSISTANT_PROVIDER(AssistantBoolProvider);
V_ASSISTANT_PROVIDER(AssistantBitmapDitheringProvider);
V_ASSISTANT_PROVIDER(AssistantBitmapFormatProvider);
V_ASSISTANT_PROVIDER(AssistantBitmapModeProvider);
V_ASSISTANT_PROVIDER(AssistantBitmapsModeProvider);
// The same function as AssistantBitmapsModeProvider.
V_ASSISTANT_PROVIDER(AssistantStringsModeProvider);
V_ASSISTANT_PROVIDER(AssistantFontQualityProvider);
V_ASSISTANT_PROVIDER(AssistantFontHeightModeProvider);
V_ASSISTANT_PROVIDER(AssistantScreenOrientationProvider);
// Channel orders, named from the least significant bits upward.
V_ASSISTANT_PROVIDER(AssistantColorChannelsRGBAXXXProvider);
V_ASSISTANT_PROVIDER(AssistantColorChannelsYUVAXXXXProvider);
V_ASSISTANT_PROVIDER(AssistantColorChannelsRGB555A8Provider);
V_ASSISTANT_PROVIDER(AssistantColorChannelsRGB565A8Provider);
V_ASSISTANT_PROVIDER(AssistantColorChannelsRGB565Provider);
V_ASSISTANT_PROVIDER(AssistantColorChannelsLumA44Provider);

// Sizes of the target's caches: Code is the size, Name may explain it.
V_ASSISTANT_PROVIDER(AssistantGlyphCacheSizeProvider);
V_ASSISTANT_PROVIDER(AssistantStringCacheSizeProvider);
V_ASSISTANT_PROVIDER(AssistantSurfaceCacheSizeProvider);
