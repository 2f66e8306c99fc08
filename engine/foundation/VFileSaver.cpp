#include "foundation/VFileSaver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/VFileStream.h"

constinit const VString VFileSaver::VSaveError::Msg1{
    u"Can not overwrite the file '%0'. Probably the file is write protected or it is in use by another application."};
constinit const VString VFileSaver::VSaveError::Msg2{
    u"Can not overwrite the directory '%0'. Probably the directory is write protected or it is in use by another "
    u"application."};
constinit const VString VFileSaver::VSaveError::Msg3{u"Can not overwrite the file '%0': %1"};
constinit const VString VFileSaver::VSaveError::Msg4{u"Can not overwrite the directory '%0': %1"};
constinit const VString VFileSaver::VSaveError::Msg5{u"Can not create the file '%0': %1"};
constinit const VString VFileSaver::VSaveError::Msg6{u"Can not create the directory '%0': %1"};

namespace {

bool IsLink(const VFile& file) {
  struct stat st;
  std::string host = file.ToHost();
  return !host.empty() && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Replacing a link by renaming over it would cut the link: write to the file it names.
VFile Resolve(const VFile& file) {
  if (!IsLink(file)) return file;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(file.ToHost().c_str(), nullptr), &std::free);
  return real ? VFile(VString::FromUtf8(real.get())) : file;
}

bool IsFolder(const VFile& file) { return file.Exists() && !IsLink(file) && file.IsDirectory(); }

// The last step of a path, whatever its dots.
VString NameOf(const VFile& file) {
  std::u16string_view path = file.GetPath().View();
  size_t separator = path.find_last_of(u"/\\");
  std::u16string_view name = separator == std::u16string_view::npos ? path : path.substr(separator + 1);
  return VString(name.data(), name.data() + name.size());
}

// The refusal message where the host refused, else the host's own cause. A
// target that is not there was to be made (of the source's kind): no
// protection of it is guessed at, the host says why.
VFileSaver::VSaveError Overwrite(const VFile& target, int cause, bool madeFolder = false) {
  using VSaveError = VFileSaver::VSaveError;
  bool folder = false, exists = true;
  try {
    exists = target.Exists();
    folder = IsFolder(target);
  } catch (const VException&) {
  }
  if (!exists && cause)
    return VSaveError((madeFolder ? VSaveError::Msg6 : VSaveError::Msg5).Format(target, VFile::GetHostText(cause)),
                      cause);
  if (VFile::IsRefusal(cause)) return VSaveError((folder ? VSaveError::Msg2 : VSaveError::Msg1).Format(target), cause);
  return VSaveError((folder ? VSaveError::Msg4 : VSaveError::Msg3).Format(target, VFile::GetHostText(cause)), cause);
}

// Renames the finished file over the target with the target's permission
// bits; the host's error number, 0 when done.
int RenameOver(const VFile& source, const VFile& target) {
  std::string from = source.ToHost(), to = target.ToHost();
  struct stat st;
  if (stat(to.c_str(), &st) == 0) chmod(from.c_str(), st.st_mode & 07777);
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Puts the finished temporary file in the target's place; the temporary file
// is gone afterwards either way.
void Commit(const VFile& temp, const VFile& target) {
  if (int cause = RenameOver(temp, target)) {
    unlink(temp.ToHost().c_str());
    throw Overwrite(target, cause);
  }
}

// The moved-aside target goes back when the copy over it failed.
void Restore(const VFile& aside, const VFile& target) {
  if (aside.GetPath().Length() == 0) return;
  try {
    VFileSaver::DeleteFiles(target);
    aside.Move(target);
  } catch (const VException&) {
  }
}

}  // namespace

int VFileSaver::IsWriteProtected(const VFile& file) { return file.Exists() && file.IsReadOnly() ? 1 : 0; }

void VFileSaver::CheckWritable(const VFile& target) {
  if (IsWriteProtected(target)) throw Overwrite(target, 0);
}

VFile VFileSaver::GetTempPath(const VFile& file) {
  VFile temp(file);
  temp.SetExtension(u"tmp");
  // Never more room than the file itself needs, so that a name the host
  // takes is saved: a long name is cut for the four digits and ".tmp".
  constexpr int kShortName = 64, kAdded = 8;
  const VString base = temp.GetFileName();
  const int room = std::max(NameOf(file).Length(), kShortName);
  if (base.Length() + kAdded > room) temp.SetFileName(base.Left(room - kAdded));
  return temp.GetUniquePath(0);
}

void VFileSaver::WriteText(const VFile& file, VStream& text) { Write(file, text, 1); }

void VFileSaver::WriteData(const VFile& file, VStream& data) { Write(file, data, 0); }

void VFileSaver::Write(const VFile& file, VStream& source, int text) {
  VFile target = Resolve(file);
  CheckWritable(target);
  VFile temp = GetTempPath(target);
  bool opened = false;
  try {
    VFileStream stream(temp, VStream::amWrite);
    opened = true;
    source.SetPosition(0);
    if (text) {
      stream.WriteBOM();
      VStream::Unicode2UTF8(stream, source);
    } else {
      VStream::Copy(stream, source);
    }
    stream.Close();
  } catch (const VFileStream::VFileError& e) {
    unlink(temp.ToHost().c_str());
    // The user knows the target, not the temporary file.
    using VFileError = VFileStream::VFileError;
    // The message alone would not say why: the host's cause follows, a
    // refusal (a read-only folder) included.
    VString message = (opened ? VFileError::Msg5 : VFileError::Msg2).Format(target);
    if (e.GetCause()) message += u": " + VFile::GetHostText(e.GetCause());
    throw VFileError(message, e.GetCause());
  } catch (...) {
    unlink(temp.ToHost().c_str());
    throw;
  }
  Commit(temp, target);
}

void VFileSaver::Replace(const VFile& source, const VFile& target) {
  VFile resolved = Resolve(target);
  CheckWritable(resolved);
  VFile temp = GetTempPath(resolved);
  source.Copy(temp);
  Commit(temp, resolved);
}

int VFileSaver::Update(const VFile& source, const VFile& target) {
  if (target.Exists() && !target.IsDirectory() && source.Compare(target) == 1) return 0;
  Replace(source, target);
  return 1;
}

void VFileSaver::Place(const VFile& source, const VFile& target) {
  VFile resolved = Resolve(target);
  CheckWritable(resolved);
  int cause = RenameOver(source, resolved);
  // A link that leads to another file system: its file is written as a copy.
  if (cause == EXDEV)
    Replace(source, resolved);
  else if (cause)
    throw Overwrite(resolved, cause);
}

void VFileSaver::CopyFiles(const VFile& source, const VFile& target) { Transfer(source, target, 0); }

void VFileSaver::MoveFiles(const VFile& source, const VFile& target) { Transfer(source, target, 1); }

void VFileSaver::Transfer(const VFile& source, const VFile& target, int move) {
  if (!source.Exists()) return;
  bool folder = IsFolder(source);
  VFile aside;
  try {
    if (target.Exists() && folder != IsFolder(target)) {
      aside = GetTempPath(target);
      target.Move(aside);
    }
    if (!folder && !move) Update(source, target);
    if (!folder && move && !(target.Exists() && !target.IsDirectory() && source.Compare(target) == 1))
      Place(source, target);
  } catch (const VException& e) {
    int cause = e.GetCause();
    Restore(aside, target);
    throw Overwrite(target, cause, folder);
  }
  if (folder) {
    try {
      TransferFolder(source, target, move);
    } catch (const VException&) {
      Restore(aside, target);
      throw;
    }
  }
  try {
    DeleteFiles(aside);
  } catch (const VException&) {
  }
}

void VFileSaver::TransferFolder(const VFile& source, const VFile& target, int move) {
  target.CreateDirectory();
  VFiles sources;
  sources.AddDirectory(source, u"*");
  std::set<std::u16string> names;
  std::vector<std::pair<VFile, VFile>> changes;
  for (int i = 0; i < sources.GetCount(); ++i) {
    VFile from = sources.At(i);
    if (IsFolder(from)) continue;
    VString name = NameOf(from);
    names.emplace(name.View());
    VFile to(target.GetPath(), name, VString());
    bool same = false;
    try {
      same = to.Exists() && !IsFolder(to) && from.Compare(to) == 1;
    } catch (const VException&) {
    }
    if (!same) changes.emplace_back(from, to);
  }
  VFiles targets;
  targets.AddDirectory(target, u"*");
  std::vector<VFile> stale;
  for (int i = 0; i < targets.GetCount(); ++i) {
    VFile file = targets.At(i);
    if (names.count(std::u16string(NameOf(file).View())) == 0 && !IsFolder(file)) stale.push_back(file);
  }
  if (changes.empty() && stale.empty()) return;
  // Everything is checked before anything changes, so that a refusal leaves
  // the folder whole. Root may write into a read-only folder; the user asked
  // for it to stay as it is.
  CheckWritable(target);
  for (auto& change : changes) CheckWritable(change.second);
  for (auto& change : changes) {
    try {
      if (IsFolder(change.second)) change.second.DeleteDirectory(1);
      if (move)
        Place(change.first, change.second);
      else
        Replace(change.first, change.second);
    } catch (const VException& e) {
      throw Overwrite(change.second, e.GetCause());
    }
  }
  for (const VFile& file : stale) {
    try {
      file.Delete();
    } catch (const VException&) {
    }
  }
}

void VFileSaver::DeleteFiles(const VFile& file) {
  if (file.GetPath().Length() == 0 || !file.Exists()) return;
  if (IsFolder(file))
    file.DeleteDirectory(1);
  else
    file.Delete();
}

void VFileSaver::Backup(const VFile& file) { CopyFiles(file, file.GetBackupPath()); }
