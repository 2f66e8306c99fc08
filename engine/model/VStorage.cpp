#include "model/VStorage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "foundation/VAllocator.h"
#include "foundation/VFileStream.h"
#include "foundation/VGeometry.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VReader.h"
#include "operators/VConvert.h"

constinit const VString VStorage::ProjectExt{u"kvp"};
constinit const VString VStorage::UnitExt{u"kvu"};
constinit const VString VStorage::IncExt{u"kvui"};
const VFile VStorage::IncFile{u".dir"};

constinit const VString VStorage::MsgLoading{u"Loading project '%0' ..."};
constinit const VString VStorage::MsgProjectLoadFailed{u"The loading of the project file '%0' is failed."};
constinit const VString VStorage::MsgDone{u"Done."};
constinit const VString VStorage::MsgSteelUpdated{
    u"The project content has been updated to the current version. All references to the original 'Steel' "
    u"resources refer now to the new unit 'Steel'."};
constinit const VString VStorage::MsgOldResourcesUpdated{
    u"The project content has been updated to the current version. The project contained references to font and "
    u"bitmap resources, which now are found in the unit 'OldResources'. All affected references have be adapted."};
constinit const VString VStorage::MsgLoadNoUnit{
    u"Can not load the unit '%0' because the unit does not exist in the project. Probably the unit has been removed "
    u"from the project by the user."};
constinit const VString VStorage::MsgUnitLoadFailed{u"The loading of the unit '%0' is failed."};
constinit const VString VStorage::MsgIncludeNotPlain{
    u"The split unit '%0' lists the member file '%1', which is no plain file name. Only files inside the folder of "
    u"the unit can be its members."};
constinit const VString VStorage::MsgAddingUpdated{
    u"Adding the unit '%0' to the project due to dependencies from recently updated project content."};
constinit const VString VStorage::MsgAddingAdded{
    u"Adding the unit '%0' to the project due to dependencies from recently added project members ..."};
constinit const VString VStorage::MsgAddNameTaken{
    u"Could not add the unit '%0' to the project. The project contains already a member with such name. This error "
    u"may affect the recently added project members which are requiring the unit '%0' explicitly. You will "
    u"eventually need to correct the problem manually."};
constinit const VString VStorage::MsgAddNoFile{
    u"Failed to add the unit '%0' to the project. No corresponding unit file '%0.kvu' could be found. This unit was "
    u"required due to dependencies from the recently added project members. You will eventually need to add the "
    u"unit to the project manually."};

namespace {

// A name from a split unit's index must not lead out of the unit's folder.
bool IsPlainName(const VString& name) {
  std::u16string_view units = name.View();
  return !units.empty() && units.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

bool IsFolder(const VFile& file) {
  try {
    return file.Exists() && file.IsDirectory();
  } catch (const VException&) {
    return false;
  }
}

// Moves the members (the entity children) of from to the end of to.
void MoveMembers(VTag* from, VTag* to) {
  for (VEntity* member = VEntity::FindNext(from, 0, nullptr); member;) {
    VEntity* next = VEntity::FindNext(from, 0, member);
    from->Remove(member);
    to->Add(member, nullptr);
    member = next;
  }
}

// The texts shared by every reader of one load: the outermost load makes the
// table, nested ones use it.
class VShareScope {
public:
  explicit VShareScope(VTextShare*& texts) : texts_(texts), outer_(texts) {
    if (!texts_) texts_ = &own_;
  }
  ~VShareScope() { texts_ = outer_; }
  VShareScope(const VShareScope&) = delete;
  VShareScope& operator=(const VShareScope&) = delete;

private:
  VTextShare*& texts_;
  VTextShare* const outer_;
  VTextShare own_;
};

}  // namespace

VStorage::VStorage(VLogSink* sink) : root_(new VRoot()), sink_(sink) { Start(3000, 3000); }

VStorage::~VStorage() = default;

VTag* VStorage::FindTag(const VPath& path) const { return FindTag(path, root_.get()); }

VTag* VStorage::FindTag(const VPath& path, VTag* start) const {
  VTag* tag = path.IsAbsolute() ? root_.get() : start;
  for (int i = 0; tag; ++i) {
    VString name = path.Scope(i);
    if (name.Length() == 0) break;
    tag = name == VPath::Point ? tag->GetOwner() : tag->Find(name);
  }
  return tag;
}

VFile VStorage::GetUnitFile(const VPath& path) const {
  VUnitEntity* unit = FindUnit(path);
  return unit ? GetUnitFile(unit) : VFile();
}

VFile VStorage::GetUnitFile(const VUnitEntity* unit) const { return GetUnitPath(unit).MatchCase(); }

namespace {

// The folder of the unit a thread looked up last, resolved: a project keeps
// most of its units in one folder. The outcome depends on the two texts
// alone, as the folder is absolute or the base is.
struct VUnitFolder {
  VString folder;
  VString base;
  // Ends with the separator.
  VString resolved;
};
thread_local VUnitFolder tUnitFolder;

bool HasZero(const VString& text) { return text.View().find(u'\0') != std::u16string_view::npos; }

}  // namespace

VFile VStorage::GetUnitPath(const VUnitEntity* unit) const {
  VString folder = VAttribute::Attribute(unit, AttrUnitDirectory, VString()).SimpleTrim();
  const bool program = folder[0] == u'$';
  if (program) folder = folder.Middle(1, folder.Length() - 1);
  const VFile base = program ? GetProgramPath() : VFile(projectFile_.GetDirectory());
  const VString& name = unit->GetName();
  // A plain name is one step of the path: the resolved folder and the name
  // give what the whole path resolves to.
  const bool absolute = VFile(folder).IsFullPath() || base.IsFullPath();
  if (!IsPlainName(name) || !absolute || HasZero(folder) || HasZero(base)) {
    return VFile(folder, name, UnitExt).AbsoluteTo(base);
  }
  VUnitFolder& memo = tUnitFolder;
  if (memo.resolved.Length() == 0 || !(memo.folder == folder) || !(memo.base == base.GetPath())) {
    static constexpr std::u16string_view kProbe = u"x";
    const VString probe = VFile(folder, VString(kProbe.data()), UnitExt).AbsoluteTo(base);
    const VString tail = VString(u"/") + VString(kProbe.data()) + VString(u".") + UnitExt;
    if (!probe.EndsWith(tail)) return VFile(folder, name, UnitExt).AbsoluteTo(base);
    memo = {folder, base.GetPath(), probe.Left(probe.Length() - tail.Length() + 1)};
  }
  const std::u16string_view parts[] = {memo.resolved.View(), name.View(), u".", UnitExt.View()};
  int length = 0;
  for (std::u16string_view part : parts) length += static_cast<int>(part.size());
  return VFile(VString::Filled(length, [&](char16_t* out) {
    for (std::u16string_view part : parts) out = std::copy(part.begin(), part.end(), out);
    return length;
  }));
}

// One unit of a load. The entry and the messages belong to the thread that
// loads; the rest is written by the thread that reads.
struct VStorage::VUnitJob {
  VPath path;
  VUnitEntity* entry = nullptr;
  // The read gathers its messages here when it runs apart; null without a sink.
  std::unique_ptr<VLogSink> log;
  bool split = false;
  VDate changed{0u};
  VFile file;
  std::unique_ptr<VUnitEntity> loaded;
  // Set for the load of a whole project: the read also applies the
  // resource rewrites to the members and counts them.
  bool rewrite = false;
  // Read on a thread of ReadUnits in a serial scope: the entities of the
  // members are kept for their serials and a failure waits in error for the
  // unit's turn.
  bool apart = false;
  std::exception_ptr error;
  int steel = 0;
  int old = 0;
  std::vector<VEntity*> entities;
  uint64_t serials = 0;
  // The members' tags whose texts hold "::", found while the read's tree is
  // still in the cache.
  std::vector<const VTag*> scoped;
};

namespace {

// Units read apart pay for threads only when there are enough of them.
constexpr int kUnitsPerThread = 4;

// A number the caller chose is taken as it is; else small projects are read
// on the calling thread alone.
int ReadThreads(size_t units, int chosen) {
  const int most = static_cast<int>(std::min<size_t>(units, 256));
  if (chosen > 0) return std::clamp(chosen, 1, std::max(1, most));
  const auto cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(most / kUnitsPerThread, 1, cores);
}

}  // namespace

// The helper threads of a load. They are started while the project file is
// parsed, the first of them starting the others, so that the calling thread
// pays for one thread start and the helpers are there when the reads begin.
// Each waits for the work, runs it with a block cache and a text table of
// its own, leaves, and lets go of them after. Shared with them, as a helper
// still holds it when the load may already have returned.
struct VStorage::VReadCrew {
  std::mutex lock;
  std::condition_variable changed;
  const std::function<void(VTextShare*)>* work = nullptr;
  bool closed = false;
  // Helpers started ahead, set before the first starts; those that have not left.
  int ahead = 0;
  int running = 0;

  // Starts a helper, which starts the given number more; false when no thread is to be had.
  static bool Start(const std::shared_ptr<VReadCrew>& crew, int more) {
    {
      std::lock_guard<std::mutex> guard(crew->lock);
      ++crew->running;
    }
    try {
      std::thread(Run, crew, more).detach();
      return true;
    } catch (const std::system_error&) {
      crew->Leave();
      return false;
    }
  }
  static void Run(const std::shared_ptr<VReadCrew>& crew, int more) {
    for (; more > 0; --more)
      if (!Start(crew, 0)) break;
    const std::function<void(VTextShare*)>* run = nullptr;
    {
      std::unique_lock<std::mutex> guard(crew->lock);
      crew->changed.wait(guard, [&] { return crew->work || crew->closed; });
      run = crew->work;
    }
    // The thread's cached blocks and texts are let go of after it has left.
    std::unique_ptr<VAllocator::VThreadCache> blocks;
    std::unique_ptr<VTextShare> texts;
    if (run) {
      blocks = std::make_unique<VAllocator::VThreadCache>();
      texts = std::make_unique<VTextShare>();
      (*run)(texts.get());
    }
    // Nothing of the load is touched from here on.
    crew->Leave();
  }
  void Leave() {
    std::lock_guard<std::mutex> guard(lock);
    if (--running == 0) changed.notify_all();
  }
  // Gives the helpers their work, which must live until every helper has left.
  void Post(const std::function<void(VTextShare*)>* run) {
    {
      std::lock_guard<std::mutex> guard(lock);
      work = run;
    }
    changed.notify_all();
  }
  // Helpers that have no work yet leave without.
  void Close() {
    {
      std::lock_guard<std::mutex> guard(lock);
      closed = true;
    }
    changed.notify_all();
  }
  void WaitAllLeft() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return running == 0; });
  }
};

namespace {

// The units a project file lists, told from the lines its unit entries
// begin with; for the number of helpers started before the file is parsed.
size_t CountUnitLines(const VMemoryStream& text) {
  const auto* units = static_cast<const char16_t*>(text.GetMemory());
  const std::u16string_view all(units, static_cast<size_t>(text.GetSize()) / 2);
  static constexpr std::u16string_view kUnit = u"unit ";
  size_t count = 0;
  for (size_t line = 0; line < all.size();) {
    size_t at = all.find_first_not_of(u" \t", line);
    if (at == std::u16string_view::npos) break;
    if (all.compare(at, kUnit.size(), kUnit) == 0) ++count;
    line = all.find(u'\n', at);
    if (line == std::u16string_view::npos) break;
    ++line;
  }
  return count;
}

}  // namespace

int VStorage::Load(const VFile& file) {
  Information(MsgLoading.Format(file.GetShortPath()), nullptr);
  observed_.reset();
  VMemoryStream text(4096);
  if (!ReadText(file, text, VString(), sink_)) {
    FatalError(MsgProjectLoadFailed.Format(file), nullptr);
    return 0;
  }
  std::shared_ptr<VReadCrew> crew;
  if (const int helpers = ReadThreads(CountUnitLines(text), loadThreads_) - 1; helpers > 0) {
    crew = std::make_shared<VReadCrew>();
    // Read by this thread alone; a helper that cannot start others leaves the rest to the reads.
    crew->ahead = VReadCrew::Start(crew, helpers - 1) ? helpers : 0;
  }
  // Helpers that were started for more units than the file holds leave.
  struct VCloseOnExit {
    VReadCrew* crew;
    ~VCloseOnExit() {
      if (crew) crew->Close();
    }
  } closeOnExit{crew.get()};
  VShareScope shared(texts_);
  VReader reader(&text, sink_, file);
  reader.ShareTexts(texts_);
  int version = reader.ReadVersion();
  if (!version) return 0;
  std::unique_ptr<VRoot> root(reader.ReadRoot());
  if (!root) return 0;
  root->SetOldVersion(version < 0);
  root_ = std::move(root);
  projectFile_ = file.GetFullPath();

  std::vector<VUnitJob> jobs;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    VUnitJob& job = jobs.emplace_back();
    job.path = unit->GetPath();
    job.rewrite = true;
  }
  const int threads = ReadThreads(jobs.size(), loadThreads_);
  // Read apart, a unit's messages wait for those of the units before it.
  if (threads > 1 && sink_)
    for (VUnitJob& job : jobs) job.log = std::make_unique<VLogSink>(VLogSink::VGathering());
  int all = 1;
  std::vector<const VTag*> walked;
  int steel = 0;
  int oldResources = 0;
  // The pools' locks are taken once per batch of blocks, not for every node.
  const auto blocks = std::make_unique<VAllocator::VThreadCache>();
  auto finish = [&](VUnitJob& job) {
    const bool loaded = job.loaded != nullptr;
    all &= FinishUnit(job);
    if (!loaded) return;
    walked.push_back(job.entry);
    steel += job.steel;
    oldResources += job.old;
  };
  if (threads > 1) {
    for (VUnitJob& job : jobs) BeginUnit(job, job.log.get());
    ReadUnits(jobs, threads, finish, crew);
  } else {
    if (crew) crew->Close();
    for (VUnitJob& job : jobs) {
      if (BeginUnit(job, sink_)) ReadUnit(job, sink_, texts_);
      finish(job);
    }
  }
  if (all) Success(MsgDone, nullptr);

  int steelRest = 0;
  int oldRest = 0;
  RefactorResources(root_.get(), steelRest, oldRest, walked);
  steel += steelRest;
  oldResources += oldRest;
  if (steel) {
    Information(MsgSteelUpdated, nullptr);
    bool had = dynamic_cast<VUnitEntity*>(FindTag(u"Steel")) != nullptr;
    // A unit loaded just now was not part of the walk: its references move too.
    if (VUnitEntity* added = AddUnitIfNeeded(u"Steel", 1); added && !had) oldResources += RefactorOldRes(added);
  }
  if (oldResources) {
    Information(MsgOldResourcesUpdated, nullptr);
    AddUnitIfNeeded(u"OldResources", 1);
  }
  VAllocator::ReleaseUntouchedPages();
  return 1;
}

int VStorage::LoadUnit(const VPath& path) {
  VShareScope shared(texts_);
  VUnitJob job;
  job.path = path;
  if (BeginUnit(job, sink_)) ReadUnit(job, sink_, texts_);
  const int loaded = FinishUnit(job);
  if (loaded) DropChangedOutside(path);
  return loaded;
}

int VStorage::BeginUnit(VUnitJob& job, VLogSink* sink) {
  job.entry = FindUnit(job.path);
  observed_.reset();
  if (!job.entry) FatalError(sink, MsgLoadNoUnit.Format(job.path), nullptr);
  return job.entry != nullptr;
}

namespace {

// Set while ReadUnit reads a unit for the rewrites: each unit file read then
// tells whether its text may hold a reference.
thread_local bool* tMayRewrite = nullptr;

struct VRewriteWatch {
  explicit VRewriteWatch(bool* may) : outer(tMayRewrite) { tMayRewrite = may; }
  ~VRewriteWatch() { tMayRewrite = outer; }
  VRewriteWatch(const VRewriteWatch&) = delete;
  VRewriteWatch& operator=(const VRewriteWatch&) = delete;
  bool* const outer;
};

// The entities the scope numbered that live in the trees of the unit's
// members (its entity children), the members too: the unit itself and what
// is left beside the members are deleted with the unit.
std::vector<VEntity*> MemberEntities(const VEntity::VSerialScope& scope, const VTag* unit) {
  std::vector<VEntity*> entities;
  entities.reserve(scope.GetMade().size());
  const VNode* lastTop = nullptr;
  bool lastIsMember = false;
  for (VEntity* entity : scope.GetMade()) {
    if (!entity) continue;
    const VNode* top = entity;
    const VNode* owner = top->GetOwner();
    while (owner && owner != unit) {
      top = owner;
      owner = owner->GetOwner();
    }
    if (!owner) continue;
    if (top != lastTop) {
      lastTop = top;
      lastIsMember = dynamic_cast<const VEntity*>(static_cast<const VTag*>(top)) != nullptr;
    }
    if (lastIsMember) entities.push_back(entity);
  }
  return entities;
}

}  // namespace

void VStorage::ReadUnit(VUnitJob& job, VLogSink* sink, VTextShare* texts) const {
  VFile file = GetUnitPath(job.entry);
  struct stat st;
  std::string host = file.ToHost();
  // As VFile looks: a link whose target is gone still exists.
  auto look = [&] { return !host.empty() && (stat(host.c_str(), &st) == 0 || lstat(host.c_str(), &st) == 0); };
  // A path that exists as written is what MatchCase gives back.
  bool found = look();
  if (!found && !host.empty()) {
    file = file.MatchCase();
    host = file.ToHost();
    found = look();
  }
  job.file = file;
  // One look at a unit file tells both; a folder's date is its newest entry's.
  try {
    if (found) {
      job.split = S_ISDIR(st.st_mode);
      if (job.split)
        job.changed = GetFolderChangeDate(file);
      else if (!VDate::FromTime(st.st_mtime, job.changed))
        VDate::FromTime(st.st_ctime, job.changed);
    }
  } catch (const VException&) {
    job.split = false;
    job.changed = VDate(0u);
  }
  bool mayRewrite = false;
  {
    const VRewriteWatch watch(job.rewrite ? &mayRewrite : nullptr);
    job.loaded.reset(job.split ? LoadUnit2(job.path, file, sink, texts) : LoadUnit1(job.path, file, sink, texts));
  }
  if (!job.loaded) return;
  // The members are the entity children: only they are moved into the entry.
  UpdateIDR(job.loaded.get());
  if (mayRewrite) RefactorMembers(job.loaded.get(), job.steel, job.old);
  for (VEntity* member = VEntity::FindNext(job.loaded.get(), 0, nullptr); member;
       member = VEntity::FindNext(job.loaded.get(), 0, member))
    AddScopedTexts(member, job.scoped);
  if (job.apart) job.entities = MemberEntities(*VEntity::VSerialScope::Current(), job.loaded.get());
}

int VStorage::FinishUnit(VUnitJob& job) {
  if (job.log) job.log->MoveTo(sink_);
  if (job.error) std::rethrow_exception(job.error);
  VUnitEntity* unit = job.entry;
  if (!unit) return 0;
  // Taken before reading, so that a change during the read shows later.
  unit->SetLastChange(job.changed);
  unit->SetDiskPath(job.file.GetPath());
  // The disk decides; the new value is no change of the unit.
  const VString value = job.split ? VString(u"true") : VString(u"false");
  auto* attribute = dynamic_cast<VAttribute*>(unit->Find(AttrSplit));
  if (attribute)
    attribute->SetValue(value);
  else
    unit->Add(new VAttribute(AttrSplit, value), VEntity::FindNext(unit, 0, nullptr));

  if (!job.loaded) {
    FatalError(MsgUnitLoadFailed.Format(job.path), new VPathLocator(job.path));
    // What the entry holds is not the file's content: never to be saved over it.
    unit->SetNotLoaded(1);
    return 0;
  }
  unit->SetOldVersion(job.loaded->GetOldVersion());
  // The new members follow all the other children, as RefactorResources expects.
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member;) {
    VEntity* next = VEntity::FindNext(unit, 0, member);
    delete member;
    member = next;
  }
  // The entry's own children are left, and the members follow them.
  std::vector<const VTag*> scoped;
  for (VTag* child = unit->GetFirst(); child; child = child->GetNext()) AddScopedTexts(child, scoped);
  MoveMembers(job.loaded.get(), unit);
  scoped.insert(scoped.end(), job.scoped.begin(), job.scoped.end());
  job.scoped = {};
  unit->SetScopedTexts(std::move(scoped));
  unit->SetFileModified(0);
  unit->SetChangedOutside(0);
  unit->SetNotLoaded(0);
  // Let go of now, while other units are still read, not all at the end.
  job.loaded.reset();
  job.log.reset();
  return 1;
}

namespace {

// The serials of the entities a unit read apart made, as a read in unit
// order would have given them from first on.
void PlaceSerials(std::vector<VEntity*>& entities, uint64_t first) {
  for (VEntity* entity : entities) entity->PlaceSerial(first);
  entities = {};
}

}  // namespace

// The units are read by whichever thread is free; the calling thread reads
// too and, between its reads and while the last ones are read, puts in
// place in unit order the units read by then.
void VStorage::ReadUnits(std::vector<VUnitJob>& jobs, int threads, const std::function<void(VUnitJob&)>& finish,
                         const std::shared_ptr<VReadCrew>& crew) {
  const size_t count = jobs.size();
  std::atomic<size_t> next{0};
  // Per job, set once it is read.
  std::vector<std::atomic<int>> read(count);
  // The first serial of each job, set under the lock for the jobs before numbered.
  std::vector<uint64_t> firsts(count);
  std::mutex lock;
  std::condition_variable changed;
  size_t unread = count;
  size_t numbered = 0;

  // Reads the next job not taken yet; false when there is none. The serials
  // are taken in unit order, a block per job, as soon as every job before it
  // is read too; the thread that numbers a job places its entities, while the
  // reads go on, and not all threads at the end.
  auto readNext = [&](VTextShare* texts) {
    const size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= count) return false;
    VUnitJob& job = jobs[i];
    if (job.entry) {
      job.apart = true;
      VEntity::VSerialScope serials;
      try {
        ReadUnit(job, job.log.get(), texts);
      } catch (...) {
        job.error = std::current_exception();
        job.loaded.reset();
        job.entities.clear();
      }
      job.serials = serials.GetCount();
    }
    read[i].store(1, std::memory_order_release);
    size_t from = 0;
    size_t to = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      for (from = numbered; numbered < count && read[numbered].load(std::memory_order_acquire); ++numbered)
        firsts[numbered] = VEntity::ReserveSerials(jobs[numbered].serials);
      to = numbered;
    }
    for (size_t j = from; j < to; ++j) PlaceSerials(jobs[j].entities, firsts[j]);
    // Counted once the entities are placed: the load waits for that. The
    // calling thread may be waiting to put the read units in place.
    {
      std::lock_guard<std::mutex> guard(lock);
      --unread;
    }
    changed.notify_all();
    return true;
  };
  // With the thread's own texts.
  auto helper = [&](VTextShare* texts) {
    while (readNext(texts)) {
    }
  };
  // On the way out of a failed finish: reads what is left and waits until
  // every job is read and placed.
  auto readRest = [&] {
    while (readNext(texts_)) {
    }
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return unread == 0; });
  };
  struct VReadRestOnExit {
    const decltype(readRest)& run;
    ~VReadRestOnExit() { run(); }
  };

  // The load waits for the helpers' work, not for their ends: a helper gives
  // its cached blocks back and ends while the load goes on.
  const std::shared_ptr<VReadCrew> helpers = crew ? crew : std::make_shared<VReadCrew>();
  // Lives until the helpers have left.
  const std::function<void(VTextShare*)> work = helper;
  struct VWaitOnExit {
    VReadCrew& crew;
    ~VWaitOnExit() { crew.WaitAllLeft(); }
  } waitOnExit{*helpers};
  // Runs before the wait for the helpers.
  const VReadRestOnExit readRestOnExit{readRest};
  helpers->Post(&work);
  for (int t = 1 + helpers->ahead; t < threads; ++t)
    // No further thread to be had: those there are read the rest.
    if (!VReadCrew::Start(helpers, 0)) break;
  size_t finished = 0;
  auto finishRead = [&] {
    while (finished < count && read[finished].load(std::memory_order_acquire)) finish(jobs[finished++]);
  };
  while (readNext(texts_)) finishRead();
  // While the helpers read their last units, those read before go in place.
  for (;;) {
    finishRead();
    std::unique_lock<std::mutex> guard(lock);
    if (unread == 0) break;
    changed.wait(guard, [&] {
      return unread == 0 || (finished < count && read[finished].load(std::memory_order_acquire));
    });
  }
  while (finished < count) finish(jobs[finished++]);
}

namespace {

// The bytes of the text files a thread reads, kept from file to file.
thread_local std::vector<char> tFileBytes;
constexpr size_t kKeptBytes = 8 << 20;

}  // namespace

int VStorage::ReadText(const VFile& file, VMemoryStream& text, const VString& unit, VLogSink* sink) const {
  std::vector<char>& bytes = tFileBytes;
  // An unusually big file does not keep its block for the thread's life,
  // whether it reads and decodes or not. Assigning an empty vector would
  // keep the block.
  struct VRelease {
    std::vector<char>& bytes;
    ~VRelease() {
      if (bytes.capacity() > kKeptBytes) std::vector<char>().swap(bytes);
    }
  } release{bytes};
  try {
    const int count = VFileStream::ReadBytes(file, bytes, VFileStream::TextLimit);
    VFileStream::DecodeText(file, bytes.data(), count, text);
    return 1;
  } catch (const VException& e) {
    FatalError(sink, e.GetSentence(), unit.Length() ? new VPathLocator(unit) : nullptr);
    return 0;
  }
}

namespace {

// The decoded text of a unit file, kept from file to file on each thread so
// that a load does not allocate and touch a new block for every file. A
// nested read (the index of a split unit holds its text while its members
// are read) takes the next buffer; deeper ones take a buffer of their own.
struct VTextBuffer {
  VMemoryStream stream{16384};
  bool busy = false;
};
thread_local VTextBuffer tUnitTexts[2];

class VTextLease {
public:
  VTextLease() {
    for (VTextBuffer& buffer : tUnitTexts)
      if (!buffer.busy) {
        buffer_ = &buffer;
        break;
      }
    if (!buffer_) {
      own_ = std::make_unique<VMemoryStream>(4096);
      return;
    }
    buffer_->busy = true;
    buffer_->stream.Clear();
  }
  ~VTextLease() {
    if (!buffer_) return;
    // An unusually big file does not keep its block for the thread's life.
    if (buffer_->stream.GetCapacity() > kKept) buffer_->stream.Reset();
    buffer_->busy = false;
  }
  VTextLease(const VTextLease&) = delete;
  VTextLease& operator=(const VTextLease&) = delete;
  VMemoryStream& Get() { return buffer_ ? buffer_->stream : *own_; }

private:
  static constexpr int kKept = 8 << 20;
  VTextBuffer* buffer_ = nullptr;
  std::unique_ptr<VMemoryStream> own_;
};

}  // namespace

int VStorage::ReadMatchedText(VFile& file, VMemoryStream& text, const VString& unit, VLogSink* sink) const {
  // A file that opens as written exists: MatchCase would give it back as it
  // is. Without a sink the first try says nothing.
  if (ReadText(file, text, unit, nullptr)) return 1;
  text.Clear();
  file = file.MatchCase();
  return ReadText(file, text, unit, sink);
}

VUnitEntity* VStorage::LoadUnit1(const VString& name, const VFile& file, VLogSink* sink, VTextShare* texts) const {
  return LoadUnit1(name, VFile(file), false, sink, texts);
}

VUnitEntity* VStorage::LoadUnit1(const VString& name, VFile file, bool match, VLogSink* sink,
                                 VTextShare* texts) const {
  VTextLease lease;
  VMemoryStream& text = lease.Get();
  if (!(match ? ReadMatchedText(file, text, name, sink) : ReadText(file, text, name, sink))) return nullptr;
  if (bool* may = tMayRewrite; may && !*may)
    *may = MayHoldResources({static_cast<const char16_t*>(text.GetMemory()), static_cast<size_t>(text.GetSize()) / 2});
  VReader reader(&text, sink, file);
  reader.ShareTexts(texts);
  int version = reader.ReadVersion();
  if (!version) return nullptr;
  VUnitEntity* unit = reader.ReadUnit();
  if (unit) unit->SetOldVersion(version < 0);
  return unit;
}

VUnitEntity* VStorage::LoadUnit2(const VString& name, const VFile& folder, VLogSink* sink, VTextShare* texts) const {
  VFile index = VFile(folder, IncFile, VString());
  VTextLease lease;
  VMemoryStream& text = lease.Get();
  if (!ReadMatchedText(index, text, name, sink)) return nullptr;
  VStringVector names;
  VReader reader(&text, sink, index);
  int version = reader.ReadVersion();
  if (!version || !reader.ReadIncludes(names)) return nullptr;

  std::unique_ptr<VUnitEntity> unit(new VUnitEntity(VString()));
  unit->SetOldVersion(version < 0);
  for (int i = 0; i < names.GetSize(); ++i) {
    if (!IsPlainName(names.Get(i))) {
      FatalError(sink, MsgIncludeNotPlain.Format(name, names.Get(i)), new VPathLocator(name));
      return nullptr;
    }
    // Each member file is a unit file of its own with one member.
    std::unique_ptr<VUnitEntity> member(LoadUnit1(name, VFile(folder, names.Get(i), IncExt), true, sink, texts));
    if (!member) return nullptr;
    if (member->GetOldVersion()) unit->SetOldVersion(1);
    MoveMembers(member.get(), unit.get());
  }
  return unit.release();
}

VUnitEntity* VStorage::AddUnitIfNeeded(const VString& name, int updated) {
  VTag* tag = FindTag(name);
  if (auto* unit = dynamic_cast<VUnitEntity*>(tag)) return unit;
  Information((updated ? MsgAddingUpdated : MsgAddingAdded).Format(name), new VPathLocator(name));
  if (tag) {
    FatalError(MsgAddNameTaken.Format(name), new VPathLocator(tag->GetPath()));
    return nullptr;
  }

  const VFile program = GetProgramPath();
  const VFile project = projectFile_.GetDirectory();
  const VString wevra = u"Wevra";
  struct VPlace {
    VFile folder;
    VString subfolder;
    VString directory;
  } places[] = {
      {VFile(program, wevra, VString()), name, VString(u"$Wevra\\") + name},
      {VFile(program, wevra, VString()), VString(), u"$Wevra\\"},
      {program, name, VString(u"$") + name},
      {project, name, VString(u".\\") + name},
      {project, VString(), u".\\"},
  };
  // A unit renamed or moved and not saved yet still lives in the file it
  // was read from: that file is no other unit.
  auto taken = [this](const VFile& file) {
    for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
         unit = VUnitEntity::FindNext(root_.get(), unit))
      if ((unit->GetDiskPath().Length() && VFile(unit->GetDiskPath()) == file) || GetUnitFile(unit) == file)
        return true;
    return false;
  };
  const VPlace* found = nullptr;
  VFile file;
  for (const VPlace& place : places) {
    // Without a project file there is no project folder to look in.
    if (place.folder.GetPath().Length() == 0) continue;
    file = VFile(VFile(place.folder, place.subfolder, VString()), name, UnitExt).MatchCase();
    if (file.Exists() && !taken(file)) {
      found = &place;
      break;
    }
  }
  if (!found) {
    FatalError(MsgAddNoFile.Format(name), nullptr);
    return nullptr;
  }

  // Below the bricks of the units there are.
  int left = INT_MAX, bottom = 20, width = 100;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    try {
      VRect brick = ToRect(VAttribute::Attribute(unit, AttrBricksRect, VString()).SimpleTrim());
      left = std::min(left, brick.left);
      bottom = std::max(bottom, brick.bottom);
      width = std::max(width, brick.right - brick.left);
    } catch (const VException&) {
    }
  }
  if (left == INT_MAX) left = 20;

  auto* unit = new VUnitEntity(name);
  unit->Add(new VAttribute(AttrBricksRect, FromRect(left, bottom, left + width, bottom + 40)), nullptr);
  unit->Add(new VAttribute(AttrUnitDirectory, found->directory), nullptr);
  unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
  unit->Add(new VAttribute(AttrSplit, IsFolder(file) ? VString(u"true") : VString(u"false")), nullptr);
  root_->Add(unit, nullptr);
  if (!LoadUnit(name)) {
    delete unit;
    return nullptr;
  }
  // The project file now differs from the disk.
  unit->AddModified();
  return unit;
}

VFile VStorage::GetProgramPath() const { return VModule::GetExePath(); }

VDate VStorage::GetLastChangeDate(const VFile& file) {
  try {
    if (!file.Exists()) return VDate(0u);
    if (!file.IsDirectory()) return file.GetLastChangeDate();
  } catch (const VException&) {
    return VDate(0u);
  }
  return GetFolderChangeDate(file);
}

namespace {

// The newest date of the folder's entries, each looked at by its name in the
// open folder rather than by its whole path; false when a name may mean
// something else as a path (not plain ASCII, or holding a '\\') or the folder
// does not open: then the entries are looked at as paths.
bool NewestEntryDate(const std::string& folder, VDate& newest) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(folder.empty() ? nullptr : opendir(folder.c_str()), closedir);
  if (!dir) return false;
  newest = VDate(0u);
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    for (const char c : name)
      if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return false;
    struct stat st;
    if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) != 0 &&
        fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      newest = VDate(0u);
      return true;
    }
    VDate date(0u);
    if (!VDate::FromTime(st.st_mtime, date)) VDate::FromTime(st.st_ctime, date);
    if (newest.Compare(date) > 0) newest = date;
  }
  return true;
}

}  // namespace

VDate VStorage::GetFolderChangeDate(const VFile& file) {
  VDate newest(0u);
  try {
    if (NewestEntryDate(file.ToHost(), newest)) return newest;
  } catch (const VException&) {
    return VDate(0u);
  }
  try {
    VFiles entries;
    entries.AddDirectory(file, VFile(u"*"));
    for (int i = 0; i < entries.GetCount(); ++i) {
      VDate date = entries.At(i).GetLastChangeDate();
      if (newest.Compare(date) > 0) newest = date;
    }
  } catch (const VException&) {
    return VDate(0u);
  }
  return newest;
}

namespace {

void Report(VLogSink* sink, VLogItem* item) {
  if (sink) {
    sink->Add(item, -1);
  } else {
    delete item;
  }
}

}  // namespace

void VStorage::FatalError(VLogSink* sink, const VString& text, VLocator* locator) {
  Report(sink, new VLogFatalError(text, locator));
}

void VStorage::FatalError(const VString& text, VLocator* locator) const { FatalError(sink_, text, locator); }

void VStorage::Information(const VString& text, VLocator* locator) const {
  Report(sink_, new VLogInformation(text, locator));
}

void VStorage::Success(const VString& text, VLocator* locator) const { Report(sink_, new VLogSuccess(text, locator)); }

void VStorage::Warning(const VString& text, VLocator* locator) const { Report(sink_, new VLogWarning(text, locator)); }
