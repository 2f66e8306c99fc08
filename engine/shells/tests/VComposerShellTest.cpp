/*
 * Drives a running composer over one unit and checks what it finds under a point, what it selects,
 * how it snaps a dragged shape and when it asks for a redraw. The fixture builds a chain: the
 * editor works on the unit, the composer is attached to the editor, and a panel attached to the
 * composer receives its events. Members enter through the unit, the editor recounts them, and the
 * composer answers with member indexes or -1. Views take their shapes from the editor's table by
 * name, the other kinds from their attributes.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

using Editor = ViewsEditor;

// Events of other types pass unnoticed, since both casts give null for them. The counts run from
// SetUp on and no test resets them, so an expected number covers setup and action together.
class AreaPanel : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    if (dynamic_cast<VComposerShellIfc::VOnUpdateArea*>(event)) ++areas;
    if (auto* e = dynamic_cast<VComposerShellIfc::VOnUpdateFrame*>(event)) frames.push_back(e->area);
    return 0;
  }
  int areas = 0;
  std::vector<VRect> frames;
};

VShape Line(int x1, int y1, int x2, int y2) { return VShape(VPoint(x1, y1), VPoint(x2, y2)); }

struct Composer : ::testing::Test {
  // Members die in reverse order of declaration, so the editor, which is built over the unit, is
  // gone before the tree that holds the unit.
  VRoot root;
  VTag* unit = nullptr;
  std::unique_ptr<Editor> editor;
  RunningComposer composer;
  AreaPanel panel;
  const VRect all{-1000, -1000, 1000, 1000};

  void SetUp() override {
    unit = new VUnitEntity(u"App");
    root.Add(unit, nullptr);
    editor = std::make_unique<Editor>(unit);
    editor->Attach(&composer);
    composer.Attach(&panel);
  }
  void TearDown() override {
    composer.Detach(&panel);
    editor->Detach(&composer);
  }
  int Index(const char16_t* name) { return editor->FindMember(name); }
  // Adds a member and lets the editor count it.
  void Add(const char16_t* name, int kind, std::initializer_list<std::pair<VString, VString>> attrs = {}) {
    AddEntity(unit, name, kind, attrs);
    editor->SetMembersEnumTag(unit);
  }
  void Brick(const char16_t* name, const char16_t* rect) { Add(name, IdPROP, {{u"Brick", rect}}); }
  void View(const char16_t* name, const VShape& shape) {
    editor->views[Text(name)] = shape;
    Add(name, IdOBJE);
  }
  int Hit(int x, int y) { return composer.FindMemberAt(VPoint(x, y), all, all, 0); }
};

TEST_F(Composer, BricksAreHitBeforeViewsAndTheUpperBrickFirst) {
  Brick(u"low", u"<0,0,100,40>");
  View(u"view", VShape(VRect(0, 0, 200, 200), false));
  Brick(u"high", u"<50,0,150,40>");
  // All three shapes cover (75, 20). At x = 10 the upper brick, which starts at 50, drops out, and
  // at y = 100 both bricks, which end at 40, do.
  EXPECT_EQ(Hit(75, 20), Index(u"high"));
  EXPECT_EQ(Hit(10, 20), Index(u"low"));
  EXPECT_EQ(Hit(10, 100), Index(u"view"));
  EXPECT_EQ(Hit(500, 500), -1);
  const VIndexVector found = composer.FindMembersAt(VPoint(75, 20), all, all);
  ASSERT_EQ(found.GetSize(), 3);
  EXPECT_EQ(found.Get(0), Index(u"high"));
  EXPECT_EQ(found.Get(1), Index(u"low"));
  EXPECT_EQ(found.Get(2), Index(u"view"));
}

TEST_F(Composer, AnArrowNearThePointWinsOverTheGroupAroundIt) {
  Add(u"group", IdNOGR, {{u"Bounds", u"<0,0,200,200>"}});
  Add(u"arrow", IdNOAR, {{u"Point1", u"<0,103>"}, {u"Point2", u"<200,103>"}});
  EXPECT_EQ(Hit(100, 100), Index(u"arrow"));
  EXPECT_EQ(Hit(100, 50), Index(u"group"));
}

TEST_F(Composer, AViewLineIsHitOnlyWithinItsTolerance) {
  View(u"line", Line(0, 0, 100, 0));
  EXPECT_EQ(editor->GetMemberShape(0).IsInside(VPoint(50, 3), VComposerShell::Tolerance), 163);
  EXPECT_EQ(Hit(50, 3), 0);
  EXPECT_EQ(Hit(50, 5), -1);
}

TEST_F(Composer, UnselectedViewsCountOnlyInTheViewArea) {
  View(u"view", VShape(VRect(0, 0, 100, 100), false));
  const VRect viewArea(0, 0, 50, 50);
  EXPECT_EQ(composer.FindMemberAt(VPoint(70, 70), viewArea, all, 0), -1);
  // The point is inside the view, which reaches 100, but outside the view area, which ends at 50.
  // Being selected is not enough there: the last argument must be 1 as well.
  composer.Select(u"view", 0);
  EXPECT_EQ(composer.FindMemberAt(VPoint(70, 70), viewArea, all, 0), -1);
  EXPECT_EQ(composer.FindMemberAt(VPoint(70, 70), viewArea, all, 1), 0);
}

TEST_F(Composer, TogglingByPointAndByBand) {
  Brick(u"a", u"<0,0,100,40>");
  Brick(u"b", u"<200,0,300,40>");
  View(u"flat", VShape(VRect(10, 100, 60, 100), false));
  EXPECT_EQ(composer.Toggle(VPoint(10, 10), all, all, 0), 1);
  // With 1 as the last argument the previous selection goes, so b alone is left here, and the miss
  // at (500, 500) leaves nothing selected.
  EXPECT_EQ(composer.Toggle(VPoint(210, 10), all, all, 1), 1);
  EXPECT_EQ(composer.IsSelected(u"a"), 0);
  EXPECT_EQ(composer.IsSelected(u"b"), 1);
  EXPECT_EQ(composer.Toggle(VPoint(500, 500), all, all, 1), 0);
  EXPECT_EQ(composer.GetSelectedCount(), 0);
  // A member of height 0 inside the band is not counted.
  EXPECT_EQ(composer.Toggle(VRect(0, 50, 100, 150), all, all, 0), 0);
  EXPECT_EQ(composer.Toggle(VRect(-10, -10, 310, 50), all, all, 0), 2);
  EXPECT_EQ(composer.GetSelectedCount(), 2);
  // b is dropped, and a, selected before, stays selected instead of being toggled off. The result
  // counts what the band caught.
  EXPECT_EQ(composer.Toggle(VRect(-10, -10, 110, 50), all, all, 1), 1);
  EXPECT_EQ(composer.GetSelectedCount(), 1);
  EXPECT_EQ(composer.IsSelected(u"a"), 1);
}

TEST_F(Composer, TheFrameOfOneArrowIsItsLineOfTwoTheirBounds) {
  Add(u"arrow", IdNOAR, {{u"Point1", u"<0,0>"}, {u"Point2", u"<100,0>"}});
  Brick(u"brick", u"<0,50,100,90>");
  composer.Select(u"arrow", 0);
  const VShape one = composer.GetSelectionFrame();
  EXPECT_EQ(one.GetType(), VShape::Polyline);
  EXPECT_EQ(one.GetCount(), 2);
  composer.Select(u"brick", 0);
  const VShape& two = composer.GetSelectionFrame();
  EXPECT_EQ(two.GetType(), VShape::Rectangle);
  // The arrow's last point at x = 100 lies inside its bounds, which therefore end at 101 and
  // outreach the brick's 100. The top comes from the arrow, the bottom from the brick.
  EXPECT_EQ(two.GetOutline(), VRect(0, 0, 101, 90));
  ASSERT_FALSE(panel.frames.empty());
  EXPECT_EQ(panel.frames.back(), VRect(0, 0, 101, 90));
  composer.Deselect(u"arrow");
  EXPECT_EQ(composer.GetSelectionFrame().GetOutline(), VRect(0, 50, 100, 90));
}

TEST_F(Composer, OnlyTheRemovalAnnouncementRedraws) {
  Brick(u"a", u"<0,0,100,40>");
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VRemoveMember(u"a")), 1);
  EXPECT_EQ(panel.areas, 1);
}

TEST_F(Composer, ShapeAttributesRedrawTheMember) {
  Add(u"g", IdNOGR, {{u"Bounds", u"<0,0,100,100>"}, {u"Caption", u"x"}});
  VAttrsEnumIfc::VOnChangeValue before(u"g", VAttrName(u"Caption"), 1, 0);
  VAttrsEnumIfc::VOnChangeValue caption(u"g", VAttrName(u"Caption"), 1, 1);
  VAttrsEnumIfc::VOnChangeValue bounds(u"g", VAttrName(u"Bounds"), 1, 1);
  VAttrsEnumIfc::VOnChangeValue value(u"g", VAttrName(u"Bounds"), 0, 1);
  // Sent as bare announcements: no command runs, so the redraws counted come from the events
  // alone.
  for (VEvent* e : {static_cast<VEvent*>(&before), static_cast<VEvent*>(&caption), static_cast<VEvent*>(&bounds),
                    static_cast<VEvent*>(&value)})
    editor->Event(e);
  EXPECT_EQ(panel.areas, 2);
}

TEST_F(Composer, SnapTablesHoldViewsAndTheRunningCanvas) {
  View(u"box", VShape(VRect(10, 20, 30, 40), false));
  Brick(u"brick", u"<0,0,100,40>");
  composer.InitSnaps(1);
  // Five points for the box, its corners and centre, five for the canvas marked -1, and one marked
  // -2; the brick adds nothing.
  EXPECT_EQ(composer.GetSnapCount(), 5 + 5 + 1);
  std::vector<std::tuple<int, int, int>> canvas;
  for (const auto& r : composer.vertSnaps)
    if (r.member < 0) canvas.emplace_back(r.x, r.y, r.member);
  std::sort(canvas.begin(), canvas.end());
  EXPECT_EQ(canvas, (std::vector<std::tuple<int, int, int>>{
                        {0, 0, -1}, {0, 272, -1}, {240, 136, -1}, {480, 0, -1}, {480, 272, -1}, {720, 576, -2}}));
  EXPECT_EQ(composer.IsHorzSnapPos(20), 1);  // the box's centre
  EXPECT_EQ(composer.IsVertSnapPos(30), 1);
  EXPECT_EQ(composer.IsHorzSnapPos(100), 0);  // bricks give no snap points
  composer.DoneSnaps();
  EXPECT_EQ(composer.GetSnapCount(), 0);
  // The box corner at (10, 20) is 1 away on both axes, but with the tables emptied there is
  // nothing to snap to.
  EXPECT_EQ(composer.GetSnapOffset(VShape(VPoint(11, 21)), 4), VPoint(0, 0));
}

TEST_F(Composer, SnapOffsetPrefersTheLaterOfEqualScores) {
  View(u"left", VShape(VPoint(97, 1000)));
  View(u"right", VShape(VPoint(103, 2000)));
  composer.InitSnaps(0);
  // Both views are 3 away in x, at 97 and 103; the later one wins and gives +3 rather than -3.
  EXPECT_EQ(composer.GetSnapOffset(VShape(VPoint(100, 500)), 4), VPoint(3, 0));
  // The axes are settled apart: x snaps to the right view, y to the left one at 1000. A distance
  // equal to the limit of 4 still counts; 1005 is 5 away and leaves y as it is.
  EXPECT_EQ(composer.GetSnapOffset(VShape(VPoint(100, 1004)), 4), VPoint(3, -4));
  EXPECT_EQ(composer.GetSnapOffset(VShape(VPoint(100, 1005)), 4), VPoint(3, 0));
}

TEST_F(Composer, ContactsAndSnapPositions) {
  View(u"box", VShape(VRect(0, 0, 100, 50), false));
  composer.InitSnaps(0);
  const VShape dragged(VRect(200, 0, 300, 50), false);
  VIndexVector contacts = composer.GetSnapContacts(dragged, 0, 0);
  // The box on the left and the canvas spanning the row, in ascending order.
  ASSERT_EQ(contacts.GetSize(), 2);
  EXPECT_EQ(contacts.Get(0), -1);
  EXPECT_EQ(contacts.Get(1), 0);
  EXPECT_EQ(composer.GetSnapContacts(dragged, 1, 1).GetSize(), 0);
  // One entry with the value 0, the box's index; the canvas, -1, takes no part.
  VIndexVector members(1, 0);
  // The dragged shape's x values 200, 250, 300 touch nothing of the box;
  // its top and bottom edges do.
  EXPECT_EQ(composer.GetHorzSnaps(dragged, members).GetSize(), 0);
  VIndexVector ys = composer.GetVertSnaps(dragged, members);
  ASSERT_EQ(ys.GetSize(), 2);
  EXPECT_EQ(ys.Get(0), 0);
  EXPECT_EQ(ys.Get(1), 50);
  // The centre line of the box counts only while its edges are not listed.
  VIndexVector positions(3);
  positions.Set(0, 0);
  positions.Set(1, 25);
  positions.Set(2, 50);
  EXPECT_EQ(composer.GetVertSnaps(positions, 0).GetSize(), 2);
  VIndexVector centre(1, 25);
  EXPECT_EQ(composer.GetVertSnaps(centre, 0).GetSize(), 1);
}

}  // namespace
