#pragma once

#include <vector>

#include <QKeySequence>
#include <QList>

class QKeyEvent;

// The main menu (128) and its accelerator table (128) as data.
struct VMenuEntry {
  int id;            // 0: separator
  const char* text;  // with "\t" and the key names the menu shows
  bool grayed = false;
};

struct VMenuPopup {
  const char* title;
  std::vector<VMenuEntry> entries;
};

struct VAccelerator {
  int id;
  QKeyCombination key;
};

const std::vector<VMenuPopup>& MainMenu();
const std::vector<VAccelerator>& MainAccelerators();
// The keys of a command in table order; empty when it has none.
QList<QKeySequence> AcceleratorKeys(int id);
// Whether the key pressed is one of the command's keys.
bool IsAcceleratorOf(int id, const QKeyEvent* event);
