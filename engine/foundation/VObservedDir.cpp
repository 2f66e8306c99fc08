/*
 * Turns inotify events into one "changed" flag per observed folder. Constructing an observer
 * registers it with a process-wide hub, which maps each watch descriptor to the observers that
 * share it. Nothing runs in the background: asking one observer drains the whole kernel queue and
 * flags the observers concerned, so events for the others wait in their flags until they are
 * asked. The list on top polls its entries one by one and collects the folders whose flag was set.
 */
#include "foundation/VObservedDir.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace {
// Last-write times, file names and folder names, as the storage needs them.
constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}  // namespace

// One inotify instance for the process: the host allows a user few of them,
// and a project watches one folder per split unit. The kernel gives one
// descriptor per folder, so observers of the same folder share it.
class VWatchHub {
public:
  static VWatchHub& Get() {
    static VWatchHub* const hub = new VWatchHub();  // observers may outlive static destruction
    return *hub;
  }

  void Attach(VObservedDir* dir, const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    // The folder itself may be a link; subfolders are not followed.
    int wd = inotify_add_watch(fd_, folder.c_str(), kWatchMask);
    if (wd < 0) return;
    // Only the top folder decides validity; a subfolder whose watch is refused is skipped.
    dir->valid_ = true;
    Subscribe(dir, wd, folder);
    if (dir->subtree_) WatchBelow(dir, folder);
  }

  void Detach(VObservedDir* dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int wd : dir->watches_) {
      auto it = watches_.find(wd);
      if (it == watches_.end()) continue;
      // The hub holds plain pointers, so the observer must leave each list before it dies; the
      // kernel watch goes with its last observer.
      std::erase(it->second.observers, dir);
      if (it->second.observers.empty()) {
        inotify_rm_watch(fd_, wd);
        watches_.erase(it);
      }
    }
    dir->watches_.clear();
  }

  bool TakeSignal(VObservedDir* dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    Drain();
    bool signalled = dir->signalled_;
    dir->signalled_ = false;
    return signalled;
  }

private:
  struct VWatch {
    std::string folder;
    std::vector<VObservedDir*> observers;
  };

  VWatchHub() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void Subscribe(VObservedDir* dir, int wd, const std::string& folder) {
    VWatch& watch = watches_[wd];
    if (watch.folder.empty()) watch.folder = folder;
    // A folder can arrive twice: when a/b appears just after a is watched, both the walk below a
    // and the queued create event report b. Skipping the second keeps observers and watches_
    // matched one to one.
    if (std::find(watch.observers.begin(), watch.observers.end(), dir) != watch.observers.end()) return;
    watch.observers.push_back(dir);
    dir->watches_.push_back(wd);
  }

  void WatchBelow(VObservedDir* dir, const std::string& folder) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(
             folder, std::filesystem::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      if (!it->is_directory(error) || it->is_symlink(error)) continue;
      std::string path = it->path().string();
      // The watch is set before the iterator descends, so a folder made meanwhile shows up in the
      // listing, as an event, or both.
      int wd = inotify_add_watch(fd_, path.c_str(), kWatchMask | IN_DONT_FOLLOW);
      if (wd >= 0) Subscribe(dir, wd, path);
    }
  }

  // Reads what the kernel queued and marks the observers of each folder.
  void Drain() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      // The descriptor does not block, so an empty queue ends the loop with -1.
      if (n <= 0) return;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // Advances before any continue below; len covers the name with its padding.
        p += sizeof(inotify_event) + event->len;
        // Events were lost and this one names no folder, so all observers count as changed.
        if (event->mask & IN_Q_OVERFLOW) {
          for (auto& [wd, watch] : watches_)
            for (VObservedDir* dir : watch.observers) dir->signalled_ = true;
          continue;
        }
        auto it = watches_.find(event->wd);
        // Events still queued for a watch that Detach removed end here.
        if (it == watches_.end()) continue;
        // A copy, since Subscribe below may extend observer lists.
        std::vector<VObservedDir*> observers = it->second.observers;
        for (VObservedDir* dir : observers) dir->signalled_ = true;
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
          std::string path = it->second.folder + "/" + event->name;
          for (VObservedDir* dir : observers) {
            if (!dir->subtree_) continue;
            int wd = inotify_add_watch(fd_, path.c_str(), kWatchMask | IN_DONT_FOLLOW);
            if (wd < 0) continue;
            Subscribe(dir, wd, path);
            WatchBelow(dir, path);
          }
        }
        if (event->mask & IN_IGNORED) {
          // The folder is gone and the kernel dropped its watch.
          for (VObservedDir* dir : observers) std::erase(dir->watches_, event->wd);
          watches_.erase(event->wd);
        }
      }
    }
  }

  // Guards the map and the observers' flags and descriptor lists; the private methods expect it
  // held and must not lock it again.
  std::mutex mutex_;
  int fd_;
  std::map<int, VWatch> watches_;
};

VObservedDir::VObservedDir(const VFile& folder, int subtree) : VNamedItem(folder), subtree_(subtree) {
  std::string host = folder.ToHost();
  if (!host.empty()) VWatchHub::Get().Attach(this, host);
}

// Also correct for an observer that was never attached, as its descriptor list is empty.
VObservedDir::~VObservedDir() { VWatchHub::Get().Detach(this); }

int VObservedDir::IsChanged() { return valid_ && VWatchHub::Get().TakeSignal(this) ? 1 : 0; }

VObservedDirs::~VObservedDirs() { DeleteAll(); }

int VObservedDirs::Add(const VFile& folder, int subtree) {
  int index = IndexOf(folder.GetPath());
  if (index >= 0) return index;
  // Owned here until the list has taken it, so a throwing Add does not leak it.
  auto dir = std::make_unique<VObservedDir>(folder, subtree);
  index = VNamedList::Add(dir.get());
  dir.release();
  return index;
}

std::unique_ptr<VFiles> VObservedDirs::GetChangedDirs() {
  auto changed = std::make_unique<VFiles>();
  for (int i = 0; i < GetCount(); ++i) {
    // Asking clears the flag, so a change is reported by one poll only.
    if (At(i)->IsChanged()) changed->Add(VFile(At(i)->GetName()));
  }
  if (changed->GetCount() == 0) return nullptr;
  return changed;
}
