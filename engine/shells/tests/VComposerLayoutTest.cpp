/*
 * Checks where the composer puts selected members when it aligns, distributes, scales, moves an
 * edge or places a paste. Canvas adds a member to the unit, shows it to a recording editor and
 * selects it; the composer then sends its changes to that editor, which notes them as
 * "name.Attribute=value" and counts the commands. Bricks change their Brick attribute, views their
 * Bounds, Point, or Point1 and Point2. An operation that moves nothing must send no command.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"

namespace {

using Recorder = RecordingEditor;

class Composer : public VComposerShell {
public:
  using VComposerShell::MoveAfterPaste;
};

// A unit edited through a recording editor, with its composer.
struct Canvas {
  VRoot root;
  VTag* unit = nullptr;
  std::unique_ptr<Recorder> editor;
  Composer composer;

  Canvas() {
    unit = new VUnitEntity(u"App");
    root.Add(unit, nullptr);
    editor = std::make_unique<Recorder>(unit);
    editor->Attach(&composer);
  }
  // Runs before the members are destroyed, so the composer is detached while both it and the
  // editor still exist.
  ~Canvas() { editor->Detach(&composer); }

  // Bricks are at least 56 wide and always 40 high.
  void Brick(const char16_t* name, const char16_t* rect) {
    AddEntity(unit, name, IdPROP, {{u"Brick", rect}});
    editor->SetMembersEnumTag(unit);
    composer.Select(name, 0);
  }
  void View(const VString& name, const VShape& shape) {
    // The view's shape lives in the recorder, not in the model, and is set before the composer
    // selects the member.
    editor->views[Text(name)] = shape;
    AddEntity(unit, name.Get(), IdOBJE);
    editor->SetMembersEnumTag(unit);
    composer.Select(name, 0);
  }
  std::vector<std::string>& Changes() { return editor->changes; }
};

struct Layout : ::testing::Test, Canvas {};

TEST_F(Layout, AligningChangesOnlyWhatIsOutOfPlace) {
  Brick(u"a", u"<10,0,70,40>");
  Brick(u"b", u"<50,0,110,40>");
  // Brick a already starts at 10, so just b is changed and keeps its width of 60.
  composer.AlignSelection(VRect(10, 0, 100, 100), VComposerShell::AlignLeft);
  EXPECT_EQ(Changes(), std::vector<std::string>{"b.Brick=<10,0,70,40>"});
  composer.Deselect(u"b");
  composer.AlignSelection(VRect(10, 0, 100, 100), VComposerShell::AlignLeft);
  EXPECT_EQ(editor->commands, 1);
  // The middle of the frame is 50, so a brick 60 wide runs from 20 to 80.
  composer.AlignSelection(VRect(0, 0, 100, 100), VComposerShell::AlignHCenter);
  EXPECT_EQ(Changes().back(), "a.Brick=<20,0,80,40>");
}

TEST(LayoutDistribute, SpreadsCentresOrGapsAndLeavesTooFewMembersAlone) {
  struct Case {
    VComposerShell::VDistributeMode mode;
    std::vector<VRect> views;
    std::vector<std::string> changes;
  } cases[] = {
      {VComposerShell::DistributeHCenters, {{0, 0, 20, 10}, {10, 0, 30, 10}, {50, 0, 70, 10}}, {"m1.Bounds=<25,0,45,10>"}},
      {VComposerShell::DistributeVCenters, {{0, 0, 10, 20}, {0, 10, 10, 30}, {0, 50, 10, 70}}, {"m1.Bounds=<0,25,10,45>"}},
      {VComposerShell::DistributeHGaps, {{0, 0, 10, 10}, {12, 0, 22, 10}, {40, 0, 50, 10}}, {"m1.Bounds=<20,0,30,10>"}},
      {VComposerShell::DistributeVGaps, {{0, 0, 10, 10}, {0, 12, 10, 22}, {0, 40, 10, 50}}, {"m1.Bounds=<0,20,10,30>"}},
      // Unsorted input: the order of the centres counts, not that of the members.
      {VComposerShell::DistributeHCenters, {{50, 0, 70, 10}, {0, 0, 20, 10}, {10, 0, 30, 10}}, {"m2.Bounds=<25,0,45,10>"}},
      {VComposerShell::DistributeHCenters, {{5, 0, 20, 10}}, {}},
      {VComposerShell::DistributeVCenters, {{5, 0, 20, 10}}, {}},
      {VComposerShell::DistributeHGaps, {{0, 0, 10, 10}, {40, 0, 50, 10}}, {}},
  };
  for (const Case& c : cases) {
    // A new canvas per row starts the change list and the command count from nothing.
    Canvas canvas;
    for (size_t i = 0; i < c.views.size(); ++i)
      canvas.View(VString(u"m") + VString::Int(static_cast<int>(i)), VShape(c.views[i], false));
    canvas.composer.DistributeSelection(VRect(), c.mode);
    EXPECT_EQ(canvas.Changes(), c.changes) << c.mode << " " << c.views.size();
    EXPECT_EQ(canvas.editor->commands, c.changes.empty() ? 0 : 1);
  }
}

TEST_F(Layout, ScalingMapsViewsAndMovesBricksWithTheFrameEdges) {
  View(u"view", VShape(VRect(0, 0, 100, 50), false));
  Brick(u"brick", u"<0,100,80,140>");
  // The right edge of the frame moves by 100. The view doubles its width, while the brick takes
  // the shift of each edge: left stays 0, right goes from 80 to 180.
  composer.ScaleSelection(VRect(0, 0, 100, 50), VRect(0, 0, 200, 50));
  EXPECT_EQ(Changes(), (std::vector<std::string>{"brick.Brick=<0,100,180,140>", "view.Bounds=<0,0,200,50>"}));

  Changes().clear();
  composer.DeselectAll();
  View(u"dot", VShape(VPoint(3, 0)));
  // The point is scaled although it lies outside the frame: 3 times 3/2 is 4.5, which is cut to 4.
  composer.ScaleSelection(VRect(0, 0, 2, 2), VRect(0, 0, 3, 2));
  EXPECT_EQ(Changes(), std::vector<std::string>{"dot.Point=<4,0>"});
}

TEST_F(Layout, MovingTheTopEdgeScalesIntoTheSmallerFrame) {
  View(u"a", VShape(VRect(0, 0, 100, 50), false));
  composer.MoveEdge(0, VPoint(0, 10), VPoint(0, 10), 0);
  EXPECT_EQ(Changes(), std::vector<std::string>{"a.Bounds=<0,10,100,50>"});
  // Edge 4 moves nothing, so the command count stays at 1.
  composer.MoveEdge(4, VPoint(0, 10), VPoint(0, 10), 0);
  EXPECT_EQ(editor->commands, 1);
}

TEST_F(Layout, AMovedLineTakesBothPointsOfTheEdge) {
  View(u"line", VShape(VPoint(0, 0), VPoint(100, 0)));
  // The two ends get their own offsets: 0,0 plus 5,5 gives 5,5, and 100,0 plus 0,7 gives 100,7.
  composer.MoveEdge(0, VPoint(5, 5), VPoint(0, 7), 0);
  EXPECT_EQ(Changes(), (std::vector<std::string>{"line.Point1=<5,5>", "line.Point2=<100,7>"}));
}

TEST_F(Layout, PastedMembersLandAtTheCornerOrAroundThePoint) {
  Brick(u"a", u"<300,300,400,340>");
  // A copy without a point stays where it is; an instantiated member goes to the corner at 20,20.
  composer.MoveAfterPaste(VPoint(), 0, VMembersEnumIfc::dmCopy);
  EXPECT_EQ(editor->commands, 0);
  composer.MoveAfterPaste(VPoint(), 0, VMembersEnumIfc::dmInstantiate);
  EXPECT_EQ(Changes(), std::vector<std::string>{"a.Brick=<20,20,120,60>"});
  // The point becomes the centre of a brick 100 by 40, so it starts at 50,80. With x at 10 the
  // start would be -40 and is held at 0, without a loss of width.
  composer.MoveAfterPaste(VPoint(100, 100), 1, VMembersEnumIfc::dmCopy);
  EXPECT_EQ(Changes().back(), "a.Brick=<50,80,150,120>");
  // Near the canvas's left or top edge they start at it.
  composer.MoveAfterPaste(VPoint(10, 100), 1, VMembersEnumIfc::dmCopy);
  EXPECT_EQ(Changes().back(), "a.Brick=<0,80,100,120>");
  composer.MoveAfterPaste(VPoint(100, 5), 1, VMembersEnumIfc::dmCopy);
  EXPECT_EQ(Changes().back(), "a.Brick=<50,0,150,40>");
}

TEST(LayoutInstance, AViewOfNoSizeGetsOneWhereItLands) {
  const struct {
    VPoint point;
    int hasPoint;
    const char* bounds;
  } cases[] = {{VPoint(200, 100), 1, "text.Bounds=<150,75,250,125>"}, {VPoint(), 0, "text.Bounds=<20,20,120,70>"}};
  // The empty view becomes 100 by 50. Around 200,100 it starts at 150,75, without a point at
  // 20,20, and place and size arrive in one command.
  for (const auto& c : cases) {
    Canvas canvas;
    canvas.View(u"text", VShape(VRect(0, 0, 0, 0), false));
    canvas.composer.MoveAfterPaste(c.point, c.hasPoint, VMembersEnumIfc::dmInstantiate);
    EXPECT_EQ(canvas.Changes(), std::vector<std::string>{c.bounds});
    EXPECT_EQ(canvas.editor->commands, 1);
  }
}

}  // namespace
