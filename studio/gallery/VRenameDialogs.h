#pragma once

#include <QLineEdit>

#include "controls/VDialog.h"
#include "foundation/VString.h"

class QPlainTextEdit;

// The name edit of the rename dialogs: characters a file name cannot hold
// are refused with a beep.
class VGalleryNameEdit : public QLineEdit {
  Q_OBJECT

public:
  static constexpr const char16_t* Refused = u".<>:\"/\\|?*";
  explicit VGalleryNameEdit(QWidget* parent);
  static bool IsRefused(QChar ch);

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Dialog 148: a template's new name and description.
class VRenameTemplate : public VDialog {
  Q_OBJECT

public:
  static constexpr int Id = 148, NameId = 1005, DescriptionId = 1006;

  explicit VRenameTemplate(QWidget* parent = nullptr);

  VString name;
  VString description;

  QLineEdit* GetNameEdit() const { return nameEdit_; }
  QPlainTextEdit* GetDescriptionEdit() const { return descriptionEdit_; }

protected:
  bool OnInitDialog() override;
  void accept() override;
  bool event(QEvent* event) override;

private:
  VGalleryNameEdit* nameEdit_;
  QPlainTextEdit* descriptionEdit_;
};

// Dialog 149: a folder's new name.
class VRenameFolder : public VDialog {
  Q_OBJECT

public:
  static constexpr int Id = 149, NameId = 1005;

  explicit VRenameFolder(QWidget* parent = nullptr);

  VString name;

  QLineEdit* GetNameEdit() const { return nameEdit_; }

protected:
  bool OnInitDialog() override;
  void accept() override;
  bool event(QEvent* event) override;

private:
  VGalleryNameEdit* nameEdit_;
};
