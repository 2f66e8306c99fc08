/*
 * Builds, paints and watches the main window's toolbars. VToolBarManager makes a VCustomToolBar
 * from a list of command ids, the bar turns each id into a widget, and a click on a plain button
 * comes back out as the manager's Command signal. Gripper and separator pictures come from a cache
 * in this code, while command pictures come from the shared VToolImages instance that
 * AddStartupImages fills. Each bar owns a VToolDockContext, which filters the bar's mouse events
 * and reports a gripper drag in the status bar.
 */
#include "controls/VToolBar.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyleOptionToolBar>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPngButton.h"
#include "controls/core/VHelpKeywords.h"

namespace {

constexpr int GripperPicture = 1100;
constexpr int SeparatorPicture = 1101;
constexpr int DockRepaintTimer = 2602;

// Loaded once, on first use.
const VBitmap& Picture(int id) {
  // The entry is inserted before loading, so an id is loaded at most once, whatever the outcome.
  // References handed out stay valid when more pictures are added, because std::map does not move
  // its elements.
  static std::map<int, VBitmap> pictures;
  auto found = pictures.find(id);
  if (found != pictures.end()) return found->second;
  VBitmap& bitmap = pictures[id];
  LoadPngResource(bitmap, id);
  return bitmap;
}

VColorRef Face(const QWidget* widget) { return GetSysColor(widget, ColorButtonFace); }

// A picture used as opacity mask in one colour over the face, scaled to the DPI.
QImage MaskPicture(const QWidget* widget, int id) {
  const VBitmap& picture = Picture(id);
  // A null image tells the callers to draw nothing.
  if (picture.GetWidth() == 0) return {};
  const VColorRef face = Face(widget);
  VDib dib(picture.GetWidth(), picture.GetHeight());
  dib.Clear(face | 0xFF000000u);
  // ShadeColor turns the step around when it would leave the range, so the mask stands out on dark
  // faces too: 240,240,240 gives 160,160,160, while 50,50,50 gives 130,130,130.
  dib.DrawBitmapWithColor(picture, 0, 0, 0, 0, picture.GetWidth(), picture.GetHeight(),
                          ShadeColor(face, -80) | 0xFF000000u);
  const int w = VDpi::ScaleX(widget, picture.GetWidth()), h = VDpi::ScaleY(widget, picture.GetHeight());
  if (w == picture.GetWidth() && h == picture.GetHeight()) return ToQImage(dib);
  VDib scaled(w, h);
  scaled.StretchDib(dib);
  return ToQImage(scaled);
}

QSize ScaledPictureSize(const QWidget* widget, int id) {
  const VBitmap& picture = Picture(id);
  return QSize(VDpi::ScaleX(widget, picture.GetWidth()), VDpi::ScaleY(widget, picture.GetHeight()));
}

void DrawSeparator(QPainter& painter, const QWidget* widget, const QPoint& at) {
  const QImage image = MaskPicture(widget, SeparatorPicture);
  if (!image.isNull()) painter.drawImage(at, image);
}

}  // namespace

// The drawing half of the command picture table.
void VToolImages::Draw(QPainter& painter, int x, int y, int id, int width, int height, VColorRef background) const {
  const VDib image = Compose(id, width, height, background);
  if (image.GetWidth() > 0) painter.drawImage(QPoint(x, y), ToQImage(image));
}

void VToolImages::DrawDisabled(QPainter& painter, int x, int y, int id, int width, int height, VColorRef background,
                               VColorRef face) const {
  // The grey is taken from the face and not from the background, so it does not change with the
  // button's fill.
  const VColorRef grey = ShadeColor(face, -50);
  const VDib image = Compose(id, width, height, background, &grey);
  if (image.GetWidth() > 0) painter.drawImage(QPoint(x, y), ToQImage(image));
}

bool VToolImages::AddToolBar(int toolBarId, int pngId) {
  // A full table is refused before the strip is loaded.
  if (IsFull()) return false;
  VBitmap strip;
  LoadPngResource(strip, pngId);
  size_t words = 0;
  const uint16_t* table = FindToolBarTable(toolBarId, &words);
  return AddStrip(strip, table, words);
}

VToolBarStyle::VToolBarStyle() : QProxyStyle() {}

int VToolBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  // The handle and separator extents are the scaled picture widths, so the layout reserves the
  // width that drawPrimitive paints.
  switch (metric) {
    case PM_ToolBarHandleExtent:
      return ScaledPictureSize(widget, GripperPicture).width();
    case PM_ToolBarSeparatorExtent:
      return ScaledPictureSize(widget, SeparatorPicture).width();
    case PM_ToolBarItemMargin:
      // The inside area: 4 pixels beside the gripper, above and below the buttons.
      return VDpi::ScaleY(widget, 4);
    case PM_ToolBarFrameWidth:
      return 0;
    case PM_ToolBarItemSpacing:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void VToolBarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  // Face colour and DPI both come from the widget, so without one the base style has to draw.
  if (!widget) return QProxyStyle::drawPrimitive(element, option, painter, widget);
  if (element == PE_IndicatorToolBarHandle) {
    painter->fillRect(option->rect, ToQColor(Face(widget)));
    const QImage gripper = MaskPicture(widget, GripperPicture);
    if (!gripper.isNull())
      painter->drawImage(QPoint(option->rect.left(), option->rect.top() + (option->rect.height() - gripper.height()) / 2),
                         gripper);
    return;
  }
  if (element == PE_IndicatorToolBarSeparator) {
    painter->fillRect(option->rect, ToQColor(Face(widget)));
    DrawSeparator(*painter, widget, option->rect.topLeft());
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

VStdBtn::VStdBtn(int commandId, QWidget* parent) : QToolButton(parent), commandId_(commandId) {
  setObjectName("VStdBtn");
  setAutoRaise(true);
  // Makes Qt repaint the button when the mouse enters or leaves, which the Hot state needs to show
  // up.
  setAttribute(Qt::WA_Hover);
  // A separator is disabled, so it cannot be clicked.
  if (commandId_ == 0) setEnabled(false);
}

int VStdBtn::GetState() const {
  // Separator is returned alone; for other buttons the bits add up, for example Checked and Hot
  // for a checked button under the mouse.
  if (commandId_ == 0) return ToolButtonLook::Separator;
  int state = 0;
  if (isChecked()) state |= ToolButtonLook::Checked;
  if (isDown()) state |= ToolButtonLook::Pressed;
  if (!isEnabled()) state |= ToolButtonLook::Disabled;
  if (underMouse()) state |= ToolButtonLook::Hot;
  return state;
}

QSize VStdBtn::sizeHint() const {
  if (commandId_ == 0) return ScaledPictureSize(this, SeparatorPicture);
  const VToolImages& images = VToolImages::Instance();
  // Picture and padding are scaled separately, like the picture size in paintEvent. The 6 pixels
  // leave 3 on each side for the outline and some fill.
  return QSize(VDpi::ScaleX(this, images.GetImageWidth()) + VDpi::ScaleX(this, 6),
               VDpi::ScaleY(this, images.GetImageHeight()) + VDpi::ScaleY(this, 6));
}

void VStdBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = Face(this);
  if (commandId_ == 0) {
    painter.fillRect(rect(), ToQColor(face));
    DrawSeparator(painter, this, QPoint(0, 0));
    return;
  }
  const int state = GetState();
  const ToolButtonLook::Colors colors = ToolButtonLook::ChooseColors(state, face);
  QRect r = rect();
  painter.setPen(ToQColor(colors.outline));
  for (int ring = ToolButtonLook::OutlineRings(VDpi::X(this)); ring > 0 && !r.isEmpty(); --ring) {
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  painter.fillRect(r, ToQColor(colors.fill));
  const VToolImages& images = VToolImages::Instance();
  const int w = VDpi::ScaleX(this, images.GetImageWidth()), h = VDpi::ScaleY(this, images.GetImageHeight());
  // Centred in the area inside the rings: with r starting at 1 and 20 wide, a 16 pixel picture
  // begins at 3.
  const int x = r.left() + (r.width() - w) / 2, y = r.top() + (r.height() - h) / 2;
  if (state & ToolButtonLook::Disabled) images.DrawDisabled(painter, x, y, commandId_, w, h, colors.fill, face);
  else images.Draw(painter, x, y, commandId_, w, h, colors.fill);
}

// The map is created on the first call, so factories can be registered even during static
// initialisation. An entry only affects buttons added after it.
std::map<int, VCustomToolBar::Factory>& VCustomToolBar::ButtonMap() {
  static std::map<int, Factory> map;
  return map;
}

VCustomToolBar::VCustomToolBar(const QString& title, QWidget* parent)
    : QToolBar(title, parent), dock_(std::make_unique<VToolDockContext>(this)) {
  setObjectName(title);
  // QWidget::setStyle does not take ownership, so the style must outlive the bars that use it.
  static VToolBarStyle* style = new VToolBarStyle;  // shared by every bar for the process
  setStyle(style);
  // Qt no longer erases the background with this attribute, so paintEvent must fill the whole bar.
  setAttribute(Qt::WA_OpaquePaintEvent);
  repaint_.setSingleShot(true);
  repaint_.setInterval(RepaintDelay);
  connect(&repaint_, &QTimer::timeout, this, [this] {
    // The bar, its frame and every child at once.
    if (QWidget* frame = window()) frame->repaint();
    repaint();
    for (QWidget* child : findChildren<QWidget*>()) child->repaint();
  });
  // Only docking starts the timer. Starting it while it runs begins the delay again, so quick
  // changes in a row end in one repaint.
  connect(this, &QToolBar::topLevelChanged, this, [this](bool floating) {
    if (!floating) repaint_.start();
  });
  (void)DockRepaintTimer;
}

// Defined here because the unique_ptr needs the complete VToolDockContext to delete it.
VCustomToolBar::~VCustomToolBar() = default;

QWidget* VCustomToolBar::AddButton(int commandId) {
  auto special = ButtonMap().find(commandId);
  // Command 0 stays a separator even if the map has an entry for it.
  if (commandId != 0 && special != ButtonMap().end()) {
    QWidget* widget = special->second(this);
    addWidget(widget);
    return widget;
  }
  auto* button = new VStdBtn(commandId, this);
  addWidget(button);
  return button;
}

bool VCustomToolBar::event(QEvent* event) {
  // The help query counts as handled even when it carries no keyword list. A bar titled "Draw"
  // adds "Draw Toolbar".
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    auto* help = static_cast<VHelpKeywordsEvent*>(event);
    if (help->GetKeywords()) {
      const QString keyword = windowTitle() + " Toolbar";
      help->GetKeywords()->Add(VString(reinterpret_cast<const char16_t*>(keyword.utf16()),
                                       reinterpret_cast<const char16_t*>(keyword.utf16()) + keyword.size()));
    }
    return true;
  }
  return QToolBar::event(event);
}

QRect VCustomToolBar::GetGripperRect() const {
  // With an empty rectangle no gripper is painted and no press can arm the drag context.
  if (!isMovable()) return {};
  QStyleOptionToolBar option;
  initStyleOption(&option);
  // Painting and hit testing both use this rectangle, so the user can grab exactly what is drawn.
  return style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
}

void VCustomToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(Face(this)));
  QStyleOptionToolBar option;
  initStyleOption(&option);
  // The style fills the whole option rectangle, so it is narrowed to the gripper first.
  option.rect = GetGripperRect();
  if (option.rect.isValid()) style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

// The bar owns this object, so bar_ stays valid for as long as the context lives.
VToolDockContext::VToolDockContext(VCustomToolBar* bar) : bar_(bar) { bar->installEventFilter(this); }

void VToolDockContext::StartDrag() {
  dragging_ = true;
  // A floating bar is its own window, so the cast gives null and no message is shown.
  if (auto* frame = qobject_cast<QMainWindow*>(bar_->window()))
    frame->statusBar()->showMessage(LoadControlString(StatusTextId));
}

void VToolDockContext::EndDrag() {
  dragging_ = false;
  bar_->repaint();
}

bool VToolDockContext::eventFilter(QObject* watched, QEvent* event) {
  if (watched != bar_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left press on the gripper arms the drag; a press elsewhere or with another button
      // disarms it.
      armed_ = mouse->button() == Qt::LeftButton && bar_->GetGripperRect().contains(mouse->position().toPoint());
      pressed_ = mouse->globalPosition().toPoint();
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Small movements below the system's drag distance do not count, and the dragging_ test lets
      // StartDrag run once per drag.
      if (armed_ && !dragging_ &&
          (mouse->globalPosition().toPoint() - pressed_).manhattanLength() >= QApplication::startDragDistance())
        StartDrag();
      break;
    }
    case QEvent::MouseButtonRelease:
      armed_ = false;
      if (dragging_) EndDrag();
      break;
    default:
      break;
  }
  // The event is only observed: QToolBar must still get it to move the bar itself.
  return false;
}

VToolBarManager::VToolBarManager(QMainWindow* frame, void*) : QObject(frame), frame_(frame) {
  // The English text is a fallback and does not replace one that is already loaded.
  if (LoadControlString(VToolDockContext::StatusTextId).isEmpty())
    SetControlString(VToolDockContext::StatusTextId, "Arrange the toolbar within the upper window area.");
}

VCustomToolBar* VToolBarManager::CreateToolBar(const QString& title, const std::vector<int>& commands) {
  auto* bar = new VCustomToolBar(title, frame_);
  for (int id : commands) {
    QWidget* button = bar->AddButton(id);
    // Separators and special widgets that are not a VStdBtn get no connection here, so Command is
    // not emitted for them.
    if (auto* standard = dynamic_cast<VStdBtn*>(button); standard && id != 0)
      connect(standard, &QToolButton::clicked, this, [this, id] { emit Command(id); });
  }
  frame_->addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

bool VToolBarManager::AddStartupImages() {
  bool all = true;
  // The call stands before "&& all" so that the remaining strips are still added after one has
  // failed.
  for (const VToolBarStrip& pair : StartupToolBarStrips) all = VToolImages::Instance().AddToolBar(pair.toolBar, pair.png) && all;
  return all;
}
