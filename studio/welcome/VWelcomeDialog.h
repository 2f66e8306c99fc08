#pragma once

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "controls/VDialog.h"
#include "controls/core/ShadeColor.h"
#include "foundation/VString.h"
#include "imaging/VBitmap.h"

class QTextEdit;
class VMainFrame;

// A picture button of the welcome screen: three state columns side by side
// (normal, hot, pressed). A press dragged out and released sends nothing.
class VWelcomeButtonBase : public QWidget {
  Q_OBJECT

public:
  VWelcomeButtonBase(int id, const VBitmap& picture, QWidget* parent);
  int GetId() const { return id_; }
  const VBitmap& GetPicture() const { return picture_; }
  void SetPicture(const VBitmap& picture);
  bool IsHot() const { return hot_; }
  bool IsPressed() const { return pressed_; }
  // The column of the current state.
  int GetColumn() const { return pressed_ ? 2 : hot_ ? 1 : 0; }
  // A button that would do nothing neither lights up nor takes presses.
  void SetActive(bool active);
  bool IsActive() const { return active_; }

signals:
  void command(int id);

protected:
  VColorRef Background() const;
  int ColumnWidth() const { return picture_.GetWidth() / 3; }
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  int id_;
  VBitmap picture_;
  bool hot_ = false, pressed_ = false, captured_ = false, active_ = true;
};

// A command or recent-project button: picture left, caption right of it.
class VWelcomeButton1 : public VWelcomeButtonBase {
  Q_OBJECT

public:
  VWelcomeButton1(int id, const QString& caption, const QString& tooltip, const VBitmap& picture, QWidget* parent);
  const QString& GetCaption() const { return caption_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString caption_;
};

// A tile: picture on top, the title and the further lines at the bottom; it
// opens its link.
class VWelcomeButton2 : public VWelcomeButtonBase {
  Q_OBJECT

public:
  VWelcomeButton2(int id, QWidget* parent);
  // link "\n\n" title ["\n" further lines]
  void SetTile(const VBitmap& picture, const VString& tileText);
  const QString& GetLink() const { return link_; }
  const QString& GetTitle() const { return title_; }
  const QString& GetLines() const { return lines_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString link_, title_, lines_;
};

class VWelcomeText : public QWidget {
  Q_OBJECT

public:
  VWelcomeText(const QString& text, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
};

class VWelcomeImage : public QWidget {
  Q_OBJECT

public:
  VWelcomeImage(const VBitmap& picture, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  VBitmap picture_;
};

// The caption-less start screen: header, four tiles, the recent projects and
// the new, open and example commands. Modeless; dragged by its header.
class VWelcomeDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr int MaxRecent = 9;
  static constexpr int PollPeriod = 10;
  static constexpr const char* RecentCaption = "RECENT PROJECTS";
  // At 96 DPI: the reason strip below the tiles grows with its text up to
  // this height, then scrolls.
  static constexpr int MessageMaxHeight = 160;

  // Shows the screen over the frame with up to nine recent projects.
  static VWelcomeDialog* Show(VMainFrame* frame, const QStringList& recent);
  // Closes the screen that Show made; false when none is open.
  static bool Close();
  static VWelcomeDialog* Current();
  // Why the last project could not be opened, shown whole in a strip below
  // the tiles of the open screen and of the next one; empty hides it.
  static void SetMessage(const QString& text);
  QString GetMessage() const;

  VWelcomeDialog(VMainFrame* frame, const QStringList& recent);

  VWelcomeButtonBase* GetButton(int id) const;
  QTimer& GetTimer() { return timer_; }
  // The tiles as one set: the cached tiles when all four are valid, else the
  // built-in ones.
  static bool ReadCachedTiles(VBitmap pictures[4], VString texts[4]);
  static void BuiltInTile(int index, VBitmap& picture, VString& text);

  void OnCommand(int id);
  void accept() override;
  void reject() override;

protected:
  bool OnInitDialog() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void OnTimer();
  void ShowMessage(const QString& text);
  void FitMessage();
  QRect Scaled(int left, int top, int right, int bottom) const;

  QPointer<VMainFrame> frame_;
  QStringList recent_;
  QList<VWelcomeButtonBase*> buttons_;
  VWelcomeImage* header_ = nullptr;
  QTextEdit* message_ = nullptr;
  QTimer timer_;
  bool dragging_ = false;
  QPoint pressed_;
};
