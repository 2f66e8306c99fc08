/*
 * Frees the tree together with its tag, and finds an entity's tree tag by name and type.
 */
#include "build/VSyntaxTreeTag.h"

#include "frontend/VStatement.h"
#include "model/AttrNames.h"

V_TAG_POOL_DEFINE(VSyntaxTreeTag)

VSyntaxTreeTag::~VSyntaxTreeTag() {
  delete tree_;
  tree_ = nullptr;
}

VSyntaxTreeTag* VSyntaxTreeTag::Of(const VTag* entity) {
  return entity ? dynamic_cast<VSyntaxTreeTag*>(entity->Find(AttrVerified)) : nullptr;
}
