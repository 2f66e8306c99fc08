#pragma once

#include "foundation/VHandler.h"
#include "foundation/VStringList.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VShell.h"

class VCourier;

// The selected members of one editor, as the panels reach them through the
// interface lookup walk.
class VSelectShellIfc {
public:
  // The selection state of one member changed; followUp is 1 when the change
  // follows a member command's own event, which the members list handles.
  class VOnSelectMember : public VEvent {
  public:
    VOnSelectMember(const VString& name, int selected, int followUp)
        : VEvent(0), name(name), selected(selected), followUp(followUp) {}
    VString name;
    int32_t selected;
    int32_t followUp;
  };

  // Views are to bring the member into sight.
  class VOnMarkMember : public VEvent {
  public:
    explicit VOnMarkMember(const VString& name) : VEvent(0), name(name) {}
    VString name;
  };

  virtual int GetSelectedCount() = 0;
  // In name order; VStringList::VInvalidIndex out of range.
  virtual VString GetSelectedName(int index) = 0;
  virtual int Select(const VString& name, int mark) = 0;
  virtual void SelectAll() = 0;
  virtual int Deselect(const VString& name) = 0;
  virtual void DeselectAll() = 0;
  virtual int IsSelected(const VString& name) = 0;
  virtual int CopyToCourier(VCourier* courier) = 0;
  virtual int GetPermissions() = 0;
  virtual int AreViewsSelected() = 0;
  virtual int AreBricksSelected() = 0;

protected:
  ~VSelectShellIfc() = default;
};

// Keeps the selection in step with the member commands, spreads a remove or
// restack without a name over the selection and answers what the selection
// permits.
class VSelectShell : public VShell, public VSelectShellIfc {
public:
  VSelectShell() = default;

  int OnEvent(VEvent* event) override;
  int Cmd(VCmd* cmd) override;
  void Update() override;
  int Locate(const VLocator* locator) override;

  int GetSelectedCount() override { return selection_.GetCount(); }
  VString GetSelectedName(int index) override { return selection_.GetString(index); }
  int Select(const VString& name, int mark) override;
  void SelectAll() override;
  int Deselect(const VString& name) override;
  void DeselectAll() override;
  int IsSelected(const VString& name) override { return selection_.IndexOf(name) >= 0; }
  int CopyToCourier(VCourier* courier) override;
  int GetPermissions() override;
  int AreViewsSelected() override;
  int AreBricksSelected() override;

  // Help keywords for the first selected member; all empty without one.
  void GetHelpContext(VString& kind, VString& framework, VString& type);

protected:
  // After every single change of the selection; overriders call the base.
  virtual void OnSelect(const VString& name, int selected, int followUp);

  int CmdRemoveMembers(VMembersEnumIfc::VRemoveMember* cmd);
  int CmdRestackMembers(VMembersEnumIfc::VRestackMember* cmd);

private:
  void Tell(const VString& name, int selected, int followUp);
  // 1 when any selected member's view flag equals the wanted one.
  int AnySelected(int views);

  VStringList selection_;
  int permissions_ = 0;
  int changes_ = 1;
};
