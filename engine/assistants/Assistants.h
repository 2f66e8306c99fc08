#pragma once

// The assistants: the lists of values and names that the inspector and the
// code editor offer.
#include "assistants/ChoiceProviders.h"
#include "assistants/CodeTables.h"
#include "assistants/GlobalCompletion.h"
#include "assistants/ItemProviders.h"
#include "assistants/MemberProviders.h"
#include "assistants/LiteralCompletion.h"
#include "assistants/ProjectProviders.h"
#include "assistants/ScopeCompletion.h"
#include "assistants/TypeProviders.h"
#include "assistants/VClassDerivation.h"
#include "assistants/VAssistantEntries.h"
