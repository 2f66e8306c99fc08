/*
 * Checks that VAviParser counts and decodes the frames of motion-JPEG files, both bare runs of
 * JPEG images and AVI files. AviFile writes bytes built in memory to a temporary folder and opens
 * them; Start then reports the totals and Next fetches one frame at a time. Solid colours tell the
 * frames apart by their red value. Faults must end in a ParserError naming the path, from Start or
 * from Next depending on where the fault lies.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/tests/TempFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ImageFiles.h"

namespace {

using images::Avi;
using ParserError = VAviParser::VParserError;

struct Started {
  uint32_t count = 0, duration = 0, width = 0, height = 0;
};

class AviFile {
public:
  explicit AviFile(const std::string& bytes, const char* name = "v.avi") : path_(folder_.Text(name)) {
    folder_.Write(name, bytes);
    // Made only after the write, because the constructor already needs the file to exist.
    parser_ = std::make_unique<VAviParser>(VFile(path_));
  }
  Started Start() {
    Started s;
    parser_->Start(s.count, s.duration, s.width, s.height);
    return s;
  }
  std::unique_ptr<VBitmap> Next() { return std::unique_ptr<VBitmap>(parser_->GetNextFrame()); }
  VString Failure() { return Thrown<ParserError>([&] { Next(); }); }
  VString StartFailure() { return Thrown<ParserError>([&] { Start(); }); }
  VString Message() const { return ParserError::Msg1.Format(path_); }

private:
  // Declared first: path_ is built from it, and it is destroyed last, after the parser.
  TempFolder folder_;
  VString path_;
  std::unique_ptr<VAviParser> parser_;
};

uint32_t Red(const VBitmap& bitmap) { return bitmap[0] & 0xFF; }

// An APP1 segment whose thumbnail holds its own start and end markers.
std::string WithThumbnail(const std::string& jpeg) {
  const std::string thumbnail = images::SolidJpeg(8, 8, 0xFF000000);
  std::string segment = "\xFF\xE1";
  // The length counts its own two bytes and the 6 bytes of the Exif mark, but not the 0xFFE1
  // marker before it.
  const size_t length = thumbnail.size() + 8;
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += std::string("Exif\0\0", 6) + thumbnail;
  // Goes in right behind the two-byte start marker; a parser that looked only for the next end
  // marker would stop inside the thumbnail.
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

TEST(VAviParser, JpegSequence) {
  const std::string a = images::SolidJpeg(16, 8, 0xFF000020), b = WithThumbnail(images::SolidJpeg(16, 8, 0xFF0000A0)),
                    c = images::SolidJpeg(16, 8, 0xFF0000F0);
  // A fourth image without its end is not a frame.
  const std::string cut = c.substr(0, c.size() - 2);
  AviFile file(a + b + "junk" + c + cut, "v.mjpg");
  const Started s = file.Start();
  EXPECT_EQ(s.count, 3u);
  // A bare sequence has no header to give a duration, so a fixed 50000 is expected.
  EXPECT_EQ(s.duration, 50000u);
  EXPECT_EQ(s.width, 16u);
  EXPECT_EQ(s.height, 8u);
  for (uint32_t red : {0x20u, 0xA0u, 0xF0u}) {
    auto frame = file.Next();
    EXPECT_EQ(frame->GetWidth(), 16);
    // JPEG is lossy, hence the tolerance.
    EXPECT_NEAR(int(Red(*frame)), int(red), 3);
  }
  EXPECT_EQ(file.Failure(), file.Message());
  // Started again, it reads from the first frame.
  EXPECT_EQ(file.Start().count, 3u);
  EXPECT_NEAR(int(Red(*file.Next())), 0x20, 3);
}

TEST(VAviParser, JpegSequenceFrameOfAnotherSizeFails) {
  AviFile file(images::SolidJpeg(16, 8, 0xFF808080) + images::SolidJpeg(8, 8, 0xFF808080));
  // Start counts both images; the differing size is noticed only when the second frame is fetched.
  EXPECT_EQ(file.Start().count, 2u);
  file.Next();
  EXPECT_EQ(file.Failure(), file.Message());
}

TEST(VAviParser, AviFramesSkipAudioAndPadOddChunks) {
  std::string odd = images::SolidJpeg(8, 4, 0xFF000040);
  // An odd size makes Chunk add a padding byte, which the parser has to skip to find the next
  // chunk.
  if (odd.size() % 2 == 0) odd += '\0';  // a JPEG ignores bytes after its end
  Avi avi;
  avi.width = 8, avi.height = 4, avi.frames = 2, avi.microseconds = 40000;
  avi.chunks = {Avi::Chunk("00dc", odd), Avi::Chunk("01wb", "abc"), Avi::Chunk("00dc", images::SolidJpeg(8, 4, 0xFF0000C0)),
                Avi::Chunk("ix00", "index")};
  for (bool audioFirst : {false, true}) {
    avi.audioFirst = audioFirst;
    AviFile file(avi.Bytes());
    const Started s = file.Start();
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.duration, 40000u);
    EXPECT_EQ(s.width, 8u);
    EXPECT_EQ(s.height, 4u);
    EXPECT_NEAR(int(Red(*file.Next())), 0x40, 3);
    EXPECT_NEAR(int(Red(*file.Next())), 0xC0, 3);
    // The index chunk ends the frames.
    EXPECT_EQ(file.Failure(), file.Message());
  }
}

TEST(VAviParser, RefusesBrokenFiles) {
  const std::string frame = images::SolidJpeg(8, 4, 0xFF000040);
  Avi good;
  good.width = 8, good.height = 4, good.frames = 1;
  good.chunks = {Avi::Chunk("00dc", frame)};

  Avi other = good;
  other.handler = "DIVX";
  AviFile handler(other.Bytes());
  EXPECT_EQ(handler.StartFailure(), handler.Message());

  AviFile notAvi("RIFF\x04\0\0\0WAVE");
  EXPECT_EQ(notAvi.StartFailure(), notAvi.Message());

  // A header chunk whose size runs past the file.
  std::string bytes = good.Bytes();
  // Bytes 28 to 31 are the size of the avih chunk, behind RIFF, its size and AVI (12 bytes), LIST,
  // its size and hdrl (12) and the name avih (4). It becomes 0x7FFFFFFF.
  bytes[28] = '\xFF', bytes[29] = '\xFF', bytes[30] = '\xFF', bytes[31] = '\x7F';
  AviFile header(bytes);
  EXPECT_EQ(header.StartFailure(), header.Message());

  // A frame chunk cut short.
  AviFile cut(good.Bytes().substr(0, good.Bytes().size() - 10));
  cut.Start();
  EXPECT_EQ(cut.Failure(), cut.Message());

  // A frame of another size than the header's.
  Avi wrong = good;
  wrong.width = 16;
  AviFile size(wrong.Bytes());
  size.Start();
  EXPECT_EQ(size.Failure(), size.Message());

  // A frame that is not a JPEG.
  Avi garbage = good;
  garbage.chunks = {Avi::Chunk("00dc", "not a picture")};
  AviFile broken(garbage.Bytes());
  broken.Start();
  EXPECT_EQ(broken.Failure(), broken.Message());

  // Without its end marker the only image is no frame, so Start itself fails.
  AviFile noEnd(frame.substr(0, frame.size() - 2));
  EXPECT_EQ(noEnd.StartFailure(), noEnd.Message());

  TempFolder folder;
  // AviFile writes its file before opening it, so the missing file is tried on the parser
  // directly.
  EXPECT_NE(Thrown<VException>([&] { VAviParser parser(VFile(folder.Text("missing.avi"))); }), u"<nothing thrown>");
}

}  // namespace
