#include "operators/VRandom.h"

#include <atomic>

namespace {

// A 64-bit linear congruential step; its high bits are well mixed, its low
// bits are not, so draws come from bits 48 to 62.
constexpr uint64_t kMultiplier = 6364136223846793005u;
constexpr uint64_t kIncrement = 1442695040888963407u;

constexpr uint64_t StateOf(uint32_t seed) { return seed * kMultiplier + kIncrement; }

// Threads share the sequence; the exchange keeps concurrent draws from
// handing out the same state twice.
std::atomic<uint64_t> state{StateOf(1)};

}  // namespace

void VRandom::Seed(uint32_t seed) { state.store(StateOf(seed), std::memory_order_relaxed); }

int VRandom::Next() {
  uint64_t current = state.load(std::memory_order_relaxed);
  uint64_t next;
  do {
    next = current * kMultiplier + kIncrement;
  } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 48) & RandMax);
}
