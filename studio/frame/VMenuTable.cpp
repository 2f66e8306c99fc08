/*
 * Holds the main menu and the keyboard shortcuts as two tables that are joined only by command id.
 * MainMenu supplies the texts, including the key names shown behind the tab, while
 * MainAccelerators holds the keys themselves; a changed shortcut therefore has to be edited in
 * both. AcceleratorKeys and IsAcceleratorOf search the second table, the one by command and the
 * other by a key event. Both tables are built on first use and stay unchanged afterwards.
 */
#include "frame/VMenuTable.h"

#include <QKeyEvent>

namespace {

// These short names keep the rows below readable. They have the flags type, so combinations such
// as Ctrl | Shift can be passed straight to K.
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
// The numeric keypad digits (virtual keys 96 to 105) and its plus and minus.
constexpr Qt::KeyboardModifiers Pad = Qt::KeypadModifier;

QKeyCombination K(Qt::KeyboardModifiers mods, Qt::Key key) { return QKeyCombination(mods, key); }
// Works because Qt numbers Key_0 to Key_9 consecutively; n has to lie between 0 and 9. Digit(4) is
// Key_4.
Qt::Key Digit(int n) { return static_cast<Qt::Key>(Qt::Key_0 + n); }

}  // namespace

// The popups stand in the order of the menu bar. A row with id 0 and a null text separates groups,
// so code that walks the rows has to test for it before using the text. In a text, '&' precedes
// the mnemonic letter and a tab separates the label from the key name, which is how
// VMenuBarFeature measures and paints it. The ids are the ones that command handlers switch on:
// 33148, "Step into", ends in VMainFrame::OnDebuggerCommand.
const std::vector<VMenuPopup>& MainMenu() {
  // Built once, on the first call; callers may keep the reference for as long as the program runs.
  static const std::vector<VMenuPopup> menu = {
      {"&PROJECT",
       {{32772, "&New ...\tCtrl+N"},
        {32773, "&Open ...\tCtrl+O"},
        {32776, "Open &example ..."},
        {0, nullptr},
        {33400, "&Save\tCtrl+S"},
        {32775, "&Close"},
        {0, nullptr},
        {57616, "<no recent files>", true},
        {0, nullptr},
        {57665, "E&xit\tAlt+F4"}}},
      {"&EDIT",
       {{57643, "&Undo\tCtrl+Z"},
        {57644, "&Redo\tCtrl+Y"},
        {0, nullptr},
        {57635, "Cu&t\tCtrl+X"},
        {57634, "&Copy\tCtrl+C"},
        {57637, "&Paste\tCtrl+V"},
        {32798, "&Delete\tDel"},
        {0, nullptr},
        {32879, "Deri&ved paste\tCtrl+Shift+V"},
        {32880, "Variant pa&ste\tCtrl+Shift+Alt+V"},
        {32878, "&Instance paste\tCtrl+Alt+V"},
        {0, nullptr},
        {57642, "Select &all\tCtrl+A"},
        {0, nullptr},
        {32808, "Re&name ...\tF2"},
        {0, nullptr},
        {32887, "Override class &member\tCtrl+M"},
        {32809, "Restore de&fault value\tCtrl+R"}}},
      {"&ARRANGE",
       {{32810, "Restac&k up\tCtrl+Up"},
        {32811, "Restack do&wn\tCtrl+Down"},
        {32812, "Restack t&op most\tCtrl+Shift+Up"},
        {32813, "Restack &back most\tCtrl+Shift+Down"},
        {0, nullptr},
        {33235, "Align le&ft\tCtrl+Alt+L"},
        {33237, "Center hori&zontally\tCtrl+Alt+C"},
        {33236, "Align &right\tCtrl+Alt+R"},
        {0, nullptr},
        {33238, "Ali&gn top\tCtrl+Alt+T"},
        {33240, "Center &vertically\tCtrl+Alt+M"},
        {33239, "Align botto&m\tCtrl+Alt+B"},
        {0, nullptr},
        {33244, "&Distribute horizontally\tCtrl+Alt+H"},
        {33243, "Distribute verticall&y\tCtrl+Alt+I"},
        {33242, "Distribute horizontally with e&qual spaces\tCtrl+Shift+Alt+H"},
        {33241, "Distribute vertically with equal s&paces\tCtrl+Shift+Alt+I"},
        {0, nullptr},
        {45009, "Indent code rig&ht\tTab"},
        {45049, "Indent code &left\tShift+Tab"}}},
      {"&SEARCH",
       {{32801, "Find in &project ...\tCtrl+Shift+F"},
        {0, nullptr},
        {258, "&Find text in Editor ...\tCtrl+F"},
        {259, "R&eplace text in Editor ...\tCtrl+H"}}},
      {"&NAVIGATE",
       {{32876, "Op&en\tReturn"},
        {0, nullptr},
        {32842, "&Project\tCtrl+Shift+P"},
        {32845, "&Unit\tCtrl+Shift+U"},
        {33194, "&Origin\tCtrl+Shift+O"},
        {32846, "&Super class\tCtrl+Shift+S"},
        {32848, "&Ancestor\tCtrl+Shift+A"},
        {32847, "&First ancestor\tCtrl+Shift+D"},
        {32850, "From selected &text\tCtrl+Shift+T"},
        {0, nullptr},
        {32838, "&Next Composer\tCtrl+F6"},
        {32839, "&Previous Composer\tCtrl+Shift+F6"},
        {0, nullptr},
        {33207, "Ne&xt Log message\tF4"},
        {33208, "Pre&vious Log message\tShift+F4"}}},
      {"&BUILD",
       {{33300, "&Build this profile\tF8"},
        {33303, "Build in batch &mode ...\tShift+F8", true},
        {0, nullptr},
        {32886, "&Reload class\tF7"},
        {32881, "&Start Prototyper\tF5"},
        {33230, "&Start Prototyper with application class\tCtrl+F5"},
        {0, nullptr},
        {33214, "Start Prototyper with &color statistic ..."},
        {33216, "&Generate CLUT file ..."},
        {0, nullptr},
        {33305, "&Extract documentation ..."}}},
      {"&DEBUG",
       {{33153, "&Pause"},
        {33152, "&Continue\tF5"},
        {33154, "C&ancel\tShift+F5"},
        {33163, "Force &garbage collection\tCtrl+Shift+F5"},
        {0, nullptr},
        {33150, "Step o&ver\tF10"},
        {33148, "Step &into\tF11"},
        {33149, "Step &out\tShift+F11"},
        {33161, "Step &through\tShift+F10"},
        {0, nullptr},
        {33160, "Toggle &breakpoint\tF9"},
        {33158, "&Remove all breakpoints ..."},
        {0, nullptr},
        {33175, "&Show current statement\tF12"},
        {0, nullptr},
        {33229, "Track screen &updates"}}},
      {"E&XTRAS",
       {{32860, "Outlin&e view mode\tCtrl+E"},
        {0, nullptr},
        {32854, "Zoom &in\tCtrl+ +"},
        {32856, "Zoom &out\tCtrl+ -"},
        {32857, "Zoom 1&00 %\tCtrl+0"},
        {32858, "Scroll &to origin\tCtrl+D"},
        {0, nullptr},
        {32862, "Ma&gnetic snap mode\tCtrl+G"},
        {32861, "Pixel &accurate mode\tCtrl+I"},
        {0, nullptr},
        {33233, "Show &whitespace signs\tCtrl+Shift+8"},
        {33228, "Enable &virtual space"},
        {0, nullptr},
        {33227, "Enable auto &save"}}},
      {"&WINDOW",
       {{32840, "Close t&his Composer\tCtrl+F4"},
        {32865, "Close &all Composers"},
        {32866, "Close othe&r Composers"},
        {0, nullptr},
        {32843, "&Composer\tAlt+0"},
        {32821, "&Templates\tAlt+1"},
        {33232, "&Browser\tAlt+2"},
        {32822, "&Inspector\tAlt+3"},
        {32841, "&Editor\tAlt+4"},
        {32823, "&Log\tAlt+5"},
        {0, nullptr},
        {33172, "&Variables\tAlt+6"},
        {33162, "Call&stack\tAlt+7"},
        {33165, "Tulan &Objects\tAlt+8"},
        {33164, "&Memory (RAM) usage\tAlt+9"},
        {33171, "Show/hide &debugger windows\tF6"},
        {0, nullptr},
        {32873, "Lin&k Editor to Inspector"}}},
      {"&HELP",
       {{57671, "&Context sensitive help ...\tF1"},
        {0, nullptr},
        {32888, "Visit Korvane &product page ..."},
        {33231, "Visit 'Ask Korvane' &support page ..."},
        {0, nullptr},
        {33201, "Always check for latest &version"},
        {0, nullptr},
        {57664, "&About Korvane ..."}}},
  };
  return menu;
}

// One row is one key for one command, and a command may have several rows: 32840 answers to
// Ctrl+F4 and Ctrl+W. No combination belongs to two different ids, and new rows should keep it
// that way, because Qt treats a shortcut claimed twice as ambiguous and triggers neither action
// normally. A command can also have keys without standing in MainMenu, as 1082 and 1083 do.
const std::vector<VAccelerator>& MainAccelerators() {
  // The lambda lets the table be completed by a loop while the finished vector is const. It runs
  // only on the first call.
  static const std::vector<VAccelerator> table = [] {
    std::vector<VAccelerator> t = {
        {258, K(Ctrl, Qt::Key_F)},
        {259, K(Ctrl, Qt::Key_H)},
        {1082, K(None, Qt::Key_F3)},
        {1083, K(Shift, Qt::Key_F3)},
        {32772, K(Ctrl, Qt::Key_N)},
        {32773, K(Ctrl, Qt::Key_O)},
        {32798, K(None, Qt::Key_Delete)},
        {32801, K(Ctrl | Shift, Qt::Key_F)},
        {32808, K(None, Qt::Key_F2)},
        {32809, K(Ctrl, Qt::Key_R)},
        {32810, K(Ctrl, Qt::Key_Up)},
        {32811, K(Ctrl, Qt::Key_Down)},
        {32812, K(Ctrl | Shift, Qt::Key_Up)},
        {32813, K(Ctrl | Shift, Qt::Key_Down)},
        {32838, K(Alt, Qt::Key_Right)},
        {32839, K(Alt, Qt::Key_Left)},
        {32840, K(Ctrl, Qt::Key_F4)},
        {32840, K(Ctrl, Qt::Key_W)},
        {32842, K(Ctrl | Shift, Qt::Key_P)},
        {32845, K(Ctrl | Shift, Qt::Key_U)},
        {32846, K(Ctrl | Shift, Qt::Key_S)},
        {32847, K(Ctrl | Shift, Qt::Key_D)},
        {32848, K(Ctrl | Shift, Qt::Key_A)},
        {32850, K(Ctrl | Shift, Qt::Key_T)},
        {32854, K(Ctrl | Pad, Qt::Key_Plus)},
        {32854, K(Ctrl, Qt::Key_Equal)},
        // The plus of the "=" key, typed with Shift as the menu shows it.
        {32854, K(Ctrl, Qt::Key_Plus)},
        {32854, K(Ctrl | Shift, Qt::Key_Plus)},
        {32856, K(Ctrl | Pad, Qt::Key_Minus)},
        {32856, K(Ctrl, Qt::Key_Minus)},
        {32857, K(Ctrl, Qt::Key_0)},
        {32857, K(Ctrl | Pad, Qt::Key_0)},
        {32858, K(Ctrl, Qt::Key_D)},
        {32860, K(Ctrl, Qt::Key_E)},
        {32861, K(Ctrl, Qt::Key_I)},
        {32862, K(Ctrl, Qt::Key_G)},
        {32878, K(Ctrl | Alt, Qt::Key_V)},
        {32878, K(Ctrl | Alt, Qt::Key_Insert)},
        {32879, K(Ctrl | Shift, Qt::Key_V)},
        {32879, K(Ctrl | Shift, Qt::Key_Insert)},
        {32880, K(Ctrl | Alt | Shift, Qt::Key_V)},
        {32880, K(Ctrl | Alt | Shift, Qt::Key_Insert)},
        {32886, K(None, Qt::Key_F7)},
        {32887, K(Ctrl, Qt::Key_M)},
        {33148, K(None, Qt::Key_F11)},
        {33149, K(Shift, Qt::Key_F11)},
        {33150, K(None, Qt::Key_F10)},
        {33154, K(Shift, Qt::Key_F5)},
        {33160, K(None, Qt::Key_F9)},
        {33161, K(Shift, Qt::Key_F10)},
        {33163, K(Ctrl | Shift, Qt::Key_F5)},
        {33171, K(None, Qt::Key_F6)},
        {33175, K(None, Qt::Key_F12)},
        {33194, K(Ctrl | Shift, Qt::Key_O)},
        {33207, K(None, Qt::Key_F4)},
        {33208, K(Shift, Qt::Key_F4)},
        {33230, K(Ctrl, Qt::Key_F5)},
        {33233, K(Ctrl | Shift, Qt::Key_8)},
        {33235, K(Ctrl | Alt, Qt::Key_L)},
        {33236, K(Ctrl | Alt, Qt::Key_R)},
        {33237, K(Ctrl | Alt, Qt::Key_C)},
        {33238, K(Ctrl | Alt, Qt::Key_T)},
        {33239, K(Ctrl | Alt, Qt::Key_B)},
        {33240, K(Ctrl | Alt, Qt::Key_M)},
        {33241, K(Ctrl | Alt | Shift, Qt::Key_I)},
        {33242, K(Ctrl | Alt | Shift, Qt::Key_H)},
        {33243, K(Ctrl | Alt, Qt::Key_I)},
        {33244, K(Ctrl | Alt, Qt::Key_H)},
        {33300, K(None, Qt::Key_F8)},
        {33303, K(Shift, Qt::Key_F8)},
        {33400, K(Ctrl, Qt::Key_S)},
        {57634, K(Ctrl, Qt::Key_C)},
        {57634, K(Ctrl, Qt::Key_Insert)},
        {57635, K(Shift, Qt::Key_Delete)},
        {57635, K(Ctrl, Qt::Key_X)},
        {57637, K(Ctrl, Qt::Key_V)},
        {57637, K(Shift, Qt::Key_Insert)},
        {57642, K(Ctrl, Qt::Key_A)},
        {57643, K(Alt, Qt::Key_Backspace)},
        {57643, K(Ctrl, Qt::Key_Z)},
        {57644, K(Alt | Shift, Qt::Key_Backspace)},
        {57644, K(Ctrl, Qt::Key_Y)},
    };
    // Alt with a digit of the top row or of the keypad: the tool windows.
    const struct {
      int id;
      // The digit has to match the Alt key named in the window menu: 32841, the Editor, has 4 here
      // and "Alt+4" there.
      int digit;
    } windows[] = {{32843, 0}, {32821, 1}, {33232, 2}, {32822, 3}, {32841, 4},
                   {32823, 5}, {33172, 6}, {33162, 7}, {33165, 8}, {33164, 9}};
    // Adds two rows for each window, 20 in all, behind the fixed ones.
    for (const auto& w : windows) {
      t.push_back({w.id, K(Alt, Digit(w.digit))});
      // The keypad flag is part of a key combination, so this row differs from the one before it.
      // The plain row is needed as well, because IsAcceleratorOf compares without that flag.
      t.push_back({w.id, K(Alt | Pad, Digit(w.digit))});
    }
    return t;
  }();
  return table;
}

// Collects the keys of a command in table order. The order matters where the list goes to
// QAction::setShortcuts, which takes the first key as the primary one: 32857 gives Ctrl+0 before
// its keypad variant. A command without a row, such as 33153, gets an empty list.
QList<QKeySequence> AcceleratorKeys(int id) {
  QList<QKeySequence> keys;
  for (const VAccelerator& a : MainAccelerators())
    if (a.id == id) keys << QKeySequence(a.key);
  return keys;
}

// Tells whether a key event is one of the shortcuts of a given command. Apart from the keypad flag
// the modifiers must match exactly: Ctrl+Shift+F belongs to 32801 and is not taken for 258, whose
// row is Ctrl+F.
bool IsAcceleratorOf(int id, const QKeyEvent* event) {
  // Without the keypad flag, Ctrl with the keypad's 0 becomes plain Ctrl+0 and finds the row of
  // 32857. Rows that contain Pad can therefore not match here, and each of them needs a twin
  // without Pad under the same id, as all of them have now.
  const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
  for (const VAccelerator& a : MainAccelerators())
    if (a.id == id && a.key == pressed) return true;
  // Reached for an id that has no rows as well as for a key that belongs to another command.
  return false;
}
