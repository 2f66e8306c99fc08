#include "frame/VPrompter.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QUrl>

#include "foundation/VFile.h"
#include "frame/VQtText.h"

namespace {
VPrompter standard;
VPrompter* installed = nullptr;

// The columns of a chooser's detail list: the names take what they need and
// the other columns share the rest, so that narrowed the names keep the
// room and the sizes, types and dates give it up first.
class VNameColumnKeeper : public QObject {
public:
  VNameColumnKeeper(QTreeView* view) : QObject(view), view_(view) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    for (int i = 0; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::Interactive);
    view->viewport()->installEventFilter(this);
    if (QAbstractItemModel* model = view->model()) {
      connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Later(); });
      connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Later(); });
    }
    Later();
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Arrange();
    return false;
  }

private:
  void Later() { QMetaObject::invokeMethod(this, [this] { Arrange(); }, Qt::QueuedConnection); }

  void Arrange() {
    QHeaderView* header = view_->header();
    const int count = header->count(), room = view_->viewport()->width();
    if (count < 2 || room <= 0) return;
    auto wanted = [&](int i) { return std::max(header->sectionSizeHint(i), ContentWidth(i)); };
    int others = 0;
    for (int i = 1; i < count; ++i)
      if (!header->isSectionHidden(i)) others += wanted(i);
    // The names at least two thirds of the room, or all they need.
    const int name = std::max(room - others, std::min(wanted(0), 2 * room / 3));
    header->resizeSection(0, name);
    const int left = std::max(0, room - name);
    for (int i = 1; i < count; ++i) {
      if (header->isSectionHidden(i)) continue;
      header->resizeSection(i, others <= left ? wanted(i) : wanted(i) * left / std::max(1, others));
    }
  }

  // The widest entry of the column, as the list draws it; the first few
  // hundred rows tell enough.
  int ContentWidth(int column) const {
    QAbstractItemModel* model = view_->model();
    QAbstractItemDelegate* delegate = view_->itemDelegate();
    if (!model || !delegate) return 0;
    QStyleOptionViewItem option;
    option.initFrom(view_);
    option.font = view_->font();
    const int icon = view_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_);
    option.decorationSize = view_->iconSize().isValid() ? view_->iconSize() : QSize(icon, icon);
    int widest = 0;
    const QModelIndex root = view_->rootIndex();
    for (int row = 0, rows = std::min(model->rowCount(root), 400); row < rows; ++row)
      widest = std::max(widest, delegate->sizeHint(option, model->index(row, column, root)).width());
    return widest;
  }

  QTreeView* view_;
};
}  // namespace

namespace {
constexpr QChar BreakHere(0x200B);
// Words up to this long wrap as words.
constexpr int LongestWord = 40;

// Shows the text with breaks put into its long words; Ctrl+C copies the
// text as it was given.
class VMessageBox : public QMessageBox {
public:
  VMessageBox(Icon icon, const QString& text, StandardButtons buttons, QWidget* parent)
      : QMessageBox(icon, VPrompter::Caption, VPrompter::Breakable(text), buttons, parent), text_(text) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!event->matches(QKeySequence::Copy)) return QMessageBox::keyPressEvent(event);
    QGuiApplication::clipboard()->setText(text_);
  }

private:
  QString text_;
};
}  // namespace

QString VPrompter::Breakable(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const bool longWord = end - start > LongestWord;
    for (qsizetype i = start; i < end; ++i) {
      result += text[i];
      if (longWord && i + 1 < end && !text[i].isHighSurrogate()) result += BreakHere;
    }
    while (end < text.size() && text[end].isSpace()) result += text[end++];
    start = end;
  }
  return result;
}

std::unique_ptr<QMessageBox> VPrompter::NewMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                                      QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<VMessageBox>(icon, text, buttons, parent);
  box->setObjectName("QMessageBox");
  return box;
}

QMessageBox::StandardButton VPrompter::Message(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons) {
  return static_cast<QMessageBox::StandardButton>(NewMessageBox(parent, text, icon, buttons)->exec());
}

void VPrompter::Beep() { QApplication::beep(); }

void VPrompter::PrepareFileDialog(QFileDialog& dialog) {
  dialog.setObjectName("QFileDialog");
  // A name or heading cut by its column ends in an ellipsis, so that it never
  // looks whole; narrowed, the names keep the room the other columns give up.
  for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) view->setTextElideMode(Qt::ElideRight);
  for (QHeaderView* header : dialog.findChildren<QHeaderView*>()) header->setTextElideMode(Qt::ElideRight);
  for (QTreeView* view : dialog.findChildren<QTreeView*>())
    if (view->header()->count() > 1) new VNameColumnKeeper(view);
}

QString VPrompter::ChooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareFileDialog(dialog);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

namespace {
// The path itself when it exists, else the nearest folder above it that
// does; empty when none does.
QString NearestExisting(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return QString();
  QString at = QDir::cleanPath(path);
  while (!QFileInfo::exists(at)) {
    const QString up = QFileInfo(at).path();
    if (up == at) return QString();
    at = up;
  }
  return at;
}

// A folder that is not there yet but can be made: every missing folder lies
// below the nearest one that exists, and that one is a folder.
bool IsNewFolder(const QString& path) {
  const QString nearest = NearestExisting(path);
  return !nearest.isEmpty() && nearest != QDir::cleanPath(path) && QFileInfo(nearest).isDir();
}

// The file that a location is or lies below: no folder can be made there.
QString FileInTheWay(const QString& path) {
  const QString nearest = NearestExisting(path);
  return nearest.isEmpty() || QFileInfo(nearest).isDir() ? QString() : nearest;
}

// The folder chooser that also takes a location not made yet: Choose stays
// enabled for it and Enter takes it, where the plain chooser says the
// folder does not exist.
class VLocationChooser : public QFileDialog {
public:
  VLocationChooser(QWidget* parent, const QString& title, const QString& folder) : QFileDialog(parent, title, folder) {}

  // After the chooser's widgets exist; only a chooser of locations to make watches.
  void Watch() {
    watching_ = true;
    if (auto* box = findChild<QDialogButtonBox*>()) choose_ = box->button(QDialogButtonBox::Open);
    if (choose_) choose_->installEventFilter(this);
    KeepChooseEnabled();
  }

  void accept() override {
    const QString chosen = selectedFiles().value(0);
    // The plain chooser says "Directory not found" below a file, and nothing
    // at all for the file itself: name the file that stands in the way.
    const QString file = watching_ ? FileInTheWay(chosen) : QString();
    if (!file.isEmpty()) {
      const VString message = VFile::VFileError::Msg8A.Format(ToVString(file)) + u".";
      VPrompter::Current().Message(this, ToQString(message), QMessageBox::Warning, QMessageBox::Ok);
      return;
    }
    if (!IsNewFolder(chosen)) return QFileDialog::accept();
    QDialog::accept();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The chooser disables Choose for every folder that does not exist.
    if (watched == choose_ && event->type() == QEvent::EnabledChange) KeepChooseEnabled();
    return QFileDialog::eventFilter(watched, event);
  }

private:
  // Also for a location below a file, so that choosing it says why not.
  void KeepChooseEnabled() {
    if (!choose_ || choose_->isEnabled()) return;
    const QString chosen = selectedFiles().value(0);
    if (IsNewFolder(chosen) || !FileInTheWay(chosen).isEmpty()) choose_->setEnabled(true);
  }

  QPointer<QPushButton> choose_;
  bool watching_ = false;
};

QString RunFolderChooser(QWidget* parent, const QString& title, const QString& folder, const QString& name,
                         bool newFolder) {
  QString start = folder, proposed = name;
  // A location below folders not made yet opens on the nearest folder that
  // exists, the missing ones proposed with the name.
  if (newFolder)
    for (QString up; !start.isEmpty() && !QFileInfo(start).isDir(); start = up) {
      up = QFileInfo(start).path();
      if (up == start) break;
      const QString missing = QFileInfo(start).fileName();
      proposed = proposed.isEmpty() ? missing : missing + "/" + proposed;
    }
  VLocationChooser dialog(parent, title, start);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  VPrompter::PrepareFileDialog(dialog);
  if (newFolder) dialog.Watch();
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  const QString chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  return newFolder ? QDir::cleanPath(chosen) : chosen;
}
}  // namespace

QString VPrompter::ChooseFolder(QWidget* parent, const QString& title, const QString& folder, const QString& name) {
  return RunFolderChooser(parent, title, folder, name, false);
}

QString VPrompter::ChooseLocation(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& name) {
  return RunFolderChooser(parent, title, folder, name, true);
}

void VPrompter::RevealFile(const QString& path) {
  const QString service = "org.freedesktop.FileManager1";
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  const bool present =
      names && (names->isServiceRegistered(service) || names->activatableServiceNames().value().contains(service));
  if (present) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service, "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    if (bus.send(call)) return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

VPrompter& VPrompter::Current() { return installed ? *installed : standard; }

void VPrompter::Install(VPrompter* prompter) { installed = prompter; }
