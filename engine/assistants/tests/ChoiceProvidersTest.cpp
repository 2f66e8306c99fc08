/*
 * Checks the providers that offer fixed words, channel orders and cache sizes as choices for a
 * value. They are mostly called without a shell or a list and then return a new list, which the
 * helper takes over. The tests pin row counts, order, and the difference between the name shown
 * and the code written. One test passes in a list of its own to see how the rows are merged into
 * it.
 */
#include <algorithm>
#include <memory>
#include <set>

#include "AssistantsTesting.h"

namespace {

// With null as the last argument the provider creates the list itself, and the caller has to free
// it.
std::unique_ptr<VAssistantEntries> Call(VAssistantProvider provider) {
  return std::unique_ptr<VAssistantEntries>(provider(u"", VPath(), nullptr, nullptr));
}

}  // namespace

// Each row gives the count and both ends of the sorted list, so a changed or added word has to be
// entered here. For these providers the code equals the name, and the other texts of a row stay
// empty.
TEST(ChoiceProviders, WordsShownInCodeUnitOrder) {
  const struct {
    VAssistantProvider provider;
    int count;
    const char* first;
    const char* last;
  } cases[] = {
      {AssistantBoolProvider, 2, "false", "true"},
      {AssistantBitmapDitheringProvider, 4, "Auto", "OrderedDithering"},
      {AssistantBitmapFormatProvider, 4, "Alpha8", "RGB565"},
      {AssistantBitmapModeProvider, 3, "Compressed", "DirectAccess"},
      {AssistantBitmapsModeProvider, 2, "Compressed", "DirectAccess"},
      {AssistantStringsModeProvider, 2, "Compressed", "DirectAccess"},
      {AssistantFontQualityProvider, 3, "High", "Medium"},
      {AssistantFontHeightModeProvider, 2, "Compatible", "Popular"},
      {AssistantScreenOrientationProvider, 4, "Normal", "Rotated_90"},
      {AssistantColorChannelsRGBAXXXProvider, 24, "Alpha,Blue,Green,Red", "Red,Green,Blue,Alpha"},
      {AssistantColorChannelsYUVAXXXXProvider, 24, "Alpha,U,V,Y", "Y,V,U,Alpha"},
      {AssistantColorChannelsRGB555A8Provider, 18, "Blue,Green,Red,Alpha_8", "Red,Green,Blue,Const_1"},
      {AssistantColorChannelsRGB565A8Provider, 2, "Blue,Green,Red", "Red,Green,Blue"},
      {AssistantColorChannelsRGB565Provider, 2, "Blue,Green,Red", "Red,Green,Blue"},
      {AssistantColorChannelsLumA44Provider, 2, "Alpha,Lum", "Lum,Alpha"},
  };
  for (const auto& c : cases) {
    auto list = Call(c.provider);
    // This has to stop the test, since a shorter list would make the access to the last row below
    // run out of range.
    ASSERT_EQ(list->GetCount(), c.count) << c.first;
    EXPECT_EQ(U8(list->At(0)->Name), c.first);
    EXPECT_EQ(U8(list->At(c.count - 1)->Name), c.last);
    // Joining the texts checks with one comparison that each of them is empty.
    EXPECT_EQ(U8(list->Prefix + list->Suffix + list->EmptyChoice), "");
    for (int i = 0; i < c.count; ++i) {
      const VAssistantEntry* e = list->At(i);
      EXPECT_EQ(e->Code, e->Name);
      EXPECT_EQ(U8(e->Kind + e->Type + e->Note + e->Description + e->Preview), "");
    }
  }
}

// Four channels have 4 * 3 * 2 * 1 = 24 orders. Each row must hold the four channels once, and the
// 24 rows must all differ, which together means that no order is missing.
TEST(ChoiceProviders, FourChannelTablesHoldEveryOrderOnce) {
  const struct {
    VAssistantProvider provider;
    std::vector<std::string> channels;
  } cases[] = {
      {AssistantColorChannelsRGBAXXXProvider, {"Alpha", "Blue", "Green", "Red"}},
      {AssistantColorChannelsYUVAXXXXProvider, {"Alpha", "U", "V", "Y"}},
  };
  for (const auto& c : cases) {
    std::set<std::vector<std::string>> orders;
    auto list = Call(c.provider);
    for (const std::string& name : Names(list.get())) {
      std::vector<std::string> order;
      // Splits the name at its commas. In "Alpha,U,V,Y" the first comma is at 5, so the next word
      // starts at 6. Behind the last word find gives npos, which min turns into the length 11;
      // start then becomes 12 and the loop ends.
      for (size_t start = 0, comma; start <= name.size(); start = comma + 1) {
        comma = std::min(name.find(',', start), name.size());
        order.push_back(name.substr(start, comma - start));
      }
      // The sorted copy shows whether the channels are complete, while the unsorted one goes into
      // the set to tell the orders apart.
      std::vector<std::string> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, c.channels) << name;
      orders.insert(order);
    }
    EXPECT_EQ(orders.size(), 24u);
  }
}

// FindCode gives the row to select for the current value. Blanks behind the commas do not matter,
// but the whole code has to match: without its fourth word the value gives -1.
TEST(ChoiceProviders, CurrentValuesPreselectTheirRows) {
  EXPECT_EQ(Call(AssistantBitmapFormatProvider)->FindCode(u"Native"), 2);
  auto channels = Call(AssistantColorChannelsRGB555A8Provider);
  EXPECT_EQ(channels->FindCode(u"Blue, Green, Red, Alpha_8"), 0);
  EXPECT_EQ(channels->FindCode(u"Blue,Green,Red"), -1);
}

// Both names must have one address, so a change to one provider is a change to the other.
TEST(ChoiceProviders, StorageModesAreOneFunction) {
  EXPECT_EQ(&AssistantBitmapsModeProvider, &AssistantStringsModeProvider);
}

// A list passed in is filled and returned itself, and keeps its own prefix, suffix and empty
// choice. New rows are sorted in among the old ones, so "maybe" ends up between the two words. The
// second call throws on a name already there and leaves the count at 3.
TEST(ChoiceProviders, AGivenListGetsTheWordsAndRefusesThemTwice) {
  VAssistantEntries list(u"[", u"]", u"none");
  list.Add(std::make_unique<VAssistantEntry>(u"maybe", u"maybe", u"", u"", u"", u""));
  EXPECT_EQ(AssistantBoolProvider(u"bool", VPath(), nullptr, &list), &list);
  EXPECT_EQ(Names(&list), (std::vector<std::string>{"false", "maybe", "true"}));
  EXPECT_EQ(U8(list.Prefix + list.Suffix + list.EmptyChoice), "[]none");
  EXPECT_THROW(AssistantBoolProvider(u"bool", VPath(), nullptr, &list), VList::VDuplicateError);
  EXPECT_EQ(list.GetCount(), 3);
}

// Rows are sorted as texts and not by size: "1 MB" comes before "128 KB" because a blank sorts
// below the digit 2. The glyph sizes count one byte a pixel, as in 512 * 256 = 131072 bytes = 128
// KB.
TEST(CacheSizeProviders, SizesShownAsTextsWrittenAsSizes) {
  auto glyph = Call(AssistantGlyphCacheSizeProvider);
  auto strings = Call(AssistantStringCacheSizeProvider);
  auto surface = Call(AssistantSurfaceCacheSizeProvider);
  EXPECT_EQ(Names(glyph.get()),
            (std::vector<std::string>{"1 MB (1024x1024 px)", "128 KB (512x256 px)", "16 KB (128x128 px)",
                                      "256 KB (512x512 px)", "32 KB (256x128 px)", "512 KB (1024x512 px)",
                                      "64 KB (256x256 px)"}));
  EXPECT_EQ(Names(surface.get()),
            (std::vector<std::string>{"0 KB (disable cache)", "1 MB", "128 MB", "16 MB", "2 MB", "256 KB", "256 MB",
                                      "32 MB", "4 MB", "512 KB", "512 MB", "64 KB", "64 MB", "8 MB"}));
  EXPECT_EQ(strings->GetCount(), 8);
  // FindCode searches the codes and IndexOf the names. The glyph row for 16 KB has its pixels in
  // the name, so IndexOf misses it, while the string list shows the bare size.
  EXPECT_EQ(glyph->FindCode(u"1 MB"), 0);
  EXPECT_EQ(U8(glyph->At(3)->Code), "256 KB");
  EXPECT_EQ(glyph->IndexOf(u"16 KB"), -1);
  EXPECT_EQ(strings->IndexOf(u"16 KB"), 3);
  for (const VAssistantEntries* list : {strings.get(), surface.get()}) {
    EXPECT_EQ(U8(list->At(0)->Name), "0 KB (disable cache)");
    // The remark in brackets is for display and must not get into the written value.
    EXPECT_EQ(U8(list->At(0)->Code), "0 KB");
  }
}
