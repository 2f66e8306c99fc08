/*
 * Turns mouse and key messages into edits, with one state object for each gesture. The idle state
 * decides from the pressed keys, the hit position and the capability bits which gesture a press
 * starts. A dragging gesture shows its progress as the owner's track shape and changes the model
 * only at the end, through one call to the owner; Escape or losing the mouse capture drops it
 * unchanged. Mouse points arrive in content pixels, while the model calls take canvas units. Code
 * that needs a state's fields reads them before SetState replaces that state.
 */
#include "composer/VComposerStates.h"

#include <cmath>
#include <cstdlib>

#include <QCursor>
#include <QScrollBar>

namespace {

VPoint CursorPos() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// The square a press hits a grip or an edge middle in.
VRect HitBox(const VPoint& p) { return VRect(p.x - 3, p.y - 3, p.x + 5, p.y + 5); }

// Both kinds have four corners, so the corner or edge opposite to i is (i + 2) % 4.
bool IsRectKind(const VShape& s) { return s.GetType() == VShape::Frame || s.GetType() == VShape::Rectangle; }

// One canvas unit per key press; y grows downwards.
VPoint ArrowDelta(int key) {
  switch (key) {
    case VComposer::KeyLeft: return {-1, 0};
    case VComposer::KeyRight: return {1, 0};
    case VComposer::KeyUp: return {0, -1};
    case VComposer::KeyDown: return {0, 1};
    default: return {};
  }
}

// A rectangle frame is hit anywhere inside its outline, not only on its lines.
bool IsInsideShape(const VShape& s, const VPoint& p) {
  return IsRectKind(s) ? s.GetOutline().IsPointInRect(p) : s.IsInside(p);
}

// Relies on the four arrow codes being consecutive, with KeyLeft the lowest and KeyDown the
// highest.
bool IsArrow(int key) { return key >= VComposer::KeyLeft && key <= VComposer::KeyDown; }

}  // namespace

// ---- idle

VComposer::VDefault::VDefault() : startCursor(CursorPos()), keyboardMode(1) {}

// The result is 1 when the message was used up and 0 when it is left to others.
int VComposer::VDefault::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  switch (message) {
    case MsgMouseMove:
      // After an arrow key the position display stays with the selection until the mouse is more
      // than 15 pixels away on either axis, so a slight jolt does not switch it: 15 keeps the
      // mode, 16 ends it.
      if (keyboardMode) {
        const VPoint d = CursorPos() - startCursor;
        keyboardMode = std::abs(d.x) <= 15 && std::abs(d.y) <= 15;
      }
      return 0;
    case MsgLButtonDown:
      owner->setFocus(Qt::MouseFocusReason);
      return OnLButtonDown(point);
    case MsgRButtonDown:
      owner->setFocus(Qt::MouseFocusReason);
      // Only Shift with the right button opens the members list; a plain right press is left
      // unhandled.
      if (!owner->IsKeyDown(KeyShift)) return 0;
      owner->SetState(new VSelectFromList(point));
      return 1;
    case MsgKeyDown: return OnKeyDown(key);
    default: return 0;
  }
}

// Returns 1 for a corner grip, 2 for the middle of an edge and 0 for neither, with the corner or
// edge number in index. Corners are tested first and win where the two hit areas overlap.
int VComposer::VDefault::HitGrip(const VPoint& point, int& index) {
  VComposer* owner = GetOwner();
  const VShape sel = owner->ToScreen(owner->GetSelectionShape());
  const VRect box = HitBox(point);
  if ((index = sel.IsCorner(box)) >= 0) return 1;
  if (sel.GetType() == VShape::Polygon || sel.GetType() == VShape::Rectangle) {
    const int e = sel.GetEdges().IsCorner(box);
    // Edges shorter than 18 pixels show no middle grip in DrawSelectionGrips, so they must not
    // react here either.
    if (e >= 0 && sel.GetEdgeLength(e) >= 18) {
      index = e;
      return 2;
    }
  }
  return 0;
}

// Returns 1 on the right border strip and 2 on the bottom one. On a canvas of 400 x 300 pixels, x
// 400 to 406 with y -7 to 299 gives 1, and y 300 to 306 with x -7 to 399 gives 2; the lower right
// corner square belongs to neither.
int VComposer::VDefault::HitCanvasStrip(const VPoint& point) {
  VComposer* owner = GetOwner();
  if (!owner->IsPrototypeValid()) return 0;
  const VPoint size = owner->ToScreen(owner->GetCanvasSize());
  if (point.x >= size.x && point.x < size.x + 7 && point.y >= -7 && point.y < size.y) return 1;
  if (point.y >= size.y && point.y < size.y + 7 && point.x >= -7 && point.x < size.x) return 2;
  return 0;
}

// The order of the tests sets the priority: panning with Space, grips, copying with Ctrl, dragging
// with Alt, selecting with Shift, moving, the canvas strips, and last a new selection. GetCursor
// has to follow the same order for the keys it looks at, or the cursor would announce another
// gesture than the press starts.
int VComposer::VDefault::OnLButtonDown(const VPoint& point) {
  VComposer* owner = GetOwner();
  const int caps = owner->GetCapabilities();
  const VShape sel = owner->ToScreen(owner->GetSelectionShape());
  if (owner->IsKeyDown(KeySpace)) {
    owner->SetState(new VMovingContent(point));
    return 1;
  }
  // Shift passes over the grips so that members beneath them can still be added to the selection.
  if (!owner->IsKeyDown(KeyShift)) {
    int index = -1;
    if (const int hit = HitGrip(point, index)) {
      // Without the edit capability the press on a grip is still used up; otherwise it would fall
      // through and start a selection.
      if (caps & 0x8) {
        if (hit == 1)
          owner->SetState(new VMovingGrip(point, index));
        else
          owner->SetState(new VMovingEdge(point, index));
      }
      return 1;
    }
  }
  const bool inside = IsInsideShape(sel, point);
  if (owner->IsKeyDown(KeyControl) && inside) {
    // The copy starts only once the mouse moves: a Ctrl+click copies nothing.
    if (caps & 0x2) owner->SetState(new VComposerCopyPress(point));
    return 1;
  }
  if (owner->IsKeyDown(KeyAlt)) {
    // Takes the member under the pointer, selected or not, and offers only effect 1. The press
    // counts as handled even where there is no member.
    VOleCourier courier(CoreId(owner->GetCore()), 0);
    if (owner->FindMemberAt(owner->ToCanvas(point), &courier)) owner->DragCourier(courier, 1, true);
    return 1;
  }
  // Tested before inside, so a Shift press within the selection changes the selection instead of
  // starting a move.
  if (owner->IsKeyDown(KeyShift)) {
    owner->SetState(new VPreselect(point));
    return 1;
  }
  if (inside) {
    owner->SetState(new VSelectOrMove(point));
    return 1;
  }
  // Comes after the selection test, so a selected member lying over the strip can still be moved.
  if (const int strip = HitCanvasStrip(point)) {
    if (caps & 0x10) {
      if (strip == 1)
        owner->SetState(new VResizingCanvasW(point));
      else
        owner->SetState(new VResizingCanvasH(point));
    }
    return 1;
  }
  owner->SetState(new VPreselect(point));
  return 1;
}

int VComposer::VDefault::OnKeyDown(int key) {
  VComposer* owner = GetOwner();
  const bool shift = owner->IsKeyDown(KeyShift), ctrl = owner->IsKeyDown(KeyControl);
  if (key == KeyEscape) {
    owner->SelectAll(false);
    return 1;
  }
  if (IsArrow(key)) {
    // Returning 0 leaves the arrow key to others when the selection can not be changed.
    if (!(owner->GetCapabilities() & 0x8)) return 0;
    if (shift) {
      owner->SetState(new VScalingSelection(key));
    } else {
      // The position display follows the selection again, and the distance that ends this mode is
      // measured from the present cursor position.
      keyboardMode = 1;
      startCursor = CursorPos();
      owner->MoveSelectionBy(ArrowDelta(key));
    }
    return 1;
  }
  if ((key == KeyPageUp || key == KeyPageDown) && !ctrl) {
    const VRect client = owner->GetClientRect();
    const int sign = key == KeyPageUp ? -1 : 1;
    // Pages by half the client area, sideways with Shift. With a client height of 600, Page Down
    // scrolls by 300.
    const VPoint step = shift ? VPoint(sign * (client.Width() / 2), 0) : VPoint(0, sign * (client.Height() / 2));
    owner->ScrollTo(owner->GetScrollPosition() + step, false);
    return 1;
  }
  if (key == KeyHome && !shift && !ctrl) {
    // Starts at -7 rather than 0 so that the border strip at the top left is visible too.
    owner->ScrollTo(VPoint(-7, -7), false);
    return 1;
  }
  return 0;
}

// Where the capability is missing a second value of the pair is returned, so the cursor shows that
// the press will do nothing.
int VComposer::VDefault::GetCursor(const VPoint& point) {
  VComposer* owner = GetOwner();
  const int caps = owner->GetCapabilities();
  if (owner->IsKeyDown(KeySpace)) return 173;
  if (owner->IsKeyDown(KeyShift)) return 0;
  int index = -1;
  if (HitGrip(point, index)) return caps & 0x8 ? 183 : 184;
  // Checked after the grips, because Ctrl on a grip still resizes and needs the grip cursor.
  if (owner->IsKeyDown(KeyControl)) return 0;
  if (IsInsideShape(owner->ToScreen(owner->GetSelectionShape()), point)) return caps & 0x8 ? 181 : 182;
  switch (HitCanvasStrip(point)) {
    case 1: return caps & 0x10 ? 177 : 178;
    case 2: return caps & 0x10 ? 179 : 180;
    default: return 0;
  }
}

bool VComposer::VDefault::GetPosInfo(VPoint& point) {
  VComposer* owner = GetOwner();
  int total = 0, selected = 0;
  owner->GetMemberCounts(total, selected);
  // Without a selection there is no corner to report, so the mouse position is used even in
  // keyboard mode.
  if (keyboardMode && selected > 0) {
    point = owner->GetSelectionShape().GetOutline().TopLeft();
    return true;
  }
  const QPoint client = owner->viewport()->mapFromGlobal(QCursor::pos());
  // Outside the viewport there is no position to show.
  if (!owner->viewport()->rect().contains(client)) return false;
  point = owner->ToCanvas(VPoint(client.x(), client.y()) + owner->GetScrollPosition());
  return true;
}

bool VComposer::VDefault::GetSizeInfo(VPoint& point) {
  VComposer* owner = GetOwner();
  int total = 0, selected = 0;
  owner->GetMemberCounts(total, selected);
  if (selected <= 0) return false;
  point = owner->GetSelectionShape().GetOutline().GetSize();
  return true;
}

// ---- common endings

int VComposerGesture::HandleMessage(unsigned message, int key, const VPoint&) {
  if ((message == VComposer::MsgKeyDown && key == VComposer::KeyEscape) || message == VComposer::MsgCaptureChanged) {
    GoIdle();
    return 1;
  }
  return 0;
}

void VComposerGesture::GoIdle() { GetOwner()->SetState(new VComposer::VDefault); }

VPoint VComposerGesture::Current() const {
  VComposer* owner = GetOwner();
  // Before the first mouse move there may be no last point, and the press point stands in for it.
  return owner->IsLastPointValid() ? owner->GetLastPoint() : start;
}

bool VComposerGesture::GetPosInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(Current());
  return true;
}

void VComposerDrag::Enter() {
  VComposer* owner = GetOwner();
  // This copy in canvas units is the base of the whole drag. Each move is computed from it and not
  // from the previous step, so rounding and snap offsets do not add up.
  selection = owner->GetSelectionShape();
  // Bricks align to the grid instead of snapping. The flag is fixed here for the whole drag, so
  // that Leave calls DoneSnaps exactly when InitSnaps was called.
  snapping = !owner->AreBricksSelected();
  owner->SetTrackShape(owner->ToScreen(selection));
  owner->InvalidateShape(owner->GetTrackShape());
  if (snapping) owner->InitSnaps(0);
}

void VComposerDrag::Leave() {
  VComposer* owner = GetOwner();
  if (snapping) {
    owner->ShowSnapContacts(VShape(), false, false);
    owner->DoneSnaps();
  }
  // Both areas need repainting: the track shape disappears, and the grips, hidden during tracking,
  // come back at the original selection. The track shape has to be read before it is cleared.
  owner->InvalidateShape(owner->GetTrackShape());
  owner->InvalidateShape(owner->ToScreen(selection));
  owner->SetTrackShape(VShape());
}

bool VComposerDrag::GetSizeInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).GetSize();
  return true;
}

void VComposerDrag::Track(const VShape& shape, const VPoint& point) {
  VComposer* owner = GetOwner();
  // The old shape is invalidated before it is replaced, or its pixels would stay behind. The small
  // square around the mouse keeps the pointer in view while dragging.
  owner->InvalidateShape(owner->GetTrackShape());
  owner->EnsureVisible(VRect(point.x - 4, point.y - 4, point.x + 4, point.y + 4), true);
  owner->SetTrackShape(shape);
  owner->InvalidateShape(shape);
}

// Below a distance of 2 nothing is pulled into place, though the drags still show contacts as long
// as snapping is on.
bool VComposerDrag::CanSnap() const { return GetOwner()->IsSnapOn() && GetOwner()->GetSnapDistance() >= 2; }

// ---- pan

void VComposer::VMovingContent::Enter() { scrollStart = GetOwner()->GetScrollPosition(); }

int VComposer::VMovingContent::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    // The content point moves with the scroll; the client point does not.
    const VPoint moved = (point - owner->GetScrollPosition()) - (start - scrollStart);
    // A press at client x 100 with scroll 0 and a move to 130 gives moved 30 and scroll -30. The
    // next event at the same client position has content x 100, and 100 - (-30) again gives 130,
    // so the view does not drift.
    owner->ScrollTo(scrollStart - moved, false);
    return 1;
  }
  if (message == MsgLButtonUp) {
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

bool VComposer::VMovingContent::GetSizeInfo(VPoint& point) {
  // The size display shows how far the view was panned.
  point = GetOwner()->ToCanvas(GetOwner()->GetScrollPosition() - scrollStart);
  return true;
}

// ---- selecting

namespace {

// Whether a content point left the square start +- 4 (right and bottom exclusive).
bool LeftStartSquare(const VPoint& start, const VPoint& p) {
  return p.x < start.x - 4 || p.x >= start.x + 4 || p.y < start.y - 4 || p.y >= start.y + 4;
}

}  // namespace

int VComposer::VPreselect::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    // Until the mouse leaves the small square the press may still be a click, so no band appears.
    if (LeftStartSquare(start, point)) {
      owner->SetState(new VSelecting(start));
      // The move that crossed the limit is passed on, so the band reaches the mouse at once. It
      // goes through GetState because this object is no longer the current state.
      owner->GetState()->HandleMessage(message, key, point);
    }
    return 1;
  }
  if (message == MsgLButtonUp) {
    // A plain click replaces the selection; with Shift the point is handed on as not exclusive.
    owner->SelectAt(owner->ToCanvas(point), !owner->IsKeyDown(KeyShift));
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

void VComposer::VSelecting::Enter() {
  // The band starts with no size at the press point; the moves then drag its corner 2.
  GetOwner()->SetTrackShape(VShape(VRect(start, start), true));
  GetOwner()->viewport()->update();
}

void VComposer::VSelecting::Leave() {
  GetOwner()->SetTrackShape(VShape());
  GetOwner()->viewport()->update();
}

int VComposer::VSelecting::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    // Scrolls along when the mouse reaches the edge, so the band can grow beyond the visible part.
    owner->EnsureVisible(VRect(point.x - 4, point.y - 4, point.x + 4, point.y + 4), true);
    VShape band = owner->GetTrackShape();
    band.Set(2, point);
    owner->SetTrackShape(band);
    owner->viewport()->update();
    return 1;
  }
  if (message == MsgLButtonUp) {
    VRect outline = owner->GetTrackShape().GetOutline();
    // Orders the edges of a band that was dragged up or to the left, from 200, 150 to 120, 90 for
    // example, before it is used as a selection rectangle.
    outline.Normal();
    owner->SelectInRect(owner->ToCanvas(outline), !owner->IsKeyDown(KeyShift));
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

bool VComposer::VSelecting::GetPosInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).TopLeft();
  return true;
}

bool VComposer::VSelecting::GetSizeInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).GetSize();
  return true;
}

// Copies the selection into a courier and runs the drag. The offered effects start with copy (1);
// capability 0x1 adds move (2), and the three higher bits each add their own bit along with 4.
// Capabilities 0x21 give 1 | 2 | 0x14 = 0x17. When the selection can not be copied no drag starts.
void VComposerCopyPress::DragCopy(VComposer* owner) {
  const int caps = owner->GetCapabilities();
  VOleCourier courier(VComposer::CoreId(owner->GetCore()), 0);
  if (!owner->CopySelectionToCourier(&courier)) return;
  int effects = 1;
  if (caps & 0x1) effects |= 2;
  if (caps & 0x20) effects |= 0x14;
  if (caps & 0x40) effects |= 0x24;
  if (caps & 0x80) effects |= 0x44;
  // The model is told that the focus is away while the drag runs and that it is back before any
  // member is removed.
  owner->NotifyFocus(false);
  const int answer = owner->DragCourier(courier, effects, false);
  owner->NotifyFocus(true);
  // The target answers move only once its paste went through.
  if (answer == 2) owner->RemoveCourierMembers(&courier);
}

void VComposerCopyPress::DragNow() {
  // owner is fetched first because GoIdle replaces this state. Going idle before the drag means
  // the composer is not in the middle of a gesture while DragCourier runs.
  VComposer* owner = GetOwner();
  GoIdle();
  DragCopy(owner);
}

int VComposerCopyPress::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == VComposer::MsgMouseMove) {
    if (LeftStartSquare(start, point)) DragNow();
    return 1;
  }
  // Releasing without having left the square makes it a normal click, so the clicked member is
  // selected and nothing is copied.
  if (message == VComposer::MsgLButtonUp) {
    owner->SelectAt(owner->ToCanvas(point), !owner->IsKeyDown(VComposer::KeyShift));
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

int VComposer::VSelectOrMove::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    // Without the edit capability the mouse can leave the square and nothing moves; the release
    // then still selects.
    if (LeftStartSquare(start, point) && (owner->GetCapabilities() & 0x8)) {
      owner->SetState(new VMovingSelection(start));
      owner->GetState()->HandleMessage(message, key, point);
    }
    return 1;
  }
  if (message == MsgLButtonUp) {
    // A click in a multiple selection keeps only the clicked member.
    owner->SelectAt(owner->ToCanvas(point), true);
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

// ---- moving

int VComposer::VMovingSelection::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    // The distance is taken from the press point, in canvas units, not from the last event.
    VPoint delta = owner->ToCanvas(point - start);
    if (snapping) {
      const bool on = CanSnap();
      // The offset is searched for the shape where the mouse has put it and then added, so the
      // shape jumps onto the partner's line and comes free once the mouse is far enough away.
      if (on) delta += owner->GetSnapOffset(selection + delta, owner->GetSnapDistance());
      owner->ShowSnapContacts(owner->IsSnapOn() ? selection + delta : VShape(), false, false);
    } else {
      // Bricks go to the grid; holding Shift places them freely.
      if (!owner->IsKeyDown(KeyShift)) delta += owner->GetGridOffset(selection + delta);
      owner->ShowSnapContacts(VShape(), false, false);
    }
    Track(owner->ToScreen(selection + delta), point);
    return 1;
  }
  if (message == MsgLButtonUp) {
    // The move is read back from the tracked shape, so the selection lands where it was last
    // shown, snap and grid included. A drag that ends where it began calls no model method.
    const VPoint move = owner->ToCanvas(owner->GetTrackShape().Get(0)) - selection.Get(0);
    if (!(move == VPoint())) owner->MoveSelectionBy(move);
    GoIdle();
    return 1;
  }
  if (message == MsgKeyDown && key == KeyControl) {
    // The move becomes a drag and drop from the press point.
    const VPoint from = start;
    // Going idle first ends the move with the selection still in place. The Ctrl key and the press
    // are then replayed at the original point, which lets the idle state check the copy
    // capability; if it is missing no copy press is created and the drag simply ends.
    owner->SetState(new VDefault);
    owner->GetState()->HandleMessage(MsgKeyDown, KeyControl, VPoint());
    owner->UpdateCursor();
    owner->GetState()->HandleMessage(MsgLButtonDown, 0, from);
    // The mouse has left the press point already: the copy starts now.
    if (auto* press = dynamic_cast<VComposerCopyPress*>(owner->GetState())) press->DragNow();
    owner->UpdateCursor();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

bool VComposer::VMovingSelection::GetPosInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).TopLeft();
  return true;
}

// Returns the grip's new place in canvas units for a mouse point, after the aspect constraint,
// snapping or the grid, and updates the shown contacts.
VPoint VComposer::VMovingGrip::Follow(const VPoint& point) {
  VComposer* owner = GetOwner();
  VPoint c = owner->ToCanvas(point);
  const int n = selection.GetCount();
  const int d = owner->GetSnapDistance();
  // Ctrl keeps the proportions. The direction comes from both neighbours of the grip, so at least
  // three points are needed.
  const bool aspect = owner->IsKeyDown(KeyControl) && n >= 3 &&
                      (IsRectKind(selection) || selection.GetType() == VShape::Polygon);
  const VPoint h = selection.Get(grip);
  double vx = 0, vy = 0;
  if (aspect) {
    const VPoint prev = selection.Get((grip + n - 1) % n), next = selection.Get((grip + 1) % n);
    // The sum of the two vectors from the neighbours to the grip is the diagonal of a rectangle.
    // For corner 40, 30 of a rectangle at 0, 0 it is 40, 30, or 0.8, 0.6 at length 1.
    vx = (h.x - prev.x) + (h.x - next.x);
    vy = (h.y - prev.y) + (h.y - next.y);
  }
  const double length = std::sqrt(vx * vx + vy * vy);
  if (aspect && length != 0) {
    vx /= length, vy /= length;
    // Projects the mouse onto that diagonal. With the grip at 40, 30 and the mouse at 50, 30, t is
    // 10 * 0.8 = 8, and the grip goes to 40 + 6, 30 + 5 = 46, 35.
    const double t = (c.x - h.x) * vx + (c.y - h.y) * vy;
    c = VPoint(h.x + static_cast<int>(std::lround(t * vx)), h.y + static_cast<int>(std::lround(t * vy)));
    if (snapping && CanSnap()) {
      const VPoint o = owner->GetSnapOffset(VShape(c), d);
      const bool xs = owner->IsHorzSnapPos(c.x + o.x), ys = owner->IsVertSnapPos(c.y + o.y);
      // Only one axis may snap, because the other coordinate has to follow the diagonal. The
      // smaller offset wins, and x wins a tie.
      if (xs && (!ys || std::abs(o.y) >= std::abs(o.x))) {
        if (vx != 0) {
          // Finds the y on the diagonal for the snapped x: from 46, 35 with an offset of 2, x
          // becomes 48 and y 30 + 8 / 0.8 * 0.6 = 36. It has to run before c.x changes, since it
          // adds the offset itself.
          c.y = h.y + static_cast<int>(std::trunc((c.x + o.x - h.x) / vx * vy));
          c.x += o.x;
        }
      } else if (ys && (!xs || std::abs(o.y) < std::abs(o.x))) {
        if (vy != 0) {
          // The same for a snap in y, again computing the other coordinate first.
          c.x = h.x + static_cast<int>(std::trunc((c.y + o.y - h.y) / vy * vx));
          c.y += o.y;
        }
      }
    }
  } else if (snapping && CanSnap()) {
    c += owner->GetSnapOffset(VShape(c), d);
  }
  if (!snapping && !owner->IsKeyDown(KeyShift)) c += owner->GetGridOffset(VShape(c));
  owner->ShowSnapContacts(snapping && owner->IsSnapOn() ? VShape(c) : VShape(), false, false);
  return c;
}

int VComposer::VMovingGrip::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    const VPoint c = Follow(point);
    VShape shape = selection;
    if (IsRectKind(selection)) {
      // Kept in a field because the release passes it to MovePoint; it reflects Alt at the last
      // move, not at the release.
      centred = owner->IsKeyDown(KeyAlt);
      const int opposite = (grip + 2) % 4;
      // With Alt the opposite corner moves the other way by the same amount, which keeps the
      // centre: a grip moved by 5, 3 moves it by -5, -3.
      if (centred) shape.Set(opposite, selection.Get(opposite) - (c - selection.Get(grip)));
    }
    shape.Set(grip, c);
    Track(owner->ToScreen(shape), point);
    return 1;
  }
  if (message == MsgLButtonUp) {
    const VPoint delta = owner->ToCanvas(owner->GetTrackShape().Get(grip)) - selection.Get(grip);
    // The second argument is the distance the grip moved, not its new position.
    if (!(delta == VPoint())) owner->MovePoint(grip, delta, centred);
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

bool VComposer::VMovingGrip::GetPosInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().Get(grip));
  return true;
}

int VComposer::VMovingGrip::GetHintId() {
  const VShape& frame = GetOwner()->GetSelectionShape();
  if (IsRectKind(frame)) return 33185;
  return frame.GetType() == VShape::Polygon ? 33184 : 33186;
}

void VComposer::VMovingEdge::Enter() {
  VComposerDrag::Enter();
  const int n = selection.GetCount();
  first = selection.Get(edge);
  // The modulo joins the last edge back to point 0.
  second = selection.Get((edge + 1) % n);
}

void VComposer::VMovingEdge::Follow(const VPoint& point) {
  VComposer* owner = GetOwner();
  const int n = selection.GetCount();
  const VPoint q = owner->ToCanvas(point);
  const bool rect = IsRectKind(selection);
  const bool restricted = selection.HasRectShape();
  // In a rectangle the edges 0 and 2 move only in y, and 1 and 3 only in x.
  const bool xOnly = restricted && (edge % 2 == 1), yOnly = restricted && (edge % 2 == 0);
  const int d = owner->GetSnapDistance();

  // The edge moves parallel to itself.
  const double ux = second.x - first.x, uy = second.y - first.y;
  const double length = std::sqrt(ux * ux + uy * uy);
  VPoint shift;
  if (length != 0) {
    const double nx = -uy / length, ny = ux / length;
    // k is the mouse's distance from the edge's line along the unit normal. For an edge from 0, 0
    // to 100, 0 and the mouse at 30, 12 the normal is 0, 1, k is 12 and the shift is 0, 12;
    // movement along the edge has no effect. An edge without length has no normal and keeps its
    // place.
    const double k = (q.x - first.x) * nx + (q.y - first.y) * ny;
    shift = VPoint(static_cast<int>(std::lround(k * nx)), static_cast<int>(std::lround(k * ny)));
  }
  VPoint H = first + shift, I = second + shift;

  if (owner->IsKeyDown(KeyControl) && rect) {
    const VPoint G = selection.Get((edge + 2) % n);
    // G is the corner diagonal to first, so L and M are the signed width and height. If either is
    // 0 there is no ratio to keep and the integer divisions below would fail.
    const int L = first.x - G.x, M = first.y - G.y;
    if (L != 0 && M != 0) {
      const bool inX = H.x != first.x;
      if (snapping && CanSnap()) {
        const VPoint o = owner->GetSnapOffset(VShape(H), d);
        if (inX)
          H.x += o.x, I.x += o.x;
        else
          H.y += o.y, I.y += o.y;
      }
      if (inX) {
        // The edge grows or shrinks by P, about half at each end. Corners 0, 0 to 80, 60 with edge
        // 1 dragged from x 80 to 100 give L 80, M -60 and P -60 * 20 / 80 = -15: H.y goes up by 7
        // and I.y down by 8, so the edge is 75 long and 100 : 75 matches 80 : 60. P / 2 - P takes
        // the odd unit.
        const int P = M * (H.x - first.x) / L;
        H.y += P / 2;
        I.y += P / 2 - P;
      } else if (H.y != first.y) {
        const int P = L * (H.y - first.y) / M;
        H.x += P / 2;
        I.x += P / 2 - P;
      }
    }
  } else if (snapping && CanSnap()) {
    VPoint o = owner->GetSnapOffset(VShape(H, I), d);
    // A rectangle's edge only moves across itself.
    if (xOnly) o.y = 0;
    if (yOnly) o.x = 0;
    H += o, I += o;
  }
  if (!snapping) {
    // For bricks each end is moved to the grid by its own offset.
    if (!owner->IsKeyDown(KeyShift)) {
      H += owner->GetGridOffset(VShape(H));
      I += owner->GetGridOffset(VShape(I));
    }
    owner->ShowSnapContacts(VShape(), false, false);
  } else {
    owner->ShowSnapContacts(owner->IsSnapOn() ? VShape(H, I) : VShape(), xOnly, yOnly);
  }

  VShape shape = selection;
  if (rect) {
    centred = owner->IsKeyDown(KeyAlt);
    if (centred) {
      const int opposite = (edge + 2) % n;
      // Only the movement across the edge is mirrored; the lengthening that Ctrl gives the edge is
      // left out.
      VPoint moved = H - first;
      if (edge % 2 == 0)
        moved.x = 0;
      else
        moved.y = 0;
      shape.Set(opposite, selection.Get(opposite) - moved);
    }
  }
  shape.Set(edge, H);
  shape.Set((edge + 1) % n, I);
  Track(owner->ToScreen(shape), point);
}

int VComposer::VMovingEdge::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == MsgMouseMove) {
    Follow(point);
    return 1;
  }
  if (message == MsgLButtonUp) {
    const VShape& track = owner->GetTrackShape();
    const int n = track.GetCount();
    // The two ends get separate distances because they differ when Ctrl has stretched the edge.
    // All of this is read before GoIdle, which clears the track shape.
    const VPoint a = owner->ToCanvas(track.Get(edge)) - first;
    const VPoint b = owner->ToCanvas(track.Get((edge + 1) % n)) - second;
    if (!(a == VPoint()) || !(b == VPoint())) owner->MoveEdge(edge, a, b, centred);
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

bool VComposer::VMovingEdge::GetPosInfo(VPoint& point) {
  const VShape& track = GetOwner()->GetTrackShape();
  const int n = track.GetCount();
  // Without at least two points there is no edge, and a count of 0 would break the modulo.
  if (n < 2) return false;
  const VPoint a = track.Get(edge), b = track.Get((edge + 1) % n);
  point = GetOwner()->ToCanvas(VPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
  return true;
}

int VComposer::VMovingEdge::GetHintId() { return IsRectKind(GetOwner()->GetSelectionShape()) ? 33183 : 33182; }

// ---- canvas size

void VComposerCanvasResize::Enter() {
  VComposer* owner = GetOwner();
  const VPoint size = owner->ToScreen(owner->GetCanvasSize());
  // The tracked frame starts at the canvas origin, so its corner 2 is the new size.
  owner->SetTrackShape(VShape(VRect(VPoint(), size), true));
  owner->InvalidateShape(owner->GetTrackShape());
  owner->InvalidateShape(owner->ToScreen(owner->GetSelectionShape()));
  // The strip is 7 pixels wide, so the press can be some pixels off the edge. Putting the cursor
  // on the edge keeps the size from jumping by that distance at the first move.
  owner->MoveCursorTo(vertical ? VPoint(start.x, size.y) : VPoint(size.x, start.y));
  owner->InitSnaps(1);
}

void VComposerCanvasResize::Leave() {
  VComposer* owner = GetOwner();
  owner->ShowSnapContacts(VShape(), false, false);
  owner->DoneSnaps();
  owner->InvalidateShape(owner->GetTrackShape());
  owner->SetTrackShape(VShape());
  // Off the strip, so the cursor does not offer the same drag again.
  QCursor::setPos(QCursor::pos() + (vertical ? QPoint(0, 4) : QPoint(4, 0)));
}

int VComposerCanvasResize::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  if (message == VComposer::MsgMouseMove) {
    const VPoint q = owner->ToCanvas(point);
    const VPoint canvas = owner->GetCanvasSize();
    const bool ctrl = owner->IsKeyDown(VComposer::KeyControl);
    // a is the dragged dimension, b the other one.
    const int ca = vertical ? canvas.y : canvas.x, cb = vertical ? canvas.x : canvas.y;
    int a = vertical ? q.y : q.x;
    // With Ctrl the other dimension keeps the canvas ratio: 400 x 300 dragged to a width of 500
    // gives 500 * 300 / 400 = 375. Otherwise it stays as it is; the test of ca avoids a division
    // by 0.
    auto other = [&](int value) { return ctrl && value != 0 && ca != 0 ? value * cb / ca : cb; };
    int b = other(a);
    const int d = owner->GetSnapDistance();
    if (owner->IsSnapOn() && d >= 2) {
      const VPoint size = vertical ? VPoint(b, a) : VPoint(a, b);
      const VPoint o = owner->GetSnapOffset(VShape(size), d);
      const int oa = vertical ? o.y : o.x, ob = vertical ? o.x : o.y;
      if (ctrl) {
        // With Ctrl only a snap of the dragged dimension counts, and the other one is computed
        // again from it; snapping both would break the ratio.
        if (vertical ? owner->IsVertSnapPos(a + oa) : owner->IsHorzSnapPos(a + oa)) {
          a += oa;
          b = other(a);
        }
      } else {
        a += oa;
        b += ob;
      }
    }
    // A mouse beyond the origin gives 0 or less, but the canvas keeps at least one unit each way.
    a = std::max(a, 1);
    b = std::max(b, 1);
    const VPoint corner = vertical ? VPoint(b, a) : VPoint(a, b);
    const VShape edgeLine =
        vertical ? VShape(VPoint(0, corner.y), corner) : VShape(VPoint(corner.x, 0), corner);
    // The contacts belong to the edge being dragged, which spans the canvas from 0 to the corner,
    // and are limited to its direction.
    owner->ShowSnapContacts(owner->IsSnapOn() ? edgeLine : VShape(), !vertical, vertical);
    const VPoint c = owner->ToScreen(corner);
    owner->InvalidateShape(owner->GetTrackShape());
    owner->EnsureVisible(VRect(c.x - 4, c.y - 4, c.x + 4, c.y + 4), true);
    VShape track = owner->GetTrackShape();
    track.Set(2, c);
    owner->SetTrackShape(track);
    owner->InvalidateShape(track);
    return 1;
  }
  if (message == VComposer::MsgLButtonUp) {
    const VPoint size = owner->ToCanvas(owner->GetTrackShape().GetOutline()).GetSize();
    // An unchanged size calls no model method.
    if (!(size == owner->GetCanvasSize())) owner->ResizeCanvas(size);
    GoIdle();
    return 1;
  }
  return VComposerGesture::HandleMessage(message, key, point);
}

bool VComposerCanvasResize::GetSizeInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).GetSize();
  return true;
}

// ---- scaling by keys

void VComposer::VScalingSelection::Enter() {
  VComposer* owner = GetOwner();
  owner->SetTrackShape(owner->ToScreen(owner->GetSelectionShape()));
  owner->InvalidateShape(owner->GetTrackShape());
  // The arrow press that created this state is replayed from the stored key, so it counts as the
  // first step.
  HandleMessage(MsgKeyDown, key, VPoint());
}

void VComposer::VScalingSelection::Leave() {
  VComposer* owner = GetOwner();
  owner->InvalidateShape(owner->GetTrackShape());
  owner->InvalidateShape(owner->ToScreen(owner->GetSelectionShape()));
  owner->SetTrackShape(VShape());
}

int VComposer::VScalingSelection::HandleMessage(unsigned message, int key, const VPoint&) {
  VComposer* owner = GetOwner();
  if (message == MsgKeyDown && IsArrow(key)) {
    // The steps are summed up: Right, Right, Down gives 2, 1.
    delta += ArrowDelta(key);
    VShape shape = owner->GetSelectionShape();
    const VRect from = shape.GetOutline();
    // The selection is scaled from its unchanged shape with the whole sum each time, so rounding
    // does not build up over many presses. The top left stays fixed while the bottom right moves.
    shape.ScaleOutline(from, VRect(from.TopLeft(), from.BottomRight() + delta));
    owner->InvalidateShape(owner->GetTrackShape());
    owner->SetTrackShape(owner->ToScreen(shape));
    owner->InvalidateShape(owner->GetTrackShape());
    return 1;
  }
  if ((message == MsgKeyDown && key == KeyEscape) || message == MsgCaptureChanged) {
    owner->SetState(new VDefault);
    return 1;
  }
  if (message == MsgKeyUp && key == KeyShift) {
    // delta is copied because SetState replaces this state. Releasing Shift ends the series, so
    // all presses together make one ScaleSelectionBy call.
    const VPoint change = delta;
    owner->SetState(new VDefault);
    if (!(change == VPoint())) owner->ScaleSelectionBy(change);
    return 1;
  }
  // Other key releases are used up, such as the arrow's own, which must not end the scaling.
  return message == MsgKeyUp ? 1 : 0;
}

bool VComposer::VScalingSelection::GetPosInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).TopLeft();
  return true;
}

bool VComposer::VScalingSelection::GetSizeInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(GetOwner()->GetTrackShape().GetOutline()).GetSize();
  return true;
}

// ---- members popup

int VComposer::VSelectFromList::HandleMessage(unsigned message, int key, const VPoint& point) {
  VComposer* owner = GetOwner();
  // The list opens at the point of release, and the state goes idle only after SelectFromList has
  // returned.
  if (message == MsgRButtonUp) {
    owner->SelectFromList(owner->ToCanvas(point));
    GoIdle();
    return 1;
  }
  // Escape and the loss of capture still end the state; whatever else arrives while the button is
  // down is used up without effect.
  if (VComposerGesture::HandleMessage(message, key, point)) return 1;
  return 1;
}

bool VComposer::VSelectFromList::GetPosInfo(VPoint& point) {
  point = GetOwner()->ToCanvas(start);
  return true;
}
