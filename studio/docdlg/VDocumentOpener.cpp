/*
 * Hands a generated document to a program on the desktop and logs how that went. Both public
 * functions go through Open, which uses the replaceable opener when one is set and otherwise asks
 * xdg-mime for the default program before it calls QDesktopServices. The program's name is the
 * sign of success on the whole way back: an empty name means that nothing opened.
 * OpenDocumentation tries the help file first and falls back to the start page named in the
 * destination's project file.
 */
#include "docdlg/VDocumentOpener.h"

#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>

#include "foundation/VFile.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "htmldoc/VHtmlBuilder.h"

const VString VDocumentOpenerTexts::MsgOpenedHelp{u"The help file '%0' has been opened with '%1'."};
const VString VDocumentOpenerTexts::MsgOpenedStartPage{
    u"No viewer for the help file '%0' is installed. Its start page '%1' has been opened with '%2' instead."};
const VString VDocumentOpenerTexts::MsgNoViewer{
    u"No viewer for the help file '%0' and no web browser for its start page '%1' is installed. Open the start page "
    u"with a web browser."};
const VString VDocumentOpenerTexts::MsgNoProgram{
    u"No program to open the document '%0' is installed. Open it with a web browser."};
const VString VDocumentOpenerTexts::MsgNoStartPage{
    u"No viewer for the help file '%0' is installed, and the help project names no start page."};

namespace {

// The desktop's program for the document's type ("name.desktop" without its
// extension), empty when none is set up; the desktop's own opener would only
// fail on its standard error then.
QString InstalledProgram(const QString& file) {
  const QString type = QMimeDatabase().mimeTypeForFile(file).name();
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
  // A tool that does not start, one that needs more than three seconds for a step and a non-zero
  // exit code all count as "no program".
  if (!query.waitForStarted(3000) || !query.waitForFinished(3000) || query.exitCode() != 0) return QString();
  QString program = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
  if (program.endsWith(QStringLiteral(".desktop"))) program.chop(8);
  return program;
}

QString DesktopOpener(const QUrl& url) {
  const QString program = InstalledProgram(url.toLocalFile());
  // The program is looked up first, and a refusal by openUrl gives the same empty name as a
  // missing program.
  return !program.isEmpty() && QDesktopServices::openUrl(url) ? program : QString();
}

// An empty function here selects DesktopOpener in Open.
VDocumentOpener& Opener() {
  static VDocumentOpener opener;
  return opener;
}

QString Open(const VFile& file) {
  const QUrl url = QUrl::fromLocalFile(ToQString(file.GetPath()));
  return Opener() ? Opener()(url) : DesktopOpener(url);
}

// The "Default topic" line of the help project, or empty.
QString DefaultTopic(const VFile& destination) {
  QFile project(ToQString(VFile(VHtmlBuilder::ProjectFile).AbsoluteTo(destination).GetPath()));
  if (!project.open(QIODevice::ReadOnly)) return QString();
  // MultilineOption makes ^ match at the start of a line, so the entry may stand anywhere in the
  // project file.
  static const QRegularExpression line(QStringLiteral("^Default topic=(.*)$"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(QString::fromLatin1(project.readAll()));
  return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Ends the caller's use of the item: without a sink it is deleted here, since nothing else would
// free it.
void Tell(VLogSink* sink, VLogItem* item) {
  if (sink)
    sink->Add(item, -1);
  else
    delete item;
}

}  // namespace

VDocumentOpener SetDocumentOpener(VDocumentOpener opener) {
  VDocumentOpener old = std::move(Opener());
  Opener() = std::move(opener);
  return old;
}

bool OpenDocumentFile(const VFile& file, VLogSink* sink) {
  if (!Open(file).isEmpty()) return true;
  Tell(sink, new VLogWarning(VDocumentOpenerTexts::MsgNoProgram.Format(file)));
  return false;
}

bool OpenDocumentation(const VFile& helpFile, const VFile& destination, VLogSink* sink) {
  using Texts = VDocumentOpenerTexts;
  // A help file that is missing or that no program takes is not logged yet, because the start page
  // may still open.
  if (helpFile.Exists()) {
    const QString viewer = Open(helpFile);
    if (!viewer.isEmpty()) {
      Tell(sink, new VLogInformation(Texts::MsgOpenedHelp.Format(helpFile, ToVString(viewer))));
      return true;
    }
  }
  const QString topic = DefaultTopic(destination);
  const VFile page = VFile(ToVString(topic)).AbsoluteTo(destination);
  // A missing project file, a blank topic, a page that does not exist and a folder in its place
  // all end in this one warning.
  if (topic.isEmpty() || !page.Exists() || page.IsDirectory()) {
    Tell(sink, new VLogWarning(Texts::MsgNoStartPage.Format(helpFile)));
    return false;
  }
  const QString browser = Open(page);
  if (browser.isEmpty()) {
    Tell(sink, new VLogWarning(Texts::MsgNoViewer.Format(helpFile, page)));
    return false;
  }
  Tell(sink, new VLogInformation(Texts::MsgOpenedStartPage.Format(helpFile, page, ToVString(browser))));
  return true;
}
