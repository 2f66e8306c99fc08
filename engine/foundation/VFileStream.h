#pragma once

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
    VFileError(const VString& message = Msg, int cause = 0) : VException(message, cause) {}
  };

  // For tests of a full disk: writes of all streams may put this many more
  // bytes on disk, then fail as on a full disk; negative (the default) for
  // no limit.
  static void LimitWrites(long long bytes);

  // amRead, amWrite (creates or truncates) or amAppend (writes at the end).
  VFileStream(const VFile& file, int mode);
  ~VFileStream() override;

  int GetSize() const override;
  int GetPosition() const override;
  void SetPosition(int position) override;
  int ReadData(void* buffer, int count) override;
  int WriteData(const void* data, int count) override;
  int InsertSpace(int count) override;

  // The whole text file decoded into text: UTF-8 after a byte-order mark,
  // else the ANSI form. The text is rewound.
  static void ReadText(const VFile& file, VMemoryStream& text);

  VFile GetName() const { return VFile(name_); }
  // Closes the file; afterwards every read or write is an invalid request.
  void Close();

private:
  VString name_;
  int fd_ = -1;
};
