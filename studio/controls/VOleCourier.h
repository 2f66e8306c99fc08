#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include "foundation/VFile.h"
#include "shells/VCourier.h"

class QMimeData;
class QWidget;
class VDropTarget;

// A courier that travels through the clipboard and drag and drop: the
// scrambled courier stream under the registered format, the link paths as
// text beside it.
class VOleCourier : public VCourier {
public:
  static constexpr const char* Format = "OmbrelSystems.KorvaneEval.Courier.8";
  // The studio's drag modes, beside copy 1, move 2 and link 4.
  static constexpr int DragDerive = 0x10;
  static constexpr int DragVariant = 0x20;
  static constexpr int DragInstantiate = 0x40;

  VOleCourier(int source1, int source2) : VCourier(source1, source2) {}
  VOleCourier(QWidget* source1, QWidget* source2) : VCourier(WindowId(source1), WindowId(source2)) {}
  ~VOleCourier() override;

  // A small number of the window's own for the life of the process; 0 for none.
  static int WindowId(QWidget* window);

  static bool IsOnClipboard();
  void Copy(bool textsOnly);
  // The effect the drag ended with; 0 for none.
  int DoDragDrop(int allowed, bool textsOnly);
  // False when the clipboard holds no courier; throws VInvalidData for a damaged one.
  bool Paste();
  int IsSource(QWidget* a, QWidget* b) const { return VCourier::IsSource(WindowId(a), WindowId(b)); }

  // The data offered to the clipboard or a drag; null when it cannot be built.
  QMimeData* NewMimeData(bool textsOnly) const;
  QByteArray StoreToGlobal() const;
  void LoadFromGlobal(const QByteArray& block);
  QString GetUnicodeLinks() const;
  QByteArray GetAnsiLinks() const;

  // What the drag in progress allows and what its target last answered; Qt's
  // drop actions cannot carry the mode bits.
  struct Drag {
    bool running = false;
    int allowed = 0;
    int answer = 0;
    // The target that refused the drag where the cursor last was, if any.
    VDropTarget* refusedBy = nullptr;
  };
  static Drag& CurrentDrag();
  // Ends the drag in progress with its effect: a drag that ends refused over
  // a target tells that target, so that it can say why.
  static void EndDrag(int effect);
};

// Chooses the drag cursor from the target's last answer.
class VDropSource {
public:
  // The cursor picture set; 0 when the system's default cursors stay.
  int GiveFeedback(int effect);
};

// The drop target of a studio window: decodes what is dragged over its host
// (a courier, files, a text) and hands it to the host's handler; ticks while
// the point rests.
class VDropTarget : public QObject {
public:
  class VHandler {
  public:
    virtual void OnDragEnter() {}
    virtual void OnDragLeave() {}
    virtual void OnDragOver(int /*keys*/, int /*x*/, int /*y*/) {}
    virtual int DragOverText(const VString& /*text*/, int /*keys*/, int /*x*/, int /*y*/) { return 0; }
    virtual int DragOverFiles(const VFiles& /*files*/, int /*keys*/, int /*x*/, int /*y*/) { return 0; }
    virtual int DragOverCourier(VOleCourier& /*courier*/, int /*keys*/, int /*x*/, int /*y*/) { return 0; }
    virtual int DropText(const VString& /*text*/, int /*effect*/, int /*x*/, int /*y*/) { return 0; }
    virtual int DropFiles(const VFiles& /*files*/, int /*effect*/, int /*x*/, int /*y*/) { return 0; }
    virtual int DropCourier(VOleCourier& /*courier*/, int /*effect*/, int /*x*/, int /*y*/) { return 0; }
    virtual void OnDragHover(int /*count*/, int /*x*/, int /*y*/) {}
    // The drag ended over the host while the host refused it.
    virtual void OnDropRefused(int /*x*/, int /*y*/) {}

  protected:
    ~VHandler() = default;
  };

  VDropTarget(VHandler* handler, int firstDelay, int period);
  ~VDropTarget() override;

  void Register(QWidget* host);
  void Revoke();

  // The answers, also used by the event filter.
  int OnDragEnter(const QMimeData* data, int keys, QPoint point);
  int OnDragOver(const QMimeData* data, int keys, QPoint point);
  int OnDrop(const QMimeData* data, int effect, QPoint point);
  void OnDragLeave();
  void Trigger();

  // Ends the hover ticks and tells the handler that the drag ended refused,
  // when the cursor is still over the host; false when it is not.
  bool EndRefused();

  int GetHoverCount() const { return hoverCount_; }
  bool IsTicking() const { return timer_.isActive(); }
  // The time to the next hover tick: the first delay, then the period.
  int GetTickInterval() const { return timer_.interval(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // 0 when the data holds no courier or one that does not load.
  bool LoadCourier(const QMimeData* data, VOleCourier& courier) const;
  static VFiles ExistingFiles(const QMimeData* data);
  static bool HasText(const QMimeData* data);
  // Remembers a refusal at the point as the drag's last one.
  void NoteRefusal(QPoint point);
  static VString Text(const QMimeData* data);

  VHandler* handler_;
  QWidget* host_ = nullptr;
  QPoint last_;
  // Where the last refusal was answered.
  QPoint refusedAt_;
  int firstDelay_;
  int period_;
  int hoverCount_ = 0;
  QTimer timer_;
};
