#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <climits>
#include <cstdint>
#include <memory>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "foundation/Foundation.h"

namespace {

VString Owned(const char16_t* text) { return VString(text, 0); }

TEST(VString, LiteralsShareTheirTextAndOwnNothing) {
  static const char16_t text[] = u"abc";
  VString a(text);
  VString b = a;
  EXPECT_EQ(a.Get(), text);
  EXPECT_EQ(b.Get(), text);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.RefCount(), 0);
  EXPECT_EQ(VString().Get(), VString::Empty.Get());
  EXPECT_EQ(VString(static_cast<const char16_t*>(nullptr)).Length(), 0);
}

TEST(VString, CopiesShareOneCountedBuffer) {
  VString a = Owned(u"hello");
  EXPECT_EQ(a.RefCount(), 1);
  {
    VString b = a;
    EXPECT_EQ(b.Get(), a.Get());
    EXPECT_EQ(a.RefCount(), 2);
    VString c;
    c = b;
    EXPECT_EQ(a.RefCount(), 3);
  }
  EXPECT_EQ(a.RefCount(), 1);
  VString& same = a;
  a = same;
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(a, VString(u"hello"));
}

// Copies adopted from a reserve share the buffer as counted copies do; the
// unused rest given back leaves the count exact, so the last holder frees
// the buffer (ASan tells a leak or a double free), also with threads about.
TEST(VString, AdoptedCopiesTakeReservedReferences) {
  for (bool threads : {false, true}) {
    if (threads) std::thread([] {}).join();
    auto held = std::make_unique<VString>(Owned(u"shared text"));
    held->Reserve(8);
    std::vector<VString> copies;
    for (int i = 0; i < 5; ++i) copies.push_back(VString::Adopt(*held));
    EXPECT_EQ(copies[4].Get(), held->Get());
    held->Unreserve(3);
    EXPECT_EQ(held->RefCount(), 6);
    held.reset();
    EXPECT_EQ(copies[0].RefCount(), 5);
    copies.resize(1);
    EXPECT_EQ(copies[0], VString(u"shared text"));
    EXPECT_EQ(copies[0].RefCount(), 1);
    // A literal owns nothing and counts nothing.
    VString literal(u"literal");
    literal.Reserve(4);
    EXPECT_EQ(VString::Adopt(literal).RefCount(), 0);
    literal.Unreserve(4);

    // A reserve hands out as many copies as asked, in growing batches.
    std::vector<VString> taken;
    {
      VStringReserve reserve(Owned(u"reserved"));
      for (int i = 0; i < 100; ++i) taken.push_back(reserve.Take());
      EXPECT_GE(reserve.Get().RefCount(), 101);
      reserve.Reset(Owned(u"other"));
      EXPECT_EQ(taken[0].RefCount(), 100);
      EXPECT_EQ(reserve.Take(), VString(u"other"));
    }
    EXPECT_EQ(taken[99].RefCount(), 100);
  }
}

TEST(VString, ConstructorsCopyOrRefuse) {
  static const char16_t text[] = u"abcdef";
  EXPECT_EQ(VString(text, text + 3), VString(u"abc"));
  EXPECT_EQ(VString(text, nullptr), VString(u"abcdef"));
  EXPECT_EQ(VString(text + 3, text).Length(), 0);
  EXPECT_EQ(VString(static_cast<const char16_t*>(nullptr), text).Length(), 0);
  EXPECT_EQ(VString("\xE4x"), VString(u"\u00E4x"));
  EXPECT_EQ(VString(u'x', 3), VString(u"xxx"));
  EXPECT_EQ(VString(u'x', -1).Length(), 0);
  EXPECT_EQ(VString(char16_t(0), 4).Length(), 0);
}

TEST(VString, IndexOutsideTheTextIsZero) {
  VString s = Owned(u"ab");
  EXPECT_EQ(s[1], u'b');
  const VString& c = s;
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(c[-1], 0);
  s[5] = u'x';  // the spare unit, not the text
  EXPECT_EQ(s, VString(u"ab"));
  s[0] = u'X';
  EXPECT_EQ(s, VString(u"Xb"));
  EXPECT_EQ(s.GetLastChar(), u'b');
  EXPECT_EQ(VString::Empty.GetLastChar(), 0);
}

TEST(VString, CompareUsesTheInvertedSignConvention) {
  EXPECT_GT(VString(u"ab").Compare(u"abc"), 0);
  EXPECT_LT(VString(u"abc").Compare(u"ab"), 0);
  EXPECT_GT(VString(u"B").Compare(u"a"), 0);
  EXPECT_LT(VString(u"B").CompareI(u"a"), 0);
  EXPECT_EQ(VString(u"aBc").CompareI(u"AbC"), 0);
  EXPECT_EQ(VString(u"x").Compare(u"x"), 0);
  EXPECT_GT(VString(u"_").CompareI(u"a"), 0);  // '_' orders before the lower-case letters
  EXPECT_NE(VString(u"\u00C4").CompareI(u"\u00E4"), 0);  // only A to Z fold
  EXPECT_LT(VString(u"\uFFFF").Compare(u"a"), 0);  // unsigned units
  EXPECT_TRUE(VString(u"abc").StartsWith(u"ab"));
  EXPECT_TRUE(VString(u"abc").StartsWith(VString::Empty));
  EXPECT_TRUE(VString(u"abc").EndsWith(u"bc"));
  EXPECT_FALSE(VString(u"bc").EndsWith(u"abc"));
  EXPECT_NE(VString(u"a"), VString(u"b"));
}

TEST(VString, Searches) {
  VString s(u"abcabc");
  EXPECT_EQ(s.Find(u"ca", 0), 2);
  EXPECT_EQ(s.Find(u"abc", 1), 3);
  EXPECT_EQ(s.Find(u"", 4), 4);
  EXPECT_EQ(s.Find(u"", 6), -1);
  EXPECT_EQ(s.Find(u"x", 0), -1);
  EXPECT_EQ(s.Find(u'c', 3), 5);
  EXPECT_EQ(s.Find(u'c', -1), -1);
  EXPECT_EQ(s.FindLast(u'a'), 3);
  EXPECT_EQ(VString(u"ab12c").FindDigit(0), 2);
  EXPECT_EQ(VString(u"12c").FindNoDigit(0), 2);
  EXPECT_EQ(VString(u"12").FindNoDigit(0), -1);
  EXPECT_EQ(VString(u" \t\r").FindNoWhitespace(0), 2);
  EXPECT_EQ(VString(u" \t\n").FindNoWhitespace(0), -1);

  const char16_t* table[] = {u"<<=", u"<<", u"<", nullptr};
  EXPECT_EQ(VString(u"a<<x").ContainsToken(table, 1), 1);
  EXPECT_EQ(VString(u"a<<x").ContainsToken(table, 4), -1);
  EXPECT_EQ(VString(u"<<").IsToken(table), 1);
  EXPECT_EQ(VString(u"<<<").IsToken(table), -1);
  const char16_t* withEmpty[] = {u"", u"a", nullptr};
  EXPECT_EQ(VString(u"xyz").ContainsToken(withEmpty, 2), 0);
  EXPECT_EQ(VString(u"<").IsToken(table), 2);
  EXPECT_EQ(VString().IsToken(withEmpty), 0);
  EXPECT_EQ(VString().IsToken(table), -1);
  EXPECT_EQ(VString(u"ab").IsToken(withEmpty), -1);
}

TEST(VString, PiecesShareOrBuildAsTheRulesSay) {
  VString abc = Owned(u"abc");
  EXPECT_EQ(abc.Left(5).Get(), abc.Get());
  EXPECT_EQ(abc.Left(0).Get(), VString::Empty.Get());
  VString mid = abc.Middle(0, 3);
  EXPECT_NE(mid.Get(), abc.Get());
  EXPECT_EQ(mid, abc);
  EXPECT_EQ(abc.Right(2), VString(u"bc"));
  EXPECT_EQ(abc.Middle(1, 99), VString(u"bc"));
  EXPECT_EQ(abc.Middle(3, 1).Length(), 0);
  EXPECT_EQ(VString(u"ab").Insert(99, u"x"), VString(u"abx"));
  EXPECT_EQ(VString(u"ab").Insert(1, u"x"), VString(u"axb"));
  EXPECT_EQ(abc.Insert(1, VString::Empty).Get(), abc.Get());
  EXPECT_EQ(abc.Remove(1, 99), VString(u"a"));
  EXPECT_EQ(abc.Remove(5, 1).Get(), abc.Get());
  EXPECT_EQ(abc.Remove(0, 0).Get(), abc.Get());
}

TEST(VString, ConcatenationLeavesOperandsAlone) {
  VString a = Owned(u"ab");
  VString shared = a;
  a += u"cd";
  EXPECT_EQ(a, VString(u"abcd"));
  EXPECT_EQ(shared, VString(u"ab"));
  EXPECT_EQ(shared.RefCount(), 1);
  EXPECT_EQ(VString(u"x") + u"y" + u"z", VString(u"xyz"));
  VString big(u'q', 5000);
  EXPECT_EQ((big + big).Length(), 10000);
}

TEST(VString, TrimsAndConversions) {
  struct Case {
    VString (VString::*op)() const;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {&VString::Trim, u" a b ", u"ab"},
      {&VString::Trim, u"\ta b", u"\tab"},
      {&VString::SimpleTrim, u" a b ", u"a b"},
      {&VString::SimpleTrim, u"   ", u""},
      {&VString::SimpleTrim, u"\ta\t", u"\ta\t"},
      {&VString::LowerCase, u"AbZ\u00C4", u"abz\u00C4"},
      {&VString::UpperCase, u"abz\u00E4", u"ABZ\u00E4"},
      {&VString::Convert2LFNL, u"a\r\nb\rc", u"a\r\nbc"},
      {&VString::Convert2LFNL, u"\n\n", u"\r\n\r\n"},
      {&VString::ConvertToNL, u"a\r\nb\r", u"a\nb"},
      {&VString::ConvertNL2Para, u"a\nb", u"a\u00B6b"},
      {&VString::ConvertPara2NL, u"a\u00B6b", u"a\nb"},
      {&VString::ConvertNL2Space, u"a\nb", u"a b"},
  };
  for (const auto& c : cases) EXPECT_EQ((VString(c.in).*c.op)(), VString(c.out)) << VString(c.in).ToUtf8();
  EXPECT_EQ(VString(u"   ").SimpleTrim().Get(), VString::Empty.Get());

  // Nothing to trim: an owned text is shared; a referred one is copied, as
  // the result may outlive what it refers to.
  const VString owned(u"ab", 0);
  EXPECT_EQ(owned.Trim().Get(), owned.Get());
  EXPECT_EQ(owned.SimpleTrim().Get(), owned.Get());
  VString kept, simple;
  {
    char16_t buffer[] = u"ab";
    kept = VString(buffer).Trim();
    simple = VString(buffer).SimpleTrim();
    EXPECT_NE(kept.Get(), buffer);
    EXPECT_NE(simple.Get(), buffer);
    buffer[0] = u'x';
  }
  EXPECT_EQ(kept, VString(u"ab"));
  EXPECT_EQ(simple, VString(u"ab"));
}

TEST(VString, FormatFillsPlaceholders) {
  EXPECT_EQ(VString(u"%0 has %1 items (100%%)").Format(u"List", u"3"), VString(u"List has 3 items (100%)"));
  EXPECT_EQ(VString(u"a%xb").Format(), VString(u"ab"));
  EXPECT_EQ(VString(u"a%").Format(), VString(u"a"));
  EXPECT_EQ(VString(u"[%9|%0|%1]").Format(u"0", VString::Empty, u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"),
            VString(u"[9|0|]"));
  // Any length: the result equals plain concatenation.
  VString big(u'z', 20000);
  VString result = VString(u"<%0%0>").Format(big);
  EXPECT_EQ(result, VString(u"<") + big + big + VString(u">"));
}

TEST(VString, PrintFGrowsAndIgnoresTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  VString s;
  s.PrintF(u"%s : %f milli seconds", u"Translate", 250.0);
  EXPECT_EQ(s, VString(u"Translate : 250.000000 milli seconds")) << german;
  std::setlocale(LC_NUMERIC, saved.c_str());

  struct Case {
    VString got;
    const char16_t* want;
  } cases[] = {
      {VString().PrintF(u"%d|%5d|%-5d|%05d|%+d", -42, 7, 7, -7, 3), u"-42|    7|7    |-0007|+3"},
      {VString().PrintF(u"%u %x %X %08X %o", 4294967295u, 255u, 255u, 0xABCu, 8u), u"4294967295 ff FF 00000ABC 10"},
      {VString().PrintF(u"%lld %llu %I64d", LLONG_MIN, ULLONG_MAX, 5ll),
       u"-9223372036854775808 18446744073709551615 5"},
      {VString().PrintF(u"%.2f %e %g %g", 3.14159, 12345.678, 0.0001, 1e20), u"3.14 1.234568e+04 0.0001 1e+20"},
      {VString().PrintF(u"%c%C%S%hs%.2s", u'\u20AC', 'A', "bc", "de", u"xyz"), u"\u20ACAbcdexy"},
      {VString().PrintF(u"100%% %5s|%-3s|", u"ab", u"c"), u"100%    ab|c  |"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, VString(c.want));

  VString big(u'w', 10000);
  EXPECT_EQ(VString().PrintF(u"%s%s", big.Get(), big.Get()).Length(), 20000);
}

TEST(VString, NumbersAsText) {
  EXPECT_EQ(VString::Hex(255, 4), VString(u"00FF"));
  EXPECT_EQ(VString::Hex(0x12345, 2), VString(u"12345"));
  EXPECT_EQ(VString::Hex(-1, 0), VString(u"FFFFFFFF"));
  EXPECT_EQ(VString::Hex(0xFFFFFFFFFFull, 12), VString(u"00FFFFFFFFFF"));
  EXPECT_EQ(VString::Int(INT_MIN), VString(u"-2147483648"));
  EXPECT_EQ(VString::Int(LLONG_MIN), VString(u"-9223372036854775808"));
  EXPECT_EQ(VString::Int(4294967295u), VString(u"4294967295"));
  EXPECT_EQ(VString::Addr(reinterpret_cast<const void*>(0x1000)), VString(u"$00001000"));
  EXPECT_EQ(VString::Addr(reinterpret_cast<const void*>(0x123456789Aull)), VString(u"$123456789A"));
  EXPECT_EQ(VString::Empty.ToUInt(7), 7u);
  EXPECT_EQ(VString(u"12a").ToUInt(7), 7u);
  EXPECT_EQ(VString(u"0042").ToUInt(7), 42u);
  EXPECT_EQ(VString(u"4294967297").ToUInt(0), 1u);
}

TEST(VString, Utf8Bridge) {
  VString s(u"a\u00E4\u20AC\U0001F600");
  EXPECT_EQ(s.ToUtf8(), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(VString::FromUtf8(s.ToUtf8()), s);
  EXPECT_EQ(VString::FromUtf8("\xFF" "a\xE2\x82"), VString(u"\uFFFDa\uFFFD\uFFFD"));
}

TEST(VString, CopiesAcrossThreadsKeepCountsExact) {
  VString shared = Owned(u"shared text of several units");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        VString copy = shared;
        VString piece = copy.Left(5) + copy.Right(3);
        ASSERT_EQ(piece.Length(), 8);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.RefCount(), 1);
}

// Buffers of every pool and of the heap are built on one thread and dropped
// on another, so the pools are taken from and given back to concurrently.
TEST(VString, ThreadsBuildAndDropStringsOfEverySize) {
  const VString shared = Owned(u"shared");
  constexpr int kThreads = 8;
  std::mutex slotsLock;
  std::vector<VString> slots(kThreads);
  std::atomic<int> wrong{0};
  // A string made below: n copies of one letter, then "shared-" and a number.
  auto wellFormed = [&](const VString& s) {
    int dash = s.Find(u"-");
    int n = dash - shared.Length();
    if (s.Length() == 0) return true;
    if (n < 0 || !(s.Middle(n, shared.Length()) == shared) || s.Right(s.Length() - dash - 1).ToUInt(~0u) == ~0u)
      return false;
    for (int i = 1; i < n; ++i)
      if (s[i] != s[0]) return false;
    return true;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4000; ++i) {
        VString letters(static_cast<char16_t>(u'a' + t), i % 130);
        VString made = VString(u"%0%1-%2").Format(letters, shared, VString::Int(i));
        VString copy = made;
        {
          std::lock_guard lock(slotsLock);
          std::swap(slots[(t + i) % kThreads], copy);
        }
        if (!wellFormed(copy) || !wellFormed(made)) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  for (const VString& s : slots) EXPECT_EQ(s.RefCount(), s.Length() ? 1 : 0);
}

TEST(VStringCursor, LinesAndColumns) {
  VString text(u"ab\ncd");
  VStringCursor at(text, 4);
  EXPECT_EQ(at.GetLine(), 1);
  EXPECT_EQ(at.GetColumn(), 1);
  VStringCursor clamped(text, 99);
  EXPECT_EQ(clamped.GetPosition(), 5);
  VStringCursor past(text, 0, 9);
  EXPECT_EQ(past.GetLine(), 0);
  EXPECT_EQ(past.GetColumn(), 2);
  EXPECT_EQ(past.GetPosition(), 2);
  VStringCursor exact(text, 1, 1);
  EXPECT_EQ(exact.GetPosition(), 4);
  VStringCursor end(text, 5, 0);
  EXPECT_EQ(end.GetLine(), 1);
  EXPECT_EQ(end.GetPosition(), 5);
}

TEST(VSearchString, CaseAndWholeWords) {
  VSearchString words(u"ab", 0, 1, 0);
  EXPECT_EQ(words.Search(u"x AB y", 0), 2);
  EXPECT_EQ(words.Search(u"xab", 0), -1);
  EXPECT_EQ(words.Search(u"ab_ ab", 0), 4);
  EXPECT_EQ(words.Search(u"\u00E9ab ab", 0), 4);  // a non-ASCII letter is part of the word
  VSearchString exact(u"ab", 1, 0, 0);
  EXPECT_EQ(exact.Search(u"AB ab", 0), 3);
  EXPECT_EQ(exact.Search(u"AB ab", 4), -1);
  EXPECT_EQ(exact.Search(u"ab", -1), -1);
  EXPECT_EQ(VSearchString(u"", 0, 0, 0).Search(u"ab", 0), -1);
}

TEST(VAllocator, ChunksAndBlocks) {
  VAllocator odd(10);
  EXPECT_EQ(odd.GetBlockSize(), 16);
  void* first = odd.Alloc();
  EXPECT_EQ(odd.GetCreatedBlocks(), 1024);
  odd.Free(first);
  EXPECT_EQ(odd.Alloc(), first);  // the freed block is the new head

  struct Expect {
    int blockSize;
    int blocks;
  } pools[] = {{24, 682}, {40, 409}, {72, 227}, {136, 120}, {200, 81}};
  for (auto p : pools) {
    VAllocator pool(p.blockSize);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(pool.GetCreatedBlocks(), p.blocks) << p.blockSize;
    // The last block of a chunk is handed out first.
    EXPECT_EQ(static_cast<char*>(a) - static_cast<char*>(b), p.blockSize);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    pool.Free(a);
    pool.Free(b);
  }
  VAllocator big(4096);
  big.Alloc();
  EXPECT_EQ(big.GetCreatedBlocks(), 16);  // 64 blocks would exceed 64 KB
  VAllocator huge(70000);
  void* block = huge.Alloc();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(huge.GetCreatedBlocks(), 1);
  std::memset(block, 0xAB, 70000);
  huge.Free(block);
}

// Each further chunk is twice the one before; freed blocks are handed out
// again before any new chunk, and no block is handed out twice.
TEST(VAllocator, LaterChunksGrowAndFreedBlocksComeFirst) {
  VAllocator pool(16);
  std::set<void*> blocks;
  for (int i = 0; i < 1024 + 2048 + 1; ++i) blocks.insert(pool.Alloc());
  EXPECT_EQ(blocks.size(), 3073u);
  EXPECT_EQ(pool.GetCreatedBlocks(), 1024 + 2048 + 4096);
  for (void* block : blocks) pool.Free(block);
  EXPECT_EQ(pool.GetUsedBlocks(), 0);
  for (int i = 0; i < 3073; ++i) EXPECT_EQ(blocks.count(pool.Alloc()), 1u);
  EXPECT_EQ(pool.GetCreatedBlocks(), 1024 + 2048 + 4096);
}

// Threads that take and give back blocks through caches of their own never
// hold a block at the same time, and once the caches end every block is
// counted free again and handed out before a new chunk; blocks too small
// for batches (8 bytes) too.
TEST(VAllocator, ThreadCachesShareThePoolSafely) {
  for (int size : {8, 48}) {
    VAllocator pool(size);
    constexpr int kThreads = 4, kRounds = 3000;
    std::vector<std::vector<void*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        VAllocator::VThreadCache cache;
        std::vector<void*>& mine = held[t];
        for (int i = 0; i < kRounds; ++i) {
          mine.push_back(pool.Alloc());
          // Each block holds its thread's number while it is held.
          std::memset(mine.back(), t, static_cast<size_t>(size));
          if (i % 3 == 2) {
            for (int k = 0; k < 2; ++k) {
              void* block = mine[mine.size() - 1 - static_cast<size_t>(k)];
              ASSERT_EQ(*static_cast<unsigned char*>(block) + 0, t);
              pool.Free(block);
            }
            mine.resize(mine.size() - 2);
          }
        }
      });
    for (std::thread& thread : threads) thread.join();
    std::set<void*> live;
    for (const auto& mine : held) live.insert(mine.begin(), mine.end());
    EXPECT_EQ(live.size(), static_cast<size_t>(kThreads * kRounds / 3)) << size;
    EXPECT_EQ(pool.GetUsedBlocks(), static_cast<int>(live.size())) << size;
    for (void* block : live) pool.Free(block);
    EXPECT_EQ(pool.GetUsedBlocks(), 0) << size;
    const int created = pool.GetCreatedBlocks();
    for (int i = 0; i < created; ++i) pool.Alloc();
    EXPECT_EQ(pool.GetCreatedBlocks(), created) << size;
  }
}

// Chunks grow to 2 MB, placed on a 2 MB boundary; their blocks are all
// usable and the pool gives the chunks back when it goes.
TEST(VAllocator, LargestChunksSitOnTheirOwnSizeBoundary) {
  constexpr int kBlock = 64;
  constexpr uintptr_t kLargest = 2 << 20;
  auto pool = std::make_unique<VAllocator>(kBlock);
  std::vector<void*> blocks;
  for (bool largest = false; !largest;) {
    const int before = pool->GetCreatedBlocks();
    void* block = pool->Alloc();
    std::memset(block, 0x5A, kBlock);
    blocks.push_back(block);
    // The first block of a chunk is its last one.
    if (pool->GetCreatedBlocks() - before == static_cast<int>(kLargest / kBlock)) {
      largest = true;
      EXPECT_EQ((reinterpret_cast<uintptr_t>(block) + kBlock) % kLargest, 0u);
    }
    ASSERT_LT(blocks.size(), 1u << 20);
  }
  for (int i = 0; i < 1000; ++i) std::memset(pool->Alloc(), 0xA5, kBlock);
  for (void* block : blocks) pool->Free(block);
  EXPECT_EQ(pool->GetUsedBlocks(), 1000);
  pool.reset();
}

// Thread caches that take blocks of 2 MB chunks have the next chunk made
// ready ahead; every block is still handed out once, and chunks made ready
// but not taken are given back.
TEST(VAllocator, ThreadCachesOverManyLargestChunks) {
  constexpr int kBlock = 64, kThreads = 4, kPerThread = 80000;
  VAllocator pool(kBlock);
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      VAllocator::VThreadCache cache;
      for (int i = 0; i < kPerThread; ++i) {
        held[t].push_back(pool.Alloc());
        std::memset(held[t].back(), t, kBlock);
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::set<void*> live;
  for (int t = 0; t < kThreads; ++t)
    for (void* block : held[t]) {
      live.insert(block);
      ASSERT_EQ(*static_cast<unsigned char*>(block) + 0, t);
    }
  EXPECT_EQ(live.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(pool.GetUsedBlocks(), kThreads * kPerThread);
  // Several chunks of 2 MB, none handed out twice.
  EXPECT_GT(pool.GetCreatedBlocks(), 5 * (2 << 20) / kBlock);
  VAllocator::ReleaseUntouchedPages();
  for (void* block : live) pool.Free(block);
  EXPECT_EQ(pool.GetUsedBlocks(), 0);
}

// The pages of a newest 2 MB chunk that no block came from are given back,
// those with blocks keep them; blocks from the given-back pages are usable.
TEST(VAllocator, UntouchedPagesOfTheNewestChunkAreGivenBack) {
  constexpr int kBlock = 64;
  constexpr size_t kLargest = 2 << 20;
  constexpr size_t kPage = 4096;
  VAllocator pool(kBlock);
  std::vector<char*> blocks;
  // Up to the first block of the first 2 MB chunk, its last one.
  for (int before = 0; pool.GetCreatedBlocks() - before != static_cast<int>(kLargest / kBlock);) {
    before = pool.GetCreatedBlocks();
    blocks.push_back(static_cast<char*>(pool.Alloc()));
  }
  // Two pages' worth of blocks at the top of the chunk, numbered.
  char* const top = blocks.back() + kBlock;
  char* const chunk = top - kLargest;
  for (int i = 1; i < static_cast<int>(2 * kPage / kBlock); ++i) blocks.push_back(static_cast<char*>(pool.Alloc()));
  for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], static_cast<int>(i % 251), kBlock);

  VAllocator::ReleaseUntouchedPages();
  std::vector<unsigned char> resident(kLargest / kPage);
  ASSERT_EQ(mincore(chunk, kLargest, resident.data()), 0);
  const size_t given = (blocks.back() - chunk) / kPage;
  size_t kept = 0;
  for (size_t page = 0; page < given; ++page) kept += resident[page] & 1;
  EXPECT_EQ(kept, 0u);
  for (size_t page = given; page < resident.size(); ++page) EXPECT_EQ(resident[page] & 1, 1) << page;
  for (size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(blocks[i][kBlock - 1], static_cast<char>(i % 251)) << i;
  // The rest of the chunk is handed out as before.
  char* next = static_cast<char*>(pool.Alloc());
  EXPECT_EQ(next, blocks.back() - kBlock);
  std::memset(next, 0x5A, kBlock);
}

// Once every block of a pool is back, its chunks are handed out again in the
// order of the first time, so that a tree freed and built again lies in
// memory as the first did; no chunk is added and the pages the blocks came
// from stay. While a block is held nothing is handed out twice.
TEST(VAllocator, AnEmptiedPoolHandsOutItsChunksAgainInTheFirstOrder) {
  constexpr int kBlock = 64;
  constexpr int kCount = 3 * (2 << 20) / kBlock;
  VAllocator pool(kBlock);
  std::vector<void*> first(kCount);
  for (void*& block : first) std::memset(block = pool.Alloc(), 1, kBlock);
  const int created = pool.GetCreatedBlocks();
  VAllocator::ReleaseUntouchedPages();
  std::vector<void*> shuffled = first;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (void* block : shuffled) pool.Free(block);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(pool.Alloc(), first[i]) << i;
  EXPECT_EQ(pool.GetCreatedBlocks(), created);
  VAllocator::ReleaseUntouchedPages();
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(static_cast<char*>(first[i])[kBlock - 1], 1) << i;

  for (int i = 1; i < kCount; ++i) pool.Free(first[i]);
  std::set<void*> again;
  for (int i = 1; i < kCount; ++i) again.insert(pool.Alloc());
  EXPECT_EQ(again.size(), static_cast<size_t>(kCount - 1));
  EXPECT_EQ(again.count(first[0]), 0u);
  for (void* block : again) pool.Free(block);
  pool.Free(first[0]);
  EXPECT_EQ(pool.GetUsedBlocks(), 0);
}

TEST(VException, DefaultsAndCatching) {
  try {
    throw VOutOfMemory();
  } catch (const VString& s) {
    EXPECT_EQ(s, VString(u"Out of memory exception"));
  }
  try {
    throw VAssertion(u"VVerifier::Expression()");
  } catch (const VException& e) {
    EXPECT_EQ(e, VString(u"VVerifier::Expression()"));
  }
  EXPECT_EQ(VException(), VString(u"Generic exception"));
  EXPECT_EQ(VMutex::VInvalidMutex(), VString(u"Can not create mutex"));
  VException formatted(VString(u"Invalid node index '%0'").Format(VString::Int(7)));
  VException copy = formatted;
  EXPECT_EQ(copy.Get(), formatted.Get());
  EXPECT_EQ(formatted.RefCount(), 2);
  EXPECT_EQ(copy, VString(u"Invalid node index '7'"));
}

TEST(VMutex, WaitersEnterOneByOne) {
  VMutex lock;
  int inside = 0;
  int maxInside = 0;
  int entered = 0;
  lock.Reserve();
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        VMutex::VAutoLock guard(&lock);
        ++inside;
        if (inside > maxInside) maxInside = inside;
        ++entered;
        --inside;
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(entered, 0);  // all three wait on the held lock
  lock.Release();
  for (auto& t : threads) t.join();
  EXPECT_EQ(entered, 6000);
  EXPECT_EQ(maxInside, 1);
  VMutex::VAutoLock none(nullptr);
}

}  // namespace
