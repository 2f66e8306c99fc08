/*
 * Asks the user whether an intrinsics module may be loaded and turns the answer into a number.
 * InstallIntrinsicsConfirmation registers a callback that calls Confirm, which shows the modal
 * dialog; a button's id ends the dialog through done and is mapped to 1, 2 or -1. Inspecting the
 * file is the one button that leaves the dialog open. A static counter spans the whole question,
 * so that other code can tell that one is pending.
 */
#include "frame/VLoadIntrinsicDialog.h"

#include <QApplication>
#include <QPlainTextEdit>

#include "controls/VButton.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "prototyper/VIntrinsicsModule.h"

const VString VLoadIntrinsicDialog::Msg =
    u"Attempting to load an intrinsics module '%0'.\r\n\r\nIntrinsics modules contain code to extend the prototyping "
    u"environment by user specific functionality available in the target system only. In this way the test of the GUI "
    u"application can be completed.\r\n\r\nFor security reasons Korvane asks for your confirmation to load and execute "
    u"the code implemented in the intrinsics module. Be careful if you don't trust the author of the intrinsics "
    u"module.\r\n\r\nBy selecting the button [ Don't load now ] you prevent the module from being loaded and executed. "
    u"In this case be aware of eventual error messages resulting from the missing functionality. By clicking on the "
    u"button [ Inspect the file ... ] the location of the corresponding *.kvi file will be shown in Windows File "
    u"Explorer.";

// A count instead of a flag: when a nested confirmation ends, the outer one still counts as
// running.
int VLoadIntrinsicDialog::running_ = 0;

VLoadIntrinsicDialog::VLoadIntrinsicDialog(const VFile& module, QWidget* parent) : VDialog(parent), module_(module) {
  setObjectName("VLoadIntrinsicDialog");
  setWindowTitle(Caption);
  setFixedSize(460, 300);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QString::number(IdText));
  text_->setReadOnly(true);
  text_->setGeometry(10, 10, 440, 240);
  const struct {
    int id;
    const char* text;
    int x;
  } buttons[] = {{IdDontLoad, "Don't load now", 10},
                 {IdLoadOnce, "Load only once", 120},
                 {IdLoadAlways, "Load always", 230},
                 {IdInspect, "Inspect the file ...", 340}};
  for (const auto& b : buttons) {
    auto* button = new VButton(b.id == IdDontLoad ? VButton::DefaultPushButton : VButton::PushButton, b.text, this);
    // GetButton looks the button up by this decimal name, such as "1203" for IdDontLoad.
    button->setObjectName(QString::number(b.id));
    button->setGeometry(b.x, 262, 110, 26);
    // The id is captured by value, as the table and the loop's reference are gone by the time of a
    // click.
    connect(button, &QPushButton::clicked, this, Protect([this, id = b.id] {
              switch (id) {
                case IdLoadOnce:
                  OnLoadOnce();
                  break;
                case IdLoadAlways:
                  OnLoadAlways();
                  break;
                case IdDontLoad:
                  OnDontLoad();
                  break;
                default:
                  OnInspectFile();
                  break;
              }
            }));
  }
}

VButton* VLoadIntrinsicDialog::GetButton(int id) const { return findChild<VButton*>(QString::number(id)); }

bool VLoadIntrinsicDialog::OnInitDialog() {
  const bool ok = VDialog::OnInitDialog();
  // The short path replaces %0 in the message; OnInspectFile uses the full path instead.
  text_->setPlainText(ToQString(Msg.Format(module_.GetShortPath())).replace("\r\n", "\n"));
  // Enter answers the default: not now.
  GetButton(IdDontLoad)->setDefault(true);
  GetButton(IdDontLoad)->setFocus();
  return ok;
}

void VLoadIntrinsicDialog::OnInspectFile() {
  // The path goes whole, as one argument; the dialog stays for the decision.
  VPrompter::Current().RevealFile(ToQString(module_.GetPath()));
}

int VLoadIntrinsicDialog::Confirm(const VFile& module) {
  // Counts the confirmation for as long as Confirm is on the stack; the destructor lowers the
  // count on each return and when an exception passes through. Declared before the dialog, it is
  // destroyed after it.
  struct Running {
    Running() { ++running_; }
    ~Running() { --running_; }
  } running;
  VLoadIntrinsicDialog dialog(module, QApplication::activeWindow());
  switch (dialog.DoModal()) {
    case IdLoadOnce:
      return 1;
    case IdLoadAlways:
      return 2;
    // A result other than the two load ids, IdDontLoad included, means not now, so loading takes
    // an explicit choice.
    default:
      return -1;
  }
}

// The callback's second parameter stays unused, which is why nullptr is registered for it below.
int ConfirmLoadIntrinsicsModule(const VFile& module, void*) { return VLoadIntrinsicDialog::Confirm(module); }

void InstallIntrinsicsConfirmation() {
  VIntrinsicsModules::InstallLoadIntrinsicsProc(&ConfirmLoadIntrinsicsModule, nullptr);
}
