/*
 * Opens the documentation for the widget that has the focus. GatherHelpKeywords walks up the
 * parents collecting keywords, then OpenDocumentation joins them to the configured home address
 * and hands the URL to OpenUrl. Failures end in ReportHelpUnavailable. The opener and the beep are
 * process-wide and can be replaced.
 */
#include "controls/HelpDocumentation.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QWidget>

#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"

namespace {
// The static is created on first use, so it can be set from any start-up code; an empty function
// means the browser.
VUrlOpener& Opener() {
  static VUrlOpener opener;
  return opener;
}

VHelpBeep& Beeper() {
  static VHelpBeep beep;
  return beep;
}
}  // namespace

QString GetHelpHomeAddress() {
  QSettings settings(QStringLiteral("Ombrel Systems"), QStringLiteral("Korvane"));
  return settings.value(QLatin1String(HelpHomeKey), QLatin1String(DefaultHelpHome)).toString();
}

VUrlOpener SetHelpUrlOpener(VUrlOpener opener) {
  VUrlOpener old = std::move(Opener());
  Opener() = std::move(opener);
  return old;
}

// A replaced opener returns nothing, so its calls count as success.
bool OpenUrl(const QUrl& url) {
  if (Opener()) {
    Opener()(url);
    return true;
  }
  return QDesktopServices::openUrl(url);
}

VHelpBeep SetHelpBeep(VHelpBeep beep) {
  VHelpBeep old = std::move(Beeper());
  Beeper() = std::move(beep);
  return old;
}

void ReportHelpUnavailable(const QString& message) {
  // Without a log the message is dropped and only the beep remains.
  if (VLogSink::TheLog) VLogSink::TheLog->Add(new VLogWarning(VString::FromUtf8(message.toStdString())), 0);
  if (Beeper())
    Beeper()();
  else
    QApplication::beep();
}

void VHelpKeywords::OpenDocumentation() const {
  // An address of blanks alone counts as not set.
  const QString configured = GetHelpHomeAddress().trimmed();
  if (configured.isEmpty()) {
    ReportHelpUnavailable(QLatin1String(NoHelpAddressMessage));
    return;
  }
  const VString home = VString::FromUtf8(configured.toStdString());
  // The keywords are encoded already; StrictMode keeps them as they are.
  const QUrl url(QString::fromStdString(GetAddress(home).ToUtf8()), QUrl::StrictMode);
  // An address without a scheme, or a web address without a host, leads nowhere.
  const bool usable = url.isValid() && !url.scheme().isEmpty() && (url.isLocalFile() || !url.host().isEmpty());
  if (!usable || !OpenUrl(url)) ReportHelpUnavailable(QLatin1String(HelpOpenFailedMessage) + url.toString());
}

// With a null focus nobody is asked and the home address opens without keywords. With a null last
// the walk goes up to the top-level widget.
void GatherHelpKeywords(QWidget* focus, QWidget* last) {
  VHelpKeywords keywords;
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    VHelpKeywordsEvent event(&keywords);
    // A window that fails to answer adds nothing; the others still may.
    try {
      QCoreApplication::sendEvent(w, &event);
    } catch (const VException&) {
    }
    if (w == last) break;
  }
  keywords.OpenDocumentation();
}
