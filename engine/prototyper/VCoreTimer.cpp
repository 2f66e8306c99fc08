/*
 * Keeps a prototype's timers in a doubly linked list with an id table beside it, and lets the
 * running program work them through intrinsics. An intrinsic call follows a shared link to the
 * current timer object, which turns the id back into a list entry. Starting a timer only computes
 * its due tick. Process compares due ticks with the clock and sets flags; Expire later turns those
 * flags into method calls, so it fires nothing that Process has not marked.
 */
#include "prototyper/VCoreTimer.h"

#include <time.h>

#include "operators/VConvert.h"
#include "prototyper/VIntrinsic.h"
#include "prototyper/VPrototyper.h"

const VString VCoreTimer::VInvalidTimer::Msg(u"Invalid timer ID");

namespace {
const VString kTrigger(u"Trigger");

enum VOperation { opCreate, opDestroy, opReset, opStart, opTime, opTicks };

struct VDefinition {
  const char16_t* name;
  const char16_t* result;
  const char16_t* types;
  const char16_t* names;
  VOperation operation;
};

constexpr VDefinition kDefinitions[] = {
    {u"KvCreateTimer()", u"handle", u"object", u"aThis", opCreate},
    {u"KvDestroyTimer()", u"void", u"handle", u"aTimer", opDestroy},
    {u"KvResetTimer()", u"void", u"handle", u"aTimer", opReset},
    {u"KvStartTimer()", u"void", u"handle,int32,int32", u"aTimer,aInitialTime,aRepeatTime", opStart},
    {u"KvGetTime()", u"int64", u"", u"", opTime},
    {u"KvGetTicks()", u"uint32", u"", u"", opTicks},
};

// A stopped timer has due 0, so a running one never gets it.
uint32_t Running(uint32_t due) { return due ? due : 1; }
}  // namespace

// One timer intrinsic. It runs its operation here rather than through a
// native call, so that "Invalid timer ID" reaches the interpreter as the
// failure of the call.
class VCoreTimer::VIntrinsicEntry : public VIntrinsic {
public:
  // The base gets no entry point because Call is overridden. It is initialised before the members,
  // so *link is read before link is moved from.
  VIntrinsicEntry(const VDefinition& definition, std::shared_ptr<VCoreTimer*> link)
      : VIntrinsic(definition.name, definition.types, definition.names, definition.result, nullptr, *link),
        operation_(definition.operation),
        link_(std::move(link)) {}

  void Relink(std::shared_ptr<VCoreTimer*> link) { link_ = std::move(link); }

  // The local time needs no timer object and is answered even after the timer is gone; the other
  // operations then throw VInvalidTimer.
  VString Call(const VStringVector& arguments) override {
    if (operation_ == opTime) return FromInt64(GetLocalTime());
    VCoreTimer* timer = *link_;
    if (!timer) throw VInvalidTimer();
    switch (operation_) {
      case opCreate:
        return FromHandle(timer->Create(VPath(arguments.Get(0))));
      case opDestroy:
        timer->Destroy(ToHandle(arguments.Get(0), nullptr));
        break;
      case opReset:
        timer->Reset(ToHandle(arguments.Get(0), nullptr));
        break;
      case opStart:
        timer->Start(ToHandle(arguments.Get(0), nullptr), ToInt32(arguments.Get(1)), ToInt32(arguments.Get(2)));
        break;
      case opTicks:
        return FromUInt32(timer->GetTicks());
      case opTime:
        break;
    }
    return VString(u"void");
  }

private:
  VOperation operation_;
  std::shared_ptr<VCoreTimer*> link_;
};

VCoreTimer::VCoreTimer(VPrototyper* prototyper)
    : prototyper_(prototyper), link_(std::make_shared<VCoreTimer*>(this)) {
  VOperators* operators = prototyper_->GetOperators();
  for (const VDefinition& definition : kDefinitions) {
    // The existing entry gets this timer's own link, so an older timer destroyed later clears only
    // its own link and leaves this one working.
    if (auto* existing = dynamic_cast<VIntrinsicEntry*>(operators->Find(definition.name))) {
      existing->Relink(link_);
      continue;
    }
    prototyper_->RegisterIntrinsic(new VIntrinsicEntry(definition, link_));
  }
}

// The link is cleared first, so that intrinsics still registered fail with VInvalidTimer instead
// of reaching a deleted object.
VCoreTimer::~VCoreTimer() {
  *link_ = nullptr;
  while (head_) {
    VTimer* timer = head_;
    head_ = timer->next;
    delete timer;
  }
}

int64_t VCoreTimer::GetLocalTime() {
  const time_t now = time(nullptr);
  tm local{};
  // One hour east of UTC tm_gmtoff is 3600, so 1000 becomes 4600.
  localtime_r(&now, &local);
  // The offset covers the zone and, while it is in effect, daylight saving.
  return static_cast<int64_t>(now) + local.tm_gmtoff;
}

VCoreTimer::VTimer* VCoreTimer::Find(uint32_t handle) const {
  return static_cast<VTimer*>(ids_.Find(handle));
}

VCoreTimer::VTimer* VCoreTimer::Get(uint32_t handle) const {
  VTimer* timer = Find(handle);
  if (!timer) throw VInvalidTimer();
  return timer;
}

VCoreTimer::VTimer* VCoreTimer::FindExpired() const {
  for (VTimer* timer = head_; timer; timer = timer->next)
    if (timer->expired) return timer;
  return nullptr;
}

uint32_t VCoreTimer::Create(const VPath& owner) {
  auto* timer = new VTimer;
  timer->owner = owner;
  timer->id = ids_.Add(timer);
  timer->next = head_;
  if (head_) head_->previous = timer;
  head_ = timer;
  return timer->id;
}

void VCoreTimer::Destroy(uint32_t handle) {
  VTimer* timer = Get(handle);
  ids_.Remove(handle);
  if (timer->previous) timer->previous->next = timer->next;
  else head_ = timer->next;
  if (timer->next) timer->next->previous = timer->previous;
  delete timer;
}

// Clearing the flag also cancels an expiry that Process has marked but Expire has not fired yet.
void VCoreTimer::Reset(uint32_t handle) {
  VTimer* timer = Get(handle);
  timer->period = 0;
  timer->expired = 0;
  timer->due = 0;
}

// Negative times count as 0, and a missing initial time is taken from the repeat time: (0, 500)
// fires after 500 ms and then every 500, (200, 0) fires once, (0, 0) leaves the timer stopped.
void VCoreTimer::Start(uint32_t handle, int32_t initial, int32_t repeat) {
  VTimer* timer = Get(handle);
  if (initial < 0) initial = 0;
  if (repeat < 0) repeat = 0;
  if (!initial) initial = repeat;
  timer->period = repeat;
  timer->expired = 0;
  timer->due = initial ? Running(GetTicks() + static_cast<uint32_t>(initial)) : 0;
}

int VCoreTimer::Process() {
  // One reading serves the whole pass. With due 0xFFFFFFF0 and now 5 the difference is 21, so the
  // timer is due although the counter wrapped.
  const uint32_t now = GetTicks();
  int count = 0;
  for (VTimer* timer = head_; timer; timer = timer->next) {
    // By the signed difference: the counter wraps every 49.7 days.
    if (!timer->due || static_cast<int32_t>(now - timer->due) < 0) continue;
    // This is a flag and not a counter: several expiries before the next Expire give one trigger.
    timer->expired = 1;
    ++count;
    if (!timer->period) {
      timer->due = 0;
      continue;
    }
    const auto period = static_cast<uint32_t>(timer->period);
    // With due 1000, period 100 and now 1350 this gives 1100, which is behind; the correction
    // gives 1350 + 100 - 50 = 1400, skipping the missed points.
    uint32_t due = timer->due + period;
    // Fallen behind: the next point of the period grid after now.
    if (static_cast<int32_t>(due - now) < 0) due = now + period - ((now - due) % period);
    timer->due = Running(due);
  }
  return count;
}

int VCoreTimer::Expire() {
  int result = 1;
  // The search restarts at the head each time, because a trigger may create or destroy timers and
  // a kept next pointer could dangle. The flag is cleared before the call, as the timer may not
  // exist afterwards.
  for (VTimer* timer = FindExpired(); timer; timer = FindExpired()) {
    timer->expired = 0;
    if (!result) continue;
    // The trigger may destroy this very timer.
    const VPath owner = timer->owner;
    if (!prototyper_->Invoke(owner, kTrigger, VStringVector()).Length()) result = 0;
  }
  return result;
}
