#pragma once

#include "controls/VDialog.h"
#include "foundation/VFile.h"

class QPlainTextEdit;
class VButton;

// Asks before a prototype loads an intrinsics module that is not trusted
// yet: foreign code would run inside the studio.
class VLoadIntrinsicDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr int IdLoadOnce = 1201, IdLoadAlways = 1202, IdDontLoad = 1203, IdInspect = 1204, IdText = 1011;
  static constexpr const char* Caption = "Load intrinsics module";
  static const VString Msg;

  explicit VLoadIntrinsicDialog(const VFile& module, QWidget* parent = nullptr);

  VButton* GetButton(int id) const;
  QPlainTextEdit* GetTextEdit() const { return text_; }

  // While a confirmation runs (also on the interpreter's fiber inside a
  // prototype start) the studio may neither close, nor close its project,
  // nor start another prototype.
  static bool IsRunning() { return running_ > 0; }

  // 1 load once, 2 load always, -1 not now; never below -1.
  static int Confirm(const VFile& module);

protected:
  bool OnInitDialog() override;

private:
  void OnLoadOnce() { done(IdLoadOnce); }
  void OnLoadAlways() { done(IdLoadAlways); }
  void OnDontLoad() { done(IdDontLoad); }
  void OnInspectFile();

  VFile module_;
  QPlainTextEdit* text_ = nullptr;
  static int running_;
};

// The engine's load callback: the dialog over the module.
int ConfirmLoadIntrinsicsModule(const VFile& module, void* argument);
// Puts the callback in place for every later prototype.
void InstallIntrinsicsConfirmation();
