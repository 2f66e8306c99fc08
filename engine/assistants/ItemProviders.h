#pragma once

#include "assistants/VAssistantEntries.h"

// The items of the enumeration or set that the type names ("§" in front
// allowed): enumeration items by their full path, set items by bare name
// within "Type[" and "]".
V_ASSISTANT_PROVIDER(AssistantEnumItemProvider);
V_ASSISTANT_PROVIDER(AssistantSetItemProvider);
// "Resources::Bitmap" and "Resources::Font".
V_ASSISTANT_PROVIDER(AssistantResClassProvider);
// Styles, profiles, "true", "$composer" and "$prototyper"; "false" when none
// is ticked.
V_ASSISTANT_PROVIDER(AssistantVariantCondProvider);
// What a variant may derive from: the members of the kind and their variants.
V_ASSISTANT_PROVIDER(AssistantVariantOfClassProvider);
V_ASSISTANT_PROVIDER(AssistantVariantOfAutoObjectProvider);
V_ASSISTANT_PROVIDER(AssistantVariantOfConstProvider);
V_ASSISTANT_PROVIDER(AssistantVariantOfResourceProvider);
