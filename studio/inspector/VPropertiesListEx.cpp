// The property grid over its attribute shell.
#include <exception>

#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "inspector/VPropertiesList.h"
#include "inspector/VShortInfo.h"
#include "model/VPath.h"
#include "shells/VAttrShell.h"
#include "shells/VAttrsEnumIfc.h"

namespace {
// Both a command that reports 0 and one that throws VException leave done at 0, so both end in
// shell->Update(). Other exception types pass through to the caller.
void Execute(VAttrShell* shell, VCmd* cmd) {
  int done = 0;
  try {
    done = shell->Cmd(cmd);
  } catch (const VException& e) {
    // The engine logs what a command could not do; an unhandled one ends here.
    if (VLogSink::TheLog) VLogSink::TheLog->Add(new VLogFatalError(e), 0);
  }
  // A refused value leaves the rows as they are: they show the stored one again.
  if (!done) shell->Update();
}
}  // namespace

// The grid listens to its own shell from here on: model changes come back through OnEvent. info is
// kept as a plain pointer, not owned, and may be null, which ShowDescription checks.
VPropertiesListEx::VPropertiesListEx(VShortInfo* info, QWidget* parent)
    : VPropertiesList(parent), shell_(std::make_unique<VAttrShell>()), info_(info) {
  setObjectName(QStringLiteral("VPropertiesListEx"));
  shell_->Attach(this);
}

VPropertiesListEx::~VPropertiesListEx() {
  // Detach needs the live shell, so it comes before the reset. Both run in the destructor body,
  // while the base grid and its panel still exist.
  shell_->Detach(this);
  shell_.reset();
}

// One set of hooks serves every grid. Both functions start empty until the program assigns them
// through this reference, so callers test them before use.
VPropertiesListEx::VAssistantHooks& VPropertiesListEx::GetAssistantHooks() {
  static VAssistantHooks hooks;
  return hooks;
}

std::vector<VPropertyRow> VPropertiesListEx::MakeRows(const VAttrShellList& list, VShell* shell) {
  const auto& lookup = GetAssistantHooks().lookup;
  std::vector<VPropertyRow> rows;
  for (int i = 0; i < list.GetCount(); ++i) {
    const VAttrItem* item = list.At(i);
    VPropertyRow row;
    row.name = item->name;
    row.label = item->label;
    // The edit holds a single line, so line feeds become pilcrows here; ChangeValue turns them
    // back before the value reaches the shell.
    row.value = item->value.ConvertNL2Para();
    row.type = item->type;
    row.indent = item->indent;
    // An expandable item gets exactly one of the two flags; any other item gets neither.
    if (item->expandable) row.flags |= item->expanded ? VPropertyRow::Expanded : VPropertyRow::Collapsed;
    if (item->modified) row.flags |= VPropertyRow::OwnValue;
    if (item->readOnly) row.flags |= VPropertyRow::ReadOnly;
    if (item->error) row.flags |= VPropertyRow::Error;
    // The mask lets the lookup set only the assistant bits: an answer of 0x108 adds ListAssistant
    // (0x8) but not ReadOnly (0x100).
    if (lookup) row.flags |= lookup(row.type, shell) & (VPropertyRow::DialogAssistant | VPropertyRow::ListAssistant);
    rows.push_back(row);
  }
  return rows;
}

void VPropertiesListEx::ChangeValue(const VPropertyRow& row) {
  Execute(shell_.get(), new VAttrsEnumIfc::VChangeValue(VAttrName(row.name), row.value.ConvertPara2NL()));
}

void VPropertiesListEx::RestoreDefaultValue(const VPropertyRow& row) {
  Execute(shell_.get(), new VAttrsEnumIfc::VRestoreValue(VAttrName(row.name)));
}

// Only the shell is told; the flags of the displayed row stay as they are until ReplaceRows brings
// new ones.
void VPropertiesListEx::ExpandAttribute(const VPropertyRow& row) { shell_->Expand(VAttrName(row.name), 1); }

void VPropertiesListEx::CollapseAttribute(const VPropertyRow& row) { shell_->Expand(VAttrName(row.name), 0); }

void VPropertiesListEx::OpenDialogAssistant(const VPropertyRow& row, VPropertyEdit* edit) {
  // Calling an empty std::function would throw, so without an opener the request does nothing.
  if (!GetAssistantHooks().open) return;
  VWaitCursor wait;
  GetAssistantHooks().open(VPropertyRow::DialogAssistant, edit, row.type, shell_->GetPath(), shell_.get());
}

void VPropertiesListEx::OpenListAssistant(const VPropertyRow& row, VPropertyEdit* edit) {
  if (!GetAssistantHooks().open) return;
  VWaitCursor wait;
  GetAssistantHooks().open(VPropertyRow::ListAssistant, edit, row.type, shell_->GetPath(), shell_.get());
}

void VPropertiesListEx::EditInEditor(const VPropertyRow&) {
  if (VApplication* app = VApplication::Instance())
    if (VMainFrame* frame = app->GetMainFrame()) frame->LinkEditorToInspector(true, true);
}

bool VPropertiesListEx::OnCommand(int id) {
  if (id != OpenSelectedTextId) return VPropertiesList::OnCommand(id);
  const QString text = GetPanel()->GetEdit()->selectedText();
  // An empty selection still counts as handled, so the command does not go on to the base grid.
  if (text.isEmpty()) return true;
  if (VApplication* app = VApplication::Instance())
    if (VMainFrame* frame = app->GetMainFrame()) frame->OpenOrigin(ToVString(text));
  return true;
}

bool VPropertiesListEx::OnUpdateCommand(VCmdUI& ui) {
  if (ui.GetId() != OpenSelectedTextId) return VPropertiesList::OnUpdateCommand(ui);
  ui.Enable(GetPanel()->GetEdit()->hasSelectedText());
  return true;
}

void VPropertiesListEx::ShowDescription(const VPropertyRow& row) {
  // The description text changes only while the value edit has the focus, but the shell learns of
  // the selection in either case.
  if (info_ && GetPanel()->GetEdit()->hasFocus()) info_->SetText(row.label, shell_->GetComment(VAttrName(row.name)));
  shell_->SelectAttr(VAttrName(row.name));
}

// Rows are replaced, the cursor placed or the selection moved depending on the event's dynamic
// type, and every event then goes on to the base handler. The leading :: is needed because
// VDropTarget::VHandler is also a base.
int VPropertiesListEx::OnEvent(VEvent* event) {
  if (auto* e = dynamic_cast<VAttrShell::VOnReloadAttrs*>(event)) {
    ReplaceRows(MakeRows(e->list, shell_.get()));
  } else if (auto* e = dynamic_cast<VAttrShell::VOnMarkAttr*>(event)) {
    const int index = FindRow(e->name);
    if (index >= 0) {
      // Selecting first brings the value cell to this row, so the cursor and focus below land in
      // the right edit.
      SetCurSel(index);
      // The cursor counts lines of the value with its line breaks.
      const QStringList lines = ToQString(GetRow(index)->value.ConvertPara2NL()).split(QLatin1Char('\n'));
      int position = 0;
      for (int line = 0; line < std::min<int>(e->cursor.GetLine(), lines.size()); ++line) position += lines[line].size() + 1;
      GetPanel()->GetEdit()->setCursorPosition(position + std::max(0, e->cursor.GetColumn()));
      GetPanel()->GetEdit()->setFocus();
    }
  } else if (auto* e = dynamic_cast<VAttrShell::VOnSelectAttr*>(event)) {
    const int index = FindRow(e->name);
    // Skipping the row that is already current keeps a selection reported by ShowDescription from
    // being made again if the shell echoes it.
    if (index >= 0 && index != GetCurSel()) SetCurSel(index);
  }
  return ::VHandler::OnEvent(event);
}

bool VPropertiesListEx::event(QEvent* event) {
  if (event->type() != static_cast<QEvent::Type>(HelpKeywordsEvent)) return VPropertiesList::event(event);
  if (VHelpKeywords* keywords = static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()) {
    VString first, second, third, fourth, fifth, sixth;
    shell_->GetHelpContext(first, second, third, fourth, fifth, sixth);
    const bool withSecond = second.Length() > 0;
    // The order of adding depends on the second keyword: with it, sixth, first, second, fourth,
    // third, fifth; without it, sixth, first, the empty second, third, fifth, fourth.
    for (const VString* keyword : {&sixth, &first, &second, withSecond ? &fourth : &third, withSecond ? &third : &fifth,
                                   withSecond ? &fifth : &fourth})
      keywords->Add(*keyword);
  }
  return true;
}
