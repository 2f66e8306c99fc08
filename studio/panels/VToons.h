#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VFile.h"
#include "foundation/VList.h"
#include "foundation/VStringList.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"
#include "imaging/VFont.h"

class QPainter;
class VStorage;

// One member-kind or per-class icon of the studio, 32 x 32 with opacity, and
// what it needs to draw a composer brick. Fonts and frames belong to the cache.
class VToon : public VNamedItem {
public:
  VToon(const VString& name, const VDib& icon, const VDib& overlay, const VFont* nameFont, const VFont* kindFont,
        const VBitmap* const frames[3]);

  const VDib& GetIcon() const { return icon_; }
  const VDib& GetOverlay() const { return overlay_; }

  // At 18 x 18 (Draw) or 32 x 32 (DrawLarge) scaled by the device's DPI;
  // a background of 0 keeps what the device shows below the icon.
  void Draw(QPainter& dc, int x, int y, uint32_t background) const;
  void DrawLarge(QPainter& dc, int x, int y, uint32_t background) const;
  void DrawBrick(VDib& target, int left, int top, int right, int bottom, bool highlighted, const VString& name,
                 uint32_t nameColor, const VString& kind, uint32_t kindColor, double zoom, double aspect, int offsetX,
                 int offsetY) const;

private:
  friend class VToons;
  void DrawSized(QPainter& dc, int x, int y, uint32_t background, int size) const;

  VDib icon_;
  VDib overlay_;
  const VFont* nameFont_;
  const VFont* kindFont_;
  const VBitmap* frames_[3];
};

// The icons of the project's members, by kind text and, for classes, objects
// and resources, by the class path along super classes and variant origins.
class VToons : public VNamedList {
public:
  static const VString MsgWrongSize, MsgWrongFormat;
  static const VString FontFile;
  // The family inside the font file, shared by bricks and notes.
  static constexpr const char16_t* FontFamily = u"DejaVu Sans";

  // The folders default to the templates' "Icons" folders of the program
  // and of the user.
  VToons();
  VToons(const VFile& programIcons, const VFile& userIcons);
  ~VToons() override;

  void SetStorage(VStorage* storage);
  VStorage* GetStorage() const { return storage_; }
  VToon* FindToon(const VString& kind, const VString& path, const VString& iconName);
  VToon* GetToon(const VString& name) const;
  // The icon of an icon file named after the key alone; null when there is none.
  VToon* FindIconToon(const VString& kind, const VString& key);

  const VFont& GetNameFont() const { return nameFont_; }
  const VFont& GetKindFont() const { return kindFont_; }
  const VBitmap& GetFrame(int style, int piece) const { return frames_[style][piece]; }

  // The studio's one cache.
  static VToons& Get();

  // Drops the characters that may not appear in a file name.
  static VString Clean(const VString& text);

private:
  void Build();
  VToon* FindClassToon(const VString& kind, const VString& key, const VString& base);
  bool LoadIcon(const VFile& file, VDib& icon) const;
  VString ParentPath(const VString& path) const;

  VFont nameFont_;
  VFont kindFont_;
  VBitmap frames_[3][3];
  VDib variant_;
  VStringList missing_{0};
  VFile programIcons_;
  VFile userIcons_;
  VStorage* storage_ = nullptr;
};
