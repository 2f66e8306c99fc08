#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>

// The base of the studio's dialogs: flat one-pixel frames in shades of the
// button face in place of the controls' sunken edges, coloured labels and
// edits, F1 help for the focused control, Ctrl+A in line edits, and a modal
// run that survives a failing handler and gives the focus back.
//
// Frames are taken from the controls' geometry once, after the dialog's own
// initialisation; the controls are meant to sit at fixed positions.
class VDialog : public QDialog {
  Q_OBJECT

public:
  // Dialog results of DoModal.
  static constexpr int IdOk = 1;
  static constexpr int IdCancel = 2;

  enum VFrameFlags : int { FrameFramed = 1, FrameEdit = 2, FrameStatic = 4, FrameSpin = 8 };
  struct XFrameEntry {
    QPointer<QWidget> window;
    int flags = 0;
    bool IsFree() const { return window.isNull() && flags == 0; }
  };
  static constexpr int MaxFrames = 32;

  explicit VDialog(QWidget* parent = nullptr);
  ~VDialog() override;

  // Runs the dialog modally and returns its result (IdOk, IdCancel or what
  // done() was given). An exception that a handler lets out ends the run as
  // IdCancel; either way the widget that had the focus gets it back.
  int DoModal();
  // Shows the dialog modeless over the parent window; true on success.
  bool Create(QWidget* parent);

  const XFrameEntry& GetFrame(int index) const { return frames_[index]; }

  // Wraps a handler so that an exception it throws never reaches Qt's event
  // loop: it ends a modal run as IdCancel and is swallowed otherwise.
  std::function<void()> Protect(std::function<void()> handler);

protected:
  // Runs once, when the dialog is first shown; it asks for the frames to be
  // taken after everything the derived dialog does here.
  virtual bool OnInitDialog();
  void OnFrameControls();

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void HandlerFailed();
  void ColorControls();
  bool PreTranslateKey(QWidget* target, QEvent* event);

  XFrameEntry frames_[MaxFrames];
  bool initialised_ = false;
  bool modal_ = false;
};
