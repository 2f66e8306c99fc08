/*
 * Checks the history of updated areas: how long an item lives, what a repeated area does, and what
 * is drawn for an item as it fades. AddArea starts an item with its counter at 10, Progress counts
 * it down and drops it after 0, and Draw scales the alpha of both colours by that counter. The
 * drawing test paints the expected picture with the fill methods of VDib and compares whole
 * surfaces.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/Imaging.h"

namespace {

bool SameSurface(const VDib& a, const VDib& b) {
  // The pixel plane is measured by its stride, the alpha plane by its width, one byte for each
  // pixel.
  const size_t pixels = size_t(a.GetStride()) * a.GetHeight(), alpha = size_t(a.GetWidth()) * a.GetHeight();
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         std::memcmp(a.GetPixel(), b.GetPixel(), pixels) == 0 && std::memcmp(a.GetAlpha(), b.GetAlpha(), alpha) == 0;
}

TEST(VUpdateHistory, ItemsLiveElevenSteps) {
  VUpdateHistory history;
  history.AddArea(VRect(0, 0, 10, 10), 0xFF22FF22, 0xFF44FF44);
  for (int i = 0; i < 10; ++i) history.Progress();
  ASSERT_EQ(history.GetCount(), 1);
  EXPECT_EQ(history.At(0)->GetCounter(), 0);
  // The counter is already 0 here, so this eleventh step removes the item.
  history.Progress();
  EXPECT_EQ(history.GetCount(), 0);
}

TEST(VUpdateHistory, AnEqualAreaRestartsAtTheEnd) {
  VUpdateHistory history;
  EXPECT_EQ(history.GetArea(), VRect());
  history.AddArea(VRect(0, 0, 10, 10), 1, 2);
  history.Progress();
  history.AddArea(VRect(20, 5, 30, 40), 3, 4);
  history.AddArea(VRect(0, 0, 10, 10), 5, 6);
  ASSERT_EQ(history.GetCount(), 2);
  EXPECT_EQ(history.At(0)->GetArea(), VRect(20, 5, 30, 40));
  EXPECT_EQ(history.At(1)->GetArea(), VRect(0, 0, 10, 10));
  // The first item had dropped to 9; adding the same area again puts the counter back to 10.
  EXPECT_EQ(history.At(1)->GetCounter(), 10);
  EXPECT_EQ(history.GetArea(), VRect(0, 0, 30, 40));
}

TEST(VUpdateHistory, DrawsAFadedVeilInsideATwoPixelBorder) {
  struct Case {
    const char* name;
    VRect area;
    int steps;
    uint32_t veilAlpha, borderAlpha;
  };
  // Veil alpha 255 and border alpha 128, faded by counter / 10.
  const Case cases[] = {
      {"wide area at counter 10", VRect(3, 4, 17, 15), 0, 255, 128},
      {"counter 5", VRect(3, 4, 17, 15), 5, 127, 64},
      {"narrower than 5 pixels: side bars only", VRect(6, 2, 10, 18), 2, 204, 102},
      {"at counter 0 nothing shows", VRect(3, 4, 17, 15), 10, 0, 0},
  };
  for (const Case& c : cases) {
    VDib drawn(24, 20), expected(24, 20);
    drawn.Clear(0xFF102030);
    expected.Clear(0xFF102030);
    VUpdateHistory history;
    history.AddArea(c.area, 0xFF22FF22, 0x8044FF44);
    for (int i = 0; i < c.steps; ++i) history.Progress();
    history.Draw(&drawn);

    // The expected alphas are truncated: at counter 5, 255 x 5 / 10 = 127 and 128 x 5 / 10 = 64;
    // at counter 8, 204 and 102.
    const uint32_t veil = c.veilAlpha << 24 | 0x22FF22, border = c.borderAlpha << 24 | 0x44FF44;
    const VRect& a = c.area;
    const int width = a.right - a.left, height = a.bottom - a.top;
    if (width > 4) {
      expected.FillVeilPattern(veil, a.left + 2, a.top + 2, width - 4, height - 4);
      // The top and bottom bars start two pixels in, so they don't overlap the side bars and no
      // corner is blended twice with the translucent colour.
      expected.FillSolidColor(border, a.left + 2, a.top, width - 4, 2);
      expected.FillSolidColor(border, a.left + 2, a.bottom - 2, width - 4, 2);
    }
    expected.FillSolidColor(border, a.left, a.top, 2, height);
    expected.FillSolidColor(border, a.right - 2, a.top, 2, height);
    EXPECT_TRUE(SameSurface(drawn, expected)) << c.name;
    VDib untouched(24, 20);
    untouched.Clear(0xFF102030);
    // Guards against a test that passes because nothing was drawn: just the case with ten steps
    // may leave the background as it was.
    EXPECT_EQ(SameSurface(drawn, untouched), c.steps == 10) << c.name;
  }
}

}  // namespace
