/*
 * Runs the gallery window, with a templates pane and a project browser behind two tabs. Each pane
 * is a handler attached to a shell: it passes user actions to the shell and changes its rows when
 * the shell sends an event back. The browser shell is made once and told which storage to browse,
 * while the templates shell is replaced with each storage. Typing in the search box restarts a
 * delay, after which Trigger hands the text to the browser shell as a filter. An event filter on
 * the children routes keys between search box and browser.
 */
#include "gallery/VGallery.h"

#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSearchEdit.h"
#include "controls/VTabCtrl.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "model/VTemplateFile.h"
#include "panels/VToons.h"
#include "shells/VBrowserShell.h"
#include "shells/VTemplatesShell.h"

namespace {

using VTS = VTemplatesShell;

// Turns CR LF into plain LF, so "a\r\nb" becomes "a\nb"; used on descriptions before they go to
// the shell.
VString RemoveCR(const VString& text) {
  std::u16string out;
  for (char16_t unit : text.View())
    if (unit != u'\r') out += unit;
  return VString(out.data(), out.data() + out.size());
}

// Accepts exactly one character: an ASCII letter or digit, or one of * : and ?. Keys without text,
// such as the arrows, fail the size test.
bool IsSearchKey(const QString& text) {
  if (text.size() != 1) return false;
  const char16_t c = text.at(0).unicode();
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'*' ||
         c == u':' || c == u'?';
}

}  // namespace

// --- Templates pane -----------------------------------------------------------

VTemplatesBarEx::VTemplatesBarEx(QWidget* parent) : VTemplatesBar(parent) {}

VTemplatesBarEx::~VTemplatesBarEx() {
  // Detached while the object is still whole, so the shell is not left with a pointer to a
  // destroyed pane. After an earlier OnDetach shell_ is null and there is nothing to do.
  if (shell_) shell_->Detach(this);
}

void VTemplatesBarEx::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  // An owner of another type gives null here, and the pane then behaves as if it had no shell.
  shell_ = dynamic_cast<VTemplatesShell*>(owner);
}

void VTemplatesBarEx::OnDetach(::VHandler* owner) {
  // Only the shell in use clears the pointer; detaching from another owner leaves it alone.
  if (owner == shell_) shell_ = nullptr;
  ::VHandler::OnDetach(owner);
}

// Takes over cmd: it is deleted here when there is no shell and handed to the shell otherwise.
// Callers pass a new command and must not touch it afterwards.
int VTemplatesBarEx::Execute(VCmd* cmd) {
  if (!shell_) {
    delete cmd;
    return 0;
  }
  return shell_->Cmd(cmd);
}

int VTemplatesBarEx::GetTemplate(const VString& folder, const VString& name, VOleCourier* courier) {
  return shell_ && courier ? shell_->GetTemplate(folder, name, courier) : 0;
}

int VTemplatesBarEx::PasteTemplate(const VString& folder, VOleCourier* courier) {
  return OnPasteMessage(folder, courier);
}

int VTemplatesBarEx::OnPasteMessage(const VString& folder, VOleCourier* courier) {
  // Tested before the command is made, so that it is not built around a null courier.
  if (!courier || !shell_) return 0;
  return Execute(new VTS::VAddTemplate(folder, courier));
}

void VTemplatesBarEx::DeleteTemplateCmd(const VString& folder, const VString& name) {
  Execute(new VTS::VDeleteTemplate(folder, name));
}

void VTemplatesBarEx::RenameTemplateCmd(const VString& folder, const VString& name, const VTemplateItem& item) {
  Execute(new VTS::VRenameTemplate(folder, name, item.name, RemoveCR(item.description)));
}

int VTemplatesBarEx::AddFolderCmd() { return Execute(new VTS::VAddFolder()); }

void VTemplatesBarEx::DeleteFolderCmd(const VString& folder) { Execute(new VTS::VDeleteFolder(folder)); }

void VTemplatesBarEx::RenameFolderCmd(const VString& folder, const VString& newName) {
  Execute(new VTS::VRenameFolder(folder, newName));
}

// Finds the picture for a template from its type, which is a kind with an optional path after the
// first blank. A type starting with "note " is not split and serves as the kind in full.
VToon* VTemplatesBarEx::FindTemplateToon(const VString& folder, const VString& name, const VString& type) {
  VString kind = type, path;
  if (!type.StartsWith(VString(u"note "))) {
    const int blank = type.Find(u' ');
    if (blank >= 0) {
      kind = type.Left(blank);
      path = type.Middle(blank + 1, type.Length() - blank - 1);
    }
  }
  const VString shown = ShownName(name);
  const VString key = ShownName(folder) + u"." + shown;
  VToons& toons = VToons::Get();
  // A picture registered for the template in its folder wins over one for the bare name. For
  // folder A and template b, with both names shown unchanged, "A.b" is tried first and then "b".
  return toons.FindToon(kind, path, toons.FindIconToon(kind, key) ? key : shown);
}

VTemplateItem VTemplatesBarEx::MakeItem(const VString& folder, const VString& name) const {
  VTemplateItem item;
  item.name = name;
  // Without a shell there is no path to look up, so the item carries its name alone.
  if (!shell_) return item;
  VFile path = shell_->GetTemplatePath(VTS::Installation, folder, name);
  // The installation's template comes first. If it is missing or is a directory, the user's path
  // is taken, without a check that a file exists there.
  if (!path.Exists() || path.IsDirectory()) path = shell_->GetTemplatePath(VTS::User, folder, name);
  VTemplateFile file(path);
  const VString type = file.GetTemplateType();
  item.description = file.GetTemplateDescr().Convert2LFNL();
  item.icon = FindTemplateToon(folder, name, type);
  // Existence is tested first, as the user's path may name no file.
  if (path.Exists() && path.IsReadOnly()) item.flags |= VTemplateItem::ReadOnly;
  return item;
}

int VTemplatesBarEx::OnEvent(VEvent* event) {
  // The base handler sees each event first and its answer is what gets returned, whether or not
  // the list changes below. A renamed template gets a newly made item, because its path and its
  // picture both depend on the name.
  const int taken = ::VHandler::OnEvent(event);
  if (auto* e = dynamic_cast<VTS::VOnAddFolder*>(event))
    AddFolder(e->GetFolder());
  else if (auto* e = dynamic_cast<VTS::VOnDeleteFolder*>(event))
    DeleteFolder(e->GetFolder());
  else if (auto* e = dynamic_cast<VTS::VOnRenameFolder*>(event))
    RenameFolder(e->GetOldName(), e->GetNewName());
  else if (auto* e = dynamic_cast<VTS::VOnAddTemplate*>(event))
    AddTemplate(e->GetFolder(), MakeItem(e->GetFolder(), e->GetName()));
  else if (auto* e = dynamic_cast<VTS::VOnDeleteTemplate*>(event))
    DeleteTemplate(e->GetFolder(), e->GetName());
  else if (auto* e = dynamic_cast<VTS::VOnRenameTemplate*>(event))
    RenameTemplate(e->GetFolder(), e->GetOldName(), MakeItem(e->GetFolder(), e->GetNewName()));
  return taken;
}

bool VTemplatesBarEx::OnCommand(int id) {
  // The base bar gets the first chance; only what it leaves is handled here. Undo and redo count
  // as handled even without a shell.
  if (VTemplatesBar::OnCommand(id)) return true;
  switch (id) {
    case CmdUndo:
      if (shell_) shell_->Undo();
      return true;
    case CmdRedo:
      if (shell_) shell_->Redo();
      return true;
    case CmdNewFolder:
      AddFolderCmd();
      return true;
    default:
      return false;
  }
}

bool VTemplatesBarEx::OnUpdateCommand(VCmdUI& ui) {
  if (VTemplatesBar::OnUpdateCommand(ui)) return true;
  switch (ui.GetId()) {
    case CmdUndo:
      ui.Enable(shell_ && shell_->CanUndo());
      return true;
    case CmdRedo:
      ui.Enable(shell_ && shell_->CanRedo());
      return true;
    case CmdNewFolder:
      // A new folder needs only a shell, while undo and redo also depend on what the shell has to
      // offer.
      ui.Enable(shell_ != nullptr);
      return true;
    default:
      return false;
  }
}

// --- Browser pane -------------------------------------------------------------

VBrowserCtrlEx::VBrowserCtrlEx(QWidget* parent) : VBrowserCtrl(parent) {}

VBrowserCtrlEx::~VBrowserCtrlEx() {
  if (shell_) shell_->Detach(this);
}

void VBrowserCtrlEx::OnAttach(::VHandler* owner) {
  ::VHandler::OnAttach(owner);
  shell_ = dynamic_cast<VBrowserShell*>(owner);
  // Comes after shell_ is set, so that the rows are those of the new shell.
  Reload();
}

void VBrowserCtrlEx::OnDetach(::VHandler* owner) {
  if (owner == shell_) shell_ = nullptr;
  ::VHandler::OnDetach(owner);
  // With shell_ already cleared, this empties the list. A detach from some other owner merely
  // reloads the same rows.
  Reload();
}

void VBrowserCtrlEx::Reload() {
  // The rows are rebuilt; the selection stays on its index.
  const int selected = GetSelectedItem();
  SetItemCount(shell_ ? shell_->GetCount() : 0);
  // Clamped to the last row: with row 7 selected and 5 rows left, row 4 is selected. An empty list
  // gives -1, no selection.
  if (selected >= 0) SetCurSel(std::min(selected, GetItemCount() - 1));
  // The count may be unchanged while the contents differ, so the view is painted again in any
  // case.
  viewport()->repaint();
}

int VBrowserCtrlEx::OnEvent(VEvent* event) {
  const int taken = ::VHandler::OnEvent(event);
  if (dynamic_cast<VBrowserShell::VOnRefresh*>(event)) Reload();
  return taken;
}

// A row can be inspected when it has a path; no shell or no item at the index gives 0.
int VBrowserCtrlEx::CanInspect(int index) {
  VBrowserItem* row = shell_ ? shell_->GetItem(index) : nullptr;
  return row && row->path.Length() ? 1 : 0;
}

void VBrowserCtrlEx::Inspect(int index) {
  if (!CanInspect(index)) return;
  // Held as a local copy, so the path stays valid if the callback leads to the rows being rebuilt.
  const VString path = shell_->GetItem(index)->path;
  if (inspect_) inspect_(path);
}

int VBrowserCtrlEx::CanCopy(int index) { return shell_ ? shell_->CanCopy(index) : 0; }
int VBrowserCtrlEx::CanDerive(int index) { return shell_ ? shell_->CanDerive(index) : 0; }
int VBrowserCtrlEx::CanDeriveVariant(int index) { return shell_ ? shell_->CanDeriveVariant(index) : 0; }
int VBrowserCtrlEx::Copy(int index, VOleCourier* courier) { return shell_ ? shell_->Copy(index, courier) : 0; }
int VBrowserCtrlEx::Toggle(int index) { return shell_ ? shell_->Toggle(index) : 0; }

// The last letter of the tree string is the tile next to the name, which shows the toggle. Rows
// without derived entries give 0, and so does an index without an item.
char16_t VBrowserCtrlEx::ToggleLetter(int index) const {
  VBrowserItem* row = shell_ ? shell_->GetItem(index) : nullptr;
  return row && row->derived ? row->tree.GetLastChar() : 0;
}

int VBrowserCtrlEx::IsCollapsed(int index) {
  const char16_t letter = ToggleLetter(index);
  // These letters stand for a closed toggle and those in IsExpanded for an open one. The sets
  // share no letter, so a row is not both: a tree "ad" with derived entries is collapsed, "ac" is
  // expanded.
  return letter && VString(u"dgjnqt").Find(letter) >= 0 ? 1 : 0;
}

int VBrowserCtrlEx::IsExpanded(int index) {
  const char16_t letter = ToggleLetter(index);
  return letter && VString(u"cfimps").Find(letter) >= 0 ? 1 : 0;
}

int VBrowserCtrlEx::GetItemInfo(int index, VString* name, VString* icon, VString* bracket, VString* tree, int* marker,
                                int* plain, int* dim, int* italic) {
  // The item's fields map onto the row's drawing hints: fits makes it plain, unfit dims it and
  // framework sets it in italics.
  VBrowserItem* row = shell_ ? shell_->GetItem(index) : nullptr;
  if (!row) return 0;
  if (name) *name = row->label;
  if (icon) *icon = row->type;
  if (bracket) *bracket = row->variant;
  if (tree) *tree = row->tree;
  if (marker) *marker = row->hasVariants;
  if (plain) *plain = row->fits;
  if (dim) *dim = row->unfit;
  if (italic) *italic = row->framework;
  return 1;
}

// --- Window -------------------------------------------------------------------

VGallery::VGallery(VLogSink* log, QWidget* parent)
    : VDockable(QStringLiteral("VGallery"), QStringLiteral("Gallery"), ControlId, parent), log_(log),
      installation_(VTemplateFolder::GetMainPath(VTS::Installation)) {
  panel_ = new QWidget();
  panel_->setObjectName(QStringLiteral("VGalleryPanel"));
  tabs_ = new VTabCtrl();
  tabs_->Create(QRect(0, 0, 100, 24), panel_, true, TabsId);
  tabs_->AddTab(QStringLiteral("Templates"));
  tabs_->AddTab(QStringLiteral("Browser"));
  templates_ = new VTemplatesBarEx(panel_);
  search_ = new VSearchEdit(QStringLiteral("Search ..."));
  search_->Create(QRect(0, 0, 100, 20), panel_, SearchId, true);
  browser_ = new VBrowserCtrlEx(panel_);
  browserShell_ = std::make_unique<VBrowserShell>();
  // Attached before there is a storage, so the browser has a shell from the start and SetStorage
  // need only call Browse.
  browserShell_->Attach(browser_);
  connect(tabs_, &VTabCtrl::currentChanged, this, &VGallery::ShowTab);
  // Each edit drops the running delay and starts a new one, so the filter is not applied for every
  // letter of a fast typist.
  connect(search_, &VSearchEdit::EditChanged, this, [this](int, QLineEdit*) {
    Reset();
    Start(SearchDelay, 0);
  });
  // The filters bring in the keys of browser and search box, and the panel's resize and paint
  // events.
  browser_->installEventFilter(this);
  search_->GetEdit()->installEventFilter(this);
  panel_->installEventFilter(this);
  SetContent(panel_);
  // Has to follow the creation of the panes, as ShowTab and the Layout it calls use all of them.
  ShowTab(0);
  resize(VDpi::ScaleX(this, 300), VDpi::ScaleY(this, 700));
}

VGallery::~VGallery() {
  // The child widgets are destroyed by the base classes, after this object's own members are gone.
  // Delay, signals and event filters are cut first so that none of them calls back into it.
  Reset();
  disconnect(search_, nullptr, this, nullptr);
  disconnect(tabs_, nullptr, this, nullptr);
  browser_->removeEventFilter(this);
  search_->GetEdit()->removeEventFilter(this);
  panel_->removeEventFilter(this);
  // The pane is detached before its shell is destroyed, so that it does not keep a pointer to it.
  if (templatesShell_) templatesShell_->Detach(templates_);
  templatesShell_.reset();
  browserShell_.reset();
}

void VGallery::SetInspect(std::function<void(const VString& path)> inspect) { browser_->SetInspect(std::move(inspect)); }

// Switches both panes to another storage; null leaves the browser without one, clears the search
// and leaves the templates pane empty and without a shell.
void VGallery::SetStorage(VStorage* storage) {
  browserShell_->Browse(storage);
  if (!storage) search_->Clear();
  // Detached first, so the pane has no shell while its folders are removed and the old shell is
  // destroyed.
  if (templatesShell_) templatesShell_->Detach(templates_);
  templates_->VTemplatesBar::RemoveAll();
  templatesShell_.reset();
  if (tabs_->GetCurSel() == 1) ShowTemplates();
  if (!storage) return;
  templatesShell_ = std::make_unique<VTemplatesShell>(log_, installation_);
  // The folders added while attaching paint once.
  const bool visible = templates_->isVisible();
  if (visible) templates_->hide();
  templatesShell_->Attach(templates_);
  if (visible) templates_->show();
  // Comes after Attach, which is what adds the folders.
  templates_->OpenFolder(0);
}

void VGallery::ShowTab(int tab) {
  if (tab < 0 || tab > 1) return;
  // The tab control's currentChanged signal leads back here; the nested call finds the tab already
  // current and does not set it again.
  if (tabs_->GetCurSel() != tab) tabs_->SetCurSel(tab);
  const bool browser = tab == 1;
  templates_->setVisible(!browser);
  templates_->setEnabled(!browser);
  search_->setVisible(browser);
  search_->setEnabled(browser);
  browser_->setVisible(browser);
  browser_->setEnabled(browser);
  current_ = browser ? static_cast<QWidget*>(browser_) : templates_;
  SetFocusChild(current_);
  // A hidden window does not take the focus; the focus child set above still records which pane is
  // meant to have it.
  if (isVisible()) current_->setFocus();
  Layout();
}

void VGallery::Trigger() {
  // Ends the delay first, so that one pause in typing filters once.
  Reset();
  browserShell_->SetFilter(ToVString(search_->GetText()));
}

bool VGallery::OnUpdateCommand(VCmdUI& ui) {
  // Only the count pane is answered here: with the browser's total, with the open template list's
  // own text, or with an empty text when no list is open.
  if (ui.GetId() != CountPaneId) return false;
  if (current_ == browser_) {
    ui.SetText(browser_->GetTotalText());
    ui.Enable(true);
    return true;
  }
  if (VTemplatesList* list = templates_->GetOpenList()) return list->OnUpdateCommand(ui);
  ui.SetText(QString());
  ui.Enable(true);
  return true;
}

void VGallery::resizeEvent(QResizeEvent* event) {
  VDockable::resizeEvent(event);
  Layout();
}

void VGallery::Layout() {
  const QRect inside = panel_->rect();
  const bool floating = isFloating();
  const int stripTop = inside.top() + (floating ? 3 : 0);
  // At scale 1 the strip is 29 + 2 = 31 high, so a docked pane starts 31 + 4 = 35 below the
  // panel's top, and a floating one 3 lower.
  const int stripHeight = VDpi::ScaleY(this, 3 + 40 + 3 - 17) + 2;
  tabs_->setGeometry(inside.left(), stripTop, inside.width(), stripHeight);
  QRect pane(QPoint(inside.left(), stripTop + stripHeight + 4), inside.bottomRight());
  if (floating) pane.adjust(0, 0, 1, -2);
  templates_->setGeometry(pane);
  const int inset = floating ? 4 : 0;
  const int searchHeight = search_->GetPreferredHeight();
  search_->setGeometry(pane.left() + inset, pane.top(), pane.width() - 2 * inset, searchHeight);
  QRect list(QPoint(pane.left(), pane.top() + searchHeight + 4), pane.bottomRight());
  // Leaves a pixel on each side of a docked browser for the line that PaintBrowserFrame draws.
  list.adjust(1, 1, -1, floating ? 0 : -1);
  browser_->setGeometry(list);
}

bool VGallery::OnKey(QObject* watched, QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers();
  // Ctrl+Tab swaps the two tabs: (0 + 1) % 2 = 1 and (1 + 1) % 2 = 0. Only the press counts, or
  // the release would swap them back.
  if (key->type() == QEvent::KeyPress && (mods & Qt::ControlModifier) && key->key() == Qt::Key_Tab) {
    ShowTab((tabs_->GetCurSel() + 1) % 2);
    return true;
  }
  if (watched == search_->GetEdit() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) &&
      (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
       key->key() == Qt::Key_Enter)) {
    // These keys, press and release alike, go to the browser while the focus stays in the search
    // box, so one can walk the results while typing. The copy passes this filter again as the
    // browser's key, where none of the tests match, so it reaches the list.
    QKeyEvent copy(key->type(), key->key(), mods, key->text());
    QApplication::sendEvent(browser_, &copy);
    return true;
  }
  if (watched == browser_ && key->type() == QEvent::KeyPress) {
    if (key->key() == Qt::Key_Escape) {
      search_->Clear();
      return true;
    }
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && IsSearchKey(key->text())) {
      // Typing in the browser starts a search. The key was sent to the browser, so its character
      // has to be inserted by hand after the focus has moved.
      search_->GetEdit()->setFocus(Qt::OtherFocusReason);
      search_->GetEdit()->insert(key->text());
      return true;
    }
  }
  return false;
}

void VGallery::PaintBrowserFrame() {
  if (isFloating() || !browser_->isVisible()) return;
  QPainter painter(panel_);
  painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), -10)));
  // A one-pixel outline reaches one pixel past the rectangle at the right and bottom, so only left
  // and top are moved. For a browser covering columns 1 to 98 the lines fall on 0 and 99.
  painter.drawRect(browser_->geometry().adjusted(-1, -1, 0, 0));
}

bool VGallery::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == panel_) Layout();
  // Painting on the panel is allowed only while its paint event is being delivered, which is why
  // the frame is drawn from the filter. The event then goes on to the panel.
  if (event->type() == QEvent::Paint && watched == panel_) PaintBrowserFrame();
  // A key that OnKey has used stops here and does not reach the widget it was sent to.
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      OnKey(watched, static_cast<QKeyEvent*>(event)))
    return true;
  return VDockable::eventFilter(watched, event);
}

bool VGallery::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    // The keyword follows the current tab, and the event ends here instead of going on to the base
    // class.
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(
        VString(tabs_->GetCurSel() == 1 ? u"Gallery Browser Window" : u"Gallery Templates Window"));
    return true;
  }
  return VDockable::event(event);
}
