/*
 * Builds a grid of equally sized frames from images or a motion-JPEG video and keeps one slot for
 * each distinct frame. Both file constructors start with SetAttributes, whose colorImage decides
 * which file supplies the pixels, and end with frameIndex mapping frame numbers to slots. Images
 * are loaded whole, compared and then packed, while video frames are decoded one by one into a
 * growing grid. GetFrameArea turns a slot into a rectangle from cols, the frame size and
 * noOfDistinctFrames, so these must be right before pixels are copied or compared.
 */
#include "imaging/VMultiFrameBitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/VFileStream.h"
#include "imaging/ImageCodecs.h"
#include "imaging/VAviParser.h"
#include "imaging/VBitmapConverter.h"
#include "imaging/VBitmapReader.h"
#include "model/VPathLocator.h"

namespace {

const VString kTooManyFrames =
    u"The MJPEG file '%0' contains %1 frames with %2x%3 pixel each. This motion JPEG content is too large for "
    u"conversion as Korvane animated bitmap. The number of frames has been limited to %4.";
// The language is passed as %1, which this text does not use, so the frame count is %2.
const VString kLongLoad =
    u"Loading and transcoding the MJPEG (motion JPEG) file specified in the bitmap resource '%0'. Due to the large "
    u"number of frames (%2) in the MJPEG file this operation can take few seconds ...";

// An empty path stands for an image that was not given.
bool IsEmpty(const VFile& file) { return file.GetPath().Length() == 0; }

// An image without pixels cannot be cut into frames.
[[noreturn]] void RefuseEmpty(const VFile& file) {
  throw VBitmapReaderGdiPlus::VBitmapError(VBitmapReaderGdiPlus::VBitmapError::Msg2.Format(file.GetPath()));
}

bool HasPixels(const VBitmap* bitmap) { return bitmap && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0; }

// The squarest grid for n frames: the least columns x width + rows x height,
// the fewer columns on equal cost; 1 x 1 for none.
std::pair<uint64_t, uint64_t> GridShape(uint64_t n, uint64_t width, uint64_t height) {
  // Ten frames of 64 x 64 cost 448 as 2 x 5, 3 x 4, 4 x 3 and 5 x 2. The strict comparison keeps
  // the first of these, 2 columns and 5 rows.
  uint64_t bestColumns = 1, bestRows = n ? n : 1, bestCost = UINT64_MAX;
  for (uint64_t c = 1; c <= n; ++c) {
    // Rounded up, so that the last, partly filled row is counted too.
    const uint64_t r = (n + c - 1) / c;
    const uint64_t cost = c * width + r * height;
    if (cost < bestCost) bestCost = cost, bestColumns = c, bestRows = r;
  }
  return {bestColumns, bestRows};
}

}  // namespace

// Integer division drops partial frames: a width of 100 with frames of 30 gives 3 columns, and the
// last 10 pixel columns belong to no slot. A frame size of 0 gives no columns or rows instead of a
// division by zero.
VMultiFrameBitmap::VMultiFrameBitmap(int width, int height, int frameWidth, int frameHeight, VLogSink* log)
    : VBitmap(width, height, Rgba8888),
      colorImage(1),
      transparent(1),
      frameWidth(frameWidth),
      frameHeight(frameHeight),
      cols(frameWidth > 0 ? width / frameWidth : 0),
      rows(frameHeight > 0 ? height / frameHeight : 0),
      log(log) {
  // Until duplicates are looked for, every slot counts as distinct. GetFrameArea refuses slots
  // from this number on.
  noOfDistinctFrames = cols * rows;
}

VMultiFrameBitmap::VMultiFrameBitmap(const VFile& colorFile, const VFile& alphaFile, int frameWidth, int frameHeight,
                                     int frameDelay, int orientation, int compressed, int dithering,
                                     const VString& resourcePath, const VString& language, VLogSink* log)
    : VBitmap(Rgba8888) {
  // Must come first, because colorImage selects the source below.
  SetAttributes(colorFile, alphaFile, frameDelay, orientation, compressed, dithering, resourcePath, language, log);
  const VFile& sourceFile = colorImage ? colorFile : alphaFile;
  std::unique_ptr<VBitmap> source(LoadBitmap(sourceFile));
  // Without a colour file the opacity file is already the source, so it is not loaded a second
  // time.
  std::unique_ptr<VBitmap> alpha(colorImage ? LoadBitmap(alphaFile) : nullptr);
  // With both paths empty LoadBitmap returns null, so that case ends here as well.
  if (!HasPixels(source.get())) RefuseEmpty(sourceFile);
  int width = source->GetWidth(), height = source->GetHeight();
  if (alpha) {
    if (!HasPixels(alpha.get())) RefuseEmpty(alphaFile);
    // Frames are cut only from the size that both images cover.
    width = std::min(width, alpha->GetWidth());
    height = std::min(height, alpha->GetHeight());
  }
  // After this clamping at least one whole frame fits, so cols and count are at least 1 and the
  // division for rows below has no zero divisor.
  if (frameWidth <= 0 || frameWidth > width) frameWidth = width;
  if (frameHeight <= 0 || frameHeight > height) frameHeight = height;

  VMultiFrameBitmap grid(width, height, frameWidth, frameHeight, log);
  VBitmapConverter(&grid, source.get(), alpha.get(), 1).Convert();
  // Replaces the value that SetAttributes derived from the opacity path by what the pixels show.
  // An opacity image alone keeps transparent at 1.
  if (colorImage)
    transparent = !grid.IsFullyOpaque();
  else
    grid.ConvertRGB2Alpha();
  // The grid holds the pixels now, so the loaded images are released before the packed bitmap is
  // allocated.
  source.reset();
  alpha.reset();

  const int count = grid.noOfDistinctFrames;
  std::vector<int32_t> equal(static_cast<size_t>(count));
  grid.FindEqualFrames(count, equal.data());
  std::vector<int32_t> slots(static_cast<size_t>(count));
  int distinct = 0;
  // An equal frame points to a lower index, whose slot is therefore already known. A table of -1,
  // 0, -1, 2 gives the slots 0, 0, 1, 1 and two distinct frames.
  for (int i = 0; i < count; ++i) slots[i] = equal[i] < 0 ? distinct++ : slots[equal[i]];

  // The fields of this object are set before the copy loop, because CopyFrame asks the destination
  // for its frame area. The parameters hide the fields of the same name, hence the explicit this.
  this->frameWidth = frameWidth;
  this->frameHeight = frameHeight;
  noOfFrames = count;
  noOfDistinctFrames = distinct;
  cols = grid.cols;
  // Rounded up: 5 distinct frames in 4 columns need (5 + 3) / 4 = 2 rows.
  rows = (distinct + cols - 1) / cols;
  SizeGrid(static_cast<size_t>(cols), static_cast<size_t>(rows));
  frameIndex = std::make_unique<int32_t[]>(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    frameIndex[i] = slots[i];
    // Only the first frame of each kind is copied, since the others share its slot.
    if (equal[i] < 0) grid.CopyFrame(*this, slots[i], i);
  }
  // EncodeImage compares the grid with this size. A width of 100 packed as three frames of 30
  // gives a grid 90 wide, which no longer matches.
  imageWidth_ = width;
  imageHeight_ = height;
}

VMultiFrameBitmap::VMultiFrameBitmap(const VFile& colorFile, const VFile& alphaFile, int frameDelay, int orientation,
                                     int compressed, int dithering, const VString& resourcePath, const VString& language,
                                     VLogSink* log)
    : VBitmap(Rgba8888) {
  SetAttributes(colorFile, alphaFile, frameDelay, orientation, compressed, dithering, resourcePath, language, log);
  const VFile& video = colorImage ? colorFile : alphaFile;
  VAviParser parser(video);
  uint32_t count = 0, duration = 0, width = 0, height = 0;
  parser.Start(count, duration, width, height);
  if (count > MaxFrames) {
    if (log)
      log->Add(new VLogWarning(kTooManyFrames.Format(video.GetPath(), VString::Int(count), VString::Int(width),
                                                     VString::Int(height), VString::Int(MaxFrames))),
               -1);
    // Everything below, including frameIndex, is sized by the limited count.
    count = MaxFrames;
  }
  if (width * height * count > 16777216u && log)
    log->Add(new VLogInformation(kLongLoad.Format(resourcePath, language, VString::Int(count)),
                                 VPathLocator::New(VPath(resourcePath))),
             -1);

  frameWidth = static_cast<int32_t>(width);
  frameHeight = static_cast<int32_t>(height);
  // A given delay wins over the one of the video; a duration of 40000 becomes 40.
  if (frameDelay == 0) this->frameDelay = static_cast<int32_t>(duration / 1000);
  noOfFrames = static_cast<int32_t>(count);
  frameIndex = std::make_unique<int32_t[]>(count);

  // Frames are decoded straight into the slots of a grid laid out for all
  // frames as if each were new; a repeated frame leaves its slot to the next.
  // A long video starts with a grid of limited size that doubles as needed.
  const uint64_t frameBytes = uint64_t{width} * height * sizeof(uint32_t);
  // With the initial limit of 256 MB, frames of 1920 x 1080 take 8294400 bytes each, so the grid
  // starts with 32 slots. The inner maximum prevents a division by zero, the outer one grants a
  // slot to a frame larger than the limit.
  const uint64_t first =
      std::min<uint64_t>(count, std::max<uint64_t>(1, firstVideoGridBytes / std::max<uint64_t>(frameBytes, 1)));
  LayOutVideoGrid(first, 0);
  std::unordered_multimap<uint64_t, int32_t> hashes;
  int32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // During decoding noOfDistinctFrames is the capacity of the grid, not yet the number of
    // distinct frames. Since kept is at least 1 when the grid is full and stays below count, the
    // new capacity is larger than the old one.
    if (kept == noOfDistinctFrames) LayOutVideoGrid(std::min<uint64_t>(count, uint64_t{2} * kept), kept);
    // Taken anew for each frame, because a new layout changes both the place of a slot and the row
    // stride.
    const VRect area = GetFrameArea(kept);
    uint32_t* at = GetPixel() + static_cast<size_t>(area.top) * static_cast<size_t>(GetWidth()) + area.left;
    parser.ReadNextFrame(at, static_cast<size_t>(GetWidth()));
    uint64_t hash = parser.GetFrameHash();
    // Different colours can turn into equal opacity values, so the hash is calculated again from
    // the converted pixels.
    if (!colorImage) {
      for (uint32_t y = 0; y < height; ++y) {
        uint32_t* row = at + static_cast<size_t>(y) * static_cast<size_t>(GetWidth());
        for (uint32_t x = 0; x < width; ++x) row[x] = RGB2Alpha(row[x]);
      }
      hash = CalcHash(area);
    }
    int32_t slot = -1;
    // Equal hashes only name candidates; the pixels decide. The area of the new frame is valid
    // here although its slot is not yet kept.
    auto [from, to] = hashes.equal_range(hash);
    for (auto it = from; it != to && slot < 0; ++it)
      if (AreAreasEqual(GetFrameArea(it->second), area)) slot = it->second;
    // For frames A, A, B the second A is decoded into slot 1 and found equal to slot 0. As kept
    // stays 1, B overwrites slot 1 and the index becomes 0, 0, 1.
    if (slot < 0) {
      slot = kept++;
      hashes.emplace(hash, slot);
    }
    frameIndex[i] = slot;
  }
  // Passing the same number twice ends the building: the grid shrinks to the kept slots, and
  // noOfDistinctFrames becomes their real number.
  LayOutVideoGrid(static_cast<uint64_t>(kept), kept);
}

// Moves the kept slots into a new bitmap when the best shape for the requested slots differs from
// the present one; otherwise the pixels stay in place. Slot numbers survive the move, so
// frameIndex entries already written remain valid. Slot 5 lies at column 1, row 2 of two columns,
// and at column 1, row 1 of four.
void VMultiFrameBitmap::LayOutVideoGrid(uint64_t slots, int32_t kept) {
  const auto [columns, rowCount] =
      GridShape(slots, static_cast<uint64_t>(frameWidth), static_cast<uint64_t>(frameHeight));
  if (!GetPixel() || columns != static_cast<uint64_t>(cols) || rowCount != static_cast<uint64_t>(rows)) {
    // Every slot is decoded into or cleared below before the grid is done.
    VMultiFrameBitmap next(0, 0, frameWidth, frameHeight, nullptr);
    const size_t width = columns * static_cast<size_t>(frameWidth);
    const size_t height = rowCount * static_cast<size_t>(frameHeight);
    // Bitmap sizes are int, so the limit is checked before the casts narrow the values.
    if (width > INT_MAX || height > INT_MAX) throw VOutOfMemory();
    next.SetSizeUnfilled(static_cast<int>(width), static_cast<int>(height));
    next.cols = static_cast<int32_t>(columns);
    next.rows = static_cast<int32_t>(rowCount);
    // Must precede the copying: GetFrameArea of the new grid would otherwise return an empty area,
    // and CopyFrame would silently copy nothing.
    next.noOfDistinctFrames = kept;
    for (int32_t k = 0; k < kept; ++k) CopyFrame(next, k, k);
    ExchangePixels(next);
    // Taken over only after the copying, which located the source slots by the old columns.
    cols = next.cols;
    rows = next.rows;
  }
  // Sets the capacity that the decoding loop compares with kept.
  noOfDistinctFrames = static_cast<int32_t>(std::min<uint64_t>(slots, INT32_MAX));
  if (slots != static_cast<uint64_t>(kept)) return;
  // The grid is done: the slots after the kept ones are cleared.
  const size_t frameWords = static_cast<size_t>(frameWidth);
  // These slots can hold unfilled memory or the pixels of a repeated frame that was decoded last.
  // Five square frames lie in 2 x 3 slots, so slot 5 at column 1, row 2 is cleared.
  for (uint64_t k = static_cast<uint64_t>(kept); k < columns * rowCount; ++k) {
    const size_t left = static_cast<size_t>(k % columns) * frameWords;
    const size_t top = static_cast<size_t>(k / columns) * static_cast<size_t>(frameHeight);
    for (size_t y = top; y < top + static_cast<size_t>(frameHeight); ++y)
      std::memset(GetPixel() + y * static_cast<size_t>(GetWidth()) + left, 0, frameWords * sizeof(uint32_t));
  }
}

VMultiFrameBitmap::~VMultiFrameBitmap() = default;

void VMultiFrameBitmap::SetAttributes(const VFile& colorFile, const VFile& alphaFile, int frameDelay, int orientation,
                                      int compressed, int dithering, const VString& resourcePath, const VString& language,
                                      VLogSink* log) {
  // A colour file takes precedence; the opacity file is the main source only without one.
  this->colorImage = !IsEmpty(colorFile);
  this->transparent = !IsEmpty(alphaFile);
  this->orientation = orientation;
  this->compressed = compressed;
  this->dithering = dithering;
  this->frameDelay = frameDelay;
  this->colorFile = colorFile;
  this->alphaFile = alphaFile;
  this->resourcePath = resourcePath;
  this->language = language;
  this->log = log;
}

// Requires frameWidth and frameHeight to be set, and throws before a size beyond int is cast.
void VMultiFrameBitmap::SizeGrid(size_t columns, size_t rowCount) {
  const size_t width = columns * static_cast<size_t>(frameWidth), height = rowCount * static_cast<size_t>(frameHeight);
  if (width > INT_MAX || height > INT_MAX) throw VOutOfMemory();
  SetSize(static_cast<int>(width), static_cast<int>(height));
}

// The caller owns the result. The smart pointer frees the bitmap if reading throws.
VBitmap* VMultiFrameBitmap::LoadBitmap(const VFile& file) {
  if (IsEmpty(file)) return nullptr;
  auto bitmap = std::make_unique<VBitmap>(Rgba8888);
  VBitmapReader::ReadFile(bitmap.get(), file);
  return bitmap.release();
}

// Right and bottom are exclusive. With 4 columns of 100 x 50 frames, slot 6 is column 2, row 1 and
// gives 200, 50, 300, 100. A slot out of range gives an empty rectangle, which the copy methods
// and GetOpaqueArea detect by its size.
VRect VMultiFrameBitmap::GetFrameArea(int slot) const {
  if (slot < 0 || slot >= noOfDistinctFrames || cols <= 0) return VRect();
  const int left = (slot % cols) * frameWidth, top = (slot / cols) * frameHeight;
  return VRect(left, top, left + frameWidth, top + frameHeight);
}

// Compares whole pixel words, so frames that differ only in the colour of fully transparent pixels
// are not equal.
int VMultiFrameBitmap::AreAreasEqual(const VRect& a, const VRect& b) const {
  const int width = a.right - a.left, height = a.bottom - a.top;
  if (width != b.right - b.left || height != b.bottom - b.top) return 0;
  const uint32_t* pixels = GetPixel();
  const size_t stride = static_cast<size_t>(GetWidth());
  for (int y = 0; y < height; ++y)
    if (std::memcmp(pixels + (static_cast<size_t>(a.top + y)) * stride + a.left,
                    pixels + (static_cast<size_t>(b.top + y)) * stride + b.left,
                    static_cast<size_t>(width) * sizeof(uint32_t)) != 0)
      return 0;
  return 1;
}

void VMultiFrameBitmap::FindEqualFrames(int count, int32_t* table) const {
  if (count <= 0) return;
  table[0] = -1;
  if (count < 2) return;
  // The first slot of every kind under its hash, in slot order, so that a
  // slot finds the lowest equal one without comparing every pair.
  std::unordered_map<uint64_t, std::vector<int32_t>> firsts;
  for (int j = 0; j < count; ++j) {
    table[j] = -1;
    const VRect area = GetFrameArea(j);
    // A list can hold several different frames with the same hash, hence the comparison below.
    auto& candidates = firsts[CalcHash(area)];
    for (int32_t i : candidates)
      if (AreAreasEqual(GetFrameArea(i), area)) {
        table[j] = i;
        break;
      }
    // Only first frames become candidates, so each entry of the table is -1 or a lower index that
    // itself has -1.
    if (table[j] < 0) candidates.push_back(j);
  }
}

void VMultiFrameBitmap::CopyFrame(VMultiFrameBitmap& destination, int destinationSlot, int sourceSlot) const {
  const VRect to = destination.GetFrameArea(destinationSlot), from = GetFrameArea(sourceSlot);
  const int width = from.right - from.left, height = from.bottom - from.top;
  // An invalid slot or a different frame size leaves the destination unchanged, without an error.
  if (width <= 0 || height <= 0 || width != to.right - to.left || height != to.bottom - to.top) return;
  for (int y = 0; y < height; ++y)
    std::memcpy(destination.GetPixel() + static_cast<size_t>(to.top + y) * destination.GetWidth() + to.left,
                GetPixel() + static_cast<size_t>(from.top + y) * GetWidth() + from.left,
                static_cast<size_t>(width) * sizeof(uint32_t));
}

void VMultiFrameBitmap::CopyFrame(VBitmap& destination, int slot) const {
  const VRect area = GetFrameArea(slot);
  VBitmap rotated(GetFormat());
  // The copy methods below give their target the format of this bitmap. A destination in another
  // format therefore gets its pixels through a temporary bitmap, and dithering applies only on
  // that path.
  VBitmap& target = destination.GetFormat() == GetFormat() ? destination : rotated;
  switch (orientation) {
    case 1: CopyToRotated90(target, area); break;
    case 2: CopyToRotated180(target, area); break;
    case 3: CopyToRotated270(target, area); break;
    default: CopyToNormal(target, area); break;
  }
  if (&target == &destination) return;
  // The rotated size is used, because a quarter turn swaps width and height.
  destination.SetSize(rotated.GetWidth(), rotated.GetHeight());
  if (rotated.GetPixel()) VBitmapConverter(&destination, &rotated, nullptr, dithering).Convert();
}

namespace {

// Sizes the destination (rotated when swap) and calls put(x, y, word) for
// every pixel of the area in frame coordinates.
template <class Place>
void CopyArea(const VBitmap& source, VBitmap& destination, const VRect& area, bool swap, Place place) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  destination.SetFormat(source.GetFormat());
  destination.SetSize(swap ? height : width, swap ? width : height);
  uint32_t* out = destination.GetPixel();
  const size_t stride = static_cast<size_t>(destination.GetWidth());
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = source.GetPixel() + static_cast<size_t>(area.top + y) * source.GetWidth() + area.left;
    for (int x = 0; x < width; ++x) {
      // The callback only supplies the position; the word is copied here unchanged. For a frame 3
      // wide and 2 high turned by 90 degrees the stride is 2: pixel 0, 0 goes to 1, 0 and thus
      // index 1, pixel 2, 1 goes to 0, 2 and thus index 4.
      const auto [dx, dy] = place(x, y, width, height);
      out[static_cast<size_t>(dy) * stride + static_cast<size_t>(dx)] = row[x];
    }
  }
}

struct Position {
  int x, y;
};

}  // namespace

void VMultiFrameBitmap::CopyToNormal(VBitmap& destination, const VRect& area) const {
  const int width = area.right - area.left, height = area.bottom - area.top;
  destination.SetFormat(GetFormat());
  // The target is exactly one frame wide, so its rows are width words apart, while source rows are
  // a whole grid width apart.
  destination.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    std::memcpy(destination.GetPixel() + static_cast<size_t>(y) * width,
                GetPixel() + static_cast<size_t>(area.top + y) * GetWidth() + area.left,
                static_cast<size_t>(width) * sizeof(uint32_t));
}

// The top left pixel ends up at the top right.
void VMultiFrameBitmap::CopyToRotated90(VBitmap& destination, const VRect& area) const {
  CopyArea(*this, destination, area, true, [](int x, int y, int, int h) { return Position{h - 1 - y, x}; });
}

void VMultiFrameBitmap::CopyToRotated180(VBitmap& destination, const VRect& area) const {
  CopyArea(*this, destination, area, false, [](int x, int y, int w, int h) { return Position{w - 1 - x, h - 1 - y}; });
}

// The top left pixel ends up at the bottom left.
void VMultiFrameBitmap::CopyToRotated270(VBitmap& destination, const VRect& area) const {
  CopyArea(*this, destination, area, true, [](int x, int y, int w, int) { return Position{y, w - 1 - x}; });
}

// Must be called for consecutive rows from the top, with counters that start at 0. A positive
// counter from the row above just loses one, and only a counter at 0 makes the pixels be read. A
// column opaque in rows 0 to 2 and 4 of five gives 3, 2, 1, 0, 1.
void VMultiFrameBitmap::CountOpaqueCols(int firstColumn, int row, int endColumn, int endRow, int32_t* counts) const {
  const uint32_t* pixels = GetPixel();
  const size_t stride = static_cast<size_t>(GetWidth());
  for (int x = firstColumn; x < endColumn; ++x) {
    int32_t& count = counts[x - firstColumn];
    if (count > 0) {
      --count;
      continue;
    }
    for (int y = row; y < endRow && (pixels[static_cast<size_t>(y) * stride + x] >> 24) == 255; ++y) ++count;
  }
}

// Tries every row as top edge and every column as left edge, and widens to the right while the
// columns are opaque. The lowest counter so far limits the height: counters 3, 2, 2 give the sizes
// 3, 4 and 6, so the full width with height 2 wins. Without an opaque pixel the result is the
// empty rectangle.
VRect VMultiFrameBitmap::GetOpaqueArea(int slot) const {
  const VRect area = GetFrameArea(slot);
  const int width = area.right - area.left;
  if (width <= 0) return VRect();
  std::vector<int32_t> counts(static_cast<size_t>(width), 0);
  VRect best;
  int64_t bestSize = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    CountOpaqueCols(area.left, y, area.right, area.bottom, counts.data());
    for (int j = 0; j < width; ++j) {
      int32_t height = INT32_MAX;
      for (int k = j; k < width && counts[k] > 0; ++k) {
        height = std::min(height, counts[k]);
        const int64_t size = int64_t{k - j + 1} * height;
        // On equal size the rectangle found first stays.
        if (size > bestSize) {
          bestSize = size;
          best = VRect(j, y - area.top, k + 1, y - area.top + height);
        }
      }
    }
  }
  return best;
}

// Looks at the whole bitmap, including pixels outside the slots, and returns 1 when there are
// none.
int VMultiFrameBitmap::IsFullyOpaque() const {
  const uint32_t* pixels = GetPixel();
  for (size_t i = 0, n = GetPixelCount(); i < n; ++i)
    if ((pixels[i] >> 24) != 255) return 0;
  return 1;
}

int VMultiFrameBitmap::CanReduceToRGB565() const {
  if (transparent) return 0;
  const size_t n = GetPixelCount();
  if (n == 0) return 1;
  const uint32_t* pixels = GetPixel();
  // The mask selects the bits that the 5-6-5 format drops: three of red, two of green and three of
  // blue. If all pixels agree in them, different colours stay different after the reduction. Red
  // values 8 and 16 pass, while 8 and 9 would both become 1 and are refused.
  const uint32_t first = pixels[0] & 0x00070307;
  for (size_t i = 1; i < n; ++i)
    if ((pixels[i] & 0x00070307) != first) return 0;
  return 1;
}

// Colour values stay as they are, and slots that become equal by this are not merged.
void VMultiFrameBitmap::MakeOpaque() {
  if (!transparent) return;
  uint32_t* pixels = GetPixel();
  for (size_t i = 0, n = GetPixelCount(); i < n; ++i) pixels[i] |= 0xFF000000u;
  transparent = 0;
}

VString VMultiFrameBitmap::GetImageExtension() const {
  if (!transparent && !IsEmpty(colorFile) && colorFile.Exists()) {
    const VString extension = colorFile.GetExtension().LowerCase();
    if (extension == u"jpg" || extension == u"jpeg") return u"jpg";
  }
  return u"png";
}

void VMultiFrameBitmap::EncodeImage(VStream& stream) const {
  // The original file only while the grid is that image unchanged: no
  // duplicate removed, no partial frame dropped.
  const VString extension = colorFile.GetExtension().LowerCase();
  // A video leaves the stored image size at 0, so a video grid with pixels always goes to the PNG
  // encoder.
  const bool original = !transparent && !IsEmpty(colorFile) && noOfDistinctFrames == noOfFrames &&
                        GetWidth() == imageWidth_ && GetHeight() == imageHeight_ &&
                        (extension == u"png" || extension == u"jpg" || extension == u"jpeg") && colorFile.Exists();
  if (original) {
    VFileStream file(colorFile, VStream::amRead, VBitmapReader::MaxFileBytes);
    VStream::Copy(stream, file);
    return;
  }
  if (!ImageCodecs::EncodePng(GetPixel(), GetWidth(), GetHeight(), stream)) throw VOutOfMemory();
}
