#pragma once

#include "monitors/VDebugMonitor.h"

class VProfilerCtrl;
class VProfilerSummaryCtrl;
class VSplitter;

// The memory window: per-class figures of the last collection above the
// summary. Live while the prototype runs; it comes with each new prototype
// when it was visible as the previous one ended, and hides when one ends.
class VProfilerMonitor : public VDebugMonitor {
  Q_OBJECT

public:
  static constexpr int ControlId = 59527;
  static constexpr const char16_t* HelpKeyword = u"Garbage Collector Window";

  explicit VProfilerMonitor(QWidget* parent = nullptr);
  ~VProfilerMonitor() override;

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  // Halts and resumes do not concern it.
  int OnEvent(VEvent* event) override { return VHandler::OnEvent(event); }

  VSplitter* GetSplitter() const { return splitter_; }
  VProfilerCtrl* GetTable() const { return table_; }
  VProfilerSummaryCtrl* GetSummary() const { return summary_; }

protected:
  // Whatever the user did meanwhile; only a new prototype keeps it up.
  void OnHideMessage() override {
    if (!protoShell_) hide();
  }
  bool event(QEvent* event) override;

private:
  VSplitter* splitter_;
  VProfilerCtrl* table_;
  VProfilerSummaryCtrl* summary_;
};
