#pragma once

#include <atomic>
#include <memory>

#include <QTimer>

#include "controls/VDialog.h"
#include "controls/VListBox.h"
#include "foundation/VFile.h"
#include "foundation/VStringVector.h"
#include "foundation/VThread.h"

class QLabel;
class QLineEdit;
class VButton;
class VClutConverter;
class VComboBox;
class VLogSink;
class VSpinButtonCtrl;

// Asked before a prototyper run with colour statistic when the statistic
// file exists: DoModal gives IdDiscard (start an empty statistic), IdResume
// (go on with the file) or IdCancel (no run).
class VDiscardColorStatistic : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Color statistic";
  static constexpr const char* HelpKeyword = "Discard Color Statistic Dialog";
  static constexpr int IdDiscard = 6;
  static constexpr int IdResume = 7;

  explicit VDiscardColorStatistic(QWidget* parent = nullptr);
  // IdResume, IdDiscard or IdCancel.
  VButton* GetButton(int id) const;

protected:
  bool event(QEvent* event) override;

private:
  VButton* buttons_[3];
};

// The user colours of the colour table settings: each row a colour literal
// and, at its right end, a swatch of the colour.
class VUserColorList : public VListBox {
  Q_OBJECT

public:
  explicit VUserColorList(QWidget* parent);

  int AddLiteral(const QString& literal);
  void ReplaceLiteral(int index, const QString& literal);
  QString GetLiteral(int index) const;
  // The width of the swatch part at the right end of a row.
  int GetSwatchWidth() const;
  const QFont& GetTextFont() const { return font_; }

signals:
  void SelectionChanged();

protected:
  void OnSelectItem(int index, VListBoxItem* item) override;
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;

private:
  void DrawSwatch(QPainter& painter, const QRect& rect, const QString& literal) const;
  int RowHeight() const;

  QFont font_;
};

// The settings of a colour table generation: reserved entries, strategy,
// destination file and user colours. The settings change only when the
// dialog ends with "&Generate".
class VGenerateClutDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Generate CLUT file";
  static constexpr const char* HelpKeyword = "Generate CLUT Dialog";
  static constexpr int MaxReserved = 127;
  enum : int {
    IdAddColor = 1059,
    IdRemoveColor = 4,
    IdEditColor = 6,
    IdReservedEdit = 1051,
    IdReservedSpin = 1052,
    IdStrategy = 1049,
    IdStrategyPlace = 1050,
    IdClutFile = 1058,
    IdColors = 1060
  };

  explicit VGenerateClutDialog(QWidget* parent = nullptr);

  // Colour literals "#RRGGBBAA".
  VStringVector userColors;
  int reserved = 0;
  VString strategy;
  VString clutFile;

  VButton* GetButton(int id) const;
  VUserColorList* GetList() const { return list_; }
  VSpinButtonCtrl* GetSpin() const { return spin_; }
  QLineEdit* GetReservedEdit() const { return reservedEdit_; }
  QLineEdit* GetFileEdit() const { return fileEdit_; }
  // Null until the dialog has opened.
  VComboBox* GetStrategyBox() const { return strategyBox_; }

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;

private:
  void FitTexts(QLabel* const* labels);
  void UpdateButtons();
  void OnAddColor();
  void OnRemoveColor();
  void OnEditColor();
  void OnGenerate();
  // The colour selection dialog over the colour; false on Cancel.
  bool SelectColor(uint32_t& color);

  VUserColorList* list_;
  VSpinButtonCtrl* spin_;
  QLineEdit* reservedEdit_;
  QLineEdit* strategyPlace_;
  QLineEdit* fileEdit_;
  VComboBox* strategyBox_ = nullptr;
  VButton* buttons_[5];
};

// Runs a colour table generation on a thread of its own, polls it every
// 100 ms and closes by itself once the thread has ended; Cancel only asks
// the conversion to stop. Every failure goes to the log.
class VGenerateClutProgress : public VDialog, public VThread {
  Q_OBJECT

public:
  static constexpr int PollPeriod = 100;
  static constexpr const char* Caption = "Generate CLUT file";
  static constexpr const char* AbortingText = "Aborting ...";

  VGenerateClutProgress(const VFile& statisticFile, const VFile& clutFile, const VString& strategy, int reserved,
                        const VStringVector& userColors, VLogSink* sink, QWidget* parent = nullptr);
  // Stops the conversion and waits for the thread before the converter goes.
  ~VGenerateClutProgress() override;

  VButton* GetCancel() const { return cancel_; }
  int IsDone() const { return done_.load(std::memory_order_acquire); }
  QTimer& GetTimer() { return timer_; }

  void reject() override;

protected:
  bool OnInitDialog() override;
  void Run() override;

private:
  void OnTimer();

  VButton* cancel_;
  QTimer timer_;
  VFile statisticFile_;
  VFile clutFile_;
  VString strategy_;
  int reserved_;
  VStringVector userColors_;
  VLogSink* sink_;
  std::unique_ptr<VClutConverter> converter_;
  std::atomic<int> done_{0};
  bool started_ = false;
};
