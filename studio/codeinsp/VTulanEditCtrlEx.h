#pragma once

#include <QPointer>
#include <QTimer>

#include "foundation/VHandler.h"
#include "panels/VTulanEditCtrl.h"

class VShell;
class VCodeSourceIfc;
class VHelpKeywords;
class QLabel;

// The code editor bound to the code source of a shell: how code reaches the
// editor, when typed text is stored, breakpoints both ways and completion.
// Its handler part is attached to the shell whose code it shows.
class VTulanEditCtrlEx : public VTulanEditCtrl, public VHandler {
  Q_OBJECT

public:
  // The delay after a detach before a control left without source resets.
  static constexpr int ResetDelay = 10;

  VTulanEditCtrlEx();
  ~VTulanEditCtrlEx() override;

  VShell* GetShell() const { return shell_; }
  VCodeSourceIfc* GetCodeSource() const { return source_; }
  // Detaches from the current shell (committing first) and attaches to the
  // new one when it has a code source; the same shell does nothing.
  void MoveToShell(VShell* shell);

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;

  // The word at the caret that the help search is given; empty for none.
  VString GetHelpWord() const;
  // The call hint that "(" after a method's name shows until ")", a move of
  // the caret out of the call, Escape or the loss of the focus; null when
  // none is shown.
  QLabel* GetArgumentsHint() const;

  // The configuration name, read-only state and breakpoint switch a style
  // value stands for.
  static QString LanguageOfStyle(int style);

protected:
  void StoreText() override;
  void ReturnToInspector() override;
  void CheckStoredText() override;
  void OpenScopeAssistant(char16_t character) override;
  void OnBreakpointToggled(int line, bool on) override;
  bool event(QEvent* event) override;

private:
  void ShowArgumentsHint();
  void HideArgumentsHint();
  void ApplyStyle();
  void MarkBreakpoints(const VString& code);
  VString TextWithMarkers();
  void OnResetTimer();

  VShell* shell_ = nullptr;
  VCodeSourceIfc* source_ = nullptr;
  bool virtualSpace_ = false;
  bool showWhiteSpace_ = false;
  QTimer reset_;
  QPointer<QLabel> hint_;
  QPoint hintAt_;  // the "(" of the hinted call: column, line
};
