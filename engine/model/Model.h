#pragma once

// The project model: the tree of tags, scope paths, entities and attributes.
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VConfigReader.h"
#include "model/VEntity.h"
#include "model/VNewStorage.h"
#include "model/VOrderList.h"
#include "model/VPath.h"
#include "model/VPathLocator.h"
#include "model/VReader.h"
#include "model/VSearchContext.h"
#include "model/VStorage.h"
#include "model/VTag.h"
#include "model/VTemplateFile.h"
#include "model/VWriter.h"
