/*
 * Paints and runs the frameless start screen, whose buttons, tiles, header and texts are placed by
 * hand on a 750 by 459 layout scaled for DPI. Buttons turn mouse events into a queued command
 * signal carrying their id, and OnCommand maps that id to closing, opening a link or running a
 * frame command. Two file-level variables outlive a screen: the pointer to the one Show made, and
 * the last message, which the next screen picks up. Tiles start from the cache or the built-in
 * set, and a polling timer swaps in a finished download. The child widgets exist only once
 * OnInitDialog has run.
 */
#include "welcome/VWelcomeDialog.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>

#include "controls/DrawingHelpers.h"
#include "controls/HelpDocumentation.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "welcome/VWelcomeContent.h"

namespace {

// Clears itself when the dialog is destroyed, so Current gives null instead of a stale pointer
// after the window has deleted itself on close.
QPointer<VWelcomeDialog> shown;
// Kept outside the dialog so that a text set while no screen is open still reaches the next one
// through OnInitDialog.
QString message;

// The order is tied to BuiltInTile, where the same index also picks the picture resource and the
// link setting.
const struct {
  const char* title;
  const char* subtitle;
} builtInTiles[4] = {{"What's New?", "Check out the updates"},
                     {"Video Library", "Watch the Classes"},
                     {"Knowledge Base", "Explore the online documentation"},
                     {"Ask Korvane", "Join the community"}};

// A picture that fails to load costs only the picture: the exception ends here and the screen is
// still built. The paint methods skip a bitmap without a positive width.
VBitmap Picture(int id) {
  VBitmap bitmap;
  try {
    LoadPngResource(bitmap, id);
  } catch (const VException&) {
  }
  return bitmap;
}

QFont TitleFont() {
  QFont font(QString::fromLatin1(FaceText));
  font.setPointSizeF(11.7);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

// Buttons

VWelcomeButtonBase::VWelcomeButtonBase(int id, const VBitmap& picture, QWidget* parent)
    : QWidget(parent), id_(id), picture_(picture) {
  // Qt no longer erases the widget before painting, so each paintEvent of a derived button has to
  // fill the whole rectangle first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves must arrive with no button held: after a click the pointer is still inside and no enter
  // event follows, so the next move is what lights the button again.
  setMouseTracking(true);
}

void VWelcomeButtonBase::SetPicture(const VBitmap& picture) {
  picture_ = picture;
  update();
}

// Tests pressed before hot, the same order as GetColumn, so the background and the picture column
// show the same state.
VColorRef VWelcomeButtonBase::Background() const {
  const VColorRef menu = GetSysColor(this, ColorMenu);
  if (pressed_) return ShadeColor(menu, -32);
  if (hot_) return ShadeColor(menu, -16);
  return GetSysColor(this, ColorButtonFace);
}

void VWelcomeButtonBase::SetActive(bool active) {
  active_ = active;
  // Dropping the capture also cancels a press in progress: the release that follows finds
  // captured_ false and sends nothing.
  if (!active) captured_ = hot_ = pressed_ = false;
  update();
}

// captured_ records that the press began here and lasts until the left button is released, while
// pressed_ follows whether the pointer is inside. hot_ is cleared so that dragging out shows the
// normal column, not the hot one.
void VWelcomeButtonBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !active_) return;
  captured_ = pressed_ = true;
  hot_ = false;
  update();
}

void VWelcomeButtonBase::mouseMoveEvent(QMouseEvent* event) {
  if (captured_) {
    // Qt keeps sending moves to the widget that took the press, even from outside its rectangle,
    // so the position has to be tested. Repainting happens only when the pointer crosses the edge.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != pressed_) {
      pressed_ = inside;
      update();
    }
  } else if (!hot_ && active_) {
    hot_ = true;
    update();
  }
}

void VWelcomeButtonBase::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !captured_) return;
  // Read before the reset below: pressed_ is false here when the pointer was dragged out, and then
  // no command goes out.
  const bool send = pressed_;
  captured_ = pressed_ = false;
  update();
  // Queued, as a posted command: the handler may close the screen.
  if (send) QMetaObject::invokeMethod(this, [this] { emit command(id_); }, Qt::QueuedConnection);
}

void VWelcomeButtonBase::enterEvent(QEnterEvent*) {
  if (!captured_ && !hot_ && active_) {
    hot_ = true;
    update();
  }
}

void VWelcomeButtonBase::leaveEvent(QEvent*) {
  // While a press is held, mouseMoveEvent alone decides the state, so a leave must not disturb it.
  if (captured_) return;
  hot_ = pressed_ = false;
  update();
}

VWelcomeButton1::VWelcomeButton1(int id, const QString& caption, const QString& tooltip, const VBitmap& picture,
                                 QWidget* parent)
    : VWelcomeButtonBase(id, picture, parent), caption_(caption) {
  setObjectName(QString("VWelcomeButton1_%1").arg(id));
  setToolTip(tooltip);
}

void VWelcomeButton1::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef background = Background();
  painter.fillRect(rect(), ToQColor(background));
  // Stays 0 without a picture, and the caption then starts at the left margin.
  int pictureWidth = 0;
  if (ColumnWidth() > 0) {
    const int h = VDpi::ScaleY(this, GetPicture().GetHeight());
    pictureWidth = DrawPictureCell(painter, this, GetPicture(), GetColumn(), 0, ColumnWidth(), GetPicture().GetHeight(),
                                   background, QPoint(0, (height() - h) / 2))
                       .width();
  }
  // QRect built from two points includes both corners, hence the extra -1 on the right and bottom.
  const QRect text(QPoint(pictureWidth + VDpi::ScaleX(this, 4), 0), QPoint(width() - VDpi::ScaleX(this, 4) - 1, height() - 1));
  if (text.width() <= 0 || caption_.isEmpty()) return;
  painter.setFont(CreateControlFont(FaceText));
  painter.setPen(ToQColor(GetSysColor(this, ColorButtonText)));
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(caption_, Qt::ElideRight, text.width()));
}

VWelcomeButton2::VWelcomeButton2(int id, QWidget* parent) : VWelcomeButtonBase(id, VBitmap(), parent) {
  setObjectName(QString("VWelcomeButton2_%1").arg(id));
}

void VWelcomeButton2::SetTile(const VBitmap& picture, const VString& tileText) {
  const QString text = ToQString(tileText);
  const int split = text.indexOf("\n\n");
  link_ = split < 0 ? QString() : text.left(split);
  const QString rest = split < 0 ? text : text.mid(split + 2);
  const int line = rest.indexOf('\n');
  title_ = line < 0 ? rest : rest.left(line);
  lines_ = line < 0 ? QString() : rest.mid(line + 1);
  setToolTip(link_);
  // Without a link the tile is a picture only.
  SetActive(!link_.isEmpty());
  // Comes last because it asks for the repaint, which then shows the new texts and state as well.
  SetPicture(picture);
}

void VWelcomeButton2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef background = Background();
  painter.fillRect(rect(), ToQColor(background));
  if (ColumnWidth() > 0) {
    const int w = VDpi::ScaleX(this, ColumnWidth());
    DrawPictureCell(painter, this, GetPicture(), GetColumn(), 0, ColumnWidth(), GetPicture().GetHeight(), background,
                    QPoint((width() - w) / 2, 0));
  }
  const int dx = VDpi::ScaleX(this, 8), dy = VDpi::ScaleY(this, 8);
  const QRect area = rect().adjusted(dx, dy, -dx, -dy);
  if (!lines_.isEmpty()) {
    painter.setFont(CreateControlFont(FaceText));
    const QRect measured = painter.fontMetrics().boundingRect(area, Qt::AlignLeft, lines_);
    painter.setPen(QColor(128, 128, 128));
    // QRect::bottom() is the last row inside the rectangle, so the +1 makes the text end exactly
    // on the area's lower edge.
    painter.drawText(QRect(area.left(), area.bottom() - measured.height() + 1, area.width(), measured.height()),
                     Qt::AlignLeft | Qt::AlignTop, lines_);
  }
  if (!title_.isEmpty()) {
    painter.setFont(TitleFont());
    // The title is placed by measuring title and lines together in the title font. With two
    // further lines the block is three title lines high, so the title starts that far above the
    // bottom and the lines, drawn from the bottom up, have the space beneath it.
    const QString whole = lines_.isEmpty() ? title_ : title_ + "\n" + lines_;
    const int h = painter.fontMetrics().boundingRect(area, Qt::AlignLeft, whole).height();
    painter.setPen(QColor(96, 96, 96));
    painter.drawText(QRect(area.left(), area.bottom() + 1 - h, area.width(), painter.fontMetrics().height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_);
  }
}

VWelcomeText::VWelcomeText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setObjectName("VWelcomeText");
}

void VWelcomeText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(GetSysColor(this, ColorButtonFace)));
  const int dx = VDpi::ScaleX(this, 4);
  const QRect area = rect().adjusted(dx, 0, -dx, 0);
  painter.setFont(CreateControlFont(FaceText));
  painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 128)));
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}

VWelcomeImage::VWelcomeImage(const VBitmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
  setObjectName("VWelcomeImage");
  // Presses fall through to the screen, which is dragged by its header.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VWelcomeImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  // Without a picture the plain face colour remains, and the header keeps its geometry, so
  // dragging still works.
  if (picture_.GetWidth() <= 0) return;
  const int w = VDpi::ScaleX(this, picture_.GetWidth()), h = VDpi::ScaleY(this, picture_.GetHeight());
  DrawPictureCell(painter, this, picture_, 0, 0, picture_.GetWidth(), picture_.GetHeight(), face,
                  QPoint((width() - w) / 2, (height() - h) / 2));
}

// The screen

VWelcomeDialog* VWelcomeDialog::Show(VMainFrame* frame, const QStringList& recent) {
  // Only one screen made here exists at a time; an earlier one is taken down first.
  Close();
  shown = new VWelcomeDialog(frame, recent);
  shown->setAttribute(Qt::WA_DeleteOnClose);
  shown->show();
  return shown;
}

bool VWelcomeDialog::Close() {
  if (!shown) return false;
  VWelcomeDialog* dialog = shown;
  // Cleared before hiding, so code that runs because of the hide already finds no open screen.
  // Deletion is deferred because the call can come from the dialog's own handler, as it does
  // through OnCommand and reject.
  shown = nullptr;
  dialog->hide();
  dialog->deleteLater();
  return true;
}

VWelcomeDialog* VWelcomeDialog::Current() { return shown; }

// The cut to nine entries also protects the ids: recent buttons take 1003 to 1011 and the tiles
// begin at 1012, so a larger MaxRecent would collide with them.
VWelcomeDialog::VWelcomeDialog(VMainFrame* frame, const QStringList& recent)
    : VDialog(frame), frame_(frame), recent_(recent.mid(0, MaxRecent)) {
  setObjectName("VWelcomeDialog");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(false);
  timer_.setInterval(PollPeriod);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

// Scales the edges and derives the size from them, instead of scaling the size. The rows 116 to
// 141 and 141 to 166 therefore meet at the same scaled 141, with no gap or overlap from rounding.
// Right and bottom are exclusive.
QRect VWelcomeDialog::Scaled(int left, int top, int right, int bottom) const {
  const int l = VDpi::ScaleX(this, left), t = VDpi::ScaleY(this, top);
  return QRect(l, t, VDpi::ScaleX(this, right) - l, VDpi::ScaleY(this, bottom) - t);
}

// Index counts from 0 but the setting names from 1: index 2 takes picture 34006, "Knowledge Base"
// and the link in WelcomeLink3. The text has the same form as a cached one, so SetTile splits both
// alike; an empty setting gives an empty link and an inactive tile.
void VWelcomeDialog::BuiltInTile(int index, VBitmap& picture, VString& text) {
  picture = Picture(34004 + index);
  const QString link = VStudioSettings::GetString(QString("WelcomeLink%1").arg(index + 1).toLatin1().constData());
  text = ToVString(link + "\n\n" + builtInTiles[index].title + "\n" + builtInTiles[index].subtitle);
}

// Stops at the first tile that cannot be read or has an invalid text. Earlier entries may be
// filled by then, so callers must not use the arrays after false.
bool VWelcomeDialog::ReadCachedTiles(VBitmap pictures[4], VString texts[4]) {
  for (int n = 0; n < 4; ++n)
    if (!ReadWelcomeTile(n + 1, pictures[n], texts[n]) || !IsValidTileText(texts[n])) return false;
  return true;
}

bool VWelcomeDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  VBitmap pictures[4];
  VString texts[4];
  // One bad cached tile replaces all four, so cached and built-in tiles never appear mixed.
  if (!ReadCachedTiles(pictures, texts))
    for (int n = 0; n < 4; ++n) BuiltInTile(n, pictures[n], texts[n]);
  setFixedSize(VDpi::ScaleX(this, 750), VDpi::ScaleY(this, 459));

  // Every button goes through here: GetButton finds only what is in buttons_. The explicit show
  // matters if the dialog is already visible, since Qt leaves children added then hidden.
  auto add = [this](VWelcomeButtonBase* button, const QRect& place) {
    button->setGeometry(place);
    connect(button, &VWelcomeButtonBase::command, this, Protect([this, id = button->GetId()] { OnCommand(id); }));
    buttons_ << button;
    button->show();
  };
  add(new VWelcomeButton1(2, QString(), QStringLiteral("Close"), Picture(34001), this), Scaled(727, 4, 746, 23));
  header_ = new VWelcomeImage(Picture(34003), this);
  header_->setGeometry(Scaled(0, 0, 750, 80));
  // The header spans the full width and is created after the close button, so it would cover that
  // button if it were not moved to the back.
  header_->lower();
  header_->show();
  // Each place is 238 by 176 with gaps of 9, the size of one state column in a picture 714 wide
  // and 176 high.
  const QRect tiles[4] = {Scaled(9, 89, 247, 265), Scaled(256, 89, 494, 265), Scaled(9, 274, 247, 450),
                          Scaled(256, 274, 494, 450)};
  for (int n = 0; n < 4; ++n) {
    auto* tile = new VWelcomeButton2(1012 + n, this);
    tile->SetTile(pictures[n], texts[n]);
    add(tile, tiles[n]);
  }
  const QRect open = Scaled(505, 396, 741, 423);
  // The example button sits one and a half rows above the open button: at 96 DPI 27 + 13 = 40,
  // which puts it at 356 to 383 and leaves a gap of 13 before 396.
  const int step = VDpi::ScaleY(this, 27);
  add(new VWelcomeButton1(1000, QStringLiteral("Create a new project ..."), QStringLiteral("Create a new Korvane project"),
                          Picture(34002), this),
      Scaled(505, 423, 741, 450));
  add(new VWelcomeButton1(1001, QStringLiteral("Open another existing project ..."),
                          QStringLiteral("Open an existing Korvane project"), Picture(34009), this),
      open);
  add(new VWelcomeButton1(1002, QStringLiteral("Open an example project ..."),
                          QStringLiteral("Open one of the provided Korvane example projects"), Picture(34008), this),
      open.translated(0, -(step + step / 2)));
  message_ = new QTextEdit(this);
  message_->setObjectName("WelcomeMessage");
  message_->setReadOnly(true);
  message_->setAcceptRichText(false);
  // A path longer than the strip breaks where the strip ends.
  message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  message_->document()->setDocumentMargin(VDpi::ScaleX(this, 4));
  message_->setStyleSheet("QTextEdit { background: #fff4f4; color: #b00000; border: 1px solid #e0a0a0; }");
  // Connected before the first ShowMessage, so a relayout caused by the final width or font also
  // resizes the strip.
  connect(message_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { FitMessage(); });
  // Shows the text stored by SetMessage, possibly before this screen existed.
  ShowMessage(message);
  auto* caption = new VWelcomeText(QString::fromLatin1(RecentCaption), this);
  caption->setEnabled(false);
  caption->setGeometry(Scaled(505, 89, 741, 116));
  caption->show();
  // The id carries the list index, which OnCommand turns back into a frame command. Nine rows end
  // at 341, just above the example button at 356. The caption drops folder and last suffix; the
  // tooltip keeps the whole path.
  for (int i = 0; i < recent_.size(); ++i)
    add(new VWelcomeButton1(1003 + i, QFileInfo(recent_[i]).completeBaseName(), recent_[i], Picture(34010), this),
        Scaled(505, 116 + 25 * i, 741, 141 + 25 * i));
  // Started last, because OnTimer uses the tile buttons without a null check.
  timer_.start();
  return true;
}

void VWelcomeDialog::SetMessage(const QString& text) {
  message = text;
  VWelcomeDialog* dialog = shown;
  // Before OnInitDialog there is no message_ yet; nothing is lost, as OnInitDialog reads the
  // stored text itself.
  if (!dialog || !dialog->message_) return;
  dialog->ShowMessage(text);
}

void VWelcomeDialog::ShowMessage(const QString& text) {
  message_->setPlainText(text);
  message_->setToolTip(text);
  message_->setVisible(!text.isEmpty());
  if (!text.isEmpty()) {
    // A first measure; the strip fits itself again whenever the text is laid
    // out anew at the width and in the font it is shown with.
    message_->ensurePolished();
    // The strip's width less the frame on both sides, which is the room the text really has; the
    // height measured next depends on it.
    message_->document()->setTextWidth(VDpi::ScaleX(this, 741 - 9) - 2 * message_->frameWidth());
  }
  FitMessage();
}

void VWelcomeDialog::FitMessage() {
  // The strip gets room of its own below the tiles, clear of the header, as
  // high as its text needs; a longer text scrolls.
  QRect strip = Scaled(9, 459, 741, 459);
  // This local hides the file-level shown and means that the strip has text.
  const bool shown = !message_->document()->isEmpty();
  if (shown) {
    // The document height is fractional; rounding it down would leave the strip a little too low
    // for its text.
    const int needed = int(std::ceil(message_->document()->size().height())) + 2 * message_->frameWidth();
    strip.setHeight(std::min(needed, VDpi::ScaleY(this, MessageMaxHeight)));
  }
  message_->setGeometry(strip);
  // At 96 DPI a strip 40 high covers 459 to 498, and the window becomes 498 + 1 + 9 = 508 high.
  // Without text it returns to 459.
  const int bottom = shown ? strip.bottom() + 1 + VDpi::ScaleY(this, 9) : VDpi::ScaleY(this, 459);
  setFixedSize(VDpi::ScaleX(this, 750), bottom);
}

// Qt counts a child of a hidden window as not visible, so this is empty while the dialog is
// hidden, even with a text set.
QString VWelcomeDialog::GetMessage() const {
  return message_ && message_->isVisible() ? message_->toPlainText() : QString();
}

// Null for an id without a button, such as a recent entry beyond the list, and for every id before
// OnInitDialog.
VWelcomeButtonBase* VWelcomeDialog::GetButton(int id) const {
  for (VWelcomeButtonBase* button : buttons_)
    if (button->GetId() == id) return button;
  return nullptr;
}

// Polls the ready flag, then promotes the downloaded files and reads the set back. If the set is
// not valid the tiles on display stay. Timer and flag are reset either way, so a screen takes over
// one download at most and the next screen does not handle the same one again.
void VWelcomeDialog::OnTimer() {
  if (!WelcomeContentReady.load(std::memory_order_acquire)) return;
  PromoteWelcomeTiles();
  VBitmap pictures[4];
  VString texts[4];
  if (ReadCachedTiles(pictures, texts))
    for (int n = 0; n < 4; ++n) static_cast<VWelcomeButton2*>(GetButton(1012 + n))->SetTile(pictures[n], texts[n]);
  timer_.stop();
  WelcomeContentReady.store(false, std::memory_order_release);
}

void VWelcomeDialog::OnCommand(int id) {
  if (id == 2) {
    reject();
    return;
  }
  if (id >= 1012 && id <= 1015) {
    // The separator is appended because IsValidTileText expects a whole tile text. Built-in links
    // come from the settings without passing ReadCachedTiles, so this is where they are checked.
    const QString link = static_cast<VWelcomeButton2*>(GetButton(id))->GetLink();
    // Only an address of the web, never a program or a local file.
    if (IsValidTileText(ToVString(link + "\n\n"))) OpenUrl(QUrl(link, QUrl::StrictMode));
    return;
  }
  // Null if the screen was made without a frame or the frame is gone; closing and links above work
  // regardless.
  if (!frame_) return;
  static constexpr int commands[] = {32772, 32773, 32776};
  if (id >= 1000 && id <= 1002) frame_->RunCommand(commands[id - 1000]);
  // The frame's recent-file commands open by index, as the list is shown.
  if (id >= 1003 && id <= 1011) frame_->RunCommand(57616 + id - 1003);
}

// Enter does nothing on this screen.
void VWelcomeDialog::accept() {}

// A screen made by Show is released through Close. One constructed directly, for example on the
// stack, is only hidden, since its owner destroys it.
void VWelcomeDialog::reject() {
  if (shown == this) {
    Close();
    return;
  }
  hide();
}

void VWelcomeDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && header_ && header_->geometry().contains(event->position().toPoint())) {
    dragging_ = true;
    pressed_ = event->position().toPoint();
  }
}

void VWelcomeDialog::mouseMoveEvent(QMouseEvent* event) {
  // Positions are relative to the window, so the difference is how far it lags behind the pointer.
  // Pressed at (100, 20) and now at (110, 25), it moves by (10, 5), which brings the pointer back
  // over the pressed point.
  if (dragging_) move(pos() + event->position().toPoint() - pressed_);
}

void VWelcomeDialog::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }
