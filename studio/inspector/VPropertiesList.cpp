/*
 * Shows attributes as rows of label and value, with a single editable cell laid over the chosen
 * row while the other rows are only painted. ReplaceRows brings in the rows and finds the chosen
 * one again by selectedName_; OnSelectItem loads it into the cell and PlacePanel keeps the cell
 * over it through scrolling and resizing. Typed text stays in the edit until Commit hands it to
 * ChangeValue, which happens on Enter, on loss of focus and before another row is loaded. The
 * position of the tracker is the one split that both the painted rows and the cell follow.
 */
#include "inspector/VPropertiesList.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "frame/VQtText.h"
#include "inspector/InspectorFonts.h"

namespace {
constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
// Pictures of the glyphs and the buttons.
constexpr int GlyphsPicture = 250;
constexpr int ButtonsPicture = 251;

// Holds its own copy of the row. The grid casts its list items to this type unchecked, so no other
// kind of item may be added to it.
class VPropertyItem : public VListBox::VListBoxItem {
public:
  VPropertyItem(const VPropertyRow& row, int height) : VListBoxItem(height), row(row) {}
  VPropertyRow row;
};

// The fonts are made at the first call and then kept, so painting a row creates none. Semibold
// marks an attribute with a value of its own.
const QFont& LabelFont(bool own) {
  static const QFont regular = CreateControlFont(FaceText), semibold = CreateEmphasisFont();
  return own ? semibold : regular;
}

const QFont& ValueFont() {
  static const QFont font = CreateControlFont(FaceNumbers);
  return font;
}

void DrawElided(QPainter& painter, const QRect& rect, const QString& text) {
  // A narrow column can leave a negative width; zero keeps the elision defined.
  painter.drawText(rect, TextFlags, painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, rect.width())));
}

// The edit sits in the cell and the cell in the grid's viewport, so the grid is found by walking
// up the parents. Null outside a grid.
VPropertiesList* GridOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* grid = qobject_cast<VPropertiesList*>(w)) return grid;
  return nullptr;
}
}  // namespace

// Value edit

VPropertyEdit::VPropertyEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("VPropertyEdit"));
  setFont(ValueFont());
  setFrame(false);
}

// True means the command was taken, even if it changed nothing. The editing commands act on the
// text, and 32871 is passed up because opening the editor window needs the row.
bool VPropertyEdit::OnCommand(int id) {
  switch (id) {
    case 57634:
      copy();
      return true;
    case 57635:
      cut();
      return true;
    case 32798:
      del();
      return true;
    case 57637:
      paste();
      return true;
    case 57642:
      selectAll();
      return true;
    case 32871:
      if (auto* grid = GridOf(this)) grid->OnCommand(32871);
      return true;
    default:
      return false;
  }
}

// Copying needs only a selection, while cutting and deleting also need a writable value. The caret
// position is reported here too, as the text of its pane.
bool VPropertyEdit::OnUpdateCommand(VCmdUI& ui) {
  const bool selection = hasSelectedText();
  switch (ui.GetId()) {
    case 57634:
      ui.Enable(selection);
      return true;
    case 57635:
    case 32798:
      ui.Enable(selection && !isReadOnly());
      return true;
    case 57637:
      // The clipboard may have no data object at all, so that is tested before its text.
      ui.Enable(isVisible() && !isReadOnly() && QApplication::clipboard()->mimeData() &&
                QApplication::clipboard()->mimeData()->hasText());
      return true;
    case 57642:
      ui.Enable(true);
      return true;
    case 32871:
      ui.Enable(isVisible());
      return true;
    case CaretPaneId: {
      // The value's lines are its pilcrows; both counted from 1.
      const QString before = text().left(cursorPosition());
      const int line = before.count(QChar(0x00B6)) + 1;
      const int column = static_cast<int>(before.size() - before.lastIndexOf(QChar(0x00B6)));
      ui.Enable(true);
      ui.SetText(QStringLiteral("%1, %2").arg(line).arg(column));
      return true;
    }
    default:
      return false;
  }
}

// Sends the typed text to the grid as a changed copy of the cell's row. Untouched text is not
// sent, so just passing through a row changes nothing.
void VPropertyEdit::Commit() {
  if (!isModified()) return;
  // Cleared before ChangeValue, because the change can reload the cell or move the focus and so
  // come back here; the second call then finds nothing to do.
  setModified(false);
  auto* panel = qobject_cast<VPropertyPanel*>(parentWidget());
  if (!panel || !panel->GetGrid()) return;
  VPropertyRow row = panel->GetRow();
  row.value = ToVString(text());
  panel->GetGrid()->ChangeValue(row);
}

// Goes back to the value the row was loaded with. The text ends up selected in either case, so the
// next key replaces it.
void VPropertyEdit::Revert() {
  if (isModified()) {
    setModified(false);
    if (auto* panel = qobject_cast<VPropertyPanel*>(parentWidget())) setText(ToQString(panel->GetRow().value));
  }
  selectAll();
}

// Splits the keys between text and grid: vertical movement goes to the grid, the rest edits. Enter
// works in two stages, first committing what was typed and then, on unchanged text, activating the
// row.
void VPropertyEdit::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl) {
        if (auto* grid = GridOf(this)) grid->OnCommand(32871);
      } else if (isModified()) {
        Commit();
      } else if (auto* grid = GridOf(this)) {
        // Shift+Enter on unchanged text does nothing, but is still consumed.
        if (!(event->modifiers() & Qt::ShiftModifier)) grid->ActivateRow();
      }
      return;
    case Qt::Key_Escape:
      Revert();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // The row selection moves while typing.
      if (auto* grid = GridOf(this)) QCoreApplication::sendEvent(grid, event);
      return;
    case Qt::Key_Home:
    case Qt::Key_End:
      // With Ctrl the grid moves through its rows; without it the caret moves within the text.
      if (ctrl) {
        if (auto* grid = GridOf(this)) QCoreApplication::sendEvent(grid, event);
        return;
      }
      break;
    default:
      break;
  }
  QLineEdit::keyPressEvent(event);
}

bool VPropertyEdit::event(QEvent* event) {
  // Delete edits the text instead of deleting members.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Accepting the override makes Qt deliver the key as an ordinary press, so keyPressEvent gets
    // Enter and Escape before a shortcut of the window can take them.
    if (key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

// The grid is told, since the focus is on its child and it would not notice by itself. A blank
// cell has no name and leaves the description as it is.
void VPropertyEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  auto* panel = qobject_cast<VPropertyPanel*>(parentWidget());
  if (!panel || !panel->GetGrid()) return;
  VPaneFocusedEvent notice(this);
  QCoreApplication::sendEvent(panel->GetGrid(), &notice);
  if (panel->GetRow().name.Length() > 0) panel->GetGrid()->ShowDescription(panel->GetRow());
}

void VPropertyEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup (a menu, an assistant) leaves the typing open.
  if (event->reason() != Qt::PopupFocusReason) Commit();
}

// Buttons

VPropertyButton::VPropertyButton(int id, int row, QWidget* parent) : QWidget(parent), id_(id), row_(row) {
  setObjectName(QStringLiteral("VPropertyButton%1").arg(id));
  LoadPngResource(strip_, ButtonsPicture);
}

void VPropertyButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef window = GetSysColor(this, ColorWindow);
  painter.fillRect(rect(), ToQColor(window));
  if (strip_.GetWidth() <= 0) return;
  // The strip is three columns by two rows. Column 1 is the button at rest and column 2 the
  // pressed one; the row tells the dialog button from the list button.
  const int w = strip_.GetWidth() / 3, h = strip_.GetHeight() / 2;
  const QSize scaled(VDpi::ScaleX(this, w), VDpi::ScaleY(this, h));
  DrawPictureCell(painter, this, strip_, pressed_ ? 2 : 1, row_, w, h, window,
                  QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2));
}

void VPropertyButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tracking_ = pressed_ = true;
  update();
}

void VPropertyButton::mouseMoveEvent(QMouseEvent* event) {
  // While the mouse is held, leaving the button lifts it and coming back presses it again, so a
  // click can be called off by releasing outside.
  if (!tracking_) return;
  const bool inside = rect().contains(event->position().toPoint());
  if (inside != pressed_) {
    pressed_ = inside;
    update();
  }
}

void VPropertyButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Worked out before the flags are reset in the next line.
  const bool open = tracking_ && pressed_ && rect().contains(event->position().toPoint());
  tracking_ = pressed_ = false;
  update();
  // Queued, so that the mouse handler has finished before an assistant opens. With the button as
  // context, the call is dropped if the button is gone by then.
  if (open) QMetaObject::invokeMethod(this, [this] { emit Clicked(id_); }, Qt::QueuedConnection);
}

// Value cell

VPropertyPanel::VPropertyPanel(VPropertiesList* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  setObjectName(QStringLiteral("VPropertyPanel"));
  edit_ = new VPropertyEdit(this);
  // A click on a button keeps the typing open: the focus search stops at the
  // cell, whose focus is its edit's.
  setFocusProxy(edit_);
  // The second argument is the row in the button picture. Both buttons stay hidden until Layout
  // finds that the row wants them.
  dialog_ = new VPropertyButton(DialogButtonId, 0, this);
  list_ = new VPropertyButton(ListButtonId, 1, this);
  dialog_->hide();
  list_->hide();
  connect(dialog_, &VPropertyButton::Clicked, this, &VPropertyPanel::OnButton);
  connect(list_, &VPropertyButton::Clicked, this, &VPropertyPanel::OnButton);
}

void VPropertyPanel::SetRow(const VPropertyRow& row) {
  // Must come before row_ changes: Commit reads the row from this cell, and the typed text would
  // otherwise go to the new attribute.
  edit_->Commit();
  row_ = row;
  edit_->setReadOnly(row.flags & VPropertyRow::ReadOnly);
  Layout();
  edit_->setText(ToQString(row.value));
  edit_->setModified(false);
  edit_->selectAll();
  update();
}

void VPropertyPanel::SetSplitPos(int x) {
  if (x == split_) return;
  split_ = x;
  Layout();
  update();
}

// Places the buttons from the right edge inward and gives the edit what remains up to the split.
// In a cell 200 wide and 20 high a button is 18 square: the list button starts at 181, the dialog
// button at 162, and the edit ends before 161.
void VPropertyPanel::Layout() {
  const QRect client = rect();
  const int textLeft = split_ + VPropertyTracker::Width;
  int right = client.right() + 1;
  const bool readOnly = row_.flags & VPropertyRow::ReadOnly;
  const int side = std::max(0, client.height() - 2);
  for (auto [button, bit] : {std::pair{list_, int(VPropertyRow::ListAssistant)},
                             std::pair{dialog_, int(VPropertyRow::DialogAssistant)}}) {
    // A read-only or blank row gets no buttons, whatever its flags say.
    const bool wanted = (row_.flags & bit) && !readOnly && row_.name.Length() > 0;
    const QRect place(right - 1 - side, client.top() + 1, side, side);
    // A button that would reach over the split is hidden, and right stays put so the edit gets its
    // space.
    if (wanted && place.left() > textLeft) {
      button->setGeometry(place);
      button->show();
      right = place.left();
    } else {
      button->hide();
    }
  }
  const int h = QFontMetrics(edit_->font()).boundingRect(QStringLiteral("XYxy")).height();
  // The edit is only as high as its text and is centred, which leaves the cell's border visible
  // around it.
  edit_->setGeometry(textLeft, client.top() + (client.height() - h) / 2, std::max(0, right - 1 - textLeft), h);
}

// The assistant gets the edit along with the row, so it can work with text that is not committed
// yet.
void VPropertyPanel::OnButton(int id) {
  if (row_.flags & VPropertyRow::ReadOnly || !grid_) return;
  if (id == DialogButtonId)
    grid_->OpenDialogAssistant(row_, edit_);
  else if (id == ListButtonId)
    grid_->OpenListAssistant(row_, edit_);
}

void VPropertyPanel::paintEvent(QPaintEvent*) {
  QPixmap buffer(size());
  {
    // Drawing goes to a pixmap first to avoid flicker. The inner block ends this painter before
    // the pixmap is used.
    QPainter painter(&buffer);
    painter.fillRect(rect(), ToQColor(GetSysColor(this, ColorWindow)));
    painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), -20)));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (grid_) grid_->DrawLabel(painter, QRect(0, 0, split_, height()), row_, true);
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}

void VPropertyPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// Has to follow the glyph position in DrawLabel, or clicks would miss the picture. It starts 4
// scaled pixels in, plus one glyph width for each level of indent.
QRect VPropertyPanel::GlyphRect() const {
  if (!grid_) return QRect();
  const QSize glyph = grid_->GetGlyphSize();
  const int x = VDpi::ScaleX(this, 4) + row_.indent * glyph.width();
  return QRect(x, (height() - glyph.height()) / 2, glyph.width(), glyph.height());
}

// A left click toggles the branch only when it hits the glyph; a double click on the cell toggles
// it anywhere. A right click just gives the edit the focus.
void VPropertyPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    edit_->setFocus();
    return;
  }
  const bool expandable = row_.flags & (VPropertyRow::Collapsed | VPropertyRow::Expanded);
  if (event->button() == Qt::LeftButton && expandable && grid_ && GlyphRect().contains(event->position().toPoint())) {
    if (row_.flags & VPropertyRow::Expanded)
      grid_->CollapseAttribute(row_);
    else
      grid_->ExpandAttribute(row_);
    return;
  }
  QWidget::mousePressEvent(event);
}

void VPropertyPanel::mouseDoubleClickEvent(QMouseEvent*) {
  if (!grid_ || !(row_.flags & (VPropertyRow::Collapsed | VPropertyRow::Expanded))) return;
  if (row_.flags & VPropertyRow::Expanded)
    grid_->CollapseAttribute(row_);
  else
    grid_->ExpandAttribute(row_);
}

// Split line

VPropertyTracker::VPropertyTracker(VPropertiesList* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
  setObjectName(QStringLiteral("VPropertyTracker"));
  setCursor(Qt::SplitHCursor);
}

// For moves by the user: once placed_ is set, KeepSplit no longer centres the line. Place alone
// leaves the flag as it is.
void VPropertyTracker::MoveTo(int x) {
  placed_ = true;
  Place(x);
}

void VPropertyTracker::Place(int x) {
  // The lower bound is applied last and wins, so in a viewport without width the line stands at 2
  // rather than at a negative position.
  x = std::max(2, std::min(x, grid_->viewport()->width() - Width));
  // An unchanged position stops here and spares the grid a repaint.
  if (x == this->x()) return;
  move(x, 0);
  grid_->SetSplitPos(x);
}

void VPropertyTracker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  // One colour for each pixel column, so the list must match Width: a darker line with the face
  // colour on both sides.
  const VColorRef colors[Width] = {face, face, ShadeColor(face, -32), face, face};
  for (int i = 0; i < Width; ++i) painter.fillRect(QRect(i, 0, 1, height()), ToQColor(colors[i]));
}

void VPropertyTracker::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = true;
}

void VPropertyTracker::mouseMoveEvent(QMouseEvent* event) {
  // Mapped to the viewport, because the tracker moves under the mouse and its own coordinates
  // shift with it.
  if (dragging_) MoveTo(mapTo(grid_->viewport(), event->position().toPoint()).x());
}

void VPropertyTracker::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// Grid

VPropertiesList::VPropertiesList(QWidget* parent) : VListBox(parent) {
  setObjectName(QStringLiteral("VPropertiesList"));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LoadPngResource(glyphs_, GlyphsPicture);
  // The height of the value text plus 6 pixels for the space around it.
  rowHeight_ = QFontMetrics(ValueFont()).boundingRect(QStringLiteral("XYxy")).height() + 6;
  // Cell and tracker are children of the viewport, so they share the coordinates of GetItemRect.
  // The cell stays hidden and disabled until a row is chosen.
  panel_ = new VPropertyPanel(this, viewport());
  panel_->hide();
  panel_->setEnabled(false);
  tracker_ = new VPropertyTracker(this, viewport());
  // Far taller than a viewport gets in practice, so later only its x has to change.
  tracker_->setGeometry(0, 0, VPropertyTracker::Width, 32767);
  // Without tracking, moves with no button held would not arrive and the cursor could not change
  // near the split.
  viewport()->setMouseTracking(true);
  dropTarget_.Register(viewport());
}

// Ends the registration made in the constructor before the viewport goes.
VPropertiesList::~VPropertiesList() { dropTarget_.Revoke(); }

const VPropertyRow* VPropertiesList::GetRow(int index) const {
  auto* item = static_cast<VPropertyItem*>(GetItem(index));
  return item ? &item->row : nullptr;
}

// Returns -1 for an unknown name. The search runs from the end, so of two equal names the lower
// row is found.
int VPropertiesList::FindRow(const VString& name) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetRow(i)->name == name) return i;
  return -1;
}

int VPropertiesList::GetTrackerPos() const { return tracker_->x(); }

// Reuses positions instead of emptying the list: with five old and three new rows, 0 to 2 are
// replaced, then 4 and 3 deleted. Scroll bars and repaint follow once, after the loops.
void VPropertiesList::ReplaceRows(const std::vector<VPropertyRow>& rows) {
  const int n = static_cast<int>(rows.size());
  for (int i = 0; i < n; ++i) {
    auto item = std::make_unique<VPropertyItem>(rows[i], rowHeight_);
    if (i < GetCount())
      ReplaceItem(i, std::move(item), rowHeight_, false);
    else
      AddItem(std::move(item), rowHeight_, false);
  }
  while (GetCount() > n) DeleteItem(GetCount() - 1, false);
  UpdateScrollBars();
  KeepSplit();
  viewport()->update();
  // Chosen by name, as indices shift when branches open or close. If the name is gone the first
  // row is taken; an empty grid leaves -1.
  int chosen = FindRow(selectedName_);
  if (chosen < 0 && GetCount() > 0) chosen = 0;
  // The index is the same but the row behind it is new, so the cell is loaded here directly
  // instead of through a change of selection.
  if (chosen >= 0 && chosen == GetCurSel()) {
    panel_->SetRow(*GetRow(chosen));
    selectedName_ = GetRow(chosen)->name;
    PlacePanel();
  } else {
    SetCurSel(chosen);
  }
}

void VPropertiesList::OnSelectItem(int index, VListBoxItem* item) {
  // Loading a blank row commits the typing to the row being left, before the cell moves. It also
  // leaves the cell empty when nothing is chosen.
  panel_->SetRow(VPropertyRow());
  PlacePanel();
  if (item) {
    const VPropertyRow& row = static_cast<VPropertyItem*>(item)->row;
    panel_->SetRow(row);
    selectedName_ = row.name;
  }
  panel_->setEnabled(index >= 0);
  if (item) ShowDescription(static_cast<VPropertyItem*>(item)->row);
}

// Needed after whatever moves the rows, because the cell is a widget of its own and does not
// follow them.
void VPropertiesList::PlacePanel() {
  const int index = GetCurSel();
  if (index < 0) {
    panel_->hide();
    return;
  }
  panel_->setGeometry(GetItemRect(index));
  panel_->SetSplitPos(GetTrackerPos());
  // Called explicitly, since SetSplitPos returns early when the split has not changed.
  panel_->Layout();
  panel_->show();
  // The cell covers the full row, so the tracker has to be lifted above it to stay visible and
  // take the mouse.
  tracker_->raise();
}

void VPropertiesList::SetSplitPos(int x) {
  viewport()->update();
  panel_->SetSplitPos(x);
}

// Assistants come before expanding, and the dialog comes before the list if a row has both. A
// read-only row with an assistant does nothing, even if it could be expanded.
void VPropertiesList::ActivateRow() {
  if (GetCurSel() < 0) return;
  // A copy, because an assistant or a toggled branch may reload the cell while the row is still in
  // use.
  const VPropertyRow row = panel_->GetRow();
  const bool assisted = row.flags & (VPropertyRow::DialogAssistant | VPropertyRow::ListAssistant);
  if (assisted) {
    if (row.flags & VPropertyRow::ReadOnly) return;
    if (row.flags & VPropertyRow::DialogAssistant)
      OpenDialogAssistant(row, panel_->GetEdit());
    else
      OpenListAssistant(row, panel_->GetEdit());
    return;
  }
  if (row.flags & VPropertyRow::Collapsed)
    ExpandAttribute(row);
  else if (row.flags & VPropertyRow::Expanded)
    CollapseAttribute(row);
}

// Both commands count as taken even without a chosen row.
bool VPropertiesList::OnCommand(int id) {
  if (id == RestoreDefaultId) {
    if (const VPropertyRow* row = GetRow(GetCurSel())) RestoreDefaultValue(*row);
    return true;
  }
  if (id == 32871) {
    if (GetCurSel() < 0) return true;
    VPropertyEdit* edit = panel_->GetEdit();
    VPropertyRow row = panel_->GetRow();
    // The typed text is put into the copy before Commit, which may replace the row in the cell;
    // the editor window thus opens with what was typed.
    row.value = ToVString(edit->text());
    edit->Commit();
    EditInEditor(row);
    return true;
  }
  return false;
}

bool VPropertiesList::OnUpdateCommand(VCmdUI& ui) {
  if (ui.GetId() == RestoreDefaultId) {
    const VPropertyRow* row = GetRow(GetCurSel());
    // There is something to restore only where the row has its own value and can be written.
    ui.Enable(row && (row->flags & VPropertyRow::OwnValue) && !(row->flags & VPropertyRow::ReadOnly));
    return true;
  }
  if (ui.GetId() == 32871) {
    ui.Enable(panel_->isVisible());
    return true;
  }
  return false;
}

QSize VPropertiesList::GetGlyphSize() const {
  // Without the picture a square of the row height stands in, which keeps the indent and the click
  // area usable.
  if (glyphs_.GetWidth() <= 0) return QSize(rowHeight_, rowHeight_);
  return QSize(VDpi::ScaleX(this, glyphs_.GetWidth() / 3), VDpi::ScaleY(this, glyphs_.GetHeight()));
}

// Draws the label for painted rows and for the cell alike, so the text does not jump when a row is
// chosen. The selected form is a little darker and stays inside the cell's border.
void VPropertiesList::DrawLabel(QPainter& painter, const QRect& rect, const VPropertyRow& row, bool selected) const {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  if (selected)
    painter.fillRect(rect.adjusted(1, 1, 0, -1), ToQColor(ShadeColor(face, -10)));
  else
    painter.fillRect(rect, ToQColor(face));
  const QSize glyph = GetGlyphSize();
  const int gw = glyph.width(), gh = glyph.height();
  // The column in the glyph strip; 0 means the row has no branch and gets no picture.
  const int column = row.flags & VPropertyRow::Collapsed ? 1 : row.flags & VPropertyRow::Expanded ? 2 : 0;
  // With a glyph 16 wide, indent 1 and no scaling, a plain label starts at 16 + 8 = 24. A row with
  // a glyph has it at 20 and its text at 20 + 16 + 4 = 40.
  int textLeft = rect.left() + row.indent * gw + VDpi::ScaleX(this, 8);
  if (column) {
    const int x = rect.left() + row.indent * gw + VDpi::ScaleX(this, 4);
    // The glyph is left out when it does not fit completely before the split.
    if (rect.right() >= x + gw && glyphs_.GetWidth() > 0)
      DrawPictureCell(painter, this, glyphs_, column, 0, glyphs_.GetWidth() / 3, glyphs_.GetHeight(),
                      selected ? ShadeColor(face, -10) : face, QPoint(x, rect.top() + (rect.height() - gh) / 2));
    textLeft = x + gw + VDpi::ScaleX(this, 4);
  }
  const VColorRef text = GetSysColor(this, ColorButtonText);
  const bool own = row.flags & VPropertyRow::OwnValue, dimmed = row.flags & VPropertyRow::Dimmed;
  // Own values stand out: full text colour against a lighter one, and the less faded of the two
  // shades when dimmed. An error overrides this with red.
  QColor color = ToQColor(dimmed ? ShadeColor(ShadeColor(text, 128), own ? 10 : 40) : own ? text : ShadeColor(text, 80));
  if (row.flags & VPropertyRow::Error) color = QColor(240, 0, 0);
  painter.setPen(color);
  painter.setFont(LabelFont(own));
  DrawElided(painter, QRect(textLeft, rect.top(), rect.right() + 1 - textLeft, rect.height()), ToQString(row.label));
}

// Always paints the unselected look, because the chosen row lies under the cell.
void VPropertiesList::DrawItem(QPainter& painter, const QRect& rect, int, VListBoxItem* item, bool) {
  const VPropertyRow& row = static_cast<VPropertyItem*>(item)->row;
  const int split = GetTrackerPos();
  DrawLabel(painter, QRect(rect.left(), rect.top(), split - rect.left(), rect.height()), row, false);
  const QRect value(split + VPropertyTracker::Width, rect.top(), rect.right() + 1 - split - VPropertyTracker::Width,
                    rect.height());
  const VColorRef face = GetSysColor(this, ColorButtonFace), text = GetSysColor(this, ColorButtonText);
  painter.fillRect(QRect(split, rect.top(), rect.right() + 1 - split, rect.height()), ToQColor(face));
  QColor color = ToQColor(row.flags & VPropertyRow::ReadOnly ? ShadeColor(text, 128) : text);
  if (row.flags & VPropertyRow::Error) color = QColor(240, 0, 0);
  painter.setPen(color);
  painter.setFont(ValueFont());
  DrawElided(painter, value.adjusted(VDpi::ScaleX(this, 3), 0, 0, 0), ToQString(row.value));
}

void VPropertiesList::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, ToQColor(GetSysColor(this, ColorButtonFace)));
}

void VPropertiesList::OnScrolled(int) { PlacePanel(); }

void VPropertiesList::resizeEvent(QResizeEvent* event) {
  VListBox::resizeEvent(event);
  KeepSplit();
  PlacePanel();
}

void VPropertiesList::showEvent(QShowEvent* event) {
  VListBox::showEvent(event);
  KeepSplit();
  PlacePanel();
}

void VPropertiesList::KeepSplit() {
  // A dock lays the grid out several times, starting from no width at all:
  // the split keeps to the middle until it is placed, then only stays inside.
  const int width = viewport()->width();
  // Goes through Place, so centring does not count as the user's choice: at width 300 the line
  // stands at 150 and follows the next layout. A placed line moves only if it no longer fits, and
  // then to the right edge.
  if (!tracker_->IsPlaced())
    tracker_->Place(width / 2);
  else if (tracker_->x() > width - VPropertyTracker::Width)
    tracker_->Place(width);
}

void VPropertiesList::mousePressEvent(QMouseEvent* event) {
  if (panel_->isVisible()) panel_->GetEdit()->setFocus();
  if (event->button() == Qt::RightButton) {
    const int hit = ItemFromPoint(event->position().toPoint());
    // The row under the mouse is chosen first, so the context menu applies to it.
    if (hit >= 0) SetCurSel(hit);
    return;
  }
  // Checked before the base class sees the press, otherwise grabbing the line would also choose a
  // row.
  if (event->button() == Qt::LeftButton && IsNearSplit(event->position().toPoint().x())) {
    splitDragging_ = true;
    return;
  }
  VListBox::mousePressEvent(event);
}

bool VPropertiesList::IsNearSplit(int x) const {
  // The line itself is thin; a few pixels either side take it as well.
  const int left = tracker_->x() - SplitGrabMargin, right = tracker_->x() + VPropertyTracker::Width + SplitGrabMargin;
  return x >= left && x < right;
}

void VPropertiesList::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  if (splitDragging_) {
    // Dragging from the margin beside the line ends in the same MoveTo as dragging the tracker
    // itself.
    tracker_->MoveTo(x);
    return;
  }
  if (IsNearSplit(x))
    viewport()->setCursor(Qt::SplitHCursor);
  else
    viewport()->unsetCursor();
  VListBox::mouseMoveEvent(event);
}

void VPropertiesList::mouseReleaseEvent(QMouseEvent* event) {
  if (splitDragging_ && event->button() == Qt::LeftButton) {
    splitDragging_ = false;
    return;
  }
  VListBox::mouseReleaseEvent(event);
}

void VPropertiesList::focusInEvent(QFocusEvent* event) {
  VListBox::focusInEvent(event);
  if (panel_->isVisible()) panel_->GetEdit()->setFocus();
  if (QWidget* parent = parentWidget()) {
    VPaneFocusedEvent notice(this);
    QCoreApplication::sendEvent(parent, &notice);
  }
}

void VPropertiesList::contextMenuEvent(QContextMenuEvent* event) {
  // The edit has to have the focus before UpdateItems, because most of the entries act on its
  // text.
  if (panel_->isVisible()) panel_->GetEdit()->setFocus();
  VPopupMenu menu;
  menu.setObjectName(QStringLiteral("VPropertiesListMenu"));
  menu.AppendItem(32871, QStringLiteral("&Edit in Editor window\tCtrl+Return"));
  menu.AppendSeparator();
  menu.AppendItems(VPopupMenu::EditItems);
  menu.AppendSeparator();
  menu.AppendItem(57642, QStringLiteral("Select &all\tCtrl+A"));
  menu.AppendSeparator();
  menu.AppendItem(RestoreDefaultId, QStringLiteral("Restore default &value\tCtrl+R"));
  menu.UpdateItems();
  // From the keyboard there is no mouse position to use, so -1, -1 is passed instead.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos();
  menu.Track(this, at.x(), at.y());
}

// Text dropped in

void VPropertiesList::OnDragEnter() {
  if (panel_->isVisible()) panel_->GetEdit()->setFocus();
}

// Answers 1 to accept and 0 to refuse. The position is ignored: text goes to the chosen row, which
// OnDragHover moves along with the mouse.
int VPropertiesList::DragOverText(const VString&, int, int, int) {
  const VPropertyRow* row = GetRow(GetCurSel());
  return row && !(row->flags & VPropertyRow::ReadOnly) ? 1 : 0;
}

int VPropertiesList::DropText(const VString& text, int, int, int) {
  if (!DragOverText(text, 0, 0, 0)) return 0;
  // Typed, not committed: Enter or a focus change commits it.
  VPropertyEdit* edit = panel_->GetEdit();
  edit->setText(ToQString(text));
  // QLineEdit clears this flag in setText, and without it Commit would take the dropped text for
  // untouched.
  edit->setModified(true);
  // Alt puts the caret at the end to go on typing; otherwise the text is selected and the next key
  // replaces it.
  if (QApplication::keyboardModifiers() & Qt::AltModifier)
    edit->end(false);
  else
    edit->selectAll();
  return 1;
}

// Chooses rows while a drag rests over the grid, with count growing as it stays. The steps come
// closer together: 7, 13, 17, 22, 26, then every second count from 28 to 50, then each one.
void VPropertiesList::OnDragHover(int count, int x, int y) {
  const bool step = count == 7 || count == 13 || count == 17 || count == 22 || count == 26 ||
                    (count >= 28 && count <= 50 && count % 2 == 0) || count > 50;
  if (count == 0 || step) {
    int row = ItemFromPoint(QPoint(x, y));
    // Below the last row the last one is taken.
    if (row < 0) row = GetCount() - 1;
    // Within 8 pixels of the upper or lower edge a step goes one row further, which moves the list
    // along. At y = 5 over row 10, count 7 chooses row 9. Count 0 only takes the row under the
    // mouse.
    if (step && y < 8) --row;
    if (step && y > viewport()->height() - 8) ++row;
    if (row >= 0 && row < GetCount()) SetCurSel(row);
    return;
  }
  // This count lies between the steps at 13 and 17, so a longer rest toggles the chosen branch
  // once and lets the drag reach rows inside it.
  if (count == 16) {
    if (const VPropertyRow* row = GetRow(GetCurSel())) {
      if (row->flags & VPropertyRow::Collapsed)
        ExpandAttribute(*row);
      else if (row->flags & VPropertyRow::Expanded)
        CollapseAttribute(*row);
    }
  }
}
