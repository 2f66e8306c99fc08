/*
 * Maps control ids to factories for tool windows; an empty factory removes its entry.
 */
#include "frame/VMainFrame.h"

namespace {

std::map<int, VMainFrame::ToolWindowFactory>& Factories() {
  static std::map<int, VMainFrame::ToolWindowFactory> factories;
  return factories;
}

}  // namespace

void VMainFrame::SetToolWindowFactory(int controlId, ToolWindowFactory factory) {
  if (factory)
    Factories()[controlId] = std::move(factory);
  else
    Factories().erase(controlId);
}

// Gives null for an id without a factory.
VDockable* VMainFrame::MakeToolWindow(int controlId) {
  const auto it = Factories().find(controlId);
  return it == Factories().end() ? nullptr : it->second(*this);
}
