/*
 * Makes small preview pictures of images, videos and fonts and caches them by a key string.
 * GetPreview and GetDescription both go through GetThumbnail, which returns the cached entry while
 * IsValid holds and otherwise has Create build a new one. A thumbnail does all its work in the
 * constructor: it splits the key, reads the source and paints picture_. Failures the constructors
 * catch leave the picture empty, which GetPreview reports as null. ScaleOnce affects only
 * thumbnails made after it, so it belongs before the first lookup.
 */
#include "assistants/core/VThumbnails.h"

#include <algorithm>
#include <cmath>

#include "controls/core/ShadeColor.h"
#include "imaging/VAviParser.h"
#include "imaging/VBitmap.h"
#include "imaging/VBitmapReader.h"
#include "imaging/VFont.h"
#include "imaging/VFontConverter.h"
#include "imaging/VFontFace.h"
#include "operators/VConvert.h"

VBitmapThumbnails BitmapThumbnails;
VFontThumbnails FontThumbnails;

namespace {
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Black = 0xFF000000;

int RoundSize(double value) {
  const int whole = static_cast<int>(value);
  return value - whole > 0.5 ? whole + 1 : whole;
}

// Draws the frame onto the white ground; a mask format shows its opacity in black.
void DrawFrame(VDib& target, const VBitmap& bitmap, bool mask, int dstX, int srcX, int srcY, int w, int h) {
  if (mask)
    target.DrawBitmapWithColor(bitmap, dstX, 0, srcX, srcY, w, h, Black);
  else
    target.DrawBitmap(bitmap, dstX, 0, srcX, srcY, w, h);
}
}  // namespace

// The scale comes from the cropped size but is applied to the full one, so a long content may
// exceed the box. For 128 x 32 in 32 x 32, rw becomes 64, the scale 0.5 and the result 64 x 16,
// where a plain fit would give 32 x 8. The scale stays at 1 or below, so small contents are not
// enlarged.
void VThumbnail::GetPreviewSize(int w, int h, int maxW, int maxH, int& previewW, int& previewH) {
  int rw = w;
  if (w > static_cast<int>(h * 2.5)) rw = 2 * h;
  int rh = h;
  if (h > static_cast<int>(rw * 2.5)) rh = 2 * rw;
  const double sx = rw > maxW ? static_cast<double>(maxW) / rw : 1.0;
  const double sy = rh > maxH ? static_cast<double>(maxH) / rh : 1.0;
  const double s = std::min(sx, sy);
  previewW = RoundSize(w * s);
  previewH = RoundSize(h * s);
}

// Bitmaps

void VBitmapThumbnail::SplitKey(const VString& key, VString& format, VString& path, VString& frameSize) {
  // The path is taken only when both line feeds are there; with fewer, just the format is filled.
  const int first = key.Find(u'\n');
  const int second = first >= 0 ? key.Find(u'\n', first + 1) : -1;
  format = first >= 0 ? key.Left(first) : key;
  if (second < 0) {
    path = VString();
    frameSize = VString();
    return;
  }
  path = key.Middle(first + 1, second - first - 1);
  frameSize = key.Middle(second + 1, key.Length() - second - 1).SimpleTrim();
}

VBitmapThumbnail::VBitmapThumbnail(const VString& key, int maxWidth, int maxHeight) : VThumbnail(key) {
  VString path, frameSize;
  SplitKey(key, format_, path, frameSize);
  file_ = VFile(path);
  // Without a file the picture stays empty, and IsValid is false as well, so the next lookup tries
  // again.
  if (path.Length() == 0 || !file_.Exists() || file_.IsDirectory()) return;
  const VString extension = file_.GetExtension().LowerCase();
  if (extension == VString(u"mjpeg") || extension == VString(u"avi"))
    MakeVideo(maxWidth, maxHeight);
  else
    MakeImage(frameSize, maxWidth, maxHeight);
}

void VBitmapThumbnail::MakeVideo(int maxWidth, int maxHeight) {
  std::unique_ptr<VBitmap> frame;
  uint32_t count = 0, duration = 0, width = 0, height = 0;
  try {
    VAviParser parser(file_);
    parser.Start(count, duration, width, height);
    frame.reset(parser.GetNextFrame());
  } catch (const VException&) {
    frame.reset();
  }
  // The date is kept even when no frame could be read, so a broken video is not parsed again until
  // its file changes.
  date_ = file_.GetLastChangeDate();
  if (!frame || frame->GetWidth() <= 0 || frame->GetHeight() <= 0) return;
  const bool mask = format_ == VString(u"Alpha8");
  if (mask) frame->ConvertRGB2Alpha();
  // The reported size and count come from the parser, while the ground below uses the decoded
  // frame's own size; StretchDib brings the two together.
  frameWidth_ = static_cast<int>(width);
  frameHeight_ = static_cast<int>(height);
  frameCount_ = static_cast<int>(count);
  VDib image(frame->GetWidth(), frame->GetHeight());
  image.Clear(White);
  DrawFrame(image, *frame, mask, 0, 0, 0, frame->GetWidth(), frame->GetHeight());
  if (frameWidth_ > 0 && frameHeight_ > 0) {
    int w, h;
    GetPreviewSize(frameWidth_, frameHeight_, maxWidth, maxHeight, w, h);
    picture_.SetSize(w, h);
    picture_.StretchDib(image);
  }
}

void VBitmapThumbnail::MakeImage(const VString& frameSize, int maxWidth, int maxHeight) {
  VBitmap bitmap;
  const VString extension = file_.GetExtension().UpperCase();
  try {
    if (extension == VString(u"BMP")) {
      VBitmapReaderBmp(&bitmap, file_).Read();
    } else if (extension == VString(u"PNG") || extension == VString(u"GIF") || extension == VString(u"JPG") ||
               extension == VString(u"JPEG")) {
      VBitmapReaderGdiPlus(&bitmap, file_).Read();
    }
  } catch (const VException&) {
    // Drops whatever was read before the failure, so that the size test below ends the work.
    bitmap.SetSize(0, 0);
  }
  date_ = file_.GetLastChangeDate();
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width <= 0 || height <= 0) return;
  const bool mask = format_ == VString(u"Alpha8");
  if (mask) bitmap.ConvertRGB2Alpha();
  int fw = 0, fh = 0;
  if (frameSize.Length() > 0) {
    // A frame size that is no point literal counts as none.
    try {
      ToPoint(frameSize, &fw, &fh);
    } catch (const VConvertError&) {
      // Both are reset, since one may have been set before the conversion failed.
      fw = fh = 0;
    }
  }
  // A missing or oversized frame makes the whole image one frame. This also keeps the divisions
  // below away from zero and gives at least one column and one row.
  if (fw < 1 || fh < 1 || fw > width || fh > height) {
    fw = width;
    fh = height;
  }
  // A 128 x 64 image with 32 x 32 frames has 4 columns and 2 rows, so the strip is 256 x 32. Frame
  // 5 is read from (32, 32) and drawn at x 160. Pixels beyond the last whole frame are left out.
  const int columns = width / fw, rows = height / fh;
  frameWidth_ = fw;
  frameHeight_ = fh;
  frameCount_ = columns * rows;
  VDib strip(frameCount_ * fw, fh);
  strip.Clear(White);
  for (int k = 0; k < frameCount_; ++k)
    DrawFrame(strip, bitmap, mask, k * fw, (k % columns) * fw, (k / columns) * fh, fw, fh);
  int w, h;
  GetPreviewSize(frameCount_ * fw, fh, maxWidth, maxHeight, w, h);
  picture_.SetSize(w, h);
  picture_.StretchDib(strip);
}

bool VBitmapThumbnail::IsValid() const {
  if (file_.GetPath().Length() == 0 || !file_.Exists() || file_.IsDirectory()) return false;
  // Compared for equality, so a file replaced by an older one counts as changed too.
  return file_.GetLastChangeDate() == date_;
}

VString VBitmapThumbnail::GetDescription() const {
  if (frameWidth_ < 1 || frameHeight_ < 1) return VString();
  const VString w = FromInt32(frameWidth_), h = FromInt32(frameHeight_), n = FromInt32(frameCount_);
  if (format_ == VString(u"Native"))
    return frameCount_ <= 1 ? VString(u"(%0x%1 pixel)").Format(w, h)
                            : VString(u"(%0x%1 pixel, %2 frames)").Format(w, h, n);
  return frameCount_ <= 1 ? VString(u"(%0x%1 pixel, %2)").Format(w, h, format_)
                          : VString(u"(%0x%1 pixel, %2 frames, %3)").Format(w, h, n, format_);
}

// Fonts

const VString VFontThumbnail::Sample = u"ABC XYZ abc xyz 123";

// Skips n line feeds and reads up to the next one or the end. Writing | for the feed, part 1 of
// Sans|20|1 starts at 5 and ends at 7, giving 20; part 3 finds no feed and is empty.
VString VFontThumbnail::KeyPart(const VString& key, int n) {
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const int feed = key.Find(u'\n', start);
    if (feed < 0) return VString();
    start = feed + 1;
  }
  const int end = key.Find(u'\n', start);
  return key.Middle(start, (end < 0 ? key.Length() : end) - start);
}

VFontThumbnail::VSettings VFontThumbnail::ReadKey(const VString& key, int maxHeight) {
  VSettings settings;
  settings.name = KeyPart(key, 0).SimpleTrim();
  // Parts that do not convert keep their defaults.
  try {
    // Each part has its own try block, so one that fails does not keep the later ones from being
    // read.
    settings.height = ToInt32(KeyPart(key, 1).Trim());
  } catch (const VException&) {
  }
  try {
    settings.bold = ToBool(KeyPart(key, 2).Trim()) != 0;
  } catch (const VException&) {
  }
  try {
    settings.italic = ToBool(KeyPart(key, 3).Trim()) != 0;
  } catch (const VException&) {
  }
  try {
    settings.aspect = ToFloat(KeyPart(key, 4).Trim());
  } catch (const VException&) {
  }
  settings.height = std::min(settings.height, maxHeight);
  // Written as a negated test so that a NaN, which fails every comparison, also ends up at 0.25.
  if (!(settings.aspect >= 0.25f)) settings.aspect = 0.25f;
  settings.aspect = std::min(settings.aspect, 4.0f);
  return settings;
}

// Only the height limits the sample; its width follows from the text. A font that fails stays
// cached with an empty picture, as IsValid is not overridden for fonts.
VFontThumbnail::VFontThumbnail(const VString& key, int, int maxHeight) : VThumbnail(key) {
  const VSettings settings = ReadKey(key, maxHeight);
  if (settings.name.Trim().Length() == 0) return;
  VLogFont log;
  log.lfHeight = settings.height;
  log.lfWidth = 0;
  log.lfWeight = settings.bold ? 700 : 0;
  log.lfItalic = settings.italic ? 1 : 0;
  // A LOGFONT face name holds 32 characters including the closing zero.
  log.SetFaceName(settings.name.Left(31));
  VFont font(Index8);
  try {
    for (int i = 0; i < Sample.Length(); ++i) {
      const char16_t c = Sample[i];
      bool seen = false;
      // Converts each character once: the sample's four blanks, for example, need a single glyph.
      for (int j = 0; j < i && !seen; ++j) seen = Sample[j] == c;
      if (seen) continue;
      VFontConverter(&font).Convert(log, c, c, c, settings.aspect, 1, 0);
    }
  } catch (const VException&) {
    return;
  }
  VRect size;
  VDib::GetTextSize(&font, Sample, &size);
  const int width = size.right - size.left, height = size.bottom - size.top;
  if (width <= 0 || height <= 0) return;
  picture_.SetSize(width, height);
  picture_.Clear(White);
  // Shifted up by the measured top, so that the text's first row lands on row 0 of a picture just
  // as high as the text.
  picture_.DrawString(Sample, 0, -size.top, &font, Black, 0, 0, width, height);
}

// Caches

VThumbnails::~VThumbnails() { DeleteAll(); }

void VThumbnails::DeleteAll() {
  while (GetCount() > 0) {
    VNamedItem* item = At(GetCount() - 1);
    // Taken out of the list before it is deleted, so the list holds no dangling pointer.
    Remove(GetCount() - 1);
    delete item;
  }
}

void VThumbnails::ScaleOnce(int dpiX) {
  if (scaled_) return;
  scaled_ = true;
  // At 144 DPI a limit of 32 becomes 48. Later calls are ignored, even with another resolution.
  maxWidth_ = MulDiv(maxWidth_, dpiX, 96);
  maxHeight_ = MulDiv(maxHeight_, dpiX, 96);
}

VThumbnail* VThumbnails::GetThumbnail(const VString& key) {
  const int index = IndexOf(key);
  if (index >= 0) {
    auto* found = static_cast<VThumbnail*>(At(index));
    if (found->IsValid()) return found;
    Remove(index);
    delete found;
  }
  // The unique_ptr keeps ownership until Add has succeeded, so nothing leaks if Add throws. After
  // that the cache owns the thumbnail, and the returned pointer lasts until DeleteAll or until a
  // lookup finds the entry invalid.
  std::unique_ptr<VThumbnail> made = Create(key, maxWidth_, maxHeight_);
  VThumbnail* thumbnail = made.get();
  Add(thumbnail);
  (void)made.release();
  return thumbnail;
}

const VDib* VThumbnails::GetPreview(const VString& key) {
  const VDib& picture = GetThumbnail(key)->GetPicture();
  // The pointer leads into the cached thumbnail, so callers must not delete it or keep it across a
  // later lookup of the same key.
  return picture.GetWidth() > 0 && picture.GetHeight() > 0 ? &picture : nullptr;
}

VString VThumbnails::GetDescription(const VString& key) { return GetThumbnail(key)->GetDescription(); }

std::unique_ptr<VThumbnail> VBitmapThumbnails::Create(const VString& key, int maxWidth, int maxHeight) {
  return std::make_unique<VBitmapThumbnail>(key, maxWidth, maxHeight);
}

std::unique_ptr<VThumbnail> VFontThumbnails::Create(const VString& key, int maxWidth, int maxHeight) {
  return std::make_unique<VFontThumbnail>(key, maxWidth, maxHeight);
}
