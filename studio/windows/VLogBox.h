#pragma once

#include <functional>
#include <unordered_set>

#include <QFont>
#include <QImage>
#include <QTimer>

#include "controls/VListBox.h"
#include "frame/VCommandTarget.h"
#include "foundation/VString.h"

class VLocator;
class VLogItem;
class VLogSink;

// One list of the log window: a row per message of one log list, each with
// the kind's icon, a header line and the wrapped message text, plus the red
// summary rows that count the errors and warnings of a batch.
class VLogBox : public VListBox, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int SummaryDelay = 250;
  static constexpr int IconCount = 10;
  static constexpr const char* SummaryFormat = "%1 error(s), %2 warning(s)";
  // Commands of the list's own menu.
  enum : int {
    CmdInspect = 32819, CmdNext = 33207, CmdPrevious = 33208, CmdSign = 33209, CmdCopy = 57634, CmdClear = 32799
  };

  class VItem : public VListBoxItem {
  public:
    VItem(VLogItem* message, const VString& text, int height) : VListBoxItem(height), message(message), text(text) {}
    // Owned by the sink; null for a summary row.
    VLogItem* message;
    VString text;
    // What a summary row counts.
    int errors = 0, warnings = 0;
  };

  VLogBox(int listNumber, VLogSink* sink, QWidget* parent = nullptr);

  int GetListNumber() const { return listNumber_; }
  int GetErrorCount() const { return errors_; }
  int GetWarningCount() const { return warnings_; }
  VItem* GetLogItem(int index) const { return static_cast<VItem*>(GetItem(index)); }
  QTimer& GetSummaryTimer() { return summary_; }

  // Called with the locator of an inspected message; beeps stand in when unset.
  void SetLocate(std::function<void(const VLocator*)> locate) { locate_ = std::move(locate); }

  // A row for the message, once (a rebuild and a late queued add may meet).
  void AppendMessage(VLogItem* message);
  // Drops every row; the messages may go right after.
  void ClearRows();
  // What a message adds to its batch's summary.
  enum VCounted { CountedNone, CountedError, CountedWarning };
  static VCounted CountOf(const VLogItem* message);
  // Runs the work and takes out of the sink's main list the errors and
  // warnings it repeats of those listed before it: one fault, one row.
  static void WithoutRepeats(VLogSink* sink, const std::function<void()>& work);
  // Drops the message's row; the summary of its batch counts what is left,
  // and goes when nothing is.
  void RemoveMessage(const VLogItem* message) { RemoveRow(message, CountOf(message)); }
  // The same for a message that may be gone already: only its address is compared.
  void RemoveRow(const VLogItem* message, VCounted counted);
  // The summary timer: a red row when the batch had errors or warnings.
  void AppendSummary();
  void StartSummary() { summary_.start(SummaryDelay); }

  void Inspect();
  void ToggleInspected();
  // The row that next and previous would select, or -1.
  int FindNext() const;
  int FindPrevious() const;
  void ShowNext();
  void ShowPrevious();
  // The whole list as printed text on the clipboard.
  void Copy();
  void ClearLog();
  // Enabled state of the list's commands; false for ids that are not its own.
  bool IsCommandEnabled(int id) const;
  bool RunCommand(int id);
  bool OnCommand(int id) override { return RunCommand(id); }
  bool OnUpdateCommand(VCmdUI& ui) override;

  // Strip position and tab attention level of a message kind (0: none).
  static int IconOf(const VLogItem* message);
  static int LevelOf(const VLogItem* message);

  int MeasureMessage(const VLogItem* message) const;
  int MeasureSummary() const;

protected:
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  void OnOpenItem(int index, VListBoxItem* item) override;
  bool OnKeyDown(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void OnScrolled(int pixels) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  bool IsLocatable(int index, bool uninspected) const;
  int TextWidth() const;
  void Beep();
  bool IsNewestShown() const { return GetCount() == 0 || IsItemFullyVisible(GetCount() - 1); }

  int listNumber_;
  VLogSink* sink_;
  int inspecting_ = 0;
  int errors_ = 0, warnings_ = 0;
  QImage icons_;
  QFont headerFont_, messageFont_;
  QTimer summary_;
  std::unordered_set<const VLogItem*> shown_;
  std::function<void(const VLocator*)> locate_;
  // The newest row shows whole, as the user last saw the list: a resize
  // keeps it in view, also where the list grew to show every row and
  // shrinks again. Scrolls made by a resize leave it as it was.
  bool newestShown_ = true;
  bool resizing_ = false;
};
