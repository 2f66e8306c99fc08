#pragma once

#include <QPointer>

#include "assistants/VAssistantFrame.h"
#include "controls/VAssistantTarget.h"
#include "foundation/VList.h"
#include "foundation/VString.h"
#include "model/VPath.h"

#include <QLineEdit>
class VShell;

// A value chooser as the property grid drives it, registered under the key
// of the rows it serves.
class VAssistant : public VNamedItem {
public:
  explicit VAssistant(const VString& name);
  ~VAssistant() override;

  // Shows the chooser for the edit and returns when it has closed. The text
  // is what the provider receives, the scope the edited member's path.
  virtual void Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell);
  // The choice: the edit gets the value, modified, committed and focused.
  virtual void Accept(const VString& value);
  // No choice: a modified edit gets its stored value back.
  virtual void Cancel();

  QLineEdit* GetTarget() const { return target_.data(); }
  VString GetTargetText() const;

  // The target's Commit and Revert, when it has them.
  static void CommitTarget(QLineEdit* target);
  static void RevertTarget(QLineEdit* target);

protected:
  QPointer<QLineEdit> target_;
};

// An assistant shown in a popup next to the edit (and the row's button).
class VPopupAssistant : public VAssistantFrame, public VAssistant {
public:
  explicit VPopupAssistant(const VString& name);

  void Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) override;
  void Accept(const VString& value) override;
  void Cancel() override;
  void Close() override;
  void OnDeactivate() override;

  // The anchor for an edit's window rectangle (screen coordinates): wider by
  // the row's button to the right of the edit.
  static QRect AnchorFor(const QRect& edit);
};
