#include "docdlg/VDocumentOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QRegularExpression>

#include "foundation/VFile.h"
#include "frame/VQtText.h"
#include "htmldoc/VHtmlBuilder.h"

namespace {
VDocumentOpener& Opener() {
  static VDocumentOpener opener;
  return opener;
}

bool Open(const VFile& file) {
  const QUrl url = QUrl::fromLocalFile(ToQString(file.GetPath()));
  return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

// The "Default topic" line of the help project, or empty.
QString DefaultTopic(const VFile& destination) {
  QFile project(ToQString(VFile(VHtmlBuilder::ProjectFile).AbsoluteTo(destination).GetPath()));
  if (!project.open(QIODevice::ReadOnly)) return QString();
  static const QRegularExpression line(QStringLiteral("^Default topic=(.*)$"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(QString::fromLatin1(project.readAll()));
  return match.hasMatch() ? match.captured(1).trimmed() : QString();
}
}  // namespace

VDocumentOpener SetDocumentOpener(VDocumentOpener opener) {
  VDocumentOpener old = std::move(Opener());
  Opener() = std::move(opener);
  return old;
}

bool OpenDocumentation(const VFile& helpFile, const VFile& destination) {
  if (helpFile.Exists() && Open(helpFile)) return true;
  const QString topic = DefaultTopic(destination);
  if (topic.isEmpty()) return false;
  const VFile page = VFile(ToVString(topic)).AbsoluteTo(destination);
  return page.Exists() && !page.IsDirectory() && Open(page);
}
