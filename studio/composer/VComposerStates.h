#pragma once

#include "composer/VComposer.h"

// The idle state: what a press starts is decided here.
class VComposer::VDefault : public VComposer::VState {
public:
  VDefault();
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  int GetCursor(const VPoint& point) override;
  bool GetPosInfo(VPoint& point) override;
  bool GetSizeInfo(VPoint& point) override;

protected:
  int OnLButtonDown(const VPoint& point);
  int OnKeyDown(int key);
  // The grip or edge under a content point: 1 grip, 2 edge, 0 none.
  int HitGrip(const VPoint& point, int& index);
  // 1 on the canvas's right frame strip, 2 on its bottom strip, else 0.
  int HitCanvasStrip(const VPoint& point);

  // Screen point when created or after a nudge.
  VPoint startCursor;
  // The cursor has not moved more than 15 screen pixels since.
  int keyboardMode = 0;
};

// A state that began at a press: ends on Esc and on a lost capture.
class VComposerGesture : public VComposer::VState {
public:
  explicit VComposerGesture(const VPoint& start) : start(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  // Position: the mouse in canvas coordinates.
  bool GetPosInfo(VPoint& point) override;

protected:
  void GoIdle();
  // Content point of the last mouse message, the start before any.
  VPoint Current() const;

  VPoint start;
};

// A drag of the selection's outline: tracks it in trackShape with snapping
// or grid alignment and leaves the snap display clean behind it.
class VComposerDrag : public VComposerGesture {
public:
  explicit VComposerDrag(const VPoint& start) : VComposerGesture(start) {}
  void Enter() override;
  void Leave() override;
  bool GetSizeInfo(VPoint& point) override;

protected:
  // Moves trackShape to the content shape, keeping the point in view.
  void Track(const VShape& shape, const VPoint& point);
  bool CanSnap() const;

  VShape selection;  // the selection frame at the start, canvas
  int snapping = 0;
};

class VComposer::VMovingContent : public VComposerGesture {
public:
  explicit VMovingContent(const VPoint& start) : VComposerGesture(start) {}
  void Enter() override;
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  int GetCursor(const VPoint&) override { return 175; }
  bool GetSizeInfo(VPoint& point) override;

protected:
  VPoint scrollStart;
};

class VComposer::VPreselect : public VComposerGesture {
public:
  explicit VPreselect(const VPoint& start) : VComposerGesture(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
};

// The rubber band of a rectangle selection; drawn on the window itself.
class VComposer::VSelecting : public VComposerGesture {
public:
  explicit VSelecting(const VPoint& start) : VComposerGesture(start) {}
  void Enter() override;
  void Leave() override;
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  bool GetPosInfo(VPoint& point) override;
  bool GetSizeInfo(VPoint& point) override;
};

class VComposer::VSelectOrMove : public VComposerGesture {
public:
  explicit VSelectOrMove(const VPoint& start) : VComposerGesture(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
};

// A press with Ctrl inside the selection: leaving the press square drags a
// copy of the selection, a release before that is a click.
class VComposerCopyPress : public VComposerGesture {
public:
  explicit VComposerCopyPress(const VPoint& start) : VComposerGesture(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  // Goes back to idle and drags the copy.
  void DragNow();

private:
  static void DragCopy(VComposer* owner);
};

class VComposer::VMovingSelection : public VComposerDrag {
public:
  explicit VMovingSelection(const VPoint& start) : VComposerDrag(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  int GetCursor(const VPoint&) override { return 181; }
  bool GetPosInfo(VPoint& point) override;
  int GetHintId() override { return 33181; }
};

class VComposer::VMovingGrip : public VComposerDrag {
public:
  VMovingGrip(const VPoint& start, int grip) : VComposerDrag(start), grip(grip) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  int GetCursor(const VPoint&) override { return 183; }
  bool GetPosInfo(VPoint& point) override;
  int GetHintId() override;

protected:
  VPoint Follow(const VPoint& point);

  int grip;
  int centred = 0;
};

class VComposer::VMovingEdge : public VComposerDrag {
public:
  VMovingEdge(const VPoint& start, int edge) : VComposerDrag(start), edge(edge) {}
  void Enter() override;
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  int GetCursor(const VPoint&) override { return 183; }
  bool GetPosInfo(VPoint& point) override;
  int GetHintId() override;

protected:
  void Follow(const VPoint& point);

  int edge;
  VPoint first, second;  // the edge's end points at the start, canvas
  int centred = 0;
};

// A drag of the canvas's right (or bottom) frame strip.
class VComposerCanvasResize : public VComposerGesture {
public:
  VComposerCanvasResize(const VPoint& start, bool vertical) : VComposerGesture(start), vertical(vertical) {}
  void Enter() override;
  void Leave() override;
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  int GetCursor(const VPoint&) override { return 183; }
  bool GetPosInfo(VPoint&) override { return false; }
  bool GetSizeInfo(VPoint& point) override;
  int GetHintId() override { return vertical ? 33187 : 33188; }

protected:
  bool vertical;
};

class VComposer::VResizingCanvasW : public VComposerCanvasResize {
public:
  explicit VResizingCanvasW(const VPoint& start) : VComposerCanvasResize(start, false) {}
};

class VComposer::VResizingCanvasH : public VComposerCanvasResize {
public:
  explicit VResizingCanvasH(const VPoint& start) : VComposerCanvasResize(start, true) {}
};

// Shift + arrow keys: the selection grows or shrinks by whole canvas pixels
// and the change is executed once Shift is released.
class VComposer::VScalingSelection : public VComposer::VState {
public:
  explicit VScalingSelection(int key) : key(key) {}
  void Enter() override;
  void Leave() override;
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  bool GetPosInfo(VPoint& point) override;
  bool GetSizeInfo(VPoint& point) override;
  int GetHintId() override { return 33180; }

protected:
  int key;
  VPoint delta;
};

// Shift + right button: the members popup opens on the release.
class VComposer::VSelectFromList : public VComposerGesture {
public:
  explicit VSelectFromList(const VPoint& start) : VComposerGesture(start) {}
  int HandleMessage(unsigned message, int key, const VPoint& point) override;
  bool GetPosInfo(VPoint& point) override;
};
