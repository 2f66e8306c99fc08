#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VGeometry.h"
#include "foundation/VIndexVector.h"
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

  VComposerShell() = default;

  int OnEvent(VEvent* event) override;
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
  void UpdateMemberArea(const VMemberDescr& descr);

  // The running instance of the edited class, when there is one: the size
  // of its canvas and of the profile's screen. None here; the shell of a
  // running prototype answers it.
  virtual int GetInstance(VRect& bounds, VPoint& screenSize);

  VShape frame;
  int32_t frameDirty = 1;
  std::vector<VSnapRecord> horzSnaps;
  std::vector<VSnapRecord> vertSnaps;
  int32_t snapCount = 0;
};
