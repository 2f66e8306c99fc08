#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "imaging/VBitmap.h"

class VPngButton;
class VSearchEdit;

// The find and replace bar below the code editor. It searches nothing
// itself: its buttons, Enter, Esc and the close glyph send commands to the
// owner, whose update handlers enable the action buttons.
class VSearchPanel : public QWidget {
  Q_OBJECT

public:
  enum {
    IdSearch = 1078,
    IdReplace = 1079,
    IdWholeWord = 1080,
    IdMatchCase = 1081,
    IdFindNext = 1082,
    IdFindPrevious = 1083,
    IdReplaceOne = 1084,
    IdReplaceAll = 1085,
    IdClose = 1086,
    IdFindNextWrap = 1087,
  };
  static constexpr int ClosePicture = 243;

  VSearchPanel();
  ~VSearchPanel() override;

  bool Create(QWidget* parent);
  // Where commands go; the parent when none.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void SetPosition(int left, int top, int width, int height, int indent);
  int GetHeight(int width, int indent) const;
  void ShowFind(const QString& text);
  void ShowReplace(const QString& text);
  void Hide() { hide(); }

  QString GetSearchText() const;
  QString GetReplaceText() const;
  bool IsWholeWord() const;
  bool IsMatchCase() const;
  bool IsReplaceShown() const { return replaceShown_; }

  VSearchEdit* GetSearchBox() const { return search_; }
  VSearchEdit* GetReplaceBox() const { return replace_; }
  VPngButton* GetButton(int id) const;
  QRect GetCloseRect() const { return close_; }
  bool IsClosePressed() const { return pressed_; }
  int GetIndent() const { return indent_; }

  // The idle update of the action buttons from the owner's handlers.
  void UpdateButtons();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Show(const QString& text, bool withReplace);
  void Layout();
  void OnButton(int id);
  void SendToOwner(int id);
  QWidget* Owner() const;

  VSearchEdit* search_ = nullptr;
  VSearchEdit* replace_ = nullptr;
  VPngButton* buttons_[6] = {};
  VBitmap glyph_;
  QRect close_;
  bool pressed_ = false;
  bool tracking_ = false;
  bool replaceShown_ = false;
  int indent_ = 0;
  QPointer<QWidget> owner_;
};
