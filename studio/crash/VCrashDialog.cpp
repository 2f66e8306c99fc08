/*
 * Builds a fixed-size dialog that names the crash report and can reveal it repeatedly. The
 * constructor measures the font before it places anything, because Units turns dialog units into
 * pixels with those metrics. The children carry their number as object name, which is how GetText
 * and GetButton find them again. RunForEnvironment is the entry after a crash: it blocks until the
 * dialog closes and returns 1, or returns 0 at once when no report is named.
 */
#include "crash/VCrashDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "crash/VCrashFilter.h"
#include "frame/VPrompter.h"

VCrashDialog::VCrashDialog(const QString& reportPath, QWidget* parent) : QDialog(parent), path_(reportPath) {
  setObjectName("VCrashDialog");
  setWindowTitle(Caption);
  QFont font("Arial");
  font.setPointSize(9);
  setFont(font);
  // Dialog units: a quarter of the average character width, an eighth of the height.
  const QFontMetrics metrics(font);
  unitX_ = std::max(metrics.averageCharWidth(), 4);
  unitY_ = std::max(metrics.height(), 8);
  setFixedSize(Units(0, 0, 400, 150).size());
  AddText(IdOops, TextOops, 10, 10, 3.0);
  AddText(IdSorry, TextSorry, 14, 45, 1.0);
  AddText(IdStored, TextStored, 14, 59, 1.0);
  AddText(IdName, QFileInfo(reportPath).fileName(), 14, 77, 1.5);
  AddText(IdSupport, TextSupport, 14, 97, 1.0);
  QPushButton* show = AddButton(IdShow, "&Show the dump file", 186, 129);
  QPushButton* exit = AddButton(IdExit, "&Exit Korvane", 293, 129);
  show->setDefault(true);
  show->setAutoDefault(true);
  // The dialog stays: the file may be shown more than once.
  connect(show, &QPushButton::clicked, this, [this] { VPrompter::Current().RevealFile(path_); });
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

QRect VCrashDialog::Units(int x, int y, int width, int height) const {
  // Multiplies before dividing to keep the fraction: with unitX_ 6, x 14 gives 14 * 6 / 4 = 21,
  // whereas 6 / 4 taken first would give 14.
  return QRect(x * unitX_ / 4, y * unitY_ / 8, width * unitX_ / 4, height * unitY_ / 8);
}

QLabel* VCrashDialog::AddText(int id, const QString& text, int x, int y, double scale) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::number(id));
  QRect place = Units(x, y, 386, 14);
  if (scale != 1.0) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    // The height grows with the font, or the larger text would be cut off: at scale 3.0, 9 points
    // become 27.
    place.setHeight(static_cast<int>(place.height() * scale));
  }
  label->setGeometry(place);
  return label;
}

QPushButton* VCrashDialog::AddButton(int id, const QString& text, int x, int y) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QString::number(id));
  button->setGeometry(Units(x, y, 100, 14));
  return button;
}

QLabel* VCrashDialog::GetText(int id) const { return findChild<QLabel*>(QString::number(id)); }

QPushButton* VCrashDialog::GetButton(int id) const { return findChild<QPushButton*>(QString::number(id)); }

int VCrashDialog::RunForEnvironment() {
  const QString path = qEnvironmentVariable(CrashReportVariable);
  if (path.isEmpty()) return 0;
  VCrashDialog dialog(path);
  dialog.exec();
  return 1;
}
