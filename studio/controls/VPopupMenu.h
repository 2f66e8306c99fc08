#pragma once

#include <functional>

#include <QMenu>

// The context menu of the studio's windows: items and separators appended in
// code, shown at the mouse or, asked for from the keyboard, near the owner.
// The chosen command goes to the sink the main window installs.
class VPopupMenu : public QMenu {
  Q_OBJECT

public:
  using VCommandSink = std::function<void(int id)>;
  // Whether the command would run now: 1 yes, 0 no, -1 not known.
  using VUpdateSink = std::function<int(int id)>;

  VPopupMenu();
  ~VPopupMenu() override;

  // The default item is shown bold.
  void AppendItem(int id, const QString& text, bool isDefault = false);
  void AppendSeparator();
  // A row of a menu table; id 0 is a separator.
  struct VItem {
    int id;
    const char* text;
  };
  // Appends the table's rows in order, the row of defaultId as the default.
  template <size_t N>
  void AppendItems(const VItem (&items)[N], int defaultId = 0) {
    for (const VItem& item : items)
      if (item.id)
        AppendItem(item.id, QString::fromLatin1(item.text), item.id == defaultId);
      else
        AppendSeparator();
  }
  // Undo and redo, then the clipboard rows and Delete.
  static const VItem EditItems[7];
  // The rows of the member editors (the composer and the members list),
  // from Open to Rename member, and their restack rows.
  void AppendMemberItems();
  static const VItem RestackItems[4];
  // x and y in screen coordinates; both -1 (opened from the keyboard) opens
  // beside the owner's top-left corner.
  void Track(QWidget* owner, int x, int y);
  static QPoint GetTrackPosition(const QWidget* owner, int x, int y);

  // Where chosen commands go; none drops them.
  static void SetCommandSink(VCommandSink sink);
  // Who tells whether a command would run; none leaves the items as they are.
  static void SetUpdateSink(VUpdateSink sink);
  // Each item enabled exactly when its command would run, as the sink says.
  void UpdateItems();
};
