#pragma once

#include <memory>

#include <QMessageBox>
#include <QString>

class QFileDialog;
class QWidget;

// Every message box, beep and file or folder chooser of the studio goes
// through the current prompter, so that tests can answer in its place.
class VPrompter {
public:
  static constexpr const char* Caption = "Korvane Studio";

  virtual ~VPrompter() = default;
  virtual QMessageBox::StandardButton Message(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons);
  virtual void Beep();
  // Empty when cancelled.
  virtual QString ChooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
  // Starts in the folder with the name proposed, when there is one.
  virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder,
                               const QString& name = QString());
  // The same for a folder that may not exist yet (the caller makes it): the
  // chooser takes it as proposed, also below folders that are missing.
  virtual QString ChooseLocation(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& name = QString());
  // Shows the file selected in the file manager, or else its folder; never
  // through a shell.
  virtual void RevealFile(const QString& path);

  // The studio's look of a file chooser: cut texts end in an ellipsis.
  static void PrepareFileDialog(QFileDialog& dialog);

  // The box that Message shows: a long name or path in the text breaks
  // where the box ends instead of running past its edge; Ctrl+C copies the
  // text.
  static std::unique_ptr<QMessageBox> NewMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons);
  // The text with a break allowed after each character of a word too long
  // for a line.
  static QString Breakable(const QString& text);

  static VPrompter& Current();
  // Installs another prompter (not owned); null restores the Qt one.
  static void Install(VPrompter* prompter);
};
