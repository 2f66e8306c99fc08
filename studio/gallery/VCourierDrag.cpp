/*
 * Hands a drag to the runner last set, kept in a function static, or to the courier's own
 * DoDragDrop without one.
 */
#include "gallery/VCourierDrag.h"

#include "controls/VOleCourier.h"

namespace {
VCourierDrag::VRunner& Runner() {
  static VCourierDrag::VRunner runner;
  return runner;
}
}  // namespace

int VCourierDrag::Run(VOleCourier& courier, int allowed) {
  if (Runner()) return Runner()(courier, allowed);
  return courier.DoDragDrop(allowed, false);
}

void VCourierDrag::SetRunner(VRunner runner) { Runner() = std::move(runner); }
