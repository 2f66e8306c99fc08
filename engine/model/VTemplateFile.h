#pragma once

#include "foundation/VFile.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"

class VStream;

// A folder of the gallery's templates: base/Templates/name.KVGF, base being
// the program folder or, with the user flag, the per-user folder. Names are
// created with the extension in upper case and found in any case.
class VTemplateFolder {
public:
  static const VString MainDir;
  static const VString IconsDir;
  static const VString Ext;

  VTemplateFolder(const VString& folder, int user);

  static VFile GetMainPath(int user);
  // Beside the Templates folder, not inside it.
  static VFile GetIconsPath(int user);
  // The names of the template folders, without extension, sorted; none when
  // the Templates folder is missing.
  static VStringVector GetFolders(int user);

  const VFile& GetPath() const { return path_; }
  // The names of the templates in this folder, without extension, sorted.
  VStringVector GetTemplates() const;

private:
  VFile path_;
};

// One template: a member stream of the project text format (its
// description, the scope its members came from, and their definitions),
// stored as UTF-8 with a byte-order mark. Every operation opens and closes
// the file itself; file errors pass to the caller as the streams throw them.
class VTemplateFile {
public:
  static const VString Ext;

  VTemplateFile(const VString& folder, const VString& name, int user);
  // A template file at a path found otherwise (a gallery kept elsewhere).
  explicit VTemplateFile(const VFile& path) : path_(path) {}

  const VFile& GetPath() const { return path_; }

  // Creates the file empty, or empties it.
  void Create();
  // Appends the decoded text (UTF-16) to the stream and rewinds it.
  void Load(VStream* stream);
  // Replaces the file with the stream's text.
  void Store(VStream* stream);

  // Errors of the text are not reported: a template that does not read
  // gives an empty description or type.
  VString GetTemplateDescr();
  // The keyword and data type of the first definition.
  VString GetTemplateType();
  // Rewrites the file in the current format with the new description. The
  // file stays untouched when the description is the same, and when the
  // template does not read completely, so that no definition gets lost.
  void SetTemplateDescr(const VString& description);

private:
  VFile path_;
};
