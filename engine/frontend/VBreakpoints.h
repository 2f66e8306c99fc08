#pragma once

#include "foundation/VList.h"
#include "foundation/VString.h"
#include "model/VPath.h"

class VStatement;
class VStorage;

// A breakpoint on a 0-based line of the body of the method at path; the path
// is empty for breakpoints collected from a tree.
class VBreakpoint : public VItem {
public:
  VBreakpoint(int line, const VPath& path) : path_(path), line_(line) {}

  int GetLine() const { return line_; }
  const VPath& GetPath() const { return path_; }

private:
  VPath path_;
  int line_;
};

// Breakpoints sorted by path, then line, each at most once. They travel in a
// body text as a marker character at the start of the line and in a verified
// tree as the flag of the first statement at or after the line.
class VBreakpoints : public VList {
public:
  static constexpr char16_t Marker = 6;

  VBreakpoints() : VList(0) {}
  ~VBreakpoints() override;

  // -1, and nothing added, when that breakpoint is listed.
  int Add(int line, const VPath& path);
  // Takes the breakpoint in every case; one already listed is deleted (-1).
  int Add(VBreakpoint* breakpoint);
  VBreakpoint* At(int index) const { return static_cast<VBreakpoint*>(VList::At(index)); }
  // The first (lowest) breakpoint of the path, or -1.
  int IndexOf(const VPath& path) const;
  int IndexOf(int line, const VPath& path) const;
  using VList::IndexOf;

  // Takes the markers out of a body text into the list; the text without them.
  VString Extract(const VString& text, const VPath& path);
  // The text with a marker at the start of each listed line of the path.
  VString Inject(const VString& text, const VPath& path);

  // Moves the flags of a verified tree into the list (lines, empty paths).
  void Extract(VStatement* tree);
  // Flags the first statement at or after each listed line; a line past
  // every statement flags the last statement of the top-level chain.
  void Inject(VStatement* tree);

  // The same over every method, slot, OnGet and OnSet body of the project's
  // classes and class variants. Neither undoable nor a modification.
  void Extract(VStorage* storage);
  void Inject(VStorage* storage);

protected:
  int Compare(const VItem* a, const VItem* b) const override;
  // Clears the first flag found and returns that statement's line, else -1.
  int GetBreakpoint(VStatement* statement);
  // 1 when a statement at or after the line was flagged.
  int SetBreakpoint(VStatement* statement, int line);

private:
  template <class Convert>
  void ForEachBody(VStorage* storage, Convert convert);
};
