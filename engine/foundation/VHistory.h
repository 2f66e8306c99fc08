#pragma once

#include "foundation/VNode.h"

// A most-recently-used list of texts that can be rotated through (the order in
// which views were activated). The entries are named child nodes, the oldest
// first and the newest last; the history owns them.
class VHistory : public VNamedNode {
public:
  V_EXCEPTION_BEGIN(VEmptyHistory)
  static const VString Msg1;
  VEmptyHistory() : VException(Msg1) {}
  V_EXCEPTION_END;

  VHistory() = default;
  VHistory(const VHistory&) = delete;
  VHistory& operator=(const VHistory&) = delete;
  ~VHistory() override { DeleteAll(); }

  // Makes text the newest entry, moving an existing one.
  void Add(const VString& text);
  // A missing text throws VNamedNode::VInvalidName.
  void Delete(const VString& text);
  // Renames the entry oldText in place.
  void Update(const VString& newText, const VString& oldText);

  // Steps forward: the oldest entry becomes the newest and is returned.
  VString GetNext();
  // Steps back: the newest entry becomes the oldest; returns the new newest.
  VString GetPrev();
  // Peek(0) is the newest entry, Peek(1) the oldest, Peek(2) the second oldest.
  VString Peek(int n) const;

private:
  void CheckNotEmpty() const;
};
