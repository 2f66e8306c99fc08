#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VGeometry.h"
#include "foundation/VIndexVector.h"
#include "shells/VCmd.h"
#include "shells/VSelectShell.h"

// What the composer canvas asks of its model: hit tests, toggling the
// selection, the selection frame and snapping. The view area is where views
// can be hit, the brick area where bricks and notes can.
class VComposerShellIfc {
public:
  // A part of the canvas to redraw because a member's look changed there.
  class VOnUpdateArea : public VEvent {
  public:
    explicit VOnUpdateArea(const VRect& area) : VEvent(0), area(area) {}
    VRect area;
  };

  // The part covered by the selection frame, old or new, to redraw.
  class VOnUpdateFrame : public VEvent {
  public:
    explicit VOnUpdateFrame(const VRect& area) : VEvent(0), area(area) {}
    VRect area;
  };

  virtual int FindMemberAt(const VPoint& point, const VRect& viewArea, const VRect& brickArea,
                           int selectedAnywhere) = 0;
  virtual VIndexVector FindMembersAt(const VPoint& point, const VRect& viewArea, const VRect& brickArea) = 0;
  virtual const VShape& GetSelectionFrame() = 0;
  virtual int Toggle(const VRect& band, const VRect& viewArea, const VRect& brickArea, int exclusive) = 0;
  virtual int Toggle(const VPoint& point, const VRect& viewArea, const VRect& brickArea, int exclusive) = 0;
  virtual void InitSnaps(int withScreen) = 0;
  virtual void DoneSnaps() = 0;
  virtual VPoint GetSnapOffset(const VShape& shape, int tolerance) = 0;
  virtual VIndexVector GetSnapContacts(const VShape& shape, int noRows, int noColumns) = 0;
  virtual int IsHorzSnapPos(int x) = 0;
  virtual int IsVertSnapPos(int y) = 0;
  virtual VIndexVector GetHorzSnaps(const VIndexVector& positions, int member) = 0;
  virtual VIndexVector GetHorzSnaps(const VShape& shape, const VIndexVector& members) = 0;
  virtual VIndexVector GetVertSnaps(const VIndexVector& positions, int member) = 0;
  virtual VIndexVector GetVertSnaps(const VShape& shape, const VIndexVector& members) = 0;

protected:
  ~VComposerShellIfc() = default;
};

// The model behind the composer canvas of one editor: a selection shell
// that knows where its members lie.
class VComposerShell : public VSelectShell, public VComposerShellIfc {
public:
  static constexpr int NoteTolerance = 10;
  static constexpr int Tolerance = 5;
  // Members of the snap records that are no member.
  static constexpr int SnapCanvas = -1;
  static constexpr int SnapScreen = -2;

  // One snap point and the outline of what it belongs to.
  struct VSnapRecord {
    int32_t x, y;
    int32_t left, top, right, bottom;
    int32_t member;
  };

  // Align to the reference: left, right, horizontal centre, top, bottom,
  // vertical centre.
  enum VAlignMode : int32_t { AlignLeft = 1, AlignRight, AlignHCenter, AlignTop, AlignBottom, AlignVCenter };
  // Equal centre distances, then equal gaps, horizontally and vertically.
  enum VDistributeMode : int32_t { DistributeHCenters = 1, DistributeVCenters, DistributeHGaps, DistributeVGaps };

  VComposerShell() = default;

  int OnEvent(VEvent* event) override;
  // Places the members that an override brought in.
  int Cmd(VCmd* cmd) override;

  // Each runs as one undo step; nothing to change runs nothing.
  void AlignSelection(const VRect& reference, VAlignMode mode);
  void DistributeSelection(const VRect& unused, VDistributeMode mode);
  void ScaleSelection(const VRect& oldFrame, const VRect& newFrame);
  void MoveEdge(int edge, const VPoint& offset1, const VPoint& offset2, int symmetric);
  void MovePoint(int point, const VPoint& offset, int symmetric);
  void Update() override;

  int FindMemberAt(const VPoint& point, const VRect& viewArea, const VRect& brickArea,
                   int selectedAnywhere) override;
  VIndexVector FindMembersAt(const VPoint& point, const VRect& viewArea, const VRect& brickArea) override;
  const VShape& GetSelectionFrame() override;
  int Toggle(const VRect& band, const VRect& viewArea, const VRect& brickArea, int exclusive) override;
  int Toggle(const VPoint& point, const VRect& viewArea, const VRect& brickArea, int exclusive) override;
  void InitSnaps(int withScreen) override;
  void DoneSnaps() override;
  VPoint GetSnapOffset(const VShape& shape, int tolerance) override;
  VIndexVector GetSnapContacts(const VShape& shape, int noRows, int noColumns) override;
  int IsHorzSnapPos(int x) override;
  int IsVertSnapPos(int y) override;
  VIndexVector GetHorzSnaps(const VIndexVector& positions, int member) override;
  VIndexVector GetHorzSnaps(const VShape& shape, const VIndexVector& members) override;
  VIndexVector GetVertSnaps(const VIndexVector& positions, int member) override;
  VIndexVector GetVertSnaps(const VShape& shape, const VIndexVector& members) override;

  int GetSnapCount() const { return snapCount; }

protected:
  void OnSelect(const VString& name, int selected, int followUp) override;
  void UpdateFrame(const VString& name, int selected);
  // Moves the selection to (20, 20), or centres it on the point.
  void MoveAfterPaste(VPoint point, int hasPoint, int mode);
  // Gives the selected views of no size the size of a new view there; true
  // when that placed the whole selection.
  bool SizeEmptyViews(VPoint point, int hasPoint);
  // The size of a view made from its class alone.
  static constexpr VPoint NewViewSize{100, 50};

  // An override with the place its brick is given, run as one command.
  class VOverrideInPlace : public VCmd {
  public:
    VOverrideInPlace(VMembersEnumIfc::VOverrideMember* override, VComposerShell* shell);
    int Redo() override;

  private:
    // Until the first run, which finds the place.
    VComposerShell* composer_;
    VString name_;
    VRect rect_;
  };

  // Each answers a new command, or null when nothing changes.
  VCmd* CmdScaleSelection(const VRect& oldFrame, const VRect& newFrame);
  // Where the bricks an override of the member brought in go to be seen in
  // the area.
  VCmd* CmdPlaceOverride(const VString& name, const VRect& visible);
  VCmd* CmdAlignBounds(const VString& name, const VShape& shape, const VRect& reference, int mode);
  VCmd* CmdAlignBrick(const VString& name, const VShape& shape, const VRect& reference, int mode);
  VCmd* CmdAlignPoints(const VString& name, const VShape& shape, const VRect& reference, int mode);
  VCmd* CmdMoveBounds(const VString& name, const VShape& shape, int dx, int dy);
  VCmd* CmdMoveBrick(const VString& name, const VShape& shape, int dx, int dy);
  VCmd* CmdMovePoints(const VString& name, const VShape& shape, int dx, int dy);
  VCmd* CmdMovePoint(const VString& name, const VShape& shape, int index, const VPoint& offset);
  VCmd* CmdScaleBounds(const VString& name, const VShape& shape, const VRect& oldFrame, const VRect& newFrame);
  VCmd* CmdScaleBrick(const VString& name, const VShape& shape, const VRect& oldFrame, const VRect& newFrame);
  VCmd* CmdScalePoint(const VString& name, const VShape& shape, int index, const VRect& oldFrame,
                      const VRect& newFrame);
  void UpdateMemberArea(const VMemberDescr& descr);

  // The running instance of the edited class, when the shell above offers
  // one: the size of its canvas and of the profile's screen.
  virtual int GetInstance(VRect& bounds, VPoint& screenSize);

  VShape frame;
  int32_t frameDirty = 1;
  std::vector<VSnapRecord> horzSnaps;
  std::vector<VSnapRecord> vertSnaps;
  int32_t snapCount = 0;
};
