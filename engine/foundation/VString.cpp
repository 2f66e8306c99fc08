/*
 * Implements the engine's UTF-16 string as a shared, counted buffer, with its search, building,
 * number formatting and UTF-8 conversion. An owned buffer holds a 32-bit count followed by the
 * units and a zero unit; a capacity of 0 marks a text that is not owned and has no count. Copies
 * share the buffer, while functions that change a text mostly build a new one through Filled.
 * Small buffers come from five pools with a cache per thread, larger ones from the heap, and the
 * capacity alone decides where a buffer goes back to. Formatting and decoding are built from
 * file-local helpers.
 */
#include "foundation/VString.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <new>
#include <sys/single_threaded.h>
#include <ostream>
#include <wctype.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/VAllocator.h"
#include "foundation/VByteRuns.h"
#include "foundation/VCharClass.h"
#include "foundation/VException.h"

// Built at compile time, so functions that run during static initialization can already return it.
constinit const VString VString::Empty{};

namespace {

using Count = std::atomic<int32_t>;
// CountOf steps back by this size from the text, and the pools' block sizes count it as 4 bytes.
static_assert(sizeof(Count) == 4, "the buffer's count is a 32-bit integer");

// Capacity limits of the five pools; larger buffers come from the heap.
constexpr int kPoolLimits[5] = {9, 17, 33, 65, 97};

// The pool of each capacity up to the largest limit, looked up for every buffer.
constexpr auto kPoolOf = [] {
  std::array<int8_t, kPoolLimits[4] + 1> table{};
  int pool = 0;
  for (int capacity = 0; capacity <= kPoolLimits[4]; ++capacity) {
    if (capacity > kPoolLimits[pool]) ++pool;
    table[capacity] = static_cast<int8_t>(pool);
  }
  return table;
}();

// -1 means the heap. NewBuffer and FreeBuffer must both ask with the same capacity, or a block
// would go back to the wrong place.
int PoolIndex(int capacity) { return capacity <= kPoolLimits[4] ? kPoolOf[capacity] : -1; }

// Built on first use and never destroyed, so strings held by static objects
// of any library may still be released while the process ends.
VAllocator& Pool(int index) {
  // Each block has room for the count, the limit's units and a zero unit: 4 + 2 * 10 = 24 bytes
  // for the first pool, 200 for the last.
  static VAllocator* const pools[5] = {
      new VAllocator(4 + 2 * (kPoolLimits[0] + 1)), new VAllocator(4 + 2 * (kPoolLimits[1] + 1)),
      new VAllocator(4 + 2 * (kPoolLimits[2] + 1)), new VAllocator(4 + 2 * (kPoolLimits[3] + 1)),
      new VAllocator(4 + 2 * (kPoolLimits[4] + 1))};
  return *pools[index];
}

// Valid only for a text made by NewBuffer. A literal has no count in front of it, so callers check
// capacity_ first.
Count* CountOf(char16_t* text) { return reinterpret_cast<Count*>(reinterpret_cast<char*>(text) - sizeof(Count)); }

// Each thread keeps a few blocks of every pool that it gave back, so that the
// short-lived strings of a thread take and return blocks without the pool's
// lock. The blocks still belong to the shared pools: a cache that runs over
// hands half of them back, and a thread's cache empties when the thread ends.
constexpr int kCached = 32;

// Plain data, so that it stays usable after the thread's cleanup has run.
struct PoolCache {
  void* blocks[5][kCached];
  int count[5];
  bool started;
  bool closed;
};
// Every executable links the engine directly, so its thread data sits in the
// static block and is reached without a call.
thread_local PoolCache tCache __attribute__((tls_model("initial-exec")));

struct PoolCacheCloser {
  PoolCacheCloser() { tCache.started = true; }
  ~PoolCacheCloser() {
    // Set before the blocks are given back, so that a string released later in this thread goes
    // straight to the pool and not into a cache that nobody empties again.
    tCache.closed = true;
    for (int pool = 0; pool < 5; ++pool)
      while (tCache.count[pool] > 0) Pool(pool).Free(tCache.blocks[pool][--tCache.count[pool]]);
  }
};
thread_local PoolCacheCloser tCacheCloser;

void* TakeBlock(int pool) {
  PoolCache& cache = tCache;
  // The block given back last is taken first, as it is the one most likely still in the
  // processor's cache. After the thread's cleanup the count is 0, so this falls through to the
  // pool.
  if (cache.count[pool] > 0) return cache.blocks[pool][--cache.count[pool]];
  return Pool(pool).Alloc();
}

void GiveBlock(int pool, void* block) {
  PoolCache& cache = tCache;
  if (cache.closed) {
    Pool(pool).Free(block);
    return;
  }
  // The first use registers the cleanup of this thread's cache.
  if (!cache.started) static_cast<void>(&tCacheCloser);
  // Gives back 16 of the 32 blocks, not one. A thread that frees many strings in a row then takes
  // this path once in 16 times, and it keeps blocks for its next strings.
  if (cache.count[pool] == kCached) {
    VAllocator& shared = Pool(pool);
    while (cache.count[pool] > kCached / 2) shared.Free(cache.blocks[pool][--cache.count[pool]]);
  }
  cache.blocks[pool][cache.count[pool]++] = block;
}

// Returns the address of the units, 4 bytes into the block, with a count of 1 that belongs to the
// caller. The units and the zero behind them are still unset.
char16_t* NewBuffer(int capacity) {
  int pool = PoolIndex(capacity);
  void* block;
  if (pool >= 0) {
    block = TakeBlock(pool);
  } else {
    block = ::operator new(sizeof(Count) + 2 * (static_cast<size_t>(capacity) + 1), std::nothrow);
    if (!block) throw VOutOfMemory();
  }
  new (block) Count(1);
  return reinterpret_cast<char16_t*>(static_cast<char*>(block) + sizeof(Count));
}

// capacity must be the value the buffer was made with, not the length of the text, which Shrink
// may have lowered.
void FreeBuffer(char16_t* text, int capacity) {
  Count* count = CountOf(text);
  count->~Count();
  int pool = PoolIndex(capacity);
  if (pool >= 0)
    GiveBlock(pool, count);
  else
    ::operator delete(count);
}

// The first unit 0 from p on, or last. Texts are copied through here by the
// scanners and readers, so it looks at eight units at a time.
const char16_t* FindZeroUnit(const char16_t* p, const char16_t* last) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; last - p >= 8; p += 8) {
    __m128i units;
    std::memcpy(&units, p, sizeof units);
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero));
    // The byte mask has two bits for each unit, hence the halving: a zero in unit 3 sets bits 6
    // and 7, and 6 >> 1 is 3.
    if (mask != 0) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
  }
#endif
  while (p < last && *p != 0) ++p;
  return p;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Only A to Z are folded, here and in FoldUpper, so the result doesn't depend on a locale and
// letters such as U+00C4 stay as they are.
char16_t FoldLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }
char16_t FoldUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }


// fill gets room for n units and returns how many it wrote. That may be fewer, as in FilterUnits,
// but must not be more.
template <typename Fill>
VString Build(int n, Fill fill) {
  return VString::Filled(n, fill);
}

VString FromUnits(const char16_t* units, int n) {
  return Build(n, [&](char16_t* out) {
    std::memcpy(out, units, sizeof(char16_t) * n);
    return n;
  });
}

template <typename Map>
VString MapUnits(const VString& s, Map map) {
  const char16_t* in = s.Get();
  int n = s.Length();
  return Build(n, [&](char16_t* out) {
    for (int i = 0; i < n; ++i) out[i] = map(in[i]);
    return n;
  });
}

template <typename Keep>
VString FilterUnits(const VString& s, Keep keep) {
  const char16_t* in = s.Get();
  int n = s.Length();
  return Build(n, [&](char16_t* out) {
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (keep(in[i])) out[k++] = in[i];
    return k;
  });
}

}  // namespace

// --- Buffers ---------------------------------------------------------------

void VString::Alloc(int n) {
  // Leaves units 0 to n - 1 unset for the caller to fill. The old buffer is not released here, so
  // the string must not hold one.
  if (n <= 0) {
    Init();
    return;
  }
  text_ = NewBuffer(n);
  capacity_ = n;
  length_ = n;
  text_[n] = 0;
}

namespace {

// While the process has one thread, counts are plain numbers: no other thread
// can see them until one is started, and starting it orders what came before.
// Only a holder that keeps a reference of its own lowers the count this way.
void AddToCount(Count* count, int32_t n, std::memory_order order) {
  // The flag comes from glibc. A plain load and store costs much less than a locked addition, and
  // no update can be lost while only one thread runs.
  if (__libc_single_threaded)
    count->store(count->load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  else
    count->fetch_add(n, order);
}

}  // namespace

// Must not be called on a text that isn't owned, as this would count in the memory before it.
void VString::ShareOwned() const noexcept { AddToCount(CountOf(text_), 1, std::memory_order_relaxed); }

// Takes n references in one step, to be handed out later without touching the count again. Relaxed
// order is enough for raising, because the string's own reference keeps the buffer alive.
void VString::Reserve(int n) const noexcept {
  if (capacity_ != 0) AddToCount(CountOf(text_), n, std::memory_order_relaxed);
}

// Gives back references taken with Reserve but not handed out. It never frees the buffer, so the
// string must still hold its own reference. Release order makes this thread's earlier accesses
// visible to the holder that frees it later.
void VString::Unreserve(int n) const noexcept {
  if (capacity_ != 0) AddToCount(CountOf(text_), -n, std::memory_order_release);
}

void VString::Release() noexcept {
  if (capacity_ != 0) {
    Count* count = CountOf(text_);
    // The only holder frees at once: no other can raise the count any more.
    int32_t held = count->load(std::memory_order_acquire);
    if (held == 1)
      FreeBuffer(text_, capacity_);
    else if (__libc_single_threaded)
      count->store(held - 1, std::memory_order_relaxed);
    else if (count->fetch_sub(1, std::memory_order_acq_rel) == 1)
      FreeBuffer(text_, capacity_);
  }
  // Done for owned and referred texts alike, so a second Release finds capacity 0 and does
  // nothing.
  Init();
}

void VString::Shrink(int n) {
  if (n < 0) n = 0;
  if (n > length_) return;
  // capacity_ stays as it was, since FreeBuffer picks the pool from it.
  length_ = n;
  text_[n] = 0;
}

void VString::Copy(const char16_t* units, int n, int pos) {
  // Overwrites units inside the text and never lengthens it: four units copied to position 3 of a
  // text of length 5 change only the last two.
  if (pos < 0 || pos >= length_ || n <= 0) return;
  if (n > length_ - pos) n = length_ - pos;
  std::memcpy(text_ + pos, units, sizeof(char16_t) * n);
}

int VString::RefCount() const { return capacity_ != 0 ? CountOf(text_)->load() : 0; }

// --- Construction ------------------------------------------------------------

VString::VString(const char16_t* text, int) : VString() {
  if (text) *this = FromUnits(text, Measure(text));
}

VString::VString(const char16_t* first, const char16_t* last) : VString() {
  if (!first) return;
  int n = 0;
  if (last) {
    if (first >= last) return;
    // The text ends at last or at a zero unit before it, whichever comes first. Without last, the
    // source must end with a zero unit.
    n = static_cast<int>(FindZeroUnit(first, last) - first);
  } else {
    n = Measure(first);
  }
  *this = FromUnits(first, n);
}

VString::VString(const char* text) : VString() {
  if (!text) return;
  int n = static_cast<int>(std::strlen(text));
  *this = Build(n, [&](char16_t* out) {
    // Through unsigned char, so that byte 0xE4 becomes U+00E4; a negative char would be widened to
    // 0xFFE4.
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
    return n;
  });
}

VString::VString(char16_t unit, int count) : VString() {
  // A zero unit would end the text at once, so such a request gives the empty string.
  if (unit == 0 || count <= 0) return;
  *this = Build(count, [&](char16_t* out) {
    for (int i = 0; i < count; ++i) out[i] = unit;
    return count;
  });
}

VString& VString::operator=(const VString& other) {
  // Covers assignment to itself and two strings on one buffer, where the count is right already.
  if (text_ == other.text_) return *this;
  other.Share();
  Release();
  text_ = other.text_;
  capacity_ = other.capacity_;
  length_ = other.length_;
  return *this;
}

VString& VString::operator=(VString&& other) noexcept {
  if (this == &other) return *this;
  // Two strings that share a buffer hold two references. One must go, because only this string
  // keeps it: the count falls from 2 to 1 and other becomes empty.
  if (text_ == other.text_) {
    other.Release();
    return *this;
  }
  Release();
  text_ = other.text_;
  capacity_ = other.capacity_;
  length_ = other.length_;
  // The reference has moved over without touching the count, so other must forget the buffer;
  // otherwise its destructor would release it a second time.
  other.Init();
  return *this;
}

char16_t& VString::operator[](int pos) {
  // Units outside the text, and literal texts, are never written through.
  thread_local char16_t spare;
  if (pos < 0 || pos >= length_ || capacity_ == 0) {
    // Cleared on each call, so that a value written here by an earlier caller is never read back
    // as text.
    spare = 0;
    return spare;
  }
  return text_[pos];
}

// --- Comparison ------------------------------------------------------------

namespace {
template <typename Fold>
int CompareUnits(const VString& a, const VString& b, Fold fold) {
  int m = a.Length() < b.Length() ? a.Length() : b.Length();
  const char16_t* x = a.Get();
  const char16_t* y = b.Get();
  for (int i = 0; i < m; ++i) {
    int cx = fold(x[i]);
    int cy = fold(y[i]);
    // The sign is the reverse of strcmp: positive when a sorts before b. "abc" against "abd" gives
    // 1.
    if (cx != cy) return cy > cx ? 1 : -1;
  }
  // One text is now known to begin with the other. The zero unit at the shorter one's end makes
  // the difference: for "ab" and "abc" it is 'c' - 0 = 99, and equal texts give 0.
  return static_cast<int>(fold(b[m])) - static_cast<int>(fold(a[m]));
}
}  // namespace

int VString::Compare(const VString& other) const {
  return CompareUnits(*this, other, [](char16_t c) { return c; });
}

int VString::CompareI(const VString& other) const { return CompareUnits(*this, other, FoldLower); }

bool VString::StartsWith(const VString& s) const {
  // An empty s matches any text, here and in EndsWith. The length is tested first because the
  // substr in EndsWith would otherwise start at a negative position.
  return s.length_ <= length_ && View().substr(0, s.length_) == s.View();
}

bool VString::EndsWith(const VString& s) const {
  return s.length_ <= length_ && View().substr(length_ - s.length_) == s.View();
}

// --- Search ----------------------------------------------------------------

int VString::Find(const VString& s, int from) const {
  // A start at or behind the end finds nothing, so even an empty s is not found in an empty text.
  if (from < 0 || from >= length_) return -1;
  if (s.length_ == 0) return from;
  size_t at = View().find(s.View(), static_cast<size_t>(from));
  return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int VString::Find(char16_t unit, int from) const {
  if (from < 0 || from >= length_) return -1;
  for (int i = from; i < length_; ++i)
    if (text_[i] == unit) return i;
  return -1;
}

int VString::FindLast(char16_t unit) const {
  for (int i = length_ - 1; i >= 0; --i)
    if (text_[i] == unit) return i;
  return -1;
}

int VString::FindDigit(int from) const {
  if (from < 0) return -1;
  for (int i = from; i < length_; ++i)
    if (IsDigit(text_[i])) return i;
  return -1;
}

int VString::FindNoDigit(int from) const {
  if (from < 0) return -1;
  for (int i = from; i < length_; ++i)
    if (!IsDigit(text_[i])) return i;
  return -1;
}

int VString::FindNoWhitespace(int from) const {
  if (from < 0) return -1;
  for (int i = from; i < length_; ++i)
    if (text_[i] != u' ' && text_[i] != u'\t' && text_[i] != u'\n') return i;
  return -1;
}

// The table ends with a null pointer. The whole text must equal an entry, and the result is that
// entry's index or -1.
int VString::IsToken(const char16_t* const* table) const {
  // Compared in place: most entries differ in their first unit, and none is
  // measured first.
  const char16_t first = length_ > 0 ? text_[0] : 0;
  for (int i = 0; table[i]; ++i) {
    const char16_t* entry = table[i];
    // first is 0 for an empty text, so only an empty entry gets past this line then.
    if (entry[0] != first) continue;
    int k = 0;
    while (k < length_ && entry[k] == text_[k] && entry[k] != 0) ++k;
    // Both must end together: the text "if" doesn't match an entry "iff", nor the other way round.
    if (k == length_ && entry[k] == 0) return i;
  }
  return -1;
}

int VString::ContainsToken(const char16_t* const* table, int pos) const {
  if (pos < 0 || pos >= length_) return -1;
  std::u16string_view rest = View().substr(pos);
  for (int i = 0; table[i]; ++i)
    if (rest.starts_with(std::u16string_view(table[i]))) return i;
  return -1;
}

// --- Building --------------------------------------------------------------

VString operator+(const VString& a, const VString& b) {
  // Makes a copy of a and doesn't share it, so the sum never refers to a text that somebody else
  // owns.
  if (b.length_ == 0) return a.length_ == 0 ? VString::Empty : FromUnits(a.text_, a.length_);
  return Build(a.length_ + b.length_, [&](char16_t* out) {
    std::memcpy(out, a.text_, sizeof(char16_t) * a.length_);
    std::memcpy(out + a.length_, b.text_, sizeof(char16_t) * b.length_);
    return a.length_ + b.length_;
  });
}

VString& VString::operator+=(const VString& s) {
  // The sum is complete before this string lets go of its buffer, so appending a string to itself
  // works.
  VString joined = *this + s;
  *this = std::move(joined);
  return *this;
}

VString VString::Left(int n) const {
  // The whole text is wanted, so the buffer is shared without copying. Right does the same.
  if (n >= length_) return *this;
  if (n <= 0) return Empty;
  return FromUnits(text_, n);
}

VString VString::Right(int n) const {
  if (n >= length_) return *this;
  if (n <= 0) return Empty;
  return FromUnits(text_ + length_ - n, n);
}

VString VString::Middle(int pos, int n) const {
  if (pos < 0 || pos >= length_) return Empty;
  // Cuts n down to what is left behind pos: Middle(3, 10) of a text of length 5 gives two units.
  if (n > length_ - pos) n = length_ - pos;
  if (n <= 0) return Empty;
  return FromUnits(text_ + pos, n);
}

VString VString::Insert(int pos, const VString& s) const {
  if (s.length_ == 0) return *this;
  // A position outside the text means appending.
  if (pos < 0 || pos >= length_) pos = length_;
  return Build(length_ + s.length_, [&](char16_t* out) {
    std::memcpy(out, text_, sizeof(char16_t) * pos);
    std::memcpy(out + pos, s.text_, sizeof(char16_t) * s.length_);
    std::memcpy(out + pos + s.length_, text_ + pos, sizeof(char16_t) * (length_ - pos));
    return length_ + s.length_;
  });
}

VString VString::Remove(int pos, int n) const {
  if (pos < 0 || pos >= length_) return *this;
  if (n > length_ - pos) n = length_ - pos;
  if (n <= 0) return *this;
  return Build(length_ - n, [&](char16_t* out) {
    std::memcpy(out, text_, sizeof(char16_t) * pos);
    // Closes the gap with the part behind the removed units: removing 2 units at position 1 of
    // "abcde" keeps "a" and then "de".
    std::memcpy(out + pos, text_ + pos + n, sizeof(char16_t) * (length_ - pos - n));
    return length_ - n;
  });
}

VString VString::Trim() const {
  // An owned text without blanks is shared, not copied; a referred one is
  // copied, as the result may outlive the text it refers to.
  if (capacity_ != 0 && std::find(text_, text_ + length_, u' ') == text_ + length_) return *this;
  // Blanks inside the text go as well: " a b " becomes "ab". SimpleTrim is the one that keeps
  // them.
  return FilterUnits(*this, [](char16_t c) { return c != u' '; });
}

VString VString::SimpleTrim() const {
  int first = 0;
  int last = length_;
  while (first < last && text_[first] == u' ') ++first;
  while (last > first && text_[last - 1] == u' ') --last;
  if (first == last) return Empty;
  // Shares only an owned text, for the same reason as in Trim.
  if (capacity_ != 0 && first == 0 && last == length_) return *this;
  return FromUnits(text_ + first, last - first);
}

VString VString::LowerCase() const { return MapUnits(*this, FoldLower); }
VString VString::UpperCase() const { return MapUnits(*this, FoldUpper); }

VString VString::Convert2LFNL() const {
  int lines = 0;
  for (int i = 0; i < length_; ++i)
    if (text_[i] == u'\n') ++lines;
  // The sum is an upper bound, since CRs already there are dropped and made anew. "a\r\nb" has 4
  // units and one line feed, so it gets room for 5 and uses 4.
  return Build(length_ + lines, [&](char16_t* out) {
    int k = 0;
    for (int i = 0; i < length_; ++i) {
      char16_t c = text_[i];
      if (c == u'\r') continue;
      if (c == u'\n') out[k++] = u'\r';
      out[k++] = c;
    }
    return k;
  });
}

VString VString::ConvertToNL() const {
  return FilterUnits(*this, [](char16_t c) { return c != u'\r'; });
}

VString VString::ConvertNL2Para() const {
  // Swaps one unit for another, so length and positions stay the same and ConvertPara2NL can turn
  // it back.
  return MapUnits(*this, [](char16_t c) { return c == u'\n' ? char16_t(0x00B6) : c; });
}

VString VString::ConvertPara2NL() const {
  return MapUnits(*this, [](char16_t c) { return c == char16_t(0x00B6) ? u'\n' : c; });
}

VString VString::ConvertNL2Space() const {
  return MapUnits(*this, [](char16_t c) { return c == u'\n' ? u' ' : c; });
}

VString VString::Format(const VString& a0, const VString& a1, const VString& a2, const VString& a3,
                        const VString& a4, const VString& a5, const VString& a6, const VString& a7,
                        const VString& a8, const VString& a9) const {
  const VString* args[10] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
  // Two passes over the template: measure, then fill one buffer of the exact
  // size. Both move whole runs between the "%" signs.
  const char16_t* end = text_ + length_;
  // out is nullptr in the measuring pass. Both passes must add the same amounts to k, as the first
  // result is the room for the second. "%0 of %1" with "3" and "10" gives 1 + 4 + 2 = 7 units.
  auto run = [&](char16_t* out) {
    int k = 0;
    for (const char16_t* p = text_; p < end;) {
      const char16_t* sign = std::find(p, end, u'%');
      if (out) std::memcpy(out + k, p, sizeof(char16_t) * (sign - p));
      k += static_cast<int>(sign - p);
      // Ends both when no sign is left and when a single "%" is the last unit, which is then
      // dropped.
      if (sign + 1 >= end) break;
      char16_t c = sign[1];
      p = sign + 2;
      if (c == u'%') {
        if (out) out[k] = c;
        ++k;
      } else if (IsDigit(c)) {
        // The digit picks the argument directly, so arguments may come in any order and more than
        // once. A sign before any other unit vanishes together with that unit.
        const VString& a = *args[c - u'0'];
        if (out) std::memcpy(out + k, a.text_, sizeof(char16_t) * a.length_);
        k += a.length_;
      }
    }
    return k;
  };
  return Build(run(nullptr), run);
}

// --- printf ----------------------------------------------------------------

namespace {

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  // -1 means not given, for width and precision alike; 0 is a real precision.
  int width = -1;
  int precision = -1;
};

void Pad(std::u16string& out, const Spec& spec, std::u16string_view sign, std::u16string_view body,
         bool numeric) {
  int len = static_cast<int>(sign.size() + body.size());
  // Left alignment goes before zero padding, and zeros go between sign and digits: width 6 gives
  // "-00042" for -42. Text passes numeric as false and is padded with blanks only.
  int fill = spec.width > len ? spec.width - len : 0;
  if (spec.left) {
    out.append(sign).append(body).append(fill, u' ');
  } else if (spec.zero && numeric) {
    out.append(sign).append(fill, u'0').append(body);
  } else {
    out.append(fill, u' ').append(sign).append(body);
  }
}

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

void FormatInteger(std::u16string& out, Spec spec, unsigned long long magnitude, bool negative, char conv) {
  int base = conv == 'x' || conv == 'X' || conv == 'p' ? 16 : conv == 'o' ? 8 : 10;
  // 64 bits take at most 22 digits in base 8, so to_chars always has enough room.
  char buf[72];
  auto end = std::to_chars(buf, buf + sizeof buf, magnitude, base).ptr;
  std::string digits(buf, end);
  if (conv == 'X')
    for (auto& d : digits) d = static_cast<char>(FoldUpper(static_cast<char16_t>(d)));
  // A precision is the smallest number of digits and switches zero padding off: "%.5d" of 42 gives
  // "00042". Precision 0 with value 0 leaves no digits at all.
  if (spec.precision >= 0) {
    if (spec.precision == 0 && magnitude == 0) digits.clear();
    if (static_cast<int>(digits.size()) < spec.precision) digits.insert(0, spec.precision - digits.size(), '0');
    spec.zero = false;
  }
  char16_t sign[6];
  int signLength = 0;
  if (negative)
    sign[signLength++] = u'-';
  else if (spec.plus && base == 10 && conv != 'u')
    sign[signLength++] = u'+';
  else if (spec.space && base == 10 && conv != 'u')
    sign[signLength++] = u' ';
  // The prefix is kept with the sign, so that zero padding comes after "0x" and not before it.
  if ((spec.alt && base == 16 && magnitude != 0) || conv == 'p') {
    sign[signLength++] = u'0';
    sign[signLength++] = conv == 'X' ? u'X' : u'x';
  }
  if (spec.alt && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
  Pad(out, spec, std::u16string_view(sign, signLength), Widen(digits), true);
}

void FormatFloat(std::u16string& out, Spec spec, double value, char conv) {
  char lower = static_cast<char>(FoldLower(static_cast<char16_t>(conv)));
  // Asks for the sign bit and not for value < 0, so that -0.0 keeps its minus sign.
  bool negative = std::signbit(value);
  double magnitude = negative ? -value : value;
  std::string body;
  if (std::isnan(value) || std::isinf(value)) {
    body = std::isnan(value) ? "nan" : "inf";
    // Zeros in front of "inf" or "nan" would make no sense, so the width is filled with blanks.
    spec.zero = false;
  } else {
    int precision = spec.precision < 0 ? 6 : spec.precision;
    std::chars_format format = lower == 'f'   ? std::chars_format::fixed
                               : lower == 'e' ? std::chars_format::scientific
                               : lower == 'a' ? std::chars_format::hex
                                              : std::chars_format::general;
    if (lower == 'g' && precision == 0) precision = 1;
    std::string buf(400, '\0');
    auto result = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, format, precision);
    // 400 characters hold any double in fixed form at the usual precision of 6, as the largest has
    // 309 digits before the point. A large precision may need more, so the buffer doubles until
    // the text fits.
    while (result.ec != std::errc()) {
      buf.resize(buf.size() * 2);
      result = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, format, precision);
    }
    body.assign(buf.data(), result.ptr);
    if (spec.alt && body.find('.') == std::string::npos && lower != 'g') {
      // The point belongs in front of the exponent: "1e+05" becomes "1.e+05".
      size_t e = body.find_first_of("eEpP");
      body.insert(e == std::string::npos ? body.size() : e, ".");
    }
  }
  if (conv != lower)
    for (auto& c : body) c = static_cast<char>(FoldUpper(static_cast<char16_t>(c)));
  std::u16string sign = negative ? u"-" : spec.plus ? u"+" : spec.space ? u" " : u"";
  Pad(out, spec, sign, Widen(body), true);
}

// Takes the arguments strictly in the order of the format, each with the type its length and
// conversion name. A wrong type for one also spoils those behind it.
std::u16string FormatPrintF(const char16_t* format, va_list args) {
  std::u16string out;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    Spec spec;
    // Flags may come in any order. A leading 0 is taken as a flag here, so "%08d" leaves 8 as the
    // width.
    for (;; ++p) {
      if (*p == u'-') spec.left = true;
      else if (*p == u'+') spec.plus = true;
      else if (*p == u' ') spec.space = true;
      else if (*p == u'#') spec.alt = true;
      else if (*p == u'0') spec.zero = true;
      else break;
    }
    if (*p == u'*') {
      spec.width = va_arg(args, int);
      // A negative width given as an argument means left alignment, so "%*d" with -5 acts like
      // "%-5d".
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      while (IsDigit(*p)) spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (*p++ - u'0');
    }
    if (*p == u'.') {
      ++p;
      spec.precision = 0;
      if (*p == u'*') {
        // A negative value counts as no precision, since the code that uses it asks for >= 0.
        spec.precision = va_arg(args, int);
        ++p;
      } else {
        while (IsDigit(*p)) spec.precision = spec.precision * 10 + (*p++ - u'0');
      }
    }
    // Length: 0 int, 1 long, 2 long long, -1 short, -2 char, 3 size_t
    int size = 0;
    // Set by "h", so that "%hs" and "%hc" take narrow text while plain "%s" takes UTF-16.
    bool narrowText = false;
    for (;; ++p) {
      if (*p == u'l') ++size;
      else if (*p == u'h') { --size; narrowText = true; }
      else if (*p == u'L' || *p == u'q' || *p == u'j') size = 2;
      else if (*p == u'z' || *p == u't') size = 3;
      else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') { size = 2; p += 2; }
      else if (*p == u'I' && p[1] == u'3' && p[2] == u'2') { size = 0; p += 2; }
      else if (*p == u'I') size = 3;
      else break;
    }
    char16_t conv = *p;
    // The format ends inside a conversion. Leaving here keeps p from stepping over the zero unit.
    if (conv == 0) break;
    switch (conv) {
      case u'd':
      case u'i': {
        long long v = size >= 2 ? va_arg(args, long long) : size == 1 ? va_arg(args, long) : va_arg(args, int);
        // A short or char arrives as an int and is cut back to its own range: "%hd" of 70000
        // prints 4464.
        if (size == -1) v = static_cast<short>(v);
        if (size <= -2) v = static_cast<signed char>(v);
        // Negated as an unsigned number, because the smallest long long has no positive
        // counterpart.
        unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        FormatInteger(out, spec, m, v < 0, 'd');
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        unsigned long long v = size >= 2   ? va_arg(args, unsigned long long)
                               : size == 1 ? va_arg(args, unsigned long)
                                           : va_arg(args, unsigned int);
        if (size == -1) v = static_cast<unsigned short>(v);
        if (size <= -2) v = static_cast<unsigned char>(v);
        FormatInteger(out, spec, v, false, static_cast<char>(conv));
        break;
      }
      case u'p':
        FormatInteger(out, spec, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 'p');
        break;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A':
        FormatFloat(out, spec, size == 2 ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double),
                    static_cast<char>(conv));
        break;
      case u'c':
      case u'C': {
        char16_t c = static_cast<char16_t>(va_arg(args, int));
        if (conv == u'C' || narrowText) c = static_cast<unsigned char>(c);
        Pad(out, spec, u"", std::u16string_view(&c, 1), false);
        break;
      }
      case u's':
      case u'S': {
        std::u16string text;
        if (conv == u'S' || narrowText) {
          const char* s = va_arg(args, const char*);
          text = s ? Widen(s) : u"(null)";
        } else {
          const char16_t* s = va_arg(args, const char16_t*);
          text = s ? s : u"(null)";
        }
        // The precision limits how much of the text is used, counted in code units, and applies to
        // "(null)" too.
        if (spec.precision >= 0 && static_cast<int>(text.size()) > spec.precision) text.resize(spec.precision);
        Pad(out, spec, u"", text, false);
        break;
      }
      case u'n':
        (void)va_arg(args, void*);  // writing through %n is refused
        break;
      default:
        // This also makes "%%" a single "%". An unknown letter is printed as it is and takes no
        // argument.
        out.push_back(conv);
        break;
    }
  }
  return out;
}

}  // namespace

VString& VString::PrintF(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text;
  try {
    // This string is replaced only after formatting, so its own text may be among the arguments.
    text = FormatPrintF(format ? format : u"", args);
  } catch (...) {
    // va_end must run on each way out of the function, so an exception from the formatting is held
    // up here and then passed on.
    va_end(args);
    throw;
  }
  va_end(args);
  *this = FromUnits(text.data(), static_cast<int>(text.size()));
  return *this;
}

// --- Numbers -----------------------------------------------------------------

namespace {
VString FromAscii(const char* first, const char* last) {
  int n = static_cast<int>(last - first);
  return Build(n, [&](char16_t* out) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(first[i]);
    return n;
  });
}

VString HexText(unsigned long long value, int digits) {
  char buf[96];
  // The digits start at offset 64, which leaves room in front for the zeros. That is why digits is
  // limited to 64. A longer value is never cut: 0x12345 with digits 2 gives "12345".
  char* end = std::to_chars(buf + 64, buf + sizeof buf, value, 16).ptr;
  char* begin = buf + 64;
  for (char* c = begin; c < end; ++c) *c = static_cast<char>(FoldUpper(static_cast<char16_t>(*c)));
  if (digits > 64) digits = 64;
  while (end - begin < digits) *--begin = '0';
  return FromAscii(begin, end);
}

template <typename T>
VString DecimalText(T value) {
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return FromAscii(buf, end);
}
}  // namespace

// Goes through the unsigned type of the same width, so that -1 gives eight F and not sixteen.
VString VString::Hex(int value, int digits) { return HexText(static_cast<uint32_t>(value), digits); }
VString VString::Hex(unsigned int value, int digits) { return HexText(value, digits); }
VString VString::Hex(long value, int digits) { return HexText(static_cast<unsigned long>(value), digits); }
VString VString::Hex(unsigned long value, int digits) { return HexText(value, digits); }
VString VString::Hex(long long value, int digits) { return HexText(static_cast<unsigned long long>(value), digits); }
VString VString::Hex(unsigned long long value, int digits) { return HexText(value, digits); }
VString VString::Int(int value) { return DecimalText(value); }
VString VString::Int(unsigned int value) { return DecimalText(value); }
VString VString::Int(long value) { return DecimalText(value); }
VString VString::Int(unsigned long value) { return DecimalText(value); }
VString VString::Int(long long value) { return DecimalText(value); }
VString VString::Int(unsigned long long value) { return DecimalText(value); }

VString VString::Addr(const void* address) {
  // Eight digits are the least; a higher address shows all of its digits.
  return VString(u"$") + HexText(reinterpret_cast<uintptr_t>(address), 8);
}

unsigned int VString::ToUInt(unsigned int defaultValue) const {
  if (length_ == 0) return defaultValue;
  unsigned int value = 0;
  for (int i = 0; i < length_; ++i) {
    // A sign, a blank or any other unit that isn't a digit rejects the whole text, so "12a" gives
    // the default and not 12.
    if (!IsDigit(text_[i])) return defaultValue;
    // No check for overflow: the value wraps at 32 bits, so "4294967296" gives 0.
    value = value * 10u + static_cast<unsigned int>(text_[i] - u'0');
  }
  return value;
}

// --- UTF-8 bridge ------------------------------------------------------------

std::string VString::ToUtf8() const {
  std::string out;
  // One byte for each unit is exact for ASCII; other text makes the string grow.
  out.reserve(static_cast<size_t>(length_));
  for (int i = 0; i < length_; ++i) {
    uint32_t c = text_[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length_ && text_[i + 1] >= 0xDC00 && text_[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
      // of i passes the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text_[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form, so U+FFFD takes its place.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // The lead byte tells the length and the others carry six bits each: U+20AC becomes E2 82
      // AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

#ifdef __SSE2__
// ASCII lines 16 bytes at a time, CR LF to LF. The chunk is stored whole,
// then each pair's CR drops out by storing the bytes behind it once more,
// one unit further left for each CR before. Stops before a chunk that holds
// a byte from 0x80 on or a CR without LF, or that ends within 32 bytes of
// n: the stores reach up to 31 units on from o, and o stays behind in + i.
// The step is 16 bytes whatever the chunk holds, so the next chunk's loads
// do not wait for this one's masks.
inline void FoldLinesRun(const unsigned char* in, int& i, int n, char16_t*& o) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 32 <= n) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // The same 16 bytes one further on, so that a CR in the chunk's last byte still sees the LF
    // behind it.
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
    unsigned pairs = crs & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
    if ((static_cast<unsigned>(_mm_movemask_epi8(chunk)) | (crs & ~pairs)) != 0) return;
    StoreWidened(o, chunk);
    int dropped = 0;
    for (; pairs != 0; pairs &= pairs - 1, ++dropped) {
      int at = __builtin_ctz(pairs);
      // For "a\r\nb" the CR is at 1, so the bytes from the LF on are stored again from unit 1,
      // which gives a, LF, b. For a second pair dropped is 1, and its units move one more place to
      // the left.
      StoreWidened(o + at - dropped, in + i + at + 1);
    }
    i += 16;
    // If the CR was byte 15, its LF has been stored already, but o moves on by only 15. The next
    // step starts at that LF and writes it again in the same place.
    o += 16 - dropped;
  }
}
#endif

// Lines: CR LF gives LF alone, which takes one pass where a fold behind the
// decoding would take a second; any other CR stays.
template <bool Lines>
int DecodeUtf8Into(const char* bytes, int n, char16_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  char16_t* o = out;
  int i = 0;
  // Lines are folded in runs from the start and from each line end on, not
  // behind each character beyond ASCII, where the run would stop at once.
  [[maybe_unused]] bool fold = true;
  while (i < n) {
#ifdef __SSE2__
    if constexpr (Lines)
      if (fold) FoldLinesRun(in, i, n, o);
    // ASCII runs (without CR for lines) 16 bytes at a time.
    WidenRun(in, i, n, o, [](__m128i chunk) {
      int stop = _mm_movemask_epi8(chunk);
      // The top bits stop the run at bytes beyond ASCII; for lines a CR has to stop it too.
      if constexpr (Lines) stop |= _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
      return stop;
    });
    if (i >= n) break;
#endif
    unsigned char b = in[i];
    if constexpr (Lines) {
      if (b == '\r') {
        // A CR as the last byte has nothing behind it to look at and stays a CR.
        bool pair = i + 1 < n && in[i + 1] == '\n';
        *o++ = pair ? u'\n' : u'\r';
        i += pair ? 2 : 1;
        fold = true;
        continue;
      }
    }
    fold = false;
    // Two-byte characters, the most common beyond ASCII, without the general
    // checks: from 0xC2 on a lead cannot give an overlong form.
    if (b >= 0xC2 && b < 0xE0 && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
      *o++ = static_cast<char16_t>((b & 0x1F) << 6 | (in[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    uint32_t c = 0xFFFD;
    // The number of bytes that follow the lead. 9 marks a byte that can't be a lead, such as a
    // stray 0x80, and fails the range test below.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 9;
    if (extra == 0) {
      c = b;
      i += 1;
    } else if (extra <= 3 && i + extra < n) {
      uint32_t v = b & (0x3F >> extra);
      bool ok = true;
      for (int k = 1; k <= extra; ++k) {
        unsigned char t = in[i + k];
        if ((t & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        v = (v << 6) | (t & 0x3F);
      }
      // The smallest value for each length. E0 80 80 would give 0, which is below 0x800, so this
      // overlong form is refused.
      static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
      if (ok && v >= kMin[extra] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        c = v;
        i += extra + 1;
      } else {
        // Only the lead byte is passed and becomes one U+FFFD. The bytes behind it are looked at
        // afresh, so a valid character right after a broken one is not lost.
        i += 1;
      }
    } else {
      i += 1;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(c);
    }
  }
  return static_cast<int>(o - out);
}

}  // namespace

int VString::DecodeUtf8(const char* bytes, int n, char16_t* out) { return DecodeUtf8Into<false>(bytes, n, out); }

int VString::DecodeUtf8Lines(const char* bytes, int n, char16_t* out) { return DecodeUtf8Into<true>(bytes, n, out); }

VString VString::FromUtf8(std::string_view bytes) {
  int n = static_cast<int>(bytes.size());
  // The number of bytes is room enough for the units, and Filled is told how many were really
  // made.
  return Filled(n, [&](char16_t* out) { return DecodeUtf8(bytes.data(), n, out); });
}

void PrintTo(const VString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }

// --- Cursor and search -------------------------------------------------------

VStringCursor::VStringCursor(const VString& text, int position) {
  if (position < 0) position = 0;
  if (position > text.Length()) position = text.Length();
  position_ = position;
  for (int i = 0; i < position; ++i) {
    if (text[i] == u'\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
  }
}

VStringCursor::VStringCursor(const VString& text, int line, int column) {
  if (line < 0) line = 0;
  if (column < 0) column = 0;
  int i = 0;
  int n = text.Length();
  for (; i < n; ++i) {
    if (line_ == line && column_ == column) break;
    if (text[i] == u'\n') {
      if (line_ == line) break;
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
  }
  position_ = i;
}

int VSearchString::Search(const VString& text, int from) const {
  int n = text.Length();
  int m = text_.Length();
  if (from < 0 || from >= n || m == 0) return -1;
  // Letters and digits are judged by a fixed locale, so the result doesn't change with the one the
  // program has set.
  auto isWord = [](char16_t c) { return c == u'_' || iswalnum_l(static_cast<wint_t>(c), ClassifyLocale()); };
  for (int at = from; at + m <= n; ++at) {
    bool match = true;
    for (int k = 0; k < m && match; ++k) {
      char16_t a = text[at + k];
      char16_t b = text_[k];
      // Ignoring case works for a to z only, as FoldUpper leaves other letters alone.
      match = matchCase_ ? a == b : FoldUpper(a) == FoldUpper(b);
    }
    if (!match) continue;
    if (wholeWords_) {
      // A hit inside a word is passed over and the search goes on one unit further: "cat" in
      // "concat cat" is found at 7, not at 3. The start and end of the text count as word edges.
      if (at > 0 && isWord(text[at - 1])) continue;
      if (at + m < n && isWord(text[at + m])) continue;
    }
    return at;
  }
  return -1;
}

locale_t ClassifyLocale() {
  // Made once, on the first call, and kept until the process ends, so callers must not free it.
  // Plain "C" is used where the system has no "C.UTF-8".
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return locale;
}
