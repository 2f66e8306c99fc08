#pragma once

#include <QFont>

#include "controls/VListBox.h"
#include "foundation/VFile.h"
#include "foundation/VString.h"
#include "imaging/VBitmap.h"

class VLogSink;

// The lists of project templates and of example projects: entries with a
// 48 x 48 icon, a name and a description, as high as their text needs up to
// a cap of a few icon heights. Both lists measure and paint alike.
class VProjectEntries : public VListBox {
  Q_OBJECT

public:
  class VItem : public VListBox::VListBoxItem {
  public:
    VItem(const VFile& projectFile, const VString& name, const VString& info, const VBitmap& icon)
        : VListBoxItem(0), projectFile(projectFile), name(name), info(info), icon(icon) {}
    VFile projectFile;
    VString name;
    VString info;
    VBitmap icon;
  };

  static constexpr int IconSize = 48;

  // maxIcons: the cap of an entry's height in icon heights.
  VProjectEntries(int maxIcons, QWidget* parent);

  VItem* GetEntry(int index) const { return static_cast<VItem*>(GetItem(index)); }
  // Measures the entry for the current width and appends it.
  int AddEntry(const VFile& projectFile, const VString& name, const VString& info, const VBitmap& icon);

  // The height of an entry for the client width.
  static int MeasureEntry(const QWidget* list, int width, const VString& info, int maxIcons);

  // The shown name of a template or example folder: the text after the
  // first ".", which only orders the entries.
  static VString DisplayName(const VString& folderName);
  // The description file: ANSI text, CR LF line ends, trimmed; false when it
  // cannot be read.
  static bool ReadInfo(const VFile& file, VString& info);
  // The icon, or an empty bitmap when it does not decode or is not 48 x 48.
  static VBitmap ReadIcon(const VFile& file);

signals:
  void selectionChanged();
  void entryDoubleClicked();

protected:
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  void OnSelectItem(int index, VListBoxItem* item) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  int maxIcons_;
};

// Paints one entry of either list: background by selection and focus, the
// icon (or an empty frame) left, the name and the description right of it,
// and a separator line at the bottom.
void DrawProjectEntry(QPainter& painter, const QWidget* list, const QRect& rect, const VString& name,
                      const VString& info, const VBitmap& icon, bool selected);

// The project templates: every subfolder of a "ProjectTemplates" folder that
// holds a "default.kvp".
class VProjectTemplates : public VProjectEntries {
  Q_OBJECT

public:
  static const VString MsgScanFailed;

  explicit VProjectTemplates(QWidget* parent = nullptr);

  // Appends the templates of the folder; scan failures go to the log when
  // one is given.
  void LoadFolder(const VFile& folder, VLogSink* log);
  static int MeasureEntry(const QWidget* list, int width, const VString& info) {
    return VProjectEntries::MeasureEntry(list, width, info, 2);
  }
};

// The example projects: an examples folder and each of its subfolders that
// holds an "info.txt" and exactly one "*.kvp".
class VExamples : public VProjectEntries {
  Q_OBJECT

public:
  static constexpr int ControlId = 1067;

  explicit VExamples(QWidget* parent = nullptr);

  void LoadFolder(const VFile& folder);
  static int MeasureEntry(const QWidget* list, int width, const VString& info) {
    return VProjectEntries::MeasureEntry(list, width, info, 3);
  }
};
