#pragma once

#include "controls/VDialog.h"
#include "foundation/VFile.h"
#include "foundation/VString.h"

class QLabel;
class QLineEdit;
class VButton;
class VNewStorage;
class VProjectTemplates;

// Picks a project template, a name and a location; after OK the caller
// builds the project from TemplateFile into ProjectFolder.
class VNewProjectDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Create new Korvane Project";
  static constexpr const char* LocationTitle = "Choose the location for the new Korvane Project";
  static constexpr const char* HelpKeyword = "Create New Project Dialog";
  static constexpr const char* ProjectsFolder = "Korvane Projects";
  // Characters refused as typed into the name and the location.
  static constexpr const char16_t* NameRefused = u".<>:\"/\\|?*";
  static constexpr const char16_t* LocationRefused = u"<>|?*\\";
  static const VString MsgMissingTemplates, MsgFolderExists, MsgFileExists, MsgError;

  explicit VNewProjectDialog(QWidget* parent = nullptr);
  ~VNewProjectDialog() override;

  // Valid after OK.
  VFile TemplateFile;
  VString ProjectFolder;

  VProjectTemplates* GetTemplates() const { return templates_; }
  QLineEdit* GetNameEdit() const { return name_; }
  QLineEdit* GetLocationEdit() const { return location_; }
  QLabel* GetPathLabel() const { return path_; }
  VButton* GetButton(int id) const;

  // The location is an absolute path without "..", "//", "/." and "./" that
  // does not end with ".".
  static bool IsValidLocation(const VString& location);
  // The folder of the new project; empty when name or location is not valid.
  static VString ProjectPath(const VString& name, const VString& location);
  // The first file that building the project from the loaded template into
  // projectFile would replace; empty when there is none.
  static VString FindExistingFile(VNewStorage& storage, const VFile& projectFile);
  // The project file the caller writes into the folder.
  static VFile ProjectFileIn(const VString& folder);

  void UpdateProjectPath();
  void OnSelectLocation();
  void OnOK();

protected:
  bool OnInitDialog() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  VProjectTemplates* templates_;
  QLineEdit* name_;
  QLineEdit* location_;
  QLabel* path_;
  VButton* create_;
  VButton* cancel_;
  VButton* select_;
};
