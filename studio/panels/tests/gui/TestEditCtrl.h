#pragma once

#include <QString>
#include <vector>

#include "panels/VTulanEditCtrl.h"

// The editor with its source hooks recorded.
class TestEditCtrl : public VTulanEditCtrl {
public:
  std::vector<QString> stored;
  int returns = 0;
  std::vector<char16_t> scope;
  std::vector<QString> textAtScope;
  std::vector<std::pair<int, bool>> toggled;
  // Runs inside StoreText, while the commit is under way.
  std::function<void()> duringStore;

  using VTulanEditCtrl::keyPressEvent;

protected:
  void StoreText() override {
    stored.push_back(GetText());
    if (duringStore) duringStore();
  }
  void ReturnToInspector() override { ++returns; }
  void OpenScopeAssistant(char16_t character) override {
    scope.push_back(character);
    textAtScope.push_back(GetText());
  }
  void OnBreakpointToggled(int line, bool on) override { toggled.emplace_back(line, on); }
};
