// Image files, motion-JPEG files and colour statistics are outside input:
// a pipe or a device in their place is refused at once, with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/tests/TempFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"
#include "imaging/tests/ClutTestSupport.h"

namespace {

struct InputFiles : ::testing::Test {
  TempFolder folder;

  // A pipe and a link to /dev/zero, both named name with the extension.
  std::vector<VFile> Refused(const std::string& extension) const {
    const std::string pipe = folder.Path("pipe." + extension), zero = folder.Path("zero." + extension);
    EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    return {VFile(VString::FromUtf8(pipe)), VFile(VString::FromUtf8(zero))};
  }
  static VString Refusal(const VFile& file) { return VFileStream::VFileError::MsgNoRegularFile.Format(file); }
};

TEST_F(InputFiles, ImagesAndMotionJpegFilesRefusePipesAndDevices) {
  using VFileError = VFileStream::VFileError;
  for (const char* extension : {"png", "bmp", "avi"}) {
    for (const VFile& file : Refused(extension)) {
      VBitmap bitmap;
      const std::function<void()> read = std::string(extension) == "avi"
                                             ? std::function<void()>([&] { VAviParser parser(file); })
                                             : [&] { VBitmapReader::ReadFile(&bitmap, file); };
      EXPECT_EQ(Thrown<VFileError>(read), Refusal(file));
    }
  }
  // The limit of an image file is far above any image that may be read.
  EXPECT_GE(VBitmapReader::MaxFileBytes, VBitmapReader::MaxPixels * 8);
}

TEST_F(InputFiles, ColourStatisticsRefusePipesAndDevices) {
  for (const VFile& file : Refused("txt")) {
    VLogSink log;
    VColorStatistic statistic(&log);
    EXPECT_EQ(statistic.ReadStatisticFile(file), 0);
    VClutConverter converter(&log);
    EXPECT_EQ(converter.ReadStatisticFile(file), 0);
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 Fatal(VColorStatistic::MsgCanNotRestore.Format(Refusal(file))),
                                 Fatal(VClutConverter::MsgCanNotReadStatistic.Format(Refusal(file))),
                             }));
  }
}

}  // namespace
