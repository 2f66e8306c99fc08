#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QStringList>

#include "controls/VOleCourier.h"
#include "controls/VPopupMenu.h"
#include "foundation/VFile.h"
#include "foundation/VGeometry.h"
#include "frame/VCommandTarget.h"
#include "imaging/VDib.h"

class QCursor;
class QPainter;
class VCore;
class VCourier;

// The canvas on which a composer shows and edits the members of one view.
// It owns the viewing settings (zoom, scroll position, grid, outline mode),
// converts between canvas coordinates and window pixels, routes the input
// to the current interaction state and paints the layers through a back
// buffer. Everything that needs the model is left to the composer editor.
//
// Canvas coordinates are the model's pixels; content pixels are client
// pixels plus the scroll position; content = canvas x GetScale().
class VComposer : public QAbstractScrollArea, public VDropTarget::VHandler, public VCommandTarget {
  Q_OBJECT

public:
  class VState;
  class VDefault;
  class VMovingContent;
  class VPreselect;
  class VSelecting;
  class VSelectOrMove;
  class VMovingSelection;
  class VMovingGrip;
  class VMovingEdge;
  class VResizingCanvasW;
  class VResizingCanvasH;
  class VScalingSelection;
  class VSelectFromList;

  // The routed messages, numbered as the states expect them.
  static constexpr unsigned MsgKeyDown = 0x100, MsgKeyUp = 0x101, MsgSysKeyDown = 0x104, MsgSysKeyUp = 0x105,
                            MsgMouseMove = 0x200, MsgLButtonDown = 0x201, MsgLButtonUp = 0x202,
                            MsgLButtonDblClk = 0x203, MsgRButtonDown = 0x204, MsgRButtonUp = 0x205,
                            MsgCaptureChanged = 0x215;
  // Virtual key codes of the keys the canvas and its states look at.
  static constexpr int KeyReturn = 0x0D, KeyShift = 0x10, KeyControl = 0x11, KeyAlt = 0x12, KeyEscape = 0x1B,
                       KeySpace = 0x20, KeyPageUp = 0x21, KeyPageDown = 0x22, KeyEnd = 0x23, KeyHome = 0x24,
                       KeyLeft = 0x25, KeyUp = 0x26, KeyRight = 0x27, KeyDown = 0x28, KeyDelete = 0x2E;
  // Modifier bits of the drop target's key state.
  static constexpr int KeysShift = 0x4, KeysControl = 0x8, KeysAlt = 0x20;
  // The status-bar idle text's id.
  static constexpr int IdleMessageId = 57345;
  static constexpr int PanePosition = 32815, PaneSize = 32816, PaneCount = 32817;
  static constexpr int ComboZoom = 103, ComboGrid = 105, ComboZoomControl = 1014, ComboGridControl = 1016;
  static constexpr int LineStep = 32;
  static constexpr int ScrollLimit = 8191;
  static const VRect Workspace;
  static const float ZoomSteps[15];

  explicit VComposer(QWidget* parent = nullptr);
  ~VComposer() override;

  // Makes the window a visible child of the parent at the rectangle, with
  // the idle state, the drop target and the scroll ranges.
  bool Create(QWidget* parent, const VRect& rect);
  // Revokes the drop target and leaves the state; the editor calls it
  // before it goes, while its model operations still answer.
  void DestroyWindow();

  // ---- coordinates
  double GetScale() const;
  // The whole-number ratio that approximates x within 0.001.
  static void ApproximateRatio(float x, int& numerator, int& denominator);
  VPoint GetScrollPosition() const { return scroll_; }
  // The client rectangle plus the scroll position, in canvas coordinates.
  VRect GetVisibleArea() const;
  VPoint ToScreen(const VPoint& p) const { return p.Scale(GetScale(), 1); }
  VRect ToScreen(const VRect& r) const { return r.Scale(GetScale(), 1); }
  VShape ToScreen(const VShape& s) const { return s.Scale(GetScale(), 1); }
  VPoint ToCanvas(const VPoint& p) const { return p.DeScale(GetScale(), 1); }
  VRect ToCanvas(const VRect& r) const { return r.DeScale(GetScale(), 1); }
  VShape ToCanvas(const VShape& s) const { return s.DeScale(GetScale(), 1); }
  VRect GetClientRect() const;

  // ---- viewing settings
  float GetZoom() const { return zoom_; }
  void SetZoom(float x);
  void ZoomIn();
  void ZoomOut();
  static float NextZoomStep(float zoom);
  static float PreviousZoomStep(float zoom);
  void ScrollTo(const VPoint& point, bool repaint);
  void UpdateScrollRanges();
  // Scrolls a content rectangle that lies wholly outside the visible area
  // towards it; slow scrolls a tenth of the way.
  void EnsureVisible(const VRect& rect, bool slow);
  // The offset that moves the shape's point nearest to a grid line onto it.
  VPoint GetGridOffset(const VShape& shape) const;
  void SetPrototypeValid(bool on);
  void SetGridShown(bool on);
  void SetOutlineMode(bool on);
  void SetGridSize(int n);
  void SetPixelAccurate(bool on);
  void SetMagneticSnap(bool on) { magneticSnap_ = on; }
  bool IsPrototypeValid() const { return protoValid_; }
  bool IsGridShown() const { return gridShown_; }
  bool IsOutlineMode() const { return outlineMode_; }
  int GetGridSize() const { return gridSize_; }
  bool IsPixelAccurate() const { return pixelAccurate_; }
  bool IsMagneticSnap() const { return magneticSnap_; }
  float GetDpiScale() const { return dpiScale_; }

  // ---- states
  // Takes the state; the old one is left and deleted.
  void SetState(VState* state);
  VState* GetState() const { return state_; }
  void UpdateCursor();
  void ResetState();
  bool IsIdle() const;
  // The state draws a rubber band.
  bool IsRubberBand() const;
  bool IsLastPointValid() const { return lastPointValid_; }
  VPoint GetLastPoint() const { return lastPoint_; }
  const VShape& GetTrackShape() const { return trackShape_; }
  void SetTrackShape(const VShape& shape) { trackShape_ = shape; }
  // Invalidates a content-pixel shape's outline grown by 10.
  void InvalidateShape(const VShape& shape);
  void MoveCursorTo(const VPoint& point);
  // Whether a key is held, as the last input event said: Shift, Ctrl, Alt
  // or Space.
  bool IsKeyDown(int key) const;
  // The magnetic snap distance in canvas pixels: 10 / scale, truncated.
  int GetSnapDistance() const;
  // Magnetic snapping is on: the setting, inverted while Shift is held.
  bool IsSnapOn() const { return magneticSnap_ != IsKeyDown(KeyShift); }
  // Runs an OLE drag of the courier; the effect the drop answered.
  virtual int DragCourier(VOleCourier& courier, int allowed, bool textsOnly);
  // Routes one message to the state; mouse points are client pixels.
  int RouteMessage(unsigned message, int key, const VPoint& clientPoint, Qt::KeyboardModifiers modifiers = {});

  // ---- commands, panes and combos
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;
  // The zoom and grid combos: fills the list on drop-down, applies the
  // choice on commit. False for other controls.
  bool OnComboNotify(class VComboButton* combo, int controlId, int code);
  bool OnControlNotify(QWidget* control, int controlId, int code) override;
  // A combo's text: the zoom in per cent or the grid as "n x n"; false
  // (and nothing changes) when the text is unreadable or out of range.
  bool ApplyZoomText(const QString& text);
  bool ApplyGridText(const QString& text);
  static const QStringList& ZoomTexts();
  static const QStringList& GridTexts();
  // The context menu with its items' states; tracked at a screen point.
  std::unique_ptr<VPopupMenu> CreateContextMenu();
  void ShowContextMenu(const QPoint& globalPos);

  // ---- drop target
  int DragOverFiles(const VFiles& files, int keys, int x, int y) override;
  int DragOverCourier(VOleCourier& courier, int keys, int x, int y) override;
  int DropFiles(const VFiles& files, int effect, int x, int y) override;
  int DropCourier(VOleCourier& courier, int effect, int x, int y) override;
  void OnDragHover(int tick, int x, int y) override;
  void OnDropRefused(int x, int y) override;

  // A process-wide small number for a core, to stamp couriers with.
  static int CoreId(const VCore* core);

  // ---- the model, completed by the composer editor
  virtual int GetCapabilities() = 0;
  virtual void SelectAll(bool all) = 0;
  virtual void SelectInRect(const VRect& rect, bool exclusive) = 0;
  virtual void SelectAt(const VPoint& point, bool exclusive) = 0;
  virtual void SelectFromList(const VPoint& point) = 0;
  virtual void Rename() = 0;
  // Whether Rename would open the name editor: one member that may be
  // renamed, or a property with its accessors.
  virtual bool CanRename() { return GetCapabilities() & 0x400; }
  virtual void MoveSelectionBy(const VPoint& delta) = 0;
  virtual void MovePoint(int index, const VPoint& point, int flag) = 0;
  virtual void MoveEdge(int index, const VPoint& from, const VPoint& to, int flag) = 0;
  virtual void ScaleSelectionBy(const VPoint& delta) = 0;
  virtual void ResizeCanvas(const VPoint& size) = 0;
  virtual bool FindMemberAt(const VPoint& point, VCourier* courier) = 0;
  virtual bool CopySelectionToCourier(VCourier* courier) = 0;
  virtual bool CanDropFiles(const VFiles& files) = 0;
  virtual bool CanDropCourier(VCourier* courier, int mode) = 0;
  virtual bool DropFiles(const VPoint& point, const VFiles& files) = 0;
  virtual bool DropCourier(const VPoint& point, VCourier* courier, int mode) = 0;
  virtual bool PasteCourier(VCourier* courier, int mode) = 0;
  // A drag of the courier in the drop mode ended here refused.
  virtual void RefuseDrop(VCourier* /*courier*/, int /*mode*/) {}
  // Says why Delete or Cut, whose command is off, does not take the
  // selection; false when there is nothing to say.
  virtual bool RefuseDelete(bool /*cut*/) { return false; }
  virtual void RemoveCourierMembers(VCourier* courier) = 0;
  virtual void DeleteSelection() = 0;
  virtual void RestackSelection(int how) = 0;
  virtual void AlignSelection(int how) = 0;
  virtual void DistributeSelection(int how) = 0;
  virtual void NotifyFocus(bool flag) = 0;
  virtual void OpenMember(int flag) = 0;
  // The model's layers; r is the content rectangle of the back buffer.
  virtual void DrawBackground(VDib& dib, const VRect& r) = 0;
  virtual void DrawPrototype(VDib& dib, const VRect& r) = 0;
  virtual void DrawNotes(VDib& dib, const VRect& r) = 0;
  virtual void DrawBricks(VDib& dib, const VRect& r) = 0;
  virtual void DrawViewFrames(VDib& dib, const VRect& r, bool outline, const VRect& canvas,
                              const VShape& selection) = 0;
  virtual void DrawSelection(VDib& dib, const VRect& r, bool outline) = 0;
  virtual VPoint GetCanvasSize() = 0;
  virtual const VShape& GetSelectionShape() = 0;
  virtual void GetMemberCounts(int& total, int& selected) = 0;
  virtual VCore* GetCore() = 0;
  virtual bool AreBricksSelected() = 0;
  virtual void InitSnaps(int flag) = 0;
  virtual void DoneSnaps() = 0;
  virtual VPoint GetSnapOffset(const VShape& shape, int distance) = 0;
  virtual bool IsHorzSnapPos(int x) = 0;
  virtual bool IsVertSnapPos(int y) = 0;
  virtual void ShowSnapContacts(const VShape& shape, bool xOnly, bool yOnly) = 0;

  // ---- painting
  // Renders the client rectangle u into the back buffer, in layers.
  void RenderLayers(const VRect& u);
  const VDib& GetBackBuffer() const { return back_; }
  void DrawCanvasBorder(VDib& dib, const VRect& r);
  void DrawSelectionGrips(VDib& dib, const VRect& r, const VShape& shape);
  void DrawTrackShape(VDib& dib, const VRect& r, const VShape& shape);
  void DrawRubberBand(const VShape& shape, QPainter* painter);
  // The checkerboard under the canvas.
  void DrawCanvasChecks(VDib& dib, const VRect& r);
  // A canvas picture placed at the canvas rectangle area, copied so that a
  // magnified picture stays aligned to whole source pixels whatever part is
  // repainted; clear empties the scratch picture first (notes).
  void DrawScaledPicture(VDib& dib, const VRect& r, const VDib& picture, const VRect& area, bool clear);
  // A note's picture (canvas size) at its outline: small notes are stretched
  // whole, large ones by the aligned copy of their visible part.
  void DrawNotePicture(VDib& dib, const VRect& r, const VDib& picture, const VRect& outline);
  // The arrow picture along a note arrow's first two points (canvas).
  void DrawNoteArrow(VDib& dib, const VRect& r, const VBitmap& arrow, const VShape& shape);
  // The base colour of the canvas.
  uint32_t GetBackgroundColor() const;
  // The shape's points relative to r as a border's polyline, closed for
  // areas; count gets the number of segments.
  static std::vector<float> BorderPoints(const VShape& shape, const VRect& r, int& count);
  // The studio's cursor of an id (173 to 184); the arrow for others.
  static QCursor StudioCursor(int id);

  // The status hint texts by id; the idle text for unknown ids.
  static QString GetHintText(int id);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

  // Plays the warning beep.
  void Beep();
  void ShowHint(int id);
  // The double click waiting for its button's release, for tests.
  uint32_t& DoubleClickTick() { return dblClickTick_; }
  static int VirtualKey(const QKeyEvent* event);
  bool HandleKey(QKeyEvent* event, bool down);
  void ScrollByWheel(int delta, bool vertical);
  void OnScrollAction(Qt::Orientation orientation, int action);
  int PasteMode(int id) const;
  // The clipboard's courier; false when there is none or it does not load.
  static bool ReadClipboard(VOleCourier& courier);
  VPoint ClientToCanvas(int x, int y) const;

private:
  int GetScrollMax() const;
  void Retire(VState* state);

  VShape trackShape_;
  float zoom_ = 1.0f;
  bool pixelAccurate_ = true;
  bool magneticSnap_ = true;
  float dpiScale_ = 1.0f;
  int gridSize_ = 1;
  bool gridShown_ = false;
  bool protoValid_ = false;
  bool outlineMode_ = false;
  VDropTarget dropTarget_;
  // The courier the last look at a drag refused, and the mode it asked for.
  std::unique_ptr<VCourier> refused_;
  int refusedMode_ = 0;
  VState* state_ = nullptr;
  bool lastPointValid_ = false;
  VPoint lastPoint_;
  uint32_t dblClickTick_ = 0;
  Qt::KeyboardModifiers modifiers_;
  bool spaceDown_ = false;

  VPoint scroll_{0, 0};
  bool settingBars_ = false;
  bool created_ = false;
  bool rightHandled_ = false;
  VDib back_;
  int routing_ = 0;
  std::vector<std::unique_ptr<VState>> retired_;
};

// The base of the interaction states: the window owns exactly one and
// routes its input to it.
class VComposer::VState {
public:
  virtual ~VState() = default;
  virtual void Enter() {}
  virtual void Leave() {}
  // Points are content pixels, (0, 0) for keys; nonzero when handled.
  virtual int HandleMessage(unsigned message, int key, const VPoint& point) = 0;
  // A cursor id of the studio's cursors; 0 for the arrow.
  virtual int GetCursor(const VPoint& point) { return (void)point, 0; }
  virtual bool GetPosInfo(VPoint& point) = 0;
  virtual bool GetSizeInfo(VPoint& point) { return (void)point, false; }
  virtual int GetHintId() { return 0; }

  VComposer* GetOwner() const { return owner_; }

private:
  friend class VComposer;
  VComposer* owner_ = nullptr;
};
