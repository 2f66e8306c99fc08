/*
 * Turns a tag's path, for text positions with line and column, into the location text of a log
 * message. Each locator keeps its own copy of the path.
 */
#include "model/VPathLocator.h"

#include "model/AttrNames.h"

VPathLocator* VPathLocator::New(const VPath& path) { return new VPathLocator(path); }

VString VPathLocator::GetLocation() const { return path_; }

VCursorLocator* VCursorLocator::New(const VPath& path, const VStringCursor& cursor) {
  return new VCursorLocator(path, cursor);
}

VString VCursorLocator::GetLocation() const {
  VPath path = GetPath();
  const VString last = path.GetLastScope();
  if (last == AttrDefault || last == AttrLogic) path.Descend();
  VString position;
  position.PrintF(u" (%d:%d)", cursor_.GetLine() + 1, cursor_.GetColumn() + 1);
  return path + position;
}
