#pragma once

#include <QString>
#include <QUuid>

#include "assistants/VAssistant.h"
#include "foundation/VFile.h"
#include "foundation/VStringVector.h"

class VStorage;

// The folder and file choosers of property rows. They start from the row's
// value and write the choice back as the project writes paths: ".\" for the
// project folder (or the unit's folder for files), "$" for the program
// folder, the rest relative with "/".
class VDlgAssistant : public VAssistant {
public:
  VDlgAssistant(const VString& name, const QUuid& identifier);

  const QUuid& GetIdentifier() const { return identifier_; }

  // The folder the chooser of this identifier last ended in, or empty.
  QString GetLastFolder() const;
  void SetLastFolder(const QString& folder) const;

  // The value resolved against a folder: the folder itself for an empty one.
  static VFile Resolve(const VString& value, const VFile& folder);
  // The folder of the storage's project file (the program folder without
  // one) and the program folder, both full paths.
  static VFile ProjectFolderOf(VStorage* storage);
  static VFile ProgramFolder();
  // The name with "." and its extension when it has one.
  static VString NameOf(const VFile& file);

private:
  QUuid identifier_;
};

class VDirDlgAssistant : public VDlgAssistant {
public:
  static const VString Title;  // "Choose the folder"

  VDirDlgAssistant(const VString& name, const QUuid& identifier);

  void Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) override;

  // The folder to start in for a value: the nearest existing folder the
  // value names, else the program folder.
  static VFile StartPath(const VString& value, const VFile& project, const VFile& program);
  // The chosen folder in the project's convention.
  static VString WritePath(const VFile& chosen, const VFile& project, const VFile& program);
};

class VFileDlgAssistant : public VDlgAssistant {
public:
  static const VString Title;  // "Choose the file"

  VFileDlgAssistant(const VString& name, const VString& filter, const QUuid& identifier);

  void Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) override;

  const VStringVector& GetFilters() const { return filters_; }
  // The file types as the chooser takes them: one per pair of display name
  // and patterns, a last unpaired text left out; "*.*" is every file here.
  QString GetDialogFilter() const;

  // Folder and proposed file for a value: an existing file by the unit's
  // folder first, then by the project's; else where the value points.
  static void StartPath(const VString& value, const VFile& unit, const VFile& project, VFile* folder,
                        VString* name);
  // The chosen file: ".\" and its path below the unit's folder or else the
  // project's, any other as chosen.
  static VString WritePath(const VFile& chosen, const VFile& unit, const VFile& project);

private:
  VStringVector filters_;
};
