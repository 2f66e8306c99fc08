/*
 * Supplies the factories that create the toolbars' combos and search box, and answers what these
 * controls report. Each factory is stored under a command id and wires its new control so that
 * notifications arrive in OnComboNotify with the control id and a code. A search goes on to the
 * help code, zoom and grid go to the composer side, and profile, language and styles work with the
 * storage and the session. Opening one of these lists fills it, and ending a choice passes it to
 * the session, from which the display is then refreshed.
 */
#include <algorithm>

#include <QApplication>

#include "controls/ControlEvents.h"
#include "controls/VComboButton.h"
#include "controls/VToolBar.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"
#include "shells/VSession.h"

namespace {

QStringList ToList(const VStringVector& strings) {
  QStringList list;
  for (int i = 0; i < strings.GetSize(); ++i) list << ToQString(strings.Get(i));
  return list;
}

// The combos tell the frame of the window they live in.
template <class Button>
void Connect(Button* button) {
  // The button is also the context object, so the connection ends when the button is destroyed.
  // Its window is looked up at each notification because a toolbar can float or dock after the
  // connection was made.
  QObject::connect(button, &Button::Notify, button, [button](int id, int code) {
    // A floating toolbar is a window of its own: then the program's frame owns it.
    auto* frame = qobject_cast<VMainFrame*>(button->window());
    if (!frame && VApplication::Instance()) frame = VApplication::Instance()->GetMainFrame();
    if (frame) frame->OnComboNotify(button, id, code);
  });
}

}  // namespace

void VMainFrame::RegisterComboButtons() {
  auto& map = VCustomToolBar::ButtonMap();
  // The map is shared, and entry 101 serves as the mark that it has been filled already.
  if (map.count(101)) return;
  // Tooltip and status-bar prompt, as the toolbar's string table gives them.
  const auto texts = [](QWidget* widget, const char* tip, const char* prompt, int width) {
    widget->setToolTip(QString::fromLatin1(tip));
    widget->setStatusTip(QString::fromLatin1(prompt));
    widget->setMinimumWidth(width);
  };
  // The composer's zoom and grid keep their lists in order.
  // The zoom and grid combos are narrow: their longest entry ("800 %",
  // "32 x 32") must still show whole beside the drop-down arrow.
  auto list = [texts](int controlId, bool sorted, const char* tip, const char* prompt, int width, int letters = 0) {
    // Captures by copy because the factory runs later, when a toolbar needs the control and the
    // arguments of this call are gone.
    return [=](QWidget* parent) -> QWidget* {
      auto* combo = new VListComboButton(controlId, sorted, parent);
      texts(combo, tip, prompt, width);
      if (letters) {
        combo->setMinimumContentsLength(letters);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The size hint depends on the two settings above, so it is read after them. With a width
        // of 60 and a hint of 72 the combo gets 72; with a hint of 50 it stays at 60.
        combo->setMinimumWidth(std::max(width, combo->minimumSizeHint().width()));
      }
      Connect(combo);
      return combo;
    };
  };
  map[101] = list(1006, true, "Profile", "Select the profile for code generation and prototyping", 160);
  map[102] = list(1007, true, "Language", "Select the current language for prototyping", 160);
  map[103] = list(1014, false, "Zoom", "Select the zoom factor to display Composer content", 60, 5);
  map[105] = list(1016, false, "Grid", "Select the grid value", 70, 7);
  map[106] = [texts](QWidget* parent) -> QWidget* {
    auto* combo = new VCheckComboButton(1027, parent);
    texts(combo, "Styles", "Select the styles for prototyping", 160);
    Connect(combo);
    return combo;
  };
  map[107] = [texts](QWidget* parent) -> QWidget* {
    auto* box = new VSearchEditButton(1025, parent);
    texts(box, "Search documentation", "Search the online documentation", 160);
    Connect(box);
    return box;
  };
}

void VMainFrame::OnComboNotify(QWidget* button, int controlId, int code) {
  if (code == VSearchEditButton::SearchCommitted) {
    GatherHelpKeywords(button, button);
    return;
  }
  if (controlId == 1014 || controlId == 1016) {
    // The composer owns these: the focus window first, then the tab row's editor.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
      if (auto* target = dynamic_cast<VCommandTarget*>(w); target && target->OnControlNotify(button, controlId, code))
        return;
    if (panels_.editorTab) panels_.editorTab->OnControlNotify(button, controlId, code);
    return;
  }
  auto* combo = qobject_cast<VComboButton*>(button);
  if (!combo) return;
  VStorage* storage = storage_.get();
  VSession* session = session_.get();
  // Lists are filled at the moment they open, so they match the storage as it is then. Without a
  // project the list opens empty instead of showing old entries.
  if (code == VComboButton::DropDown) {
    if (!storage || !session) {
      combo->FillList({});
      return;
    }
    if (controlId == 1006)
      combo->SetItems(ToList(storage->GetProfiles()), ToQString(session->GetProfile()));
    else if (controlId == 1007)
      combo->SetItems(ToList(storage->GetLanguages()), ToQString(session->GetLanguage()));
    else if (auto* styles = qobject_cast<VCheckComboButton*>(combo); styles && controlId == 1027)
      styles->SetItems(ToList(storage->GetStyles()), ToList(session->GetStyles()));
    return;
  }
  if (code != VComboButton::SelEndOk || !session) return;
  // Draws at once rather than through the event loop, which cannot run again until the session has
  // finished the selection.
  repaint();
  VWaitCursor wait;
  if (auto* styles = qobject_cast<VCheckComboButton*>(combo)) {
    session->SelectStyles(styles->GetCheckedItems());
  } else {
    const QString selection = combo->GetSelection();
    if (selection.isEmpty()) return;
    if (controlId == 1006) session->SelectProfile(ToVString(selection));
    if (controlId == 1007) session->SelectLanguage(ToVString(selection));
  }
  // Sets the combos again from the session, so they show what it holds now and not merely what was
  // picked.
  UpdateCommandUI();
}

void VMainFrame::ShowSessionStyles(VCheckComboButton* styles) {
  styles->setEnabled(storage_ != nullptr);
  styles->SetCheckedItems(session_ ? ToList(session_->GetStyles()) : QStringList(), false);
}
