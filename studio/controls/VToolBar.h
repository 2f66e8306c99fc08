#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QProxyStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "controls/core/ToolButtonLook.h"
#include "controls/core/VToolImages.h"

class QMainWindow;

// Draws the toolbars' gripper and separators and sizes the bars' inside area.
class VToolBarStyle : public QProxyStyle {
public:
  VToolBarStyle();
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// A flat button with its command picture, or a dotted separator (command 0).
class VStdBtn : public QToolButton {
  Q_OBJECT

public:
  VStdBtn(int commandId, QWidget* parent = nullptr);

  int GetCommandId() const { return commandId_; }
  // The state bits of ToolButtonLook from the button's current state.
  int GetState() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int commandId_;
};

class VToolDockContext;

// A toolbar of the main window: flat buttons, the dotted gripper, a repaint
// shortly after it docks, and "<title> Toolbar" for the help.
class VCustomToolBar : public QToolBar {
  Q_OBJECT

public:
  static constexpr int RepaintDelay = 100;

  VCustomToolBar(const QString& title, QWidget* parent = nullptr);
  ~VCustomToolBar() override;

  // The button for the command: a special one when the map names it, else a
  // VStdBtn; 0 gives a separator.
  QWidget* AddButton(int commandId);
  VToolDockContext* GetDockContext() const { return dock_.get(); }
  bool IsRepaintPending() const { return repaint_.isActive(); }
  // Where the gripper lies; empty for a bar that does not move.
  QRect GetGripperRect() const;

  using Factory = std::function<QWidget*(QWidget* parent)>;
  // The special buttons (combo boxes and the like) by command id.
  static std::map<int, Factory>& ButtonMap();

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  std::unique_ptr<VToolDockContext> dock_;
  QTimer repaint_;
};

// Watches a toolbar's gripper: when the user starts dragging the bar, the
// main window shows how to arrange it; after the drag the bar is repainted.
class VToolDockContext : public QObject {
public:
  static constexpr int StatusTextId = 33176;

  explicit VToolDockContext(VCustomToolBar* bar);
  void StartDrag();
  void EndDrag();
  bool IsDragging() const { return dragging_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  VCustomToolBar* bar_;
  QPoint pressed_;
  bool armed_ = false;
  bool dragging_ = false;
};

// Makes the main window's toolbars: every bar is a VCustomToolBar whose
// buttons run their command through Command.
class VToolBarManager : public QObject {
  Q_OBJECT

public:
  explicit VToolBarManager(QMainWindow* frame, void* unused = nullptr);

  VCustomToolBar* CreateToolBar(const QString& title, const std::vector<int>& commands);
  QMainWindow* GetFrame() const { return frame_; }

  // The start-up registration of the command pictures.
  static bool AddStartupImages();

signals:
  void Command(int id);

private:
  QMainWindow* frame_;
};
