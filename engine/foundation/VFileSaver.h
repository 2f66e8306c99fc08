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
  // Msg1 and Msg2 for a refusal (permission bits, a write-protected or busy
  // file system); Msg3 and Msg4, with the host's text of the cause, for
  // everything else, such as a full disk; Msg5 and Msg6, with the host's
  // text, where a file or folder that was not there could not be made.
  V_EXCEPTION_BEGIN(VSaveError)
  static const VString Msg1, Msg2, Msg3, Msg4, Msg5, Msg6;
  VSaveError(const VString& message, int cause) : VException(message, cause) {}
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
  // As CopyFiles, but the files that differ are renamed from the source into
  // the target instead of copied, so no second copy needs room on disk; the
  // source must lie on the same file system, and what is left of it is the
  // caller's to delete.
  static void MoveFiles(const VFile& source, const VFile& target);
  // A file, or a folder with everything in it; nothing when absent.
  static void DeleteFiles(const VFile& file);
  // A fresh copy of the file or folder at its backup path; each file of an
  // earlier backup stays until its replacement is complete.
  static void Backup(const VFile& file);


  // A free path beside the file: its name with the extension "tmp" and four
  // hex digits; a long name is cut so that the path's name is no longer than
  // the file's.
  static VFile GetTempPath(const VFile& file);

private:
  static void Write(const VFile& file, VStream& source, int text);
  // Refuses a write-protected target with the overwrite message.
  static void CheckWritable(const VFile& target);
  static void Transfer(const VFile& source, const VFile& target, int move);
  static void TransferFolder(const VFile& source, const VFile& target, int move);
  // Renames the finished source file over the target.
  static void Place(const VFile& source, const VFile& target);
};
