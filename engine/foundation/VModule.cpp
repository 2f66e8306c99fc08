/*
 * Loads shared libraries as modules and calls the functions they export. The constructor opens the
 * library, checks its information structure, version and type, and then runs KvInitModule, whose
 * result becomes the context handed to later calls. Those calls find their exports through
 * FindEntryPoint, which caches them under a lock; apart from GetEntryPoint, which throws, they
 * treat an absent export as nothing to do or an empty result. The static helpers work out folders
 * and file-name filters, and VModules applies the module calls to a whole list.
 */
#include "foundation/VModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

constinit const VString VModule::VInvalidModule::Msg1{u"Can not found module '%0'"};
constinit const VString VModule::VInvalidModule::Msg2{
    u"The module '%0' could not be loaded. If this module does belong to a Platform Package, probably the version of "
    u"the Platform Package and the version of Korvane Studio don't match. If the module is your own developed "
    u"intrinsic module, the reason can be an unresolved dependency between the module and other DLLs not available "
    u"on your Windows system (e.g. the Visual Studio runtime library)."};
constinit const VString VModule::VInvalidModule::Msg3{u"The file '%0' is not a valid Platform Package module"};
constinit const VString VModule::VInvalidModule::Msg4{u"The module '%0' contains wrong information structure"};
constinit const VString VModule::VInvalidModule::Msg5{
    u"The Platform Package module '%0' is incompatible with your current Korvane version. Usually this can occur "
    u"after you have installed a newer version of Korvane without updating the Platform Packages"};
constinit const VString VModule::VInvalidModule::Msg6{u"The type of the module '%0' is not expected"};
constinit const VString VModule::VInvalidModule::Msg7{u"No entry point for service '%0' in the module '%1' found"};

constinit const VString VModule::MainDir{u"Platforms"};

namespace {
using GetModuleInfoFn = XModuleInfo* (*)();
using InitModuleFn = void* (*)(void*);
using LinkModuleFn = void (*)(XModuleContext*, void*);
using UnlinkModuleFn = void (*)(void*);
using DoneModuleFn = void (*)(void*, void*);
using GetFeaturesFn = const char16_t* (*)();

// Export names are ASCII: the low byte of each code unit.
std::string ExportName(const VString& name) {
  std::string ascii;
  ascii.reserve(name.Length());
  for (int i = 0; i < name.Length(); ++i) ascii += static_cast<char>(name[i] & 0xFF);
  return ascii;
}

// dlsym gives null for a name that is not exported, so callers need a single test for both a
// missing library and a missing export.
void* Export(void* instance, const VString& name) {
  return instance ? dlsym(instance, ExportName(name).c_str()) : nullptr;
}

// Frees a library on every way out of the constructor but success.
class VLibraryGuard {
public:
  explicit VLibraryGuard(void* instance) : instance_(instance) {}
  ~VLibraryGuard() {
    if (instance_) dlclose(instance_);
  }
  VLibraryGuard(const VLibraryGuard&) = delete;
  VLibraryGuard& operator=(const VLibraryGuard&) = delete;
  // Hands the library over: with instance_ cleared, the destructor no longer closes it.
  void* Keep() {
    void* instance = instance_;
    instance_ = nullptr;
    return instance;
  }

private:
  void* instance_;
};

VString Text(const char16_t* text) { return text ? VString(text, 0) : VString(); }
}  // namespace

VModule::VModule(const VFile& file, const VString& expectedType, unsigned expectedVersion, void* engineData,
                 const std::string& hostPath)
    : engineData_(engineData) {
  VFile path = file.AbsoluteTo(GetMainPath());
  VString shortName = path.GetShortPath();
  if (!path.Exists() || path.IsDirectory()) throw VInvalidModule(VInvalidModule::Msg1.Format(shortName));
  // A given hostPath is what gets opened, while path still serves for the checks, the messages and
  // the name. RTLD_NOW resolves every symbol here, so a missing dependency fails now and not in a
  // later call; RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded
  // afterwards.
  void* loaded = dlopen(hostPath.empty() ? path.ToHost().c_str() : hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded) throw VInvalidModule(VInvalidModule::Msg2.Format(shortName));
  VLibraryGuard library(loaded);
  // Export is called directly because FindEntryPoint needs instance_, which is set only after
  // every check has passed.
  auto getInfo = reinterpret_cast<GetModuleInfoFn>(Export(loaded, u"KvGetModuleInfo"));
  if (!getInfo) throw VInvalidModule(VInvalidModule::Msg3.Format(shortName));
  const XModuleInfo* info = getInfo();
  // The sizes must match exactly, or the fields read below could lie at other offsets in the
  // module's structure.
  if (!info || info->size != sizeof(XModuleInfo)) throw VInvalidModule(VInvalidModule::Msg4.Format(shortName));
  // Only the bits from 16 up have to agree: 0x00050001 and 0x00050009 are compatible, 0x00060000
  // is not.
  if ((info->version >> 16) != (expectedVersion >> 16)) throw VInvalidModule(VInvalidModule::Msg5.Format(shortName));
  if (Text(info->type) != expectedType) throw VInvalidModule(VInvalidModule::Msg6.Format(shortName));
  file_ = path;
  // From here on the destructor of VModule closes the library in place of the guard. Init comes
  // after this because it looks up its entry point through instance_.
  instance_ = library.Keep();
  Init();
}

VModule::~VModule() {
  if (!instance_) return;
  if (auto done = reinterpret_cast<DoneModuleFn>(FindEntryPoint(u"KvDoneModule"))) {
    // An exception that left the destructor would end the process. dlclose has to wait until this
    // call returns, since the function's code lies in the library.
    try {
      done(context_, engineData_);
    } catch (...) {
    }
  }
  dlclose(instance_);
}

// A module without KvInitModule, or one whose function throws, stays loaded with a null context,
// and the later calls pass that null on.
void VModule::Init() {
  context_ = nullptr;
  if (auto init = reinterpret_cast<InitModuleFn>(FindEntryPoint(u"KvInitModule"))) {
    try {
      context_ = init(engineData_);
    } catch (...) {
      context_ = nullptr;
    }
  }
}

void VModule::Link(XModuleContext* modules) {
  if (auto link = reinterpret_cast<LinkModuleFn>(FindEntryPoint(u"KvLinkModule"))) {
    // An exception from one module is dropped here, so that VModules::Link goes on to the next.
    try {
      link(modules, context_);
    } catch (...) {
    }
  }
}

void VModule::Unlink() {
  if (auto unlink = reinterpret_cast<UnlinkModuleFn>(FindEntryPoint(u"KvUnlinkModule"))) {
    try {
      unlink(context_);
    } catch (...) {
    }
  }
}

void VModule::QueryContext(XModuleContext* entry) const {
  VString name = GetName();
  // The last index of the name field, and so the longest name that leaves room for a zero. If the
  // field had 8 units, most would be 7 and a name of 10 units would keep its first 7.
  constexpr int most = static_cast<int>(std::size(XModuleContext{}.name)) - 1;
  int n = name.Length() < most ? name.Length() : most;
  int i = 0;
  for (; i < n; ++i) entry->name[i] = name[i];
  // Runs up to and including most, so even a cut name gets its zero, and nothing of an earlier
  // entry stays behind a short one.
  for (; i <= most; ++i) entry->name[i] = 0;
  entry->context = context_;
  entry->instance = instance_;
}

const XModuleInfo* VModule::GetInfo() const {
  auto getInfo = reinterpret_cast<GetModuleInfoFn>(FindEntryPoint(u"KvGetModuleInfo"));
  return getInfo ? getInfo() : nullptr;
}

VString VModule::GetType() const {
  const XModuleInfo* info = GetInfo();
  return info ? Text(info->type) : VString();
}

VString VModule::GetDescription() const {
  const XModuleInfo* info = GetInfo();
  return info ? Text(info->description) : VString();
}

unsigned VModule::GetVersion() const {
  const XModuleInfo* info = GetInfo();
  return info ? info->version : 0;
}

VString VModule::GetFeatures() const {
  // A module without this export and one that throws both count as having no features.
  if (auto features = reinterpret_cast<GetFeaturesFn>(FindEntryPoint(u"KvGetFeatures"))) {
    try {
      return Text(features()).Trim();
    } catch (...) {
    }
  }
  return VString();
}

void* VModule::GetEntryPoint(const VString& name) const {
  void* entry = FindEntryPoint(name);
  if (!entry) throw VInvalidModule(VInvalidModule::Msg7.Format(name, file_.GetShortPath()));
  return entry;
}

void* VModule::FindEntryPoint(const VString& name) const {
  if (!instance_) return nullptr;
  // The lock covers the search and the insertion together, since this const method changes the
  // shared cache. Null results are cached as well, so an absent export is looked up in the library
  // only once.
  VMutex::VAutoLock lock(&exportsLock_);
  const auto found = exports_.find(name.View());
  if (found != exports_.end()) return found->second;
  void* entry = Export(instance_, name);
  // The key is a copy of the text, because the caller's string may be gone by the next search.
  exports_.emplace(std::u16string(name.View()), entry);
  return entry;
}

VString VModule::GetName() const { return file_.GetFileName(); }

VFile VModule::GetExePath() {
  // Asked for once per unit of a project load: the running program's folder
  // is looked up once, and kept past the end of static lifetimes, as
  // threads may still ask at exit.
  static const VFile* const folder = [] {
    std::string path(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without reporting an error, so a result that fills the buffer may
    // be incomplete. That case and a failed call both fall back to the root folder.
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) return new VFile(VString(u"/"));
    path.resize(static_cast<size_t>(n));
    return new VFile(VFile(VString::FromUtf8(path)).GetDirectory());
  }();
  return *folder;
}

VFile VModule::GetMainPath() { return VFile(GetExePath(), MainDir, VString()); }

VFile VModule::GetPlatformPath(const VString& package) {
  // Empty parts are dropped, so that a name like '.etc' stays below the
  // package folder instead of naming the root.
  std::u16string relative;
  // Each dot becomes a folder separator unless nothing or another separator stands before it, and
  // a trailing one is dropped: '.a..b.' gives 'a/b'. A name made only of dots leaves nothing and
  // yields the main folder.
  for (char16_t unit : package.View()) {
    if (unit != u'.')
      relative += unit;
    else if (!relative.empty() && relative.back() != u'/')
      relative += u'/';
  }
  if (!relative.empty() && relative.back() == u'/') relative.pop_back();
  if (relative.empty()) return GetMainPath();
  return VFile(VString(relative.data(), relative.data() + relative.size())).AbsoluteTo(GetMainPath());
}

// XDG_DATA_HOME comes first, then .local/share below HOME. When neither holds an absolute path,
// the program's own folder is returned without the extra subfolder.
VFile VModule::GetUserPath() {
  VString base;
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Relative values of these variables are to be ignored.
  if (data && data[0] == '/')
    base = VString::FromUtf8(data);
  else if (home && home[0] == '/')
    base = VString::FromUtf8(home) + u"/.local/share";
  else
    return GetExePath();
  return VFile(base, u"Korvane", VString());
}

// Walks from the package's folder up to last, so the most specific folder comes first and last
// itself closes the list. For package 'A.B' and the main folder as last, the result is A/B, A and
// the main folder. A package folder outside last gives an empty vector.
VStringVector VModule::GetPackageFolders(const VString& package, const VFile& last) {
  // Compared as normalised paths: a package name with empty parts or a walk
  // that leaves the last folder's tree must still end.
  std::vector<VString> walk;
  const VFile end = last.GetFullPath();
  VFile folder = GetPlatformPath(package).GetFullPath();
  while (folder.IsRelativeTo(end)) {
    walk.push_back(folder);
    if (folder == end) break;
    const VString parent = folder.GetDirectory();
    // At the top of a path there is no parent, or the parent is the folder itself; without this
    // test the walk could repeat forever.
    if (parent.Length() == 0 || parent == folder.GetPath()) break;
    folder = VFile(parent);
  }
  VStringVector folders(static_cast<int>(walk.size()));
  for (size_t i = 0; i < walk.size(); ++i) folders.Set(static_cast<int>(i), walk[i]);
  return folders;
}

// Takes the first bracketed part out of the name: 'Unit[Arm].code' gives 'Unit.code' and the word
// 'Arm'. Without a closing bracket after the opening one the name comes back whole and words is
// emptied, so that old words do not linger. words may be null when only the name matters.
VString VModule::SplitFilters(const VString& fileName, VStringVector* words) {
  const int open = fileName.Find(u'[');
  const int close = open < 0 ? -1 : fileName.Find(u']', open + 1);
  if (close < 0) {
    if (words) *words = VStringVector();
    return fileName;
  }
  if (words) {
    VStringVector pieces(fileName.Middle(open + 1, close - open - 1).SimpleTrim(), -1);
    for (int i = 0; i < pieces.GetSize(); ++i) pieces.Set(i, pieces.Get(i).SimpleTrim());
    *words = pieces;
  }
  return fileName.Left(open) + fileName.Middle(close + 1, fileName.Length() - close - 1);
}

// A name without words is wanted under any filters; otherwise one shared word is enough. Words
// with no filters at all give 0.
int VModule::IsWanted(const VStringVector& words, const VStringVector& filters) {
  if (words.GetSize() == 0) return 1;
  for (int i = 0; i < filters.GetSize(); ++i)
    if (words.Find(filters.Get(i)) >= 0) return 1;
  return 0;
}

// The base destructor would only release the items, so the modules are deleted here, which also
// closes their libraries.
VModules::~VModules() { DeleteAll(); }

VModule* VModules::Find(const VString& name) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (At(i)->GetName() == name) return At(i);
  }
  return nullptr;
}

int VModules::QueryContext(XModuleContext* modules, int capacity) const {
  // Without room for the terminator there is nothing to write.
  if (capacity < 1) return 0;
  // One entry is held back for the terminator: with 5 modules and capacity 4, three are written
  // and modules[3] is the empty one. A result below GetCount tells the caller that modules were
  // left out.
  int n = GetCount() < capacity - 1 ? GetCount() : capacity - 1;
  for (int i = 0; i < n; ++i) At(i)->QueryContext(&modules[i]);
  modules[n] = XModuleContext{};
  return n;
}

void VModules::Link(XModuleContext* modules) {
  for (int i = 0; i < GetCount(); ++i) At(i)->Link(modules);
}

void VModules::Unlink() {
  for (int i = 0; i < GetCount(); ++i) At(i)->Unlink();
}

VString VModules::GetFeatures() const {
  VString joined;
  for (int i = 0; i < GetCount(); ++i) {
    VString features = At(i)->GetFeatures();
    // Skipping empty texts avoids stray commas: 'a', '' and 'b' give 'a,b'.
    if (features.Length() == 0) continue;
    if (joined.Length() > 0) joined += u",";
    joined += features;
  }
  return joined;
}

// Only the file names count, so modules of the same name from different folders compare as equal.
int VModules::Compare(const VItem* a, const VItem* b) const {
  return static_cast<const VModule*>(a)->GetName().Compare(static_cast<const VModule*>(b)->GetName());
}
