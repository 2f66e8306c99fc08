/*
 * Lists example projects and hands the chosen project file to the caller. OnInitDialog asks
 * ExampleFolders for the folders, loads those that exist into the list and selects the first
 * entry. The button and a double click both end in OnOK, which sets ProjectFile before it closes
 * the dialog.
 */
#include "projectdlg/VOpenExampleDialog.h"

#include <QSettings>

#include "controls/ControlEvents.h"
#include "controls/VButton.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VModule.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "projectdlg/VProjectTemplates.h"

VOpenExampleDialog::VOpenExampleDialog(QWidget* parent) : VDialog(parent) {
  setObjectName("VOpenExampleDialog");
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(480, 390);
  examples_ = new VExamples(this);
  examples_->setGeometry(10, 10, 460, 330);
  open_ = new VButton(VButton::DefaultPushButton, QStringLiteral("Open example project"), this);
  open_->setGeometry(230, 352, 150, 26);
  open_->setDefault(true);
  cancel_ = new VButton(VButton::PushButton, QStringLiteral("Cancel"), this);
  cancel_->setGeometry(390, 352, 80, 26);
  connect(examples_, &VProjectEntries::entryDoubleClicked, this, Protect([this] { OnListDoubleClick(); }));
  connect(open_, &QPushButton::clicked, this, Protect([this] { OnOK(); }));
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IdCancel); });
}

QStringList VOpenExampleDialog::ExampleFolders() {
  QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
  settings.beginGroup(VStudioSettings::ExamplesGroup);
  QStringList names = settings.childKeys();
  // Code-unit order, whatever order the settings keep.
  std::sort(names.begin(), names.end());
  QStringList folders;
  for (const QString& name : names) {
    const QVariant value = settings.value(name);
    // Values that are not strings are skipped. If no string is left, the list stays empty and the
    // shipped folder is used, just as with an empty group.
    if (value.typeId() != QMetaType::QString) continue;
    QString folder = value.toString();
    // "/opt/examples/" becomes "/opt/examples". A lone "/" becomes empty and is passed over by the
    // length test in OnInitDialog.
    if (folder.endsWith('/')) folder.chop(1);
    folders << folder;
  }
  // A start straight from the program folder finds the examples that came
  // with it; nothing has named them in the settings yet.
  if (folders.isEmpty()) folders << ToQString(VFile(ShippedFolder).AbsoluteTo(VModule::GetExePath()).GetPath());
  return folders;
}

bool VOpenExampleDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  for (const QString& folder : ExampleFolders()) {
    const VFile path(ToVString(folder));
    // Folders from the settings may have gone since they were named; they are skipped without a
    // message. The shipped folder goes through the same test.
    if (path.GetPath().Length() && path.Exists() && path.IsDirectory()) examples_->LoadFolder(path);
  }
  if (examples_->GetCount() > 0) examples_->SetCurSel(0);
  // Set once here, because the dialog does not change the list afterwards.
  open_->setEnabled(examples_->GetCount() > 0);
  return true;
}

bool VOpenExampleDialog::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(VString(HelpKeyword));
    return true;
  }
  return VDialog::event(event);
}

void VOpenExampleDialog::OnListDoubleClick() {
  // The list reports double clicks wherever they fall, so one without a selected entry is ignored.
  if (examples_->GetCurSel() >= 0) OnOK();
}

void VOpenExampleDialog::OnOK() {
  VProjectEntries::VItem* entry = examples_->GetEntry(examples_->GetCurSel());
  // Without an entry the dialog stays open and ProjectFile keeps its value.
  if (!entry) return;
  ProjectFile = entry->projectFile;
  done(IdOk);
}
