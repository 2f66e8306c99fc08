// Garbage collection of the object heap and the memory estimate that each
// collection makes for the target.
#include <algorithm>
#include <vector>

#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "prototyper/VClassLayout.h"
#include "prototyper/VIntrinsicsModule.h"
#include "prototyper/VMachineContext.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

#if __has_include("prototyper/VPendingSignals.h")
#include "prototyper/VObservers.h"
#include "prototyper/VPendingSignals.h"
#define KORVANE_PENDING_SIGNALS 1
#endif

namespace {
const VString kNull(u"null");
const VString kDirectAccess(u"DirectAccess");
const VString kKindClass(u"class");
const VString kKindRef(u"ref");
const VString kKindSlot(u"slot");
const VString kKindString(u"string");

// Entries of a sweep's list of objects kept from one collection to the next.
constexpr size_t kKeptSweepRoom = 65536;

// Bytes of one pending signal and of one observer on the target.
constexpr int kSignalSize = 16;
constexpr int kObserverSize = 20;
// The decompression buffer of compressed strings or bitmaps.
constexpr int kDecompressionBuffer = 15610;

// Indices of the estimate, one less than the figure numbers.
enum {
  fStrings,
  fStringMemory,
  fObjectsBefore,
  fObjectsAfter,
  fObjectMemoryBefore,
  fObjectMemoryAfter,
  fSignalsBefore,
  fSignalsAfter,
  fObserversBefore,
  fObserversAfter,
  fSignalMemoryBefore,
  fSignalMemoryAfter,
  fObserverMemoryBefore,
  fObserverMemoryAfter,
  fBitmapsBefore,
  fBitmapsAfter,
  fGlyphsBefore,
  fGlyphsAfter,
  fGraphicsBefore,
  fGraphicsAfter,
  fDecompressStrings,
  fDecompressGraphics,
  fGlyphWidth,
  fGlyphHeight,
  fIssueTasks,
};

int ToInt(const VString& text) { return static_cast<int>(text.ToUInt(0)); }

// The text itself when it holds no blank (as the chains write it), else its
// trimmed copy, kept in room.
const VString& Trimmed(const VString& text, VString& room) {
  if (text.Find(u' ') < 0) return text;
  room = text.Trim();
  return room;
}

VString Attribute(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, VString()).Trim(); }

int IsValueMember(const VEntity* entity) {
  const int id = entity->GetEntityID();
  return id == IdVARI || id == IdPROP || id == IdARRA;
}

// The engine's figures: three memory sizes, three peaks and whether it
// holds a decompression buffer.
struct VEngineEstimate {
  int memory[3] = {};
  int peaks[3] = {};
  int buffer = 0;
};
}  // namespace

void VPrototyper::CollectConstString(const VString& text) {
  // Running code meets the same constants again and again; the statistic
  // keeps every buffer it was given, so one seen here is in it.
  const char16_t*& seen = constSeen_[(reinterpret_cast<uintptr_t>(text.Get()) >> 4) % kConstSeen];
  if (text.Length() && seen == text.Get()) return;
  constStrings_.Add(text);
  if (text.Length()) seen = text.Get();
}

int VPrototyper::StartGC(const VPath& root) {
  const int direct = GetStringsMode() == kDirectAccess;
  const int wide = Is64BitTarget();
  VIntrinsicsModule* engine = composerMode_ ? nullptr : FindGraphicsEngine();
  const auto mark = static_cast<uint32_t>(++gcCounter_);

  auto ask = [&](VEngineEstimate& figures, int after) {
    // The module swallows its own failures.
    Prolog(0);
    engine->EstimateMemoryUsage(wide, &figures.memory[0], &figures.memory[1], &figures.memory[2], &figures.peaks[0],
                                &figures.peaks[1], &figures.peaks[2], &figures.buffer);
    Epilog(0);
    for (int i = 0; i < 3; ++i) {
      estimate_[fBitmapsBefore + 2 * i + after] = figures.memory[i];
      estimate_[fGlyphWidth + i] = std::max(estimate_[fGlyphWidth + i], figures.peaks[i]);
    }
  };
  VEngineEstimate before;
  if (engine) ask(before, 0);

  int signalsBefore = 0, observersBefore = 0;
#ifdef KORVANE_PENDING_SIGNALS
  signalsBefore = GetPostedSignals()->GetCount() + GetIdleSignals()->GetCount();
  observersBefore = GetObservers()->GetCount();
#endif
  if (!composerMode_) liveStrings_.RemoveAll();

  // Mark.
  if (VObject* kept = root.Length() ? GetObject(root) : nullptr) MarkObject(kept, mark);
#ifdef KORVANE_PENDING_SIGNALS
  MarkPendingSignals(GetPostedSignals(), mark);
  while (MarkPendingSignals(GetIdleSignals(), mark) && MarkPendingSignals(GetPostedSignals(), mark)) {
  }
#endif

  // Sweep.
#ifdef KORVANE_PENDING_SIGNALS
  ReclaimObservers(mark);
  ReclaimSignals(mark, GetPostedSignals());
  ReclaimSignals(mark, GetIdleSignals());
#endif
  const int disposed = ReclaimObjects(mark);

  if (composerMode_) return disposed;
  const VStatisticItem* total = statistic_.GetTotalItem();
  estimate_[fObjectsBefore] = total->before[0];
  estimate_[fObjectsAfter] = total->after[0];
  estimate_[fObjectMemoryBefore] = total->memoryBefore;
  estimate_[fObjectMemoryAfter] = total->memoryAfter;
  int signalsAfter = 0, observersAfter = 0;
#ifdef KORVANE_PENDING_SIGNALS
  signalsAfter = GetPostedSignals()->GetCount() + GetIdleSignals()->GetCount();
  observersAfter = GetObservers()->GetCount();
#endif
  const int signalSize = wide ? 2 * kSignalSize : kSignalSize;
  const int observerSize = wide ? 2 * kObserverSize : kObserverSize;
  estimate_[fSignalsBefore] = signalsBefore;
  estimate_[fSignalsAfter] = signalsAfter;
  estimate_[fObserversBefore] = observersBefore;
  estimate_[fObserversAfter] = observersAfter;
  estimate_[fSignalMemoryBefore] = signalsBefore * signalSize;
  estimate_[fSignalMemoryAfter] = signalsAfter * signalSize;
  estimate_[fObserverMemoryBefore] = observersBefore * observerSize;
  estimate_[fObserverMemoryAfter] = observersAfter * observerSize;

  if (engine) {
    VEngineEstimate after;
    ask(after, 1);
  }

  // Strings that are both live and constant count once; with direct access
  // the constants stay in the code's memory.
  VStringStatistic both;
  both.AddIntersection(liveStrings_, constStrings_);
  if (direct) {
    estimate_[fStrings] = liveStrings_.GetCount() - both.GetCount();
    estimate_[fStringMemory] = liveStrings_.GetSize(wide) - both.GetSize(wide);
  } else {
    estimate_[fStrings] = liveStrings_.GetCount() + constStrings_.GetCount() - both.GetCount();
    estimate_[fStringMemory] = liveStrings_.GetSize(wide) + constStrings_.GetSize(wide) - both.GetSize(wide);
  }

  // The decompression buffer counts once: with the graphics when the engine
  // has one, else with compressed strings.
  if (engine && before.buffer) {
    estimate_[fGraphicsBefore] += kDecompressionBuffer;
    estimate_[fGraphicsAfter] += kDecompressionBuffer;
    estimate_[fDecompressGraphics] = kDecompressionBuffer;
  } else if (!direct) {
    estimate_[fStringMemory] += kDecompressionBuffer;
    estimate_[fDecompressStrings] = kDecompressionBuffer;
  }
  return disposed;
}

// --- Mark ---------------------------------------------------------------------------

void VPrototyper::MarkObject(VObject* object, uint32_t mark) {
  const size_t base = marking_.size();
  marking_.push_back(object);
  while (marking_.size() > base) {
    VObject* next = marking_.back();
    marking_.pop_back();
    if (next->GetMark() == mark) continue;
    next->SetMark(mark);
    // An embedded object keeps its owner alive, also from a variant scope.
    VTag* owner = next->GetOwner();
    if (dynamic_cast<VVariantScope*>(owner)) owner = owner->GetOwner();
    if (auto* ownerObject = dynamic_cast<VObject*>(owner)) marking_.push_back(ownerObject);
    MarkMembers(next);
    for (VVariantScope* scope = VVariantScope::FindNext(next, nullptr); scope;
         scope = VVariantScope::FindNext(next, scope))
      MarkMembers(scope);
  }
}

void VPrototyper::MarkMembers(VTag* tag) {
  for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
    if (auto* embedded = dynamic_cast<VObject*>(child)) {
      marking_.push_back(embedded);
      continue;
    }
    auto* member = dynamic_cast<VEntity*>(child);
    if (!member || !IsValueMember(member)) continue;
    const VString& kind = KindOfType(Attribute(member, AttrType));
    if (kind == kKindString) {
      if (!composerMode_) MarkStringValues(member);
    } else if (kind == kKindRef || kind == kKindSlot) {
      MarkRefValues(member);
    } else if (kind == kKindClass) {
      MarkClassValues(member);
    }
  }
}

void VPrototyper::MarkClassValues(VEntity* member) {
  for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value)) {
    const VString& text = value->GetValue();
    if (!text.Length() || text == kNull) continue;
    if (VObject* object = GetObject(VPath(text))) marking_.push_back(object);
  }
}

VObject* VPrototyper::FindOwnerObject(const VString& reference) {
  VString owner = VPath(reference).GetMainScope();
  // A member that a class variant brings lies in the variant's scope.
  if (owner.GetLastChar() == u']') {
    const int open = owner.FindLast(u'[');
    owner = open > 0 ? owner.Left(open - 1) : VString();
  }
  return owner.Length() ? GetObject(VPath(owner)) : nullptr;
}

void VPrototyper::MarkRefValues(VEntity* member) {
  for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value)) {
    const VString& text = value->GetValue();
    if (!text.Length() || text == kNull) continue;
    if (VObject* object = FindOwnerObject(text)) marking_.push_back(object);
  }
}

void VPrototyper::MarkStringValues(VEntity* member) {
  for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
    liveStrings_.Add(value->GetValue());
}

#ifdef KORVANE_PENDING_SIGNALS

int VPrototyper::MarkPendingSignals(VPendingSignals* queue, uint32_t mark) {
  int count = 0;
  for (int i = 0; i < queue->GetCount();) {
    VPendingSignal* signal = queue->At(i);
    VObject* owner = FindOwnerObject(signal->GetSlot());
    VObject* sender = owner && owner->GetMark() == mark ? GetObject(VPath(signal->GetSender())) : nullptr;
    if (!sender || sender->GetMark() == mark) {
      ++i;
      continue;
    }
    // The sender may reach the owner of a signal met before: start over.
    MarkObject(sender, mark);
    ++count;
    i = 0;
  }
  return count;
}

namespace {
// The top-level object that the first element of the path names, or null.
VObject* FirstObject(VPrototyper* prototyper, const VString& path) {
  return path.Length() ? prototyper->GetObject(VPath(VPath(path).Scope(0))) : nullptr;
}

int Unreachable(VObject* object, uint32_t mark) { return object && object->GetMark() != mark; }
}  // namespace

void VPrototyper::ReclaimObservers(uint32_t mark) {
  VObservers* observers = GetObservers();
  for (int i = observers->GetCount() - 1; i >= 0; --i) {
    VObserver* observer = observers->At(i);
    if (Unreachable(FirstObject(this, observer->GetSlot()), mark) ||
        Unreachable(FirstObject(this, observer->GetObserved()), mark))
      delete observer;
  }
}

void VPrototyper::ReclaimSignals(uint32_t mark, VPendingSignals* queue) {
  for (int i = queue->GetCount() - 1; i >= 0; --i) {
    VPendingSignal* signal = queue->At(i);
    if (Unreachable(FirstObject(this, signal->GetSlot()), mark) ||
        Unreachable(FirstObject(this, signal->GetSender()), mark))
      delete signal;
  }
}

#else

// Without the signal queues nothing is ever pending.
int VPrototyper::MarkPendingSignals(VPendingSignals*, uint32_t) { return 0; }
void VPrototyper::ReclaimObservers(uint32_t) {}
void VPrototyper::ReclaimSignals(uint32_t, VPendingSignals*) {}

#endif

// --- Sweep --------------------------------------------------------------------------

int VPrototyper::ReclaimObjects(uint32_t mark) {
  context_->EnableCache(0);
  statistic_.Shift();
  int count = 0;
  // Destructors run code that may create or dispose of objects: the heap is
  // walked by the objects' numbers or names, each object once, and objects
  // made meanwhile are swept as well.
  const uint32_t sweep = ++sweeps_;
  // The room of the last sweep is used again; a sweep that a destructor
  // starts meanwhile makes its own.
  std::vector<VSweepEntry> batch;
  batch.swap(sweepBatch_);
  // The sweep is one stay in running code, however many destructors it
  // runs: the modules hear of it once, when the first object goes.
  struct VStay {
    VPrototyper* prototyper;
    int entered = 0;
    void Enter() {
      if (entered) return;
      prototyper->Prolog(0);
      entered = 1;
    }
    ~VStay() {
      if (entered) prototyper->Epilog(0);
    }
  } stay{this};
  for (;;) {
    batch.clear();
    batch.reserve(static_cast<size_t>(heap_->GetCount()));
    for (VNode* child = heap_->VNode::GetFirst(); child; child = child->GetNext()) {
      VObject* object = VObject::Of(child);
      // A sweep that code started meanwhile took the objects it met in hand.
      if (!object || object->GetSweep() >= sweep) continue;
      object->SetSweep(sweep);
      const uint32_t number = object->GetNumber();
      if (number && GetRegisteredObject(number) == object)
        batch.push_back({object, number, VPath()});
      else
        batch.push_back({object, 0, VPath(object->GetName())});
    }
    if (batch.empty()) break;
    // The objects met are taken as they are until code took one away. After
    // an exception nothing tells what the code did before it: from then on
    // every object is looked up again.
    uint64_t expected = heapEdits_;
    int trusted = 1;
    for (size_t k = 0; k < batch.size(); ++k) {
      const VSweepEntry& entry = batch[k];
      VObject* object = entry.object;
      if (!trusted || heapEdits_ != expected) {
        object = entry.number ? VObject::Of(GetRegisteredObject(entry.number)) : GetObject(entry.path);
      } else {
        // An object disposed of is given its class's first content where it
        // is kept: the tags of the next ones are fetched meanwhile, each a
        // step further, while the objects met are all still there.
        if (k + 6 < batch.size()) batch[k + 6].object->FetchRecord();
        if (k + 4 < batch.size()) {
          batch[k + 4].object->FetchTagList();
          batch[k + 4].object->FetchNameRecord();
        }
        if (k + 2 < batch.size() && batch[k + 2].object->GetMark() < mark) {
          batch[k + 2].object->FetchTags();
          batch[k + 2].object->FetchNameText();
        }
      }
      if (!object) continue;
      VAttribute* level = VClassLayout::AttributeOf(object, AttrClass);
      VString room, sizeRoom;
      const VString& value = level ? level->GetValue() : VString::Empty;
      // The chains leave the class's own text there, which needs no trimming.
      const VString& cls = lastLayout_ && value.Get() == lastLayout_->path.Get() &&
                                   value.Length() == lastLayout_->path.Length()
                               ? value
                               : Trimmed(value, room);
      const VLayoutRef layout = FindLayout(cls);
      VAttribute* memory = VClassLayout::AttributeOf(object, AttrInstanceSize);
      // As the object was made, its size is the class's.
      const VString& sizeText = memory ? memory->GetValue() : VString::Empty;
      const int size = layout && layout->size >= 0 && sizeText.Get() == layout->sizeText.Get() &&
                               sizeText.Length() == layout->sizeText.Length()
                           ? layout->size
                           : ToInt(Trimmed(sizeText, sizeRoom));
      VStatisticItem* item = layout ? layout->statistic : nullptr;
      if (!item) item = statistic_.Get(cls);
      if (layout) layout->statistic = item;
      item->IncBefore(size);
      // A collection that code started meanwhile marked what it reached
      // with a later mark.
      if (object->GetMark() >= mark) {
        item->IncAfter(size);
        continue;
      }
      const VPath path = entry.number ? VPath(object->GetName()) : entry.path;
      // The chain about to run meets the object's class first.
      if (!layout || !RunsNoDestructor(*layout)) NoteLevel(path, object);
      stay.Enter();
      const uint64_t before = heapEdits_;
      try {
        count += DisposeObject(object, path, layout);
      } catch (...) {
        // The object stays and counts as nothing.
        trusted = 0;
        continue;
      }
      // Its own disposal is the one change expected.
      if (trusted && expected == before && heapEdits_ == before + 1) expected = heapEdits_;
    }
  }
  // Kept for the next sweep up to a size that a studio may well hold.
  batch.clear();
  if (batch.capacity() > sweepBatch_.capacity() && batch.capacity() <= kKeptSweepRoom) sweepBatch_.swap(batch);
  statistic_.Done();
  if (count) context_->ClearCache();
  context_->EnableCache(1);
  return count;
}
