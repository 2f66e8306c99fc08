#pragma once

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VStream.h"

// Writing files so that a failure never costs the old content: new bytes go
// to a temporary file in the target's folder, which is then renamed over the
// target. The host's rename replaces even a read-only file, so every
// operation here refuses a target whose permission bits forbid writing.
class VFileSaver {
public:
  V_EXCEPTION_BEGIN(VSaveError)
  static const VString Msg1, Msg2;
  V_EXCEPTION_END;

  // 1 when the file exists and its permission bits forbid writing.
  static int IsWriteProtected(const VFile& file);

  // The UTF-16 text of the stream, from its start, as UTF-8 with a
  // byte-order mark and CR LF line ends.
  static void WriteText(const VFile& file, VStream& text);
  // The bytes of the stream, from its start, unchanged.
  static void WriteData(const VFile& file, VStream& data);
  // The source file's bytes in place of the target's; the target keeps its
  // permission bits.
  static void Replace(const VFile& source, const VFile& target);
  // Replaces the target only when its bytes differ, so that an unchanged
  // file keeps its date. Returns 1 when the target was written.
  static int Update(const VFile& source, const VFile& target);

  // Makes the target an equal copy of the source file or folder: only files
  // that differ are written, files of a target folder that the source lacks
  // are removed, sub-folders are left alone. A target of the other kind is
  // moved aside first and put back when the copy fails.
  static void CopyFiles(const VFile& source, const VFile& target);
  // A file, or a folder with everything in it; nothing when absent.
  static void DeleteFiles(const VFile& file);
  // A fresh copy of the file or folder at its backup path.
  static void Backup(const VFile& file);

  // A free path beside the file: its name with the extension "tmp" and four
  // hex digits.
  static VFile GetTempPath(const VFile& file);

private:
  static void Write(const VFile& file, VStream& source, int text);
  // Refuses a write-protected target with the overwrite message.
  static void CheckWritable(const VFile& target);
  static void CopyFolder(const VFile& source, const VFile& target);
};
