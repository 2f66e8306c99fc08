#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// Tells the user after a crash where the report is and offers to show it.
class VCrashDialog : public QDialog {
  Q_OBJECT

public:
  static constexpr int IdShow = 6, IdExit = 2, IdOops = 1069, IdSorry = 1070, IdStored = 1071, IdName = 1073,
                       IdSupport = 1072;
  static constexpr const char* Caption = "Korvane Studio";
  static constexpr const char* TextOops = "Oops ...";
  static constexpr const char* TextSorry =
      "We are very sorry but Korvane has encountered a critical error which forces it to quit immediately.";
  static constexpr const char* TextStored =
      "The application state describing this error has been stored in the following dump file:";
  static constexpr const char* TextSupport =
      "Please send this file to the Korvane support team; it helps us to find the error and improve Korvane.";

  explicit VCrashDialog(const QString& reportPath, QWidget* parent = nullptr);

  QLabel* GetText(int id) const;
  QPushButton* GetButton(int id) const;
  const QString& GetReportPath() const { return path_; }

  // Shows the dialog for the report named in the environment; 0 when none.
  static int RunForEnvironment();

private:
  QLabel* AddText(int id, const QString& text, int x, int y, double scale);
  QPushButton* AddButton(int id, const QString& text, int x, int y);
  QRect Units(int x, int y, int width, int height) const;

  QString path_;
  int unitX_ = 1, unitY_ = 1;
};
