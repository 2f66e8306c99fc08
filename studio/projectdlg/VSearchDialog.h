#pragma once

#include <QTimer>

#include "controls/VDialog.h"
#include "foundation/VStringVector.h"

class QComboBox;
class VButton;
class VSearchContext;
class VStorage;

// Asks for the pattern and the options of a search in the project and keeps
// the pattern history, newest first.
class VSearchDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Search in the project for ...";
  static constexpr const char* HelpKeyword = "Search Project Dialog";
  static constexpr int MaxHistory = 32;
  // The flags in their stored order and the ids of their check boxes.
  enum VFlag : int { MatchCase, WholeWords, IgnoreDescription, IgnoreFramework, LimitToComposer, WildCards };
  static constexpr int FlagIds[6] = {1010, 1009, 1011, 1014, 1012, 1013};

  explicit VSearchDialog(QWidget* parent = nullptr);

  // Copied in before the run and out after OK.
  bool flags[6] = {};
  VStringVector history;

  QComboBox* GetPattern() const { return pattern_; }
  VButton* GetButton(int id) const;

  // history with text on top: equal entries removed, the oldest dropped
  // beyond MaxHistory.
  static VStringVector AddToHistory(const VStringVector& history, const VString& text);

  void OnPatternEdited();
  void OnPatternSelected();
  void OnIgnoreFramework();
  void OnLimitToComposer();
  void OnOK();

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Null until made: the filter sees events while the dialog is built.
  QComboBox* pattern_ = nullptr;
  VButton* checks_[6] = {};
  VButton* ok_ = nullptr;
  VButton* cancel_ = nullptr;
};

// Runs a search of the project one model tag per turn of its modal loop, so
// that the studio stays responsive; ends with IdOk when the search is done
// and with IdCancel when the user stops it (Cancel, Escape or Enter).
class VSearchProgress : public VDialog {
  Q_OBJECT

public:
  // The closing message of a search, in the search list.
  static const VString MsgFound, MsgNotFound, MsgAborted;

  VSearchProgress(VStorage* storage, VSearchContext* context, QWidget* parent = nullptr);

  VButton* GetCancel() const { return cancel_; }
  QTimer& GetTimer() { return timer_; }

  void accept() override;
  void reject() override;

protected:
  bool OnInitDialog() override;

private:
  void OnIdle();
  void OnSearchDone();

  VStorage* storage_;
  VSearchContext* context_;
  VButton* cancel_;
  QTimer timer_;
};
