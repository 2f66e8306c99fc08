// Glyph font streams come from the font cache on disk: load any bytes as a
// font, then use every glyph the way the studio and the code generator do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  // The first byte chooses the font's glyph format.
  static const VColorFormat formats[] = {Index8, Index4, Index2, Index1};
  VFont font(formats[data[0] & 3]);
  VBufferStream stream(const_cast<uint8_t*>(data + 1), static_cast<int>(size - 1), VStream::amRead);
  try {
    font.Load(&stream, nullptr);
  } catch (const VOutOfMemory&) {
    return 0;
  }

  std::vector<uint8_t> packed;
  VString text;
  for (int code = 0; code < 65536; ++code) {
    VGlyph* glyph = font[static_cast<uint16_t>(code)];
    if (!glyph) continue;
    packed.assign(glyph->GetDataSize() + 1, 0);
    glyph->GetData(packed.data());
    if (const void* low = glyph->GetPackedData()) {
      volatile uint8_t first = *static_cast<const uint8_t*>(low);
      (void)first;
    }
    if (text.Length() < 64) text += VString(static_cast<char16_t>(code == 0 ? 1 : code), 1);
  }
  font.SetDefaultChar(static_cast<uint16_t>(size));
  VDib dib(32, 16);
  dib.DrawString(text, 4, 12, &font, 0xFF336699u, 0, 0, 32, 16);
  VRect rect;
  VDib::GetTextSize(&font, text, &rect);
  VKerningPairs pairs;
  font.GetKerningPairs(&pairs);
  font.DisposeDefaultGlyphs();

  VMemoryStream out;
  font.Store(&out, 0, 0xFFFF);
  return 0;
}
