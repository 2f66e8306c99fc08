/*
 * Asks for, edits and carries out the making of a colour table from a colour statistic. One dialog
 * only returns a choice about an existing statistic. The settings dialog copies its public fields
 * into widgets when it opens and back when Generate is pressed, keeping the user colours as
 * literals in a list that draws a swatch beside each. The progress dialog runs the conversion on a
 * second thread and watches a flag by timer. The colour selection dialog exchanges 32-bit values
 * with red in the lowest byte and alpha in the highest.
 */
#include "docdlg/VClutDialogs.h"

#include <algorithm>
#include <exception>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "controls/DrawingHelpers.h"
#include "controls/VButton.h"
#include "controls/VCheckListBox.h"
#include "controls/VSpinButtonCtrl.h"
#include "docdlg/DialogHelpers.h"
#include "docdlg/VColorSelectDialog.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "imaging/VClutConverter.h"
#include "imaging/VDib.h"
#include "operators/VConvert.h"

namespace {

QLabel* Label(QWidget* parent, const char* text, const QRect& rect, Qt::Alignment align) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setGeometry(rect);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setWordWrap(align & Qt::AlignHCenter);
  return label;
}

VButton* Button(QWidget* parent, int id, int type, const char* text, const QRect& rect) {
  auto* button = new VButton(type, QString::fromLatin1(text), parent);
  button->setObjectName(QStringLiteral("VButton%1").arg(id));
  button->setGeometry(rect);
  if (type == VButton::DefaultPushButton) button->setDefault(true);
  return button;
}

// The colour of a literal as red, green, blue and alpha; throws on a bad one.
QColor LiteralColor(const QString& literal) {
  int red = 0, green = 0, blue = 0, alpha = 0;
  ToColor(ToVString(literal), &red, &green, &blue, &alpha);
  return QColor(red, green, blue, alpha);
}

void LogFailure(VLogSink* sink, const VString& message) {
  if (sink) sink->Add(new VLogFatalError(message), 0);
}

// The order of the combo box entries. VGenerateClutProgress::Run compares the chosen text with the
// same spellings, so a renamed entry must change there too.
const char* const strategies[] = {"Diversity", "Majority", "Popularity"};

// VUserColorList casts its items to this type unchecked, so no other item type may be added to
// that list.
class VColorItem : public VListBox::VListBoxItem {
public:
  VColorItem(const QString& literal, int height) : VListBoxItem(height), literal(literal) {}
  QString literal;
};

}  // namespace

// Colour statistic question

VDiscardColorStatistic::VDiscardColorStatistic(QWidget* parent) : VDialog(parent) {
  setObjectName(QStringLiteral("VDiscardColorStatistic"));
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(DialogUnits(0, 0, 233, 96).size());
  const struct {
    const char* text;
    int y, h;
  } lines[] = {{"Do you wish to discard the previous color statistic?", 7, 10},
               {"There is already an old version of the color statistic file. If you wish to continue working with "
                "this file, press the button <Resume>. ",
                20, 20},
               {"If you wish to discard the old color statistic and to start with an empty one, press the button "
                "<Discard>.",
                43, 20}};
  // The button names in angle brackets could be taken for rich text tags and vanish, so the format
  // is fixed to plain text.
  for (const auto& line : lines)
    Label(this, line.text, DialogUnits(7, line.y, 219, line.h), Qt::AlignHCenter)->setTextFormat(Qt::PlainText);
  buttons_[0] = Button(this, IdResume, VButton::DefaultPushButton, "&Resume", DialogUnits(14, 72, 62, 15));
  buttons_[1] = Button(this, IdDiscard, VButton::PushButton, "&Discard", DialogUnits(85, 72, 62, 15));
  buttons_[2] = Button(this, IdCancel, VButton::PushButton, "&Cancel", DialogUnits(156, 72, 62, 15));
  connect(buttons_[0], &QPushButton::clicked, this, [this] { done(IdResume); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { done(IdDiscard); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { done(IdCancel); });
}

VButton* VDiscardColorStatistic::GetButton(int id) const {
  return id == IdResume ? buttons_[0] : id == IdDiscard ? buttons_[1] : id == IdCancel ? buttons_[2] : nullptr;
}

bool VDiscardColorStatistic::event(QEvent* event) {
  if (AnswerHelpKeywords(event, HelpKeyword)) return true;
  return VDialog::event(event);
}

// User colour list

VUserColorList::VUserColorList(QWidget* parent) : VListBox(parent), font_(CreateControlFont(FaceNumbers)) {
  setObjectName(QStringLiteral("VUserColorList"));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int VUserColorList::RowHeight() const {
  return std::max(16, QFontMetrics(font_).boundingRect(QStringLiteral("Yy")).height());
}

int VUserColorList::GetSwatchWidth() const { return VDpi::ScaleX(this, 56); }

int VUserColorList::AddLiteral(const QString& literal) {
  return AddItem(std::make_unique<VColorItem>(literal, RowHeight()), RowHeight());
}

void VUserColorList::ReplaceLiteral(int index, const QString& literal) {
  ReplaceItem(index, std::make_unique<VColorItem>(literal, RowHeight()), RowHeight());
}

QString VUserColorList::GetLiteral(int index) const {
  auto* item = static_cast<VColorItem*>(GetItem(index));
  return item ? item->literal : QString();
}

void VUserColorList::OnSelectItem(int, VListBoxItem*) { emit SelectionChanged(); }

void VUserColorList::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, ToQColor(GetSysColor(this, ColorWindow)));
}

// Splits the row into text and a swatch of fixed width. In a row 300 wide starting at 0 with a
// swatch of 56, the text takes 0 to 243 and the swatch starts at 299 + 1 - 56 = 244, as
// QRect::right is the last pixel inside.
void VUserColorList::DrawItem(QPainter& painter, const QRect& rect, int, VListBoxItem* item, bool selected) {
  const int swatch = GetSwatchWidth();
  QRect text(rect.left(), rect.top(), std::max(0, rect.width() - swatch), rect.height());
  VSysColor back = ColorWindow, fore = ColorWindowText;
  if (selected && hasFocus()) {
    back = ColorHighlight;
    fore = ColorHighlightText;
  } else if (selected) {
    back = ColorButtonFace;
    fore = ColorButtonText;
  }
  painter.fillRect(text, ToQColor(GetSysColor(this, back)));
  const QString literal = static_cast<VColorItem*>(item)->literal;
  painter.setFont(font_);
  painter.setPen(ToQColor(GetSysColor(this, fore)));
  const QRect band = text.adjusted(4, 0, 0, 0);
  painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(literal, Qt::ElideRight, band.width()));
  DrawSwatch(painter, QRect(rect.right() + 1 - swatch, rect.top(), swatch, rect.height()), literal);
}

void VUserColorList::DrawSwatch(QPainter& painter, const QRect& rect, const QString& literal) const {
  const VColorRef window = GetSysColor(this, ColorWindow);
  // Painted before the literal is read, so the swatch area is erased even when the literal is
  // damaged.
  painter.fillRect(rect, ToQColor(window));
  QColor color;
  try {
    color = LiteralColor(literal);
  } catch (const VException&) {
    // A damaged literal shows no swatch.
    return;
  }
  const QRect box = rect.adjusted(3, 1, -3, -1);
  const int h = box.height();
  // Keeps 4 pixels for the frame and rounds the rest down to a multiple of 5: h = 18 gives 18 - 4
  // - 4 = 10, and h = 14 also gives 10. Below 9 nothing is left and nothing more is drawn.
  const int inner = h - ((h - 4) % 5) - 4;
  if (inner <= 0 || box.width() <= 4) return;
  const QRect fill(box.left() + 2, box.top() + (h - inner) / 2, box.width() - 4, inner);
  // Two rings of one pixel each, the outer in a shade of the window colour, the inner in the
  // window colour itself. The fill leaves 2 pixels free on each side for them.
  painter.fillRect(fill.adjusted(-2, -2, 2, 2), ToQColor(ShadeColor(window, -32)));
  painter.fillRect(fill.adjusted(-1, -1, 1, 1), ToQColor(window));
  // A translucent colour is blended over a checkerboard; with alpha 128 about half of the pattern
  // shows through. An opaque colour would hide it, so the pattern is skipped.
  if (color.alpha() != 255) {
    VDib chess(fill.width(), fill.height());
    chess.ClearChessPattern(0xFFCCCCCC, 0xFFFFFFFF, 0, 0, fill.width(), fill.height());
    painter.drawImage(fill.topLeft(), ToQImage(chess));
  }
  painter.fillRect(fill, color);
}

// Colour table settings

VGenerateClutDialog::VGenerateClutDialog(QWidget* parent) : VDialog(parent) {
  setObjectName(QStringLiteral("VGenerateClutDialog"));
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(DialogUnits(0, 0, 311, 147).size());
  const Qt::Alignment right = Qt::AlignRight;
  QLabel* labels[4];
  (labels[0] = Label(this, "&Number of reserved CLUT entries:", DialogUnits(7, 7, 140, 12), right))
      ->setBuddy(reservedEdit_ = new QLineEdit(this));
  reservedEdit_->setObjectName(QStringLiteral("Edit1051"));
  reservedEdit_->setGeometry(DialogUnits(151, 7, 40, 12));
  reservedEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  spin_ = new VSpinButtonCtrl(this);
  spin_->setObjectName(QStringLiteral("VSpinButtonCtrl1052"));
  spin_->setGeometry(DialogUnits(191, 7, 10, 12));
  spin_->SetBuddy(reservedEdit_);
  (labels[1] = Label(this, "&Strategy for the generation algorithm:", DialogUnits(7, 23, 140, 12), right))
      ->setBuddy(strategyPlace_ = new QLineEdit(this));
  strategyPlace_->setObjectName(QStringLiteral("Edit1050"));
  strategyPlace_->setGeometry(DialogUnits(151, 23, 153, 12));
  // Stays hidden: it holds the place and the tab position for the strategy box, and FitTexts moves
  // it along with the other fields.
  strategyPlace_->hide();
  (labels[2] = Label(this, "Name of the &destination CLUT file:", DialogUnits(7, 39, 140, 12), right))
      ->setBuddy(fileEdit_ = new QLineEdit(this));
  fileEdit_->setObjectName(QStringLiteral("Edit1058"));
  fileEdit_->setGeometry(DialogUnits(151, 39, 153, 12));
  (labels[3] = Label(this, "Additional &user defined colors:", DialogUnits(7, 56, 297, 8), Qt::AlignHCenter))
      ->setBuddy(list_ = new VUserColorList(this));
  list_->setGeometry(DialogUnits(7, 67, 200, 54));
  buttons_[0] = Button(this, IdOk, VButton::DefaultPushButton, "&Generate", DialogUnits(200, 128, 50, 14));
  buttons_[1] = Button(this, IdCancel, VButton::PushButton, "Cancel", DialogUnits(254, 128, 50, 14));
  buttons_[2] = Button(this, IdAddColor, VButton::PushButton, "&Add user defined color ...", DialogUnits(214, 67, 90, 14));
  buttons_[3] = Button(this, IdRemoveColor, VButton::PushButton, "&Remove selected color", DialogUnits(214, 84, 90, 14));
  buttons_[4] = Button(this, IdEditColor, VButton::PushButton, "&Edit selected color", DialogUnits(214, 101, 90, 14));
  FitTexts(labels);
  connect(buttons_[0], &QPushButton::clicked, this, Protect([this] { OnGenerate(); }));
  connect(buttons_[1], &QPushButton::clicked, this, [this] { done(IdCancel); });
  connect(buttons_[2], &QPushButton::clicked, this, Protect([this] { OnAddColor(); }));
  connect(buttons_[3], &QPushButton::clicked, this, Protect([this] { OnRemoveColor(); }));
  connect(buttons_[4], &QPushButton::clicked, this, Protect([this] { OnEditColor(); }));
  connect(list_, &VUserColorList::SelectionChanged, this, &VGenerateClutDialog::UpdateButtons);
}

// Measures the three left labels and the three side buttons and spreads the two shortfalls over
// the layout. If a label 210 wide needs 230 and a button 135 wide needs 150, the shortfalls are 20
// and 15: the file edit goes from x 226 to 246 and from width 229 to 244, the dialog from 466 to
// 501, and the right margin stays the same.
void VGenerateClutDialog::FitTexts(QLabel* const* labels) {
  // The layout is in dialog units; a wider font than the template's must not
  // cut the texts: the column right of the labels moves, the side buttons
  // grow and the dialog grows by both.
  const auto need = [](const QWidget* w, const QString& text) {
    // The ampersand marks the shortcut key and takes no width of its own; 12 pixels are added as
    // margin.
    return w->fontMetrics().horizontalAdvance(QString(text).remove(u'&')) + 12;
  };
  int labelLack = 0, buttonLack = 0;
  for (int i = 0; i < 3; ++i) labelLack = std::max(labelLack, need(labels[i], labels[i]->text()) - labels[i]->width());
  for (int i = 2; i < 5; ++i)
    buttonLack = std::max(buttonLack, need(buttons_[i], buttons_[i]->text()) - buttons_[i]->width());
  if (labelLack <= 0 && buttonLack <= 0) return;
  labelLack = std::max(labelLack, 0);
  buttonLack = std::max(buttonLack, 0);
  for (int i = 0; i < 3; ++i) labels[i]->resize(labels[i]->width() + labelLack, labels[i]->height());
  // This heading spans the list and the buttons, so it grows by both shortfalls. The list below
  // grows by the label shortfall alone, which keeps its gap to the shifted buttons.
  labels[3]->resize(labels[3]->width() + labelLack + buttonLack, labels[3]->height());
  for (QWidget* w : {static_cast<QWidget*>(reservedEdit_), static_cast<QWidget*>(spin_)}) w->move(w->x() + labelLack, w->y());
  for (QWidget* w : {strategyPlace_, fileEdit_})
    w->setGeometry(w->x() + labelLack, w->y(), w->width() + buttonLack, w->height());
  list_->resize(list_->width() + labelLack, list_->height());
  for (int i = 2; i < 5; ++i)
    buttons_[i]->setGeometry(buttons_[i]->x() + labelLack, buttons_[i]->y(), buttons_[i]->width() + buttonLack,
                             buttons_[i]->height());
  for (int i = 0; i < 2; ++i) buttons_[i]->move(buttons_[i]->x() + labelLack + buttonLack, buttons_[i]->y());
  setFixedSize(width() + labelLack + buttonLack, height());
}

VButton* VGenerateClutDialog::GetButton(int id) const {
  // The order has to match the one in which the constructor fills buttons_.
  const int ids[] = {IdOk, IdCancel, IdAddColor, IdRemoveColor, IdEditColor};
  for (int i = 0; i < 5; ++i)
    if (ids[i] == id) return buttons_[i];
  return nullptr;
}

// Copies the public fields into the widgets. A strategy that matches no entry, an empty one
// included, selects index 2, Popularity.
bool VGenerateClutDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  strategyBox_ = new VComboBox(this);
  strategyBox_->setObjectName(QStringLiteral("VComboBox1049"));
  strategyBox_->Create(strategyPlace_->geometry(), this, IdStrategy);
  strategyBox_->setMaxVisibleItems(3);
  // Qt's tab order follows creation, which would put this late box last; chaining it to the
  // placeholder puts it before the file edit.
  QWidget::setTabOrder(strategyPlace_, strategyBox_);
  int chosen = 2;
  for (int i = 0; i < 3; ++i) {
    strategyBox_->addItem(QString::fromLatin1(strategies[i]));
    if (ToQString(strategy) == QLatin1String(strategies[i])) chosen = i;
  }
  strategyBox_->setCurrentIndex(chosen);
  spin_->SetRange(0, MaxReserved);
  spin_->SetPos(reserved);
  fileEdit_->setText(ToQString(clutFile));
  list_->DeleteAll();
  for (int i = 0; i < userColors.GetSize(); ++i) list_->AddLiteral(ToQString(userColors.Get(i)));
  if (list_->GetCount() > 0) list_->SetCurSel(0);
  UpdateButtons();
  return true;
}

bool VGenerateClutDialog::event(QEvent* event) {
  if (AnswerHelpKeywords(event, HelpKeyword)) return true;
  return VDialog::event(event);
}

void VGenerateClutDialog::UpdateButtons() {
  const bool selected = list_->GetCurSel() >= 0;
  buttons_[3]->setEnabled(selected);
  buttons_[4]->setEnabled(selected);
}

// Opens with the given colour and writes it back only on OK, so callers can stop on false with
// nothing changed.
bool VGenerateClutDialog::SelectColor(uint32_t& color) {
  VColorSelectDialog select(this);
  select.color = color;
  if (select.DoModal() != IdOk) return false;
  color = select.color;
  return true;
}

void VGenerateClutDialog::OnAddColor() {
  uint32_t color = 0xFFFFFFFF;
  if (!SelectColor(color)) return;
  // Unpacks the bytes from the lowest up: 0x80FF0000 gives red 0, green 0, blue 255 and alpha 128.
  // The top byte needs no mask, as the value is unsigned and 32 bits wide.
  const VString literal = FromColor(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF, color >> 24);
  list_->SetCurSel(list_->AddLiteral(ToQString(literal)));
  UpdateButtons();
}

void VGenerateClutDialog::OnRemoveColor() {
  const int index = list_->GetCurSel();
  if (index < 0) return;
  list_->DeleteItem(index);
  // Selects the row that moved up, or the new last one: removing index 2 of 3 rows gives min(2, 1)
  // = 1. Removing the only row gives -1, no selection, and UpdateButtons then disables both row
  // buttons.
  list_->SetCurSel(std::min(index, list_->GetCount() - 1));
  UpdateButtons();
}

void VGenerateClutDialog::OnEditColor() {
  const int index = list_->GetCurSel();
  if (index < 0) return;
  QColor old;
  try {
    old = LiteralColor(list_->GetLiteral(index));
  } catch (const VException& e) {
    // The row stays as it is; a literal that cannot be read can still be removed.
    LogFailure(VLogSink::TheLog, e);
    return;
  }
  // Reverses the unpacking below: red 0x12, green 0x34, blue 0x56 and alpha 0x78 become
  // 0x78563412. The casts keep the shift of alpha by 24 unsigned, since it could overflow an int.
  uint32_t color = static_cast<uint32_t>(old.red()) | static_cast<uint32_t>(old.green()) << 8 |
                   static_cast<uint32_t>(old.blue()) << 16 | static_cast<uint32_t>(old.alpha()) << 24;
  if (!SelectColor(color)) return;
  const VString literal = FromColor(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF, color >> 24);
  list_->ReplaceLiteral(index, ToQString(literal));
  list_->SetCurSel(index);
  UpdateButtons();
}

void VGenerateClutDialog::OnGenerate() {
  // The edit holds what was typed; the spin keeps it inside its range.
  bool number = false;
  const int typed = reservedEdit_->text().toInt(&number);
  // Setting the position and then reading it back applies the range, so reserved is taken only
  // afterwards. An empty text or a number too large for an int does not convert and counts as 127.
  spin_->SetPos(number ? typed : MaxReserved);
  strategy = ToVString(strategyBox_ ? strategyBox_->currentText() : QString());
  clutFile = ToVString(fileEdit_->text());
  reserved = spin_->GetPos();
  QStringList colors;
  for (int i = 0; i < list_->GetCount(); ++i) colors << list_->GetLiteral(i);
  userColors = ToStringVector(colors);
  done(IdOk);
}

// Colour table progress

VGenerateClutProgress::VGenerateClutProgress(const VFile& statisticFile, const VFile& clutFile,
                                             const VString& strategy, int reserved, const VStringVector& userColors,
                                             VLogSink* sink, QWidget* parent)
    : VDialog(parent),
      statisticFile_(statisticFile),
      clutFile_(clutFile),
      strategy_(strategy),
      reserved_(reserved),
      userColors_(userColors),
      sink_(sink),
      converter_(std::make_unique<VClutConverter>(sink)) {
  // The thread works on the copies held in the members, so the caller's arguments may go once the
  // constructor returns. The sink is kept as a bare pointer and must outlive the thread.
  setObjectName(QStringLiteral("VGenerateClutProgress"));
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(DialogUnits(0, 0, 166, 75).size());
  const struct {
    const char* text;
    int y;
  } lines[] = {{"CLUT generation in progress...", 7}, {"This can take few minutes.", 18}, {"Press 'Cancel' button to abort.", 29}};
  for (const auto& line : lines) Label(this, line.text, DialogUnits(7, line.y, 152, 9), Qt::AlignHCenter);
  cancel_ = Button(this, IdCancel, VButton::DefaultPushButton, "Cancel", DialogUnits(58, 53, 50, 14));
  connect(cancel_, &QPushButton::clicked, this, &VGenerateClutProgress::reject);
  timer_.setInterval(PollPeriod);
  connect(&timer_, &QTimer::timeout, this, &VGenerateClutProgress::OnTimer);
}

// Cancel has to come before Join, which would otherwise wait for the whole conversion. Both belong
// in this body because Run uses members that are destroyed right after it.
VGenerateClutProgress::~VGenerateClutProgress() {
  timer_.stop();
  // The converter stays until the thread that uses it has ended.
  converter_->Cancel();
  Join();
}

// The timer may start before the thread, as a tick does nothing while done_ is 0. started_ keeps a
// second opening from starting the thread again.
bool VGenerateClutProgress::OnInitDialog() {
  VDialog::OnInitDialog();
  timer_.start();
  if (!started_) {
    started_ = true;
    Resume();
  }
  return true;
}

// Runs on the second thread, so it must not touch widgets. It reports only through done_ and the
// sink, which therefore has to accept calls from that thread. The file is written only if reading
// and converting both succeeded.
void VGenerateClutProgress::Run() {
  try {
    // Majority also stands for a text that matches neither name, an empty one included.
    const VClutStrategy strategy = strategy_ == VString(u"Diversity")    ? VClutStrategy::Diversity
                                   : strategy_ == VString(u"Popularity") ? VClutStrategy::Popularity
                                                                         : VClutStrategy::Majority;
    if (converter_->ReadStatisticFile(statisticFile_)) {
      // The user colours are reserved before Convert runs. A literal that ToColor rejects throws,
      // which ends the generation without a file.
      for (int i = 0; i < userColors_.GetSize(); ++i) {
        int red = 0, green = 0, blue = 0, alpha = 0;
        ToColor(userColors_.Get(i), &red, &green, &blue, &alpha);
        converter_->ReserveColor(red, green, blue, alpha);
      }
      if (converter_->Convert(strategy, reserved_)) converter_->WriteClutFile(clutFile_);
    }
  } catch (const VException& e) {
    LogFailure(sink_, e);
  } catch (const std::exception& e) {
    LogFailure(sink_, VString::FromUtf8(e.what()));
  } catch (...) {
    LogFailure(sink_, VException::Msg);
  }
  // Stands after the handlers, so that a caught failure also ends the dialog. The release pairs
  // with the acquire in IsDone: a thread that sees the 1 also sees everything written before it.
  done_.store(1, std::memory_order_release);
}

void VGenerateClutProgress::OnTimer() {
  if (!IsDone()) return;
  timer_.stop();
  // IdOk says only that the thread has ended; a cancel or a logged failure gives the same result.
  done(IdOk);
}

// VDialog::reject is not called, so the dialog stays open until OnTimer sees the flag.
void VGenerateClutProgress::reject() {
  // Escape, the close box and Cancel only ask; the thread ends the dialog.
  converter_->Cancel();
  cancel_->setEnabled(false);
  cancel_->setText(QString::fromLatin1(AbortingText));
}
