#pragma once

#include <QTimer>

#include "editors/VSessionCtrl.h"
#include "foundation/VHandler.h"

class VEditor;
class VSession;
class VView;

// The tab row the frame shows as its central pane: mirrors the session's
// views as tabs and shows an editor for the active one. Editors of views
// left behind are hidden and closed at the next idle moment, so that the
// old editor goes only after the new one shows.
class VEditorTab : public VSessionCtrl, public ::VHandler {
  Q_OBJECT

public:
  static constexpr int CmdNextView = 32838, CmdPrevView = 32839;

  VEditorTab();
  ~VEditorTab() override;

  // The number of tabs, not of attached handlers.
  using VTabList::GetCount;

  void SetSession(VSession* session) override;
  VSession* GetSession() const { return session_; }
  void ActivateEditor() override;
  QWidget* GetEditorWindow() const;
  VEditor* GetCurrentEditor() const { return currentEditor_; }
  VEditor* GetHiddenEditors() const { return hiddenEditors_; }
  void SetPixelAccurate(bool on) override;
  void SetMagneticSnap(bool on) override;
  bool IsPixelAccurate() const { return pixelAccurate_; }
  bool IsMagneticSnap() const { return magneticSnap_; }
  void ClearSelectedTab() override { SetSelectedTab(-1); }
  VRect GetVisibleComposerArea() const override;

  void CloseView(const VString& path) override;
  void NewView() override;
  void CloseViews(const VString& path) override;
  void OpenView(const VString& path) override;
  void PositionEditor(const QRect& rect) override;

  // Closes the editors of the views left behind.
  void CloseHiddenEditors();

  int OnEvent(VEvent* event) override;
  // The session going away takes its views and the tabs with it.
  void OnDetach(::VHandler* owner) override;
  // The current editor's window answers first.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;
  // The toolbar combos of the active editor (zoom, grid) reach its window.
  bool OnControlNotify(QWidget* control, int controlId, int code) override;

protected:
  bool ExchangeWithPrev(int index) override;
  bool ExchangeWithNext(int index) override;

private:
  VItem* MakeItem(const VString& path, const VString& viewClass);
  void OnViewActivated(VView* view);
  void DeactivateEditor();
  void DropSession();

  VSession* session_ = nullptr;
  VEditor* currentEditor_ = nullptr;
  VEditor* hiddenEditors_ = nullptr;
  bool editorHadFocus_ = false;
  bool pixelAccurate_ = false;
  bool magneticSnap_ = true;
  // Fires once the pending events are handled.
  QTimer idle_;
};
