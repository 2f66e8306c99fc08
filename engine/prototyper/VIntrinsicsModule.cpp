/*
 * Turns the tables exported by native libraries into operators that scripts can call, and takes
 * them out again when a library goes. The collection does its loading in its constructor: it walks
 * the folders, skips names it already holds and files the filters do not want, and has files
 * outside the program folder approved by marker files or the load callback. A file is opened once,
 * and that descriptor is hashed, approved and finally handed to the loader. Each module registers
 * its functions on construction and deregisters them on destruction, while its table can still be
 * read. Errors met while loading end up in the log sink.
 */
#include "prototyper/VIntrinsicsModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "operators/VOperator.h"

constinit const VString VIntrinsicsModule::ModuleType{u"IntrinsicsModule"};
constinit const VString VIntrinsicsModule::ModuleExt{u"kvi"};
constinit const VString VIntrinsicsModule::GraphicsEngine{u"GraphicsEngine"};
constinit const VString VIntrinsicsModule::MsgAlreadyRegistered{
    u"Can not load intrinsics module '%1' because the intrinsic '%0' is already registered"};

constinit const VString VIntrinsicsModules::MsgSuppressed{
    u"For security reasons the loading of the intrinsics module '%0' has been suppressed. The user has decided to "
    u"ignore this module. As consequence, none of the intrinsic functions implemented in the module are available in "
    u"the prototyping environment. Be aware of further error messages resulting from this."};
constinit const VString VIntrinsicsModules::MsgLoading{u"Loading intrinsics module '%0'"};
constinit const VString VIntrinsicsModules::MarkerDir{u"Intrinsics"};

namespace {

using GetTableFn = const XIntrinsicEntry* (*)();
using InstallLogFn = void (*)(VIntrinsicsModule::VLogFn, VLogSink*);
using ContextFn = void (*)(void*);
using ConvertFn = void (*)(_XDibStruct*, uint32_t, int32_t, int32_t, int32_t, int32_t, void*);
using SupportFn = int32_t (*)();
using InstallColorFn = void (*)(VIntrinsicsModule::VColorFn, void*);
using EstimateFn = void (*)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);

// Process-wide, so one callback serves every collection. While it is null, a file outside the
// program folder loads only with a matching white marker.
VIntrinsicsModules::VLoadIntrinsicsProc gLoadProc = nullptr;
void* gLoadArgument = nullptr;

// Appended to a table name to form the operator name, so "Sin" is found as "Sin()". Register and
// Deregister must build the name alike, or operators would stay behind after the library is gone.
const VString kCall(u"()");

// Takes ownership of the item. A result of 0 or more from Add means that the sink keeps it; with a
// refusal or without a sink it is deleted here.
void Log(VLogSink* sink, VLogItem* made) {
  std::unique_ptr<VLogItem> item(made);
  if (sink && sink->Add(item.get(), -1) >= 0) item.release();
}

// Table fields may be null, which is read as an empty string.
VString Text(const char16_t* text) { return text ? VString(text, 0) : VString(); }

// Closes the descriptor on every way out.
class VDescriptor {
public:
  // Accepts the negative result of a failed open, which the destructor then leaves alone.
  explicit VDescriptor(int fd) : fd_(fd) {}
  ~VDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same number twice, and by then the number could belong to another file.
  VDescriptor(const VDescriptor&) = delete;
  VDescriptor& operator=(const VDescriptor&) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

// Writes two upper-case digits per byte, the high half first: 0xA7 becomes "A7". Marker names and
// contents are compared in this form, so another case or order would invalidate the stored
// decisions.
VString HexDigest(const unsigned char* digest, unsigned length) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (unsigned i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0xF];
  }
  return VString(text.data(), text.data() + text.size());
}

// The MD5 and SHA-256 digests of what the descriptor holds, read from its start.
bool HashDescriptor(int fd, VString* md5, VString* sha256) {
  using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  // Both digests are fed from the same blocks, so they describe the same single pass over the
  // file.
  Context first(EVP_MD_CTX_new(), &EVP_MD_CTX_free), second(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = first && second && EVP_DigestInit_ex(first.get(), EVP_md5(), nullptr) == 1 &&
            EVP_DigestInit_ex(second.get(), EVP_sha256(), nullptr) == 1;
  std::vector<unsigned char> block(65536);
  off_t at = 0;
  while (ok) {
    // Reading by explicit offset leaves the descriptor's own position alone, and a short read
    // merely moves the offset by less than a block.
    ssize_t read = pread(fd, block.data(), block.size(), at);
    if (read < 0) return false;
    if (read == 0) break;
    at += read;
    ok = EVP_DigestUpdate(first.get(), block.data(), static_cast<size_t>(read)) == 1 &&
         EVP_DigestUpdate(second.get(), block.data(), static_cast<size_t>(read)) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  // Fails unless the digest has the 16 bytes of an MD5. The first result may be set already when
  // the second digest fails, so a caller must use neither after false.
  if (!ok || EVP_DigestFinal_ex(first.get(), digest, &length) != 1 || length != 16) return false;
  *md5 = HexDigest(digest, length);
  if (EVP_DigestFinal_ex(second.get(), digest, &length) != 1 || length != 32) return false;
  *sha256 = HexDigest(digest, length);
  return true;
}

// Reads at most 128 bytes. A SHA-256 takes 64 hex digits, which leaves room for a line end that
// Trim takes off.
VString ReadMarker(const VFile& marker) {
  VFileStream stream(marker, VStream::amRead);
  char text[128] = {};
  int read = stream.ReadData(text, static_cast<int>(sizeof text));
  return VString::FromUtf8(std::string_view(text, read > 0 ? static_cast<size_t>(read) : 0)).Trim();
}

// A lookup that throws counts as an absent file, so IsTrusted goes on to its next question instead
// of giving up.
bool Exists(const VFile& file) {
  try {
    return file.Exists();
  } catch (const VException&) {
    return false;
  }
}

// The file a loaded library was mapped from, as the kernel names it; empty
// when unknown.
std::string LoadedFile(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return std::string();
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0;
    int name = 0;
    // The starred fields are not counted, so a parsed line yields 1, the start address. The %n
    // stores where the path begins; it stays 0 when parsing stopped earlier.
    if (std::sscanf(line.c_str(), "%lx-%*x %*s %*x %*x:%*x %*u %n", &start, &name) < 1 || name == 0) continue;
    // The library's own line is the mapping that starts at its load address. The whole rest of the
    // line is taken, since a path may contain spaces.
    if (start == static_cast<unsigned long>(map->l_addr)) return line.substr(static_cast<size_t>(name));
  }
  return std::string();
}

// The link text comes back without a terminating null, so its length is taken from the result.
std::string FileOf(int fd) {
  char target[4096];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// The loader knows libraries by name first: a /proc/self/fd entry that still
// names a library from an earlier descriptor would hand that one back, so
// such numbers are skipped by taking another copy of the descriptor. It also
// knows them by file: a module that another prototyper has loaded already
// comes back whatever the name, and is then shared, as the host shares a
// library loaded twice.
std::string DescriptorPath(int fd, std::vector<std::unique_ptr<VDescriptor>>& copies) {
  const std::string own = FileOf(fd);
  for (int tries = 0; tries < 64; ++tries) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOLOAD loads nothing: null means that the name is free to use. A handle that does come
    // back holds a reference, hence the dlclose below.
    void* stale = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!stale) return path;
    const bool same = !own.empty() && LoadedFile(stale) == own;
    dlclose(stale);
    if (same) return path;
    // Earlier copies stay open, so each try gets another number: if 5 is stale the copy may be 6,
    // then 7. Closing a copy at once would bring the same number back.
    fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    copies.push_back(std::make_unique<VDescriptor>(fd));
  }
  return std::string();
}

}  // namespace

// --- VIntrinsicsModule ---------------------------------------------------------

VIntrinsicsModule::VIntrinsicsModule(const VFile& file, void* data, VOperators* operators, VLogSink* sink,
                                     const std::string& hostPath)
    : VModule(file, ModuleType, ModuleVersion, data, hostPath), operators_(operators) {
  // Optional exports: the pointers stay null when the module lacks them, and Prolog and Epilog
  // then do nothing.
  prolog_ = reinterpret_cast<ContextFn>(FindEntryPoint(u"KvIntrinsicsProlog"));
  epilog_ = reinterpret_cast<ContextFn>(FindEntryPoint(u"KvIntrinsicsEpilog"));
  // May throw, and the destructor of a half-built object does not run. Register therefore undoes
  // its own work, and the module's name is recorded only afterwards.
  Register(operators_);
  link_map* map = nullptr;
  if (dlinfo(GetInstance(), RTLD_DI_LINKMAP, &map) == 0 && map) {
    base_ = reinterpret_cast<const void*>(map->l_addr);
    VIntrinsic::NameModule(base_, GetFile().GetShortPath());
  }
  InstallLogCall(sink);
}

// The table lies in the library's memory, so deregistering has to happen here, before the base
// class is destroyed. An exception must not leave a destructor.
VIntrinsicsModule::~VIntrinsicsModule() {
  if (base_) VIntrinsic::ForgetModule(base_);
  try {
    Deregister(operators_);
  } catch (const VException&) {
  }
}

VString VIntrinsicsModule::GetName() const { return SplitFilters(VModule::GetName(), nullptr); }

// The export is required: the result of GetEntryPoint is called without a test, whereas optional
// exports go through FindEntryPoint and are tested.
const XIntrinsicEntry* VIntrinsicsModule::GetIntrinsics() const {
  return reinterpret_cast<GetTableFn>(GetEntryPoint(u"GetIntrinsicsTable"))();
}

void VIntrinsicsModule::Register(VOperators* operators) {
  const XIntrinsicEntry* table = GetIntrinsics();
  if (!table || !operators) return;
  // A module refused half way takes back what it added before: its
  // functions must not outlive the library.
  std::vector<VOperator*> added;
  try {
    for (const XIntrinsicEntry* entry = table; entry->name; ++entry) {
      const VString name = Text(entry->name);
      // Looks in the whole operator table, so it also catches a name listed twice in this module:
      // the first entry is already added when the second one is checked.
      if (operators->Find(name + kCall))
        throw VInvalidModule(MsgAlreadyRegistered.Format(name, GetFile().GetShortPath()));
      auto intrinsic = std::make_unique<VIntrinsic>(name + kCall, Text(entry->argumentTypes),
                                                    Text(entry->argumentNames), Text(entry->type),
                                                    entry->function, GetContext());
      operators->Add(intrinsic.get());
      added.push_back(intrinsic.release());
    }
  } catch (...) {
    for (VOperator* op : added) delete op;
    throw;
  }
}

void VIntrinsicsModule::Deregister(VOperators* operators) {
  const XIntrinsicEntry* table = GetIntrinsics();
  if (!table || !operators) return;
  for (const XIntrinsicEntry* entry = table; entry->name; ++entry) {
    // An operator of another kind under this name gives null and is left in place.
    auto* intrinsic = dynamic_cast<VIntrinsic*>(operators->Find(Text(entry->name) + kCall));
    // The entry point identifies the owner, so an intrinsic of the same name with another function
    // is not deleted.
    if (intrinsic && intrinsic->GetEntryPoint() == entry->function) delete intrinsic;
  }
}

// The module receives the raw sink pointer, so the sink must outlive the module's logging. An
// exception from the export does not stop the module from loading.
void VIntrinsicsModule::InstallLogCall(VLogSink* sink) {
  if (auto install = reinterpret_cast<InstallLogFn>(FindEntryPoint(u"InstallLogCall"))) {
    try {
      install(&LogProc, sink);
    } catch (...) {
    }
  }
}

void VIntrinsicsModule::LogProc(VLogSink* sink, const char16_t* text) {
  if (!sink || !text) return;
  VString message(text, 0);
  // Only line feeds at the end are dropped: "a\n\n" is logged as "a", one inside the text stays,
  // and a text of nothing but line feeds is not logged.
  int length = message.Length();
  while (length > 0 && message[length - 1] == u'\n') --length;
  if (length == 0) return;
  Log(sink, new VLogRuntime(message.Left(length)));
}

void VIntrinsicsModule::Prolog() {
  if (prolog_) {
    try {
      prolog_(GetContext());
    } catch (...) {
    }
  }
}

void VIntrinsicsModule::Epilog() {
  if (epilog_) {
    try {
      epilog_(GetContext());
    } catch (...) {
    }
  }
}

// Exceptions pass through to the caller here, both for a missing export and from the conversion
// itself; the optional calls around it swallow theirs.
void VIntrinsicsModule::ConvertToDisplay(_XDibStruct* surface, uint32_t bitmap, int x1, int y1, int x2, int y2) {
  auto convert = reinterpret_cast<ConvertFn>(GetEntryPoint(u"KvConvertToDisplay"));
  convert(surface, bitmap, x1, y1, x2, y2, GetContext());
}

// Gives 0 for a missing export, for one that throws and for a module that says no; a caller cannot
// tell these apart.
int VIntrinsicsModule::DoesSupportColorStatistic() {
  if (auto support = reinterpret_cast<SupportFn>(FindEntryPoint(u"KvSupportOfColorStatistic"))) {
    try {
      return support();
    } catch (...) {
    }
  }
  return 0;
}

// Returns 1 only when the module claims support, has the export and the call came back without an
// exception. The statistic goes in as an untyped pointer, which the callback has to cast back.
int VIntrinsicsModule::InstallColorStatistic(VColorFn callback, VColorStatistic* statistic) {
  if (!DoesSupportColorStatistic()) return 0;
  auto install = reinterpret_cast<InstallColorFn>(FindEntryPoint(u"KvInstallColorStatisticCallback"));
  if (!install) return 0;
  try {
    install(callback, statistic);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Without the export the seven outputs are left untouched, so the caller must set them beforehand.
void VIntrinsicsModule::EstimateMemoryUsage(int flag, int* p1, int* p2, int* p3, int* p4, int* p5, int* p6,
                                            int* p7) {
  if (auto estimate = reinterpret_cast<EstimateFn>(FindEntryPoint(u"KvEstimateMemoryUsage"))) {
    try {
      estimate(flag, p1, p2, p3, p4, p5, p6, p7);
    } catch (...) {
    }
  }
}

// --- VIntrinsicsModules --------------------------------------------------------

VIntrinsicsModules::VIntrinsicsModules(const VString& package, const VStringVector& folders, VOperators* operators,
                                       const VStringVector& filters, void* data, VLogSink* sink)
    : operators_(operators), sink_(sink) {
  // Each folder has its own try, so one that cannot be read does not keep the next ones from being
  // searched.
  for (int i = 0; i < folders.GetSize(); ++i) {
    try {
      LoadModules(VFile(folders.Get(i)), filters, data);
    } catch (const VException& e) {
      Log(sink_, new VLogFatalError(e));
    }
  }
  // The walk shares one try: an exception that escapes LoadModules ends the rest of the walk,
  // while modules already loaded remain.
  try {
    // The walk ends in the program folder itself, above Platforms.
    const VStringVector walk = VModule::GetPackageFolders(package, VModule::GetExePath());
    for (int i = 0; i < walk.GetSize(); ++i) LoadModules(VFile(walk.Get(i)), filters, data);
  } catch (const VException& e) {
    Log(sink_, new VLogFatalError(e));
  }
}

VIntrinsicsModules::~VIntrinsicsModules() = default;

// The downcast relies on LoadModule adding nothing but VIntrinsicsModule objects; At depends on
// the same rule.
VIntrinsicsModule* VIntrinsicsModules::Find(const VString& name) const {
  return static_cast<VIntrinsicsModule*>(VModules::Find(name));
}

VIntrinsicsModule* VIntrinsicsModules::FindGraphicsEngine() const { return Find(VIntrinsicsModule::GraphicsEngine); }

void VIntrinsicsModules::Prolog() {
  for (int i = 0; i < GetCount(); ++i) At(i)->Prolog();
}

// Runs in the same index order as Prolog, not in reverse.
void VIntrinsicsModules::Epilog() {
  for (int i = 0; i < GetCount(); ++i) At(i)->Epilog();
}

// Has to be called before a collection is constructed, because the constructor does the loading.
// The argument is handed back to the callback as it is and must stay valid as long.
void VIntrinsicsModules::InstallLoadIntrinsicsProc(VLoadIntrinsicsProc proc, void* argument) {
  gLoadProc = proc;
  gLoadArgument = argument;
}

void VIntrinsicsModules::LoadModules(const VFile& folder, const VStringVector& filters, void* data) {
  // A folder that does not exist is normal and is passed over without a message.
  if (!folder.Exists() || !folder.IsDirectory()) return;
  VFiles files;
  files.AddDirectory(folder, VFile(VString(u"*"), VIntrinsicsModule::ModuleExt));
  for (int i = 0; i < files.GetCount(); ++i) {
    const VFile file = files.At(i);
    if (file.IsDirectory() || file.GetExtension() != VIntrinsicsModule::ModuleExt) continue;
    VStringVector words;
    const VString name = VModule::SplitFilters(file.GetFileName(), &words);
    // The first module of a name wins. One that failed or was refused was not added, so a farther
    // file of the same name still gets its chance.
    if (Find(name) || !VModule::IsWanted(words, filters)) continue;
    try {
      LoadModule(file, data);
    } catch (const VException& e) {
      Log(sink_, new VLogFatalError(e));
    }
  }
}

void VIntrinsicsModules::LoadModule(const VFile& file, void* data) {
  // One descriptor is checked and loaded, so the file cannot be swapped
  // between the two. A pipe or a device does not hold up the open and is
  // no module.
  VDescriptor descriptor(open(file.ToHost().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat status{};
  if (descriptor.Get() < 0 || fstat(descriptor.Get(), &status) != 0 || !S_ISREG(status.st_mode))
    throw VModule::VInvalidModule(VModule::VInvalidModule::Msg1.Format(file.GetShortPath()));
  if (!file.IsRelativeTo(VModule::GetExePath())) {
    if (!IsTrusted(file, descriptor.Get())) {
      Log(sink_, new VLogWarning(MsgSuppressed.Format(file.GetPath())));
      return;
    }
    Log(sink_, new VLogInformation(MsgLoading.Format(file.GetPath())));
  }
  // Must live until the module is constructed: the path given to the loader may name one of these
  // copies, and closing it would make that path invalid.
  std::vector<std::unique_ptr<VDescriptor>> copies;
  int fd = descriptor.Get();
  std::string host = DescriptorPath(fd, copies);
  if (host.empty()) throw VModule::VInvalidModule(VModule::VInvalidModule::Msg2.Format(file.GetShortPath()));
  auto module = std::make_unique<VIntrinsicsModule>(file, data, operators_, sink_, host);
  // Ownership passes on only after Add has returned; if it throws, the module is deleted and its
  // operators are deregistered.
  Add(module.get());
  module.release();
}

// Asks in a fixed order: the black marker, the white marker, then the callback. Returns 1 to load
// and 0 to refuse, and throws when the content cannot be hashed.
int VIntrinsicsModules::IsTrusted(const VFile& file, int descriptor) {
  VString md5, sha256;
  struct stat status{};
  if (fstat(descriptor, &status) != 0 || !HashDescriptor(descriptor, &md5, &sha256))
    throw VModule::VInvalidModule(VModule::VInvalidModule::Msg2.Format(file.GetShortPath()));
  const VFile folder(VModule::GetUserPath(), MarkerDir, VString());
  // The name is derived from content, not from the path, so a moved file keeps its decision and a
  // changed one is asked about again.
  const VString stem = md5 + u"-" + VString::Hex(static_cast<unsigned long long>(status.st_size), 8);
  const VFile white(folder, stem, u"white"), black(folder, stem, u"black");
  try {
    // Without the folder no marker is found, and the question simply goes to the callback.
    if (!folder.Exists()) folder.CreateDirectory();
  } catch (const VException&) {
  }
  if (Exists(black)) return 0;
  // A white marker counts only when it names this very content.
  try {
    if (Exists(white) && ReadMarker(white) == sha256) return 1;
  } catch (const VException&) {
  }
  if (!gLoadProc) return 0;
  const int answer = gLoadProc(file, gLoadArgument);
  try {
    // An answer of 2 writes the white marker and loads, 1 loads without a marker, 0 and -1 refuse
    // for now, and -2 refuses and leaves a black marker. A marker that cannot be written is
    // logged, and the answer still counts.
    if (answer >= 2) {
      VFileStream stream(white, VStream::amWrite);
      const std::string text = sha256.ToUtf8();
      stream.WriteData(text.data(), static_cast<int>(text.size()));
      stream.Close();
    } else if (answer <= -2 && !Exists(black)) {
      // Stays empty, since only its existence is tested.
      black.CreateNewFile();
    }
  } catch (const VException& e) {
    Log(sink_, new VLogError(e));
  }
  return answer >= 1 ? 1 : 0;
}
