/*
 * Keeps a path as text and works on it in three ways: arithmetic that takes it apart with Split
 * and rebuilds it with Merge, queries and operations that reach the host through ToHost, and scans
 * that collect a folder's entries in a list. Operations first test what they can with Exists,
 * IsDirectory and IsReadOnly, so that the error can name its cause, and only then call the host.
 * What the host still turns down goes through FailHost, which reads errno and so must come before
 * any other call that could change it. Deleting a folder relies on the scan to learn what it
 * holds.
 */
#include "foundation/VFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/VFileStream.h"

// In these texts %0 takes the first name given to Format and %1 the second. FailHost may cut a
// text at its first period followed by a blank, so the first sentence has to make sense alone.
constinit const VString VFile::VFileError::Msg1{u"Invalid file name '%0'"};
constinit const VString VFile::VFileError::Msg2{u"The file '%0' does not exist"};
constinit const VString VFile::VFileError::Msg3{u"Can not delete the file '%0'. The file is write protected"};
constinit const VString VFile::VFileError::Msg4{
    u"Can not delete the file '%0'. Access denied. Possibly, the file is currently opened in another application"};
constinit const VString VFile::VFileError::Msg5{u"Can not rename '%0'. '%0' does not exist"};
constinit const VString VFile::VFileError::Msg5A{u"Can not rename the directory '%0'. The directory is write protected"};
constinit const VString VFile::VFileError::Msg5B{u"Can not rename the file '%0'. The file is write protected"};
constinit const VString VFile::VFileError::Msg6A{
    u"Can not rename the directory '%0'. The destination name '%1' already exists"};
constinit const VString VFile::VFileError::Msg6B{u"Can not rename the file '%0'. The destination name '%1' already exists"};
constinit const VString VFile::VFileError::Msg7A{
    u"Can not rename the directory '%0' in '%1'. Access denied. Possibly, the directory is currently in use by another "
    u"application"};
constinit const VString VFile::VFileError::Msg7B{
    u"Can not rename the file '%0' in '%1'. Access denied. Possibly, the file is currently opened by another "
    u"application"};
constinit const VString VFile::VFileError::Msg8A{
    u"Can not create the directory '%0'. '%0' already exists and it is a file"};
constinit const VString VFile::VFileError::Msg8B{u"Can not create the directory '%0'. Access denied"};
constinit const VString VFile::VFileError::Msg9{u"The directory '%0' does not exist"};
constinit const VString VFile::VFileError::Msg10{u"Can not delete the file or directory '%0'. It does not exist"};
constinit const VString VFile::VFileError::Msg11{
    u"Can not delete the directory '%0'. The directory is not empty or it is write protected"};
constinit const VString VFile::VFileError::Msg12{
    u"Can not delete the directory '%0'. Access denied. Possibly, the directory is currently in use by another "
    u"application"};
constinit const VString VFile::VFileError::Msg18{u"Can not delete directory '%0'. The directory does not exist"};
constinit const VString VFile::VFileError::Msg19{u"Can not delete directory '%0'. The directory is write protected"};
constinit const VString VFile::VFileError::Msg20{
    u"Can not delete directory '%0'. The directory contains at least one subdirectory"};
constinit const VString VFile::VFileError::Msg21{
    u"Can not change to the directory '%0'. The directory does not exist"};
constinit const VString VFile::VFileError::Msg22{u"Can not change to the directory '%0'. Access denied"};
constinit const VString VFile::VFileError::Msg31{u"Can not copy files. '%0' does not exist"};
constinit const VString VFile::VFileError::Msg32{u"Can not copy files. '%0' is a directory"};
constinit const VString VFile::VFileError::Msg33{u"Can not copy files. The destination '%0' already exists"};
constinit const VString VFile::VFileError::Msg41{u"Can not compare files. '%0' does not exist"};
constinit const VString VFile::VFileError::Msg42{u"Can not compare files. '%0' is a directory"};
constinit const VString VFile::VFileError::Msg51{u"Can not open file. '%0' does not exist"};
constinit const VString VFile::VFileError::Msg52{u"Can not open file. '%0' is a directory"};
constinit const VString VFile::VFileError::Msg53{u"Failed to calculate MD5 hash for the file '%0'"};

namespace {

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

VString Text(std::u16string_view units) { return VString(units.data(), units.data() + units.size()); }

// stat, or lstat for a link whose target is gone.
bool StatOf(const std::string& host, struct stat* st) {
  // ToHost gives an empty string for a path the host cannot take; it counts here as a file that
  // does not exist.
  return !host.empty() && (stat(host.c_str(), st) == 0 || lstat(host.c_str(), st) == 0);
}

// "*" any run of units, "?" one unit. A trailing ".*" also matches a name
// without extension, so "*.*" takes every entry as users expect.
bool Matches(std::u16string_view name, std::u16string_view pattern) {
  // star is the place of the last "*" met and mark the first unit of the name it has not
  // swallowed. On a mismatch the "*" takes one unit more and the match restarts behind it. With
  // "aab" and "*ab", "b" fails against the second "a", so mark moves to 1 and "ab" then fits.
  size_t n = 0, p = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size() || pattern.substr(p) == u".*";
}

// Lets a unique_ptr close an opened folder on every way out, by exception too; a null handle is
// not passed on to it.
struct VDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

VFile::VFileError Error(const VString& message, const VString& first, const VString& second = VString()) {
  return VFile::VFileError(message.Format(first, second));
}

}  // namespace

void VFile::Fail(const VString& message, const VString& other) const { throw Error(message, path_, other); }

void VFile::FailHost(const VString& message, const VString& other) const {
  // Read before anything else, since the calls below may change errno.
  int cause = errno;
  if (IsRefusal(cause)) throw VFileError(message.Format(path_, other), cause);
  // The message's own reason would be wrong: its first sentence with the host's.
  std::u16string_view text = message.View();
  // The cut is made before the names go in, so a path with a period and a blank in it stays whole.
  // For ENOENT, "Can not delete the file '%0'. Access denied. ..." becomes "Can not delete the
  // file 'a.txt': No such file or directory".
  size_t end = text.find(u". ");
  VString first = end == std::u16string_view::npos ? message : VString(text.data(), text.data() + end);
  throw VFileError(first.Format(path_, other) + u": " + GetHostText(cause), cause);
}

// The causes for which a text that speaks of denied access holds. 0, where the host gave no cause,
// counts as one too, so that the message is kept in full.
int VFile::IsRefusal(int cause) {
  return cause == 0 || cause == EACCES || cause == EPERM || cause == EROFS || cause == EBUSY || cause == ETXTBSY;
}

VString VFile::GetHostText(int cause) {
  char buffer[256];
  // This is the GNU form of strerror_r: the text is where the returned pointer says, which need
  // not be buffer.
  return VString::FromUtf8(strerror_r(cause, buffer, sizeof buffer));
}

std::string VFile::ToHost() const {
  // The host reads a path up to the first zero, so this one would name another file. The empty
  // result makes the callers treat it as missing or invalid.
  if (path_.View().find(u'\0') != std::u16string_view::npos) return {};
  std::string host = path_.ToUtf8();
  // Working on bytes cannot damage a longer character: UTF-8 builds those from bytes of 0x80 and
  // above.
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

// --- Path arithmetic ---------------------------------------------------------

void VFile::Split(VString* folder, VString* name, VString* extension) const {
  // "/a/b.tar.gz" splits into "/a", "b.tar" and "gz": the last separator and the last dot behind
  // it decide. A dot in a folder's name does not count, as only the part after the separator is
  // searched.
  std::u16string_view path = path_.View();
  size_t separator = path.find_last_of(u"/\\");
  size_t start = separator == std::u16string_view::npos ? 0 : separator + 1;
  std::u16string_view folderPart = path.substr(0, start);
  std::u16string_view file = path.substr(start);
  size_t dot = file.rfind(u'.');
  if (folder) {
    // The closing separator is dropped, except where it is the whole folder part: the folder of
    // "/a" must stay "/", not become empty, which would make the path relative.
    if (folderPart.size() >= 2) folderPart.remove_suffix(1);
    *folder = Text(folderPart);
  }
  if (name) *name = Text(file.substr(0, dot));
  if (extension) *extension = dot == std::u16string_view::npos ? VString() : Text(file.substr(dot + 1));
}

void VFile::Merge(const VString& folder, const VString& name, const VString& extension) {
  // Built aside and assigned last, so the arguments may refer to path_ itself. Separator and dot
  // are added only where missing: the extensions "txt" and ".txt" give the same path.
  VString path = folder;
  if (folder.Length() > 0 && !IsSeparator(folder.GetLastChar())) path += u"/";
  path += name;
  if (extension.Length() > 0) {
    if (extension[0] != u'.') path += u".";
    path += extension;
  }
  path_ = path;
}

VString VFile::GetDirectory() const {
  std::u16string_view path = path_.View();
  // A path of separators alone has no parent. Split would answer "/" for "/", and a climb from
  // parent to parent would not end.
  if (!path.empty() && std::all_of(path.begin(), path.end(), IsSeparator)) return VString();
  VString folder;
  Split(&folder, nullptr, nullptr);
  return folder;
}

VString VFile::GetFileName() const {
  VString name;
  Split(nullptr, &name, nullptr);
  return name;
}

VString VFile::GetExtension() const {
  VString extension;
  Split(nullptr, nullptr, &extension);
  return extension;
}

VString VFile::GetShortPath() const {
  VString name, extension;
  Split(nullptr, &name, &extension);
  return name + u"." + extension;
}

// This setter and the two after it split the path, swap one part and merge the rest back; they
// return the object so that calls can be chained.
VFile& VFile::SetDirectory(const VString& folder) {
  VString name, extension;
  Split(nullptr, &name, &extension);
  Merge(folder, name, extension);
  return *this;
}

VFile& VFile::SetFileName(const VString& name) {
  VString folder, extension;
  Split(&folder, nullptr, &extension);
  Merge(folder, name, extension);
  return *this;
}

VFile& VFile::SetExtension(const VString& extension) {
  VString folder, name;
  Split(&folder, &name, nullptr);
  Merge(folder, name, extension);
  return *this;
}

VFile VFile::GetFullPath() const {
  std::u16string_view path = path_.View();
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) Fail(VFileError::Msg1);
  std::u16string text(path);
  if (!IsSeparator(text[0])) {
    // Given no buffer, getcwd allocates one with malloc, hence the release by free.
    std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    if (!current) Fail(VFileError::Msg1);
    std::u16string joined(VString::FromUtf8(current.get()).View());
    joined += u'/';
    joined += text;
    text.swap(joined);
  }
  // Lexically, as the host does for a path it has not seen yet.
  std::vector<std::u16string_view> steps;
  // The steps are views into text, which must therefore stay unchanged until full is built.
  std::u16string_view rest = text;
  while (!rest.empty()) {
    size_t end = std::min(rest.find_first_of(u"/\\"), rest.size());
    std::u16string_view step = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (step.empty() || step == u".") continue;
    // Takes back the step before it, and at the root does nothing: "/a/./b/../c" becomes "/a/c"
    // and "/../a" becomes "/a". Links are not followed, so ".." behind a link drops the link's own
    // name.
    if (step == u"..") {
      if (!steps.empty()) steps.pop_back();
    } else {
      steps.push_back(step);
    }
  }
  std::u16string full;
  for (std::u16string_view step : steps) {
    full += u'/';
    full += step;
  }
  // With no step left the path is the root, so the result is not empty.
  if (full.empty()) full.push_back(u'/');
  return VFile(Text(full));
}

bool VFile::IsFullPath() const { return path_.Length() > 0 && IsSeparator(path_[0]); }

VFile VFile::AbsoluteTo(const VFile& base) const {
  VFile joined = *this;
  // The whole path goes in as the name, with its own folders and extension. An empty path is not
  // joined; GetFullPath then refuses it and the result is base. With an empty base, a relative
  // path is taken from the current folder.
  if (!IsFullPath() && path_.Length() > 0 && base.path_.Length() > 0) joined.Merge(base.path_, path_, VString());
  try {
    return joined.GetFullPath();
  } catch (const VFileError&) {
    return base;
  }
}

// Names on this host are case-sensitive, so the prefix is compared exactly.
bool VFile::IsRelativeTo(const VFile& base) const {
  if (base.path_.Length() == 0) return false;
  VString folder = base.GetFullPath();
  VString full = AbsoluteTo(folder);
  int n = folder.Length();
  // The prefix has to end at a whole step: "/a/bc" starts with "/a/b" but does not lie in it. The
  // last test is for the root, which ends in a separator itself. A path equal to base counts as
  // inside it.
  return full.StartsWith(folder) && (full.Length() == n || IsSeparator(full[n]) || IsSeparator(folder[n - 1]));
}

VFile VFile::RelativeTo(const VFile& base) const {
  if (!IsRelativeTo(base)) return *this;
  VString folder = base.GetFullPath();
  VString rest = VString(AbsoluteTo(folder)).Middle(folder.Length(), INT32_MAX);
  // Below "/a/b" the rest of "/a/b/c" is "/c" and loses its separator; below the root it is
  // already "a/b/c".
  if (IsSeparator(rest[0])) rest = rest.Middle(1, INT32_MAX);
  return rest;
}

VFile VFile::MatchCase() const {
  struct stat st;
  // A path that exists as written is returned untouched, so the walk below is only for one that
  // does not.
  if (ToHost().empty() || StatOf(ToHost(), &st)) return *this;
  // Rebuilds the path step by step, each step looked up in the folder matched so far. Once a step
  // has no counterpart, found stays false and the remaining steps are added as written, without
  // further scans.
  std::u16string_view rest = path_.View();
  VString matched = !rest.empty() && IsSeparator(rest[0]) ? VString(u"/") : VString();
  bool found = true;
  while (!rest.empty()) {
    size_t end = std::min(rest.find_first_of(u"/\\"), rest.size());
    VString step = Text(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // Doubled, leading and closing separators leave empty steps, which are dropped.
    if (step.Length() == 0) continue;
    VString folder = matched;
    if (matched.Length() > 0 && matched.GetLastChar() != u'/') matched += u"/";
    // The folder is scanned only for a name that is missing as written.
    if (found && !StatOf((matched + step).ToUtf8(), &st)) {
      // A folder that cannot be opened gives a null handle; the loop then does not run and the
      // step stays as written.
      std::unique_ptr<DIR, VDirCloser> dir(opendir(folder.Length() > 0 ? folder.ToUtf8().c_str() : "."));
      VString best;
      for (dirent* entry = dir ? readdir(dir.get()) : nullptr; entry; entry = readdir(dir.get())) {
        VString name = VString::FromUtf8(entry->d_name);
        // Several names can differ in case alone. Comparing them makes the choice independent of
        // the order in which readdir delivers them.
        if (name.CompareI(step) == 0 && (best.Length() == 0 || name.Compare(best) > 0)) best = name;
      }
      found = best.Length() > 0;
      if (found) step = best;
    }
    matched += step;
  }
  return VFile(matched);
}

VFile VFile::GetUniquePath(int firstTry) const {
  // Shared by the threads of the process and seeded with its id, so that processes start at
  // different places. Each draw moves it on, which keeps two calls within one clock tick apart.
  static std::atomic<unsigned> draws{static_cast<unsigned>(getpid()) * 2654435761u};
  VFile copy = *this;
  uint16_t counter = 0;
  if (firstTry) {
    // With firstTry the path itself is the first candidate; if "a.txt" is taken, "a1.txt",
    // "a2.txt" and so on follow. Otherwise a number of four hex digits is added from the start.
    if (!Exists()) return copy;
  } else {
    auto ticks = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count() / 1000000);
    counter = static_cast<uint16_t>(draws.fetch_add(40503u) + ticks);
  }
  VString name = GetFileName();
  // counter has 16 bits and wraps around, so these 65536 tries visit each value once, wherever
  // they start. If every name is taken, the call fails.
  for (int tries = 0; tries < 0x10000; ++tries) {
    ++counter;
    copy.SetFileName(name + (firstTry ? VString::Int(counter) : VString::Hex(counter, 4)));
    if (!copy.Exists()) return copy;
  }
  Fail(VFileError::Msg1);
}

VFile VFile::GetBackupPath() const {
  VString folder, name, extension;
  Split(&folder, &name, &extension);
  VFile backup;
  // The old extension becomes part of the name: "/a/b.txt" gives "/a/b.txt.bak".
  backup.Merge(folder, name + u"." + extension, u"bak");
  return backup;
}

namespace {

int Utf8Length(char16_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

}  // namespace

VString VFile::FitName(const VString& name, int room) {
  // Counted in UTF-8 bytes, not units, because the host limits a name by its bytes.
  int bytes = 0;
  for (char16_t unit : name.View()) bytes += Utf8Length(unit);
  // A pair of surrogates counts 6 here and is 4 in UTF-8: a name that only
  // seems too long is shortened all the same, and still fits.
  return bytes <= room ? name : ShortenName(name, room);
}

VString VFile::ShortenName(const VString& name, int room, uint32_t salt) {
  // FNV-1a over the name's units.
  uint32_t digest = 2166136261u ^ salt;
  for (char16_t unit : name.View()) digest = (digest ^ unit) * 16777619u;
  // The tail takes 9 bytes, a dash and eight hex digits, so room should be at least 9; with less,
  // the tail is still returned whole. At room 20 a name of 30 ASCII letters keeps 11. The digest
  // covers the full name, so long names with the same start get different tails except by
  // collision, and another salt gives the same name another tail.
  const VString tail = u"-" + VString::Hex(digest, 8);
  int kept = 0, bytes = tail.Length();
  while (kept < name.Length() && bytes + Utf8Length(name[kept]) <= room) bytes += Utf8Length(name[kept++]);
  // Never half of a pair.
  if (kept > 0 && kept < name.Length() && name[kept - 1] >= 0xD800 && name[kept - 1] < 0xDC00) --kept;
  return name.Left(kept) + tail;
}

bool VFile::IsValidExtension(const VString& extension) {
  std::u16string_view units = extension.View();
  // One to ten units from a small ASCII set: "c++" passes, while "tar.gz" fails on its dot.
  return !units.empty() && units.size() <= 10 && std::all_of(units.begin(), units.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'-' || c == u'_';
  });
}

// --- Queries -----------------------------------------------------------------

bool VFile::Exists() const {
  struct stat st;
  // A link without a target exists too, so its name counts as taken when a file is copied, moved
  // or named.
  return StatOf(ToHost(), &st);
}

bool VFile::IsLink() const {
  struct stat st;
  std::string host = ToHost();
  // lstat looks at the link itself; stat would answer for its target.
  return !host.empty() && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool VFile::IsDirectory() const {
  struct stat st;
  // A missing path is an error here, not a "no", so callers that are unsure ask Exists first.
  if (!StatOf(ToHost(), &st)) Fail(VFileError::Msg2);
  return S_ISDIR(st.st_mode);
}

bool VFile::IsReadOnly() const {
  std::string host = ToHost();
  struct stat st;
  if (!StatOf(host, &st)) Fail(VFileError::Msg2);
  // access() alone says yes to root; it still catches read-only mounts and other owners.
  return !(st.st_mode & S_IWUSR) || access(host.c_str(), W_OK) != 0;
}

void VFile::SetReadOnly(int readOnly) const {
  std::string host = ToHost();
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) Fail(VFileError::Msg1);
  // Protecting clears the write bits of owner, group and others, but lifting it gives back only
  // the owner's: 0664 becomes 0444 and then 0644.
  mode_t mode = readOnly ? st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : st.st_mode | S_IWUSR;
  // st_mode also holds the file type; the mask passes on only the permission bits.
  if (chmod(host.c_str(), mode & 07777) != 0) Fail(VFileError::Msg1);
}

int64_t VFile::GetSize() const {
  struct stat st;
  if (!StatOf(ToHost(), &st)) Fail(VFileError::Msg2);
  return st.st_size;
}

VDate VFile::GetLastChangeDate() const {
  struct stat st;
  if (!StatOf(ToHost(), &st)) Fail(VFileError::Msg2);
  VDate date(0u);
  // If the time of the last change has no local time, the status time is tried. If that fails too,
  // the date keeps the fields unpacked from 0.
  if (!VDate::FromTime(st.st_mtime, date)) VDate::FromTime(st.st_ctime, date);
  return date;
}

// --- Operations --------------------------------------------------------------

void VFile::CreateNewFile() const {
  if (Exists()) return;
  VFileStream stream(*this, VStream::amWrite);
  stream.Close();
}

void VFile::CreateDirectory() const {
  // Missing parents are made first, from the top down: each call climbs until it meets an existing
  // folder or a path without a parent.
  VFile parent(GetDirectory());
  // A file among the parents is named as the cause, not this folder.
  if (parent.path_.Length() > 0 && (!parent.Exists() || !parent.IsDirectory())) parent.CreateDirectory();
  // An existing folder is a success, so the call can be repeated.
  if (Exists()) {
    if (!IsDirectory()) Fail(VFileError::Msg8A);
    return;
  }
  std::string host = ToHost();
  if (host.empty()) Fail(VFileError::Msg8B);
  // The process's umask takes its bits away from 0777.
  if (mkdir(host.c_str(), 0777) != 0) FailHost(VFileError::Msg8B);
}

void VFile::Copy(const VFile& destination) const {
  if (!Exists()) Fail(VFileError::Msg31);
  if (IsDirectory()) Fail(VFileError::Msg32);
  // Raised on the destination, so that the message names it and not the source.
  if (destination.Exists()) destination.Fail(VFileError::Msg33);
  VFileStream source(*this, VStream::amRead);
  // Opened outside the try block: if this fails, nothing is unlinked.
  VFileStream target(destination, VStream::amWrite);
  try {
    VStream::Copy(target, source);
    // Closed inside the try block, so an error that shows only on closing also removes the copy.
    target.Close();
  } catch (...) {
    // The destination did not exist before: a partial copy must not pass for one.
    unlink(destination.ToHost().c_str());
    throw;
  }
}

void VFile::Move(const VFile& destination) const {
  if (!Exists()) Fail(VFileError::Msg5);
  bool folder = IsDirectory();
  if (IsReadOnly()) Fail(folder ? VFileError::Msg5A : VFileError::Msg5B);
  const VString& taken = folder ? VFileError::Msg6A : VFileError::Msg6B;
  // The host's rename would replace an existing destination silently.
  if (destination.Exists()) Fail(taken, destination);
  std::string from = ToHost(), to = destination.ToHost();
  // The host tests for the destination and renames in a single step, so a file that appears after
  // the test above is not replaced. EINVAL and ENOSYS mean that the file system or kernel lacks
  // this, and the plain rename takes over.
  int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = std::rename(from.c_str(), to.c_str());
  if (result == 0) return;
  // Exists asks the host again and may change errno, so the cause is kept and put back for
  // FailHost to read. A destination that has appeared meanwhile is reported as taken instead.
  int cause = errno;
  if (destination.Exists()) Fail(taken, destination);
  errno = cause;
  FailHost(folder ? VFileError::Msg7A : VFileError::Msg7B, destination);
}

void VFile::Delete() const {
  if (!Exists()) Fail(VFileError::Msg10);
  std::string host = ToHost();
  bool link = IsLink();
  // A link to a folder is not treated as a folder here: its target's contents do not matter, and
  // unlink removes it.
  if (!link && IsDirectory()) {
    VFiles entries;
    entries.AddDirectory(*this, u"*");
    // The list leaves out "." and "..", which the return value of AddDirectory includes, so the
    // list's own count tells whether the folder is empty.
    if (entries.GetCount() > 0 || IsReadOnly()) Fail(VFileError::Msg11);
    if (rmdir(host.c_str()) != 0) FailHost(VFileError::Msg12);
    return;
  }
  // A link is removed itself; it has no permission bits of its own.
  if (!link && IsReadOnly()) Fail(VFileError::Msg3);
  if (unlink(host.c_str()) != 0) FailHost(VFileError::Msg4);
}

void VFile::DeleteDirectory(int recursive) const {
  if (!Exists() || !IsDirectory()) Fail(VFileError::Msg18);
  if (IsReadOnly()) Fail(VFileError::Msg19);
  VFiles entries;
  entries.AddDirectory(*this, u"*");
  // Links to folders are removed as links: never delete what they point to.
  std::vector<bool> folders;
  for (int i = 0; i < entries.GetCount(); ++i) {
    VFile entry = entries.At(i);
    // Kept by index, so that the second loop acts on the same findings as the check. IsLink is
    // asked first, because IsDirectory follows links.
    folders.push_back(!entry.IsLink() && entry.IsDirectory());
    // Checked before anything is deleted, so a refusal leaves the folder whole.
    if (folders.back() && !recursive) Fail(VFileError::Msg20);
  }
  // Folders are emptied by the same method, one level down. An exception from an entry ends the
  // loop, with the entries before it already gone.
  for (int i = 0; i < entries.GetCount(); ++i) {
    if (folders[static_cast<size_t>(i)])
      entries.At(i).DeleteDirectory(recursive);
    else
      entries.At(i).Delete();
  }
  // Comes last, since the host removes only an empty folder.
  if (rmdir(ToHost().c_str()) != 0) FailHost(VFileError::Msg12);
}

void VFile::ChangeDirectory() const {
  if (!Exists() || !IsDirectory()) Fail(VFileError::Msg21);
  // The current folder belongs to the whole process: relative paths on all its threads, and what
  // GetFullPath makes of them, change with it.
  if (chdir(ToHost().c_str()) != 0) Fail(VFileError::Msg22);
}

int VFile::Compare(const VFile& other) const {
  // Both files are checked before either is opened, and the error is raised on the one that does
  // not fit, so that its name is in the message.
  for (const VFile* file : {this, &other}) {
    if (!file->Exists()) file->Fail(VFileError::Msg41);
    if (file->IsDirectory()) file->Fail(VFileError::Msg42);
  }
  VFileStream a(*this, VStream::amRead);
  VFileStream b(other, VStream::amRead);
  return VStream::Compare(a, b);
}

VString VFile::CalcMD5Hash() const {
  if (!Exists()) Fail(VFileError::Msg51);
  if (IsDirectory()) Fail(VFileError::Msg52);
  VFileStream stream(*this, VStream::amRead);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // ok carries the first failure through to the end: the steps after it are skipped, and the test
  // below turns it into the error.
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
  std::vector<uint8_t> block(65536);
  for (int read; ok && (read = stream.ReadData(block.data(), static_cast<int>(block.size()))) > 0;)
    ok = EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(read)) == 1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  if (!ok || length != 16) Fail(VFileError::Msg53);
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  char16_t text[32];
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first: 0xA3 is written as "A3".
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  return VString(text, text + 32);
}

// --- VTempFile, VFiles -------------------------------------------------------

VTempFile::VTempFile(const VString& extension)
    : VFile(VFile(VString(u"kv0"), extension).GetUniquePath(0).GetFullPath()) {}

VFiles::VFiles(const VFiles& other) : VStringList(0) {
  for (int i = 0; i < other.GetCount(); ++i) Add(other.At(i));
}

VFiles::~VFiles() = default;

int VFiles::AddDirectory(const VFile& folder, const VFile& pattern) { return Scan(folder, pattern, false); }

int VFiles::AddSubDirectories(const VFile& folder, const VFile& pattern) { return Scan(folder, pattern, true); }

int VFiles::Scan(const VFile& folder, const VFile& pattern, bool foldersOnly) {
  // Only the name and extension of the pattern count, not its folder.
  VString mask = pattern.GetFileName();
  VString extension = pattern.GetExtension();
  if (extension.Length() > 0) mask += VString(u".") + extension;
  if (!folder.IsDirectory()) throw Error(VFile::VFileError::Msg9, folder);
  std::unique_ptr<DIR, VDirCloser> dir(opendir(folder.ToHost().c_str()));
  // A folder that cannot be opened adds nothing and gives 0, without an error.
  if (!dir) return 0;
  // The entries get absolute paths, which hold even if the current folder changes later.
  VFile base = folder.GetFullPath();
  int count = 0;
  while (dirent* entry = readdir(dir.get())) {
    VString name = VString::FromUtf8(entry->d_name);
    if (!Matches(name.View(), mask.View())) continue;
    bool dots = name == VString(u".") || name == VString(u"..");
    VFile path(base, name, VString());
    if (foldersOnly && !dots) {
      struct stat st;
      // StatOf follows links, so a link to a folder is listed as a folder; an entry that has
      // vanished since it was read is passed over.
      if (!StatOf(path.ToHost(), &st) || !S_ISDIR(st.st_mode)) continue;
    }
    // "." and ".." are counted when they match but not added: a folder with one file, scanned with
    // "*", gives 3 and adds one path if the host lists both.
    ++count;
    if (!dots) Add(path);
  }
  return count;
}
