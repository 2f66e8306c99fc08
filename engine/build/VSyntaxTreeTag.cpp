#include "build/VSyntaxTreeTag.h"

#include "frontend/VStatement.h"

V_TAG_POOL_DEFINE(VSyntaxTreeTag)

VSyntaxTreeTag::~VSyntaxTreeTag() {
  delete tree_;
  tree_ = nullptr;
}

VStatement* VSyntaxTreeTag::TreeOf(const VTag* owner, const VString& name) {
  auto* tag = owner ? dynamic_cast<VSyntaxTreeTag*>(owner->Find(name)) : nullptr;
  return tag ? tag->GetTree() : nullptr;
}
