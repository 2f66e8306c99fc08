/*
 * Keeps the selection, its frame and the layout of members consistent while they are edited in the
 * composer. Events from the model and the running instance turn into area and frame notices, and
 * they mark a cached selection frame stale so that the next request rebuilds it. Hit tests and
 * band selection read member shapes and change the selection. Snapping works on two tables, one
 * sorted by x and one by y, which InitSnaps must fill before any lookup finds something. Layout
 * changes become commands computed from the present shapes and grouped in a compound, and placing
 * after a paste or an override goes through the same scaling commands.
 */
#include "shells/VComposerShell.h"

#include <algorithm>
#include <set>

#include "model/AttrNames.h"
#include "model/VEntity.h"
#include "operators/VConvert.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VMemberCmds.h"
#include "shells/VProtoIfc.h"

namespace {

// FindMembersAt uses these values as indexes into an array of three lists, so they must stay 0 to
// 2 unless that array changes too.
enum Sort { Brick, View, Note };

// The view flag is tested first and so wins over the kind. A kind that is neither flagged nor
// listed here counts as a Brick and is then moved through its brick rectangle.
Sort SortOf(const VMemberDescr& descr) {
  if (descr.state & VMemberDescr::mdCoreView) return View;
  if (descr.kind == IdNOGR || descr.kind == IdNOLE || descr.kind == IdNOAR) return Note;
  return Brick;
}

// A shape that has a type but no points counts as empty too, so callers may take its outline or
// first point once this returns false.
bool IsEmpty(const VShape& shape) { return shape.GetType() == VShape::Empty || shape.GetCount() == 0; }

// Where a brick of the outline can lie inside the area without touching
// any of the taken rectangles: the first such place on the grid, row by row
// from the area's top left corner; below everything when the area has none.
VPoint FreeSpot(const VRect& outline, const std::vector<VRect>& taken, const VRect& area) {
  constexpr int Step = 10, Gap = 5;
  const int w = outline.Width(), h = outline.Height();
  // The candidate is grown rather than each taken rectangle, which keeps the gap in one place: a
  // spot that merely comes closer than the gap to a neighbour is refused as well.
  auto free = [&](int x, int y) {
    VRect place(x, y, x + w, y + h);
    place.Grow(VPoint(Gap, Gap));
    return std::none_of(taken.begin(), taken.end(), [&](const VRect& r) { return !(place & r).IsEmpty(); });
  };
  // On the composer's grid, a step inside the area's edges.
  const auto grid = [](int v) {
    // Rounds up to the next multiple of the step. The second remainder is needed for negative
    // values, where % gives a negative result: -7 gives rest 3 and so 0, 23 gives 30, and 20 stays
    // 20.
    const int rest = (v % Step + Step) % Step;
    return rest ? v + Step - rest : v;
  };
  const int left = grid(area.left + Step), top = grid(area.top + Step);
  // An outline too wide or too high for the area never gets as far as a test and falls through to
  // the place below.
  for (int y = top; y + h <= area.bottom - Step; y += Step)
    for (int x = left; x + w <= area.right - Step; x += Step)
      if (free(x, y)) return VPoint(x, y);
  // Starting from the area's top gives a usable row even when nothing is taken. With a lowest
  // bottom edge at 87 the row is grid(97), which is 100, so no taken rectangle can reach it.
  int bottom = area.top;
  for (const VRect& r : taken) bottom = std::max(bottom, r.bottom);
  return VPoint(left, grid(bottom + Step));
}

// The outlines of the bricks and notes that are not selected.
std::vector<VRect> OtherBrickOutlines(VComposerShell* shell) {
  std::vector<VRect> outlines;
  VMembersEnumIfc* members = FindMembersEnumIfc(shell);
  if (!members) return outlines;
  for (int i = 0; i < members->GetMembersCount(); ++i) {
    const VMemberDescr descr = members->GetMemberDescr(i);
    if (SortOf(descr) == View || shell->IsSelected(descr.name)) continue;
    const VShape shape = members->GetMemberShape(i);
    if (!IsEmpty(shape)) outlines.push_back(shape.GetOutline());
  }
  return outlines;
}

// Carries the results of the lookups below into the vector type the public methods return, in the
// same order; an empty list gives a vector of size 0.
VIndexVector ToVector(const std::vector<int>& values) {
  VIndexVector result(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) result.Set(static_cast<int>(i), values[i]);
  return result;
}

// The points a snapped shape offers: its own and, for a rectangle, the
// centre of its outline after them.
std::vector<VPoint> SnapPoints(const VShape& shape) {
  std::vector<VPoint> points;
  for (int i = 0; i < shape.GetCount(); ++i) points.push_back(shape.Get(i));
  if (shape.GetType() == VShape::Rectangle) points.push_back(shape.GetOutline().Center());
  return points;
}

// One axis of the snap records: the coordinate and the two edges along it.
struct Axis {
  int32_t VComposerShell::VSnapRecord::*pos;
  int32_t VComposerShell::VSnapRecord::*low;
  int32_t VComposerShell::VSnapRecord::*high;
  int32_t VPoint::*point;
};

// Each axis belongs to the table sorted by its own coordinate: horz to horzSnaps, vert to
// vertSnaps. With the wrong pair the binary searches below would run over unsorted data.
const Axis horz{&VComposerShell::VSnapRecord::x, &VComposerShell::VSnapRecord::left,
                &VComposerShell::VSnapRecord::right, &VPoint::x};
const Axis vert{&VComposerShell::VSnapRecord::y, &VComposerShell::VSnapRecord::top,
                &VComposerShell::VSnapRecord::bottom, &VPoint::y};

using Records = std::vector<VComposerShell::VSnapRecord>;

// The records whose coordinate equals the value, from a table sorted by it.
std::pair<Records::const_iterator, Records::const_iterator> Equal(const Records& table, const Axis& axis, int value) {
  // Binary search for the start of the run, then a walk to its end. When no record matches, both
  // iterators are equal, which is what IsHorzSnapPos and IsVertSnapPos test.
  auto first = std::lower_bound(table.begin(), table.end(), value,
                                [&](const VComposerShell::VSnapRecord& r, int v) { return r.*axis.pos < v; });
  auto last = first;
  while (last != table.end() && (*last).*axis.pos == value) ++last;
  return {first, last};
}

// The offset along one axis with the best score; later candidates win ties.
int BestOffset(const Records& table, const Axis& axis, const std::vector<VPoint>& points, int tolerance) {
  // The score is the tolerance less the distance. With tolerance 5 and a point at 100, records at
  // 97 and 104 score 2 and 1, so the offset is -3; records at 97 and 103 both score 2 and the
  // later one gives 3. A result of 0 means either an exact hit or no candidate at all.
  int best = 0;
  int offset = 0;
  for (const VPoint& p : points) {
    const int at = p.*axis.point;
    auto it = std::lower_bound(table.begin(), table.end(), at - tolerance,
                               [&](const VComposerShell::VSnapRecord& r, int v) { return r.*axis.pos < v; });
    for (; it != table.end() && (*it).*axis.pos <= at + tolerance; ++it) {
      const int d = (*it).*axis.pos - at;
      const int score = tolerance - (d < 0 ? -d : d);
      // The comparison lets a score of 0 win against the initial best, so a record exactly as far
      // away as the tolerance still attracts.
      if (score >= best) {
        best = score;
        offset = d;
      }
    }
  }
  return offset;
}

// A record of the member counts at a position unless it is an inner point
// while both of the member's edges are among the positions.
bool Counts(const VComposerShell::VSnapRecord& r, const Axis& axis, const std::vector<int>& positions) {
  // For a member with edges 10 and 50 and centre 30, the positions 10, 30 and 50 count only at the
  // edges, as the centre then says nothing new. With the positions 10 and 30 both count, since the
  // edge at 50 is missing.
  const bool inner = r.*axis.pos != r.*axis.low && r.*axis.pos != r.*axis.high;
  if (!inner) return true;
  auto has = [&](int v) { return std::find(positions.begin(), positions.end(), v) != positions.end(); };
  return !(has(r.*axis.low) && has(r.*axis.high));
}

// The result holds indexes into the positions, not coordinates, unlike SnapsOf. The break lists an
// index once however many of the member's records lie there, while a position given twice is
// listed under both its indexes.
VIndexVector SnapsAt(const Records& table, const Axis& axis, const VIndexVector& positions, int member) {
  std::vector<int> values(positions.GetSize());
  for (int i = 0; i < positions.GetSize(); ++i) values[i] = positions.Get(i);
  std::vector<int> listed;
  for (int i = 0; i < positions.GetSize(); ++i) {
    auto [first, last] = Equal(table, axis, values[i]);
    for (auto it = first; it != last; ++it) {
      if (it->member == member && Counts(*it, axis, values)) {
        listed.push_back(i);
        break;
      }
    }
  }
  return ToVector(listed);
}

// Returns the coordinates themselves, ascending and without duplicates. The members may include
// SnapCanvas and SnapScreen, since InitSnaps stores those in the member field like an index.
VIndexVector SnapsOf(const Records& table, const Axis& axis, const VShape& shape, const VIndexVector& members) {
  std::vector<int> values;
  for (const VPoint& p : SnapPoints(shape)) values.push_back(p.*axis.point);
  std::sort(values.begin(), values.end());
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  std::vector<int> listed;
  for (int v : values) {
    auto [first, last] = Equal(table, axis, v);
    for (auto it = first; it != last; ++it) {
      if (members.DoesContain(it->member) && Counts(*it, axis, values)) {
        listed.push_back(v);
        break;
      }
    }
  }
  return ToVector(listed);
}

// The neighbours before and after the point along the cross axis and the
// record spanning it with the greatest overlap with the outline.
void Contacts(const Records& table, const Axis& axis, const Axis& cross, const VPoint& p, const VRect& outline,
              std::set<int>& found) {
  const int at = p.*cross.point;
  // The member pointers tell which way the cross axis runs, and with it which two edges of the
  // outline bound the overlap.
  const int32_t lo = cross.low == &VComposerShell::VSnapRecord::left ? outline.left : outline.top;
  const int32_t hi = cross.high == &VComposerShell::VSnapRecord::right ? outline.right : outline.bottom;
  const VComposerShell::VSnapRecord* before = nullptr;
  const VComposerShell::VSnapRecord* after = nullptr;
  const VComposerShell::VSnapRecord* span = nullptr;
  int spanOverlap = 0;
  auto [first, last] = Equal(table, axis, p.*axis.point);
  for (auto it = first; it != last; ++it) {
    const auto& r = *it;
    const int low = r.*cross.low, high = r.*cross.high;
    // Nearest here means the greatest far edge not beyond the point; among records ending at the
    // same place the longer one wins. The test for the record after the point mirrors this.
    if (high <= at && (!before || high > before->*cross.high ||
                       (high == before->*cross.high && low < before->*cross.low)))
      before = &r;
    if (low >= at && (!after || low < after->*cross.low || (low == after->*cross.low && high > after->*cross.high)))
      after = &r;
    // Both comparisons are strict, so a record that merely touches the point with an edge is a
    // neighbour and not a span. With an outline from 20 to 60 and the point at 20, a record 0 to
    // 30 overlaps by 10 and one from 10 to 50 by 30, so the second is kept; equal overlaps go to
    // the longer record.
    if (low < at && high > at) {
      const int overlap = std::min(high, hi) - std::max(low, lo);
      if (!span || overlap > spanOverlap ||
          (overlap == spanOverlap && high - low > span->*cross.high - span->*cross.low)) {
        span = &r;
        spanOverlap = overlap;
      }
    }
  }
  // One record can be both neighbours, and several points can find the same member; the set
  // reduces these to one entry and gives GetSnapContacts its ascending order.
  for (const auto* r : {before, after, span})
    if (r) found.insert(r->member);
}

}  // namespace

// --- Events ----------------------------------------------------------------------

int VComposerShell::OnEvent(VEvent* event) {
  // Without a members interface no notice is sent here, but the event still reaches the base class
  // at the end, as it does after each branch below.
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (members) {
    if (auto* change = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event)) {
      if (change->isAttribute) {
        const VMemberDescr descr = members->GetMemberDescr(change->member);
        // Phase 0 announces the member's area for any attribute. In other phases only the
        // attributes listed below lead to a notice, so a further attribute that moves or reshapes
        // a member has to be added to that list.
        if (change->phase == 0) {
          UpdateMemberArea(descr);
        } else {
          const VString attr = change->name.GetName();
          const bool box = descr.kind == IdNOGR || descr.kind == IdNOLE;
          const bool arrow = descr.kind == IdNOAR;
          if (attr == u"Brick" || attr == u"Class" || (box && attr == u"Bounds") ||
              (arrow && (attr == u"Point1" || attr == u"Point2"))) {
            if (IsSelected(change->member)) {
              // UpdateFrame can only widen the cached frame by the new shape. Raising the counter
              // first leaves the frame marked stale, so the next GetSelectionFrame computes it
              // exactly, even when the member shrank.
              ++frameDirty;
              UpdateFrame(change->member, 1);
              // The frame notice covers the bare outline, while UpdateMemberArea adds the room for
              // the arrow head.
              if (arrow) UpdateMemberArea(descr);
            } else {
              UpdateMemberArea(descr);
            }
          }
        }
      }
    } else if (auto* moved = dynamic_cast<VProtoIfc::VOnUpdateShape*>(event)) {
      // A view's place comes from the running instance: a selected one moves the frame.
      if (IsSelected(moved->view)) {
        // The cached outline has to be announced before the frame is rebuilt, because the rebuild
        // overwrites it; the pair of notices then covers both the old and the new place.
        VOnUpdateFrame old(frame.GetOutline());
        Event(&old);
        ++frameDirty;
        VOnUpdateFrame update(GetSelectionFrame().GetOutline());
        Event(&update);
      }
    } else if (auto* inserted = dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event)) {
      UpdateMemberArea(inserted->descr);
    } else if (auto* restacked = dynamic_cast<VMembersEnumIfc::VOnRestackMember*>(event)) {
      UpdateMemberArea(restacked->descr);
    } else if (auto* renamed = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event)) {
      UpdateMemberArea(renamed->descr);
    } else if (auto* removed = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event)) {
      // Only the announcement: afterwards the member has no shape.
      if (!removed->entity) UpdateMemberArea(removed->descr);
    }
  }
  return VSelectShell::OnEvent(event);
}

// The counter is raised before the base class runs, so that a frame asked for during its update is
// already rebuilt.
void VComposerShell::Update() {
  ++frameDirty;
  VSelectShell::Update();
}

void VComposerShell::OnSelect(const VString& name, int selected, int followUp) {
  UpdateFrame(name, selected);
  VSelectShell::OnSelect(name, selected, followUp);
}

// Announces the area of bricks and notes; core views return at once. The shape is looked up by
// name at the time of the call, so a caller that wants the old place covered must call this before
// the member changes or goes.
void VComposerShell::UpdateMemberArea(const VMemberDescr& descr) {
  if (descr.state & VMemberDescr::mdCoreView) return;
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return;
  const VShape shape = members->GetMemberShape(descr.name);
  if (IsEmpty(shape)) return;
  VRect area = shape.GetOutline();
  if (descr.kind == IdNOAR) area.Grow(VPoint(16, 16));  // room for the arrow head
  VOnUpdateArea event(area);
  Event(&event);
}

// Selecting extends the cached frame directly. Deselecting cannot take a member out of a union, so
// it marks the frame stale and announces the outline as it was with the member still in it.
void VComposerShell::UpdateFrame(const VString& name, int selected) {
  if (!selected) {
    ++frameDirty;
    VOnUpdateFrame event(frame.GetOutline());
    Event(&event);
    return;
  }
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  const VShape shape = members ? members->GetMemberShape(name) : VShape();
  // A single member hands its own shape to the frame, points included, which is what lets MoveEdge
  // and MovePoint edit a line or polygon. From the second shaped member on, only the union of the
  // outlines remains.
  if (!IsEmpty(shape)) frame = IsEmpty(frame) ? shape : VShape(frame.GetOutline() | shape.GetOutline(), false);
  VOnUpdateFrame event(frame.GetOutline());
  Event(&event);
}

// Returns a reference to the cached member, so its content changes with a later rebuild; code that
// runs commands must copy what it needs first. The counter is tested only for being nonzero, and
// one rebuild settles any number of changes.
const VShape& VComposerShell::GetSelectionFrame() {
  if (!frameDirty) return frame;
  frameDirty = 0;
  frame = VShape();
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return frame;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    const VShape shape = members->GetMemberShape(GetSelectedName(i));
    if (IsEmpty(shape)) continue;
    frame = IsEmpty(frame) ? shape : VShape(frame.GetOutline() | shape.GetOutline(), false);
  }
  return frame;
}

// --- Hit tests -------------------------------------------------------------------

int VComposerShell::FindMemberAt(const VPoint& point, const VRect& viewArea, const VRect& brickArea,
                                 int selectedAnywhere) {
  // Goes through the members in up to four passes: bricks, selected views, notes, then unselected
  // views, each from the highest index down. When both areas are equal, the second pass takes all
  // views and the last is dropped, so no view is tested twice. Returns -1 when nothing is hit.
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return -1;
  const bool same = viewArea == brickArea;
  const int count = members->GetMembersCount();
  int best = -1, bestValue = 0, bestPass = -1;
  for (int pass = 0; pass < 4; ++pass) {
    if (pass == 3 && same) break;
    for (int i = count - 1; i >= 0; --i) {
      const VMemberDescr descr = members->GetMemberDescr(i);
      const Sort sort = SortOf(descr);
      const bool selected = sort == View && IsSelected(descr.name);
      const bool wanted = (pass == 0 && sort == Brick) || (pass == 1 && sort == View && (selected || same)) ||
                          (pass == 2 && sort == Note) || (pass == 3 && sort == View && !selected);
      if (!wanted) continue;
      // The selectedAnywhere flag lets a selected view be hit outside the view area, as Toggle
      // asks for. The other members must have the point in the area of their own sort.
      const bool inArea = sort == View ? viewArea.IsPointInRect(point) || (selected && selectedAnywhere)
                                       : brickArea.IsPointInRect(point);
      if (!inArea) continue;
      const int value = members->GetMemberShape(i).IsInside(point, sort == Note ? NoteTolerance : Tolerance);
      if (value <= 0) continue;
      if (pass == 0 || pass == 2 || (pass == 1 && same)) {
        // A value of 256 ends the search, but an earlier, weaker hit still has precedence: if
        // index 7 gave 100 and index 3 now gives 256, the answer is 7.
        if (value == 256) return best >= 0 ? best : i;
      } else if (pass == 3) {
        // The selected views were tested before the unselected ones, so stacking is settled here.
        // If selected view 2 gave 256 and unselected view 5 is hit too, 2 is dropped in favour of
        // 5; a selected view 8 would be kept, since it has the higher index.
        if (best >= 0 && bestPass == 1 && bestValue == 256 && best < i) {
          best = -1;
          bestValue = 0;
        }
        if (value == 256) return best >= 0 && (best > i || bestPass == 0 || bestPass == 2) ? best : i;
      }
      // The strict comparison keeps the earlier find on equal values, that is the one from the
      // earlier pass or with the higher index.
      if (value > bestValue) {
        best = i;
        bestValue = value;
        bestPass = pass;
      }
    }
  }
  return best;
}

VIndexVector VComposerShell::FindMembersAt(const VPoint& point, const VRect& viewArea, const VRect& brickArea) {
  // One list for each sort, indexed by the Sort value. Unselected views are tested against the
  // view area, selected ones against the brick area together with bricks and notes.
  std::vector<int> hit[3];
  if (VMembersEnumIfc* members = FindMembersEnumIfc(this)) {
    for (int i = members->GetMembersCount() - 1; i >= 0; --i) {
      const VMemberDescr descr = members->GetMemberDescr(i);
      const Sort sort = SortOf(descr);
      const bool unselectedView = sort == View && !IsSelected(descr.name);
      if (!(unselectedView ? viewArea : brickArea).IsPointInRect(point)) continue;
      if (members->GetMemberShape(i).IsInside(point, sort == Note ? NoteTolerance : Tolerance) > 0)
        hit[sort].push_back(i);
    }
  }
  // The result is ordered bricks, notes, views, and within each by descending index.
  std::vector<int> all = hit[Brick];
  all.insert(all.end(), hit[Note].begin(), hit[Note].end());
  all.insert(all.end(), hit[View].begin(), hit[View].end());
  return ToVector(all);
}

int VComposerShell::Toggle(const VPoint& point, const VRect& viewArea, const VRect& brickArea, int exclusive) {
  // The hit test depends on what is selected, so it must run before DeselectAll. With exclusive
  // set, a point that hits nothing still clears the selection and returns 0.
  const int index = FindMemberAt(point, viewArea, brickArea, 1);
  if (exclusive) DeselectAll();
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (index < 0 || !members) return 0;
  const VString name = members->GetMemberDescr(index).name;
  if (IsSelected(name))
    Deselect(name);
  else
    Select(name, 1);
  return 1;
}

int VComposerShell::Toggle(const VRect& band, const VRect& viewArea, const VRect&, int exclusive) {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return 0;
  // Names are collected during the walk because, in exclusive mode, the selection may change only
  // afterwards: the loop asks IsSelected to decide how a view is measured.
  std::vector<VString> counted;
  bool first = true;
  for (int i = members->GetMembersCount() - 1; i >= 0; --i) {
    const VShape shape = members->GetMemberShape(i);
    if (IsEmpty(shape)) continue;
    VRect outline = shape.GetOutline();
    if (outline.Width() == 0 || outline.Height() == 0) continue;
    const VMemberDescr descr = members->GetMemberDescr(i);
    // An unselected view is measured by its outline within the view area, so the band need not
    // enclose what lies beyond it. The test below demands that the measured outline lie wholly
    // inside the band.
    if (SortOf(descr) == View && !IsSelected(descr.name)) {
      outline = shape.GetOutline(viewArea);
      if (outline.IsEmpty()) continue;
    }
    if (!((outline & band) == outline)) continue;
    counted.push_back(descr.name);
    if (exclusive) continue;
    if (IsSelected(descr.name)) {
      Deselect(descr.name);
    } else {
      // Only the first member newly selected passes 1 to Select, the others pass 0. The returned
      // count includes the members that were deselected.
      Select(descr.name, first ? 1 : 0);
      first = false;
    }
  }
  if (exclusive) {
    DeselectAll();
    for (size_t i = 0; i < counted.size(); ++i) Select(counted[i], i == 0 ? 1 : 0);
  }
  return static_cast<int>(counted.size());
}

// --- Snapping --------------------------------------------------------------------

int VComposerShell::GetInstance(VRect& bounds, VPoint& screenSize) {
  // On a return of 0 both output arguments are left as they were, so callers test the result
  // before using them.
  VProtoIfc* proto = FindProtoIfc(this);
  if (!proto) return 0;
  bounds = proto->GetBounds();
  screenSize = proto->EstimateScreenSize();
  return 1;
}

void VComposerShell::InitSnaps(int withScreen) {
  Records records;
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  const int count = members ? members->GetMembersCount() : 0;
  // The budget is six records for each member plus six more: three members give room for 24.
  // Canvas and screen share it, and each later step checks what is left before it adds anything.
  const int room = 6 * (count + 1);
  auto free = [&] { return room - static_cast<int>(records.size()); };
  for (int i = 0; i < count; ++i) {
    if (!(members->GetMemberDescr(i).state & VMemberDescr::mdCoreView)) continue;
    const VShape shape = members->GetMemberShape(i);
    // A shape is taken whole or not at all. Refusing a count equal to the free room keeps one
    // record in reserve for a rectangle's centre; with one member the room is 12, so a polygon of
    // 20 points is skipped.
    if (IsEmpty(shape) || shape.GetCount() >= free()) continue;
    VRect o = shape.GetOutline();
    if (shape.GetType() != VShape::Frame && shape.GetType() != VShape::Rectangle) {
      // The outline then reaches exactly to the outermost points.
      --o.right;
      --o.bottom;
    }
    for (int k = 0; k < shape.GetCount(); ++k) {
      const VPoint p = shape.Get(k);
      // Each point carries the edges of its whole member, so that Counts and Contacts can judge it
      // without going back to the shape.
      records.push_back({p.x, p.y, o.left, o.top, o.right, o.bottom, i});
    }
    if (shape.GetType() == VShape::Rectangle) {
      const VPoint c = o.Center();
      records.push_back({c.x, c.y, o.left, o.top, o.right, o.bottom, i});
    }
  }
  VRect bounds;
  VPoint screen;
  const int running = GetInstance(bounds, screen);
  if (running && free() > 5) {
    const int w = bounds.Width(), h = bounds.Height();
    // The canvas gives its four corners and its centre relative to its own origin; of the bounds
    // only width and height matter. That makes five records, hence the check for more than 5 free.
    for (const VPoint& p : {VPoint(0, 0), VPoint(w, 0), VPoint(w, h), VPoint(0, h), VPoint(w / 2, h / 2)})
      records.push_back({p.x, p.y, 0, 0, w, h, SnapCanvas});
  }
  if (withScreen && running && free() > 1)
    records.push_back({screen.x, screen.y, 0, 0, screen.x, screen.y, SnapScreen});
  DoneSnaps();
  // The first table must be copied before the records are moved into the second. Both sorts are
  // stable, so records with equal coordinates stay in member order and ties in the lookups come
  // out the same each time.
  horzSnaps = records;
  std::stable_sort(horzSnaps.begin(), horzSnaps.end(), [](const VSnapRecord& a, const VSnapRecord& b) { return a.x < b.x; });
  vertSnaps = std::move(records);
  std::stable_sort(vertSnaps.begin(), vertSnaps.end(), [](const VSnapRecord& a, const VSnapRecord& b) { return a.y < b.y; });
  snapCount = static_cast<int>(horzSnaps.size());
}

// Once the tables are empty the lookups find nothing, and GetSnapOffset returns a zero offset.
void VComposerShell::DoneSnaps() {
  horzSnaps.clear();
  vertSnaps.clear();
  snapCount = 0;
}

// The axes are searched independently, so the x offset may come from one member and the y offset
// from another.
VPoint VComposerShell::GetSnapOffset(const VShape& shape, int tolerance) {
  const std::vector<VPoint> points = SnapPoints(shape);
  return VPoint(BestOffset(horzSnaps, horz, points, tolerance), BestOffset(vertSnaps, vert, points, tolerance));
}

VIndexVector VComposerShell::GetSnapContacts(const VShape& shape, int noRows, int noColumns) {
  std::set<int> found;
  const VRect outline = shape.GetOutline();
  // Records in the same row share their y, so rows use the y table and look for neighbours along
  // x; columns do the reverse. The result may contain SnapCanvas or SnapScreen besides member
  // indexes.
  for (const VPoint& p : SnapPoints(shape)) {
    if (!noRows) Contacts(vertSnaps, vert, horz, p, outline, found);
    if (!noColumns) Contacts(horzSnaps, horz, vert, p, outline, found);
  }
  return ToVector(std::vector<int>(found.begin(), found.end()));
}

int VComposerShell::IsHorzSnapPos(int x) {
  auto [first, last] = Equal(horzSnaps, horz, x);
  return first != last;
}

int VComposerShell::IsVertSnapPos(int y) {
  auto [first, last] = Equal(vertSnaps, vert, y);
  return first != last;
}

VIndexVector VComposerShell::GetHorzSnaps(const VIndexVector& positions, int member) {
  return SnapsAt(horzSnaps, horz, positions, member);
}

VIndexVector VComposerShell::GetHorzSnaps(const VShape& shape, const VIndexVector& members) {
  return SnapsOf(horzSnaps, horz, shape, members);
}

VIndexVector VComposerShell::GetVertSnaps(const VIndexVector& positions, int member) {
  return SnapsAt(vertSnaps, vert, positions, member);
}

VIndexVector VComposerShell::GetVertSnaps(const VShape& shape, const VIndexVector& members) {
  return SnapsOf(vertSnaps, vert, shape, members);
}

// --- Layout commands -----------------------------------------------------------

namespace {

bool IsRect(const VShape& shape) {
  return shape.GetType() == VShape::Frame || shape.GetType() == VShape::Rectangle;
}

// Shape indexes start at 0 and attribute names at 1, so index 0 of a line is Point1; a single
// point has no number. OnEvent compares against these names.
VString PointAttr(const VShape& shape, int index) {
  return shape.GetType() == VShape::Point ? VString(u"Point") : VString(u"Point") + VString::Int(index + 1);
}

VCmd* Change(const VString& member, const VString& attr, const VString& value) {
  return new VAttrsEnumIfc::VChangeValue(member, VAttrName(attr), value);
}

// The top left corner of members of the size centred on the point; near the
// canvas's left or top edge they would start before it, cut off, so they
// start at that edge.
VPoint CentredOnCanvas(VPoint point, int width, int height) {
  // With the point at (30, 100) and a size of 100 by 40, x would be -20 and becomes 0, while y is
  // 80.
  return VPoint(std::max(point.x - width / 2, 0), std::max(point.y - height / 2, 0));
}

// Each mode moves along one axis and leaves the other at 0. A member with right edge 100 aligned
// to a reference with right edge 200 gets x offset 100; an unknown mode gives no offset.
VPoint AlignOffset(const VRect& o, const VRect& reference, int mode) {
  VPoint offset(0, 0);
  switch (mode) {
    case VComposerShell::AlignLeft: offset.x = reference.left - o.left; break;
    case VComposerShell::AlignRight: offset.x = reference.right - o.right; break;
    case VComposerShell::AlignHCenter: offset.x = reference.Center().x - o.Center().x; break;
    case VComposerShell::AlignTop: offset.y = reference.top - o.top; break;
    case VComposerShell::AlignBottom: offset.y = reference.bottom - o.bottom; break;
    case VComposerShell::AlignVCenter: offset.y = reference.Center().y - o.Center().y; break;
    default: break;
  }
  return offset;
}

bool IsZero(const VPoint& p) { return p.x == 0 && p.y == 0; }

}  // namespace

// Returns null when the member is already aligned, so that no command without effect enters the
// compound. The other two align commands do the same.
VCmd* VComposerShell::CmdAlignBounds(const VString& name, const VShape& shape, const VRect& reference, int mode) {
  VRect o = shape.GetOutline();
  VPoint offset = AlignOffset(o, reference, mode);
  return IsZero(offset) ? nullptr : Change(name, AttrBounds, FromRect(o + offset));
}

VCmd* VComposerShell::CmdAlignBrick(const VString& name, const VShape& shape, const VRect& reference, int mode) {
  VRect o = shape.GetOutline();
  VPoint offset = AlignOffset(o, reference, mode);
  return IsZero(offset) ? nullptr : Change(name, AttrBricksRect, FromRect(o + offset));
}

VCmd* VComposerShell::CmdAlignPoints(const VString& name, const VShape& shape, const VRect& reference, int mode) {
  VPoint offset = AlignOffset(shape.GetOutline(), reference, mode);
  if (IsZero(offset)) return nullptr;
  if (shape.GetType() == VShape::Point) return CmdMovePoint(name, shape, 0, offset);
  auto* compound = new VCmd;
  for (int i = 0; i < shape.GetCount(); ++i) compound->Add(CmdMovePoint(name, shape, i, offset));
  return compound;
}

// Unlike the align commands, the move commands do not check for a zero offset; DistributeSelection
// leaves such members out before calling them.
VCmd* VComposerShell::CmdMoveBounds(const VString& name, const VShape& shape, int dx, int dy) {
  return Change(name, AttrBounds, FromRect(shape.GetOutline() + VPoint(dx, dy)));
}

VCmd* VComposerShell::CmdMoveBrick(const VString& name, const VShape& shape, int dx, int dy) {
  return Change(name, AttrBricksRect, FromRect(shape.GetOutline() + VPoint(dx, dy)));
}

VCmd* VComposerShell::CmdMovePoints(const VString& name, const VShape& shape, int dx, int dy) {
  if (shape.GetType() == VShape::Point) return CmdMovePoint(name, shape, 0, VPoint(dx, dy));
  auto* compound = new VCmd;
  for (int i = 0; i < shape.GetCount(); ++i) compound->Add(CmdMovePoint(name, shape, i, VPoint(dx, dy)));
  return compound;
}

// The new value is absolute, computed from the shape passed in. Two commands built from the same
// shape for the same index would therefore not add up: the later would replace the earlier.
VCmd* VComposerShell::CmdMovePoint(const VString& name, const VShape& shape, int index, const VPoint& offset) {
  VPoint p = shape.Get(index);
  return Change(name, PointAttr(shape, index), FromPoint(p.x + offset.x, p.y + offset.y));
}

VCmd* VComposerShell::CmdScaleBounds(const VString& name, const VShape& shape, const VRect& oldFrame,
                                     const VRect& newFrame) {
  VShape copy = shape;
  copy.ScaleOutline(oldFrame, newFrame);
  return Change(name, AttrBounds, FromRect(copy.GetOutline()));
}

// Bricks keep their size: each edge moves as far as the frame's edge moved.
VCmd* VComposerShell::CmdScaleBrick(const VString& name, const VShape& shape, const VRect& oldFrame,
                                    const VRect& newFrame) {
  // The difference is taken edge by edge. A frame shifted by 10 moves all four edges by 10 and the
  // brick keeps its size; a frame whose right edge alone moves by 20 moves the brick's right edge
  // by 20 too.
  return Change(name, AttrBricksRect, FromRect(shape.GetOutline() + (newFrame - oldFrame)));
}

VCmd* VComposerShell::CmdScalePoint(const VString& name, const VShape& shape, int index, const VRect& oldFrame,
                                    const VRect& newFrame) {
  return Change(name, PointAttr(shape, index), FromPoint(shape.Get(index).Scale(oldFrame, newFrame)));
}

namespace {

// Runs the compound as one step; an empty one never reaches the stack.
void Run(VShell* shell, VCmd* compound) {
  // Takes the compound over in either case, so the caller must not use it afterwards.
  if (compound->GetFirst())
    shell->Cmd(compound);
  else
    delete compound;
}

}  // namespace

void VComposerShell::AlignSelection(const VRect& reference, VAlignMode mode) {
  auto* compound = new VCmd;
  if (VMembersEnumIfc* members = FindMembersEnumIfc(this)) {
    for (int i = 0; i < GetSelectedCount(); ++i) {
      VString name = GetSelectedName(i);
      VShape shape = members->GetMemberShape(name);
      if (IsEmpty(shape)) continue;
      // Bricks change their brick rectangle, rectangular views and notes their bounds, and the
      // rest are moved point by point. All commands are built from the present shapes and run
      // together at the end, so none sees the effect of another.
      if (SortOf(members->GetMemberDescr(name)) == Brick)
        compound->Add(CmdAlignBrick(name, shape, reference, mode));
      else if (IsRect(shape))
        compound->Add(CmdAlignBounds(name, shape, reference, mode));
      else
        compound->Add(CmdAlignPoints(name, shape, reference, mode));
    }
  }
  Run(this, compound);
}

void VComposerShell::DistributeSelection(const VRect&, VDistributeMode mode) {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return;
  struct Item {
    VMemberDescr descr;
    VShape shape;
    VRect outline;
    VPoint centre;
  };
  std::vector<Item> items;
  int widths = 0, heights = 0;
  // Walking the members by index instead of the selection, together with the stable sort below,
  // places members with equal centres in member order, whatever order they were selected in.
  for (int i = 0; i < members->GetMembersCount(); ++i) {
    VMemberDescr descr = members->GetMemberDescr(i);
    if (!IsSelected(descr.name)) continue;
    VShape shape = members->GetMemberShape(i);
    if (IsEmpty(shape)) continue;
    VRect o = shape.GetOutline();
    items.push_back({descr, shape, o, o.Center()});
    widths += o.Width();
    heights += o.Height();
  }
  const bool horizontal = mode == DistributeHCenters || mode == DistributeHGaps;
  const bool gaps = mode == DistributeHGaps || mode == DistributeVGaps;
  // The formulas below divide by n - 1, so the early return also keeps the divisor from being 0.
  const int n = static_cast<int>(items.size());
  // A single member is first and last at once; with gaps the ends stay put.
  if (n < (gaps ? 3 : 2)) return;
  std::stable_sort(items.begin(), items.end(), [horizontal](const Item& a, const Item& b) {
    return horizontal ? a.centre.x < b.centre.x : a.centre.y < b.centre.y;
  });
  const Item& first = items.front();
  const Item& last = items.back();
  // The room left between the outermost edges: three members 20 wide between 0 and 100 leave 40,
  // so two gaps of 20. It is negative when the members need more than the span, and they then
  // overlap evenly.
  const int space = horizontal ? last.outline.right - first.outline.left - widths
                               : last.outline.bottom - first.outline.top - heights;
  auto* compound = new VCmd;
  VRect previous = first.outline;
  for (int i = 0; i < n; ++i) {
    Item& item = items[i];
    int offset = 0;
    if (!gaps) {
      int from = horizontal ? first.centre.x : first.centre.y;
      int to = horizontal ? last.centre.x : last.centre.y;
      // Multiplying before dividing keeps rounding errors from adding up. Centres at 10, 15 and 61
      // put the middle one at 10 + 51 / 2 = 35, an offset of 20; the first and last come out at 0.
      offset = from + i * (to - from) / (n - 1) - (horizontal ? item.centre.x : item.centre.y);
    } else if (i > 0 && i < n - 1) {
      int edge = horizontal ? previous.right : previous.bottom;
      // Each gap is the difference of two rounded running totals, so the gaps add up to the whole
      // space. With space 10 and four members they are 3, 3 and, before the fixed last one, 4.
      offset = edge + i * space / (n - 1) - (i - 1) * space / (n - 1) -
               (horizontal ? item.outline.left : item.outline.top);
      // Only the outline moves along, as the edge the next member is measured from. The item's
      // shape keeps its old place, because the move command adds the offset to it.
      item.outline += horizontal ? VPoint(offset, 0) : VPoint(0, offset);
    }
    // This has to come before the check for a zero offset, or the member after an unmoved one
    // would be measured from the wrong edge.
    previous = item.outline;
    if (offset == 0) continue;
    int dx = horizontal ? offset : 0;
    int dy = horizontal ? 0 : offset;
    const VString& name = item.descr.name;
    if (SortOf(item.descr) == Brick)
      compound->Add(CmdMoveBrick(name, item.shape, dx, dy));
    else if (IsRect(item.shape))
      compound->Add(CmdMoveBounds(name, item.shape, dx, dy));
    else
      compound->Add(CmdMovePoints(name, item.shape, dx, dy));
  }
  Run(this, compound);
}

void VComposerShell::ScaleSelection(const VRect& oldFrame, const VRect& newFrame) {
  if (VCmd* compound = CmdScaleSelection(oldFrame, newFrame)) Cmd(compound);
}

// Builds the command without running it, so that CmdPlaceOverride can make it part of a larger
// step. The caller owns the result; null means no selected member has a shape to change.
VCmd* VComposerShell::CmdScaleSelection(const VRect& oldFrame, const VRect& newFrame) {
  auto* compound = new VCmd;
  if (VMembersEnumIfc* members = FindMembersEnumIfc(this)) {
    for (int i = 0; i < GetSelectedCount(); ++i) {
      VString name = GetSelectedName(i);
      VShape shape = members->GetMemberShape(name);
      if (IsEmpty(shape)) continue;
      if (SortOf(members->GetMemberDescr(name)) == Brick) {
        compound->Add(CmdScaleBrick(name, shape, oldFrame, newFrame));
      } else if (IsRect(shape)) {
        compound->Add(CmdScaleBounds(name, shape, oldFrame, newFrame));
      } else {
        for (int k = 0; k < shape.GetCount(); ++k) compound->Add(CmdScalePoint(name, shape, k, oldFrame, newFrame));
      }
    }
  }
  if (compound->GetFirst()) return compound;
  delete compound;
  return nullptr;
}

namespace {

// The line or polygon whose points the frame shows: the last selected
// member with a shape.
VString FrameMember(VSelectShell* selection, VMembersEnumIfc* members) {
  // The frame keeps a member's own points only while a single selected member has a shape, so the
  // first one found from the end is the member the frame shows.
  for (int i = selection->GetSelectedCount() - 1; i >= 0; --i) {
    VString name = selection->GetSelectedName(i);
    if (!IsEmpty(members->GetMemberShape(name))) return name;
  }
  return VString();
}

}  // namespace

void VComposerShell::MoveEdge(int edge, const VPoint& offset1, const VPoint& offset2, int symmetric) {
  // A copy, because running the command raises events that can change the cached frame.
  const VShape frame = GetSelectionFrame();
  if (edge < 0 || edge >= frame.GetCount()) return;
  if (IsRect(frame)) {
    VShape copy = frame;
    const int next = (edge + 1) % 4;
    // What the second corner shares with the first has moved with it already.
    VPoint second = offset2;
    // When an edge moves by (0, 10), both offsets are equal and the second becomes (0, 0);
    // otherwise the shared coordinate would move by 20.
    if (second.x == offset1.x) second.x = 0;
    if (second.y == offset1.y) second.y = 0;
    if (symmetric) {
      const int opposite = (edge + 2) % 4;
      VPoint back(-offset1.x, -offset1.y);
      // The opposite edge moves back only across its own direction: for even edges the y offset is
      // mirrored, for odd ones the x offset. Edge 0 moved by (3, 10) moves its opposite by (0,
      // -10).
      if (edge % 2 == 0)
        back.x = 0;
      else
        back.y = 0;
      copy.Set(opposite, copy.Get(opposite) + back);
    }
    copy.Set(edge, copy.Get(edge) + offset1);
    copy.Set(next, copy.Get(next) + second);
    ScaleSelection(frame.GetOutline(), copy.GetOutline());
    return;
  }
  if (frame.GetType() != VShape::Polyline && frame.GetType() != VShape::Polygon) return;
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return;
  VString member = FrameMember(this, members);
  if (member.Length() == 0) return;
  auto* compound = new VCmd;
  compound->Add(CmdMovePoint(member, frame, edge, offset1));
  // The remainder lets the last edge of a polygon end at its first point. Both changes go into one
  // compound, so a single undo restores the edge.
  compound->Add(CmdMovePoint(member, frame, (edge + 1) % frame.GetCount(), offset2));
  Cmd(compound);
}

void VComposerShell::MovePoint(int point, const VPoint& offset, int symmetric) {
  const VShape frame = GetSelectionFrame();
  if (point < 0 || point >= frame.GetCount()) return;
  if (IsRect(frame)) {
    VShape copy = frame;
    // Moving the opposite corner the other way holds the centre in place: a corner dragged outward
    // by 5 makes the frame 10 larger in that direction. For a frame that is not rectangular the
    // flag has no effect.
    if (symmetric) {
      const int opposite = (point + 2) % 4;
      copy.Set(opposite, copy.Get(opposite) - offset);
    }
    copy.Set(point, copy.Get(point) + offset);
    ScaleSelection(frame.GetOutline(), copy.GetOutline());
    return;
  }
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return;
  VString member = FrameMember(this, members);
  if (member.Length() > 0) Cmd(CmdMovePoint(member, frame, point, offset));
}

bool VComposerShell::SizeEmptyViews(VPoint point, int hasPoint) {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return false;
  const VPoint corner = hasPoint ? CentredOnCanvas(point, NewViewSize.x, NewViewSize.y) : VPoint(20, 20);
  auto* compound = new VCmd;
  int sized = 0;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    const VString name = GetSelectedName(i);
    const VShape shape = members->GetMemberShape(name);
    if (SortOf(members->GetMemberDescr(name)) != View || !IsRect(shape)) continue;
    const VRect o = shape.GetOutline();
    // A view with both sides above zero keeps its size and place here; one zero side is enough to
    // get the new size.
    if (o.Width() > 0 && o.Height() > 0) continue;
    compound->Add(Change(name, AttrBounds, FromRect(VRect(corner.x, corner.y, corner.x + NewViewSize.x,
                                                          corner.y + NewViewSize.y))));
    ++sized;
  }
  Run(this, compound);
  // True only when each selected member was given a size here. Otherwise MoveAfterPaste goes on
  // and moves the selection as a group.
  return sized > 0 && sized == GetSelectedCount();
}

void VComposerShell::MoveAfterPaste(VPoint point, int hasPoint, int mode) {
  // A plain copy without a target point stays where it was pasted. In other modes the selection
  // goes to (20, 20) when no point is given.
  if (!hasPoint && mode == VMembersEnumIfc::dmCopy) return;
  if (!(GetPermissions() & VMemberDescr::permReshape)) return;
  // A view made from its class alone may have no size yet; it gets one where
  // it lands, so that it can be seen and grasped.
  if (mode == VMembersEnumIfc::dmInstantiate && SizeEmptyViews(point, hasPoint)) return;
  const VShape& frame = GetSelectionFrame();
  if (IsEmpty(frame)) return;
  // The outline is copied out of the cached frame before the command runs. The target frame has
  // the same size, so the scaling is a pure shift: from (50, 60) to (20, 20) it is (-30, -40).
  const VRect o = frame.GetOutline();
  VPoint target(20, 20);
  if (hasPoint) target = CentredOnCanvas(point, o.Width(), o.Height());
  ScaleSelection(o, o + VPoint(target.x - o.left, target.y - o.top));
}

int VComposerShell::Cmd(VCmd* cmd) {
  if (auto* paste = dynamic_cast<VMembersEnumIfc::VPasteCourier*>(cmd)) {
    // Everything needed later is read before the command is handed to the base class, and the
    // command is not touched after that.
    const int mode = paste->mode, hasRect = paste->hasRect;
    int hasPoint = paste->hasPoint;
    VPoint point = paste->point;
    VRect rect = paste->rect;
    if (!VSelectShell::Cmd(cmd)) return 0;
    if (hasRect) {
      VRect bounds;
      VPoint screen;
      const int running = GetInstance(bounds, screen);
      // Without a running instance the selection is treated as bricks, whatever it holds. A
      // selection with both views and bricks fails the test below and is not centred, since the
      // two do not share one area.
      const bool views = AreViewsSelected() && running;
      const bool bricks = AreBricksSelected() || !running;
      if (views && !bricks) rect &= bounds;
      const VShape& frame = GetSelectionFrame();
      // Members that would land out of sight are centred in the shown part.
      if (views != bricks && !rect.IsEmpty() && !IsEmpty(frame) && (frame.GetOutline() & rect).IsEmpty()) {
        hasPoint = 1;
        point = rect.Center();
      }
    }
    MoveAfterPaste(point, hasPoint, mode);
    return 1;
  }
  if (auto* files = dynamic_cast<VMembersEnumIfc::VPasteFiles*>(cmd)) {
    const int hasPoint = files->hasPoint;
    const VPoint point = files->point;
    if (!VSelectShell::Cmd(cmd)) return 0;
    // Passing the copy mode keeps SizeEmptyViews out of it: members pasted from files are only
    // moved, and only when a point was given.
    if (hasPoint) MoveAfterPaste(point, 1, VMembersEnumIfc::dmCopy);
    return 1;
  }
  auto* override = dynamic_cast<VMembersEnumIfc::VOverrideMember*>(cmd);
  if (!override || !override->hasRect) return VSelectShell::Cmd(cmd);
  // The user asked for one thing: one undo takes back the override with the
  // place its brick was given.
  return VSelectShell::Cmd(new VOverrideInPlace(override, this));
}

// Expects the overridden member to be the selection, since the frame is taken as its outline. Null
// means that nothing is to be placed: views are selected, no brick is, the area or frame is empty,
// or reshaping is not permitted.
VCmd* VComposerShell::CmdPlaceOverride(const VString& name, const VRect& rect) {
  const VShape& frame = GetSelectionFrame();
  if (AreViewsSelected() || !AreBricksSelected() || rect.IsEmpty() || IsEmpty(frame) ||
      !(GetPermissions() & VMemberDescr::permReshape))
    return nullptr;
  // The brick comes with its place in the ancestor, where it may be out of
  // sight or under a member of this class: it goes where it can be seen.
  const VRect o = frame.GetOutline();
  VRect place = o;
  if ((o & rect).IsEmpty()) {
    const VPoint centre = rect.Center();
    // For an outline from 0 to 40 and a centre at 300, the shift is 280 and the brick lies from
    // 280 to 320.
    place = o + VPoint(centre.x - o.Width() / 2 - o.left, centre.y - o.Height() / 2 - o.top);
  }
  const std::vector<VRect> taken = OtherBrickOutlines(this);
  // Checked after the centring, which may itself have put the brick onto another one. The selected
  // brick is not among the taken outlines, or it would cover itself.
  const bool covered =
      std::any_of(taken.begin(), taken.end(), [&](const VRect& r) { return !(place & r).IsEmpty(); });
  if (covered) place = o + (FreeSpot(o, taken, rect) - o.TopLeft());
  // Both frames have the same size, so this moves the brick without resizing it.
  if (!(place == o)) return CmdScaleSelection(o, place);
  // The class's own copy of the member holds the brick its ancestor gave it,
  // or none, while the composer shows the override's first place: that
  // place goes into the class, so that a save and a reload find it there.
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  const VShape shape = members ? members->GetMemberShape(name) : VShape();
  return IsEmpty(shape) ? nullptr : Change(name, AttrBricksRect, FromRect(shape.GetOutline()));
}

// The place is found once the override has run, since it depends on what
// the override brought in; it is kept as the second sub-command, so that an
// undo or redo takes both.
VComposerShell::VOverrideInPlace::VOverrideInPlace(VMembersEnumIfc::VOverrideMember* override, VComposerShell* shell)
    : composer_(shell), name_(override->name), rect_(override->rect) {
  // As the first sub-command the override runs when the base class's Redo runs. Its name and
  // rectangle were copied above for the placing that follows.
  Add(override);
}

int VComposerShell::VOverrideInPlace::Redo() {
  // When the override fails, composer_ is still set and no place is computed, so a later attempt
  // can still find one.
  if (!VCmd::Redo()) return 0;
  VComposerShell* composer = composer_;
  // Cleared so that the place is computed only on the first successful run. A later redo repeats
  // the stored sub-commands and no longer needs the shell.
  composer_ = nullptr;
  VCmd* place = composer ? composer->CmdPlaceOverride(name_, rect_) : nullptr;
  if (!place) return 1;
  Add(place);
  int placed = 0;
  try {
    // The base class's Redo has already finished at this point, so the added sub-command must be
    // run by hand this once. An exception is logged and counts as not placed, and the override
    // itself still succeeds.
    placed = place->Redo();
  } catch (const VException& e) {
    LogFatalError(e);
  }
  // A place that could not be taken leaves the override where its ancestor
  // has it, as the override alone would.
  if (!placed) delete place;
  return 1;
}

