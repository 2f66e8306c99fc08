#include "foundation/VTTFFiles.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"

namespace {
constinit const VString kFailureMsg{u"Failed to install the TrueType font file '%0'."};
constinit const VString kSuccessMsg{u"The TrueType font file '%0' has been installed temporarily."};
constinit const VString kRemovedOneMsg{u"The temporarily installed TrueType font has been uninstalled again."};
constinit const VString kRemovedManyMsg{u"The temporarily installed %0 TrueType fonts have been uninstalled again."};

// The application fonts of fontconfig can only be cleared as a whole, so the
// process keeps the files it added, with a count per file, and adds the
// others back after a removal.
class VPrivateFonts {
public:
  static VPrivateFonts& Get() {
    static VPrivateFonts* const fonts = new VPrivateFonts();
    return *fonts;
  }

  bool Add(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(path);
    if (it != counts_.end()) {
      ++it->second;
      return true;
    }
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()))) return false;
    counts_[path] = 1;
    return true;
  }

  bool Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(path);
    if (it == counts_.end()) return false;
    if (--it->second > 0) return true;
    counts_.erase(it);
    FcConfigAppFontClear(nullptr);
    for (const auto& [kept, count] : counts_)
      if (IsInput(kept)) FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(kept.c_str()));
    return true;
  }

private:
  // fontconfig opens the files itself: a file that became a device or a
  // pipe since it was added would hold it up.
  static bool IsInput(const std::string& path) {
    try {
      VFileStream::CheckInput(VFile(VString::FromUtf8(path)), VFileStream::FontLimit);
      return true;
    } catch (const VException&) {
      return false;
    }
  }

  std::mutex mutex_;
  std::map<std::string, int> counts_;
};

constinit const VString kNoFontMsg{u"The file '%0' holds no TrueType or OpenType font: %1."};

// fontconfig only says that it took no font from a file; the file's start
// tells why.
VString NoFontCause(const VFile& file) {
  char start[512];
  int count = 0;
  try {
    VFileStream stream(file, VStream::amRead, VFileStream::FontLimit);
    count = stream.ReadData(start, sizeof start);
  } catch (const VException& e) {
    return e.GetSentence();
  }
  auto tagged = [&](const char* tag) { return count >= 4 && std::memcmp(start, tag, 4) == 0; };
  auto isText = [](char c) { return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r'; };
  const char16_t* cause = u"it does not start as a font does";
  if (count == 0)
    cause = u"it is empty";
  else if (VFileStream::IsUtf16(start, count))
    cause = u"it is a text in UTF-16";
  else if (tagged("\0\1\0\0") || tagged("true") || tagged("OTTO") || tagged("ttcf"))
    cause = u"its font tables are damaged";
  else if (std::all_of(start, start + count, isText))
    cause = u"it is a text";
  return kNoFontMsg.Format(file.GetPath(), cause);
}

bool IsFontFile(const VFile& file) {
  VString extension = file.GetExtension().LowerCase();
  return (extension == VString(u"ttf") || extension == VString(u"otf")) && !file.IsDirectory();
}

void Report(VLogSink* sink, VLogItem* item) {
  std::unique_ptr<VLogItem> owned(item);
  if (!sink) return;
  sink->Add(item, -1);
  owned.release();
}
}  // namespace

void VTTFFiles::AddFolders(const VStringVector& folders) {
  for (int i = 0; i < folders.GetSize(); ++i) {
    try {
      VFile folder(folders.Get(i));
      if (!folder.IsDirectory()) continue;
      // Names on this host are case-sensitive, so the extensions are compared here.
      VFiles entries;
      entries.AddDirectory(folder, VString(u"*"));
      for (int j = 0; j < entries.GetCount(); ++j) {
        VFile file = entries.At(j);
        if (IsFontFile(file) && IndexOf(file) < 0) Add(file);
      }
    } catch (...) {
      // A folder that vanished or cannot be read adds nothing.
    }
  }
}

void VTTFFiles::Install() {
  for (int i = GetCount() - 1; i >= 0; --i) {
    try {
      VFile file = At(i);
      if (!file.Exists() || file.IsDirectory()) {
        Remove(i);
        continue;
      }
      // fontconfig opens the file itself: what a reader refuses is not handed to it.
      try {
        VFileStream::CheckInput(file, VFileStream::FontLimit);
      } catch (const VException& e) {
        Report(sink_, new VLogFatalError(e.GetSentence()));
        Report(sink_, new VLogFatalError(kFailureMsg.Format(file.GetPath())));
        Remove(i);
        continue;
      }
      if (VPrivateFonts::Get().Add(file.ToHost())) {
        Report(sink_, new VLogSuccess(kSuccessMsg.Format(file.GetShortPath())));
      } else {
        Report(sink_, new VLogFatalError(NoFontCause(file)));
        Report(sink_, new VLogFatalError(kFailureMsg.Format(file.GetPath())));
        Remove(i);
      }
    } catch (...) {
    }
  }
}

void VTTFFiles::Deinstall() {
  int removed = 0;
  for (int i = GetCount() - 1; i >= 0; --i) {
    try {
      // A font file deleted while it was installed is removed as well.
      if (VPrivateFonts::Get().Remove(At(i).ToHost())) ++removed;
    } catch (...) {
    }
  }
  if (removed == 1) Report(sink_, new VLogInformation(kRemovedOneMsg));
  else if (removed > 1) Report(sink_, new VLogInformation(kRemovedManyMsg.Format(VString::Int(removed))));
}
