#pragma once

#include "monitors/VDebugMonitor.h"

class VWatchCtrl;

// The variables window: the operands of the statement the prototype halted
// at. Unlike the other monitors it shows at every halt.
class VWatchMonitor : public VDebugMonitor {
  Q_OBJECT

public:
  static constexpr int ControlId = 59528;
  static constexpr const char16_t* HelpKeyword = u"Variables Window";

  explicit VWatchMonitor(QWidget* parent = nullptr);
  ~VWatchMonitor() override;

  VWatchCtrl* GetList() const { return list_; }

protected:
  void AttachModels(VShell* shell) override;
  void DetachModels(VShell* shell) override;
  void ClearLists() override;
  bool ShowsAtEveryHalt() const override { return true; }
  bool event(QEvent* event) override;

private:
  VWatchCtrl* list_;
};
