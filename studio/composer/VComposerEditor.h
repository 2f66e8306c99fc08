#pragma once

#include "composer/VComposer.h"
#include "editors/VEditor.h"
#include "foundation/VHandler.h"
#include "foundation/VIndexVector.h"

class VComposerShell;
class VSelectShellIfc;
class VProtoIfc;
class VShell;

// The composer of one open view: the canvas window, the view's editor and a
// handler on the view's main shell, through which every change it makes
// runs as an undoable command.
class VComposerEditor : public VComposer, public VEditor, public ::VHandler {
public:
  static constexpr int CmdUndo = 57643, CmdRedo = 57644;
  static constexpr int CmdFirstMember = 35000, MaxPopupMembers = 256;
  static constexpr int CmdUnit = 32845, CmdOrigin = 33194, CmdSuperClass = 32846, CmdFirstAncestor = 32847,
                       CmdAncestor = 32848;

  class VMetaClass : public VEditorMetaClass {
  public:
    using VEditorMetaClass::VEditorMetaClass;
    VEditor* CreateEditor() override;
  };

  VComposerEditor();
  ~VComposerEditor() override;

  // The capability bits from the selection's permissions and the prototype.
  static int MapCapabilities(int permissions, bool protoValid);
  // The members interface's paste mode of a drop mode (0, 16, 32, 64).
  static int PasteMode(int mode);

  // ---- editor
  bool Create(QWidget* parent, const QRect& rect, VView* view) override;
  void Close() override;
  void Open() override;
  void SaveState() override;
  void SetPosition(const QRect& rect) override;
  void Activate() override;
  void Hide() override;
  QWidget* GetWindow() override { return this; }
  void SetPixelAccurate(bool on) override { VComposer::SetPixelAccurate(on); }
  void SetMagneticSnap(bool on) override { VComposer::SetMagneticSnap(on); }
  VRect GetVisibleComposerArea() const override { return GetVisibleArea(); }

  // ---- handler
  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;
  int OnEvent(VEvent* event) override;

  // ---- commands
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  static constexpr int GarbageTimer = 2004, GarbagePeriod = 10000, SnapTimer = 2008, SnapDelay = 100;

  // ---- model
  int GetCapabilities() override;
  void SelectAll(bool all) override;
  void SelectInRect(const VRect& rect, bool exclusive) override;
  void SelectAt(const VPoint& point, bool exclusive) override;
  // The members popup of the members under a canvas point.
  void SelectFromList(const VPoint& point) override;
  // Lists the members under the point in popupMembers (at most
  // MaxPopupMembers); false when there are none.
  bool FindPopupMembers(const VPoint& point);
  // A menu of popupMembers: "name<tab>kind  type", ids CmdFirstMember + i.
  std::unique_ptr<VPopupMenu> CreateMembersMenu();
  void Rename() override;
  bool CanRename() override;
  void MoveSelectionBy(const VPoint& delta) override;
  void MovePoint(int index, const VPoint& point, int flag) override;
  void MoveEdge(int index, const VPoint& from, const VPoint& to, int flag) override;
  void ScaleSelectionBy(const VPoint& delta) override;
  void ResizeCanvas(const VPoint& size) override;
  bool FindMemberAt(const VPoint& point, VCourier* courier) override;
  bool CopySelectionToCourier(VCourier* courier) override;
  bool CanDropFiles(const VFiles& files) override;
  // One existing file with the project extension, that is no folder.
  static bool IsSingleProject(const VFiles& files);
  bool CanDropCourier(VCourier* courier, int mode) override;
  bool DropFiles(const VPoint& point, const VFiles& files) override;
  bool DropCourier(const VPoint& point, VCourier* courier, int mode) override;
  bool PasteCourier(VCourier* courier, int mode) override;
  // Says in the status bar and the log why the members can not come here,
  // and takes the keyboard as an accepted drop would.
  void RefuseDrop(VCourier* courier, int mode) override;
  bool RefuseDelete(bool cut) override;
  // Why a drop is refused: one member, several, and the places that take them.
  static const VString MsgRefusedMember, MsgRefusedMembers, MsgUnitOnly, MsgClassOnly, MsgUnitOrClassOnly;
  void RemoveCourierMembers(VCourier* courier) override;
  void DeleteSelection() override;
  void RestackSelection(int how) override;
  void AlignSelection(int how) override;
  void DistributeSelection(int how) override;
  void NotifyFocus(bool flag) override;
  void OpenMember(int flag) override;
  void DrawBackground(VDib& dib, const VRect& r) override { DrawCanvasChecks(dib, r); }
  void DrawPrototype(VDib& dib, const VRect& r) override;
  void DrawNotes(VDib& dib, const VRect& r) override;
  void DrawBricks(VDib& dib, const VRect& r) override;
  void DrawViewFrames(VDib& dib, const VRect& r, bool outline, const VRect& canvas, const VShape& selection) override;
  void DrawSelection(VDib& dib, const VRect& r, bool outline) override;
  // One member's area and frame; shape in canvas coordinates, clip the
  // canvas area in back-buffer pixels (empty: everything is outside).
  void DrawMemberOutline(VDib& dib, const VRect& r, const VShape& shape, const VRect& clip, const VShape& selection,
                         bool selected, bool partner);
  // The help keywords of the selected member, the edited class and the window.
  void AddHelpKeywords(class VHelpKeywords& keywords);
  VPoint GetCanvasSize() override;
  const VShape& GetSelectionShape() override;
  void GetMemberCounts(int& total, int& selected) override;
  VCore* GetCore() override;
  bool AreBricksSelected() override;
  void InitSnaps(int flag) override;
  void DoneSnaps() override;
  VPoint GetSnapOffset(const VShape& shape, int distance) override;
  bool IsHorzSnapPos(int x) override;
  bool IsVertSnapPos(int y) override;
  // New partners show once the contacts stayed the same for SnapDelay ms;
  // lost ones vanish at once.
  void ShowSnapContacts(const VShape& shape, bool xOnly, bool yOnly) override;
  // The union of the members' outlines; -1 the prototype, -2 the screen.
  VRect GetMembersBounds(const VIndexVector& indexes);

  // The drop target's handlers share their names with the model's.
  using VComposer::DropCourier;
  using VComposer::DropFiles;

  VComposerShell* composerShell = nullptr;
  VSelectShellIfc* selectIfc = nullptr;
  VProtoIfc* protoIfc = nullptr;
  class VAncestorsEnumIfc* ancestorsIfc = nullptr;
  int unitNavigable = 0;
  VIndexVector popupMembers;
  VShape snapShape;
  VIndexVector pendingContacts, pendingXSnaps, pendingYSnaps;
  VIndexVector shownContacts, shownXSnaps, shownYSnaps;
  int xOnly = 0, yOnly = 0;

protected:
  void timerEvent(QTimerEvent* event) override;
  bool event(QEvent* event) override;

private:
  // The navigation commands: handled (and enabled) or not ours.
  bool Navigate(int id, bool run, bool& enabled);
  // The canvas area in back-buffer pixels; empty in outline mode.
  VRect GetClipRect(const VRect& r, bool outline);
  // The entity behind a member, for its attributes; null without storage.
  class VTag* FindMemberTag(const VString& name);
  // Invalidates a canvas rectangle grown by the margin, in window pixels.
  void InvalidateCanvas(const VRect& rect, int margin);
  class VMembersEnumIfc* Members() const;
  // Executes one command through the attached shell; false when it failed.
  bool Execute(class VCmd* cmd);
  // A single dropped method, slot, accessor or inline code opens in the Editor.
  void OpenDroppedCode();
  // After a drop the keyboard works on the dropped members.
  void TakeDropFocus();

  VShell* attached_ = nullptr;
  int garbageTimer_ = 0;
  int snapTimer_ = 0;
};
