/*
 * Cuts one cell out of a sheet, draws it over a solid background and stretches it for other
 * resolutions, so 32 pixels become 48 at 144 DPI.
 */
#include "controls/core/PictureCell.h"

VDib BuildPictureCell(const VBitmap& sheet, int column, int row, int cellWidth, int cellHeight,
                      VColorRef background, int dpiX, int dpiY) {
  VDib cell(cellWidth, cellHeight);
  cell.Clear(background | 0xFF000000u);
  cell.DrawBitmap(sheet, 0, 0, column * cellWidth, row * cellHeight, cellWidth, cellHeight);
  const int w = MulDiv(cellWidth, dpiX, 96);
  const int h = MulDiv(cellHeight, dpiY, 96);
  if (w == cellWidth && h == cellHeight) return cell;
  VDib scaled(w, h);
  scaled.StretchDib(cell);
  return scaled;
}
