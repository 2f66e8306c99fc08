/*
 * Paints each note into a new bitmap: the frame goes down first from nine stretched or cut pieces,
 * and the word-wrapped text is laid over it. One line walker serves both drawing and measuring, so
 * a measured height agrees with the lines drawn. The walker passes over characters that have no
 * glyph, so the missing ones must be converted before either use. Pictures and fonts live as long
 * as the renderer, and glyphs made for one note serve later ones.
 */
#include "composer/VNoteRenderer.h"

#include <algorithm>
#include <functional>

#include "controls/DrawingHelpers.h"
#include "foundation/VException.h"
#include "imaging/VFontConverter.h"
#include "panels/VToons.h"

// Render picks a set by adding 18 for a legend and 9 for a selected note, so the selected legend
// starts at 27. Within a set the order must be the one DrawFrame9 unpacks.
const char* const VNoteRenderer::PieceNames[36] = {
    "NoteGroupTL",     "NoteGroupTC",     "NoteGroupTR",     "NoteGroupML",     "NoteGroupMC",
    "NoteGroupMR",     "NoteGroupBL",     "NoteGroupBC",     "NoteGroupBR",     "NoteGroupSelTL",
    "NoteGroupSelTC",  "NoteGroupSelTR",  "NoteGroupSelML",  "NoteGroupSelMC",  "NoteGroupSelMR",
    "NoteGroupSelBL",  "NoteGroupSelBC",  "NoteGroupSelBR",  "NoteLegendTL",    "NoteLegendTC",
    "NoteLegendTR",    "NoteLegendML",    "NoteLegendMC",    "NoteLegendMR",    "NoteLegendBL",
    "NoteLegendBC",    "NoteLegendBR",    "NoteLegendSelTL", "NoteLegendSelTC", "NoteLegendSelTR",
    "NoteLegendSelML", "NoteLegendSelMC", "NoteLegendSelMR", "NoteLegendSelBL", "NoteLegendSelBC",
    "NoteLegendSelBR"};
const char* const VNoteRenderer::ArrowName = "NoteArrow";

namespace {

// A missing, empty or unreadable picture stays empty.
void LoadPicture(VBitmap& bitmap, const char* name) {
  try {
    LoadPngResource(bitmap, QStringLiteral(":/composer/%1.png").arg(QLatin1String(name)));
  } catch (const VException&) {
    bitmap.SetSize(0, 0);
  }
}

// One row of the frame at (y, h): left piece, centre tiles, right part of
// the right piece. Column widths are those of the top row.
void DrawRow(VDib& dib, int left, int right, int y, int h, int srcY, const VBitmap& l, const VBitmap& c,
             const VBitmap& r, int wl, int wc, int wr) {
  if (h <= 0 || right <= left) return;
  // The right piece has priority in a narrow row: with both pieces 10 wide and a row of 15, the
  // left one is cut to 5.
  const int lw = std::clamp(right - left - wr, 0, wl);
  if (lw > 0) dib.CopyBitmap(l, left, y, 0, srcY, lw, h);
  int x = left + lw;
  const int end = std::max(x, right - wr);
  // An empty piece would never advance: it is skipped.
  if (wc > 0) {
    do {
      const int w = std::min(wc, end - x);
      if (w > 0) dib.CopyBitmap(c, x, y, 0, srcY, w, h);
      x += wc;
    } while (x < end);
    // The last tile's step may overshoot end; without pulling x back, the right piece would lose
    // columns.
    x = std::min(x, end);
  }
  const int rw = std::min(right - x, wr);
  // A row narrower than the right piece keeps its outer columns: 6 wide with wr = 10 copies source
  // columns 4 to 9.
  if (rw > 0) dib.CopyBitmap(r, right - rw, y, wr - rw, srcY, rw, h);
}

// Walks the text line by line as the word wrap breaks it; line gets the
// line's text, its width and its top (lines drawn so far); false stops.
int WalkLines(const VString& text, const VFont& font, int width, int height,
              const std::function<void(const VString&, int lineWidth, int top)>& line) {
  const int pitch = VNoteRenderer::GetLinePitch(font);
  const int n = text.Length();
  int done = 0;
  int start = 0, breakAt = -1, breakWidth = 0, pen = 0, lineWidth = 0;
  bool visible = false;
  auto reset = [&](int from) {
    start = from;
    breakAt = -1;
    breakWidth = pen = lineWidth = 0;
    visible = false;
  };
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[i];
    // A line with nothing visible takes half a pitch and no callback: at pitch 20, the b after two
    // line feeds in "a, feed, feed, b" starts at 30.
    if (c == 10) {
      if (visible) {
        if (line) line(text.Middle(start, i - start), lineWidth, done);
        done += pitch;
      } else {
        done += pitch / 2;
      }
      reset(i + 1);
      if (done >= height) return done;
      continue;
    }
    const VGlyph* glyph = font.GetGlyph(c);
    if (!glyph) continue;
    // The edge of the glyph's box counts, not its advance, so blank space after the last letter
    // cannot force a wrap.
    const int edge = pen + glyph->GetOriginX() + glyph->GetWidth();
    // Without an earlier break the word runs on past the width, as there is nowhere to cut it.
    if (edge > width && breakAt >= 0) {
      if (line) line(text.Middle(start, breakAt - start), breakWidth, done);
      done += pitch;
      int next = breakAt;
      while (next < n && text[next] == u' ') ++next;
      reset(next);
      if (done >= height) return done;
      // The loop's increment lands on next, and the characters after the break are measured again
      // from pen 0. A break lies beyond start, so each wrap makes progress.
      i = next - 1;
      continue;
    }
    if (c == u' ') {
      // Only the first space after a word is a break, which keeps trailing spaces out of
      // breakWidth and so out of the centring.
      if (visible && i > start && text[i - 1] != u' ') {
        breakAt = i;
        breakWidth = lineWidth;
      }
    } else {
      visible = true;
      lineWidth = edge;
    }
    pen += glyph->GetAdvanceX();
  }
  if (visible && done < height) {
    if (line) line(text.Middle(start, n - start), lineWidth, done);
    done += pitch;
  }
  return done;
}

}  // namespace

VNoteRenderer::VNoteRenderer() {
  for (int i = 0; i < 36; ++i) LoadPicture(pieces_[i], PieceNames[i]);
  LoadPicture(arrow_, ArrowName);
}

VNoteRenderer& VNoteRenderer::Get() {
  // Built on the first call, which is when the pictures are loaded.
  static VNoteRenderer renderer;
  return renderer;
}

VLogFont VNoteRenderer::NoteFont(int height) {
  VLogFont font;
  // As in a Windows LOGFONT, a negative height asks for the character height rather than the cell
  // height.
  font.lfHeight = -height;
  font.lfWeight = 400;
  // The same face as the bricks' texts.
  font.SetFaceName(VToons::FontFamily);
  return font;
}

int VNoteRenderer::GetLinePitch(const VFont& font) {
  return font.GetAscent() + font.GetDescent() + font.GetIntLeading() + font.GetExtLeading();
}

void VNoteRenderer::DrawFrame9(VDib& dib, int left, int top, int right, int bottom, const VBitmap* pieces) {
  const VBitmap &tl = pieces[0], &tc = pieces[1], &tr = pieces[2], &ml = pieces[3], &mc = pieces[4],
                &mr = pieces[5], &bl = pieces[6], &bc = pieces[7], &br = pieces[8];
  // Column widths come from the top row and row heights from TL, MC and BL; the other pieces are
  // copied with these sizes.
  const int wl = tl.GetWidth(), wc = tc.GetWidth(), wr = tr.GetWidth();
  const int ht = tl.GetHeight(), hm = mc.GetHeight(), hb = bl.GetHeight();
  const int height = bottom - top;
  if (right <= left || height <= 0) return;
  // The bottom row has priority in a low frame: with both rows 10 high and a height of 14, the top
  // row gets 4.
  const int th = std::clamp(height - hb, 0, ht);
  DrawRow(dib, left, right, top, th, 0, tl, tc, tr, wl, wc, wr);
  int y = top + th;
  const int middleEnd = bottom - std::min(hb, bottom - y);
  if (hm > 0) {
    do {
      DrawRow(dib, left, right, y, std::min(hm, middleEnd - y), 0, ml, mc, mr, wl, wc, wr);
      y += hm;
    } while (y < middleEnd);
    y = std::min(y, middleEnd);
  }
  const int bh = std::min(hb, bottom - y);
  if (bh > 0) DrawRow(dib, left, right, bottom - bh, bh, hb - bh, bl, bc, br, wl, wc, wr);
}

void VNoteRenderer::PrepareGlyphs(VFont& font, const VLogFont& description, const VString& text) {
  for (int i = text.Length() - 1; i >= 0; --i) {
    const char16_t c = text[i];
    // A repeated character is found here once it has been converted.
    if (font.GetGlyph(c)) continue;
    VLogFont log = description;
    try {
      VFontConverter(&font).Convert(log, c, c, 0, 1.0f, 1, 0);
    } catch (const VException&) {
      // A character the font cannot make takes no room.
    }
  }
}

void VNoteRenderer::DrawWrappedText(VDib& dib, const VRect& rect, const VString& text, const VFont& font,
                                    uint32_t color, bool centred) {
  const int w = rect.Width(), h = rect.Height();
  WalkLines(text, font, w, h, [&](const VString& line, int lineWidth, int top) {
    // A line wider than the rectangle gets a negative offset and sticks out on both sides.
    const int x = centred ? rect.left + (w - lineWidth) / 2 : rect.left;
    dib.DrawString(line, x, rect.top + top + font.GetAscent(), &font, color, rect.left, rect.top, w, h);
  });
}

int VNoteRenderer::MeasureWrappedText(int width, const VString& text, const VFont& font) {
  if (text.Length() == 0) return 0;
  // The huge height keeps the walk from stopping early, and the null callback makes it measure
  // only.
  const int sum = WalkLines(text, font, width, 0x7FFFFFFF, nullptr);
  // The last line needs no leading below it: two lines at pitch 20 with leadings 3 and 1 measure
  // 36. Text of spaces alone sums to 0, hence the floor.
  return std::max(0, sum - font.GetIntLeading() - font.GetExtLeading());
}

int VNoteRenderer::MeasureWrappedText(int width, const VString& text) {
  // No glyphs are prepared here, so characters the legend font has not yet converted count as
  // having no width.
  return MeasureWrappedText(width, text, legendFont_);
}

std::unique_ptr<VDib> VNoteRenderer::Render(int width, int height, const VString& text, bool selected, bool legend) {
  if (width <= 0 || height <= 0) return nullptr;
  try {
    auto dib = std::make_unique<VDib>(width, height);
    dib->Clear(0);
    DrawFrame9(*dib, 0, 0, width, height, &pieces_[(legend ? 18 : 0) + (selected ? 9 : 0)]);
    VFont& font = legend ? legendFont_ : groupFont_;
    PrepareGlyphs(font, NoteFont(legend ? LegendHeight : GroupHeight), text);
    if (!legend) {
      DrawWrappedText(*dib, VRect(Inset, Inset, width - Inset, height - Inset), text, font, TextColor, true);
      return dib;
    }
    const int h = MeasureWrappedText(width - 2 * Inset, text, font);
    // Legend text is centred vertically: height 100 and text 40 give 20, plus Inset 10, so it
    // fills 30 to 70. Text too tall starts at Inset.
    int top = (height - h - 2 * Inset) / 2;
    top = top > 0 ? top + Inset : Inset;
    DrawWrappedText(*dib, VRect(Inset, top, width - Inset, height - Inset), text, font, TextColor, false);
    return dib;
  } catch (...) {
    // No picture: the composer draws nothing for the note.
    return nullptr;
  }
}

std::unique_ptr<VDib> VNoteRenderer::RenderGroup(int width, int height, const VString& text, bool selected) {
  return Render(width, height, text, selected, false);
}

std::unique_ptr<VDib> VNoteRenderer::RenderLegend(int width, int height, const VString& text, bool selected) {
  return Render(width, height, text, selected, true);
}
