#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/VCrew.h"

namespace {

// Every job runs once, round after round.
TEST(VCrew, EveryJobRunsOnceAndTheCrewSharesTheRound) {
  VCrew& crew = VCrew::Get();
  for (int round = 0; round < 20; ++round) {
    std::vector<std::atomic<int>> runs(64);
    crew.Run(runs.size(), 3, [&](size_t i) { ++runs[i]; });
    for (const auto& count : runs) ASSERT_EQ(count, 1) << "round " << round;
    EXPECT_FALSE(VCrew::OnCrew());
  }
  EXPECT_GE(crew.Started(), 3u);
}

// A job that throws ends the round with its exception on the calling
// thread; the crew serves the next round.
TEST(VCrew, AnExceptionOfAJobReachesTheCaller) {
  VCrew& crew = VCrew::Get();
  EXPECT_THROW(crew.Run(100, 3,
                        [](size_t i) {
                          if (i == 37) throw std::runtime_error("job 37");
                        }),
               std::runtime_error);
  std::atomic<int> ran{0};
  crew.Run(100, 3, [&](size_t) { ++ran; });
  EXPECT_EQ(ran, 100);
}

// A job that gives a round of its own finds the crew busy and runs that
// round alone, on its own thread.
TEST(VCrew, ARoundGivenWhileTheCrewIsBusyRunsOnTheCaller) {
  VCrew& crew = VCrew::Get();
  std::atomic<int> inner{0}, elsewhere{0};
  crew.Run(8, 3, [&](size_t) {
    const std::thread::id self = std::this_thread::get_id();
    crew.Run(10, 3, [&](size_t) {
      ++inner;
      elsewhere += std::this_thread::get_id() != self;
    });
  });
  EXPECT_EQ(inner, 80);
  EXPECT_EQ(elsewhere, 0);
}

}  // namespace
