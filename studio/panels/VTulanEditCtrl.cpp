/*
 * Runs the code editor on top of a QScintilla component: marks, search, undo history, commands,
 * keys and a gutter it paints itself. Points hold a column and line in UTF-16 units while the
 * component counts UTF-8 bytes; PositionFromPoint and PointFromPosition convert between them. User
 * edits come back through OnModified and are mirrored in the undo list of edit_, which can be
 * saved to a stream and rebuilt from it. Three counters guard re-entry: update_ holds back
 * painting, replaying_ holds back mirroring, and commit_ keeps the text from being replaced while
 * it is stored.
 */
#include "panels/VTulanEditCtrl.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "foundation/VStream.h"

using Sci = QsciScintillaBase;

namespace {

constexpr unsigned long StyleDefault = 32;
constexpr int InsertOrDelete = Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT;

// The gutter's picture strip: bookmark, breakpoint, statement, statement of another kind.
const VBitmap& GutterIcons() {
  static VBitmap icons;
  static bool loaded = false;
  if (!loaded) {
    // Set before loading, so a picture that fails to load is not tried again at every paint.
    loaded = true;
    LoadPngResource(icons, VTulanEditCtrl::GutterPicture);
  }
  return icons;
}

// Switches lastAction between 0 and 1 when a command moves between the undo and redo lists; a
// group passes the change on to its members.
void FlipActions(VUndoCommand& command) {
  if (auto* text = dynamic_cast<VTextCommand*>(&command)) text->lastAction = text->lastAction ? 0 : 1;
  else if (auto* group = dynamic_cast<VUndoGroup*>(&command))
    for (auto& member : group->members) FlipActions(*member);
}

std::u16string ToU16(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())); }
QString FromU16(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Raised around programmatic changes: nothing is painted meanwhile, one
// repaint follows.
class VTulanEditCtrl::VUpdateLock {
public:
  // A counter and not a flag, because locked methods call one another: SetText holds a lock while
  // SetScrollPos takes its own.
  explicit VUpdateLock(VTulanEditCtrl* control) : control_(control) { ++control_->update_; }
  ~VUpdateLock() {
    --control_->update_;
    // This only asks for a repaint; it is painted from the event loop, after the outer locks have
    // gone.
    control_->viewport()->update();
  }

private:
  VTulanEditCtrl* control_;
};

// Controller

Qt::DropAction VTulanEditController::GetDropAction(Qt::KeyboardModifiers keys) {
  // Shift alone moves; Ctrl, Ctrl with Shift, or no key copies.
  return (keys & Qt::ShiftModifier) && !(keys & Qt::ControlModifier) ? Qt::MoveAction : Qt::CopyAction;
}

void VTulanEditController::SaveSelectionState() { column_ = control_->GetSelection(anchor_, caret_); }

void VTulanEditController::RestoreSelectionState() { control_->SetSelection(anchor_, caret_, column_); }

// Control

VTulanEditCtrl::VTulanEditCtrl() : controller_(this) {
  setObjectName(QStringLiteral("VTulanEditCtrl"));
  // The position conversions in this class count UTF-8 bytes, so the document must be kept in that
  // encoding.
  setUtf8(true);
  edit_ = new VTulanEdit(this);
  setLexer(edit_);
  for (int margin = 1; margin < 5; ++margin) setMarginWidth(margin, 0);
  setMarginType(0, SymbolMargin);
  // Margin 0 reserves the room for the gutter; with an empty mask the component draws no markers
  // there, and PaintGutter fills it.
  setMarginMarkerMask(0, 0);
  // These markers are invisible to the component and serve as line flags that move with their
  // lines when text is edited.
  for (int flag : {FlagStatement, FlagBreakpoint, FlagBookmark}) markerDefine(QsciScintilla::Invisible, flag);
  markerDefine(QsciScintilla::Background, FlagHighlight);
  // Virtual space starts switched off; SetVirtualSpace turns it on.
  SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, 0UL);
  // The horizontal scroll range follows the longest line shown.
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
            OnModified(position, type, text, length);
          });
  setAcceptDrops(true);
  SetLanguage(QStringLiteral("Plain"));
}

VTulanEditCtrl::~VTulanEditCtrl() {
  // The lexer is ours; the component must not style through it while it goes.
  setLexer(nullptr);
}

bool VTulanEditCtrl::Create(QWidget* parent, const QString& language, bool visible) {
  GutterIcons();
  setParent(parent);
  SetLanguage(language);
  setVisible(visible);
  // The control starts read-only and has to be released with SetReadOnly(false) before the user
  // can type.
  SetReadOnly(true);
  return true;
}

// Loads the configuration and passes on what the component does not take from the lexer: tab
// width, highlight colour and gutter width, which depends on the font.
void VTulanEditCtrl::SetLanguage(const QString& language) {
  language_ = language;
  edit_->SetLanguage(language);
  setLexer(edit_);
  const VEditLanguage& config = edit_->GetLanguage();
  background_ = config.classes.front().background;
  setTabWidth(config.tabWidth);
  const VColorClass* highlight = nullptr;
  const int index = config.FindClass(QStringLiteral("Highlight"));
  // FindClass answers 0 for a missing class, so the name is compared again to tell a real
  // "Highlight" class from the fallback; without one a pale yellow is used.
  if (config.classes[static_cast<size_t>(index)].name.compare(QStringLiteral("Highlight"), Qt::CaseInsensitive) == 0)
    highlight = &config.classes[static_cast<size_t>(index)];
  setMarkerBackgroundColor(highlight ? highlight->background : QColor(255, 255, 180), FlagHighlight);
  UpdateGutterWidth();
}

void VTulanEditCtrl::UpdateGutterWidth() {
  const QFontMetrics metrics(edit_->GetLanguage().font);
  // Room for four characters plus three gaps of 4 scaled pixels: with characters 7 pixels wide at
  // 96 DPI, 12 + 28 = 40. PaintGutter divides the width on the same terms.
  gutterWidth_ = 3 * VDpi::ScaleX(this, 4) + 4 * metrics.averageCharWidth();
  setMarginWidth(0, gutterWidth_);
  viewport()->update();
}

void VTulanEditCtrl::SetReadOnly(bool on) { setReadOnly(on); }

void VTulanEditCtrl::SetModified(bool on) {
  forcedModified_ = on;
  // The component's own flag can be cleared but not set from outside, which is why a forced state
  // is kept beside it.
  if (!on) setModified(false);
}

bool VTulanEditCtrl::GetVirtualSpace() const {
  return (SendScintilla(SCI_GETVIRTUALSPACEOPTIONS) & SCVS_USERACCESSIBLE) != 0;
}

void VTulanEditCtrl::SetVirtualSpace(bool on) {
  SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, on ? static_cast<unsigned long>(SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION) : 0UL);
}

bool VTulanEditCtrl::GetShowWhiteSpace() const { return whitespaceVisibility() != WsInvisible; }

void VTulanEditCtrl::ToggleShowWhiteSpace() { setWhitespaceVisibility(GetShowWhiteSpace() ? WsInvisible : WsVisible); }

// Positions

int VTulanEditCtrl::PositionFromPoint(const QPoint& point) const {
  const int count = lines();
  const int line = std::clamp(point.y(), 0, std::max(count - 1, 0));
  const QString lineText = GetLineText(line);
  const int column = std::clamp(point.x(), 0, static_cast<int>(lineText.size()));
  const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  return static_cast<int>(start + lineText.left(column).toUtf8().size());
}

QPoint VTulanEditCtrl::PointFromPosition(int position) const {
  const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
  const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
  // Cuts the line's UTF-8 bytes at the position and counts the UTF-16 units they decode to, the
  // reverse of PositionFromPoint.
  const QByteArray bytes = text(line).toUtf8().left(position - start);
  return QPoint(static_cast<int>(QString::fromUtf8(bytes).size()), line);
}

// Returns the line without its line break, so that its size is the largest valid column.
QString VTulanEditCtrl::GetLineText(int line) const {
  QString lineText = text(line);
  while (lineText.endsWith(u'\n') || lineText.endsWith(u'\r')) lineText.chop(1);
  return lineText;
}

// Text

void VTulanEditCtrl::LoadText(const QString& newText) {
  // Storing the text can lead back here; replacing it then would overwrite what is being
  // committed.
  if (commit_) return;
  VUpdateLock lock(this);
  ++replaying_;
  setText(newText);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  --replaying_;
  edit_->ClearHistory();
  // The pointer refers to a command that the undo list owned and that ClearHistory has just
  // dropped.
  restore_ = nullptr;
  SetModified(false);
  SendScintilla(SCI_GOTOPOS, 0UL);
}

// Takes over a text changed elsewhere but keeps caret and scroll position as far as the new text
// allows. An equal text is ignored, which also keeps the undo history.
void VTulanEditCtrl::SetText(const QString& newText) {
  if (commit_ || newText == text()) return;
  QPoint anchor, caret;
  const bool column = GetSelection(anchor, caret);
  const QPoint scroll = GetScrollPos();
  LoadText(newText);
  VUpdateLock lock(this);
  SetScrollPos(scroll);
  // The caret is given in column and line and converted only now, against the new text, whose byte
  // positions differ from the old ones.
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(PositionFromPoint(caret)));
  (void)column;
}

void VTulanEditCtrl::InsertText(const QString& insert, bool deleteSelection) {
  if (insert.isEmpty()) return;
  if (deleteSelection && hasSelectedText()) removeSelectedText();
  // Read after the selection is removed, because that can move the caret.
  const QPoint caret = GetCaretPos();
  SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(PositionFromPoint(caret)), insert.toUtf8().constData());
  const int position = PositionFromPoint(QPoint(caret.x() + static_cast<int>(insert.size()), caret.y()));
  // The component leaves the caret in front of text inserted at its position, so it is moved
  // behind it here.
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(position));
}

// Stores a modified text through StoreText. If that throws, the text stays modified and the
// exception goes on to the caller, so a later commit tries again.
void VTulanEditCtrl::CommitText() {
  if (!IsModified()) return;
  ++commit_;
  try {
    StoreText();
  } catch (...) {
    --commit_;
    throw;
  }
  SetModified(false);
  --commit_;
}

// Caret, selection, scrolling

QPoint VTulanEditCtrl::GetCaretPos() const {
  return PointFromPosition(static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)));
}

int VTulanEditCtrl::CharWidth() const {
  // At least 1, because GetScrollPos divides by it.
  return std::max(1, static_cast<int>(SendScintilla(SCI_TEXTWIDTH, StyleDefault, "X")));
}

QRect VTulanEditCtrl::GetCaretRect() const {
  int textStart = static_cast<int>(SendScintilla(SCI_GETMARGINLEFT));
  for (int margin = 0; margin < 5; ++margin) textStart += marginWidth(margin);
  const QPoint caret = GetCaretPos();
  const QPoint scroll = GetScrollPos();
  const int width = CharWidth();
  const int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
  return QRect(textStart + (caret.x() - scroll.x()) * width, (caret.y() - scroll.y()) * height, width, height);
}

// Returns true for a column selection, whose ends the component keeps apart from the normal anchor
// and caret.
bool VTulanEditCtrl::GetSelection(QPoint& anchor, QPoint& caret) const {
  if (SendScintilla(SCI_GETSELECTIONMODE) == SC_SEL_RECTANGLE) {
    anchor = PointFromPosition(static_cast<int>(SendScintilla(SCI_GETRECTANGULARSELECTIONANCHOR)));
    caret = PointFromPosition(static_cast<int>(SendScintilla(SCI_GETRECTANGULARSELECTIONCARET)));
    return true;
  }
  anchor = PointFromPosition(static_cast<int>(SendScintilla(SCI_GETANCHOR)));
  caret = PointFromPosition(static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)));
  return false;
}

// Restores what GetSelection reported. The caret may lie before the anchor, so the direction of
// the selection is kept.
void VTulanEditCtrl::SetSelection(const QPoint& anchor, const QPoint& caret, bool column) {
  VUpdateLock lock(this);
  const int from = PositionFromPoint(anchor), to = PositionFromPoint(caret);
  if (column) {
    // The mode has to be set before the ends, which are then read as corners of a rectangle.
    SendScintilla(SCI_SETSELECTIONMODE, static_cast<unsigned long>(SC_SEL_RECTANGLE));
    SendScintilla(SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(from));
    SendScintilla(SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(to));
  } else {
    SendScintilla(SCI_SETSELECTIONMODE, static_cast<unsigned long>(SC_SEL_STREAM));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), static_cast<long>(to));
  }
}

// The scroll position is a column and a line, not pixels, so it stays usable when the font size
// changes.
QPoint VTulanEditCtrl::GetScrollPos() const {
  return QPoint(static_cast<int>(SendScintilla(SCI_GETXOFFSET)) / CharWidth(),
                static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE)));
}

void VTulanEditCtrl::SetScrollPos(const QPoint& position) {
  VUpdateLock lock(this);
  SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(position.y(), 0)));
  SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(std::max(position.x(), 0) * CharWidth()));
}

int VTulanEditCtrl::GetTextIndent() const {
  int textStart = static_cast<int>(SendScintilla(SCI_GETMARGINLEFT));
  for (int margin = 0; margin < 5; ++margin) textStart += marginWidth(margin);
  return textStart - VDpi::ScaleX(this, 4);
}

// Marks

bool VTulanEditCtrl::HasLineFlag(int line, int flag) const {
  if (line < 0 || line >= lines()) return false;
  // The flag is a marker number, and the component returns a line's markers as a bit mask.
  return (markersAtLine(line) & (1u << flag)) != 0;
}

void VTulanEditCtrl::SetLineFlag(int line, int flag, bool on) {
  // Skipping an unchanged flag matters: the component would add the same marker twice, and one
  // delete would then leave a copy behind.
  if (line < 0 || line >= lines() || HasLineFlag(line, flag) == on) return;
  if (on) markerAdd(line, flag);
  else markerDelete(line, flag);
  viewport()->update();
}

void VTulanEditCtrl::EnableBreakpoints(bool on) {
  breakpoints_ = on;
  // Switching breakpoints off also removes the marks, and SetBreakpointMark then ignores requests.
  if (!on) ClearBreakpointMarks();
}

void VTulanEditCtrl::SetBreakpointMark(int line, bool on) {
  if (breakpoints_) SetLineFlag(line, FlagBreakpoint, on);
}

void VTulanEditCtrl::ClearBreakpointMarks() {
  markerDeleteAll(FlagBreakpoint);
  viewport()->update();
}

bool VTulanEditCtrl::IsBreakpointLine(int line) const { return HasLineFlag(line, FlagBreakpoint); }

void VTulanEditCtrl::ScrollLineIntoView(int line) {
  const int first = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
  const int count = static_cast<int>(SendScintilla(SCI_LINESONSCREEN));
  if (line < first || line >= first + count)
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(line - 5, 0)));
}

// Moves the single highlight to a line and puts the caret there. A line outside the text, such as
// -1, just removes the old highlight and returns false; OnModified uses that on every edit.
bool VTulanEditCtrl::MarkLocation(int line, int column) {
  if (highlighted_ >= 0) {
    markerDeleteAll(FlagHighlight);
    highlighted_ = -1;
    viewport()->update();
  }
  if (line < 0 || line >= lines()) return false;
  ScrollLineIntoView(line);
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(PositionFromPoint(QPoint(column, line))));
  SetLineFlag(line, FlagHighlight, true);
  highlighted_ = line;
  return true;
}

// Shows the current statement in the gutter, with kind choosing between two pictures. A negative
// line removes the mark; one past the end is moved to the last line.
void VTulanEditCtrl::MarkCurrentStatement(int line, int column, int kind) {
  if (statement_ >= 0) {
    if (HasLineFlag(statement_, FlagStatement)) SetLineFlag(statement_, FlagStatement, false);
    else markerDeleteAll(FlagStatement);
    statement_ = -1;
    viewport()->update();
  }
  if (line < 0) return;
  line = std::max(std::min(line, lines() - 1), 0);
  ScrollLineIntoView(line);
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(PositionFromPoint(QPoint(column, line))));
  statement_ = line;
  statementKind_ = kind;
  SetLineFlag(line, FlagStatement, true);
}

// Search and replace

int VTulanEditCtrl::FindText(const QString& find, bool wholeWord, bool matchCase, int from, int to) {
  if (find.isEmpty()) return -1;
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  from = std::clamp(from, 0, length);
  to = std::clamp(to, 0, length);
  SendScintilla(SCI_SETSEARCHFLAGS, static_cast<unsigned long>((wholeWord ? SCFIND_WHOLEWORD : 0) | (matchCase ? SCFIND_MATCHCASE : 0)));
  SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(from), static_cast<long>(to));
  const QByteArray bytes = find.toUtf8();
  return static_cast<int>(SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(bytes.size()), bytes.constData()));
}

void VTulanEditCtrl::SelectRange(int start, int end) {
  SendScintilla(SCI_SETSELECTIONMODE, static_cast<unsigned long>(SC_SEL_STREAM));
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
}

bool VTulanEditCtrl::CanFindNext(const QString& find, bool wholeWord, bool matchCase) {
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  // Starts behind the selection, as FindNext does, so that the answer fits what FindNext will
  // find.
  return FindText(find, wholeWord, matchCase, static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)), length) >= 0;
}

// A backward search finds a match that starts at its first position too,
// so it begins one before the selection, which is never found again.
int VTulanEditCtrl::FindBefore(const QString& find, bool wholeWord, bool matchCase) {
  const int start = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
  // At position 0 nothing lies before the selection, and start - 1 would be negative.
  return start > 0 ? FindText(find, wholeWord, matchCase, start - 1, 0) : -1;
}

bool VTulanEditCtrl::CanFindPrevious(const QString& find, bool wholeWord, bool matchCase) {
  return FindBefore(find, wholeWord, matchCase) >= 0;
}

bool VTulanEditCtrl::FindNext(const QString& find, bool wholeWord, bool matchCase) {
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  const int found = FindText(find, wholeWord, matchCase, static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)), length);
  if (found < 0) return false;
  SelectRange(found, static_cast<int>(SendScintilla(SCI_GETTARGETEND)));
  return true;
}

bool VTulanEditCtrl::FindPrevious(const QString& find, bool wholeWord, bool matchCase) {
  const int found = FindBefore(find, wholeWord, matchCase);
  if (found < 0) return false;
  SelectRange(found, static_cast<int>(SendScintilla(SCI_GETTARGETEND)));
  return true;
}

bool VTulanEditCtrl::FindFromStart(const QString& find, bool wholeWord, bool matchCase) {
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  const int found = FindText(find, wholeWord, matchCase, 0, length);
  if (found < 0) return false;
  SelectRange(found, static_cast<int>(SendScintilla(SCI_GETTARGETEND)));
  return true;
}

// Tells whether the selection is itself a match, which Replace requires. It has to lie on one line
// and be as long as the search text; then a search from its start must find it exactly there,
// which also applies the case and whole-word options.
bool VTulanEditCtrl::IsSelectionMatch(const QString& find, bool wholeWord, bool matchCase) {
  if (isReadOnly() || find.isEmpty()) return false;
  const int start = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
  const int end = static_cast<int>(SendScintilla(SCI_GETSELECTIONEND));
  if (PointFromPosition(start).y() != PointFromPosition(end).y()) return false;
  if (selectedText().size() != find.size()) return false;
  const int length = static_cast<int>(SendScintilla(SCI_GETLENGTH));
  return FindText(find, wholeWord, matchCase, start, length) == start;
}

bool VTulanEditCtrl::CanReplaceAll(const QString& find, bool wholeWord, bool matchCase) {
  if (isReadOnly()) return false;
  return FindText(find, wholeWord, matchCase, 0, static_cast<int>(SendScintilla(SCI_GETLENGTH))) >= 0;
}

// Replaces the selection if it is a match and selects the next one, so repeated calls walk through
// the text.
void VTulanEditCtrl::Replace(const QString& find, bool wholeWord, bool matchCase, const QString& replacement) {
  if (!IsSelectionMatch(find, wholeWord, matchCase)) return;
  replaceSelectedText(replacement);
  FindNext(find, wholeWord, matchCase);
  // Without the focus no focusOutEvent will follow to store the change, so it is committed here.
  if (!hasFocus()) CommitText();
}

// Replaces matches from start to end as one undo step and returns their number.
int VTulanEditCtrl::ReplaceAll(const QString& find, bool wholeWord, bool matchCase, const QString& replacement) {
  if (find.isEmpty() || isReadOnly()) return 0;
  // Counted in bytes, as it is added to a position. Replacing "a" by "aa" in "aba" finds 0, goes
  // on at 2, finds 3 and ends with "aabaa" and a count of 2.
  const int inserted = static_cast<int>(replacement.toUtf8().size());
  int count = 0;
  int from = 0;
  beginUndoAction();
  for (;;) {
    // The document's length is read again each time because the replacements change it.
    const int found = FindText(find, wholeWord, matchCase, from, static_cast<int>(SendScintilla(SCI_GETLENGTH)));
    if (found < 0) break;
    SelectRange(found, static_cast<int>(SendScintilla(SCI_GETTARGETEND)));
    replaceSelectedText(replacement);
    ++count;
    // Go on right after the inserted text, so that a replacement that holds
    // the search text is not searched again.
    from = found + inserted;
  }
  endUndoAction();
  if (count > 0 && !hasFocus()) CommitText();
  return count;
}

// Restore points

void VTulanEditCtrl::EndTypingGroup() {
  beginUndoAction();
  endUndoAction();
}

// Puts a marker into the component's undo buffer and into the mirrored list, so
// RollbackToRestorePoint can tell how far to go back. The list owns the marker; restore_ only
// points to it. The selection is saved with it.
void VTulanEditCtrl::SetRestorePoint() {
  EndTypingGroup();
  SendScintilla(SCI_ADDUNDOACTION, 1UL, 0L);
  auto point = std::make_unique<VRestoreCmd>();
  restore_ = point.get();
  edit_->GetUndoList().push_back(std::move(point));
  edit_->GetRedoList().clear();
  controller_.SaveSelectionState();
}

// Undoes until the marker is on top of the mirrored list, takes back the marker too and restores
// the saved selection. The point can be used once.
void VTulanEditCtrl::RollbackToRestorePoint() {
  if (!restore_) return;
  EndTypingGroup();
  auto& list = edit_->GetUndoList();
  while (!list.empty() && list.back().get() != restore_ && isUndoAvailable()) {
    const size_t before = list.size();
    undo();
    // An undo that leaves the mirrored list as long as before would loop forever, so it ends the
    // walk.
    if (list.size() == before) break;
  }
  if (!list.empty() && list.back().get() == restore_) undo();
  controller_.RestoreSelectionState();
  restore_ = nullptr;
}

// The history mirror

void VTulanEditCtrl::OnModified(int position, int type, const char* changed, int length) {
  // A highlighted location no longer fits once the text changes, so any insertion or deletion
  // removes it, replays included.
  if ((type & InsertOrDelete) && highlighted_ >= 0) MarkLocation(-1, 0);
  if (replaying_) return;
  if (type & SC_PERFORMED_USER) {
    if ((type & InsertOrDelete) && SendScintilla(SCI_GETUNDOCOLLECTION)) MirrorEdit(position, type, changed, length);
    return;
  }
  // One undo can send many notices, one for each change in it. Acting on the last step moves a
  // single mirrored command for the whole action.
  if (type & SC_LASTSTEPINUNDOREDO) {
    if (type & SC_PERFORMED_UNDO) MoveTopCommand(edit_->GetUndoList(), edit_->GetRedoList());
    else if (type & SC_PERFORMED_REDO) MoveTopCommand(edit_->GetRedoList(), edit_->GetUndoList());
  }
}

// Moves the newest command across with its ownership; the end of either list is its top.
void VTulanEditCtrl::MoveTopCommand(VEditHistory::CommandList& from, VEditHistory::CommandList& to) {
  if (from.empty()) return;
  FlipActions(*from.back());
  to.push_back(std::move(from.back()));
  from.pop_back();
}

// Records one user edit so that the mirrored list has the same steps as the component's undo
// buffer. It starts a new entry, extends the last command or joins it in a group, and in any case
// empties the redo list.
void VTulanEditCtrl::MirrorEdit(int position, int type, const char* changed, int length) {
  auto& list = edit_->GetUndoList();
  edit_->GetRedoList().clear();
  auto command = std::make_unique<VTextCommand>();
  const bool insertion = (type & SC_MOD_INSERTTEXT) != 0;
  command->kind = insertion ? VTextCommand::Insertion : VTextCommand::Deletion;
  command->lastAction = command->kind;
  // Valid for deletions too: the text before the position is unchanged, and the end is worked out
  // from the removed text.
  const QPoint start = PointFromPosition(position);
  command->startLine = static_cast<uint32_t>(start.y());
  command->startColumn = static_cast<uint32_t>(start.x());
  command->text = changed ? ToU16(QString::fromUtf8(changed, length)) : std::u16string();
  command->endLine = command->startLine;
  command->endColumn = command->startColumn;
  AdvanceEditPoint(command->endLine, command->endColumn, command->text);

  // The component marks the first change of an undo step. A change without that mark belongs to
  // the entry on top, except that a restore marker must not be merged with text.
  const bool fresh = (type & SC_STARTACTION) || list.empty() || dynamic_cast<VRestoreCmd*>(list.back().get());
  if (fresh) {
    list.push_back(std::move(command));
    return;
  }
  auto* group = dynamic_cast<VUndoGroup*>(list.back().get());
  // In a group the newest member is the one that can be extended.
  auto* last = dynamic_cast<VTextCommand*>(group ? (group->members.empty() ? nullptr : group->members.back().get()) : list.back().get());
  if (last && last->kind == command->kind && last->lastAction == command->lastAction) {
    // Typing, backspacing and deleting go on where the last edit ended.
    if (insertion && last->endLine == command->startLine && last->endColumn == command->startColumn) {
      last->text += command->text;
      last->endLine = command->endLine;
      last->endColumn = command->endColumn;
      return;
    }
    // Backspace: after "b" was removed at 1 to 2, removing "a" at 0 to 1 ends where the last one
    // began, so its text goes in front.
    if (!insertion && command->endLine == last->startLine && command->endColumn == last->startColumn) {
      last->text = command->text + last->text;
      last->startLine = command->startLine;
      last->startColumn = command->startColumn;
      return;
    }
    // Delete key: the start stays the same while the text grows at its end. Removing "a" and then
    // "b" at column 3 gives "ab" from 3 to 5, so the end is worked out again from the joined text.
    if (!insertion && command->startLine == last->startLine && command->startColumn == last->startColumn) {
      last->text += command->text;
      last->endLine = last->startLine;
      last->endColumn = last->startColumn;
      AdvanceEditPoint(last->endLine, last->endColumn, last->text);
      return;
    }
  }
  // A second change that cannot be joined turns the entry into a group holding the old command
  // first, which keeps it one undo step.
  if (!group) {
    auto made = std::make_unique<VUndoGroup>();
    made->members.push_back(std::move(list.back()));
    group = made.get();
    list.back() = std::move(made);
  }
  group->members.push_back(std::move(command));
}

// The state stream

void VTulanEditCtrl::SaveEditorState(VStream& stream) {
  VEditorStateHeader header;
  QPoint anchor, caret;
  header.columnSelection = GetSelection(anchor, caret) ? 1 : 0;
  const QPoint scroll = GetScrollPos();
  header.anchorColumn = anchor.x();
  header.anchorLine = anchor.y();
  header.caretColumn = caret.x();
  header.caretLine = caret.y();
  header.scrollColumn = scroll.x();
  header.scrollLine = scroll.y();
  header.Write(stream);
  edit_->SaveUndoHistory(stream);
}

// Restores what SaveEditorState wrote, for the text already loaded. Without a readable header
// nothing changes and the result is false.
bool VTulanEditCtrl::LoadEditorState(VStream& stream) {
  VEditorStateHeader header;
  if (!header.Read(stream)) return false;
  VEditHistory loaded;
  loaded.LoadUndoHistory(stream);
  // A history that does not fit the present text is dropped on both sides, while selection and
  // scrolling are still restored.
  if (!RebuildHistory(loaded)) {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    edit_->ClearHistory();
  }
  // Set after the rebuild, which replaces the text and so moves the caret.
  SetSelection(QPoint(header.anchorColumn, header.anchorLine), QPoint(header.caretColumn, header.caretLine),
               header.columnSelection != 0);
  SetScrollPos(QPoint(header.scrollColumn, header.scrollLine));
  return true;
}

namespace {

// Performs or takes back one command on the component, whose text has been
// checked to fit it.
void ApplyToControl(VTulanEditCtrl& control, const VUndoCommand& command, bool forward) {
  if (const auto* group = dynamic_cast<const VUndoGroup*>(&command)) {
    if (forward)
      for (const auto& member : group->members) ApplyToControl(control, *member, true);
    else
      for (auto it = group->members.rbegin(); it != group->members.rend(); ++it) ApplyToControl(control, **it, false);
    return;
  }
  const auto* text = dynamic_cast<const VTextCommand*>(&command);
  if (!text) return;
  const int position = control.PositionFromPoint(QPoint(static_cast<int>(text->startColumn), static_cast<int>(text->startLine)));
  const QByteArray bytes = FromU16(text->text).toUtf8();
  // Redoing an insertion and taking back a deletion both insert; the other two cases delete.
  if ((text->kind == VTextCommand::Insertion) == forward)
    control.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(position), bytes.constData());
  else
    control.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(position), static_cast<long>(bytes.size()));
}

}  // namespace

// Gives the component a real undo buffer that matches a loaded history, by going back to the
// oldest text and performing the commands again. It returns false if the history does not fit; a
// history that fails the check leaves the component untouched.
bool VTulanEditCtrl::RebuildHistory(VEditHistory& loaded) {
  const std::u16string current = ToU16(text());
  auto& undoList = loaded.GetUndoList();
  auto& redoList = loaded.GetRedoList();
  // Check on a copy first: the text before the oldest command, then every
  // command forward again, the redo list in the order it was made.
  std::u16string before = current;
  // From the newest to the oldest command, because each one was made on the text its predecessor
  // left.
  for (auto it = undoList.rbegin(); it != undoList.rend(); ++it)
    if (!ApplyUndoCommand(before, **it, false)) return false;
  std::u16string check = before;
  for (const auto& command : undoList)
    if (!ApplyUndoCommand(check, *command, true)) return false;
  // A redo command that does not fit ends the redo list there: those below
  // it were made after it.
  for (size_t i = redoList.size(); i-- > 0;)
    if (!ApplyUndoCommand(check, *redoList[i], true)) {
      // The next command to redo is at the end of the list. With three entries, if index 1 does
      // not fit, 0 and 1 are erased and 2 stays.
      redoList.erase(redoList.begin(), redoList.begin() + static_cast<long>(i) + 1);
      break;
    }

  VUpdateLock lock(this);
  ++replaying_;
  const bool modified = IsModified();
  // Undo collection is off while the oldest text is set, so that this change does not become a
  // step of its own.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  setText(FromU16(before));
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  for (const auto& command : undoList) {
    // Each command gets its own undo action, so that the component's steps match the entries of
    // the list.
    beginUndoAction();
    ApplyToControl(*this, *command, true);
    endUndoAction();
  }
  for (auto it = redoList.rbegin(); it != redoList.rend(); ++it) {
    beginUndoAction();
    ApplyToControl(*this, **it, true);
    endUndoAction();
  }
  // The redo commands were performed above to enter the buffer; undoing them leaves them ready to
  // be redone and brings back the present text.
  for (size_t i = 0; i < redoList.size(); ++i) undo();
  --replaying_;
  // Replaying counts as a change for the component, so a text that was unmodified is marked so
  // again.
  if (!modified) SetModified(false);
  // The user's text must come out exactly as it was; if not, it is loaded again without a history.
  if (ToU16(text()) != current) {
    LoadText(FromU16(current));
    return false;
  }
  // The mirrored lists are replaced at the end, once the component holds the same steps. Their old
  // commands go with them, so restore_ must be cleared.
  edit_->GetUndoList() = std::move(undoList);
  edit_->GetRedoList() = std::move(redoList);
  restore_ = nullptr;
  return true;
}

// Commands

bool VTulanEditCtrl::OnCommand(int id) {
  switch (id) {
    case CmdDelete:
      if (!isReadOnly()) SendScintilla(SCI_CLEAR);
      return true;
    case CmdToggleBreakpoint: {
      if (!breakpoints_) return true;
      const int line = GetCaretPos().y();
      const bool on = !IsBreakpointLine(line);
      SetLineFlag(line, FlagBreakpoint, on);
      // A toggle by the user is reported here; SetBreakpointMark sets the mark without reporting
      // it.
      OnBreakpointToggled(line, on);
      return true;
    }
    case CmdIndentRight:
      if (!isReadOnly()) SendScintilla(SCI_TAB);
      return true;
    case CmdIndentLeft:
      if (!isReadOnly()) SendScintilla(SCI_BACKTAB);
      return true;
    case 57643: undo(); return true;
    case 57644: redo(); return true;
    case 57635: cut(); return true;
    case 57634: copy(); return true;
    case 57637: paste(); return true;
    case 57642: selectAll(); return true;
    default: return false;
  }
}

bool VTulanEditCtrl::OnUpdateCommand(int id, bool& enabled, QString& label) const {
  switch (id) {
    case CmdCaretIndicator: {
      const QPoint caret = GetCaretPos();
      enabled = true;
      label = QStringLiteral("%1, %2").arg(caret.y() + 1).arg(caret.x() + 1);
      return true;
    }
    case CmdToggleBreakpoint: enabled = breakpoints_; return true;
    case CmdIndentRight:
    case CmdIndentLeft:
    case CmdDelete:
    case 57637: enabled = !isReadOnly(); return true;
    case 57643: enabled = isUndoAvailable(); return true;
    case 57644: enabled = isRedoAvailable(); return true;
    case 57635: enabled = !isReadOnly() && hasSelectedText(); return true;
    case 57634: enabled = hasSelectedText(); return true;
    case 57642: enabled = true; return true;
    default: return false;
  }
}

bool VTulanEditCtrl::OnUpdateCommand(VCmdUI& ui) {
  bool enabled = false;
  QString label;
  if (!OnUpdateCommand(ui.GetId(), enabled, label)) return false;
  ui.Enable(enabled);
  // An empty label leaves the text of the menu or status item as it is.
  if (!label.isEmpty()) ui.SetText(label);
  return true;
}

// An id of 0 stands for a separator. The part of a label after the tab shows the key.
const std::vector<std::pair<int, const char16_t*>>& VTulanEditCtrl::ContextMenuItems() {
  static const std::vector<std::pair<int, const char16_t*>> items = {
      {57643, u"&Undo\tCtrl+Z"},
      {57644, u"&Redo\tCtrl+Y"},
      {0, nullptr},
      {57635, u"Cu&t\tCtrl+X"},
      {57634, u"&Copy\tCtrl+C"},
      {57637, u"&Paste\tCtrl+V"},
      {32798, u"&Delete\tDel"},
      {0, nullptr},
      {57642, u"Select &all\tCtrl+A"},
      {0, nullptr},
      {45009, u"Indent rig&ht\tTab"},
      {45049, u"Indent &left\tShift+Tab"},
      {0, nullptr},
      {258, u"&Find ...\tCtrl+F"},
      {259, u"R&eplace ...\tCtrl+H"},
      {0, nullptr},
      {33175, u"&Show current statement\tF12"},
      {33160, u"Toggle &breakpoint\tF9"},
      {0, nullptr},
      {33233, u"Show &whitespace signs"},
  };
  return items;
}

// Events

void VTulanEditCtrl::PostScopeAssistant(char16_t character) {
  // Queued, so it runs after the present key event, when the character is in the text. Qt drops
  // the call if the control is destroyed first.
  QMetaObject::invokeMethod(this, [this, character] { OpenScopeAssistant(character); }, Qt::QueuedConnection);
}

// Returns the blanks that a new line should start with. It looks from the earlier end of the
// selection, which the line break will replace, and no further than that column: at column 2 of a
// line with four blanks it returns two.
QString VTulanEditCtrl::IndentBeforeCaret() const {
  QPoint anchor, caret;
  GetSelection(anchor, caret);
  const QPoint start = std::min(anchor, caret, [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
  const QString before = GetLineText(start.y()).left(start.x());
  qsizetype blanks = 0;
  while (blanks < before.size() && (before[blanks] == u' ' || before[blanks] == u'\t')) ++blanks;
  return before.left(blanks);
}

void VTulanEditCtrl::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers keys = event->modifiers();
  const bool ctrl = (keys & Qt::ControlModifier) != 0;
  if (event->key() == Qt::Key_Escape) {
    ReturnToInspector();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ctrl) {
    // Asked before the commit, which clears the modified state; a text that was not changed is not
    // checked again.
    const bool storing = IsModified();
    try {
      CommitText();
    } catch (const VException&) {
      // The text could not be stored, so the editor keeps the focus and the change.
      return;
    }
    if (storing) CheckStoredText();
    ReturnToInspector();
    return;
  }
  if (event->key() == Qt::Key_Space && ctrl) {
    // The completion key: nothing is inserted.
    if (hasFocus()) PostScopeAssistant(ScopeKey);
    return;
  }
  // Taken before the component handles the key, because afterwards the caret is on the new line.
  const QString indent = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly() &&
                                 !(keys & (Qt::AltModifier | Qt::MetaModifier))
                             ? IndentBeforeCaret()
                             : QString();
  if (!indent.isEmpty()) {
    // The new line starts with the blanks the line above starts with, as
    // they are written; line break and blanks are one undo step.
    SendScintilla(SCI_BEGINUNDOACTION);
    QsciScintilla::keyPressEvent(event);
    SendScintilla(SCI_REPLACESEL, 0UL, indent.toUtf8().constData());
    SendScintilla(SCI_ENDUNDOACTION);
  } else {
    QsciScintilla::keyPressEvent(event);
  }
  // The key may have moved the focus away, and shortcuts type no text; neither should open the
  // assistant.
  if (!hasFocus() || ctrl || (keys & (Qt::AltModifier | Qt::MetaModifier))) return;
  for (QChar c : event->text()) PostScopeAssistant(c.unicode());
}

void VTulanEditCtrl::focusInEvent(QFocusEvent* event) {
  QsciScintilla::focusInEvent(event);
  if (QWidget* parent = parentWidget()) {
    // Sent directly, so the parent has dealt with the focus change when this method returns.
    VPaneFocusedEvent notice(this);
    QCoreApplication::sendEvent(parent, &notice);
  }
}

void VTulanEditCtrl::focusOutEvent(QFocusEvent* event) {
  // A popup (the context menu, the completion list) leaves the typing open.
  if (event->reason() != Qt::PopupFocusReason && !QApplication::activePopupWidget()) {
    try {
      // Commits before the base class handles the loss of focus. An exception must not leave an
      // event handler, since Qt does not carry it through the event loop.
      CommitText();
    } catch (const VException&) {
      // The binding has told the user; the text stays modified.
    }
  }
  QsciScintilla::focusOutEvent(event);
}

void VTulanEditCtrl::mousePressEvent(QMouseEvent* event) {
  // Taking the focus first lets the parent learn of it through focusInEvent before the click
  // changes caret or selection.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  QsciScintilla::mousePressEvent(event);
}

void VTulanEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::OtherFocusReason);
  VPopupMenu menu;
  for (const auto& [id, label] : ContextMenuItems()) {
    if (id == 0) menu.AppendSeparator();
    else menu.AppendItem(id, QString::fromUtf16(label));
  }
  const int caretWidth = static_cast<int>(SendScintilla(SCI_GETCARETWIDTH));
  // The caret is hidden while the menu is open by making it 0 wide, then gets its former width
  // back.
  SendScintilla(SCI_SETCARETWIDTH, 0UL);
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  menu.Track(this, keyboard ? -1 : event->globalPos().x(), keyboard ? -1 : event->globalPos().y());
  SendScintilla(SCI_SETCARETWIDTH, static_cast<unsigned long>(caretWidth));
}

void VTulanEditCtrl::dragMoveEvent(QDragMoveEvent* event) {
  QsciScintilla::dragMoveEvent(event);
  // Set after the base class, which may have chosen another action, so the pointer shows what
  // dropEvent will do.
  if (event->isAccepted()) event->setDropAction(VTulanEditController::GetDropAction(event->modifiers()));
}

void VTulanEditCtrl::dropEvent(QDropEvent* event) {
  // The component moves what the proposed action says; offer only ours.
  const Qt::DropAction action = VTulanEditController::GetDropAction(event->modifiers());
  QDropEvent ours(event->position(), action, event->mimeData(), event->buttons(), event->modifiers());
  QsciScintilla::dropEvent(&ours);
  // The result is copied to the original event, because the drag source reads action and
  // acceptance from there.
  event->setDropAction(ours.dropAction());
  event->setAccepted(ours.isAccepted());
  if (ours.isAccepted() && (event->modifiers() & Qt::AltModifier)) {
    // With Alt the dropped text does not stay selected: the caret goes behind it and the editor
    // takes the focus.
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(SendScintilla(SCI_GETSELECTIONEND)));
    setFocus(Qt::OtherFocusReason);
  }
}

// Painting

void VTulanEditCtrl::paintEvent(QPaintEvent* event) {
  // Skipped while a lock is held; the lock asks for a repaint when it ends.
  if (update_) return;
  QsciScintilla::paintEvent(event);
  // Painted after the component, because it covers margin 0, which the component has just filled.
  PaintGutter();
}

// Draws the gutter over the viewport: a face-coloured strip with a darker line at its right and
// four pixels of text background, then for each visible line its marks or, without marks, its
// number.
void VTulanEditCtrl::PaintGutter() {
  QPainter painter(viewport());
  const int width = gutterWidth_;
  const int height = viewport()->height();
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(0, 0, width, height, ToQColor(face));
  painter.fillRect(width - 5, 0, 1, height, ToQColor(ShadeColor(face, -10)));
  painter.fillRect(width - 4, 0, 4, height, background_);

  const VBitmap& icons = GutterIcons();
  // The picture holds four cells side by side, which the indexes in cells refer to.
  const int cellWidth = icons.GetWidth() / 4, cellHeight = icons.GetHeight();
  const int iconWidth = VDpi::ScaleX(this, cellWidth), iconHeight = VDpi::ScaleY(this, cellHeight);
  const int gap = VDpi::ScaleX(this, 2);
  const int lineHeight = std::max(1, static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL)));
  const int first = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
  // One row more than fits, so that a partly visible line at the bottom is drawn: a height of 100
  // with lines of 16 gives 7 rows.
  const int shown = height / lineHeight + 1;
  const int total = lines();
  painter.setFont(edit_->GetLanguage().font);
  painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 128)));
  for (int row = 0; row < shown; ++row) {
    const int line = static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(first + row)));
    // Stops after the last line, or when a row gives the same document line as the row above.
    if (line >= total || (row > 0 && line == static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(first + row - 1)))))
      break;
    // The box is what UpdateGutterWidth reserved for four characters, after 4 scaled pixels at the
    // left and before 8 at the right.
    const QRect box(VDpi::ScaleX(this, 4), row * lineHeight, width - VDpi::ScaleX(this, 4) - VDpi::ScaleX(this, 8), lineHeight);
    int cells[3], count = 0;
    if (HasLineFlag(line, FlagBookmark)) cells[count++] = 0;
    if (HasLineFlag(line, FlagBreakpoint)) cells[count++] = 1;
    if (HasLineFlag(line, FlagStatement)) cells[count++] = statementKind_ ? 3 : 2;
    // Without a loaded picture the cell width is 0, and the line number is drawn instead.
    if (count > 0 && cellWidth > 0) {
      const int y = box.top() + (box.height() - iconHeight) / 2;
      // One mark is centred. For two, x is the place of the right one in a centred pair, and the
      // loop goes leftwards: with a box at 4 that is 28 wide, icons of 12 and a gap of 2, they
      // land at 19 and 5.
      int x = count == 1 ? box.left() + (box.width() - iconWidth) / 2
                         : box.left() + (box.width() - 2 * iconWidth - gap) / 2 + iconWidth + gap;
      for (int i = count - 1; i >= 0; --i) {
        DrawPictureCell(painter, this, icons, cells[i], 0, cellWidth, cellHeight, face, QPoint(x, y));
        x -= iconWidth + gap;
      }
    } else if (line < 9999 && isEnabled()) {
      painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(line + 1));
    }
  }
}
