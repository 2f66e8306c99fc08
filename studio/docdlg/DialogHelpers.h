#pragma once

#include <QEvent>
#include <QRect>
#include <QString>
#include <QStringList>

#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VStringVector.h"
#include "frame/VQtText.h"

// Dialog units of the 9-point dialog font to pixels.
inline QRect DialogUnits(int x, int y, int w, int h) {
  return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

// Answers the F1 keyword gathering with the dialog's keyword; false for any
// other event.
inline bool AnswerHelpKeywords(QEvent* event, const char* keyword) {
  if (event->type() != static_cast<QEvent::Type>(HelpKeywordsEvent)) return false;
  if (auto* keywords = static_cast<VHelpKeywordsEvent*>(event)->GetKeywords())
    keywords->Add(ToVString(QString::fromLatin1(keyword)));
  return true;
}

// The texts in their order.
inline VStringVector ToStringVector(const QStringList& texts) {
  VStringVector vector(static_cast<int>(texts.size()));
  for (int i = 0; i < vector.GetSize(); ++i) vector.Set(i, ToVString(texts[i]));
  return vector;
}
