#pragma once

#include <cstdint>
#include <string>

#include "foundation/VDate.h"
#include "foundation/VException.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"

// A file or folder path and the operations on it. "/" separates folders; "\"
// is taken as a separator too, since paths in project files may carry it.
// The text is kept as given; only the operations that say so make it
// absolute, and they do so lexically, never through the current folder.
class VFile {
public:
  V_EXCEPTION_BEGIN(VFileError)
  static const VString Msg1, Msg2, Msg3, Msg4, Msg5, Msg5A, Msg5B, Msg6A, Msg6B, Msg7A, Msg7B, Msg8A, Msg8B, Msg9,
      Msg10, Msg11, Msg12, Msg18, Msg19, Msg20, Msg21, Msg22, Msg31, Msg32, Msg33, Msg41, Msg42, Msg51, Msg52, Msg53;
  VFileError(const VString& message, int cause) : VException(message, cause) {}
  V_EXCEPTION_END;

  VFile() = default;
  VFile(const VString& path) : path_(path) {}
  VFile(const char16_t* path) : path_(path) {}
  VFile(const VString& name, const VString& extension) { Merge(VString(), name, extension); }
  VFile(const VString& folder, const VString& name, const VString& extension) { Merge(folder, name, extension); }

  operator const VString&() const { return path_; }
  const VString& GetPath() const { return path_; }
  friend bool operator==(const VFile& a, const VFile& b) { return a.path_ == b.path_; }
  friend bool operator==(const VFile& a, const VString& b) { return a.path_ == b; }

  // The path for the host's calls: UTF-8 with "/" only; empty for a text that
  // cannot name a file (a zero unit inside).
  std::string ToHost() const;

  // The folder without its trailing separator; empty for the root and for a bare name.
  VString GetDirectory() const;
  VString GetFileName() const;
  VString GetExtension() const;
  // Name, "." and extension; the dot also when there is no extension.
  VString GetShortPath() const;
  VFile& SetDirectory(const VString& folder);
  VFile& SetFileName(const VString& name);
  VFile& SetExtension(const VString& extension);

  // Absolute against the current folder, with "." and ".." resolved.
  VFile GetFullPath() const;
  bool IsFullPath() const;
  VFile AbsoluteTo(const VFile& base) const;
  bool IsRelativeTo(const VFile& base) const;
  VFile RelativeTo(const VFile& base) const;
  // For paths written on hosts that ignore case: each folder or name that
  // does not exist as written becomes the entry of its folder that matches it
  // without case (A to Z only; the first such entry in code-unit order).
  // What matches nothing stays as written, and so does everything after it.
  VFile MatchCase() const;
  // A path that does not exist yet: with firstTry the path itself when free,
  // else the name followed by 1, 2, ...; without it the name followed by
  // four hex digits from a random start.
  VFile GetUniquePath(int firstTry) const;
  VFile GetBackupPath() const;
  static bool IsValidExtension(const VString& extension);

  // The longest file name, in UTF-8 bytes, that the hosts' file systems take.
  static constexpr int LongestName = 255;
  // A name made from others (a unit's and a class's, say) that its file can
  // have, with room bytes left for the name: the name when it fits, else its
  // start, "-" and eight hex digits of a digest of the whole name, so that
  // the same name gives the same file on every host and build.
  static VString FitName(const VString& name, int room);
  // The shortened form itself; salt varies the digest.
  static VString ShortenName(const VString& name, int room, uint32_t salt = 0);

  bool Exists() const;
  bool IsDirectory() const;
  // By the permission bits, so that it holds for root too.
  bool IsReadOnly() const;
  void SetReadOnly(int readOnly) const;
  int64_t GetSize() const;
  VDate GetLastChangeDate() const;
  void CreateNewFile() const;
  // Creates the missing parent folders first.
  void CreateDirectory() const;
  void Copy(const VFile& destination) const;
  // Refuses an existing destination.
  void Move(const VFile& destination) const;
  // A file or an empty folder.
  void Delete() const;
  void DeleteDirectory(int recursive) const;
  void ChangeDirectory() const;
  // 1 when both files hold the same bytes.
  int Compare(const VFile& other) const;
  // 32 upper-case hex digits.
  VString CalcMD5Hash() const;

  // 1 for the host's error numbers of a refusal: permission bits, a
  // write-protected file system, a file in use; also for 0 (none known).
  static int IsRefusal(int cause);
  // The host's text of an error number.
  static VString GetHostText(int cause);

protected:
  void Split(VString* folder, VString* name, VString* extension) const;
  void Merge(const VString& folder, const VString& name, const VString& extension);

private:
  bool IsLink() const;
  [[noreturn]] void Fail(const VString& message, const VString& other = VString()) const;
  // The same after a failed call of the host, with its error number.
  [[noreturn]] void FailHost(const VString& message, const VString& other = VString()) const;

  VString path_;
};

// A path for a temporary file: "kv0" with four hex digits and the extension,
// in the current folder. The file itself is neither made nor removed.
class VTempFile : public VFile {
public:
  explicit VTempFile(const VString& extension = u"tmp");
};

// Paths sorted by code units, without duplicates, filled by wildcard scans.
class VFiles : public VStringList {
public:
  VFiles() : VStringList(0) {}
  VFiles(const VFiles& other);
  ~VFiles() override;

  int Add(const VFile& file) { return VStringList::Add(file, nullptr); }
  VFile At(int index) const { return GetString(index); }
  // Adds the absolute paths of the entries of the folder that match the name
  // and extension of the pattern ("*" and "?"), dot files included. Returns
  // the number of matching entries, "." and ".." counted when they match.
  int AddDirectory(const VFile& folder, const VFile& pattern);
  // The same for the matching subfolders only.
  int AddSubDirectories(const VFile& folder, const VFile& pattern);

private:
  int Scan(const VFile& folder, const VFile& pattern, bool foldersOnly);
};
