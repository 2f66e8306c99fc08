#pragma once

#include <vector>

#include <QFont>

#include "controls/VOleCourier.h"
#include "controls/VPopupMenu.h"
#include "controls/VTabList.h"
#include "foundation/VString.h"
#include "frame/VFramePanels.h"

class VToon;

// The row of tabs over the open views, one per view, with the menu of the
// tabs, the close commands and the drop of a project file. What a tab does
// to the session is left to the subclass.
class VSessionCtrl : public VTabList, public VDropTarget::VHandler, public VEditorTabIfc {
  Q_OBJECT

public:
  static constexpr int CmdCloseThis = 32840, CmdCloseAll = 32865, CmdCloseOthers = 32866, CmdFirstTab = 32889;
  static constexpr int TabHeight = 32 + 4 + 4;
  static constexpr int MenuTabs = 255;

  // One tab: the view's path (empty for the project), its class and icon.
  class VItem : public VTabItem {
  public:
    VItem(const VString& path, const VString& viewClass, VToon* icon)
        : VTabItem(0, false), path(path), viewClass(viewClass), icon(icon) {}
    VString path;
    VString viewClass;
    VToon* icon;
  };

  VSessionCtrl();
  ~VSessionCtrl() override;

  // Makes the fonts, lays the row out in parent and takes drops.
  bool Create(QWidget* parent);

  VItem* GetItem(int index) const { return static_cast<VItem*>(GetTab(index)); }
  // The tab of the path; -1 when none.
  int FindItem(const VString& path) const;
  // Width and close button of the tab from its texts.
  void MeasureItem(VItem* item) const;

  // "Project" 0, "profile" 1, "unit" 2, classes 3, enumerations and sets 4.
  static int GetViewClassRank(const VString& viewClass);
  // The first tabs in the order of the tab menu: by rank, then by path.
  std::vector<int> GetMenuOrder() const;
  // The tab menu; the chosen command goes the way of every popup's.
  void OnContextMenu(const QPoint& global);

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  int GetArrowHighlight() const { return arrowHighlight_; }
  const QFont& GetClassFont() const { return classFont_; }
  const QFont& GetPathFont() const { return pathFont_; }

  // What the tabs ask of the session.
  virtual void CloseView(const VString& path) = 0;
  virtual void NewView() = 0;
  virtual void CloseViews(const VString& path) = 0;
  virtual void OpenView(const VString& path) = 0;
  virtual void PositionEditor(const QRect& rect) = 0;

  // Exactly one existing project file is taken.
  int DragOverFiles(const VFiles& files, int keys, int x, int y) override;
  int DropFiles(const VFiles& files, int effect, int x, int y) override;
  void OnDragOver(int keys, int x, int y) override;
  void OnDragLeave() override;
  void OnDragHover(int count, int x, int y) override;

protected:
  // Opens the dropped project once the drop is over.
  virtual void OpenDroppedProject(const VString& path);

  void OnTabClick(int index, VTabItem* item) override;
  void OnTabClose(int index, VTabItem* item) override;
  void DrawTabContent(QPainter& painter, const QRect& rect, int index, VTabItem* item) override;
  void DrawTabBackground(QPainter& painter, const QRect& rect, bool hot, bool selected, bool active,
                         bool pressed) override;
  void DrawBody(QPainter& painter, const QRect& rect, bool noTabs) override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  static bool IsProjectFile(const VFiles& files);

  QFont classFont_;
  QFont pathFont_;
  VDropTarget dropTarget_;
  int arrowHighlight_ = -1;
};

// The tab menu: the list items show their tab's icon.
class VSessionPopupMenu : public VPopupMenu {
  Q_OBJECT

public:
  void AppendTab(int id, const QString& text, const VToon* icon);
};
