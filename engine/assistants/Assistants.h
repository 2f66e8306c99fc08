#pragma once

// The assistants: the lists of values and names that the inspector and the
// code editor offer.
#include "assistants/ChoiceProviders.h"
#include "assistants/VAssistantEntries.h"
