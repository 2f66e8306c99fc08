#pragma once

#include "foundation/VFile.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "shells/VCore.h"

class VCourier;
class VLogSink;

// The core of the template gallery: the templates of the installation
// (below the program folder, protected) and of the user (below the per-user
// folder), grouped in folders, announced to the gallery panel as events and
// changed by undoable commands. Names are compared without case: a user
// folder or template named like one of the installation is hidden by it. The
// shell is the root of its own tree and logs to its own sink.
class VTemplatesShell : public VCore {
public:
  static const VString MsgReload;
  static const VString MsgReloadFolder;
  static const VString MsgDeleteInstalledFolder;
  static const VString MsgRenameInstalledFolder;
  static const VString MsgFolderExists;
  static const VString MsgDeleteInstalledTemplate;
  static const VString MsgRenameInstalledTemplate;
  static const VString MsgTemplateExists;
  // Names become file names: none may leave its folder.
  static const VString MsgInvalidName;
  static const VString NewFolder;
  static const VString NewTemplate;

  static constexpr int Installation = 0;
  static constexpr int User = 1;

  class VOnAddFolder : public VEvent {
  public:
    explicit VOnAddFolder(const VString& folder) : VEvent(0), folder_(folder) {}
    const VString& GetFolder() const { return folder_; }

  private:
    VString folder_;
  };

  class VOnDeleteFolder : public VEvent {
  public:
    explicit VOnDeleteFolder(const VString& folder) : VEvent(0), folder_(folder) {}
    const VString& GetFolder() const { return folder_; }

  private:
    VString folder_;
  };

  class VOnRenameFolder : public VEvent {
  public:
    VOnRenameFolder(const VString& oldName, const VString& newName) : VEvent(0), newName_(newName), oldName_(oldName) {}
    const VString& GetNewName() const { return newName_; }
    const VString& GetOldName() const { return oldName_; }

  private:
    VString newName_;
    VString oldName_;
  };

  class VOnAddTemplate : public VEvent {
  public:
    VOnAddTemplate(const VString& folder, const VString& name) : VEvent(0), name_(name), folder_(folder) {}
    const VString& GetName() const { return name_; }
    const VString& GetFolder() const { return folder_; }

  private:
    VString name_;
    VString folder_;
  };

  class VOnDeleteTemplate : public VEvent {
  public:
    VOnDeleteTemplate(const VString& folder, const VString& name) : VEvent(0), name_(name), folder_(folder) {}
    const VString& GetName() const { return name_; }
    const VString& GetFolder() const { return folder_; }

  private:
    VString name_;
    VString folder_;
  };

  class VOnRenameTemplate : public VEvent {
  public:
    VOnRenameTemplate(const VString& folder, const VString& oldName, const VString& newName)
        : VEvent(0), newName_(newName), oldName_(oldName), folder_(folder) {}
    const VString& GetNewName() const { return newName_; }
    const VString& GetOldName() const { return oldName_; }
    const VString& GetFolder() const { return folder_; }

  private:
    VString newName_;
    VString oldName_;
    VString folder_;
  };

  // The base of the gallery commands: they find the gallery through the
  // core whose stack holds them.
  class VGalleryCmd : public VCmd {
  protected:
    VTemplatesShell* GetGallery() const;
    // Logs the refusal of a name that cannot be a file name; 1 when all pass.
    int CheckNames(const VString& a, const VString& b = VString::Empty) const;
  };

  // A new user folder "New folder" and four hex digits, free when made.
  class VAddFolder : public VGalleryCmd {
  public:
    VAddFolder();
    int Redo() override;
    int Undo() override;
    const VString& GetName() const { return name_; }

  private:
    VString name_;
    VFile backup_;
  };

  // A user template with the courier's content, named after the courier
  // and made unique by a number.
  class VAddTemplate : public VGalleryCmd {
  public:
    VAddTemplate(const VString& folder, VCourier* courier);
    int Redo() override;
    int Undo() override;
    const VString& GetName() const { return name_; }

  private:
    VString name_;
    VString folder_;
    VString proposed_;
    VMemoryStream content_{4096};
  };

  // Keeps the user folder at a backup path of its own until the undo.
  class VDeleteFolder : public VGalleryCmd {
  public:
    explicit VDeleteFolder(const VString& folder);
    int Redo() override;
    int Undo() override;

  private:
    VString folder_;
    VFile path_;
    VFile backup_;
  };

  // Keeps the deleted file's text for the undo.
  class VDeleteTemplate : public VGalleryCmd {
  public:
    VDeleteTemplate(const VString& folder, const VString& name);
    int Redo() override;
    int Undo() override;

  private:
    VString name_;
    VString folder_;
    VFile path_;
    VMemoryStream content_{4096};
  };

  class VRenameFolder : public VGalleryCmd {
  public:
    VRenameFolder(const VString& oldName, const VString& newName);
    int Redo() override;
    int Undo() override;

  private:
    int Rename(const VString& from, const VString& to);

    VString newName_;
    VString oldName_;
  };

  // A new name, a new description or both.
  class VRenameTemplate : public VGalleryCmd {
  public:
    VRenameTemplate(const VString& folder, const VString& oldName, const VString& newName,
                    const VString& newDescription);
    int Redo() override;
    int Undo() override;

  private:
    int Rename(const VString& from, const VString& to, const VString& fromDescription,
               const VString& toDescription);

    VString newName_;
    VString oldName_;
    VString folder_;
    int side_ = User;
    VString oldDescription_;
    VString newDescription_;
  };

  // The user side's gallery folder is made when missing.
  explicit VTemplatesShell(VLogSink* log);
  // With the installation side's gallery folder somewhere else than below
  // the program folder.
  VTemplatesShell(VLogSink* log, const VFile& installation);

  // The new panel alone receives the whole gallery.
  void Attach(VHandler* panel) override;
  VLogSink* GetLogSink() const override;

  // The installation's template when there is one, else the user's; the
  // courier is named after the template. 0 after logging a failure.
  int GetTemplate(const VString& folder, const VString& name, VCourier* courier);
  // To the handler alone, or with null to every panel and the observers.
  void ReloadFolders(VHandler* handler);
  void ReloadFolder(const VString& folder, VHandler* handler);

  // The side's "Templates" folder.
  const VFile& GetGalleryPath(int side) const { return galleries_[side]; }
  // The side's folder of that name, found without case; the exact new path
  // when there is none.
  VFile GetFolderPath(int side, const VString& folder) const;
  VFile GetTemplatePath(int side, const VString& folder, const VString& name) const;
  // Existence without case.
  bool HasFolder(int side, const VString& folder) const;
  bool HasTemplate(int side, const VString& folder, const VString& name) const;

  // Whether the text may name a folder or template.
  static bool IsValidName(const VString& name);

private:
  void Announce(VEvent* event, VHandler* handler);

  VLogSink* log_;
  VFile galleries_[2];
};
