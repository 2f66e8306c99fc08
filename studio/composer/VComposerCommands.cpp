/*
 * Answers the composer's commands, status panes, zoom and grid combos, context menu and drag and
 * drop, turning each into a call on the viewing settings or on the model's virtual methods.
 * OnUpdateCommand decides what is enabled and which text is shown, and both the combos and the
 * context menu ask it rather than test conditions themselves; OnCommand then carries a command
 * out. Paste and drop share one set of courier modes: 0 for plain, or 16, 32 and 64. During a
 * drag, DragOverCourier packs the mode into its answer, DropCourier unpacks it from the effect,
 * and a refused courier is held for OnDropRefused.
 */
#include <charconv>

#include <QGuiApplication>

#include "composer/VComposer.h"
#include "composer/VComposerStates.h"
#include "controls/VComboButton.h"
#include "controls/VPopupMenu.h"
#include "foundation/VException.h"
#include "frame/VApplication.h"

namespace {

// The leading number of a trimmed Latin-1 text; false when there is none.
template <class T>
bool ReadNumber(const QString& text, T& value) {
  const QByteArray bytes = text.trimmed().toLatin1();
  const char* begin = bytes.constData();
  // from_chars skips no leading blanks, hence the trimming, and stops at the first character that
  // does not fit, so "150abc" reads as 150. A number too large for T is an error and leaves value
  // as it was.
  const auto [end, error] = std::from_chars(begin, begin + bytes.size(), value);
  return error == std::errc() && end != begin;
}

// The composer's own rows after the member and restack rows; 0 is a separator.
const VPopupMenu::VItem arrangeItems[] = {
    {33235, "Align le&ft\tCtrl+Alt+L"},
    {33237, "Center hori&zontally\tCtrl+Alt+C"},
    {33236, "Align rig&ht\tCtrl+Alt+R"},
    {0, nullptr},
    {33238, "Ali&gn top\tCtrl+Alt+T"},
    {33240, "Center vertica&lly\tCtrl+Alt+M"},
    {33239, "Align botto&m\tCtrl+Alt+B"},
    {0, nullptr},
    {33244, "Distribute horizontall&y\tCtrl+Alt+H"},
    {33243, "Distribute verticall&y\tCtrl+Alt+I"},
    {33242, "Distribute horizontally with e&qual spaces\tCtrl+Shift+Alt+H"},
    {33241, "Distribute vertically with e&qual spaces\tCtrl+Shift+Alt+I"},
};

}  // namespace

// The modes are those DragOverCourier asks for with Ctrl and Alt or Shift and Ctrl held; the plain
// paste, 57637, falls to 0.
int VComposer::PasteMode(int id) const {
  switch (id) {
    case 32879: return 16;
    case 32880: return 32;
    case 32878: return 64;
    default: return 0;
  }
}

bool VComposer::ReadClipboard(VOleCourier& courier) {
  if (!VOleCourier::IsOnClipboard()) return false;
  try {
    return courier.Paste();
  } catch (const VException&) {
    // A courier that does not load is as good as none.
    return false;
  }
}

// True means only that the id is known here; whether the command may run is what goes into ui.
// Commands that change the model also require the idle state, so none is offered in the middle of
// a mouse interaction.
bool VComposer::OnUpdateCommand(VCmdUI& ui) {
  const int id = ui.GetId();
  switch (id) {
    case 57634:
      ui.Enable((GetCapabilities() & 0x2) && IsIdle());
      return true;
    case 57635:
      // This command copies and then deletes, so it needs both the delete bit 0x1 and the copy bit
      // 0x2.
      ui.Enable((GetCapabilities() & 0x3) == 0x3 && IsIdle());
      return true;
    case 32798:
      ui.Enable((GetCapabilities() & 0x1) && IsIdle());
      return true;
    case 57637:
    case 32879:
    case 32880:
    case 32878: {
      VOleCourier courier(0, 0);
      // The order matters for cost: the clipboard is loaded only when idle, and the model is asked
      // only about a courier that did load.
      ui.Enable(IsIdle() && ReadClipboard(courier) && CanDropCourier(&courier, PasteMode(id)));
      return true;
    }
    case 57642:
      ui.Enable(true);
      return true;
    case 32808:
      ui.Enable(IsIdle() && CanRename());
      return true;
    case 32810:
    case 32811:
    case 32812:
    case 32813:
      ui.Enable((GetCapabilities() & 0x4) && IsIdle());
      return true;
    case 32853:
      ui.Enable(true);
      ui.SetCheck(gridShown_);
      return true;
    case 32860:
      ui.Enable(protoValid_);
      // The outline setting can stay on while there is no valid prototype; the check mark is then
      // withheld.
      ui.SetCheck(protoValid_ && outlineMode_);
      return true;
    case 32854:
    case 32856:
    case 32857:
    case 32858:
      ui.Enable(true);
      return true;
    case 32876:
      ui.Enable((GetCapabilities() & 0x100) && IsIdle());
      return true;
    case PanePosition:
    case PaneSize: {
      VPoint p;
      // Without a state, or when the state has nothing to report, the pane stays enabled but is
      // blanked, which removes the previous numbers.
      const bool has = state_ && (id == PanePosition ? state_->GetPosInfo(p) : state_->GetSizeInfo(p));
      ui.Enable(true);
      ui.SetText(has ? QString(id == PanePosition ? "%1, %2" : "%1 x %2").arg(p.x).arg(p.y) : QString());
      return true;
    }
    case PaneCount: {
      int total = 0, selected = 0;
      GetMemberCounts(total, selected);
      ui.Enable(true);
      // A selection takes precedence over the total, and an empty model shows nothing.
      ui.SetText(selected > 0 ? QString("%1 selected").arg(selected)
                              : total > 0 ? QString("%1 total").arg(total) : QString());
      return true;
    }
    case ComboZoom:
      ui.Enable(true);
      ui.SetText(QString("%1 %").arg(std::lround(zoom_ * 100)));
      return true;
    case ComboGrid:
      ui.Enable(true);
      ui.SetText(QString("%1 x %1").arg(gridSize_));
      return true;
    default:
      break;
  }
  if (id >= 33235 && id <= 33240) {
    int total = 0, selected = 0;
    GetMemberCounts(total, selected);
    // A single selected member can still be aligned unless AreBricksSelected answers true for it.
    ui.Enable(IsIdle() && (GetCapabilities() & 0x8) && !(selected <= 1 && AreBricksSelected()));
    return true;
  }
  if (id >= 33241 && id <= 33244) {
    int total = 0, selected = 0;
    GetMemberCounts(total, selected);
    // Distributing starts at three members.
    ui.Enable(IsIdle() && (GetCapabilities() & 0x8) && selected > 2);
    return true;
  }
  return false;
}

// The idle and capability conditions live in OnUpdateCommand and are not tested again here. As
// there, true means the id was recognised, even if nothing was done.
bool VComposer::OnCommand(int id) {
  switch (id) {
    case 57634:
    case 57635: {
      VOleCourier courier(CoreId(GetCore()), 0);
      // Leaving here when nothing could be copied also keeps 57635 from deleting a selection that
      // never reached the courier.
      if (!CopySelectionToCourier(&courier)) return true;
      courier.Copy(false);
      if (id == 57635) DeleteSelection();
      return true;
    }
    case 32798:
      DeleteSelection();
      return true;
    case 57637:
    case 32879:
    case 32880:
    case 32878: {
      VOleCourier courier(0, 0);
      if (ReadClipboard(courier)) PasteCourier(&courier, PasteMode(id));
      return true;
    }
    case 57642:
      SelectAll(true);
      return true;
    case 32808:
      Rename();
      return true;
    case 32853:
      SetGridShown(!gridShown_);
      return true;
    case 32860:
      SetOutlineMode(!outlineMode_);
      return true;
    case 32854:
      ZoomIn();
      return true;
    case 32856:
      ZoomOut();
      return true;
    case 32857:
      SetZoom(1);
      return true;
    case 32858:
      // Client pixels are content pixels minus the scroll position, so a position of -7 sets the
      // canvas origin 7 pixels in from the top left corner.
      ScrollTo({-7, -7}, false);
      return true;
    case 32876:
      OpenMember(1);
      return true;
    default:
      break;
  }
  if (id >= 32810 && id <= 32813) {
    RestackSelection(id - 32810);
    return true;
  }
  if (id >= 33235 && id <= 33240) {
    // The argument follows the id, not the menu row: "Align right" is the third row but passes
    // 33236 - 33235 = 1.
    AlignSelection(id - 33235);
    return true;
  }
  if (id >= 33241 && id <= 33244) {
    // Counted down from the last id: 33244 gives 0, 33243 gives 1, and the equal-space commands
    // 33242 and 33241 give 2 and 3.
    DistributeSelection(33244 - id);
    return true;
  }
  return false;
}

// ---- combos

const QStringList& VComposer::ZoomTexts() {
  static const QStringList texts = {"25 %",  "50 %",  "75 %",  "100 %", "125 %", "150 %", "175 %", "200 %",
                                    "250 %", "300 %", "400 %", "500 %", "600 %", "700 %", "800 %"};
  return texts;
}

const QStringList& VComposer::GridTexts() {
  static const QStringList texts = {"2 x 2",   "4 x 4",   "5 x 5",   "8 x 8",
                                    "10 x 10", "16 x 16", "20 x 20", "32 x 32"};
  return texts;
}

bool VComposer::ApplyZoomText(const QString& text) {
  QString t = text.trimmed();
  if (int cut = t.indexOf(QLatin1Char('%')); cut >= 0) t.truncate(cut);
  float value = 0;
  // Written as a negated range so that NaN, which from_chars can read from text, is refused too.
  // "125 %" is cut to "125 ", read as 125 and set as zoom 1.25.
  if (!ReadNumber(t, value) || !(value >= 25 && value <= 800)) return false;
  SetZoom(value / 100);
  return true;
}

bool VComposer::ApplyGridText(const QString& text) {
  QString t = text.trimmed();
  // Only the number before the x counts: "16 x 16" gives 16, and "8 x 4" gives 8.
  if (int cut = t.indexOf(QLatin1Char('x')); cut >= 0) t.truncate(cut);
  int32_t value = 0;
  if (!ReadNumber(t, value) || value < 1 || value > 32) return false;
  SetGridSize(value);
  return true;
}

bool VComposer::OnComboNotify(VComboButton* combo, int controlId, int code) {
  if (controlId != ComboZoomControl && controlId != ComboGridControl) return false;
  const bool zoom = controlId == ComboZoomControl;
  if (code == VComboButton::DropDown) {
    VWaitCursor wait;
    // The current text comes from the same update that labels the combo. Its format matches the
    // list rows, so a zoom of 1.25 yields "125 %", which is also a row.
    VCmdUI ui(zoom ? ComboZoom : ComboGrid);
    OnUpdateCommand(ui);
    combo->SetItems(zoom ? ZoomTexts() : GridTexts(), ui.GetText());
  } else if (code == VComboButton::SelEndOk) {
    VWaitCursor wait;
    if (zoom)
      ApplyZoomText(combo->GetSelection());
    else
      ApplyGridText(combo->GetSelection());
  }
  // Other notifications of these two combos count as handled, though nothing is done for them.
  return true;
}

bool VComposer::OnControlNotify(QWidget* control, int controlId, int code) {
  auto* combo = qobject_cast<VComboButton*>(control);
  return combo && OnComboNotify(combo, controlId, code);
}

// ---- context menu

std::unique_ptr<VPopupMenu> VComposer::CreateContextMenu() {
  auto menu = std::make_unique<VPopupMenu>();
  menu->AppendMemberItems();
  menu->AppendSeparator();
  menu->AppendItems(VPopupMenu::RestackItems);
  menu->AppendSeparator();
  menu->AppendItems(arrangeItems);
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    VCmdUI ui(action->data().toInt());
    // The call is virtual, so a derived composer can answer for rows this class does not know. A
    // row nobody answers is disabled.
    const bool answered = OnUpdateCommand(ui);
    action->setEnabled(answered && ui.IsEnabled());
  }
  return menu;
}

void VComposer::ShowContextMenu(const QPoint& globalPos) {
  std::unique_ptr<VPopupMenu> menu = CreateContextMenu();
  // The menu is destroyed when this function returns, so nothing may hold on to it after Track.
  menu->Track(this, globalPos.x(), globalPos.y());
}

// ---- drop target

VPoint VComposer::ClientToCanvas(int x, int y) const { return ToCanvas(VPoint(x, y) + scroll_); }

int VComposer::DragOverFiles(const VFiles& files, int keys, int, int) {
  if (keys & KeysShift) return 0;
  return CanDropFiles(files) ? 1 : 0;
}

int VComposer::DragOverCourier(VOleCourier& courier, int keys, int, int) {
  const bool shift = keys & KeysShift, ctrl = keys & KeysControl;
  const bool alt = (keys & KeysAlt) || (QGuiApplication::keyboardModifiers() & Qt::AltModifier);
  const int core = CoreId(GetCore());
  // A core number of 0 never counts as own.
  const bool own = core != 0 && static_cast<VCourier&>(courier).IsSource(core, 0);
  int base = 1;
  // Shift asks for effect 2 instead of 1, but within the same core the base is 0, so a plain Shift
  // drag there is answered with 0 even if the model would accept the courier.
  if (shift) base = own ? 0 : 2;
  int mode = 0, answer = 0;
  // Bit 0x4 marks an answer that carries a mode, and the mode's own bit is added to it. Ctrl+Alt
  // gives 1 | 0x44 = 0x45; Shift+Ctrl from another core gives 2 | 0x14 = 0x16.
  if (!shift && ctrl && alt) {
    mode = 64;
    answer = CanDropCourier(&courier, mode) ? base | 0x44 : 0;
  } else if (shift && ctrl) {
    mode = alt ? 32 : 16;
    answer = CanDropCourier(&courier, mode) ? base | (alt ? 0x24 : 0x14) : 0;
  } else if (CanDropCourier(&courier, 0)) {
    answer = base;
  } else if (base == 1 && CanDropCourier(&courier, 64)) {
    // A plain drag the model refuses in mode 0 is offered again in mode 64, with the same answer
    // as Ctrl+Alt.
    answer = 0x45;
  }
  // Kept to say why, should the drag end here.
  refused_.reset(answer || !base ? nullptr : new VCourier(courier));
  // Stays 0 when the mode 64 retry failed as well, so the refusal is explained for the mode the
  // keys asked for.
  refusedMode_ = mode;
  return answer;
}

void VComposer::OnDropRefused(int, int) {
  // Moving the courier out first empties refused_, so one refusal is reported once.
  const std::unique_ptr<VCourier> courier = std::move(refused_);
  if (courier) RefuseDrop(courier.get(), refusedMode_);
}

int VComposer::DropFiles(const VFiles& files, int effect, int x, int y) {
  return DropFiles(ClientToCanvas(x, y), files) ? effect : 0;
}

int VComposer::DropCourier(VOleCourier& courier, int effect, int x, int y) {
  int mode = 0;
  // The mode bits count only together with 0x4: 0x45 gives mode 64, while a plain 1 or 2 gives 0.
  if (effect & 0x4) {
    if (effect & 0x10)
      mode = 16;
    else if (effect & 0x20)
      mode = 32;
    else if (effect & 0x40)
      mode = 64;
  }
  return DropCourier(ClientToCanvas(x, y), &courier, mode) ? effect : 0;
}

void VComposer::OnDragHover(int tick, int x, int y) {
  const VPoint point = ClientToCanvas(x, y);
  auto scrollNearCursor = [&] {
    const VPoint c = VPoint(x, y) + scroll_;
    EnsureVisible(VRect(c.x - 32, c.y - 32, c.x + 32, c.y + 32), true);
  };
  // Tick 20 is kept for selecting the member under the cursor and does not scroll.
  if (tick == 20) {
    VOleCourier scratch(0, 0);
    if (FindMemberAt(point, &scratch)) SelectAt(point, true);
    return;
  }
  if (tick == 60 && (GetCapabilities() & 0x200)) {
    VOleCourier scratch(0, 0);
    if (FindMemberAt(point, &scratch)) OpenMember(0);
  }
  // Scrolling speeds up the longer the drag hovers: first at widely spaced ticks, then at every
  // second one from 24 to 50, then at each. Tick 60 can open a member and still scrolls.
  const bool scrolls = tick == 0 || tick == 6 || tick == 10 || tick == 14 || tick == 18 || tick == 22 ||
                       (tick >= 24 && tick <= 50 && tick % 2 == 0) || tick > 50;
  if (scrolls) scrollNearCursor();
}
