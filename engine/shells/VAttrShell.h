#pragma once

#include "foundation/VStringList.h"
#include "foundation/VTimer.h"
#include "shells/VAttrItem.h"
#include "shells/VShell.h"
#include "shells/VSourceIfc.h"

class VAttrsEnumIfc;
class VSelectShellIfc;

// The rows of the inspector; Intersect keeps what two members share.
class VAttrShellList : public VAttrList {
public:
  // Rows without an equal-keyed row of the same type in the other list go;
  // values that differ become empty.
  void Intersect(const VAttrList* other);
};

// The model of the inspector's properties list. Placed so that the lookup
// walk from it reaches the selection shell and the attribute enumeration of
// the editor: collects the rows all selected members share, keeps the
// expanded and the selected row, rebuilds 10 ms after the last change and
// turns an edit into one command over the selection. The selected row's
// value is a code and declaration source for the code editor.
class VAttrShell : public VShell, public VDeclSourceIfc, public VCodeSourceIfc, public VTimer {
public:
  static constexpr int RebuildDelay = 10;

  class VOnReloadAttrs : public VEvent {
  public:
    explicit VOnReloadAttrs(const VAttrShellList& list) : VEvent(0), list(list) {}
    const VAttrShellList& list;
  };

  class VOnSelectAttr : public VEvent {
  public:
    explicit VOnSelectAttr(const VAttrName& name) : VEvent(0), name(name) {}
    VAttrName name;
  };

  class VOnMarkAttr : public VEvent {
  public:
    VOnMarkAttr(const VAttrName& name, const VStringCursor& cursor) : VEvent(0), name(name), cursor(cursor) {}
    VAttrName name;
    VStringCursor cursor;
  };

  VAttrShell() = default;
  ~VAttrShell() override;

  int OnEvent(VEvent* event) override;
  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  // A panel attached or detached below asks for rows of its own.
  void Attach(VHandler* handler) override;
  void Detach(VHandler* handler) override;
  int Cmd(VCmd* cmd) override;
  void Update() override;
  int Locate(const VLocator* locator) override;

  // 1 when the expanded names changed.
  virtual int Expand(const VAttrName& name, int expand);
  virtual VString GetComment(const VAttrName& name);
  // The shell's row, valid until the next rebuild; null while one is pending.
  virtual VAttrItem* GetAttrItem(const VAttrName& name);
  virtual const VAttrName& GetSelectedAttr() const { return selectedAttr; }
  // A name without a row is kept until the next rebuild.
  virtual void SelectAttr(const VAttrName& name);

  VString GetDeclaration() override;

  VString GetCode() override;
  int ChangeCodeDirect(const VString& code) override;
  VCodeStyle GetStyle() override;
  int IsCodeProtected() override;
  void RestoreModified() override {}
  void SaveEditHistory(VStream&) override {}
  void LoadEditHistory(VStream&) override {}

  void Trigger() override;

  // The rows all selected members share under the prefix; their number.
  static int BuildList(VAttrShellList* list, const VAttrName& prefix, VAttrsEnumIfc* attrs,
                       VSelectShellIfc* selection);
  int CmdChangeValues(VCmd* cmd);
  int CmdRestoreValues(VCmd* cmd);
  // Empties the rows and schedules the rebuild.
  void RebuildList();
  // The six keywords of a documentation search about the selected row.
  void GetHelpContext(VString& first, VString& second, VString& third, VString& fourth, VString& fifth,
                      VString& sixth);

protected:
  int ChangeCode(const VString& code) override;

  VAttrShellList rows;
  VStringList expandedNames{1};
  VAttrName selectedAttr;

private:
  // Rows now when a selected row is waiting for a pending rebuild.
  void EnsureRows();
  // The panels and the code editor reload.
  void TellUpdate();
  template <class Command>
  int CmdForSelection(Command* cmd);
  VAttrItem* SelectedRow();
};
