/*
 * Renders a range of codes of a system font into the glyph font and keeps large ranges in a disk
 * cache. Convert fixes the width, opens the face, raises the font's metrics and registers the
 * kerning source; then it either loads the glyphs from the cache or renders them and writes the
 * cache file. Rendering goes through one shared loop, with a pixel function chosen by the glyph
 * format. Cache folders are named by process id, and a process-wide object creates them, clears
 * those of dead processes and deletes its own at the end. Cache failures never fail a conversion.
 */
#include "imaging/VFontConverter.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>

#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "imaging/VFontFace.h"

constinit const VString VFontConverter::VFontError::Msg1{u"Font conversion failed. Internal Error"};
constinit const VString VFontConverter::VFontError::Msg2{u"Font conversion failed. Windows Font Rasterizer Error"};
constinit const VString VFontConverter::VFontError::Msg3{
    u"Font conversion failed. The given Windows font is not a True Type Font"};
constinit const VString VFontConverter::MsgLargeFont{
    u"Converting font '%0' with large number of glyphs. This can take a few moments ..."};

namespace {
// Ranges with more codes than this are cached.
constexpr int kCachedRange = 1024;

// The cache folders this process made, removed with the library. Folders of
// processes that are gone are removed when a cache root is first used, so a
// new process with a dead one's id never sees that one's files.
class VFontCacheFolders {
public:
  ~VFontCacheFolders() {
    // A forked child that ends normally must not take its parent's cache along.
    const VString self = VString::Int(static_cast<int>(getpid()));
    for (const VString& path : created_) {
      if (VFile(path).GetFileName() != self) continue;
      // No exception may leave a destructor; a folder that cannot be deleted is passed over.
      try {
        VFile(path).DeleteDirectory(1);
      } catch (const VException&) {
      }
    }
  }

  // The sweep must come before the folder is made, because it also deletes a folder with our own
  // id. The root is noted before sweeping, so each root is tried once per process. The lock covers
  // both sets and keeps a second thread from using the folder during the sweep.
  void Prepare(const VFile& root, const VFile& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!swept_.count(root.GetPath())) {
      swept_.insert(root.GetPath());
      Sweep(root);
    }
    try {
      if (!folder.Exists()) folder.CreateDirectory();
      // Reached only if the folder exists or could be created. A failure is dropped, and the later
      // file access fails in its turn.
      created_.insert(folder.GetPath());
    } catch (const VException&) {
    }
  }

private:
  static void Sweep(const VFile& root) {
    if (!root.Exists() || !root.IsDirectory()) return;
    VFiles folders;
    try {
      folders.AddSubDirectories(root, VFile(u"*"));
    } catch (const VException&) {
      return;
    }
    for (int i = 0; i < folders.GetCount(); ++i) {
      const VFile folder = folders.At(i);
      const VString name = folder.GetFileName();
      // Only names of 1 to 9 digits can be process folders; 999999999 still fits a 32-bit id.
      // Anything else in the root is left alone.
      if (name.Length() == 0 || name.Length() > 9 || name.FindNoDigit() >= 0) continue;
      // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH means it is
      // gone; a refusal for lack of rights means it is alive, and its folder stays.
      const pid_t pid = static_cast<pid_t>(name.ToUInt(0));
      // Our own id here is left from an earlier process: this one has not made it yet.
      const bool dead = pid == getpid() || (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH);
      if (!dead) continue;
      try {
        folder.DeleteDirectory(1);
      } catch (const VException&) {
      }
    }
  }

  std::mutex mutex_;
  std::set<VString, bool (*)(const VString&, const VString&)> swept_{
      [](const VString& a, const VString& b) { return a.Compare(b) < 0; }};
  std::set<VString, bool (*)(const VString&, const VString&)> created_{
      [](const VString& a, const VString& b) { return a.Compare(b) < 0; }};
};

VFontCacheFolders theCacheFolders;

// Part of the cache file name, since the same glyph has different pixel values in each format.
const char16_t* FormatTag(VColorFormat format) {
  switch (format) {
    case Index8: return u"I8";
    case Index4: return u"I4";
    case Index2: return u"I2";
    case Index1: return u"I1";
    default: return u"";
  }
}

// Face names become part of a file name: nothing but letters, digits,
// space, '_' and '-' may keep a name inside the cache folder.
VString SafeName(const VString& name) {
  // A new string: the name's buffer is shared with its other holders.
  return VString::Filled(name.Length(), [&name](char16_t* out) {
    for (int i = 0; i < name.Length(); ++i) {
      const char16_t c = name[i];
      const bool keep = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                        c == u' ' || c == u'_' || c == u'-';
      out[i] = keep ? c : u'_';
    }
    return name.Length();
  });
}
}  // namespace

// Spreads lfHeight over ascent and descent in their old ratio, rounding each. Heights of 0 or
// below leave both unchanged.
void VFontConverter::ScaleMetrics(int lfHeight, int* ascent, int* descent) {
  const int total = *ascent + *descent;
  if (lfHeight <= 0 || lfHeight == total || total <= 0) return;
  const int t = lfHeight - total;
  int a = *ascent + (t * *ascent + total / 2) / total;
  int d = *descent + (total / 2 + t * *descent) / total;
  // Rounding both parts can miss the height, so the larger one takes the difference. Ascent 5 and
  // descent 5 at height 11 both round to 6; the rest of -1 makes the ascent 5, and the sum is 11
  // again.
  const int rest = lfHeight - a - d;
  if (a >= d)
    a += rest;
  else
    d += rest;
  *ascent = a;
  *descent = d;
}

// Rounds to the nearest whole: 7 x 1.5 = 10.5 gives 11.
int VFontConverter::ScaleWidth(int aveCharWidth, float widthFactor) {
  return static_cast<int>(static_cast<float>(aveCharWidth) * widthFactor + 0.5f);
}

// The process id in the path keeps running processes out of each other's files.
VFile VFontConverter::GetCacheFolder() {
  return VFile(VFile(VModule::GetUserPath(), u"FontCache", VString()), VString::Int(static_cast<int>(getpid())),
               VString());
}

VFile VFontConverter::GetCacheFile(const VLogFont& font, uint16_t first, uint16_t last, uint16_t target,
                                   VColorFormat format) {
  const VFile folder = GetCacheFolder();
  theCacheFolders.Prepare(VFile(folder.GetDirectory()), folder);
  const VString dash(u"-");
  // The name carries the inputs that shape the stored glyphs, with lfWidth already adjusted by the
  // width factor. Kerning is absent because the file holds no source; Load attaches it.
  const VString name = VString::Int(first) + dash + VString::Int(last) + dash + VString::Int(target) + dash +
                       FormatTag(format) + dash + VString::Int(font.lfHeight) + dash + VString::Int(font.lfWidth) +
                       dash + VString::Int(font.lfWeight) + dash + VString::Int(static_cast<int>(font.lfItalic)) +
                       dash + SafeName(font.GetFaceName()) + u"-2";
  return VFile(folder, name, u"kvc");
}

// Changes the caller's font: lfWidth is rewritten when a width factor applies. Metrics and the
// kerning source are set before the cache is tried, since the cache holds glyphs only.
void VFontConverter::Convert(VLogFont& font, uint16_t first, uint16_t last, uint16_t target, float widthFactor,
                             int kerning, int rowDistance) {
  // The difference decides, so 32 to 1056 (1024) is not cached and 32 to 1057 is.
  const bool cached = last - first > kCachedRange;
  // A target of 0 keeps the codes. With first 65 and target 97 the offset is 32, so code 66 is
  // stored as 98.
  const int offset = target ? target - first : 0;

  if (widthFactor != 1.0f) {
    // Cleared so that the factor applies to the face's natural average width and not to a width
    // already set in the font.
    font.lfWidth = 0;
    VFontFace natural(font);
    if (natural.GetStatus() != VFontFace::Missing)
      font.lfWidth = ScaleWidth(natural.GetMetrics().tmAveCharWidth, widthFactor);
  }

  if (!font_) throw VFontError(VFontError::Msg1);
  VFontFace face(font);
  if (face.GetStatus() == VFontFace::Missing) throw VFontError(VFontError::Msg2);
  if (face.GetStatus() == VFontFace::NotScalable) throw VFontError(VFontError::Msg3);

  const XTextMetrics& tm = face.GetMetrics();
  int ascent = tm.tmAscent;
  int descent = tm.tmDescent;
  ScaleMetrics(font.lfHeight, &ascent, &descent);
  // Only ascent and descent are scaled to the height; the leadings go in as the face reports them.
  font_->RaiseMetrics(ascent, descent, tm.tmInternalLeading, tm.tmExternalLeading);
  font_->SetDefaultChar(1);
  // Must be worked out before the next line fills in a computed distance.
  const int given = rowDistance > 0;
  if (!given) rowDistance = descent + tm.tmExternalLeading + ascent;
  font_->RaiseRowDistance(rowDistance, given);

  // The glyph font owns the source. With null the glyphs match no source and yield no kerning
  // pairs.
  VKerningSource* source = kerning ? font_->AddKerningSource(font) : nullptr;
  const VColorFormat format = font_->GetFormat();

  VFile cacheFile;
  if (cached) {
    cacheFile = GetCacheFile(font, first, last, target, format);
    try {
      // Whole files at once: the file stream reads and writes unbuffered.
      VMemoryStream stream;
      {
        VFileStream file(cacheFile, VStream::amRead, VFileStream::MemoryLimit);
        VStream::Copy(stream, file);
      }
      // Copying left the position at the end; without the rewind Load would find no entries.
      stream.SetPosition(0);
      font_->Load(&stream, source);
      return;
    } catch (const VException&) {
      // Any exception above counts as a cache miss, and the slow rendering is announced. The log
      // owns the item only if Add accepts it; otherwise the unique_ptr frees it.
      if (VLogSink::TheLog) {
        auto item = std::make_unique<VLogInformation>(MsgLargeFont.Format(font.GetFaceName()));
        if (VLogSink::TheLog->Add(item.get(), 0) >= 0) item.release();
      }
    }
  }

  const uint16_t defaultChar = font_->GetDefaultChar();
  const bool defaultOutside = defaultChar < first || defaultChar > last;
  // The default character keeps its own code, hence offset 0. It goes first, so a shifted range
  // that reaches its code replaces it.
  if (defaultOutside) ConvertRange(face, source, defaultChar, defaultChar, 0);
  ConvertRange(face, source, first, last, offset);

  if (cached) {
    try {
      // The old file could not be used, so it is removed before a new one is written. The
      // read-only mark is cleared first, as it could block the deletion.
      if (cacheFile.Exists()) {
        cacheFile.SetReadOnly(0);
        cacheFile.Delete();
      }
    } catch (const VException&) {
    }
    try {
      VMemoryStream stream;
      if (defaultOutside) font_->Store(&stream, defaultChar, defaultChar);
      const int from = first + offset;
      // Clipped like the rendering loop, which drops codes above 0xFFFF: first 0, last 60000 and
      // target 10000 would end at 70000, so 65535 is used.
      const int to = std::min(last + offset, 0xFFFF);
      if (from <= to) font_->Store(&stream, static_cast<uint16_t>(from), static_cast<uint16_t>(to));
      // The glyphs are already in the font, so a failed write costs only the cached copy.
      VFileStream file(cacheFile, VStream::amWrite);
      file.WriteData(stream.GetMemory(), stream.GetSize());
      file.Close();
    } catch (const VException&) {
    }
  }
}

void VFontConverter::ConvertRange(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last,
                                  int offset) {
  switch (font_->GetFormat()) {
    case Index8: ConvertIndex8(face, source, first, last, offset); break;
    case Index4: ConvertIndex4(face, source, first, last, offset); break;
    case Index2: ConvertIndex2(face, source, first, last, offset); break;
    case Index1: ConvertIndex1(face, source, first, last, offset); break;
    default: throw VFontError(VFontError::Msg1);
  }
}

namespace {
// Coverage 0 to 64 to a pixel value of the glyph format.
template <int Max>
uint8_t Level(uint8_t coverage) {
  // Full coverage reaches the maximum exactly: 64 x 255 >> 6 = 255. Half coverage of 32 gives 127
  // for 255 and 7 for 15.
  return static_cast<uint8_t>(coverage * Max >> 6);
}

// The pixel function is a template argument, so each format gets its own copy of the loop without
// a call through a pointer variable.
template <uint8_t (*Pixel)(const XGlyphImage&, int, int)>
void Rasterise(VFont* font, VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last, int offset,
               bool mono) {
  XGlyphImage image;
  for (int c = first; c <= last; ++c) {
    // A code that does not render is skipped, and whatever glyph its slot held stays.
    if (!face.Render(static_cast<uint16_t>(c), mono, &image)) continue;
    const int code = c + offset;
    if (code < 0 || code > 0xFFFF) continue;
    // The negative offset leads back to the font's own code for kerning: 66 stored as 98 with -32
    // gives kerning code 66.
    VGlyph* glyph = font->CreateGlyph(static_cast<uint16_t>(code), -offset, static_cast<uint16_t>(image.width),
                                      static_cast<uint16_t>(image.height), source);
    if (!glyph->GetPixel()) throw VFontConverter::VFontError(VFontConverter::VFontError::Msg1);
    // The image and the glyph count y in opposite directions, so both y values change sign.
    glyph->SetOrigin(image.originX, -image.originY);
    glyph->SetAdvance(image.advanceX, -image.advanceY);
    // Glyph rows are packed without gaps, while image rows lie pitch bytes apart, so the target
    // pointer simply runs on.
    uint8_t* pixels = glyph->GetPixel();
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) *pixels++ = Pixel(image, x, y);
  }
}

template <int Max>
uint8_t Gray(const XGlyphImage& image, int x, int y) {
  return Level<Max>(image.rows[static_cast<size_t>(y) * image.pitch + x]);
}

uint8_t Mono(const XGlyphImage& image, int x, int y) {
  // Eight pixels per byte, the leftmost in the highest bit: x = 10 is byte 1, shifted right by 5.
  return (image.rows[static_cast<size_t>(y) * image.pitch + x / 8] >> (7 - x % 8)) & 1;
}
}  // namespace

void VFontConverter::ConvertIndex8(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last,
                                   int offset) {
  // The last argument asks for coverage rendering, one byte per pixel, which Gray scales to 0 to
  // 255.
  Rasterise<Gray<255>>(font_, face, source, first, last, offset, false);
}

void VFontConverter::ConvertIndex4(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last,
                                   int offset) {
  Rasterise<Gray<15>>(font_, face, source, first, last, offset, false);
}

void VFontConverter::ConvertIndex2(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last,
                                   int offset) {
  Rasterise<Gray<3>>(font_, face, source, first, last, offset, false);
}

void VFontConverter::ConvertIndex1(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last,
                                   int offset) {
  // The one format rendered in mono: the image has single bits, so Mono must read it and Gray
  // would not fit.
  Rasterise<Mono>(font_, face, source, first, last, offset, true);
}
