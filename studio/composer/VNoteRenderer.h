#pragma once

#include <memory>

#include "foundation/VGeometry.h"
#include "foundation/VString.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"
#include "imaging/VFont.h"
#include "imaging/VFontFace.h"

// The pictures of note groups and legends at their size in canvas pixels:
// a frame of nine pieces and word-wrapped text in the note font; and the
// picture laid along note arrows.
class VNoteRenderer {
public:
  static constexpr int Inset = 10;
  static constexpr uint32_t TextColor = 0xFF404040;
  static constexpr int GroupHeight = 18, LegendHeight = 14;
  // The names of the 36 frame pieces (group, group selected, legend, legend
  // selected; TL, TC, TR, ML, MC, MR, BL, BC, BR each) and of the arrow.
  static const char* const PieceNames[36];
  static const char* const ArrowName;

  VNoteRenderer();
  VNoteRenderer(const VNoteRenderer&) = delete;
  VNoteRenderer& operator=(const VNoteRenderer&) = delete;

  // The studio's one renderer.
  static VNoteRenderer& Get();

  // Null when a size is not positive or the picture cannot be made.
  std::unique_ptr<VDib> RenderGroup(int width, int height, const VString& text, bool selected);
  std::unique_ptr<VDib> RenderLegend(int width, int height, const VString& text, bool selected);
  const VBitmap& GetArrow() const { return arrow_; }
  const VBitmap& GetPiece(int index) const { return pieces_[index]; }
  // Replaces a piece (tests show other pieces).
  void SetPiece(int index, const VBitmap& bitmap) { pieces_[index] = bitmap; }

  // Frames (left, top)-(right, bottom) with pieces TL, TC, TR, ML, MC, MR,
  // BL, BC, BR; empty pieces are skipped, nothing is drawn outside.
  static void DrawFrame9(VDib& dib, int left, int top, int right, int bottom, const VBitmap* pieces);
  // Converts the characters of the text that the font lacks, one by one.
  static void PrepareGlyphs(VFont& font, const VLogFont& description, const VString& text);
  static void DrawWrappedText(VDib& dib, const VRect& rect, const VString& text, const VFont& font, uint32_t color,
                              bool centred);
  // The height the text takes in the legend font, wrapped to width.
  int MeasureWrappedText(int width, const VString& text);
  static int MeasureWrappedText(int width, const VString& text, const VFont& font);
  static int GetLinePitch(const VFont& font);

  const VFont& GetGroupFont() const { return groupFont_; }
  const VFont& GetLegendFont() const { return legendFont_; }
  static VLogFont NoteFont(int height);

private:
  std::unique_ptr<VDib> Render(int width, int height, const VString& text, bool selected, bool legend);

  VBitmap pieces_[36];
  VFont groupFont_{Index8};
  VFont legendFont_{Index8};
  VBitmap arrow_;
};
