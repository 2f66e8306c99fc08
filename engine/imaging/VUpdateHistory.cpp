/*
 * Keeps a list of recently redrawn areas and paints them as fading highlights. AddArea appends an
 * item, Progress ages the items and deletes spent ones, and Draw paints from oldest to newest, so
 * that later updates lie on top. Drawing changes no counter; the fade advances only through
 * Progress.
 */
#include "imaging/VUpdateHistory.h"

#include <algorithm>

namespace {

uint32_t Faded(uint32_t color, int32_t counter) {
  // Only the alpha is scaled, rounding down: alpha 0x80 at counter 5 gives 128 x 5 / 10 = 64.
  const uint32_t alpha = (color >> 24) * static_cast<uint32_t>(std::max(counter, 0)) / VUpdateHistoryItem::Steps;
  return (color & 0x00FFFFFF) | alpha << 24;
}

}  // namespace

VUpdateHistoryItem::VUpdateHistoryItem(const VRect& area, unsigned long veil, unsigned long border)
    : area_(area), veil_(static_cast<uint32_t>(veil)), border_(static_cast<uint32_t>(border)) {}

VUpdateHistoryItem::~VUpdateHistoryItem() = default;

int VUpdateHistoryItem::Progress() {
  // A fresh item returns 0 ten times and 1 on the eleventh call, so it stays listed for one round
  // at counter 0.
  if (counter_ <= 0) return 1;
  --counter_;
  return 0;
}

void VUpdateHistoryItem::Draw(VDib* dib) const {
  if (!dib) return;
  const uint32_t veil = Faded(veil_, counter_), border = Faded(border_, counter_);
  const int width = area_.right - area_.left, height = area_.bottom - area_.top;
  const int innerWidth = width - 4;
  dib->FillVeilPattern(veil, area_.left + 2, area_.top + 2, innerWidth, height - 4);
  dib->FillSolidColor(border, area_.left, area_.top, 2, height);
  dib->FillSolidColor(border, area_.right - 2, area_.top, 2, height);
  dib->FillSolidColor(border, area_.left + 2, area_.top, innerWidth, 2);
  dib->FillSolidColor(border, area_.left + 2, area_.bottom - 2, innerWidth, 2);
}

VUpdateHistory::~VUpdateHistory() { DeleteAll(); }

void VUpdateHistory::AddArea(const VRect& area, unsigned long veil, unsigned long border) {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (At(i)->GetArea() == area) Delete(i);
  // Appended, not sorted: the list keeps the order of the updates.
  Insert(new VUpdateHistoryItem(area, veil, border), GetCount());
}

void VUpdateHistory::Progress() {
  // Runs backwards so that a deletion leaves the indices still to visit unchanged.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (At(i)->Progress()) Delete(i);
}

VRect VUpdateHistory::GetArea() const {
  VRect area;
  for (int i = 0; i < GetCount(); ++i) area |= At(i)->GetArea();
  return area;
}

void VUpdateHistory::Draw(VDib* dib) const {
  for (int i = 0; i < GetCount(); ++i) At(i)->Draw(dib);
}
