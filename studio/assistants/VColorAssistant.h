#pragma once

#include <memory>

#include "assistants/VListAssistant.h"

class VColorCtrl;
class VPngButton;

// The colour popup of a property row: a colour picker (wheel mode) and,
// when the project has colour constants, their list (list mode); Ctrl+Tab
// switches between them.
class VColorAssistant : public VPopupAssistant {
public:
  static const VString HelpKeyword;  // "Color Assistant Window"
  static constexpr int WheelId = 233;
  static constexpr int ListId = 234;
  static constexpr int OkId = 235;

  VColorAssistant(const VString& name, VAssistantProvider provider);
  ~VColorAssistant() override;

  void Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) override;

  QSize GetPreferredSize(int maxWidth, int maxHeight) override;
  void FocusContent() override;
  void PaintDecoration(QPainter& painter, const QRect& client) override;

  bool IsListMode() const;
  bool HasEntries() const { return entries_ && entries_->GetCount() > 0; }
  // The mode buttons' commands: the other part hides, this one takes the focus.
  void ShowWheel();
  void ShowList();
  // The picker's colour as "#RRGGBBAA".
  void AcceptColor();

  VAssistantProvider GetProvider() const { return provider_; }
  VAssistantEntries* GetEntries() const { return entries_.get(); }
  VListAssistant::VListBox* GetList() const { return list_; }
  VColorCtrl* GetPicker() const { return picker_; }
  VPngButton* GetWheelButton() const { return wheel_; }
  VPngButton* GetListButton() const { return listButton_; }
  VPngButton* GetOkButton() const { return ok_; }

protected:
  bool OnCreate(QWidget* window) override;
  void OnSize(int width, int height) override;
  void OnDestroy() override;
  bool PreTranslateKey(QWidget* receiver, QKeyEvent* event) override;
  void AddHelpKeywords(VHelpKeywords& keywords) override;

private:
  void OnCommand(int id);

  VAssistantProvider provider_;
  std::unique_ptr<VAssistantEntries> entries_;
  VListAssistant::VListBox* list_ = nullptr;
  VColorCtrl* picker_ = nullptr;
  VPngButton* wheel_ = nullptr;
  VPngButton* listButton_ = nullptr;
  VPngButton* ok_ = nullptr;
};
