#pragma once

#include <climits>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VStream.h"

// A stream over a file. Writes go straight to the file, so a failing write
// (a full disk) throws where it happens; Close reports what the host says
// on closing. The destructor closes a file that is still open.
class VFileStream : public VStream {
public:
  class VFileError : public VException {
  public:
    static const VString Msg, Msg1, Msg2, Msg3, Msg4, Msg5;
    // Refusals of outside input: no regular file, above the size limit (%1
    // the limit in MB), a text in UTF-16.
    static const VString MsgNoRegularFile, MsgTooLarge, MsgUtf16;
    VFileError(const VString& message = Msg, int cause = 0) : VException(message, cause) {}
  };

  // The largest text file a reader takes whole.
  static constexpr long long TextLimit = 256LL << 20;
  // The largest font file handed to the font libraries, which map it whole;
  // the largest font collections in use are well below it.
  static constexpr long long FontLimit = 256LL << 20;
  // The most a memory stream holds, so the largest file read whole.
  static constexpr long long MemoryLimit = INT_MAX - 1;

  // For tests of a full disk: writes of all streams may put this many more
  // bytes on disk, then fail as on a full disk; negative (the default) for
  // no limit.
  static void LimitWrites(long long bytes);

  // amRead, amWrite (creates or truncates) or amAppend (writes at the end).
  // Reading is refused before a byte is read when the path is no regular
  // file (a device or a pipe may never end or hold up the open itself) or,
  // with largest not negative, holds more than largest bytes.
  VFileStream(const VFile& file, int mode, long long largest = -1);
  ~VFileStream() override;

  int GetSize() const override;
  int GetPosition() const override;
  void SetPosition(int position) override;
  int ReadData(void* buffer, int count) override;
  int WriteData(const void* data, int count) override;
  int InsertSpace(int count) override;

  // The whole text file decoded into text: UTF-8 after a byte-order mark,
  // else the ANSI form. The text is rewound. A file in UTF-16 is refused.
  static void ReadText(const VFile& file, VMemoryStream& text, long long largest = TextLimit);
  // The whole file from its start into bytes, opened as for reading above;
  // bytes keeps its block for the next read. Returns the number of bytes.
  static int ReadBytes(const VFile& file, std::vector<char>& bytes, long long largest);
  // The text of bytes read from the file, as ReadText decodes it.
  static void DecodeText(const VFile& file, const char* bytes, int count, VMemoryStream& text);
  // Whether bytes from a file's start are UTF-16 text, as DecodeText tells it.
  static bool IsUtf16(const char* bytes, int count);
  // The refusals of the open alone, for libraries that open files themselves.
  static void CheckInput(const VFile& file, long long largest = -1);

  VFile GetName() const { return VFile(name_); }
  // Closes the file; afterwards every read or write is an invalid request.
  void Close();

private:
  VString name_;
  int fd_ = -1;
};
