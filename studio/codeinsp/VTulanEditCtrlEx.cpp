// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VClassShell.h"

#include "codeinsp/VTulanEditCtrlEx.h"

#include <algorithm>
#include <memory>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>

#include "assistants/GlobalCompletion.h"
#include "assistants/ScopeCompletion.h"
#include "assistants/VAssistantEntries.h"
#include "assistants/VAssistants.h"
#include "assistants/VScopeAssistant.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VDockable.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "frontend/VBreakpoints.h"
#include "shells/VMethodShell.h"
#include "shells/VShell.h"
#include "shells/VSourceIfc.h"
#include "windows/VLogBox.h"

namespace {
// Separators are skipped when GetHelpWord looks for a word near the caret.
bool IsSeparator(char16_t c) {
  return c == u' ' || c == u'\t' || VString(u"().,;[]{}").Find(c) >= 0;
}
bool IsOperator(char16_t c) { return VString(u"<>+-*/%!^~&|=").Find(c) >= 0; }
// The dollar sign and the colon count as word characters, so "$Name" and "A::B" are each taken
// whole.
bool IsWordChar(char16_t c) {
  return c == u'$' || c == u':' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}
}  // namespace

VTulanEditCtrlEx::VTulanEditCtrlEx() {
  // The control is cleared ResetDelay after a detach and not at once, so an attach that follows
  // quickly replaces the old text without a blank state between.
  reset_.setSingleShot(true);
  reset_.setInterval(ResetDelay);
  connect(&reset_, &QTimer::timeout, this, [this] { OnResetTimer(); });
}

// The panel moves a control to the null shell before freeing it.
VTulanEditCtrlEx::~VTulanEditCtrlEx() = default;

QString VTulanEditCtrlEx::LanguageOfStyle(int style) {
  switch (style) {
    case VCodeSourceIfc::csExpression:
    case VCodeSourceIfc::csMethod: return QStringLiteral("Tulan");
    case VCodeSourceIfc::csInline: return QStringLiteral("Inline");
    default: return QStringLiteral("Plain");
  }
}

// Commits before detaching, because OnDetach clears source_ and StoreText does nothing without it.
// shell_ itself is set by the OnAttach and OnDetach callbacks. A shell without a code source
// leaves the control attached to nothing.
void VTulanEditCtrlEx::MoveToShell(VShell* shell) {
  if (shell == shell_) return;
  if (shell_) {
    CommitText();
    shell_->Detach(this);
  }
  if (shell && FindCodeSourceIfc(shell)) shell->Attach(this);
}

// Needs a non-null source_. It saves the two display settings before touching the configuration,
// and callers must finish with KeepDisplay to put them back.
void VTulanEditCtrlEx::ApplyStyle() {
  virtualSpace_ = GetVirtualSpace();
  showWhiteSpace_ = GetShowWhiteSpace();
  const int style = source_->GetStyle();
  // The test relies on the numeric order of the styles. A style outside the range keeps the
  // current language and only has its read-only state updated.
  if (style >= VCodeSourceIfc::csProtected && style <= VCodeSourceIfc::csInline) {
    SetLanguage(LanguageOfStyle(style));
    SetReadOnly(style == VCodeSourceIfc::csProtected || source_->IsCodeProtected());
  } else {
    SetReadOnly(source_->IsCodeProtected());
  }
  // Only method bodies can carry breakpoints; other styles have the feature switched off.
  EnableBreakpoints(style == VCodeSourceIfc::csMethod);
}

// A configuration change may reset both display settings.
static void KeepDisplay(VTulanEditCtrl& control, bool virtualSpace, bool showWhiteSpace) {
  control.SetVirtualSpace(virtualSpace);
  // A toggle without the comparison would flip a setting that was already right.
  if (control.GetShowWhiteSpace() != showWhiteSpace) control.ToggleShowWhiteSpace();
}

// Extract both strips the markers from the code and collects their lines; only the lines are used
// here. Old marks are cleared first, so lines that lost their marker do not keep one.
void VTulanEditCtrlEx::MarkBreakpoints(const VString& code) {
  VBreakpoints marks;
  marks.Extract(code, VPath());
  ClearBreakpointMarks();
  for (int i = 0; i < marks.GetCount(); ++i) SetBreakpointMark(marks.At(i)->GetLine(), true);
}

void VTulanEditCtrlEx::OnAttach(VHandler* owner) {
  VHandler::OnAttach(owner);
  // Cancels the clearing that an earlier detach scheduled, which would otherwise be due while the
  // new text is on show.
  reset_.stop();
  shell_ = dynamic_cast<VShell*>(owner);
  source_ = FindCodeSourceIfc(shell_);
  if (!source_) return;
  ApplyStyle();
  const VString code = source_->GetCode();
  VBreakpoints marks;
  // The stored code has breakpoint markers embedded in it. The editor shows the text without them
  // and keeps them as margin marks, and TextWithMarkers puts them back on storing.
  const VString clean = marks.Extract(code, VPath());
  LoadText(ToQString(clean.Convert2LFNL()));
  VMemoryStream state(4096);
  source_->LoadEditHistory(state);
  // Writing leaves the stream at its end, so it is rewound before the state is read from it.
  state.SetPosition(0);
  LoadEditorState(state);
  // Replaying the undo history loads the text anew, which drops the marks.
  MarkBreakpoints(code);
  KeepDisplay(*this, virtualSpace_, showWhiteSpace_);
}

void VTulanEditCtrlEx::OnDetach(VHandler* owner) {
  // The editor state, undo history included, is handed to the source while source_ is still set,
  // so that OnAttach can load it when the source is opened again.
  if (source_) {
    VMemoryStream state(4096);
    SaveEditorState(state);
    state.SetPosition(0);
    source_->SaveEditHistory(state);
  }
  shell_ = nullptr;
  source_ = nullptr;
  reset_.start();
  VHandler::OnDetach(owner);
}

void VTulanEditCtrlEx::OnResetTimer() {
  // Clears the control only if it is still without a source when the timer fires.
  if (shell_ && source_) return;
  SetLanguage(QStringLiteral("Plain"));
  LoadText(QString());
  SetReadOnly(true);
  EnableBreakpoints(false);
}

// Without a source the events go straight to the base handler. A code change replaces text and
// marks; an update keeps the text but reads style, protection and marks again, since these may
// have changed.
int VTulanEditCtrlEx::OnEvent(VEvent* event) {
  if (source_) {
    if (auto* change = dynamic_cast<VCodeSourceIfc::VOnChangeCode*>(event)) {
      VBreakpoints marks;
      const VString clean = marks.Extract(change->code, VPath());
      // The text goes in first and the marks after it, because they belong to lines of the new
      // text.
      SetText(ToQString(clean.Convert2LFNL()));
      MarkBreakpoints(change->code);
    } else if (auto* mark = dynamic_cast<VCodeSourceIfc::VOnMarkCode*>(event)) {
      MarkLocation(mark->cursor.GetLine(), mark->cursor.GetColumn());
      VDockable::FocusControl(this);
    } else if (dynamic_cast<VShell::VOnUpdate*>(event)) {
      ApplyStyle();
      KeepDisplay(*this, virtualSpace_, showWhiteSpace_);
      MarkBreakpoints(source_->GetCode());
    }
  }
  return VHandler::OnEvent(event);
}

// The reverse of loading: line ends go back to plain newlines, and each marked line gets its
// marker injected. Injection must see the normalised text, as its line numbers refer to that.
VString VTulanEditCtrlEx::TextWithMarkers() {
  const VString text = ToVString(GetText()).ConvertToNL();
  VBreakpoints marks;
  for (int line = 0; line < GetLineCount(); ++line)
    if (IsBreakpointLine(line)) marks.Add(line, VPath());
  return marks.Inject(text, VPath());
}

void VTulanEditCtrlEx::StoreText() {
  if (!source_) return;
  source_->ChangeCodeDirect(TextWithMarkers());
}

void VTulanEditCtrlEx::OnBreakpointToggled(int line, bool on) {
  (void)line;
  (void)on;
  if (!source_) return;
  // Typed edits go in first as a counted change (carrying the marks with
  // them); a store of the marks alone must not mark the member modified.
  CommitText();
  // RestoreModified is called only if the store reports a change, so moving a mark does not count
  // as an edit of the code.
  if (source_->ChangeCodeDirect(TextWithMarkers())) source_->RestoreModified();
  if (shell_)
    if (VApplication* app = VApplication::Instance())
      if (VMainFrame* frame = static_cast<VMainFrame*>(app->GetMainFrame()))
        frame->UpdateBreakpoints(shell_->GetPath());
}

void VTulanEditCtrlEx::CheckStoredText() {
  // A method body is translated at once, so that its errors show now and not
  // only at the next build or call.
  if (!shell_ || !FindShellIfc<VMethodShell>(shell_)) return;
  VApplication* app = VApplication::Instance();
  auto* frame = app ? static_cast<VMainFrame*>(app->GetMainFrame()) : nullptr;
  // The check goes by path and reads the stored code, so the text must have been stored before
  // this call.
  if (frame) frame->CheckCode(shell_->GetPath());
  // The class's running instance was made with the old body (a failed
  // constructor left none): it starts anew with the stored one, and what
  // the old start said is old news.
  if (auto* cls = dynamic_cast<VClassShell*>(shell_->GetSuperShell())) {
    // Wrapped in a lambda because WithoutRepeats has to run the reload itself to filter what is
    // logged meanwhile. It runs with or without a main frame.
    const auto reload = [cls] {
      cls->Update();
      cls->ReloadGroupClass();
    };
    // The old messages go before the reload, so those of the new start are not removed with them.
    if (frame) frame->DropRunMessagesOf(cls->GetPath(), shell_->GetPath());
    // The start translates the body again: what the check listed stays one row.
    VLogBox::WithoutRepeats(VLogSink::TheLog, reload);
  }
}

// Does nothing unless the editor is linked to the inspector. The modified flag is cleared before
// the link is dropped, so that call meets a control without pending edits.
void VTulanEditCtrlEx::ReturnToInspector() {
  VApplication* app = VApplication::Instance();
  VMainFrame* frame = app ? static_cast<VMainFrame*>(app->GetMainFrame()) : nullptr;
  if (!frame || !frame->IsEditorLinkedToInspector()) return;
  SetModified(false);
  frame->LinkEditorToInspector(false, true);
}

// Called with the character just typed, which therefore stands one column before the caret. An
// opening parenthesis shows the arguments hint and opens no assistant; inline code reacts only to
// the dollar sign, and styles other than expression and method to nothing.
void VTulanEditCtrlEx::OpenScopeAssistant(char16_t character) {
  if (!source_) return;
  const int style = source_->GetStyle();
  if (character == u')') HideArgumentsHint();
  if (character == u'(' && (style == VCodeSourceIfc::csExpression || style == VCodeSourceIfc::csMethod)) {
    ShowArgumentsHint();
    return;
  }
  if (style == VCodeSourceIfc::csInline) {
    if (character != u'$') return;
  } else if (style != VCodeSourceIfc::csExpression && style != VCodeSourceIfc::csMethod) {
    return;
  }
  // The range constructor makes a string of exactly one character, the form in which the triggers
  // are registered.
  VScopeAssistant* assistant = ScopeAssistants.Find(VString(&character, &character + 1));
  if (!assistant) return;
  VWaitCursor wait;
  const VString text = ToVString(GetText()).ConvertToNL();
  const QPoint caret = GetCaretPos();
  assistant->Open(this, text, VStringCursor(text, caret.y(), caret.x() - 1), shell_->GetPath(), shell_);
}

QLabel* VTulanEditCtrlEx::GetArgumentsHint() const { return hint_ && hint_->isVisible() ? hint_.data() : nullptr; }

void VTulanEditCtrlEx::ShowArgumentsHint() {
  // The old hint goes first, so the early returns below cannot leave the hint of another call on
  // screen.
  HideArgumentsHint();
  const QPoint caret = GetCaretPos();
  const QString line = GetLineText(caret.y());
  // The name before the "(" just typed, and the dot before the name if any.
  int end = std::min(static_cast<int>(line.size()), caret.x() - 1);
  while (end > 0 && line.at(end - 1) == u' ') --end;
  // For "list.Add (" with the caret at 10, the parenthesis is at 9; skipping the space gives end
  // 8, and walking back over the name gives first 5. The name is "Add", and the dot at 4 selects
  // the members provider.
  int first = end;
  while (first > 0 && (line.at(first - 1).isLetterOrNumber() || line.at(first - 1) == u'_')) --first;
  if (first == end) return;
  const VString name = ToVString(line.mid(first, end - first));
  const VString text = ToVString(GetText()).ConvertToNL();
  // Owns the list a provider returns and frees it on leaving; the loop below also copes with a
  // null list.
  std::unique_ptr<VAssistantEntries> entries;
  if (first > 0 && line.at(first - 1) == u'.')
    entries.reset(ScopeAssistantMembersProvider(text, VStringCursor(text, caret.y(), first - 1), shell_->GetPath(),
                                                shell_, nullptr));
  else
    entries.reset(ScopeAssistantGlobalProvider(text, VStringCursor(text, caret.y(), caret.x() - 1),
                                               shell_->GetPath(), shell_, nullptr));
  VString call;
  for (int i = 0; entries && i < entries->GetCount() && !call.Length(); ++i) {
    const VAssistantEntry* entry = entries->At(i);
    // An entry matches if the name is followed directly by a parenthesis: "Add" fits "Add(item)"
    // but not "AddRange(item)". The length test comes first and keeps the index valid. The first
    // match ends the loop.
    if (entry->Name.Length() > name.Length() && entry->Name.Left(name.Length()) == name &&
        entry->Name[name.Length()] == u'(')
      call = entry->Name;
  }
  if (!call.Length()) return;
  // The label and its connection are made once and used again, so repeated hints do not pile up
  // slots.
  if (!hint_) {
    hint_ = new QLabel(this, Qt::ToolTip);
    hint_->setObjectName(QStringLiteral("VArgumentsHint"));
    hint_->setPalette(QToolTip::palette());
    hint_->setFont(QToolTip::font());
    hint_->setMargin(3);
    hint_->setFrameStyle(QFrame::Box | QFrame::Plain);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int at, int column) {
      // The hint lives while the caret stays on its line and right of the parenthesis. With the
      // parenthesis at column 9, column 10 keeps it and column 9 hides it.
      if (GetArgumentsHint() && (at != hintAt_.y() || column <= hintAt_.x())) HideArgumentsHint();
    });
  }
  hintAt_ = QPoint(caret.x() - 1, caret.y());
  hint_->setText(ToQString(call));
  hint_->adjustSize();
  const QRect cell = GetCaretRect();
  hint_->move(viewport()->mapToGlobal(QPoint(cell.left(), cell.bottom() + 2)));
  hint_->show();
}

void VTulanEditCtrlEx::HideArgumentsHint() {
  if (hint_) hint_->hide();
}

// Finds the word for help at the caret. In "Foo(x)" with the caret at 3, the character there is a
// separator and both neighbours qualify; the left one is tried first, so the result is "Foo".
VString VTulanEditCtrlEx::GetHelpWord() const {
  if (!source_) return VString();
  const int style = source_->GetStyle();
  if (style < VCodeSourceIfc::csExpression || style > VCodeSourceIfc::csInline) return VString();
  const VString line = ToVString(GetLineText(GetCaretPos().y()));
  const int length = line.Length();
  if (length == 0) return VString();
  // At the end of a line the caret lies past the last character, so it is pulled back onto it.
  int b = std::min(GetCaretPos().x(), length - 1);
  if (IsSeparator(line[b])) {
    int found = -1;
    for (int d = 1; d < length && found < 0; ++d) {
      if (b - d >= 0 && !IsSeparator(line[b - d])) found = b - d;
      else if (b + d < length && !IsSeparator(line[b + d])) found = b + d;
    }
    if (found < 0) return VString();
    b = found;
  }
  // The word grows in both directions through characters of one class, so "a<=b" yields "a", "<="
  // or "b". A character of neither class, such as a quote, stands alone.
  const auto in = IsOperator(line[b]) ? IsOperator : IsWordChar;
  int first = b, last = b;
  if (in(line[b])) {
    while (first > 0 && in(line[first - 1])) --first;
    while (last + 1 < length && in(line[last + 1])) ++last;
  }
  const VString word = line.Middle(first, last - first + 1);
  // A plain number is no help topic, and in inline code only words that begin with a dollar sign
  // are.
  bool digits = true;
  for (int i = 0; i < word.Length(); ++i) digits = digits && word[i] >= u'0' && word[i] <= u'9';
  if (digits) return VString();
  if (style == VCodeSourceIfc::csInline && word[0] != u'$') return VString();
  return word;
}

bool VTulanEditCtrlEx::event(QEvent* event) {
  // Losing the focus or pressing Escape hides the hint, but the event is not consumed and keeps
  // its usual effect in the base class.
  if (event->type() == QEvent::FocusOut ||
      (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape))
    HideArgumentsHint();
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    const VString word = GetHelpWord();
    if (word.Length() > 0) static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(word);
  }
  return VTulanEditCtrl::event(event);
}
