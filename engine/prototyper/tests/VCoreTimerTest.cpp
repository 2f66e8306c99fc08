// The prototyper's timers: schedules on the tick counter, firing order and
// the intrinsics the program reaches them by.
#include <time.h>

#include "RuntimeWorld.h"

namespace {

using runtime::gTicks;
using runtime::World;

// Runs one timer at a time through Start and Process and reads its schedule back from due, where 0
// means that nothing is scheduled.
TEST(CoreTimer, SchedulesFollowThePeriodGrid) {
  World world;
  VCoreTimer& timers = *world.timers;
  const uint32_t T = 100000;
  struct Step {
    uint32_t at;
    int fired;
    uint32_t due;
  };
  // The first deadline is startAt + initial, or startAt + repeat if only repeat is positive.
  // Fallen behind: due at T but processed at T + 350, the timer fires once and moves to T + 400,
  // skipping the grid points it missed. Across the wrap: 0xFFFFFF00 + 0x200 gives 0x100 in 32
  // bits, and 0xFFFFFFFF must still count as earlier. Due at 0: 0xFFFFFF9C + 100 wraps to 0, the
  // unscheduled value, so the deadline becomes 1.
  struct Case {
    const char* what;
    uint32_t startAt;
    int32_t initial, repeat;
    uint32_t due;
    std::vector<Step> steps;
  } cases[] = {
      {"repeat only", T, 0, 100, T + 100, {{T + 99, 0, T + 100}, {T + 100, 1, T + 200}, {T + 100, 0, T + 200}}},
      {"fallen behind", T - 100, 0, 100, T, {{T + 350, 1, T + 400}, {T + 399, 0, T + 400}}},
      {"one-shot", T, 50, 0, T + 50, {{T + 60, 1, 0}, {T + 1000, 0, 0}}},
      {"negative times", T, -5, -7, 0, {{T + 1000, 0, 0}}},
      {"negative initial", T, -5, 100, T + 100, {{T + 100, 1, T + 200}}},
      {"across the wrap", 0xFFFFFF00u, 0x200, 0, 0x100, {{0xFFFFFFFFu, 0, 0x100}, {0, 0, 0x100}, {0x100, 1, 0}}},
      {"due at 0", 0xFFFFFF9Cu, 100, 0, 1, {{0, 0, 1}, {1, 1, 0}}},
  };
  for (const Case& c : cases) {
    const uint32_t handle = timers.Create(VPath(u"@00000001"));
    gTicks = c.startAt;
    timers.Start(handle, c.initial, c.repeat);
    EXPECT_EQ(timers.Find(handle)->due, c.due) << c.what;
    for (const Step& step : c.steps) {
      gTicks = step.at;
      EXPECT_EQ(timers.Process(), step.fired) << c.what << " at " << step.at;
      EXPECT_EQ(timers.Find(handle)->due, step.due) << c.what << " at " << step.at;
      // Expire is not called here, so the mark is cleared by hand and the next step starts with
      // nothing pending.
      timers.Find(handle)->expired = 0;
    }
    timers.Destroy(handle);
  }
}

TEST(CoreTimer, UnknownHandlesAreRefused) {
  World world;
  VCoreTimer& timers = *world.timers;
  const uint32_t first = timers.Create(VPath(u"@00000001"));
  const uint32_t second = timers.Create(VPath(u"@00000002"));
  EXPECT_NE(first, second);
  EXPECT_EQ(timers.GetHead()->id, second);
  timers.Destroy(first);
  // The unary plus turns each lambda into a function pointer; without it the three have different
  // types and the braced list does not compile.
  for (auto call : {+[](VCoreTimer& t, uint32_t h) { t.Destroy(h); }, +[](VCoreTimer& t, uint32_t h) { t.Reset(h); },
                    +[](VCoreTimer& t, uint32_t h) { t.Start(h, 1, 1); }}) {
    try {
      call(timers, first);
      ADD_FAILURE() << "no exception";
    } catch (const VCoreTimer::VInvalidTimer& e) {
      EXPECT_EQ(VString(e), VString(u"Invalid timer ID"));
    }
  }
  EXPECT_EQ(timers.GetHead()->id, second);
  EXPECT_EQ(timers.GetHead()->next, nullptr);
}

TEST(CoreTimer, TimerObjectsFireNewestFirstUntilOneFails) {
  World world;
  gTicks = 5000;
  const VPath tick = world.New(u"Runtime::Tick");
  const VPath tock = world.New(u"Runtime::Tock");
  ASSERT_EQ(tock.Length(), 9) << world.All();
  // The program holds a small id, not an address.
  EXPECT_EQ(world.Value(tick + u".timer"), FromHandle(1));
  for (const VPath& object : {tick, tock})
    EXPECT_EQ(world.Call(object, u"Start", VStringVector(u"0", u"100")), VString(u"void")) << world.All();
  // Both timers started at 5000 with a period of 100. Process counts and marks the due ones; their
  // triggers run in Expire.
  gTicks = 5100;
  EXPECT_EQ(world.timers->Process(), 2);
  EXPECT_EQ(world.timers->Expire(), 1);
  EXPECT_EQ(world.Traces(), "trace: \"tock\".|trace: \"tick\".|");

  // A failing trigger clears the rest unfired.
  const VPath broken = world.New(u"Runtime::Broken");
  world.Call(broken, u"Start", VStringVector(u"0", u"100"));
  // Broken started at 5100, so it falls due together with the second period of the other two. As
  // the newest it goes first, and its failure keeps them from tracing.
  gTicks = 5200;
  EXPECT_EQ(world.timers->Process(), 3);
  EXPECT_EQ(world.timers->Expire(), 0);
  EXPECT_EQ(world.Traces(), "");
  EXPECT_EQ(world.timers->Expire(), 1);
  EXPECT_EQ(world.Traces(), "");

  // Stopped, it stays quiet; destroyed twice, the program hears of it.
  world.Call(tick, u"Stop");
  // Tock and broken remain: a failed trigger does not take its timer off the schedule.
  gTicks = 5300;
  EXPECT_EQ(world.timers->Process(), 2);
  world.sink.Clear(0);
  EXPECT_EQ(world.Call(tick, u"Done"), VString(u"void"));
  EXPECT_EQ(world.Call(tick, u"Done"), VString());
  const std::string log = world.All();
  EXPECT_NE(log.find("Invalid timer ID"), std::string::npos) << log;
}

TEST(CoreTimer, TimeAndTicksIntrinsics) {
  World world;
  gTicks = 0xFFFFFFF0u;
  VOperators* operators = world.proto->GetOperators();
  EXPECT_EQ(operators->Find(u"KvGetTicks()")->Call(VStringVector()), VString(u"4294967280"));
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const int64_t expected = static_cast<int64_t>(now) + local.tm_gmtoff;
  const int64_t seen = ToInt64(operators->Find(u"KvGetTime()")->Call(VStringVector()));
  // The clock was read before the call, so the intrinsic's local time can only be equal or
  // slightly later.
  EXPECT_LE(seen - expected, 2);
  EXPECT_GE(seen - expected, 0);

  // A timer made later takes the intrinsics over; once it is gone they refuse.
  world.timers = std::make_unique<VCoreTimer>(world.proto.get());
  // The new timer is built before the assignment destroys the old one, so the old destructor must
  // leave the new registration alone.
  EXPECT_EQ(operators->Find(u"KvCreateTimer()")->Call(VStringVector(u"@00000001")), FromHandle(1));
  world.timers.reset();
  EXPECT_THROW(operators->Find(u"KvCreateTimer()")->Call(VStringVector(u"@00000001")), VCoreTimer::VInvalidTimer);
}

}  // namespace
