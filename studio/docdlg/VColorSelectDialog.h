#pragma once

#include <cstdint>

#include "controls/VDialog.h"

class VButton;
class VColorCtrl;

// Picks one colour with alpha in the composite picker. The dialog's template
// holds only its two buttons; it grows around the picker when it opens.
class VColorSelectDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Color selection";
  static constexpr const char* HelpKeyword = "Select Color Dialog";

  explicit VColorSelectDialog(QWidget* parent = nullptr);

  // Red in bits 0 to 7 up to alpha in 24 to 31; after OK the chosen colour.
  uint32_t color = 0xFFFFFFFF;

  VColorCtrl* GetPicker() const { return picker_; }
  VButton* GetButton(int id) const { return id == IdOk ? ok_ : id == IdCancel ? cancel_ : nullptr; }

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;

private:
  void OnOk();

  VColorCtrl* picker_ = nullptr;
  VButton* ok_;
  VButton* cancel_;
};
