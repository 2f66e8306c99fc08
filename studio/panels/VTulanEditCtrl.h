#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <Qsci/qsciscintilla.h>

#include "frame/VCommandTarget.h"
#include "imaging/VBitmap.h"
#include "panels/VTulanEdit.h"

class VStream;
class VTulanEditCtrl;

// The controller's rules: drops and the selection kept with a restore point.
class VTulanEditController {
public:
  explicit VTulanEditController(VTulanEditCtrl* control) : control_(control) {}

  // A drop moves the text only with Shift (and without Ctrl); else it copies.
  static Qt::DropAction GetDropAction(Qt::KeyboardModifiers keys);
  void SaveSelectionState();
  void RestoreSelectionState();

private:
  VTulanEditCtrl* control_;
  QPoint anchor_, caret_;
  bool column_ = false;
};

// The studio's code editor: configurations by name, the literal and link
// colouring, a gutter with numbers and marks, search and replace, restore
// points, committing of typed text and the studio's keys and menu. The
// binding to a source completes the four hooks. The frame routes the edit
// commands to it while it has the focus.
class VTulanEditCtrl : public QsciScintilla, public VCommandTarget {
  Q_OBJECT

public:
  // Line flags, kept as markers of the same numbers.
  enum { FlagStatement = 1, FlagBreakpoint = 16, FlagBookmark = 17, FlagHighlight = 19 };
  // Commands the control answers.
  enum {
    CmdDelete = 32798,
    CmdToggleBreakpoint = 33160,
    CmdCaretIndicator = 32814,
    CmdIndentRight = 45009,
    CmdIndentLeft = 45049,
  };
  static constexpr int GutterPicture = 254;
  static constexpr char16_t ScopeKey = u'\u0007';

  VTulanEditCtrl();
  ~VTulanEditCtrl() override;

  bool Create(QWidget* parent, const QString& language, bool visible);
  void SetLanguage(const QString& language);
  const QString& GetLanguage() const { return language_; }
  VTulanEdit* GetEdit() const { return edit_; }
  void SetReadOnly(bool on);
  // The component keeps only a save point; a modified mark set by hand
  // is kept here.
  void SetModified(bool on);
  bool IsModified() const { return forcedModified_ || isModified(); }
  bool GetVirtualSpace() const;
  void SetVirtualSpace(bool on);
  bool GetShowWhiteSpace() const;
  void ToggleShowWhiteSpace();

  // Text. Points are (column, line); columns count UTF-16 units.
  QString GetText() const { return text(); }
  QString GetSelectedText() const { return selectedText(); }
  QString GetLineText(int line) const;
  int GetLineCount() const { return lines(); }
  void LoadText(const QString& text);
  void SetText(const QString& text);
  void InsertText(const QString& text, bool deleteSelection);
  void CommitText();

  QPoint GetCaretPos() const;
  QRect GetCaretRect() const;
  bool GetSelection(QPoint& anchor, QPoint& caret) const;
  void SetSelection(const QPoint& anchor, const QPoint& caret, bool column);
  QPoint GetScrollPos() const;
  void SetScrollPos(const QPoint& position);
  int GetTextIndent() const;
  int GetGutterWidth() const { return gutterWidth_; }

  void EnableBreakpoints(bool on);
  bool AreBreakpointsEnabled() const { return breakpoints_; }
  void SetBreakpointMark(int line, bool on);
  void ClearBreakpointMarks();
  bool IsBreakpointLine(int line) const;
  bool HasLineFlag(int line, int flag) const;
  void SetLineFlag(int line, int flag, bool on);
  bool MarkLocation(int line, int column);
  void MarkCurrentStatement(int line, int column, int kind);
  int GetHighlightedLine() const { return highlighted_; }
  int GetStatementLine() const { return statement_; }

  bool CanFind(const QString& text) const { return !text.isEmpty(); }
  bool CanReplace(const QString& text) const { return !isReadOnly() && !text.isEmpty(); }
  bool CanFindNext(const QString& text, bool wholeWord, bool matchCase);
  bool CanFindPrevious(const QString& text, bool wholeWord, bool matchCase);
  bool FindNext(const QString& text, bool wholeWord, bool matchCase);
  bool FindPrevious(const QString& text, bool wholeWord, bool matchCase);
  bool FindFromStart(const QString& text, bool wholeWord, bool matchCase);
  bool IsSelectionMatch(const QString& text, bool wholeWord, bool matchCase);
  bool CanReplaceAll(const QString& text, bool wholeWord, bool matchCase);
  void Replace(const QString& text, bool wholeWord, bool matchCase, const QString& replacement);
  int ReplaceAll(const QString& text, bool wholeWord, bool matchCase, const QString& replacement);

  void SetRestorePoint();
  void RollbackToRestorePoint();
  bool HasRestorePoint() const { return restore_ != nullptr; }

  // The editor state stream: selection, scroll position, undo and redo.
  void SaveEditorState(VStream& stream);
  // False when the stream holds no state; a history that does not fit the
  // text is dropped, the selection is still restored.
  bool LoadEditorState(VStream& stream);

  // Commands routed to the control: handled, and their enabled state and
  // text (an empty text keeps the menu's).
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, bool& enabled, QString& text) const;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // Integer ids of the context menu, in order (0 for a separator).
  static const std::vector<std::pair<int, const char16_t*>>& ContextMenuItems();

  // Position helpers between (column, line) and the component's byte offsets.
  int PositionFromPoint(const QPoint& point) const;
  QPoint PointFromPosition(int position) const;

protected:
  virtual void StoreText() = 0;
  virtual void ReturnToInspector() = 0;
  // After Ctrl+Enter stored the text: a place to tell what is wrong with it.
  virtual void CheckStoredText() {}
  virtual void OpenScopeAssistant(char16_t character) = 0;
  virtual void OnBreakpointToggled(int line, bool on) = 0;

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The blanks that start the caret's line before the caret.
  QString IndentBeforeCaret() const;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  friend class VTulanEditController;
  class VUpdateLock;

  void OnModified(int position, int type, const char* text, int length);
  void MirrorEdit(int position, int type, const char* text, int length);
  void MoveTopCommand(VEditHistory::CommandList& from, VEditHistory::CommandList& to);
  void PostScopeAssistant(char16_t character);
  void PaintGutter();
  void UpdateGutterWidth();
  int FindText(const QString& text, bool wholeWord, bool matchCase, int from, int to);
  int FindBefore(const QString& text, bool wholeWord, bool matchCase);
  void SelectRange(int start, int end);
  int CharWidth() const;
  void EndTypingGroup();
  void ScrollLineIntoView(int line);
  bool RebuildHistory(VEditHistory& loaded);

  VTulanEdit* edit_ = nullptr;
  VTulanEditController controller_;
  QString language_;
  int commit_ = 0;
  int highlighted_ = -1;
  int statement_ = -1;
  int update_ = 0;
  bool breakpoints_ = false;
  int statementKind_ = 0;
  QColor background_;
  VRestoreCmd* restore_ = nullptr;
  int gutterWidth_ = 0;
  // Edits made by the control itself that the history mirror must not record.
  int replaying_ = 0;
  bool forcedModified_ = false;
};
