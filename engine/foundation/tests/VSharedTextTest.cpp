#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/VSharedText.h"

namespace {

// A holder reads back the very string it was given (buffer, length and
// capacity); holders of one such string share one record, holders of equal
// texts in different buffers do not.
TEST(VSharedText, HoldersOfOneStringShareARecord) {
  const int before = VSharedText::CountRecords();
  const VString owned(u"Shared", 0);
  const VString equal(u"Shared", 0);
  const VString literal(u"Shared");
  const VString part = VString(u"Shared text", 0).Left(6);
  std::vector<std::unique_ptr<VSharedText>> holders;
  for (int i = 0; i < 100; ++i) holders.push_back(std::make_unique<VSharedText>(owned));
  EXPECT_EQ(VSharedText::CountRecords(), before + 1);
  for (const VString* s : {&equal, &literal, &part}) {
    holders.push_back(std::make_unique<VSharedText>(*s));
    const VString& read = holders.back()->Get();
    EXPECT_EQ(read.Get(), s->Get());
    EXPECT_EQ(read.Capacity(), s->Capacity());
    EXPECT_EQ(read, VString(u"Shared"));
  }
  EXPECT_EQ(VSharedText::CountRecords(), before + 4);
  EXPECT_EQ(holders.front()->Get().Get(), owned.Get());
  // The record holds the buffer: the string outlives every copy given.
  EXPECT_EQ(owned.RefCount(), 2);
  holders.clear();
  EXPECT_EQ(VSharedText::CountRecords(), before);
  EXPECT_EQ(owned.RefCount(), 1);

  VSharedText empty(VString::Empty), none;
  EXPECT_EQ(empty.Get(), VString());
  EXPECT_EQ(none.Get().Length(), 0);
  EXPECT_EQ(VSharedText::CountRecords(), before);
}

TEST(VSharedText, CopiesAssignmentsAndSetKeepTheCounts) {
  const int before = VSharedText::CountRecords();
  const VString a(u"a", 0), b(u"b", 0);
  {
    VSharedText x(a);
    VSharedText y(x);
    VSharedText z(b);
    EXPECT_EQ(VSharedText::CountRecords(), before + 2);
    z = x;
    EXPECT_EQ(VSharedText::CountRecords(), before + 1);
    VSharedText& same = z;
    z = same;
    y.Set(b);
    x.Set(b);
    EXPECT_EQ(x.Get(), b);
    EXPECT_EQ(z.Get(), a);
    EXPECT_EQ(VSharedText::CountRecords(), before + 2);
    z.Set(VString::Empty);
    EXPECT_EQ(VSharedText::CountRecords(), before + 1);
  }
  EXPECT_EQ(VSharedText::CountRecords(), before);
}

// A thread takes a string again without the lock when it took it lately:
// not once the record went and came back for another string.
TEST(VSharedText, StringTakenAgainAfterItsRecordWentToAnother) {
  const int before = VSharedText::CountRecords();
  const VString a(u"a", 0);
  { VSharedText gone(a); }
  // Enough others that one of them gets the record that went.
  std::vector<VString> texts;
  for (int i = 0; i < 2000; ++i) texts.push_back(VString(u"o") + VString::Int(i));
  std::vector<VSharedText> others(texts.begin(), texts.end());
  VSharedText again(a);
  EXPECT_EQ(again.Get().Get(), a.Get());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(others[i].Get().Get(), texts[i].Get()) << i;
  EXPECT_EQ(VSharedText::CountRecords(), before + 2001);
  {
    // Taken lately and still held: the same record.
    VSharedText more(a);
    EXPECT_EQ(VSharedText::CountRecords(), before + 2001);
  }
  others.clear();
  again.Set(VString::Empty);
  EXPECT_EQ(VSharedText::CountRecords(), before);
  EXPECT_EQ(a.RefCount(), 1);
}

// Enough strings to fill several chunks of records and grow and shrink the
// tables; freed records are used again and read back their new string.
TEST(VSharedText, ManyStringsComeAndGo) {
  const int before = VSharedText::CountRecords();
  std::vector<VString> texts;
  for (int i = 0; i < 150000; ++i) texts.push_back(VString(u"t") + VString::Int(i));
  std::vector<VSharedText> held;
  held.reserve(texts.size());
  for (const VString& text : texts) held.emplace_back(text);
  EXPECT_EQ(VSharedText::CountRecords(), before + 150000);
  // Every other one goes, then comes back in another order.
  for (size_t i = 0; i < held.size(); i += 2) held[i].Set(VString::Empty);
  EXPECT_EQ(VSharedText::CountRecords(), before + 75000);
  for (size_t i = held.size(); i >= 2; i -= 2) held[i - 2].Set(texts[i - 2]);
  for (size_t i = 0; i < held.size(); ++i) ASSERT_EQ(held[i].Get().Get(), texts[i].Get()) << i;
  held.clear();
  EXPECT_EQ(VSharedText::CountRecords(), before);
}

// Threads that take and drop the same strings and their own at once.
TEST(VSharedText, ThreadsShareAndDropAtOnce) {
  const int before = VSharedText::CountRecords();
  std::vector<VString> common;
  for (int i = 0; i < 64; ++i) common.push_back(VString(u"c") + VString::Int(i));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&common, t] {
      std::vector<VSharedText> mine;
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500; ++i) {
          mine.emplace_back(common[static_cast<size_t>(i % 64)]);
          mine.emplace_back(VString(u"own") + VString::Int(t * 1000 + i));
        }
        for (size_t i = 0; i < mine.size(); i += 2)
          if (mine[i].Get() != common[(i / 2) % 64]) ADD_FAILURE() << "thread " << t;
        mine.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(VSharedText::CountRecords(), before);
}

// A pinned record stays for good, whoever held it before or after, also
// when threads take and drop it at once; its holders read back the string.
TEST(VSharedText, PinnedRecordStaysWhateverItsHoldersDo) {
  static const VString pinned(u"Pinned", 0);
  const int before = VSharedText::CountRecords();
  auto early = std::make_unique<VSharedText>(pinned);
  VSharedText::Pin(pinned);
  VSharedText::Pin(VString::Empty);
  EXPECT_EQ(VSharedText::CountRecords(), before + 1);
  early.reset();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int round = 0; round < 200; ++round) {
        std::vector<VSharedText> holders(20, VSharedText(pinned));
        VSharedText other(VString(u"other", 0));
        other = holders.front();
        holders.front().Set(VString::Empty);
        for (size_t i = 1; i < holders.size(); ++i)
          if (holders[i].Get().Get() != pinned.Get()) ADD_FAILURE();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(VSharedText::CountRecords(), before + 1);
  VSharedText again(pinned);
  EXPECT_EQ(again.Get().Get(), pinned.Get());
  EXPECT_EQ(pinned.RefCount(), 2);
}

// Threads in batches take names many times over, drop them at any time and
// take others that push them out of their caches: every holder reads back
// the very string it was given, and once the batches end no record is left.
TEST(VSharedText, BatchesGiveBackWhatTheyDidNotHandOut) {
  std::thread([] {}).join();
  const int before = VSharedText::CountRecords();
  std::vector<VString> common;
  for (int i = 0; i < 16; ++i) common.push_back(VString(u"n") + VString::Int(i));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&common, t] {
      VSharedText::VBatch outer;
      for (int round = 0; round < 5; ++round) {
        VSharedText::VBatch inner;
        std::vector<std::pair<VSharedText, VString>> mine;
        for (int i = 0; i < 3000; ++i) {
          const VString& name = common[static_cast<size_t>(i % 16)];
          mine.emplace_back(VSharedText(name), name);
          if (i % 7 == 0) {
            const VString own = VString(u"own") + VString::Int(t * 100000 + round * 3000 + i);
            mine.emplace_back(VSharedText(own), own);
          }
          if (i % 5 == 0) mine.erase(mine.begin());
        }
        for (const auto& [held, given] : mine)
          if (held.Get().Get() != given.Get()) ADD_FAILURE() << "thread " << t;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(VSharedText::CountRecords(), before);
  {
    VSharedText::VBatch batch;
    std::vector<VSharedText> holders;
    for (int i = 0; i < 40; ++i) holders.emplace_back(common[0]);
    EXPECT_EQ(VSharedText::CountRecords(), before + 1);
    EXPECT_EQ(holders.back().Get().Get(), common[0].Get());
  }
  EXPECT_EQ(VSharedText::CountRecords(), before);
  EXPECT_EQ(common[0].RefCount(), 1);
}

// A string held apart from the table (a running object's name) has a record
// of its own while it is held: a holder of the same string finds the
// table's record, not that one, and either goes with its last holder, also
// when threads make and drop both kinds at once and records change hands.
TEST(VSharedText, UnlistedRecordsStayOutOfTheTable) {
  const int before = VSharedText::CountRecords();
  const VString text = VString(u"@") + VString::Int(4711);
  {
    VSharedText own;
    own.SetUnlisted(text);
    VSharedText listed(text);
    EXPECT_EQ(VSharedText::CountRecords(), before + 2);
    VSharedText copy(own);
    VSharedText again(text);
    EXPECT_EQ(VSharedText::CountRecords(), before + 2);
    own.Set(VString::Empty);
    listed.Set(VString::Empty);
    EXPECT_EQ(VSharedText::CountRecords(), before + 2);
    EXPECT_EQ(copy.Get().Get(), text.Get());
    EXPECT_EQ(again.Get().Get(), text.Get());
    copy = again;
    EXPECT_EQ(VSharedText::CountRecords(), before + 1);
  }
  EXPECT_EQ(VSharedText::CountRecords(), before);
  EXPECT_EQ(text.RefCount(), 1);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int round = 0; round < 10; ++round) {
        std::vector<std::pair<VSharedText, VString>> mine;
        for (int i = 0; i < 400; ++i) {
          const VString name = VString(u"@") + VString::Int(t * 100000 + round * 1000 + i);
          VSharedText own;
          own.SetUnlisted(name);
          mine.emplace_back(own, name);
          mine.emplace_back(VSharedText(name), name);
          if (i % 3 == 0) mine.erase(mine.begin() + static_cast<long>(mine.size() / 2));
        }
        for (const auto& [held, given] : mine)
          if (held.Get().Get() != given.Get()) ADD_FAILURE() << "thread " << t;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(VSharedText::CountRecords(), before);
}

}  // namespace
