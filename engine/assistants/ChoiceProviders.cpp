/*
 * Offers the fixed choices for attributes such as bitmap format, channel order and cache size.
 * Each provider is a function made by one of two macros; it ignores the type, path and shell it is
 * called with and hands its list and a constant table to AddWords or AddSizes. These wrap the list
 * in a VProviderList, add the rows in table order and return what Release gives. A further choice
 * of this kind needs a table and one macro line.
 */
#include "assistants/ChoiceProviders.h"

#include "assistants/VProviderList.h"

namespace {

// Words of a closed set, up to the null end mark.
VAssistantEntries* AddWords(VAssistantEntries* given, const char16_t* const* words) {
  // The table arrives as a bare pointer with no length, so the null at its end is what stops the
  // loop; a table without it would be read past its end.
  VProviderList list(given);
  for (; *words; ++words) list.Add(VString(*words));
  return list.Release();
}

// The two texts of one entry. They differ where the name carries an explanation, as in "16 KB
// (128x128 px)" with the code "16 KB", and are equal in the plain rows.
struct VSizeRow {
  const char16_t* name;
  const char16_t* code;
};

// Taking the array by reference lets N be deduced, so these tables have no end mark: a null row
// would be added like any other. A pointer in place of the array does not compile.
template <size_t N>
VAssistantEntries* AddSizes(VAssistantEntries* given, const VSizeRow (&rows)[N]) {
  VProviderList list(given);
  for (const VSizeRow& row : rows) list.Add(VString(row.name), VString(row.code));
  return list.Release();
}

const char16_t* const kBool[] = {u"true", u"false", nullptr};
const char16_t* const kDithering[] = {u"Auto", u"None", u"ErrorDiffusion", u"OrderedDithering", nullptr};
const char16_t* const kFormat[] = {u"Alpha8", u"Index8", u"RGB565", u"Native", nullptr};
const char16_t* const kBitmapMode[] = {u"Default", u"Compressed", u"DirectAccess", nullptr};
// The same modes as kBitmapMode but without "Default".
const char16_t* const kStorageMode[] = {u"Compressed", u"DirectAccess", nullptr};
const char16_t* const kQuality[] = {u"Low", u"Medium", u"High", nullptr};
const char16_t* const kHeightMode[] = {u"Popular", u"Compatible", nullptr};
const char16_t* const kOrientation[] = {u"Normal", u"Rotated_90", u"Rotated_180", u"Rotated_270", nullptr};

// All 24 orders of the four channels (4 x 3 x 2 x 1), six for each first channel, written with
// commas and no blanks.
const char16_t* const kRGBA[] = {
    u"Red,Green,Blue,Alpha", u"Red,Green,Alpha,Blue", u"Red,Blue,Green,Alpha", u"Red,Blue,Alpha,Green",
    u"Red,Alpha,Blue,Green", u"Red,Alpha,Green,Blue", u"Green,Red,Blue,Alpha", u"Green,Red,Alpha,Blue",
    u"Green,Blue,Red,Alpha", u"Green,Blue,Alpha,Red", u"Green,Alpha,Blue,Red", u"Green,Alpha,Red,Blue",
    u"Blue,Red,Green,Alpha", u"Blue,Red,Alpha,Green", u"Blue,Green,Red,Alpha", u"Blue,Green,Alpha,Red",
    u"Blue,Alpha,Green,Red", u"Blue,Alpha,Red,Green", u"Alpha,Red,Green,Blue", u"Alpha,Red,Blue,Green",
    u"Alpha,Green,Red,Blue", u"Alpha,Green,Blue,Red", u"Alpha,Blue,Green,Red", u"Alpha,Blue,Red,Green",
    nullptr};

// The 24 orders again, for Y, U, V and Alpha.
const char16_t* const kYUVA[] = {
    u"Y,U,V,Alpha", u"Y,U,Alpha,V", u"Y,V,U,Alpha", u"Y,V,Alpha,U", u"Y,Alpha,V,U", u"Y,Alpha,U,V",
    u"U,Y,V,Alpha", u"U,Y,Alpha,V", u"U,V,Y,Alpha", u"U,V,Alpha,Y", u"U,Alpha,V,Y", u"U,Alpha,Y,V",
    u"V,Y,U,Alpha", u"V,Y,Alpha,U", u"V,U,Y,Alpha", u"V,U,Alpha,Y", u"V,Alpha,U,Y", u"V,Alpha,Y,U",
    u"Alpha,Y,U,V", u"Alpha,Y,V,U", u"Alpha,U,Y,V", u"Alpha,U,V,Y", u"Alpha,V,U,Y", u"Alpha,V,Y,U",
    nullptr};

// Six orders of the three colours, repeated for each of the three words that can stand last: 6 x 3
// = 18 rows. The fourth word never moves to another place.
const char16_t* const kRGB555A8[] = {
    u"Red,Green,Blue,Const_0", u"Red,Blue,Green,Const_0", u"Green,Red,Blue,Const_0",
    u"Green,Blue,Red,Const_0", u"Blue,Red,Green,Const_0", u"Blue,Green,Red,Const_0",
    u"Red,Green,Blue,Const_1", u"Red,Blue,Green,Const_1", u"Green,Red,Blue,Const_1",
    u"Green,Blue,Red,Const_1", u"Blue,Red,Green,Const_1", u"Blue,Green,Red,Const_1",
    u"Red,Green,Blue,Alpha_8", u"Red,Blue,Green,Alpha_8", u"Green,Red,Blue,Alpha_8",
    u"Green,Blue,Red,Alpha_8", u"Blue,Red,Green,Alpha_8", u"Blue,Green,Red,Alpha_8",
    nullptr};

// Green stays in the middle and only red and blue change places, hence two rows and not six.
const char16_t* const kRGB565[] = {u"Red,Green,Blue", u"Blue,Green,Red", nullptr};
const char16_t* const kLumA44[] = {u"Alpha,Lum", u"Lum,Alpha", nullptr};

// The pixel sizes match the memory at one byte a pixel: 128 x 128 is 16384 bytes, or 16 KB, and
// 1024 x 1024 is 1 MB. A new row should keep to this.
const VSizeRow kGlyphCache[] = {
    {u"16 KB (128x128 px)", u"16 KB"},    {u"32 KB (256x128 px)", u"32 KB"},
    {u"64 KB (256x256 px)", u"64 KB"},    {u"128 KB (512x256 px)", u"128 KB"},
    {u"256 KB (512x512 px)", u"256 KB"},  {u"512 KB (1024x512 px)", u"512 KB"},
    {u"1 MB (1024x1024 px)", u"1 MB"},
};

const VSizeRow kStringCache[] = {
    {u"0 KB (disable cache)", u"0 KB"}, {u"16 KB", u"16 KB"},   {u"32 KB", u"32 KB"},   {u"64 KB", u"64 KB"},
    {u"128 KB", u"128 KB"},             {u"256 KB", u"256 KB"}, {u"512 KB", u"512 KB"}, {u"1 MB", u"1 MB"},
};

// The steps are not even: 64 KB is followed by 256 KB, and from there each size doubles up to 512
// MB.
const VSizeRow kSurfaceCache[] = {
    {u"0 KB (disable cache)", u"0 KB"}, {u"64 KB", u"64 KB"}, {u"256 KB", u"256 KB"}, {u"512 KB", u"512 KB"},
    {u"1 MB", u"1 MB"},                 {u"2 MB", u"2 MB"},   {u"4 MB", u"4 MB"},     {u"8 MB", u"8 MB"},
    {u"16 MB", u"16 MB"},               {u"32 MB", u"32 MB"}, {u"64 MB", u"64 MB"},   {u"128 MB", u"128 MB"},
    {u"256 MB", u"256 MB"},             {u"512 MB", u"512 MB"},
};

}  // namespace

// The names type, path, shell and list come from V_ASSISTANT_PROVIDER's parameter list, so they
// must match it. The casts to void keep the three unused ones from raising warnings.
#define V_WORDS_PROVIDER(Name, words)  \
  V_ASSISTANT_PROVIDER(Name) {         \
    (void)type, (void)path, (void)shell; \
    return AddWords(list, words);      \
  }

// The rows argument has to be the table itself, because AddSizes takes the length from its type.
#define V_SIZES_PROVIDER(Name, rows)   \
  V_ASSISTANT_PROVIDER(Name) {         \
    (void)type, (void)path, (void)shell; \
    return AddSizes(list, rows);       \
  }

// The macros expand to whole function definitions, so no semicolon follows.
// AssistantBitmapsModeProvider is also named as a string in the alias at the end, which needs its
// target defined in this same file under exactly that symbol; rename both together. The RGB565A8
// and RGB565 providers share one table, so a change to kRGB565 shows in both.
V_WORDS_PROVIDER(AssistantBoolProvider, kBool)
V_WORDS_PROVIDER(AssistantBitmapDitheringProvider, kDithering)
V_WORDS_PROVIDER(AssistantBitmapFormatProvider, kFormat)
V_WORDS_PROVIDER(AssistantBitmapModeProvider, kBitmapMode)
V_WORDS_PROVIDER(AssistantBitmapsModeProvider, kStorageMode)
V_WORDS_PROVIDER(AssistantFontQualityProvider, kQuality)
V_WORDS_PROVIDER(AssistantFontHeightModeProvider, kHeightMode)
V_WORDS_PROVIDER(AssistantScreenOrientationProvider, kOrientation)
V_WORDS_PROVIDER(AssistantColorChannelsRGBAXXXProvider, kRGBA)
V_WORDS_PROVIDER(AssistantColorChannelsYUVAXXXXProvider, kYUVA)
V_WORDS_PROVIDER(AssistantColorChannelsRGB555A8Provider, kRGB555A8)
V_WORDS_PROVIDER(AssistantColorChannelsRGB565A8Provider, kRGB565)
V_WORDS_PROVIDER(AssistantColorChannelsRGB565Provider, kRGB565)
V_WORDS_PROVIDER(AssistantColorChannelsLumA44Provider, kLumA44)

V_SIZES_PROVIDER(AssistantGlyphCacheSizeProvider, kGlyphCache)
V_SIZES_PROVIDER(AssistantStringCacheSizeProvider, kStringCache)
V_SIZES_PROVIDER(AssistantSurfaceCacheSizeProvider, kSurfaceCache)

// The strings' storage modes are the bitmaps' modes: one function, two names.
extern "C" VAssistantEntries* AssistantStringsModeProvider(const VString&, const VPath&, VShell*, VAssistantEntries*)
    __attribute__((alias("AssistantBitmapsModeProvider")));
