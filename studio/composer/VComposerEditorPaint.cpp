// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VProtoIfc.h"

#include <algorithm>
#include <map>
#include <vector>

#include "composer/VComposerEditor.h"
#include "composer/VNoteRenderer.h"
#include "controls/DrawingHelpers.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "panels/VToons.h"
#include "shells/VComposerShell.h"
#include "shells/VMembersEnumIfc.h"

namespace {

// DrawNotes draws these three kinds and DrawBricks skips them, so no note also gets a brick.
bool IsNote(int kind) { return kind == IdNOGR || kind == IdNOLE || kind == IdNOAR; }

// A closed polygon in the 1/16-pixel path form of the selection fills.
std::vector<int32_t> PolygonPath(const VShape& shape, const VRect& r) {
  // The list is the point count, then n + 1 points as x, y pairs with the first repeated to close
  // the polygon, then a final 0: a triangle gives 1 + 8 + 1 = 10 values. A point at x 103 with
  // r.left 100 is stored as 3 * 16 = 48. The shape needs at least one point because of i % n;
  // DrawMemberOutline returns before the call when there is none.
  const int n = shape.GetCount();
  std::vector<int32_t> path{n};
  for (int i = 0; i <= n; ++i) {
    const VPoint p = shape.Get(i % n);
    path.push_back((p.x - r.left) * 16);
    path.push_back((p.y - r.top) * 16);
  }
  path.push_back(0);
  return path;
}

// The outline the snap lines reach: points of lines and polygons lie on
// pixels, rectangles end before their right and bottom.
VRect SnapOutline(const VShape& shape) {
  VRect outline = shape.GetOutline();
  if (shape.GetType() != VShape::Frame && shape.GetType() != VShape::Rectangle) {
    --outline.right;
    --outline.bottom;
  }
  return outline;
}

// The extent of one snap line, empty until something widens it.
struct VExtent {
  bool any = false;
  int from = 0, to = 0;
  // The first call takes a and b as they are, so the initial zeros do not pull the range to 0.
  // Widen(40, 60) and then Widen(10, 50) give 10 to 60.
  void Widen(int a, int b) {
    from = any ? std::min(from, a) : a;
    to = any ? std::max(to, b) : b;
    any = true;
  }
};

}  // namespace

// Scales the canvas area to content pixels and shifts it so that the top left of r becomes 0, 0.
// The empty rectangle of outline mode makes DrawMemberOutline and the snap lines leave out their
// inner passes.
VRect VComposerEditor::GetClipRect(const VRect& r, bool outline) {
  if (outline) return VRect();
  return ToScreen(VRect(VPoint(), GetCanvasSize())) - r.TopLeft();
}

// The storage is searched by the member's entity path, not by its bare name. Without a members
// list the result is null as well.
VTag* VComposerEditor::FindMemberTag(const VString& name) {
  VMembersEnumIfc* members = Members();
  VStorage* storage = composerShell ? composerShell->GetStorage() : nullptr;
  return members && storage ? storage->FindTag(members->GetEntityPath(name)) : nullptr;
}

void VComposerEditor::DrawPrototype(VDib& dib, const VRect& r) {
  // Without a valid prototype or its buffer nothing is drawn, and the checks that RenderLayers
  // paints just before stay visible.
  const VDib* picture = protoIfc && protoIfc->IsValid() ? protoIfc->GetBufferData() : nullptr;
  if (picture) DrawScaledPicture(dib, r, *picture, VRect(VPoint(), GetCanvasSize()), false);
}

void VComposerEditor::DrawNotes(VDib& dib, const VRect& r) {
  VMembersEnumIfc* members = Members();
  if (!members) return;
  VRect visible = ToCanvas(r);
  // At high zoom a narrow strip of pixels can fall within one canvas unit and convert to an empty
  // rectangle. It is widened to one unit, or the intersections below would be empty and the note
  // would not be repainted there.
  visible.right = std::max(visible.right, visible.left + 1);
  visible.bottom = std::max(visible.bottom, visible.top + 1);
  VNoteRenderer& renderer = VNoteRenderer::Get();
  const int count = members->GetMembersCount();
  for (int i = 0; i < count; ++i) {
    const VMemberDescr descr = members->GetMemberDescr(i);
    if (!IsNote(descr.kind)) continue;
    const VShape shape = members->GetMemberShape(i);
    const bool selected = selectIfc && selectIfc->IsSelected(descr.name);
    if (descr.kind == IdNOAR) {
      // The outline of a horizontal or vertical arrow can be flat, and the bitmap drawn along it
      // covers pixels beside it, so the visibility test uses a larger area.
      VRect reach = shape.GetOutline();
      reach.Grow({16, 16});
      if (shape.GetType() == VShape::Polyline && !(reach & visible).IsEmpty())
        DrawNoteArrow(dib, r, renderer.GetArrow(), shape);
      continue;
    }
    const VRect outline = shape.GetOutline();
    if (shape.GetType() != VShape::Rectangle || (outline & visible).IsEmpty()) continue;
    const bool group = descr.kind == IdNOGR;
    const VString text = VAttribute::Attribute(FindMemberTag(descr.name), group ? u"Caption" : u"Text", VString());
    // Pictures are rendered at canvas size, one pixel per unit; DrawNotePicture applies the zoom.
    auto picture = group ? renderer.RenderGroup(outline.Width(), outline.Height(), text, selected)
                         : renderer.RenderLegend(outline.Width(), outline.Height(), text, selected);
    if (picture) DrawNotePicture(dib, r, *picture, outline);
  }
}

void VComposerEditor::DrawViewFrames(VDib& dib, const VRect& r, bool outline, const VRect& canvas,
                                     const VShape& selection) {
  VMembersEnumIfc* members = Members();
  if (!members) return;
  const VRect clip = outline ? VRect() : ToScreen(canvas) - r.TopLeft();
  const int count = members->GetMembersCount();
  for (int i = 0; i < count; ++i) {
    const VMemberDescr descr = members->GetMemberDescr(i);
    // Members with this flag are drawn here as frames; DrawBricks skips them and takes the rest.
    if (!(descr.state & VMemberDescr::mdCoreView)) continue;
    const VShape shape = members->GetMemberShape(i);
    if (shape.GetCount() == 0) continue;
    DrawMemberOutline(dib, r, shape, clip, selection, selectIfc && selectIfc->IsSelected(descr.name), false);
  }
}

// Fills the member's area, then strokes its border. Both have a pass outside clip; partners get
// further passes inside it, selected members only one for the border. Shapes other than rectangles
// and polygons are not filled. shape and selection are in canvas units, r in content pixels.
void VComposerEditor::DrawMemberOutline(VDib& dib, const VRect& r, const VShape& shape, const VRect& clip,
                                        const VShape& selection, bool selected, bool partner) {
  if (shape.GetCount() == 0 || shape.GetCount() > 16) return;
  const VShape content = ToScreen(shape);
  // Two extra pixels leave room for the strokes, which are up to 4 wide.
  VRect reach = content.GetOutline();
  reach.Grow({2, 2});
  if ((reach & r).IsEmpty()) return;
  const uint32_t fill = selected ? 0x10CC0000u : 0x10000000u, line = selected ? 0x28CC0000u : 0x28000000u;
  // An empty clip touches every pixel, so the inner passes need a real one.
  const bool inner = !clip.IsEmpty();
  const int type = shape.GetType();
  if (type == VShape::Rectangle) {
    const VRect o = content.GetOutline() - r.TopLeft();
    dib.FillSelectionArea(fill, fill, o.left, o.top, o.Width(), o.Height(), r.left, r.top, clip.left, clip.top,
                          clip.right, clip.bottom, 1);
    if (partner && inner)
      dib.FillSelectionArea(20, 20, o.left, o.top, o.Width(), o.Height(), r.left, r.top, clip.left, clip.top,
                            clip.right, clip.bottom, 0);
  } else if (type == VShape::Polygon) {
    const std::vector<int32_t> path = PolygonPath(content, r);
    dib.FillSelectionArea(fill, fill, path.data(), r.left, r.top, clip.left, clip.top, clip.right, clip.bottom, 1, 0);
    if (partner && inner)
      dib.FillSelectionArea(20, 20, path.data(), r.left, r.top, clip.left, clip.top, clip.right, clip.bottom, 0, 0);
  }
  // A member that makes up the whole selection keeps its fill, but its border is left to
  // DrawSelectionGrips. Partners get past this test because DrawSelection passes an empty shape,
  // and so do selected members during a drag, when RenderLayers passes an empty selection.
  if (shape == selection) return;
  int segments = 0;
  const std::vector<float> points = BorderPoints(content, r, segments);
  // a and b are auto so that the uint32_t colours and the plain int values reach
  // DrawSelectionBorder with their own types.
  auto border = [&](auto a, auto b, float thickness, int outside) {
    dib.DrawSelectionBorder(a, b, thickness, points.data(), segments, r.left, r.top, clip.left, clip.top, clip.right,
                            clip.bottom, outside);
  };
  if (partner && inner) {
    border(0x40FFFFFFu, 0x40FFFFFFu, 4.0f, 0);
    border(128, 128, 2.0f, 0);
  } else if (selected && inner) {
    border(50, 50, 2.0f, 0);
  }
  border(line, line, 2.0f, 1);
}

void VComposerEditor::DrawBricks(VDib& dib, const VRect& r) {
  VMembersEnumIfc* members = Members();
  if (!members) return;
  const VRect visible = ToCanvas(r);
  const double s = GetScale();
  const int count = members->GetMembersCount();
  for (int i = 0; i < count; ++i) {
    const VMemberDescr descr = members->GetMemberDescr(i);
    if ((descr.state & VMemberDescr::mdCoreView) || IsNote(descr.kind)) continue;
    const VShape shape = members->GetMemberShape(i);
    const VRect outline = shape.GetOutline();
    if (shape.GetType() == VShape::Empty || (outline & visible).IsEmpty()) continue;
    const VString& kind = GetEntityIdText(descr.kind);
    VToon* toon = VToons::Get().FindToon(kind, descr.iconType, VString());
    // A kind without a toon gets no brick.
    if (!toon) continue;
    uint32_t nameColor = 0x000000, kindColor = ShadeColor(0x000000, 80);
    // The error colours win when a member is both faulty and overridden.
    if (descr.state & VMemberDescr::mdError) {
      nameColor = kindColor = 0x0000C8;
    } else if (descr.state & VMemberDescr::mdOverriden) {
      nameColor = 0x505050;
      kindColor = ShadeColor(0x505050, 20);
    }
    // The brick gets its outline in canvas units, together with the scale and the origin of r,
    // unlike the frames, whose shapes are converted before drawing.
    toon->DrawBrick(dib, outline.left, outline.top, outline.right, outline.bottom,
                    selectIfc && selectIfc->IsSelected(descr.name), descr.name, nameColor | 0xFF000000u,
                    kind + u" " + descr.type, kindColor | 0xFF000000u, s, 1, r.left, r.top);
  }
}

// Shows what a drag currently snaps to: the outlines of the partners, then a line for each shared
// x or y. The extents are collected before any line is drawn, so that one line spans the dragged
// shape and the partners on it.
void VComposerEditor::DrawSelection(VDib& dib, const VRect& r, bool outline) {
  VMembersEnumIfc* members = Members();
  if (!composerShell || !members || !selectIfc || !protoIfc) return;
  const VRect clip = GetClipRect(r, outline);
  const VRect dragged = SnapOutline(snapShape);
  std::map<int, VExtent> rows, columns;
  // Indexing the map creates an empty extent, so each shown y has a row before any partner widens
  // it, and equal positions share one row.
  for (int i = 0; i < shownYSnaps.GetSize(); ++i) rows[shownYSnaps.Get(i)];
  for (int i = 0; i < shownXSnaps.GetSize(); ++i) columns[shownXSnaps.Get(i)];
  for (int i = 0; i < shownContacts.GetSize(); ++i) {
    const int m = shownContacts.Get(i);
    VShape shape;
    if (m >= 0) {
      shape = members->GetMemberShape(m);
    } else {
      // An empty area leaves the shape without points, and the entry is then skipped.
      const VRect area = m == -1 ? protoIfc->GetBounds() : VRect(VPoint(), protoIfc->EstimateScreenSize());
      if (!area.IsEmpty()) shape = VShape(area, false);
    }
    if (shape.GetCount() == 0) continue;
    DrawMemberOutline(dib, r, shape, clip, VShape(), false, true);
    // The screen gets its outline but does not stretch the lines, which would otherwise run across
    // its whole size.
    if (m == -2) continue;
    const VRect o = SnapOutline(shape);
    // Both answer places in the lists they are given.
    const VIndexVector ys = composerShell->GetVertSnaps(shownYSnaps, m);
    // With shownYSnaps holding 40 and 90, an answer of 1 means the second entry and widens the row
    // at y 90.
    for (int k = 0; k < ys.GetSize(); ++k) rows[shownYSnaps.Get(ys.Get(k))].Widen(o.left, o.right);
    const VIndexVector xs = composerShell->GetHorzSnaps(shownXSnaps, m);
    for (int k = 0; k < xs.GetSize(); ++k) columns[shownXSnaps.Get(xs.Get(k))].Widen(o.top, o.bottom);
  }
  // With xOnly set the dragged shape widens no row, so a row appears only where a partner has
  // widened it. yOnly does the same for columns.
  if (!xOnly)
    for (auto& [y, extent] : rows) extent.Widen(dragged.left, dragged.right);
  if (!yOnly)
    for (auto& [x, extent] : columns) extent.Widen(dragged.top, dragged.bottom);
  const double s = GetScale();
  auto line = [&](float x0, float y0, float x1, float y1) {
    const float points[4] = {x0, y0, x1, y1};
    // The outside pass comes first, then the one inside the canvas if there is a clip. Each pass
    // puts a 2 pixel line on top of a 4 pixel one.
    for (int outside : {1, 0}) {
      if (!outside && clip.IsEmpty()) break;
      dib.DrawSelectionBorder(outside ? 0x70FFFFFFu : 0x40FFFFFFu, outside ? 0x70FFFFFFu : 0x40FFFFFFu, 4.0f, points,
                              1, r.left, r.top, clip.left, clip.top, clip.right, clip.bottom, outside);
      dib.DrawSelectionBorder(0xFF003070u, 0xFFFFCF8Fu, 2.0f, points, 1, r.left, r.top, clip.left, clip.top,
                              clip.right, clip.bottom, outside);
    }
  };
  for (const auto& [y, extent] : rows) {
    if (!extent.any) continue;
    const float at = static_cast<float>(y * s - r.top);
    // The ends reach 8 pixels past the extent at any zoom: 10 to 60 at scale 2 with r.left 0 runs
    // from 20 - 8 = 12 to 120 + 8 = 128.
    line(static_cast<float>(extent.from * s - 8 - r.left), at, static_cast<float>(extent.to * s + 8 - r.left), at);
  }
  for (const auto& [x, extent] : columns) {
    if (!extent.any) continue;
    const float at = static_cast<float>(x * s - r.left);
    line(at, static_cast<float>(extent.from * s - 8 - r.top), at, static_cast<float>(extent.to * s + 8 - r.top));
  }
}
