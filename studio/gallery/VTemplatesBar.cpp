/*
 * Shows template folders as a stack of buttons, with the list of the one open folder between them.
 * Each entry of folders_ pairs a button with a list, and open_ is the index of the open pair, or
 * -1. User actions in a list or on the bar do not touch the rows directly: they go to GetTemplate,
 * PasteTemplate and the Cmd methods, which a derived class overrides. The rows change through
 * AddFolder, DeleteTemplate and their siblings. The bar also holds plain pointers to the hot and
 * the drop target button, which must be cleared before a button is deleted.
 */
#include "gallery/VTemplatesBar.h"

#include <chrono>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "controls/core/PictureCell.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"
#include "gallery/VCourierDrag.h"
#include "gallery/VRenameDialogs.h"
#include "panels/VToons.h"

namespace {

constexpr int TextFlags = Qt::TextSingleLine;
// Bits of the keys argument of the drag calls. DropEffect tests Ctrl first, so Ctrl with Shift
// still copies.
constexpr int KeyShift = 4, KeyCtrl = 8;

// A steady clock does not jump when the system time is changed, so the type-ahead timeout stays
// correct.
int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One clock serves all lists. SetClock replaces it, and a null argument brings SteadyNow back.
int64_t (*clockSource)() = SteadyNow;

// A list row with its own copy of the template's description. The list finds it again by
// dynamic_cast, so rows of another type are skipped.
class XTemplateRow : public VListBox::VListBoxItem {
public:
  XTemplateRow(const VTemplateItem& item, int height) : VListBoxItem(height), item(item) {}
  VTemplateItem item;
};

// Stops at the first carriage return or line feed: "Adds a button\r\nSee also" gives "Adds a
// button". Text that begins with a line break gives an empty string, and DrawItem then treats the
// row as having no description.
VString FirstLine(const VString& text) {
  int end = 0;
  while (end < text.Length() && text[end] != u'\r' && text[end] != u'\n') ++end;
  return text.Left(end);
}

char16_t Upper(char16_t ch) { return VString(&ch, &ch + 1).UpperCase()[0]; }

// Compares without regard to case. The length is tested first because an empty name has no first
// character.
bool StartsWith(const VString& name, char16_t ch) { return name.Length() > 0 && name.UpperCase()[0] == Upper(ch); }

struct XFolderTip {
  const char16_t* name;
  const char16_t* tip;
};

// Keyed by the exact shown name, so renaming a folder can make its tip appear or vanish. The line
// feeds in the texts become line breaks in TipHtml.
const XFolderTip folderTips[] = {
    {u"Tulan",
     u"This folder contains templates for all fundamental project members of the programming language Tulan.\n\nYou "
     u"use these templates during construction of your project to e.g. add variables, methods, classes, units, etc.. "
     u"Please note the description provided with every template."},
    {u"Component Templates",
     u"This folder contains templates for typical GUI components and widgets. You use these templates to simply "
     u"include new components to your project. Once added, the component can be used to create instances of it "
     u"wherever it is appropriate in your GUI design.\n\nThe look and feel of the components are intentionally kept "
     u"very simple. You can modify and extend the components easily according to your very particular GUI design "
     u"requirements. See the description provided with every template.\n\nPlease consider the templates within this "
     u"folder as examples provided to help you to create your own individual GUI components. These templates can be "
     u"added to a 'unit' only."},
    {u"Resources",
     u"This folder contains templates for bitmap and font resources as well as for other data and configuration "
     u"objects needed by GUI applications.\n\nUsually you use these templates to add image files (PNG, JPG,...) and "
     u"fonts to one of your project 'unit'. Once added, these resources can be displayed by using appropriate Image "
     u"or Text views. (See the folder 'Views' below.).\n\nThis folder contains also templates for 'Widget Config' "
     u"objects. With these you can create within your project configuration objects to easily customize the "
     u"appearance of widgets provided in the folder 'Widgets'.\n\nPlease note: The 'bitmap' and 'font' resources can "
     u"be added to a 'unit' only."},
    {u"Views",
     u"This folder contains a set of templates for diverse view objects. You use these templates when you compose "
     u"the appearance of a GUI component.\n\nPlease note: These templates can be added to a 'class' (to a GUI "
     u"component) only."},
    {u"Widgets",
     u"This folder contains ready to use widget objects. You use these templates when you compose the appearance of "
     u"a GUI component. Every widget is preconfigured with default appearance.\n\nTo customize the widget (to change "
     u"its appearance) add to your project the corresponding 'Config' object from the folder 'Resources', adapt its "
     u"properties and connect the configuration object to the widget object.\n\nPlease note: These templates can be "
     u"added to a 'class' (to a GUI component) only."},
    {u"Effects",
     u"This folder contains a set of templates for timer and effect objects. You use these templates when you add "
     u"animations to a GUI component."},
    {u"Event Handlers",
     u"This folder contains a set of templates for touch screen, mouse and keyboard event handler objects. You use "
     u"these templates when you add keyboard and touch screen functionality to a GUI component.\n\nPlease note: These "
     u"templates can be added to a 'class' (to a GUI component) only."},
    {u"Device",
     u"This folder contains templates covering typical application cases when implementing the interface between "
     u"the GUI application and the device. Please note the description provided with every template."},
    {u"Charts",
     u"This folder contains a set of templates for diverse view objects intended to display diagrams. You use these "
     u"templates when you compose the appearance of a GUI component.\n\nPlease note: These templates can be added to "
     u"a 'class' (to a GUI component) only."},
};

// The text is escaped before the line feeds are replaced. In the other order the inserted break
// tags would be escaped too and show up as text.
QString TipHtml(const QString& text, int width) {
  // Rich text lets the tip wrap at the maximum width.
  return QStringLiteral("<div style='width:") + QString::number(width) + QStringLiteral("px'>") +
         text.toHtmlEscaped().replace(QStringLiteral("\n"), QStringLiteral("<br>")) + QStringLiteral("</div>");
}

}  // namespace

// Cuts everything up to and including the first dot: "01.Widgets" gives "Widgets", and "01.a.b"
// gives "a.b". A name without a dot is shown whole.
VString ShownName(const VString& name) {
  const int dot = name.Find(u'.');
  return dot < 0 ? name : name.Middle(dot + 1, name.Length() - dot - 1);
}

// The counterpart of ShownName, with the dot kept: "01.Widgets" gives "01.", and a name without a
// dot gives an empty prefix. Prefix and shown name joined always give the full name again, which
// the rename methods rely on.
VString NamePrefix(const VString& name) {
  const int dot = name.Find(u'.');
  return dot < 0 ? VString() : name.Left(dot + 1);
}

// An unknown folder gives an empty string, which SetLabel turns into no tooltip.
VString FolderTooltip(const VString& shownName) {
  for (const XFolderTip& tip : folderTips)
    if (shownName == VString(tip.name)) return VString(tip.tip);
  return VString();
}

// --- Folder button ------------------------------------------------------------

VBar::VBar(VTemplatesBar* bar, const QString& label) : QWidget(bar), bar_(bar) {
  setObjectName(QStringLiteral("VBar"));
  setAttribute(Qt::WA_Hover);
  SetLabel(label);
}

// Expects the shown name without its prefix, as the tip is looked up by it. The tooltip is set
// anew each time, so a rename cannot leave the old folder's tip behind.
void VBar::SetLabel(const QString& label) {
  label_ = label;
  const VString tip = FolderTooltip(ToVString(label));
  setToolTip(tip.Length() ? TipHtml(ToQString(tip), VDpi::ScaleX(this, 500)) : QString());
  update();
}

// The open state is not stored in the button but derived from the bar's index. A change of that
// index therefore has to repaint the buttons, as OpenFolder does.
bool VBar::IsOpen() const { return bar_->GetOpenFolder() >= 0 && bar_->GetButton(bar_->GetOpenFolder()) == this; }

// Sets or clears the given bits and leaves the others, so a button can be hot and a drop target at
// once. An unchanged state returns early and saves the repaint.
void VBar::SetState(int bits, bool on) {
  const int state = on ? state_ | bits : state_ & ~bits;
  if (state == state_) return;
  state_ = state;
  update();
}

VColorRef VBar::GetTextColor() const {
  const VColorRef text = GetSysColor(this, ColorButtonText);
  return IsOpen() ? text : ShadeColor(text, 64);
}

const QFont& VBar::GetTextFont() const { return IsOpen() ? bar_->GetBoldFont() : bar_->GetNormalFont(); }

QSize VBar::sizeHint() const { return QSize(100, bar_->ButtonHeight()); }

// Open, pressed and drop target share the darkest background and win over hot. The outer pixel
// keeps its own shade and so separates neighbouring buttons.
void VBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const bool open = IsOpen();
  VColorRef background = face;
  if (open || pressed_ || (state_ & StateDropTarget))
    background = ShadeColor(face, -20);
  else if (state_ & StateHot)
    background = ShadeColor(face, -10);
  const QRect client = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(rect(), ToQColor(ShadeColor(face, -10)));
  painter.fillRect(client, ToQColor(background));
  const VBitmap& picture = bar_->GetButtonPicture();
  // The picture holds two cells of this size side by side: cell 1 for the open button, cell 0 for
  // a hot closed one. A picture narrower than 22 pixels cannot hold both and is not drawn.
  const int half = 11;
  int minLeft = client.left() + VDpi::ScaleX(this, 4);
  if ((open || (state_ & StateHot)) && picture.GetWidth() >= 2 * half) {
    const QPoint at(client.left() + VDpi::ScaleX(this, 4), client.top() + (client.height() - VDpi::ScaleY(this, half)) / 2);
    DrawPictureCell(painter, this, picture, open ? 1 : 0, 0, half, half, background, at);
  }
  // The least text offset grows from 4 to 11 / 2 + 4 = 9 units before scaling when the button is
  // open or pressed.
  if (open || pressed_) minLeft = client.left() + VDpi::ScaleX(this, half / 2 + 4);
  painter.setFont(GetTextFont());
  painter.setPen(ToQColor(GetTextColor()));
  const QRect box = client.adjusted(VDpi::ScaleX(this, 4), 0, -VDpi::ScaleX(this, 4), 0);
  const QFontMetrics metrics(GetTextFont());
  const QString text = metrics.elidedText(label_, Qt::ElideRight, box.width());
  // Centres the text, then holds it at minLeft. In a box 90 wide, a text of 60 starts 15 pixels
  // in; a text that fills the box would start at its edge and is pushed right to minLeft if that
  // lies further in.
  int left = box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2;
  left = std::max(left, minLeft);
  painter.setClipRect(box);
  painter.drawText(QRect(left, box.top(), box.right() - left + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter | TextFlags,
                   text);
}

// The focus goes to the bar, whose focusInEvent passes it on to the open list. The folder itself
// opens on release.
void VBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  bar_->setFocus(Qt::MouseFocusReason);
  pressed_ = true;
  update();
}

// Letting go outside the button cancels the click. The index is searched for each time because a
// button's place shifts when a folder before it is deleted.
void VBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  if (rect().contains(event->position().toPoint())) {
    for (int i = 0; i < bar_->GetFolderCount(); ++i)
      if (bar_->GetButton(i) == this) return bar_->OpenFolder(i);
  }
}

void VBar::enterEvent(QEnterEvent*) { bar_->SetHotButton(this); }

// Clears the mark only while it is still on this button, so a neighbour that has already become
// hot keeps it.
void VBar::leaveEvent(QEvent*) {
  if (bar_->GetHotButton() == this) bar_->SetHotButton(nullptr);
}

// --- Folder list --------------------------------------------------------------

VTemplatesList::VTemplatesList(VTemplatesBar* bar, const VString& folder)
    : VListBox(bar), bar_(bar), folder_(folder), nameFont_(CreateControlFont(FaceEmphasis)),
      descriptionFont_(CreateControlFont(FaceText)), drop_(this, 500, 100) {
  setObjectName(QStringLiteral("VTemplatesList"));
  nameFont_.setWeight(QFont::DemiBold);
  // CalcRowHeight measures the list's own font, so this must be the description font.
  setFont(descriptionFont_);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // The viewport covers the rows, so it is the widget that has to receive the drags.
  drop_.Register(viewport());
}

VTemplatesList::~VTemplatesList() { drop_.Revoke(); }

void VTemplatesList::SetClock(int64_t (*clock)()) { clockSource = clock ? clock : SteadyNow; }

// The new row gets the height that fits the present width; resizeEvent adjusts all rows later if
// the layout changes.
int VTemplatesList::AddTemplate(const VTemplateItem& item) {
  return AddItem(std::make_unique<XTemplateRow>(item, CalcRowHeight()), CalcRowHeight());
}

// Searches from the end, so the last of several equal names is found. The comparison uses the full
// name with its prefix. Returns -1 when there is none.
int VTemplatesList::FindTemplate(const VString& name) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetTemplate(i)->name == name) return i;
  return -1;
}

const VTemplateItem* VTemplatesList::GetTemplate(int index) const {
  auto* row = dynamic_cast<XTemplateRow*>(GetItem(index));
  return row ? &row->item : nullptr;
}

// Exchanges the content in place: position, height and selection of the row stay as they are.
void VTemplatesList::ReplaceTemplate(int index, const VTemplateItem& item) {
  if (auto* row = dynamic_cast<XTemplateRow*>(GetItem(index))) {
    row->item = item;
    RedrawItems(index, index);
  }
}

// Measured on the viewport, so a vertical scroll bar that takes up room can tip the list into the
// narrow layout.
bool VTemplatesList::IsNarrow() const { return viewport()->width() < VDpi::ScaleX(this, NarrowWidth); }

// Narrow rows stack the icon over two text lines: with h = 15 and no scaling, 37 + 30 = 67. Wide
// rows set the lines beside the icon and take the taller of both: max(40, 7 + 30) = 40 with h =
// 15, but 47 with h = 20. The paddings belong to the layout in DrawItem and must change with it.
int VTemplatesList::CalcRowHeight() const {
  const int h = QFontMetrics(font()).boundingRect(QStringLiteral("YyÄä")).height();
  if (IsNarrow()) return VDpi::ScaleY(this, 2 + 2 + 2 - 1 + 32) + 2 * h;
  return std::max(VDpi::ScaleY(this, 4 + 4 + 32), VDpi::ScaleY(this, 4 + 4 - 1) + 2 * h);
}

// All rows share one height, so the first row tells whether the new width calls for another.
// Without this test every resize would set the heights again.
void VTemplatesList::resizeEvent(QResizeEvent* event) {
  VListBox::resizeEvent(event);
  const int height = CalcRowHeight();
  if (GetCount() > 0 && GetItem(0)->height != height) SetItemHeight(-1, height);
}

void VTemplatesList::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), 4)));
}

// Places the icon and the text box for the narrow or the wide layout, then draws the name and the
// first line of the description into that same box. The selection is visible only while the list
// has the focus.
void VTemplatesList::DrawItem(QPainter& painter, const QRect& rect, int, VListBoxItem* item, bool selected) {
  const auto* row = dynamic_cast<XTemplateRow*>(item);
  if (!row) return;
  VColorRef background = ShadeColor(GetSysColor(this, ColorButtonFace), 4);
  if (selected && hasFocus()) background = ShadeColor(background, 16);
  painter.fillRect(rect, ToQColor(background));
  const int s4 = VDpi::ScaleX(this, 4), icon = VDpi::ScaleX(this, 32);
  const VString shown = ShownName(row->item.name);
  const VString first = FirstLine(row->item.description);
  QRect text;
  if (IsNarrow()) {
    if (row->item.icon) row->item.icon->DrawLarge(painter, rect.left() + (rect.width() - icon) / 2, rect.top() + VDpi::ScaleY(this, 2), background);
    text = QRect(rect.left() + 2, rect.top() + VDpi::ScaleY(this, 2 + 32 + 2), rect.width() - 4,
                 rect.height() - VDpi::ScaleY(this, 2 + 32 + 2 + 2));
  } else {
    if (row->item.icon) row->item.icon->DrawLarge(painter, rect.left() + s4, rect.top() + (rect.height() - icon) / 2, background);
    // Unscaled, the text starts 4 + 32 + 4 = 40 pixels in and ends 4 before the right edge, so a
    // row 240 wide leaves 196 for it.
    text = QRect(rect.left() + s4 + icon + s4, rect.top() + s4, rect.width() - (s4 + icon + s4) - s4, rect.height() - 2 * s4);
  }
  const int align = IsNarrow() ? Qt::AlignHCenter : Qt::AlignLeft;
  const QFontMetrics nameMetrics(nameFont_), descriptionMetrics(descriptionFont_);
  painter.setFont(nameFont_);
  painter.setPen(ToQColor(GetSysColor(this, ColorButtonText)));
  const QString name = nameMetrics.elidedText(ToQString(shown), Qt::ElideRight, text.width());
  // Without a description the name is centred vertically; otherwise it sits at the top and the
  // description at the bottom.
  if (first.Length() == 0) {
    painter.drawText(text, align | Qt::AlignVCenter | TextFlags, name);
    return;
  }
  painter.drawText(text, align | Qt::AlignTop | TextFlags, name);
  painter.setFont(descriptionFont_);
  painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 128)));
  painter.drawText(text, align | Qt::AlignBottom | TextFlags,
                   descriptionMetrics.elidedText(ToQString(first), Qt::ElideRight, text.width()));
}

// Returns a tip only when the row cannot show the whole description, that is when it has several
// lines or is too wide. In the wide layout the deducted 4 + 4 + 4 + 32 = 44 is the space DrawItem
// takes for icon and margins. An empty result means no tip.
QString VTemplatesList::GetRowTooltip(int index) const {
  const VTemplateItem* item = GetTemplate(index);
  if (!item || item->description.Length() == 0) return QString();
  const QString text = ToQString(item->description).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const int width = viewport()->width() - VDpi::ScaleX(this, IsNarrow() ? 4 + 4 : 4 + 4 + 4 + 32);
  if (!text.contains(u'\n') && QFontMetrics(descriptionFont_).horizontalAdvance(text) <= width) return QString();
  return text;
}

// An empty tip hides the one on screen, so the tip of one row does not linger over another.
// Returning true keeps the base class from handling the tooltip event as well.
bool VTemplatesList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = GetRowTooltip(ItemFromPoint(help->pos()));
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), TipHtml(tip, VDpi::ScaleX(this, 500)), viewport());
    return true;
  }
  return VListBox::viewportEvent(event);
}

// A right click selects the row under the pointer, so that the context menu's commands act on it.
// A right click below the rows leaves the selection alone.
void VTemplatesList::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    const int row = ItemFromPoint(event->position().toPoint());
    if (row >= 0) SetCurSel(row);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  VListBox::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && GetSelected()) {
    // The drag loop swallows the release.
    VListBox::mouseReleaseEvent(event);
    DragSelected();
  }
}

void VTemplatesList::contextMenuEvent(QContextMenuEvent* event) { bar_->ShowContextMenu(event->globalPos()); }

// Offers the selected template to a drag and, when the target reports a move, deletes it here. A
// move is thus a paste by the target followed by a delete by the source, and a target must not
// delete anything itself.
void VTemplatesList::DragSelected() {
  const VTemplateItem* item = GetSelected();
  if (!item) return;
  // Copies are taken because the drag runs its own loop, in which the row may change or disappear
  // before the names are used again.
  const VString folder = folder_, name = item->name;
  VOleCourier courier(bar_, this);
  if (!bar_->GetTemplate(folder, name, &courier)) return;
  // The bar may be destroyed while the drag runs; the guarded pointer then turns null and the
  // delete is left out.
  const QPointer<VTemplatesBar> bar(bar_);
  // Effect bits: 1 is copy, 2 is move. A read-only template allows 1 only, any other allows 3,
  // which is both.
  const int effect = VCourierDrag::Run(courier, item->flags & VTemplateItem::ReadOnly ? 1 : 3);
  // Only a target that took the template answers move.
  if ((effect & 2) && bar) bar->DeleteTemplateCmd(folder, name);
}

// The clipboard courier names no source list, unlike the one made in DragSelected, so a later
// paste is not tied to this bar.
void VTemplatesList::CopySelected() {
  const VTemplateItem* item = GetSelected();
  if (!item) return;
  VOleCourier courier(0, 0);
  if (bar_->GetTemplate(folder_, item->name, &courier)) courier.Copy(false);
}

void VTemplatesList::CutSelected() {
  CopySelected();
  DeleteSelected();
}

void VTemplatesList::DeleteSelected() {
  if (const VTemplateItem* item = GetSelected()) bar_->DeleteTemplateCmd(folder_, item->name);
}

// Only the shown part of the name is edited, and the prefix is put back afterwards: "01.Button" is
// offered as "Button", and entering "Knob" yields "01.Knob". Starting from a copy of the item
// keeps its other fields, such as flags and icon.
void VTemplatesList::RenameSelected() {
  const VTemplateItem* item = GetSelected();
  if (!item) return;
  VTemplateItem renamed = *item;
  VRenameTemplate dialog(this);
  dialog.name = ShownName(item->name);
  dialog.description = item->description;
  if (dialog.DoModal() != VDialog::IdOk) return;
  renamed.name = NamePrefix(renamed.name) + dialog.name;
  renamed.description = dialog.description;
  bar_->RenameTemplateCmd(folder_, item->name, renamed);
}

// Begins a run in which letters select templates of this list. The zero count makes the first
// letter search from the top, whatever is selected.
void VTemplatesList::StartTypeAhead() {
  typeAheadTime_ = clockSource();
  typeAheadRun_ = true;
  typeAheadCount_ = 0;
}

// Returns false when no run is active or the last key is older than TypeAheadTime; OnKeyDown then
// gives the letter to the bar, which searches the folders. Within a run each letter renews the
// time, and a letter that matches nothing still counts as handled.
bool VTemplatesList::TypeAhead(char16_t ch) {
  const int64_t now = clockSource();
  if (!typeAheadRun_ || now - typeAheadTime_ > TypeAheadTime) {
    typeAheadRun_ = false;
    return false;
  }
  typeAheadTime_ = now;
  const int count = GetCount();
  // Later letters search from the row after the selection and wrap around. With "Bitmap", "Button"
  // and "Font", typing b three times selects rows 0, 1 and 0 again.
  const int start = typeAheadCount_ == 0 || GetCurSel() < 0 ? 0 : GetCurSel() + 1;
  ++typeAheadCount_;
  for (int i = 0; i < count; ++i) {
    const int index = (start + i) % count;
    if (StartsWith(ShownName(GetTemplate(index)->name), ch)) {
      SetCurSel(index);
      EnsureVisible(index);
      break;
    }
  }
  return true;
}

// Keys with Ctrl or Alt go to the base class and never count as typed letters. Space is tested
// before the printable characters because it is one itself, and here it starts a run instead.
bool VTemplatesList::OnKeyDown(QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return VListBox::OnKeyDown(event);
  const QString text = event->text();
  if (event->key() == Qt::Key_Space) {
    StartTypeAhead();
    return true;
  }
  if (text.size() == 1 && text.at(0).isPrint()) {
    if (!TypeAhead(text.at(0).unicode())) bar_->TypeAhead(text.at(0).unicode());
    return true;
  }
  return VListBox::OnKeyDown(event);
}

bool VTemplatesList::OnCommand(int id) {
  switch (id) {
    case CmdCopy:
      CopySelected();
      return true;
    case CmdCut:
      CutSelected();
      return true;
    case CmdDelete:
      DeleteSelected();
      return true;
    case CmdRename:
      RenameSelected();
      return true;
    default:
      return false;
  }
}

// A read-only template can be copied but not cut, deleted or renamed. The count pane shows "3
// total" for three rows and stays blank for an empty list.
bool VTemplatesList::OnUpdateCommand(VCmdUI& ui) {
  const VTemplateItem* item = GetSelected();
  switch (ui.GetId()) {
    case CmdCopy:
      ui.Enable(item != nullptr);
      return true;
    case CmdCut:
    case CmdDelete:
    case CmdRename:
      ui.Enable(item && !(item->flags & VTemplateItem::ReadOnly));
      return true;
    case CountPane:
      ui.SetText(GetCount() > 0 ? QStringLiteral("%1 total").arg(GetCount()) : QString());
      ui.Enable(true);
      return true;
    default:
      return false;
  }
}

void VTemplatesList::OnDragEnter() { setFocus(Qt::OtherFocusReason); }

void VTemplatesList::OnDragLeave() { bar_->SetDropButton(nullptr); }

// The whole list stands for its folder, so the pointer position is ignored. The folder's button is
// marked as the target only when a drop would have an effect.
int VTemplatesList::DragOverCourier(VOleCourier& courier, int keys, int, int) {
  const int folder = bar_->FindFolder(folder_);
  const int effect = bar_->DropEffect(folder, courier, keys);
  bar_->SetDropButton(effect ? bar_->GetButton(folder) : nullptr);
  return effect;
}

// Only pastes. When the drop is a move, DragSelected removes the original afterwards.
int VTemplatesList::DropCourier(VOleCourier& courier, int, int, int) {
  bar_->SetDropButton(nullptr);
  return bar_->PasteTemplate(folder_, &courier);
}

// --- Folder bar ---------------------------------------------------------------

VTemplatesBar::VTemplatesBar(QWidget* parent)
    : QWidget(parent), normalFont_(CreateControlFont(FaceText)), boldFont_(CreateControlFont(FaceEmphasis)),
      drop_(this, 500, 100) {
  setObjectName(QStringLiteral("VTemplatesBar"));
  boldFont_.setWeight(QFont::DemiBold);
  setFocusPolicy(Qt::StrongFocus);
  try {
    LoadPngResource(picture_, VBar::PictureButton);
  } catch (const VException&) {
    // The buttons go without their picture.
  }
  drop_.Register(this);
}

VTemplatesBar::~VTemplatesBar() { drop_.Revoke(); }

// Measured with the bold font for open and closed buttons alike; ListRect and Layout depend on one
// height for all.
int VTemplatesBar::ButtonHeight() const { return QFontMetrics(boldFont_).height() + VDpi::ScaleY(this, 10); }

// Any index outside the range gives null, so callers can pass the -1 of FindFolder or
// FolderFromPoint straight in and test only the result.
VTemplatesList* VTemplatesBar::GetList(int index) const {
  return index >= 0 && index < GetFolderCount() ? folders_[index].list : nullptr;
}

VBar* VTemplatesBar::GetButton(int index) const {
  return index >= 0 && index < GetFolderCount() ? folders_[index].button : nullptr;
}

// Compares full names, prefix included, and returns the last match or -1.
int VTemplatesBar::FindFolder(const VString& folder) const {
  for (int i = GetFolderCount() - 1; i >= 0; --i)
    if (folders_[i].list->GetFolder() == folder) return i;
  return -1;
}

// The first folder opens at once. A later one opens only when the user was working in a list, and
// otherwise just takes its place at the end.
void VTemplatesBar::AddFolder(const VString& folder) {
  auto* list = new VTemplatesList(this, folder);
  auto* button = new VBar(this, ToQString(ShownName(folder)));
  const bool listFocused = GetOpenList() && GetOpenList()->hasFocus();
  folders_.push_back({button, list});
  list->setVisible(false);
  button->show();
  if (folders_.size() == 1 || listFocused)
    OpenFolder(GetFolderCount() - 1);
  else
    Layout();
  // The buttons may have moved under a resting pointer, so the old hot mark is dropped.
  SetHotButton(nullptr);
  update();
}

void VTemplatesBar::DeleteFolder(const VString& folder) {
  const int index = FindFolder(folder);
  if (index < 0) return;
  // Read before the deletion, because the focus is lost along with the list that held it.
  const bool hadFocus = GetOpenList() && GetOpenList()->hasFocus();
  XFolder gone = folders_[index];
  // The pair leaves the vector before its widgets are deleted, so nothing that runs meanwhile can
  // reach them through an index.
  folders_.erase(folders_.begin() + index);
  // Otherwise the next SetHotButton or SetDropButton would call a deleted button.
  if (hot_ == gone.button) hot_ = nullptr;
  if (dropButton_ == gone.button) dropButton_ = nullptr;
  delete gone.button;
  delete gone.list;
  // Keeps the same folder open, or picks a neighbour. Deleting folder 0 while 2 is open gives 1,
  // the same folder at its new index. Deleting the open last folder 2 of three also gives 1.
  // Deleting the open folder 0 of three leaves 0, which is now the following folder.
  if (open_ > index || open_ >= GetFolderCount()) --open_;
  if (open_ < 0 && GetFolderCount() > 0) open_ = 0;
  if (open_ == -1) {
    Layout();
    update();
    return;
  }
  // OpenFolder ignores the folder that is already open, so open_ is reset first to force the
  // update of visibility and layout.
  const int open = open_;
  open_ = -1;
  OpenFolder(open);
  if (hadFocus && GetOpenList()) GetOpenList()->setFocus();
}

// The button gets the shown name, the list the full one, by which FindFolder looks the folder up.
// The folder keeps its position.
void VTemplatesBar::RenameFolder(const VString& oldName, const VString& newName) {
  const int index = FindFolder(oldName);
  if (index < 0) return;
  folders_[index].button->SetLabel(ToQString(ShownName(newName)));
  folders_[index].list->SetFolder(newName);
}

// The new row is selected only in a visible list, so an addition to a closed folder leaves that
// folder's selection as it was.
void VTemplatesBar::AddTemplate(const VString& folder, const VTemplateItem& item) {
  VTemplatesList* list = GetList(FindFolder(folder));
  if (!list) return;
  const int index = list->AddTemplate(item);
  if (list->isVisible() && index >= 0) {
    list->SetCurSel(index);
    list->EnsureVisible(index);
  }
}

void VTemplatesBar::DeleteTemplate(const VString& folder, const VString& name) {
  VTemplatesList* list = GetList(FindFolder(folder));
  if (!list) return;
  const int index = list->FindTemplate(name);
  if (index < 0) return;
  const bool selected = list->GetCurSel() == index;
  list->DeleteItem(index);
  // The row that moved up into the gap is selected, or the new last one: of five rows, deleting
  // row 1 selects row 1, deleting row 4 selects row 3.
  if (selected && list->GetCount() > 0) list->SetCurSel(std::min(index, list->GetCount() - 1));
}

void VTemplatesBar::RenameTemplate(const VString& folder, const VString& oldName, const VTemplateItem& item) {
  VTemplatesList* list = GetList(FindFolder(folder));
  if (!list) return;
  const int index = list->FindTemplate(oldName);
  if (index >= 0) list->ReplaceTemplate(index, item);
}

void VTemplatesBar::RemoveAll() {
  for (int i = GetFolderCount() - 1; i >= 0; --i) {
    delete folders_[i].button;
    delete folders_[i].list;
  }
  folders_.clear();
  // The index and both button pointers refer to deleted widgets from here on, so they are reset
  // before the repaint.
  open_ = -1;
  hot_ = dropButton_ = nullptr;
  repaint();
}

// Does nothing for an index out of range or the folder already open, so a missed hit test can be
// passed in unchecked.
void VTemplatesBar::OpenFolder(int index) {
  if (index < 0 || index >= GetFolderCount() || index == open_) return;
  // Hiding the open list would drop the keyboard focus, so it is noted here and handed to the new
  // list once that is visible and placed.
  const bool hadFocus = GetOpenList() && GetOpenList()->hasFocus();
  open_ = index;
  for (int i = 0; i < GetFolderCount(); ++i) {
    folders_[i].list->setVisible(i == open_);
    folders_[i].button->update();
  }
  Layout();
  if (hadFocus) GetOpenList()->setFocus();
  update();
}

// The open folder's button and those before it lie above the list, the rest below. With four
// buttons 25 high, folder 1 open and a bar 400 high, the list starts at 50 and is 400 - 4 * 25 =
// 300 high. When the buttons need more than the bar has, the height is 0, not negative.
QRect VTemplatesBar::ListRect() const {
  const int height = ButtonHeight();
  const int above = open_ + 1, below = GetFolderCount() - open_ - 1;
  return QRect(0, above * height, width(), std::max(0, this->height() - (above + below) * height));
}

void VTemplatesBar::Layout() {
  const int height = ButtonHeight();
  const QRect list = ListRect();
  for (int i = 0; i < GetFolderCount(); ++i) {
    // Buttons after the open one continue below the list. In the example of ListRect, buttons 0
    // and 1 are at 0 and 25, and 2 and 3 at 350 and 375.
    const int top = i <= open_ ? i * height : list.bottom() + 1 + (i - open_ - 1) * height;
    folders_[i].button->setGeometry(0, top, width(), height);
    // The list is one pixel smaller on each side, which leaves room for the frame drawn in
    // paintEvent.
    folders_[i].list->setGeometry(list.adjusted(1, 1, -1, -1));
  }
}

// Only the buttons count, in the bar's coordinates; a point elsewhere gives -1.
int VTemplatesBar::FolderFromPoint(const QPoint& point) const {
  for (int i = 0; i < GetFolderCount(); ++i)
    if (folders_[i].button->geometry().contains(point)) return i;
  return -1;
}

// The old button loses its mark before the new one gets it, so at most one is hot. Null just
// clears the mark.
void VTemplatesBar::SetHotButton(VBar* button) {
  if (hot_ == button) return;
  if (hot_) hot_->SetState(VBar::StateHot, false);
  hot_ = button;
  if (hot_) hot_->SetState(VBar::StateHot, true);
}

void VTemplatesBar::SetDropButton(VBar* button) {
  if (dropButton_ == button) return;
  if (dropButton_) dropButton_->SetState(VBar::StateDropTarget, false);
  dropButton_ = button;
  if (dropButton_) dropButton_->SetState(VBar::StateDropTarget, true);
}

// Answers 0 for no drop, 1 for copy and 2 for move. Ctrl always copies, even within the same
// folder. Without it the source list refuses its own template, a template from another folder of
// this bar moves, and one from elsewhere is copied unless Shift is held.
int VTemplatesBar::DropEffect(int folder, VOleCourier& courier, int keys) {
  VTemplatesList* list = GetList(folder);
  if (!list) return 0;
  int effect;
  if (keys & KeyCtrl)
    effect = 1;
  else if (courier.IsSource(this, list))
    return 0;
  else
    effect = courier.IsSource(this, nullptr) || (keys & KeyShift) ? 2 : 1;
  // A drag that may only copy (a protected template) copies.
  const VOleCourier::Drag& drag = VOleCourier::CurrentDrag();
  if (effect == 2 && drag.running && !(drag.allowed & 2)) effect = 1;
  return effect;
}

void VTemplatesBar::OnDragLeave() { SetDropButton(nullptr); }

// Over the bar itself only the buttons are targets, so folders can take a drop without being
// opened.
int VTemplatesBar::DragOverCourier(VOleCourier& courier, int keys, int x, int y) {
  const int folder = FolderFromPoint(QPoint(x, y));
  const int effect = DropEffect(folder, courier, keys);
  SetDropButton(effect ? GetButton(folder) : nullptr);
  return effect;
}

int VTemplatesBar::DropCourier(VOleCourier& courier, int, int x, int y) {
  SetDropButton(nullptr);
  VTemplatesList* list = GetList(FolderFromPoint(QPoint(x, y)));
  return list ? PasteTemplate(list->GetFolder(), &courier) : 0;
}

void VTemplatesBar::OnDragHover(int count, int x, int y) {
  // Resting over a closed folder's button opens it.
  if (count == 0) OpenFolder(FolderFromPoint(QPoint(x, y)));
}

// Opens the next folder whose shown name starts with the letter. The search begins after the open
// folder and wraps around, so repeating a letter steps through its matches; the first letter after
// the bar gains the focus starts at folder 0.
void VTemplatesBar::TypeAhead(char16_t ch) {
  const int count = GetFolderCount();
  const int start = typeAhead_ == 0 || open_ < 0 ? 0 : open_ + 1;
  ++typeAhead_;
  for (int i = 0; i < count; ++i) {
    const int index = (start + i) % count;
    if (StartsWith(ShownName(folders_[index].list->GetFolder()), ch)) {
      // Has to be read before OpenFolder, which hides the list that may hold the focus.
      const bool focused = hasFocus() || (GetOpenList() && GetOpenList()->hasFocus());
      OpenFolder(index);
      if (focused) GetOpenList()->setFocus();
      return;
    }
  }
}

void VTemplatesBar::RenameOpenFolder() {
  VTemplatesList* list = GetOpenList();
  if (!list) return;
  // A copy, because the old name is needed after the dialog has closed and as the key of the
  // command.
  const VString old = list->GetFolder();
  VRenameFolder dialog(this);
  dialog.name = ShownName(old);
  if (dialog.DoModal() != VDialog::IdOk) return;
  RenameFolderCmd(old, NamePrefix(old) + dialog.name);
}

// Cut, copy, delete and rename template carry the list's command ids; the other entries use the
// bar's own.
void VTemplatesBar::FillContextMenu(VPopupMenu& menu) {
  menu.AppendItem(CmdUndo, QStringLiteral("&Undo\tCtrl+Z"));
  menu.AppendItem(CmdRedo, QStringLiteral("&Redo\tCtrl+Y"));
  menu.AppendSeparator();
  menu.AppendItem(VTemplatesList::CmdCut, QStringLiteral("Cu&t\tCtrl+X"));
  menu.AppendItem(VTemplatesList::CmdCopy, QStringLiteral("&Copy\tCtrl+C"));
  menu.AppendItem(CmdPaste, QStringLiteral("&Paste\tCtrl+V"));
  menu.AppendItem(VTemplatesList::CmdDelete, QStringLiteral("&Delete\tDel"));
  menu.AppendSeparator();
  menu.AppendItem(VTemplatesList::CmdRename, QStringLiteral("Re&name template ...\tF2"));
  menu.AppendSeparator();
  menu.AppendItem(CmdNewFolder, QStringLiteral("C&reate new folder"));
  menu.AppendItem(CmdDeleteFolder, QStringLiteral("D&elete folder"));
  menu.AppendItem(CmdRenameFolder, QStringLiteral("Rena&me folder ..."));
}

void VTemplatesBar::ShowContextMenu(const QPoint& global) {
  VPopupMenu menu;
  FillContextMenu(menu);
  menu.Track(this, global.x(), global.y());
}

void VTemplatesBar::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

bool VTemplatesBar::OnCommand(int id) {
  switch (id) {
    // The command counts as handled even when no folder is open or the clipboard has nothing to
    // paste.
    case CmdPaste: {
      VTemplatesList* list = GetOpenList();
      VOleCourier courier(0, 0);
      try {
        if (list && courier.Paste()) PasteTemplate(list->GetFolder(), &courier);
      } catch (const VException&) {
        // A damaged clipboard courier pastes nothing.
      }
      return true;
    }
    case CmdDeleteFolder:
      if (GetOpenList()) DeleteFolderCmd(GetOpenList()->GetFolder());
      return true;
    case CmdRenameFolder:
      RenameOpenFolder();
      return true;
    default:
      return false;
  }
}

bool VTemplatesBar::OnUpdateCommand(VCmdUI& ui) {
  switch (ui.GetId()) {
    case CmdPaste:
      ui.Enable(GetOpenList() && VOleCourier::IsOnClipboard());
      return true;
    case CmdDeleteFolder:
    case CmdRenameFolder:
      ui.Enable(GetOpenList() != nullptr);
      return true;
    default:
      return false;
  }
}

void VTemplatesBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  if (folders_.empty()) {
    painter.setFont(normalFont_);
    painter.setPen(ToQColor(ShadeColor(ShadeColor(GetSysColor(this, ColorButtonText), 128), 32)));
    painter.drawText(rect(), Qt::AlignCenter | TextFlags, QString::fromLatin1(EmptyText));
    return;
  }
  const QRect list = ListRect();
  // When the buttons use up the whole height there is no list to frame.
  if (list.isEmpty()) return;
  const VColorRef open = ShadeColor(face, -20);
  painter.setPen(ToQColor(ShadeColor(open, -16)));
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
  // adjustment. The top and bottom edges are then drawn over in their own shades.
  painter.drawRect(list.adjusted(0, 0, -1, -1));
  painter.setPen(ToQColor(ShadeColor(open, -12)));
  painter.drawLine(list.topLeft(), list.topRight());
  painter.setPen(ToQColor(ShadeColor(face, -10)));
  painter.drawLine(list.bottomLeft(), list.bottomRight());
}

void VTemplatesBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// The bar keeps the focus only when no folder is open. Resetting the count lets the next letter
// search from the first folder.
void VTemplatesBar::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  typeAhead_ = 0;
  if (GetOpenList()) GetOpenList()->setFocus(event->reason());
}

void VTemplatesBar::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

// Reached with a letter when the bar itself has the focus. Space is left to the base class, as it
// starts a type-ahead run only in a list.
void VTemplatesBar::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && text.size() == 1 && text.at(0).isPrint() &&
      !text.at(0).isSpace()) {
    TypeAhead(text.at(0).unicode());
    return;
  }
  QWidget::keyPressEvent(event);
}

// Adds the more specific keyword first: with template "Image" selected in "Views", that is
// "Views.Image template" and then "Views template folder". The event counts as handled even when
// no folder is open.
bool VTemplatesBar::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    VHelpKeywords* keywords = static_cast<VHelpKeywordsEvent*>(event)->GetKeywords();
    if (VTemplatesList* list = GetOpenList()) {
      const VString folder = ShownName(list->GetFolder());
      if (const VTemplateItem* item = list->GetSelected())
        keywords->Add(folder + u"." + ShownName(item->name) + u" template");
      keywords->Add(folder + u" template folder");
    }
    return true;
  }
  // When the pointer leaves the bar no button may stay hot; the event still goes on to the base
  // class.
  if (event->type() == QEvent::Leave) SetHotButton(nullptr);
  return QWidget::event(event);
}
