#include "controls/HelpDocumentation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QWidget>

#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VException.h"

namespace {
VUrlOpener& Opener() {
  static VUrlOpener opener;
  return opener;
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

void OpenUrl(const QUrl& url) {
  if (Opener())
    Opener()(url);
  else
    QDesktopServices::openUrl(url);
}

void VHelpKeywords::OpenDocumentation() const {
  const VString home = VString::FromUtf8(GetHelpHomeAddress().toStdString());
  // The keywords are encoded already; StrictMode keeps them as they are.
  OpenUrl(QUrl(QString::fromStdString(GetAddress(home).ToUtf8()), QUrl::StrictMode));
}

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
