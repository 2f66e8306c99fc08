#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/core/ShadeColor.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"

class QPainter;

// The one table of command pictures that the toolbars and the menus share:
// up to 32 strips of square cells and up to 256 command entries, each naming
// its strip and cell.
class VToolImages {
public:
  static constexpr int MaxStrips = 32;
  static constexpr int MaxEntries = 256;

  struct Entry {
    int id = 0;
    int strip = 0;  // slot in the strip table
    int index = 0;  // cell column in that strip
  };

  // The process-wide table.
  static VToolImages& Instance();

  // Loads picture pngId as the next strip and enters the commands of toolbar
  // table toolBarId (defined with the controls, which hold the pictures).
  bool AddToolBar(int toolBarId, int pngId);
  // The same with the strip given and the toolbar table as its 16-bit words
  // (version, bitmap width, bitmap height, count, the ids with 0 a separator);
  // a null or unreadable table leaves the strip loaded and answers true.
  bool AddStrip(const VBitmap& strip, const uint16_t* table, size_t words);

  bool IsFull() const { return stripCount_ >= MaxStrips || entryCount_ >= MaxEntries; }
  bool HasImage(int id) const { return Find(id) != nullptr; }
  // The first entry of the id; null when none.
  const Entry* Find(int id) const;
  int GetImageWidth() const { return imageWidth_; }
  int GetImageHeight() const { return imageHeight_; }
  int GetStripCount() const { return stripCount_; }
  int GetEntryCount() const { return entryCount_; }

  // The command's picture over an opaque background, at width x height; in
  // one colour (its cell as opacity mask) when maskColor is given. An empty
  // surface when the id has no picture.
  VDib Compose(int id, int width, int height, VColorRef background, const VColorRef* maskColor = nullptr) const;

  // Drawn at (x, y); the disabled form in ShadeColor(face, -50). Defined with
  // the controls.
  void Draw(QPainter& painter, int x, int y, int id, int width, int height, VColorRef background) const;
  void DrawDisabled(QPainter& painter, int x, int y, int id, int width, int height, VColorRef background,
                    VColorRef face) const;

  // Empties the table (for tests of the start-up registration).
  void Reset();

private:
  VBitmap strips_[MaxStrips];
  Entry entries_[MaxEntries];
  int stripCount_ = 0;
  int entryCount_ = 0;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
};

// The compiled-in toolbar tables by resource id, as their 16-bit words; null
// and 0 words for an unknown id.
const uint16_t* FindToolBarTable(int id, size_t* words);

// The start-up pairs of toolbar table and picture strip.
struct VToolBarStrip {
  int toolBar;
  int png;
};
inline constexpr VToolBarStrip StartupToolBarStrips[] = {{130, 1090}, {133, 1091}, {137, 1092}, {144, 1093},
                                                          {155, 1094}, {167, 1096}, {237, 1098}, {165, 1099},
                                                          {161, 1095}, {191, 1097}};
