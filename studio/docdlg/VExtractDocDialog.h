#pragma once

#include "controls/VDialog.h"
#include "foundation/VStringVector.h"
#include "htmldoc/VHtmlOptions.h"

class QLineEdit;
class VButton;
class VCheckListBox;

// Edits a copy of the documentation options: the units to include, the
// generator's switches, the introduction page, the title and the
// destination. The options change only when the dialog ends with "Extract".
class VExtractDocDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Extract documentation";
  static constexpr const char* HelpKeyword = "Extract Documentation Dialog";
  // Control ids of the dialog's buttons and edits.
  enum : int {
    IdSelectAll = 3,
    IdDeselectAll = 4,
    IdUnits = 1016,
    IdClassOverview = 1017,
    IdVariants = 1018,
    IdProfiles = 1019,
    IdExcludeUndescribed = 1020,
    IdExcludeOnGetOnSet = 1022,
    IdDestination = 1021,
    IdTopic = 1023,
    IdTitle = 1024
  };

  explicit VExtractDocDialog(QWidget* parent = nullptr);

  VHtmlOptions options;
  // Every unit of the project, filled before the dialog runs.
  VStringVector unitNames;

  VCheckListBox* GetUnitList() const { return units_; }
  // The buttons and check boxes by control id; null for another id.
  VButton* GetButton(int id) const;
  QLineEdit* GetEdit(int id) const;

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;

private:
  void SetAll(int check);
  void OnExtract();

  VCheckListBox* units_;
  VButton* buttons_[9];
  QLineEdit* edits_[3];
};
