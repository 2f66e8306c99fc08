/*
 * Carries couriers through Qt's clipboard and drag and drop, and answers drags over a host widget.
 * Outgoing data is packed into a QMimeData that serves the clipboard and a drag alike. Incoming
 * drag events reach the event filter, which asks the target for an answer, trims it to what the
 * source allows and reports it to Qt. One static drag record joins the two sides: the source fills
 * it before its blocking exec, targets write answers and refusals into it, and EndDrag reads and
 * clears it.
 */
#include "controls/VOleCourier.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include "controls/core/CourierTransfer.h"

namespace {

// The ANSI link text: Latin-1 bytes with "\U" escapes.
constexpr const char* AnsiFormat = "text/plain;charset=iso-8859-1";

QString ToQString(const VString& text) { return QString::fromUtf16(text.Get(), text.Length()); }

VString FromQString(const QString& text) {
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  return VString(units, units + text.size());
}

int KeyState(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons) {
  int state = 0;
  if (buttons & Qt::LeftButton) state |= 1;
  if (buttons & Qt::RightButton) state |= 2;
  if (keys & Qt::ShiftModifier) state |= 4;
  if (keys & Qt::ControlModifier) state |= 8;
  if (buttons & Qt::MiddleButton) state |= 16;
  // Alt as the drag key state of the platform names it, for the paste modes.
  if (keys & Qt::AltModifier) state |= 32;
  return state;
}

// Only the three low bits have a Qt action, so an effect of 0x12 becomes plain MoveAction and
// loses its mode bit here; that is why the drag record carries the full value.
Qt::DropActions ToActions(int effect) {
  Qt::DropActions actions;
  if (effect & 1) actions |= Qt::CopyAction;
  if (effect & 2) actions |= Qt::MoveAction;
  if (effect & 4) actions |= Qt::LinkAction;
  return actions;
}

int FromActions(Qt::DropActions actions) {
  return (actions & Qt::CopyAction ? 1 : 0) | (actions & Qt::MoveAction ? 2 : 0) | (actions & Qt::LinkAction ? 4 : 0);
}

// The one Qt action to accept a drop with: move over copy over link, as the answer allows.
Qt::DropAction ToAction(int effect) {
  if (effect & 2) return Qt::MoveAction;
  if (effect & 1) return Qt::CopyAction;
  if (effect & 4) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

}  // namespace

VOleCourier::~VOleCourier() = default;

// The number is kept as a property on the widget, so repeated calls give the same one. Counting
// starts at 1, which leaves 0 free to mean no window.
int VOleCourier::WindowId(QWidget* window) {
  if (!window) return 0;
  static int next = 0;
  QVariant id = window->property("korvaneWindowId");
  if (id.isValid()) return id.toInt();
  window->setProperty("korvaneWindowId", ++next);
  return next;
}

VOleCourier::Drag& VOleCourier::CurrentDrag() {
  static Drag drag;
  return drag;
}

bool VOleCourier::IsOnClipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasFormat(Format);
}

QByteArray VOleCourier::StoreToGlobal() const {
  std::vector<uint8_t> bytes = CourierTransfer::StoreBlock(*this);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void VOleCourier::LoadFromGlobal(const QByteArray& block) {
  CourierTransfer::LoadBlock(*this, reinterpret_cast<const uint8_t*>(block.constData()),
                             static_cast<size_t>(block.size()));
}

QString VOleCourier::GetUnicodeLinks() const { return ToQString(CourierTransfer::LinkText(*this)); }

QByteArray VOleCourier::GetAnsiLinks() const {
  std::string text = CourierTransfer::AnsiLinkText(*this);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QMimeData* VOleCourier::NewMimeData(bool textsOnly) const {
  // The block is stored before the QMimeData is allocated, so an exception thrown while storing
  // does not leak it. The caller owns the result until it hands it to Qt.
  QByteArray block = StoreToGlobal();
  auto* data = new QMimeData;
  if (!textsOnly) data->setData(Format, block);
  data->setText(GetUnicodeLinks());
  data->setData(AnsiFormat, GetAnsiLinks());
  return data;
}

void VOleCourier::Copy(bool textsOnly) { QApplication::clipboard()->setMimeData(NewMimeData(textsOnly)); }

bool VOleCourier::Paste() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(Format)) return false;
  QByteArray block = data->data(Format);
  if (block.isEmpty()) return false;
  LoadFromGlobal(block);
  return true;
}

int VOleCourier::DoDragDrop(int allowed, bool textsOnly) {
  QWidget* source = QApplication::activeWindow();
  auto* drag = new QDrag(source ? static_cast<QObject*>(source) : qApp);
  drag->setMimeData(NewMimeData(textsOnly));
  Drag& current = CurrentDrag();
  // The record must be filled before exec, which blocks while the targets' event filters read
  // allowed and write answer.
  current = Drag{true, allowed, 0};
  VDropSource feedback;
  QObject::connect(drag, &QDrag::actionChanged, drag, [&feedback, &current] { feedback.GiveFeedback(current.answer); });
  Qt::DropAction action = drag->exec(ToActions(allowed));
  int answer = current.answer;
  EndDrag(action == Qt::IgnoreAction ? 0 : FromActions(action));
  QApplication::restoreOverrideCursor();
  // For example, allowed 0x13, a last answer of 0x11 and CopyAction return 1 | 0x10 = 0x11; an
  // ignored drag returns 0 whatever mode bits were answered.
  if (action == Qt::IgnoreAction) return 0;
  // The mode bits of the target's last answer travel beside Qt's action.
  return FromActions(action) | (answer & (DragDerive | DragVariant | DragInstantiate) & allowed);
}

void VOleCourier::EndDrag(int effect) {
  Drag& current = CurrentDrag();
  // The refusing target matters only when the drag had no effect. It is taken out before the reset
  // and told after it, so its handler already finds no drag running.
  VDropTarget* refused = effect ? nullptr : current.refusedBy;
  current = Drag{};
  if (refused) refused->EndRefused();
}

int VDropSource::GiveFeedback(int effect) {
  int cursor = CourierTransfer::DragCursor(effect);
  // Takes off the cursor set for the previous answer, so overrides do not pile up and the single
  // restore in DoDragDrop is enough at the end.
  QApplication::restoreOverrideCursor();
  if (cursor != 0) {
    QPixmap picture(QString(":/%1.png").arg(cursor));
    QApplication::setOverrideCursor(picture.isNull() ? QCursor(cursor == 188 ? Qt::ForbiddenCursor : Qt::DragCopyCursor)
                                                     : QCursor(picture, 0, 0));
  }
  return cursor;
}

VDropTarget::VDropTarget(VHandler* handler, int firstDelay, int period)
    : handler_(handler), firstDelay_(firstDelay), period_(period) {
  timer_.setSingleShot(false);
  // A coarse timer may fire 5 % early; the ticks keep their schedule.
  timer_.setTimerType(Qt::PreciseTimer);
  // The first tick comes after firstDelay_; if period_ differs, the timer is then restarted with
  // it once, and later ticks leave it running.
  connect(&timer_, &QTimer::timeout, this, [this] {
    Trigger();
    if (timer_.interval() != period_) timer_.start(period_);
  });
}

VDropTarget::~VDropTarget() {
  timer_.stop();
  Revoke();
}

void VDropTarget::Register(QWidget* host) {
  Revoke();
  host_ = host;
  host->setAcceptDrops(true);
  host->installEventFilter(this);
}

void VDropTarget::Revoke() {
  // The drag record may still point here; without this, EndDrag could call a target that is gone
  // or has no host.
  if (VOleCourier::CurrentDrag().refusedBy == this) VOleCourier::CurrentDrag().refusedBy = nullptr;
  if (!host_) return;
  host_->removeEventFilter(this);
  host_ = nullptr;
}

bool VDropTarget::LoadCourier(const QMimeData* data, VOleCourier& courier) const {
  QByteArray block = data->data(VOleCourier::Format);
  if (block.isEmpty()) return false;
  try {
    courier.LoadFromGlobal(block);
    return true;
  } catch (const VException&) {
    // Another build's courier or a truncated one: not ours to take.
    return false;
  }
}

VFiles VDropTarget::ExistingFiles(const QMimeData* data) {
  VFiles files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    VFile file(FromQString(url.toLocalFile()));
    int at = 0;
    // A file or a folder, once each: a path named twice must not end the drag.
    if (file.Exists() && !files.Find(file, &at)) files.Add(file);
  }
  return files;
}

bool VDropTarget::HasText(const QMimeData* data) { return data->hasText() || data->hasFormat(AnsiFormat); }

VString VDropTarget::Text(const QMimeData* data) {
  if (data->hasText()) {
    VString text = FromQString(data->text());
    // Up to the first zero unit, as a terminated text would end.
    int end = 0;
    while (end < text.Length() && text.Get()[end] != 0) ++end;
    return end == text.Length() ? text : VString(text.Get(), text.Get() + end);
  }
  QByteArray bytes = data->data(AnsiFormat);
  return CourierTransfer::TextFromAnsi(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int VDropTarget::OnDragEnter(const QMimeData* data, int keys, QPoint point) {
  if (handler_) handler_->OnDragEnter();
  return OnDragOver(data, keys, point);
}

int VDropTarget::OnDragOver(const QMimeData* data, int keys, QPoint point) {
  // A new point restarts the wait and the tick count. Move events repeated at the same point must
  // not do so, or the hover ticks would be held back for as long as they arrive.
  if (point != last_) {
    timer_.start(firstDelay_);
    hoverCount_ = 0;
    last_ = point;
  }
  if (!handler_) return 0;
  int x = point.x(), y = point.y();
  handler_->OnDragOver(keys, x, y);
  // Courier comes before files and files before text. NewMimeData puts text beside the courier, so
  // a courier that does not load answers 0 here and is not taken for its link text. OnDrop keeps
  // the same order; otherwise a drop could deliver something other than what was answered for.
  if (data->hasFormat(VOleCourier::Format)) {
    VOleCourier courier(0, 0);
    return LoadCourier(data, courier) ? handler_->DragOverCourier(courier, keys, x, y) : 0;
  }
  if (data->hasUrls()) {
    VFiles files = ExistingFiles(data);
    return files.GetCount() > 0 ? handler_->DragOverFiles(files, keys, x, y) : 0;
  }
  if (HasText(data)) return handler_->DragOverText(Text(data), keys, x, y);
  return 0;
}

int VDropTarget::OnDrop(const QMimeData* data, int effect, QPoint point) {
  timer_.stop();
  if (!handler_) return 0;
  int x = point.x(), y = point.y();
  if (data->hasFormat(VOleCourier::Format)) {
    VOleCourier courier(0, 0);
    if (!LoadCourier(data, courier)) {
      handler_->OnDragLeave();
      return 0;
    }
    int taken = handler_->DropCourier(courier, effect, x, y);
    handler_->OnDragLeave();
    return taken;
  }
  if (data->hasUrls()) {
    VFiles files = ExistingFiles(data);
    return files.GetCount() > 0 ? handler_->DropFiles(files, effect, x, y) : 0;
  }
  if (HasText(data)) {
    int taken = handler_->DropText(Text(data), effect, x, y);
    handler_->OnDragLeave();
    return taken;
  }
  return 0;
}

void VDropTarget::NoteRefusal(QPoint point) {
  // For example, a child's target refuses and is noted, the ignored event then reaches the
  // parent's target, and that one returns below because its host is an ancestor.
  VDropTarget*& refused = VOleCourier::CurrentDrag().refusedBy;
  // A refused drag event goes on to the parents: the window under the
  // cursor keeps the refusal.
  if (refused && refused != this && refused->host_ && host_ && host_->isAncestorOf(refused->host_)) return;
  refused = this;
  refusedAt_ = point;
}

bool VDropTarget::EndRefused() {
  // Qt sends no leave after a refused release: a later tick would select or
  // open what the drag last rested on.
  timer_.stop();
  // Leaving the host also ends in a refusal: only a release over it is a
  // refused drop.
  if (!host_ || !handler_ || !host_->isVisible() || !host_->rect().contains(host_->mapFromGlobal(QCursor::pos())))
    return false;
  handler_->OnDropRefused(refusedAt_.x(), refusedAt_.y());
  return true;
}

void VDropTarget::OnDragLeave() {
  timer_.stop();
  if (handler_) handler_->OnDragLeave();
}

// The count is raised after the call, so the handler sees 0 on the first tick at a point, then 1,
// 2 and so on.
void VDropTarget::Trigger() {
  if (handler_) handler_->OnDragHover(hoverCount_, last_.x(), last_.y());
  ++hoverCount_;
}

bool VDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != host_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      int keys = KeyState(drag->modifiers(), drag->buttons());
      QPoint point = drag->position().toPoint();
      int answer = event->type() == QEvent::DragEnter ? OnDragEnter(drag->mimeData(), keys, point)
                                                      : OnDragOver(drag->mimeData(), keys, point);
      VOleCourier::Drag& current = VOleCourier::CurrentDrag();
      // A drag that DoDragDrop did not start leaves running false and allowed at 0; masking with
      // that would refuse all of it.
      if (current.running) answer &= current.allowed;
      // Qt's possible actions fill only the low three bits, so 0x70 lets the mode bits through: an
      // answer of 0x12 stays 0x12 against copy and move (mask 0x73), but becomes 0x10 against copy
      // alone (mask 0x71).
      answer &= FromActions(drag->possibleActions()) | 0x70;
      current.answer = answer;
      // A mode bit alone is no acceptance: 0x10 has no basic effect for Qt and counts as a
      // refusal. An accepting answer wipes any refusal noted earlier in the drag.
      if (answer & 7) {
        current.refusedBy = nullptr;
        drag->setDropAction(ToAction(answer));
        drag->accept();
      } else {
        NoteRefusal(point);
        drag->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      OnDragLeave();
      VOleCourier::CurrentDrag().answer = 0;
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      QPoint point = drop->position().toPoint();
      int keys = KeyState(drop->modifiers(), drop->buttons());
      // One last look, as just before a drop; a refusal leaves instead.
      int answer = OnDragOver(drop->mimeData(), keys, point);
      VOleCourier::Drag& current = VOleCourier::CurrentDrag();
      if (current.running) answer &= current.allowed;
      answer &= FromActions(drop->possibleActions()) | 0x70;
      if (!(answer & 7)) {
        // This also stops the hover timer, which the last look may just have started. The refusal
        // noted next is what EndDrag later passes on.
        OnDragLeave();
        NoteRefusal(point);
        drop->ignore();
        return true;
      }
      // Recorded before the handler runs, since DoDragDrop reads the mode bits from here once exec
      // returns.
      current.answer = answer;
      if (OnDrop(drop->mimeData(), answer, point)) {
        drop->setDropAction(ToAction(answer));
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}
