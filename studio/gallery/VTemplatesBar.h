#pragma once

#include <cstdint>
#include <vector>

#include <QFont>
#include <QWidget>

#include "controls/VListBox.h"
#include "controls/VOleCourier.h"
#include "controls/core/ShadeColor.h"
#include "foundation/VString.h"
#include "frame/VCommandTarget.h"
#include "imaging/VBitmap.h"

class VPopupMenu;
class VTemplatesBar;
class VToon;

// One template as a row shows it.
struct VTemplateItem {
  VString name;  // full name, ordering prefix included
  VString description;
  VToon* icon = nullptr;  // the cache's
  int flags = 0;          // bit 0: the template file is read-only

  static constexpr int ReadOnly = 1;
};

// Gallery names may start with an ordering prefix, everything through the
// first ".": it orders the files on disk and is never shown.
VString ShownName(const VString& name);
VString NamePrefix(const VString& name);
// The description of a standard folder by its shown name; empty for others.
VString FolderTooltip(const VString& shownName);

// One folder button of the bar.
class VBar : public QWidget {
  Q_OBJECT

public:
  static constexpr int StateDropTarget = 1, StateHot = 0x10;
  static constexpr int PictureButton = 257;

  VBar(VTemplatesBar* bar, const QString& label);
  void SetLabel(const QString& label);
  const QString& GetLabel() const { return label_; }
  bool IsOpen() const;
  int GetState() const { return state_; }
  void SetState(int bits, bool on);
  bool IsPressed() const { return pressed_; }
  // The colour and font the label is drawn with.
  VColorRef GetTextColor() const;
  const QFont& GetTextFont() const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  VTemplatesBar* bar_;
  QString label_;
  int state_ = 0;
  bool pressed_ = false;
};

// The templates of one folder: owner-drawn rows with icon, name and the
// description's first line; narrow below 128 pixels, wide otherwise.
class VTemplatesList : public VListBox, public VDropTarget::VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int NarrowWidth = 128;
  static constexpr int TypeAheadTime = 1000;
  static constexpr int CmdCopy = 57634, CmdCut = 57635, CmdDelete = 32798, CmdRename = 32808, CountPane = 32817;

  VTemplatesList(VTemplatesBar* bar, const VString& folder);
  ~VTemplatesList() override;

  const VString& GetFolder() const { return folder_; }
  void SetFolder(const VString& folder) { folder_ = folder; }
  VTemplatesBar* GetBar() const { return bar_; }

  int AddTemplate(const VTemplateItem& item);
  // Searched from the last row; -1 when none has the name.
  int FindTemplate(const VString& name) const;
  const VTemplateItem* GetTemplate(int index) const;
  void ReplaceTemplate(int index, const VTemplateItem& item);
  const VTemplateItem* GetSelected() const { return GetTemplate(GetCurSel()); }

  bool IsNarrow() const;
  int CalcRowHeight() const;
  // The tooltip of a row: the description when it does not fit in one line.
  QString GetRowTooltip(int index) const;

  // The courier of the selected row dragged; a move deletes the source after
  // the target took it.
  void DragSelected();
  void CopySelected();
  void CutSelected();
  void DeleteSelected();
  void RenameSelected();
  // A typed character: the template type-ahead when a run is open; false
  // when it was not taken.
  bool TypeAhead(char16_t ch);
  void StartTypeAhead();

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // The drop target of the list.
  void OnDragEnter() override;
  void OnDragLeave() override;
  int DragOverCourier(VOleCourier& courier, int keys, int x, int y) override;
  int DropCourier(VOleCourier& courier, int effect, int x, int y) override;

  // Milliseconds of a steady clock; tests set their own.
  static void SetClock(int64_t (*clock)());

protected:
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  bool OnKeyDown(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  VTemplatesBar* bar_;
  VString folder_;
  QFont nameFont_;
  QFont descriptionFont_;
  VDropTarget drop_;
  int64_t typeAheadTime_ = 0;
  bool typeAheadRun_ = false;
  int typeAheadCount_ = 0;
};

// The folder bar of the gallery: folder buttons stacked above and below the
// open folder's list. It never changes itself: every change goes out through
// the pure operations and comes back through the update operations.
class VTemplatesBar : public QWidget, public VDropTarget::VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int CmdUndo = 57643, CmdRedo = 57644, CmdPaste = 57637, CmdNewFolder = 32805,
                       CmdDeleteFolder = 32806, CmdRenameFolder = 32807;
  static constexpr const char* EmptyText = "No templates loaded";

  explicit VTemplatesBar(QWidget* parent = nullptr);
  ~VTemplatesBar() override;

  // What the model is asked; each change is one command of the model.
  virtual int GetTemplate(const VString& folder, const VString& name, VOleCourier* courier) = 0;
  virtual int PasteTemplate(const VString& folder, VOleCourier* courier) = 0;
  virtual void DeleteTemplateCmd(const VString& folder, const VString& name) = 0;
  virtual void RenameTemplateCmd(const VString& folder, const VString& name, const VTemplateItem& item) = 0;
  virtual int AddFolderCmd() = 0;
  virtual void DeleteFolderCmd(const VString& folder) = 0;
  virtual void RenameFolderCmd(const VString& folder, const VString& newName) = 0;

  // What the model reports.
  void AddFolder(const VString& folder);
  void DeleteFolder(const VString& folder);
  void RenameFolder(const VString& oldName, const VString& newName);
  void AddTemplate(const VString& folder, const VTemplateItem& item);
  void DeleteTemplate(const VString& folder, const VString& name);
  void RenameTemplate(const VString& folder, const VString& oldName, const VTemplateItem& item);
  void RemoveAll();

  int GetFolderCount() const { return static_cast<int>(folders_.size()); }
  // Searched from the last folder; -1 when none has the name.
  int FindFolder(const VString& folder) const;
  VTemplatesList* GetList(int index) const;
  VBar* GetButton(int index) const;
  int GetOpenFolder() const { return open_; }
  VTemplatesList* GetOpenList() const { return GetList(open_); }
  void OpenFolder(int index);
  // The folder whose button is at the point of the bar; -1 for none.
  int FolderFromPoint(const QPoint& point) const;
  VBar* GetHotButton() const { return hot_; }
  VBar* GetDropButton() const { return dropButton_; }
  void SetHotButton(VBar* button);
  void SetDropButton(VBar* button);
  // The effect a courier dragged over a folder gets.
  int DropEffect(int folder, VOleCourier& courier, int keys);

  // The folder type-ahead: opens the next folder whose shown name begins
  // with the character.
  void TypeAhead(char16_t ch);
  int GetTypeAheadCount() const { return typeAhead_; }

  void RenameOpenFolder();
  void FillContextMenu(VPopupMenu& menu);
  void ShowContextMenu(const QPoint& global);

  const QFont& GetNormalFont() const { return normalFont_; }
  const QFont& GetBoldFont() const { return boldFont_; }
  const VBitmap& GetButtonPicture() const { return picture_; }
  int ButtonHeight() const;

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  void OnDragLeave() override;
  int DragOverCourier(VOleCourier& courier, int keys, int x, int y) override;
  int DropCourier(VOleCourier& courier, int effect, int x, int y) override;
  void OnDragHover(int count, int x, int y) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

private:
  struct XFolder {
    VBar* button;
    VTemplatesList* list;
  };
  void Layout();
  QRect ListRect() const;

  std::vector<XFolder> folders_;
  int open_ = -1;
  int typeAhead_ = 0;
  VBar* hot_ = nullptr;
  VBar* dropButton_ = nullptr;
  QFont normalFont_;
  QFont boldFont_;
  VBitmap picture_;
  VDropTarget drop_;
};
