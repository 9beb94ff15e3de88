/*
 * Sorts the page's panels into two aligned lists by whether their Y range is locked, moves names
 * between them and writes the result back. A slot's index is the panel's index, so the page's
 * panel order must not change between construction and ApplyTo.
 */
#include "app/sheets/lock_axis_model.h"

#include "plot/tavlin_page.h"

namespace tavlin {
namespace {

// A panel without traces has no title; its number keeps its slot from looking empty,
// which would drop its lock.
std::string SlotName(const CTavlinPanel& panel) {
  std::string title = panel.PanelTitle();
  return title.empty() ? panel.DescribePanel() : title;
}

}  // namespace

LockAxisLists::LockAxisLists(const CTavlinPage& page) {
  for (const auto& panel : page.Panels) {
    const bool locked = panel->LockedYRange != 0;
    std::string name = SlotName(*panel);
    unlocked_.push_back(locked ? std::string() : name);
    locked_.push_back(locked ? std::move(name) : std::string());
  }
}

void LockAxisLists::Move(std::vector<std::string>& from, std::vector<std::string>& to, const std::vector<int>& rows) {
  for (const int row : rows) {
    if (row < 0 || static_cast<size_t>(row) >= from.size()) continue;
    auto& source = from[static_cast<size_t>(row)];
    // Moving an empty slot over would wipe the name already in the other list, for instance when a
    // row is given twice.
    if (source.empty()) continue;
    to[static_cast<size_t>(row)] = std::move(source);
    // A moved-from string need not be empty, and an empty slot is what marks the name as gone.
    source.clear();
  }
}

void LockAxisLists::Lock(const std::vector<int>& rows) { Move(unlocked_, locked_, rows); }

void LockAxisLists::Unlock(const std::vector<int>& rows) { Move(locked_, unlocked_, rows); }

void LockAxisLists::ApplyTo(CTavlinPage& page) const {
  for (size_t index = 0; index < page.Panels.size() && index < locked_.size(); ++index) {
    page.Panels[index]->LockedYRange = locked_[index].empty() ? 0 : 1;
  }
}

}  // namespace tavlin
