#pragma once

#include <memory>

#include "foundation/VDate.h"
#include "foundation/VFile.h"
#include "foundation/VList.h"
#include "foundation/VString.h"
#include "imaging/VDib.h"

// A preview picture of a resource, named by the key that holds everything
// the picture depends on.
class VThumbnail : public VNamedItem {
public:
  explicit VThumbnail(const VString& key) : VNamedItem(key) {}
  ~VThumbnail() override = default;

  virtual bool IsValid() const { return true; }
  virtual VString GetDescription() const { return VString(); }

  const VDib& GetPicture() const { return picture_; }

  // The size of a w x h content in a maxW x maxH box: scaled down to fit,
  // but a content beyond 2.5 : 1 only as far as a 2 : 1 crop of it needs.
  static void GetPreviewSize(int w, int h, int maxW, int maxH, int& previewW, int& previewH);

protected:
  VDib picture_;
};

// The image (all frames of a strip side by side) or the first frame of a
// motion-JPEG video of a bitmap resource. The key is the format, the file
// path and the frame size, separated by line feeds.
class VBitmapThumbnail : public VThumbnail {
public:
  VBitmapThumbnail(const VString& key, int maxWidth, int maxHeight);

  // False once the file is gone, is a folder or has another date.
  bool IsValid() const override;
  // "(32x32 pixel, 4 frames)" and the like; empty without a picture size.
  VString GetDescription() const override;

  const VFile& GetFile() const { return file_; }
  const VString& GetFormat() const { return format_; }
  int GetFrameWidth() const { return frameWidth_; }
  int GetFrameHeight() const { return frameHeight_; }
  int GetFrameCount() const { return frameCount_; }

  // The key's three parts; a part that is missing is empty.
  static void SplitKey(const VString& key, VString& format, VString& path, VString& frameSize);

private:
  void MakeVideo(int maxWidth, int maxHeight);
  void MakeImage(const VString& frameSize, int maxWidth, int maxHeight);

  VFile file_;
  VString format_;
  VDate date_{0u};
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  int frameCount_ = 0;
};

// The sample "ABC XYZ abc xyz 123" in a font resource's settings. The key
// is the name, height, bold, italic and aspect ratio, by line feeds.
class VFontThumbnail : public VThumbnail {
public:
  static const VString Sample;  // "ABC XYZ abc xyz 123"

  VFontThumbnail(const VString& key, int maxWidth, int maxHeight);

  // Part n of the key (0 the name); empty when missing.
  static VString KeyPart(const VString& key, int n);
  // What the key asks for after the defaults and limits are applied.
  struct VSettings {
    VString name;
    int height = 20;
    bool bold = false;
    bool italic = false;
    float aspect = 1.0f;
  };
  static VSettings ReadKey(const VString& key, int maxHeight);
};

// A cache of thumbnails by key; it owns them and rebuilds the invalid ones.
class VThumbnails : public VNamedList {
public:
  VThumbnails(int maxWidth, int maxHeight) : VNamedList(0), maxWidth_(maxWidth), maxHeight_(maxHeight) {}
  ~VThumbnails() override;

  // The picture for the key, or null when it has none.
  const VDib* GetPreview(const VString& key);
  VString GetDescription(const VString& key);
  VThumbnail* GetThumbnail(const VString& key);

  int GetMaxWidth() const { return maxWidth_; }
  int GetMaxHeight() const { return maxHeight_; }
  // Scales the 96-DPI box once, by the horizontal resolution.
  void ScaleOnce(int dpiX);
  void DeleteAll();

protected:
  virtual std::unique_ptr<VThumbnail> Create(const VString& key, int maxWidth, int maxHeight) = 0;

private:
  int maxWidth_;
  int maxHeight_;
  bool scaled_ = false;
};

class VBitmapThumbnails : public VThumbnails {
public:
  VBitmapThumbnails() : VThumbnails(32, 32) {}

protected:
  std::unique_ptr<VThumbnail> Create(const VString& key, int maxWidth, int maxHeight) override;
};

class VFontThumbnails : public VThumbnails {
public:
  VFontThumbnails() : VThumbnails(64, 32) {}

protected:
  std::unique_ptr<VThumbnail> Create(const VString& key, int maxWidth, int maxHeight) override;
};

// The studio's caches.
extern VBitmapThumbnails BitmapThumbnails;
extern VFontThumbnails FontThumbnails;
