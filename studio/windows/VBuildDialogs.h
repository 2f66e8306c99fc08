#pragma once

#include <memory>

#include <QTimer>

#include "controls/VCheckListBox.h"
#include "controls/VDialog.h"
#include "foundation/VStringVector.h"

class VBuilderMgr;
class VButton;
class VLogSink;
class VStorage;

// The profiles of a project, each with its platform right-aligned.
class VBuildProfilesList : public VCheckListBox {
  Q_OBJECT

public:
  VBuildProfilesList(VStorage* storage, QWidget* parent);

protected:
  void DrawItemText(QPainter& painter, QRect& rect, int index, bool highlighted) const override;

private:
  VStorage* storage_;
};

// Chooses the profiles of a batch build. The selection holds the names to
// check on entry and, after "Build", the checked names in list order.
class VBuildSelection : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Select profiles for code generation";
  static constexpr const char16_t* HelpKeyword = u"Build Batch Dialog";
  explicit VBuildSelection(VStorage* storage, QWidget* parent = nullptr);

  VStringVector selection;
  VBuildProfilesList* GetList() const { return list_; }
  VButton* GetButton(int id) const;

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;

private:
  void SetAll(int check);
  void OnBuild();

  VStorage* storage_;
  VBuildProfilesList* list_;
  VButton* buttons_[4];
};

// Runs a build on the build manager's thread, polls it every 100 ms and
// closes by itself once the thread has ended; Cancel only asks it to stop.
class VBuildProgress : public VDialog {
  Q_OBJECT

public:
  static constexpr int PollPeriod = 100;
  static constexpr const char* AbortingText = "Aborting ...";

  VBuildProgress(VStorage* storage, const VStringVector& profiles, VLogSink* sink, QWidget* parent = nullptr);
  // Stops the build and waits for its thread before the manager goes.
  ~VBuildProgress() override;

  VButton* GetCancel() const { return cancel_; }
  VBuilderMgr* GetManager() const { return manager_.get(); }
  QTimer& GetTimer() { return timer_; }

  void reject() override;

protected:
  bool OnInitDialog() override;

private:
  void OnTimer();

  std::unique_ptr<VBuilderMgr> manager_;
  VButton* cancel_;
  QTimer timer_;
};
