#pragma once

#include "model/VTag.h"

class VStatement;

// The verified syntax tree of a body, kept with its member as "_ver". The
// tag owns the tree and frees it with itself.
class VSyntaxTreeTag : public VTag {
  V_TAG_POOL(VSyntaxTreeTag);

  VSyntaxTreeTag(const VString& name, VStatement* tree) : VTag(name), tree_(tree) {}
  ~VSyntaxTreeTag() override;

  VStatement* GetTree() const { return tree_; }
  // For rewrites that replace the first statement; the tag owns the new one.
  void SetTree(VStatement* tree) { tree_ = tree; }

  // The entity's tree, or null.
  static VSyntaxTreeTag* Of(const VTag* entity);

private:
  VStatement* tree_;
};
