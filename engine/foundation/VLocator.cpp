/*
 * Turns a place into text: empty by default, a path, or a path with line and column.
 */
#include "foundation/VLocator.h"

VLocator::~VLocator() = default;

VString VLocator::GetLocation() const { return VString(); }

VString VDocLocator::GetLocation() const { return path_; }

VString VFileLocator::GetLocation() const {
  VString position;
  position.PrintF(u" (%d:%d)", cursor_.GetLine() + 1, cursor_.GetColumn() + 1);
  return path_ + position;
}
