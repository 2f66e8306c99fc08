#pragma once

#include "model/VTag.h"

class VStatement;

// A verified syntax tree kept in the resolved model, as the child "_ver" of
// a method or of an "_Init" or "_ReInit" tag. The tag owns the tree.
class VSyntaxTreeTag : public VTag {
  V_TAG_POOL(VSyntaxTreeTag);

  VSyntaxTreeTag(const VString& name, VStatement* tree) : VTag(name), tree_(tree) {}
  ~VSyntaxTreeTag() override;

  VStatement* GetTree() const { return tree_; }

  // The tree of the owner's child of that name, or null.
  static VStatement* TreeOf(const VTag* owner, const VString& name);

private:
  VStatement* tree_;
};
