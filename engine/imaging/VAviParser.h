#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VStream.h"
#include "imaging/VBitmap.h"

// The frames of a motion-JPEG video: an AVI file whose video stream is
// MJPG, or JPEG images written one after the other. The whole file is held
// in memory and every frame is decoded straight out of it.
class VAviParser {
public:
  V_EXCEPTION_BEGIN(VParserError)
  static const VString Msg1;
  V_EXCEPTION_END;

  // Copies the whole file; a file that cannot be opened throws the file
  // stream's exception.
  explicit VAviParser(const VFile& file);
  VAviParser(const VAviParser& other);
  VAviParser& operator=(const VAviParser&) = delete;
  ~VAviParser();

  // Examines the file from its start and rewinds to the first frame.
  void Start(uint32_t& frameCount, uint32_t& frameDuration, uint32_t& width, uint32_t& height);
  // A new bitmap the caller owns; every frame has the size Start reported.
  VBitmap* GetNextFrame();
  // The same frame decoded straight into the caller's rows of the size
  // Start reported, stride words apart; a frame that fails leaves them.
  void ReadNextFrame(uint32_t* pixels, size_t stride);
  // VBitmap::CalcHash of the frame that ReadNextFrame read last.
  uint64_t GetFrameHash() const { return hash_; }

private:
  [[noreturn]] void Fail() const;
  const uint8_t* Data() const;
  uint32_t Size() const;
  bool Is(uint64_t offset, const char* word) const;
  uint32_t U32(uint64_t offset) const;
  // The offset of the next two-byte marker at or after from, or -1.
  int64_t FindMarker(uint32_t from, uint8_t marker) const;
  // The offset just past the end-of-image marker of the image whose
  // start-of-image marker is at start, or -1 when it has none.
  int64_t FindImageEnd(uint32_t start) const;
  VBitmap* Decode(uint32_t offset, uint32_t size) const;
  // Finds the bytes of the next frame and moves the read offset past them.
  void NextFrame(uint32_t& offset, uint32_t& length);
  void StartAvi(uint32_t& frameCount, uint32_t& frameDuration);
  void StartSequence(uint32_t& frameCount, uint32_t& frameDuration);

  VFile file_;
  std::unique_ptr<VMemoryStream> data_;
  uint32_t offset_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t sequence_ = 0;
  std::vector<uint32_t> scratch_;
  uint64_t hash_ = 0;
};
