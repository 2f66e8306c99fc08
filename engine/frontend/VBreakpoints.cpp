/*
 * Moves breakpoints between a sorted list and the two forms they take in code: marker characters
 * in body texts and flags in syntax trees. Extract takes the breakpoints out of a text or tree
 * into the list; Inject puts the listed ones in and leaves the list as it was. The storage
 * overloads run the text overloads over the bodies of a project through ForEachBody. In a text, a
 * line number is the count of newlines before it, and markers add none, so the numbers hold for
 * marked and unmarked text alike.
 */
#include "frontend/VBreakpoints.h"

#include <climits>
#include <string>
#include <vector>

#include "frontend/VStatement.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

namespace {

// Offset of the start of line in text; past the last line, the start of the
// last line.
size_t LineStart(const std::u16string& text, int line) {
  size_t offset = 0;
  for (int i = 0; i < line && offset < text.size(); ++i) {
    const size_t end = text.find(u'\n', offset);
    offset = end == std::u16string::npos ? text.size() : end + 1;
  }
  if (offset < text.size()) return offset;
  const size_t last = text.rfind(u'\n');
  return last == std::u16string::npos ? 0 : last + 1;
}

// The first statement that satisfies the test, searching each statement,
// then its True, False and Cases subtrees, then the rest of its chain. With
// a stack of its own: chains and nesting may be long.
template <class Test>
VStatement* FindFirst(VStatement* tree, Test test) {
  std::vector<VStatement*> pending;
  if (tree) pending.push_back(tree);
  while (!pending.empty()) {
    VStatement* statement = pending.back();
    pending.pop_back();
    if (test(statement)) return statement;
    // Pushed in reverse of the search order, because the stack hands back the last one pushed
    // first.
    for (VStatement* next : {statement->Next, statement->Cases, statement->False, statement->True})
      if (next) pending.push_back(next);
  }
  return nullptr;
}

}  // namespace

VBreakpoints::~VBreakpoints() { DeleteAll(); }

int VBreakpoints::Compare(const VItem* a, const VItem* b) const {
  const auto* x = static_cast<const VBreakpoint*>(a);
  const auto* y = static_cast<const VBreakpoint*>(b);
  // The path decides before the line, which keeps the breakpoints of one path side by side; the
  // loop in Inject stops at the first other path.
  if (const int byPath = x->GetPath().Compare(y->GetPath())) return byPath;
  return x->GetLine() < y->GetLine() ? 1 : x->GetLine() > y->GetLine() ? -1 : 0;
}

int VBreakpoints::Add(int line, const VPath& path) {
  if (IndexOf(line, path) >= 0) return -1;
  return VList::Add(new VBreakpoint(line, path));
}

int VBreakpoints::Add(VBreakpoint* breakpoint) {
  if (IndexOf(breakpoint->GetLine(), breakpoint->GetPath()) >= 0) {
    // The caller has given the object away, so it must not use its pointer after a -1.
    delete breakpoint;
    return -1;
  }
  return VList::Add(breakpoint);
}

int VBreakpoints::IndexOf(const VPath& path) const {
  const VBreakpoint probe(INT_MIN, path);
  int index = 0;
  // Find's answer is not used, as no breakpoint is expected at INT_MIN. What counts is the index
  // it leaves: the path test there tells a hit from a neighbour or the end of the list.
  Find(&probe, &index);
  return index < GetCount() && At(index)->GetPath() == path ? index : -1;
}

int VBreakpoints::IndexOf(int line, const VPath& path) const {
  const VBreakpoint probe(line, path);
  int index = 0;
  return Find(&probe, &index) ? index : -1;
}

VString VBreakpoints::Extract(const VString& text, const VPath& path) {
  if (text.Find(Marker) < 0) return text;
  std::u16string clean;
  clean.reserve(text.Length());
  int line = 0;
  for (char16_t c : text.View()) {
    if (c == Marker) {
      Add(line, path);
      continue;
    }
    if (c == u'\n') ++line;
    clean += c;
  }
  return VString(clean.data(), clean.data() + clean.size());
}

VString VBreakpoints::Inject(const VString& text, const VPath& path) {
  int index = IndexOf(path);
  if (index < 0) return text;
  std::u16string marked(text.View());
  for (; index < GetCount() && At(index)->GetPath() == path; ++index) {
    // Searched afresh each time, because the markers put in before shift the offsets.
    const size_t offset = LineStart(marked, At(index)->GetLine());
    // A marker at or after the line already stands for it; the ones put
    // in for earlier lines lie before it.
    if (marked.find(Marker, offset) == std::u16string::npos) marked.insert(offset, 1, Marker);
  }
  return VString(marked.data(), marked.data() + marked.size());
}

int VBreakpoints::GetBreakpoint(VStatement* statement) {
  VStatement* flagged = FindFirst(statement, [](const VStatement* s) { return s->Breakpoint != 0; });
  if (!flagged) return -1;
  // Without this reset the loop in Extract(tree) would find the same statement for ever.
  flagged->Breakpoint = 0;
  return flagged->Cursor.GetLine();
}

int VBreakpoints::SetBreakpoint(VStatement* statement, int line) {
  // A case label is no place to stop; its body is.
  VStatement* target = FindFirst(statement, [line](const VStatement* s) {
    return s->Token != tokCaseStatement && s->Token != tokDefaultStatement && s->Cursor.GetLine() >= line;
  });
  if (!target) return 0;
  target->Breakpoint = 1;
  return 1;
}

void VBreakpoints::Extract(VStatement* tree) {
  for (int line = GetBreakpoint(tree); line >= 0; line = GetBreakpoint(tree)) Add(line, VPath());
}

void VBreakpoints::Inject(VStatement* tree) {
  if (!tree) return;
  for (int i = 0; i < GetCount(); ++i) {
    // Two lines can meet in one statement: with statements at 1 and 4, breakpoints at 2 and 3 both
    // flag the one at 4, and a later Extract yields a single breakpoint at 4.
    if (!SetBreakpoint(tree, At(i)->GetLine())) {
      // The later breakpoints lie further down and would find nothing either.
      tree->FindLast()->Breakpoint = 1;
      return;
    }
  }
}

template <class Convert>
void VBreakpoints::ForEachBody(VStorage* storage, Convert convert) {
  // A 0 ends each list of classes handed to FindNext.
  static const int kClasses[] = {IdCLAS, IdVCLA, 0};
  static const int kMethods[] = {IdMETH, IdSLOT, IdONGE, IdONSE, 0};
  if (!storage || !storage->GetTree()) return;
  // FindNext takes the previous hit and gives the next one, null at the end. A member whose
  // AttrLogic is absent or is not a VLogic is passed over by the dynamic_cast.
  for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
       unit = VUnitEntity::FindNext(storage->GetTree(), unit))
    for (VEntity* owner = VEntity::FindNext(unit, kClasses, nullptr); owner;
         owner = VEntity::FindNext(unit, kClasses, owner))
      for (VEntity* member = VEntity::FindNext(owner, kMethods, nullptr); member;
           member = VEntity::FindNext(owner, kMethods, member))
        if (auto* body = dynamic_cast<VLogic*>(member->Find(AttrLogic)))
          body->SetText(convert(body->GetText(), member->GetPath()));
}

void VBreakpoints::Extract(VStorage* storage) {
  ForEachBody(storage, [this](const VString& text, const VPath& path) { return Extract(text, path); });
}

void VBreakpoints::Inject(VStorage* storage) {
  ForEachBody(storage, [this](const VString& text, const VPath& path) { return Inject(text, path); });
}
