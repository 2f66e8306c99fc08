#pragma once

#include <QEvent>

class VHelpKeywords;

// Private event types of the controls.
enum VControlEventType : int {
  // Posted by a dialog to itself once its controls exist.
  FrameControlsEvent = 0x22AE,
  // Sent on F1 to the focus widget and each ancestor up to the window that
  // asks; a widget with search words for its state adds them.
  HelpKeywordsEvent = 34246,
};

class VHelpKeywordsEvent : public QEvent {
public:
  explicit VHelpKeywordsEvent(VHelpKeywords* keywords)
      : QEvent(static_cast<QEvent::Type>(HelpKeywordsEvent)), keywords_(keywords) {}
  VHelpKeywords* GetKeywords() const { return keywords_; }

private:
  VHelpKeywords* keywords_;
};

class QWidget;
// Sends the gathering to the widget and its ancestors, stopping after last
// (or at the top), then opens the documentation for what they added.
void GatherHelpKeywords(QWidget* focus, QWidget* last);
