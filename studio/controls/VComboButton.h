#pragma once

#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "controls/VCheckListBox.h"
#include "controls/VSearchEdit.h"
#include "foundation/VStringVector.h"

class VCheckComboButton;

// A combo box in a toolbar: its owner fills the list when it is about to
// open (DropDown) and applies the choice once it is committed (SelEndOk).
class VComboButton : public VComboBox {
  Q_OBJECT

public:
  static constexpr int DropDown = 7;
  static constexpr int SelEndOk = 9;
  static constexpr int EditCommitted = 0x401;
  static const QString NoneText;

  VComboButton(int controlId, QWidget* parent = nullptr);

  int GetControlId() const { return controlId_; }
  void FillList(const QStringList& strings);
  void SetItems(const QStringList& strings, const QString& text);
  void Select(const QString& text);
  QString GetSelection() const;
  virtual bool IsListOpen() const;
  // Enter: with the list open commit and close it, else open it.
  virtual bool Commit();

  void showPopup() override;

signals:
  // The notification code and the control id, as the owner's command handler expects.
  void Notify(int controlId, int code);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool IsEditFocused() const;

  int controlId_;
  bool sorted_ = false;
};

class VListComboButton : public VComboButton {
  Q_OBJECT

public:
  VListComboButton(int controlId, bool sorted, QWidget* parent = nullptr);
  // An edited text committed with Enter goes to the owner as EditCommitted.
  bool Commit() override;
};

// The drop-down of the check combo: a popup check list with an "Ok" button
// below it that commits the checks.
class VCheckComboListBox : public VCheckListBox {
  Q_OBJECT

public:
  explicit VCheckComboListBox(VCheckComboButton* owner);
  QPushButton* GetOkButton() const { return ok_; }
  void PlaceOkButton();

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  VCheckComboButton* owner_;
  QPushButton* ok_;
};

// The styles combo: entries with check marks; the field shows the checked
// entries joined with ", ", or "(none)".
class VCheckComboButton : public VComboButton {
  Q_OBJECT

public:
  explicit VCheckComboButton(int controlId, QWidget* parent = nullptr);
  ~VCheckComboButton() override;

  void SetItems(const QStringList& strings, const QStringList& checked);
  void SetCheckedItems(const QStringList& strings, bool force);
  VStringVector GetCheckedItems() const;
  QStringList GetCheckedTexts() const;
  QString GetShownText() const { return shown_; }
  VCheckComboListBox* GetListBox() const { return list_; }

  bool IsListOpen() const override;
  bool Commit() override;
  void showPopup() override;
  void hidePopup() override;

  bool IsChecked(int index) const;
  void SetChecked(int index, bool on);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void UpdateShownText();

  VCheckComboListBox* list_ = nullptr;
  QString shown_;
  QString applied_;
  bool appliedOnce_ = false;
};

// The documentation search box of the Help toolbar.
class VSearchEditButton : public VSearchEdit {
  Q_OBJECT

public:
  static constexpr int SearchCommitted = 0xFFFC;

  VSearchEditButton(int controlId, QWidget* parent = nullptr);
  int GetControlId() const { return controlId_; }

signals:
  void Notify(int controlId, int code);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  int controlId_;
};
