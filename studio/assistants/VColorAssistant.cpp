/*
 * Offers a colour picker and, when the provider gave entries, a list of constants in the same
 * popup, and accepts the picked colour as literal text. Open fetches the entries first, because
 * OnCreate builds the list from them and chooses the starting mode from the target's text. The
 * list button's check is where the mode is kept: ShowWheel and ShowList change it, and sizing,
 * focus and keys read it through IsListMode.
 */
#include "assistants/VColorAssistant.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include "controls/DrawingHelpers.h"
#include "controls/VColorCtrl.h"
#include "controls/VPngButton.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VException.h"
#include "frame/VQtText.h"
#include "operators/VConvert.h"

const VString VColorAssistant::HelpKeyword = u"Color Assistant Window";

namespace {
// The picker keeps 0xAABBGGRR, the literals 0xRRGGBBAA.
uint32_t PickerColorOf(uint32_t rgba) {
  // Reverses the four bytes: 0x11223344 (red 11, alpha 44) becomes 0x44332211.
  return ((rgba >> 24) & 0xFF) | (((rgba >> 16) & 0xFF) << 8) | (((rgba >> 8) & 0xFF) << 16) | ((rgba & 0xFF) << 24);
}

bool ReadColor(const VString& text, uint32_t* color) {
  // ToColor reports unreadable text by throwing, which becomes false here; color then keeps its
  // old value.
  try {
    *color = PickerColorOf(ToColor(text));
    return true;
  } catch (const VException&) {
    return false;
  }
}

void InstallTooltips() {
  static bool done = false;
  if (done) return;
  done = true;
  SetControlString(VColorAssistant::WheelId,
                   QStringLiteral("Switch to a color wheel view allowing direct selection of the color"));
  SetControlString(VColorAssistant::ListId,
                   QStringLiteral("Switch to a list view containing all color constants of the project"));
}
}  // namespace

VColorAssistant::VColorAssistant(const VString& name, VAssistantProvider provider)
    : VPopupAssistant(name), provider_(provider) {}

VColorAssistant::~VColorAssistant() {
  // The list was built with a pointer to this assistant, so that tie is cut before the assistant
  // goes.
  if (list_) list_->Detach();
}

void VColorAssistant::Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) {
  entries_.reset();
  // Owned here, while the list gets only the raw pointer. With no provider or no entries the popup
  // is the picker alone.
  if (provider_) entries_.reset(provider_(text, scope, shell, nullptr));
  VPopupAssistant::Open(target, text, scope, shell);
}

bool VColorAssistant::OnCreate(QWidget* window) {
  InstallTooltips();
  // Read before the list takes the focus and empties the edit.
  const VString value = GetTargetText();
  list_ = new VListAssistant::VListBox(this, this, target_.data(), entries_.get(), false);
  if (!list_->Create(window)) return false;
  picker_ = new VColorCtrl(window);
  const int s = VDpi::ScaleX(window, 28);
  const auto button = [&](int id, int push) {
    auto* b = new VPngButton;
    b->Create(id, QRect(0, 0, s, s), window, id, push);
    // The button is the connection's context, so the captured this is not called once the button
    // is gone.
    QObject::connect(b, &VPngButton::Command, b, [this](int command) { OnCommand(command); });
    return b;
  };
  wheel_ = button(WheelId, 0);
  wheel_->setObjectName(QStringLiteral("WheelButton"));
  listButton_ = button(ListId, 0);
  listButton_->setObjectName(QStringLiteral("ListButton"));
  ok_ = button(OkId, 1);
  ok_->setObjectName(QStringLiteral("OkButton"));

  uint32_t color = 0;
  // A readable colour opens the picker on it. Other text with a colon, such as "Unit::Name", is
  // taken for a constant and opens the list if there are entries. Whatever is left starts the
  // picker at opaque white.
  if (ReadColor(value, &color)) {
    picker_->SetColor(color);
  } else if (value.Find(u':') >= 0 && HasEntries()) {
    listButton_->SetCheck(1);
  } else {
    picker_->SetColor(0xFFFFFFFF);
  }
  const bool list = listButton_->GetCheck() != 0;
  wheel_->SetCheck(list ? 0 : 1);
  list_->setVisible(list);
  picker_->setVisible(!list);
  ok_->setVisible(!list);
  // Without entries there is no second mode, so neither mode button shows.
  wheel_->setVisible(HasEntries());
  listButton_->setVisible(HasEntries());
  return true;
}

bool VColorAssistant::IsListMode() const { return listButton_ && listButton_->GetCheck() != 0; }

void VColorAssistant::OnCommand(int id) {
  switch (id) {
    case WheelId:
      ShowWheel();
      break;
    case ListId:
      ShowList();
      break;
    case OkId:
      AcceptColor();
      break;
    default:
      break;
  }
}

void VColorAssistant::ShowWheel() {
  if (!picker_) return;
  // The checks change before Place, because GetPreferredSize reads the mode from them.
  listButton_->SetCheck(0);
  wheel_->SetCheck(1);
  picker_->show();
  ok_->show();
  list_->hide();
  picker_->setFocus(Qt::OtherFocusReason);
  Place();
}

void VColorAssistant::ShowList() {
  if (!list_) return;
  wheel_->SetCheck(0);
  listButton_->SetCheck(1);
  picker_->hide();
  ok_->hide();
  list_->show();
  list_->setFocus(Qt::OtherFocusReason);
  Place();
}

void VColorAssistant::AcceptColor() {
  if (!picker_) return;
  const uint32_t c = picker_->GetColor();
  // Red is the lowest byte: 0x44332211 is passed on as 0x11, 0x22, 0x33, 0x44, undoing
  // PickerColorOf.
  Accept(FromColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF));
}

bool VColorAssistant::PreTranslateKey(QWidget* receiver, QKeyEvent* event) {
  // Other flags, such as the keypad's, are masked out so that they can't spoil the comparison.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_Tab && mods == Qt::ControlModifier && HasEntries()) {
    if (IsListMode())
      ShowWheel();
    else
      ShowList();
    return true;
  }
  // In list mode Enter goes on to the base class instead.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !IsListMode()) {
    AcceptColor();
    return true;
  }
  return VPopupAssistant::PreTranslateKey(receiver, event);
}

void VColorAssistant::OnSize(int width, int height) {
  if (!list_ || !picker_ || !wheel_ || !listButton_ || !ok_) return;
  const int s = VDpi::ScaleX(GetWindow(), 28);
  // With 28 pixel buttons in a 200 x 300 window the content covers rows 1 to 267, the line sits at
  // 268 and the buttons start at 270. The wheel button is then at x 170, the list button at 140,
  // and OK fills 2 to 137.
  const QRect content(1, 1, width - 2, height - wheel_->height() - 5);
  list_->setGeometry(content);
  picker_->setGeometry(content);
  const int y = height - s - 2;
  wheel_->setGeometry(width - s - 2, y, s, s);
  listButton_->setGeometry(width - 2 * s - 4, y, s, s);
  ok_->setGeometry(2, y, HasEntries() ? width - 2 * s - 8 : width - 4, s);
}

void VColorAssistant::OnDestroy() {
  // The widgets are children of the window, so they are only let go here; the null pointers make
  // the other methods return early until the next OnCreate.
  if (list_) list_->Detach();
  list_ = nullptr;
  picker_ = nullptr;
  wheel_ = listButton_ = ok_ = nullptr;
}

void VColorAssistant::AddHelpKeywords(VHelpKeywords& keywords) { keywords.Add(HelpKeyword); }

QSize VColorAssistant::GetPreferredSize(int maxWidth, int maxHeight) {
  if (!list_ || !picker_ || !wheel_ || !listButton_) return QSize(0, 0);
  const bool list = IsListMode();
  QSize size = list ? list_->GetContentSize() : VColorCtrl::GetDefaultSize(picker_);
  const int buttons = wheel_->height() + 3;
  size.rheight() += buttons;
  // For a limit of 300 and 31 pixels of button strip, 269 remain; rows of 20 cut that to 260,
  // giving a height of 291. The width is limited last, so the scroll bar can't push it past
  // maxWidth.
  if (size.height() > maxHeight) {
    size.setHeight(maxHeight);
    size.rwidth() += list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    if (list) size = QSize(size.width(), list_->FitToRows(QSize(0, size.height() - buttons)).height() + buttons);
  }
  size.setWidth(std::min(size.width(), maxWidth));
  return size;
}

void VColorAssistant::FocusContent() {
  QWidget* part = IsListMode() ? static_cast<QWidget*>(list_) : static_cast<QWidget*>(picker_);
  if (part && !part->hasFocus()) part->setFocus(Qt::ActiveWindowFocusReason);
}

void VColorAssistant::PaintDecoration(QPainter& painter, const QRect& client) {
  if (!wheel_) return;
  // OnSize places the wheel button even while it is hidden, so its top locates the line in both
  // cases.
  const int y = wheel_->geometry().top() - 2;
  painter.fillRect(QRect(1, y, client.width() - 2, 1),
                   ToQColor(ShadeColor(GetSysColor(GetWindow(), ColorButtonFace), -10)));
}
