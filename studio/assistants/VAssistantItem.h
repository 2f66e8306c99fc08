#pragma once

#include <cstdint>

#include <QRect>
#include <QSize>

#include "controls/VListBox.h"
#include "foundation/VString.h"

class QPainter;
class QWidget;
class VAssistantEntry;
class VToon;

// One row of an assistant list: icon, name and a grey second line, with a
// check box in lists of set values. The state word is the ticked state.
class VAssistantItem : public VListBox::VListBoxItem {
public:
  VAssistantItem(const VAssistantEntry& entry, bool checkable, bool ticked);
  ~VAssistantItem() override;

  // The size the row needs on the widget (its DPI and fonts).
  virtual QSize Measure(const QWidget* widget) const;
  virtual void Draw(QPainter& painter, const QWidget* widget, const QRect& row, int index, bool selected);
  // The preview animation: Start says whether there is anything to pan;
  // Stop and Animate return the row-relative rectangle to repaint.
  virtual bool StartAnimation(const QWidget* widget, int rowWidth, int rowHeight);
  virtual QRect StopAnimation(const QWidget* widget, int rowWidth, int rowHeight);
  virtual QRect Animate(const QWidget* widget, int rowWidth, int rowHeight, int tick);

  bool IsCheckable() const { return checkable_; }
  const VString& GetName() const { return name_; }
  const VString& GetCode() const { return code_; }
  const VString& GetComment() const { return comment_; }
  VToon* GetIcon() const { return icon_; }

protected:
  // The frame and inner box of a preview at the right end of the row.
  static void DrawPreviewFrame(QPainter& painter, const QWidget* widget, const QRect& preview, QRect& box);

  bool checkable_;
  VString name_;
  VString code_;
  VString comment_;
  VToon* icon_ = nullptr;
};

// A colour constant: the swatch of its colour at the right end.
class VColorAssistantItem : public VAssistantItem {
public:
  explicit VColorAssistantItem(const VAssistantEntry& entry);
  QSize Measure(const QWidget* widget) const override;
  void Draw(QPainter& painter, const QWidget* widget, const QRect& row, int index, bool selected) override;
  // 0xAABBGGRR.
  uint32_t GetColor() const { return color_; }

private:
  uint32_t color_ = 0;
};

// A bitmap resource: its thumbnail in a square box, panned when larger.
class VBitmapAssistantItem : public VAssistantItem {
public:
  explicit VBitmapAssistantItem(const VAssistantEntry& entry);
  QSize Measure(const QWidget* widget) const override;
  void Draw(QPainter& painter, const QWidget* widget, const QRect& row, int index, bool selected) override;
  bool StartAnimation(const QWidget* widget, int rowWidth, int rowHeight) override;
  QRect StopAnimation(const QWidget* widget, int rowWidth, int rowHeight) override;
  QRect Animate(const QWidget* widget, int rowWidth, int rowHeight, int tick) override;
  QPoint GetOffset() const { return QPoint(offsetX_, offsetY_); }

private:
  VString key_;
  int offsetX_ = 0, offsetY_ = 0, stepX_ = 0, stepY_ = 0, limitX_ = 0, limitY_ = 0;
};

// A font resource: its sample text, panned when wider than the box.
class VFontAssistantItem : public VAssistantItem {
public:
  explicit VFontAssistantItem(const VAssistantEntry& entry);
  QSize Measure(const QWidget* widget) const override;
  void Draw(QPainter& painter, const QWidget* widget, const QRect& row, int index, bool selected) override;
  bool StartAnimation(const QWidget* widget, int rowWidth, int rowHeight) override;
  QRect StopAnimation(const QWidget* widget, int rowWidth, int rowHeight) override;
  QRect Animate(const QWidget* widget, int rowWidth, int rowHeight, int tick) override;
  int GetOffset() const { return offset_; }

private:
  VString key_;
  int offset_ = 0, step_ = 0, limit_ = 0;
};
