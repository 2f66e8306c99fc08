/*
 * Loads and caches the studio's member icons and paints them, alone or inside composer bricks.
 * Building the cache registers the brick font, makes two fonts and loads nine frame pictures;
 * SetStorage then adds a toon for each built-in kind, and must run before a lookup can find
 * anything. FindToon goes from the most specific icon file down to the built-in kind, adding a
 * toon for a file it finds and remembering keys that have none. The toons hold pointers to the
 * cache's fonts and frames, so they must not outlive it.
 */
#include "panels/VToons.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/core/ShadeColor.h"
#include "foundation/VLogSink.h"
#include "imaging/VBitmapReader.h"
#include "imaging/VFontConverter.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "model/VTemplateFile.h"

// LoadIcon fills %0 with the file's path, %1 and %2 with the expected width and height, and %3 and
// %4 with those found, so the order of its arguments must match these numbers and not the order in
// the sentence.
constinit const VString VToons::MsgWrongSize{
    u"Can not load the icon file '%0'. Wrong icon size %3x%4 pixel. Korvane expects an icon with the size %1x%2 pixel."};
constinit const VString VToons::MsgWrongFormat{
    u"Can not load the icon file '%0'. Wrong file format, or the file is corrupted."};
constinit const VString VToons::FontFile{u"Roboto-Regular-Korvane.ttf"};

namespace {

constexpr int IconSize = 32;
// The side pieces of a brick keep this width in pixels; the space between them is tiled with
// centre pieces of FrameCentre pixels.
constexpr int FrameSide = 17;
constexpr int FrameCentre = 66;
// The family inside the brick font file supplied with the program.
constexpr const char16_t* BrickFamily = VToons::FontFamily;

struct BuiltIn {
  const char16_t* name;
  const char* resource;
  // Index into FrameNames, and so into the first dimension of frames_: 0, 1 or 2.
  int style;
  // Adds the shared variant overlay on top of the picture, so a kind and its variant can use the
  // same resource.
  bool variant;
};

// SetStorage makes one toon from each row. The names are the kind texts FindToon looks up, and the
// "?" row must stay because it is the last fallback there.
constexpr BuiltIn BuiltIns[] = {
    {u"?", "IconNone", 0, false},
    {u"unit", "IconUnit", 0, false},
    {u"Project", "IconProject", 0, false},
    {u"language", "IconLanguage", 0, false},
    {u"style", "IconStyle", 0, false},
    {u"profile", "IconProfile", 0, false},
    {u"macro", "IconMacro", 0, false},
    {u"const", "IconConstant", 1, false},
    {u"enum", "IconEnum", 0, false},
    {u"set", "IconSet", 0, false},
    {u"item", "IconEnumItem", 0, false},
    {u"setitem", "IconSetItem", 0, false},
    {u"inline", "IconInline", 2, false},
    {u"class", "IconClass", 0, false},
    {u"object", "IconObject", 1, false},
    {u"var", "IconVariable", 1, false},
    {u"property", "IconProperty", 1, false},
    {u"array", "IconArray", 1, false},
    {u"method", "IconMethod", 2, false},
    {u"onget", "IconOnGet", 2, false},
    {u"onset", "IconOnSet", 2, false},
    {u"slot", "IconSlot", 2, false},
    {u"arg", "IconArg", 0, false},
    {u"resource", "IconNone", 1, false},
    {u"autoobject", "IconObject", 1, false},
    {u"this class", "IconThisClass", 1, false},
    {u"note group", "IconNoteGroup", 0, false},
    {u"note legend", "IconNoteLegend", 0, false},
    {u"note arrow", "IconNoteArrow", 0, false},
    {u"vconst", "IconConstant", 1, true},
    {u"venum", "IconEnum", 0, true},
    {u"vset", "IconSet", 0, true},
    {u"vclass", "IconClass", 0, true},
    {u"vresource", "IconNone", 1, true},
    {u"vautoobject", "IconObject", 1, true},
};

constexpr const char* FrameNames[3] = {"Description", "Storage", "Function"};
// Build joins a frame name and a piece name to the resource name: style 1 with piece 2 gives
// "StorageRB".
constexpr const char* PieceNames[3] = {"LB", "CB", "RB"};

// Tells the kinds whose icon may come from a file named after their path; for others FindToon goes
// straight to the built-in icon.
bool IsClassKind(const VString& kind) {
  static const VString kinds[] = {u"object", u"class", u"resource", u"vclass", u"vresource", u"autoobject", u"vautoobject"};
  for (const VString& k : kinds)
    if (kind == k) return true;
  return false;
}

// A missing or broken resource leaves the bitmap empty.
void LoadResource(VBitmap& bitmap, const char* name) {
  try {
    LoadPngResource(bitmap, QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
  } catch (const VException&) {
    // Width 0 is the mark of a picture that is not there; the drawing code and LoadDib test for
    // it.
    bitmap.SetSize(0, 0);
  }
}

VDib LoadDib(const char* name) {
  VBitmap bitmap;
  LoadResource(bitmap, name);
  return bitmap.GetWidth() > 0 ? VDib(bitmap) : VDib();
}

void MakeBrickFont(VFont& font, int height) {
  VLogFont log;
  // A negative height follows the LOGFONT convention: it asks for the height of the characters,
  // not of the whole cell.
  log.lfHeight = -height;
  log.lfWeight = 400;
  log.SetFaceName(BrickFamily);
  try {
    VFontConverter(&font).Convert(log, 20, 128, 0, 1.0f, 1, 0);
  } catch (const VException&) {
    // An empty font draws no text; the bricks still show.
  }
}

// Takes ownership of the item: the log gets it, or it is deleted here when there is no log.
void Log(VLogItem* item) {
  if (VLogSink::TheLog)
    VLogSink::TheLog->Add(item, 0);
  else
    delete item;
}

// The surface as an image with its opacity.
QImage ToArgb(const VDib& dib) {
  QImage image(dib.GetWidth(), dib.GetHeight(), QImage::Format_ARGB32);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    // The surface stores its rows bottom up, so with a height of 32 image row 0 reads stored row
    // 31. Colour rows are GetStride() bytes apart, alpha rows exactly one byte per pixel.
    const uint8_t* pixel = dib.GetPixel() + static_cast<ptrdiff_t>(dib.GetHeight() - 1 - y) * dib.GetStride();
    const uint8_t* alpha = dib.GetAlpha() + static_cast<ptrdiff_t>(dib.GetHeight() - 1 - y) * dib.GetWidth();
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The three colour bytes lie in the order blue, green, red.
    for (int x = 0; x < dib.GetWidth(); ++x) line[x] = qRgba(pixel[3 * x + 2], pixel[3 * x + 1], pixel[3 * x], alpha[x]);
  }
  return image;
}

// The source stretched to the size when it differs.
VDib Sized(const VDib& source, int width, int height) {
  if (source.GetWidth() == width && source.GetHeight() == height) return source;
  VDib sized(width, height);
  sized.StretchDib(source);
  return sized;
}

// Clears colour and opacity, so that what is drawn later decides which pixels show.
void Transparent(VDib& dib) {
  dib.Clear(0);
  if (dib.GetAlpha()) std::fill_n(dib.GetAlpha(), static_cast<size_t>(dib.GetWidth()) * dib.GetHeight(), uint8_t{0});
}

}  // namespace

// --- VToon ----------------------------------------------------------------------

VToon::VToon(const VString& name, const VDib& icon, const VDib& overlay, const VFont* nameFont,
             const VFont* kindFont, const VBitmap* const frames[3])
    : VNamedItem(name), icon_(icon), overlay_(overlay), nameFont_(nameFont), kindFont_(kindFont),
      frames_{frames[0], frames[1], frames[2]} {}

void VToon::Draw(QPainter& dc, int x, int y, uint32_t background) const { DrawSized(dc, x, y, background, 18); }

void VToon::DrawLarge(QPainter& dc, int x, int y, uint32_t background) const { DrawSized(dc, x, y, background, 32); }

// Composes background, icon and overlay on a surface of the final size and paints it in one go.
// The size is given for 96 DPI: 18 becomes 27 on a device with 144 DPI. A toon without a picture
// draws nothing, not even the background.
void VToon::DrawSized(QPainter& dc, int x, int y, uint32_t background, int size) const {
  if (icon_.GetWidth() <= 0) return;
  const QPaintDevice* device = dc.device();
  const int w = MulDiv(size, device ? device->logicalDpiX() : 96, 96);
  const int h = MulDiv(size, device ? device->logicalDpiY() : 96, 96);
  VDib picture(w, h);
  // The alpha bits make the colour opaque. As 0 stands for no background, a black one has to be
  // passed with some alpha bit set.
  if (background)
    picture.Clear(background | 0xFF000000u);
  else
    Transparent(picture);
  const VDib icon = Sized(icon_, w, h);
  picture.DrawDib(icon, 0, 0, 0, 0, w, h);
  if (overlay_.GetWidth() > 0) picture.DrawDib(Sized(overlay_, w, h), 0, 0, 0, 0, w, h);
  // Without a colour the picture is blended over what the device shows.
  dc.drawImage(x, y, ToArgb(picture));
}

// Composes the brick unscaled on its own transparent surface, then stretches the whole of it to
// zoom and aspect, so that frame, icon and texts keep their places relative to one another.
void VToon::DrawBrick(VDib& target, int left, int top, int right, int bottom, bool highlighted, const VString& name,
                      uint32_t nameColor, const VString& kind, uint32_t kindColor, double zoom, double aspect,
                      int offsetX, int offsetY) const {
  const int W = right - left, H = bottom - top;
  if (W < 1 || H < 1) return;
  VDib brick(W, H);
  Transparent(brick);
  // The frame pictures hold two states one above the other; the highlighted one starts at pixel
  // row 40.
  const int row = highlighted ? 40 : 0;
  const VBitmap* l = frames_[0];
  const VBitmap* c = frames_[1];
  const VBitmap* r = frames_[2];
  // A brick narrower than two side pieces gets a left piece cut to half its width.
  if (l && l->GetWidth() > 0) brick.DrawBitmap(*l, 0, 0, 0, row, std::min(FrameSide, W / 2), H);
  if (c && c->GetWidth() > 0)
    for (int x = FrameSide; x < W - FrameSide; x += FrameCentre)
      brick.DrawBitmap(*c, x, 0, 0, row, std::min(FrameCentre, W - FrameSide - x), H);
  if (r && r->GetWidth() > 0 && W > FrameSide) brick.DrawBitmap(*r, W - FrameSide, 0, 0, row, FrameSide, H);
  if (icon_.GetWidth() > 0) {
    // The icon is cut, not shrunk, when the brick is too small for it.
    brick.DrawDib(icon_, 11, 4, 0, 0, std::min(icon_.GetWidth(), W - 24), std::min(icon_.GetHeight(), H - 8));
    if (overlay_.GetWidth() > 0)
      brick.DrawDib(overlay_, 11, 4, 0, 0, std::min(overlay_.GetWidth(), W - 24), std::min(overlay_.GetHeight(), H - 8));
  }
  brick.DrawString(kind, 46, 16, kindFont_, kindColor, 2, 2, W - 16, H - 4);
  brick.DrawString(name, 46, 32, nameFont_, nameColor, 2, 2, W - 16, H - 4);

  int x, y, w, h;
  // Aspect stretches one axis and leaves the other to zoom alone. With aspect 2 and zoom 0.5 a
  // width of 200 stays 200 and a height of 80 becomes 40; with aspect 0.5 and zoom 1 the height of
  // 80 becomes 160.
  if (aspect >= 1) {
    w = static_cast<int>(W * aspect * zoom);
    x = static_cast<int>(left * aspect * zoom);
    y = static_cast<int>(top * zoom);
    h = static_cast<int>(H * zoom);
  } else {
    w = static_cast<int>(W * zoom);
    x = static_cast<int>(left * zoom);
    y = static_cast<int>(top / aspect * zoom);
    h = static_cast<int>(H / aspect * zoom);
  }
  if (zoom != 1 || aspect != 1) {
    if (w < 1 || h < 1) return;
    const VDib scaled = Sized(brick, w, h);
    target.DrawDib(scaled, x - offsetX, y - offsetY, 0, 0, w, h);
  } else {
    target.DrawDib(brick, x - offsetX, y - offsetY, 0, 0, W, H);
  }
}

// --- VToons ---------------------------------------------------------------------

VToons::VToons() : VToons(VTemplateFolder::GetIconsPath(0), VTemplateFolder::GetIconsPath(1)) {}

VToons::VToons(const VFile& programIcons, const VFile& userIcons)
    : VNamedList(0), programIcons_(programIcons), userIcons_(userIcons) {
  Build();
}

VToons::~VToons() { DeleteAll(); }

// The cache is made on the first call and is not destroyed at exit, so its toons stay valid for
// other static objects.
VToons& VToons::Get() {
  static VToons* const toons = new VToons();
  return *toons;
}

void VToons::Build() {
  try {
    if (!userIcons_.Exists()) userIcons_.CreateDirectory();
  } catch (const VException&) {
    // Then no user icons are found.
  }
  const VFile font(programIcons_.GetDirectory(), u"Roboto-Regular-Korvane", u"ttf");
  const std::string host = font.ToHost();
  // The null configuration means fontconfig's current one, so the font is known to this process
  // without being installed.
  if (!host.empty() && font.Exists()) FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(host.c_str()));
  MakeBrickFont(nameFont_, 14);
  MakeBrickFont(kindFont_, 11);
  for (int style = 0; style < 3; ++style)
    for (int piece = 0; piece < 3; ++piece)
      LoadResource(frames_[style][piece], (std::string(FrameNames[style]) + PieceNames[piece]).c_str());
  variant_ = LoadDib("IconVariant");
}

// Null empties the list, after which toon pointers handed out before must not be used. A storage
// adds the built-in toons, which get the addresses of this cache's frames and fonts.
void VToons::SetStorage(VStorage* storage) {
  if (!storage) {
    storage_ = nullptr;
    DeleteAll();
    return;
  }
  storage_ = storage;
  for (const BuiltIn& row : BuiltIns) {
    const VBitmap* frames[3] = {&frames_[row.style][0], &frames_[row.style][1], &frames_[row.style][2]};
    Add(new VToon(row.name, LoadDib(row.resource), row.variant ? variant_ : VDib(), &nameFont_, &kindFont_, frames));
  }
}

VToon* VToons::GetToon(const VString& name) const {
  const int index = IndexOf(name);
  return index >= 0 ? static_cast<VToon*>(At(index)) : nullptr;
}

// Makes a kind, path or icon name usable as a file name and as a key: "Demo\Main:List" becomes
// "DemoMainList".
VString VToons::Clean(const VString& text) {
  std::u16string kept;
  for (int i = 0; i < text.Length(); ++i) {
    const char16_t c = text[i];
    if (std::u16string_view(u"<>:\"\\/|?*").find(c) == std::u16string_view::npos) kept += c;
  }
  return VString(kept.data(), kept.data() + kept.size());
}

// Tries the explicit icon name first, then for class-like kinds the path and its ancestors, then
// the built-in icon of the kind and at last "?".
VToon* VToons::FindToon(const VString& kind, const VString& path, const VString& iconName) {
  const VString cleanKind = Clean(kind);
  const VString icon = Clean(iconName);
  if (icon.Length() > 0)
    if (VToon* toon = FindClassToon(cleanKind, icon, icon)) return toon;
  VStringList visited(0);
  VString current = path;
  VString clean = Clean(current);
  // The visited list ends the walk when super classes or variant origins form a circle.
  while (clean.Length() > 0 && IsClassKind(cleanKind) && visited.IndexOf(clean) < 0) {
    if (VToon* toon = FindClassToon(cleanKind, cleanKind + u" " + clean, clean)) return toon;
    visited.Add(clean);
    // The walk goes on with the path as written, since the storage needs the separators that Clean
    // drops.
    current = ParentPath(current);
    clean = Clean(current);
  }
  if (VToon* toon = GetToon(cleanKind)) return toon;
  return GetToon(u"?");
}

VToon* VToons::FindIconToon(const VString& kind, const VString& key) {
  const VString clean = Clean(key);
  return clean.Length() > 0 ? FindClassToon(Clean(kind), clean, clean) : nullptr;
}

// Gives the super class of a class or the origin of a variant. An empty result, also for an
// unknown path, ends the walk in FindToon.
VString VToons::ParentPath(const VString& path) const {
  if (!storage_) return VString();
  const auto* entity = dynamic_cast<const VEntity*>(storage_->FindTag(VPath(path)));
  if (!entity) return VString();
  switch (entity->GetEntityID()) {
    case IdCLAS:
      return VAttribute::Attribute(entity, AttrSuperClass, VString::Empty).Trim();
    case IdVCLA:
    case IdVCON:
    case IdVRES:
      return VAttribute::Attribute(entity, AttrVariantOf, VString::Empty).Trim();
    default:
      return VString();
  }
}

// Returns the cached toon for the key, or makes one from an icon file called base. The key may
// hold the kind as well, so the same file can serve several kinds with different overlays and
// frames.
VToon* VToons::FindClassToon(const VString& kind, const VString& key, const VString& base) {
  if (VToon* toon = GetToon(key)) return toon;
  if (missing_.IndexOf(key) >= 0) return nullptr;
  // The built-in toon of the kind lends its overlay, fonts and frames; without it no file is
  // tried.
  VToon* kindToon = GetToon(kind);
  if (kindToon) {
    // A plain file in either folder comes before the "LI" forms.
    const VFile candidates[] = {VFile(programIcons_, base, u"png"), VFile(userIcons_, base, u"png"),
                                VFile(programIcons_, base + u"LI", u"png"), VFile(userIcons_, base + u"LI", u"png")};
    for (const VFile& file : candidates) {
      if (!file.Exists()) continue;
      VDib icon;
      // A file that exists but cannot be used ends the search. As the key then counts as missing,
      // the error is logged once and not at every lookup.
      if (!LoadIcon(file, icon)) break;
      auto* toon = new VToon(key, icon, kindToon->overlay_, kindToon->nameFont_, kindToon->kindFont_, kindToon->frames_);
      Add(toon);
      return toon;
    }
  }
  missing_.Add(key);
  return nullptr;
}

// Accepts a readable picture of exactly 32 x 32 pixels; otherwise it logs the reason and leaves
// icon untouched.
bool VToons::LoadIcon(const VFile& file, VDib& icon) const {
  VBitmap bitmap;
  try {
    VBitmapReaderGdiPlus reader(&bitmap, file);
    reader.Read();
  } catch (const VException&) {
    Log(new VLogFatalError(MsgWrongFormat.Format(file.GetShortPath())));
    return false;
  }
  if (bitmap.GetWidth() != IconSize || bitmap.GetHeight() != IconSize) {
    Log(new VLogFatalError(MsgWrongSize.Format(file.GetShortPath(), VString::Int(IconSize), VString::Int(IconSize),
                                               VString::Int(bitmap.GetWidth()), VString::Int(bitmap.GetHeight()))));
    return false;
  }
  icon = VDib(bitmap);
  return true;
}
