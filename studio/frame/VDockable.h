#pragma once

#include <utility>
#include <vector>

#include <QDockWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>

class QMainWindow;
class VDockContext;

// The base of every tool window: flat button-face look, a textured caption
// strip with a close button, a margin around the content, one full repaint
// shortly after the last size change and no context menu of its own.
// Floating, it is a window without the window manager's frame, as Qt floats
// dock widgets under X11: the strip becomes its caption on top, with the
// title, and a thin frame goes around it. A drag by that caption moves the
// window and docks it over a dock area of the main window, a double click
// docks it back; the window manager offers no buttons on it, and its menu
// nothing that would minimize the whole studio with it.
class VDockable : public QDockWidget {
  Q_OBJECT

public:
  static constexpr int RepaintDelay = 100;
  // At 96 DPI: the caption strip and the margins around the content.
  static constexpr int CaptionSize = 17, Margin = 3;

  VDockable(const QString& className, const QString& title, int controlId, QWidget* parent);
  ~VDockable() override;

  int GetControlId() const { return controlId_; }
  // The panel shown inside the margins; the tool window keeps it.
  void SetContent(QWidget* content);
  QWidget* GetContent() const { return content_; }
  // The control that takes the focus whenever the tool window gets it.
  void SetFocusChild(QWidget* child);
  // Docked at the top or bottom: the caption strip runs down the left side.
  bool IsHorizontal() const;
  // The content's rectangle inside the tool window.
  QRect GetInsideRect() const;
  // The margins of the content: the strip side gets the caption, the others 3
  // pixels; floating, the strip is on top.
  static QMargins CalcInsideMargins(bool floating, bool horizontal, int dpiX, int dpiY);
  bool IsRepaintPending() const { return repaint_.isActive(); }
  VDockContext* GetDockContext() const { return dock_.get(); }

  // A floating window whose screen went away comes back into the work area
  // of the nearest screen: fully when it fits, else its top left.
  static QRect PlaceOnScreen(const QRect& window, const QRect& work);
  // A window that opens: no larger than the work area, and wholly inside it.
  static QRect FitOnScreen(const QRect& window, const QRect& work);
  // Shrinks and moves a top-level window, its window manager's frame
  // included, into the work area of its screen; maximised and full-screen
  // windows stay.
  static void KeepOnScreen(QWidget* window);
  // The further shift of a window, in logical pixels, that keeps its device
  // pixels on the screen at a fractional scale, where a logical pixel at
  // the work area's edge may end half a device pixel beyond it. Client and
  // work area in logical pixels, the frame's margins around the client,
  // the screen's origin, the device pixels per logical pixel.
  static QPoint DeviceShift(const QRect& client, const QMargins& frame, const QRect& work, const QPoint& origin,
                            double ratio);
  // From now on every top-level window of the application is kept on its
  // screen when it shows, also once the window manager has framed it;
  // except windows with this property set, which place themselves.
  static void KeepWindowsOnScreen();
  static constexpr const char* PlacesItself = "korvanePlacesItself";
  // The window manager's frame around the window as the window system
  // reports it; none while it has not framed the window.
  static QMargins FrameMargins(const QWidget* window);
  // The window manager's frame around the application's decorated windows,
  // the main window's first; none before one of them has been framed.
  static QMargins GuessFrameMargins();

  // Gives the keyboard to a control inside a tool window: the window shows,
  // comes to the front of its tab group, and its top-level window becomes
  // the active one, as a floating tool window is a window of its own.
  static void FocusControl(QWidget* control);

  // Caption and margins for where the window is now; during a drag the
  // change waits for its end.
  void UpdateLook();
  // A drag of the window ended: the look follows, and a window left
  // floating rests where it was dropped.
  void DragEnded();
  // The flags of the window at rest while it floats: a tool window of the
  // main window without the window manager's frame; its caption is the
  // strip.
  static Qt::WindowFlags FloatingFlags();
  // What the window manager may do with a floating window: move, size and
  // close it. Its own menu then offers no minimize, which would take the
  // whole studio along, nor maximize: the Motif hints say so, and the
  // window names itself a toolbar torn off the main window for the window
  // managers that go by its type. Only where the window system has such
  // hints (X11); elsewhere nothing.
  static void OfferOnlyMoveSizeClose(QWidget* window);
  // The functions a window offers the window manager, as the Motif hints
  // flag them (move 4, size 2, minimize 8, maximize 16, close 32); -1 when
  // it offers all or the window system has no such hints.
  static int OfferedFunctions(const QWidget* window);
  // Whether the window may dock into its main window.
  bool CanDock() const;
  // Shows a floating window whose showing waited for the main window.
  void ShowDeferred();
  bool IsShowDeferred() const { return deferred_; }
  // Shows the window, brings it to the front and, floating, whole onto its
  // screen, also when the window manager let go of it.
  void BringToView();
  // How long (ms) a floating window just shown may take to be mapped.
  static constexpr int MapGrace = 500;
  // How long (ms) a floating window keeps still before its place counts as
  // the one it rests at.
  static constexpr int SettleDelay = 200;

  void setVisible(bool visible) override;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  int controlId_;
  QWidget* inside_;
  QPointer<QWidget> content_;
  std::unique_ptr<VDockContext> dock_;
  QTimer repaint_;
  QElapsedTimer shown_;
  bool deferred_ = false;
  QTimer settle_;
  // Where the window last rested while floating; it floats there again
  // after it docked back.
  QRect rest_;
  bool restoreRest_ = false;
};

// The main window's dock areas: the gaps between docked tool windows are
// plain button face, without drawn splitters or edges.
class VDockBarStyle : public QProxyStyle {
public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// The caption strip: the grip texture and the close button; floating, also
// the window's title.
class VDockCaption : public QWidget {
  Q_OBJECT

public:
  explicit VDockCaption(VDockable* bar);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The close button's square at the top (horizontal bars) or right end.
  QRect GetButtonRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  VDockable* bar_;
  bool closing_ = false;
};

// Watches the drags of a tool window: from the main window it floats unless
// Ctrl is held, a floating one docks unless Ctrl is held; the status bar
// tells which meanwhile.
class VDockContext : public QObject {
public:
  static constexpr const char* AllowHint = "Press Ctrl key to allow docking.";
  static constexpr const char* PreventHint = "Press Ctrl key to prevent docking.";
  // While Ctrl is held: what letting it go does.
  static constexpr const char* ReleaseToPreventHint = "Release Ctrl key to prevent docking.";
  static constexpr const char* ReleaseToAllowHint = "Release Ctrl key to allow docking.";

  explicit VDockContext(VDockable* bar);
  ~VDockContext() override;

  bool IsDragging() const { return dragging_; }
  // What the main window showed as the window was dropped: the drop place
  // and the size of every docked window beside it. Taken once, by the main
  // window as the window docks there; nothing when it was dropped elsewhere.
  struct VDropPlace {
    QRect place;
    std::vector<std::pair<QPointer<QDockWidget>, QSize>> panes;
  };
  VDropPlace TakeDropPlace() { return std::exchange(drop_, VDropPlace()); }
  // A window torn off its dock by the drag floats at its docked size.
  void KeepDockedSize();
  // The areas the window may dock to, also while a drag narrows them.
  Qt::DockWidgetAreas GetAreas() const;
  bool IsFloatByDefault() const { return floatByDefault_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void StartDrag(bool ctrl);
  void EndDrag();
  void ApplyCtrl(bool ctrl);
  // The hint of the status bar for the Ctrl key as it is now.
  const char* Hint() const;
  QMainWindow* Frame() const;
  // Notes what the main window shows of the drop.
  void NoteDropPlace();

  VDockable* bar_;
  Qt::DockWidgetAreas areas_;
  QPoint pressed_;
  QPoint last_;
  bool armed_ = false;
  bool dragging_ = false;
  bool floatByDefault_ = true;
  bool ctrl_ = false;
  // The window's own minimum, while a drag widens it to the room it would
  // get docked.
  QSize ownMinimum_;
  // The window's size in its dock when the drag started there.
  QSize docked_;
  VDropPlace drop_;
};
