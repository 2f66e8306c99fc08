// Builds of several profiles on the build thread, and stopping them.
#include <chrono>
#include <thread>

#include "BuilderTesting.h"

namespace {

// Waits for the manager; false when it did not finish within the time.
bool WaitDone(const VBuilderMgr& manager, int seconds = 60) {
  // A steady clock keeps the deadline unaffected by changes to the system time.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!manager.IsDone()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An entry counts when it equals the whole line, severity prefix included. Matching by prefix
// needs a count_if, as in the test of the failed profile.
int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

const std::string kAborted = Fatal(VBuilderMgr::MsgAborted);
const std::string kNothing = "Information: " + VBuilderMgr::MsgNoProfiles.ToUtf8();

TEST(BuilderMgr, EmptyListsAndEarlyStops) {
  // The stop in these cases comes before Start. An empty list is still reported and the abort
  // follows it; with one profile the abort is the sole message, so the build hasn't begun.
  const struct {
    int profiles;
    int stop;
    std::vector<std::string> messages;
  } cases[] = {
      {0, 0, {kNothing}},
      {0, 1, {kNothing, kAborted}},
      {1, 1, {kAborted}},
  };
  for (const auto& c : cases) {
    BuilderProject project;
    // The profiles number serves as a flag here: any value but 0 gives the list with the one
    // profile Build.
    VBuilderMgr manager(&project.storage, c.profiles ? VStringVector(VString(u"Build")) : VStringVector(),
                        &project.sink);
    if (c.stop) manager.Stop();
    // A manager that hasn't been started isn't done, even when it has already been told to stop.
    EXPECT_EQ(manager.IsDone(), 0);
    manager.Start();
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_EQ(Messages(project.sink), c.messages);
  }
}

TEST(BuilderMgr, AFailedProfileDoesNotStopTheOthers) {
  BuilderProject project;
  // Build isn't added here or in the tests below, so it has to come with BuilderProject. The
  // package of Broken has no Scribant module, which is what makes its build fail.
  project.AddProfile(u"Broken", u"Cases.Globals");
  project.AddProfile(u"Second", u"Test.Stub.RGBA8888");
  VBuilderMgr manager(&project.storage, VStringVector(VString(u"Broken"), VString(u"Second"), VString(u"Build")),
                      &project.sink);
  manager.Start();
  ASSERT_TRUE(WaitDone(manager));
  const auto messages = Messages(project.sink);
  EXPECT_EQ(Count(messages, "Success: Done."), 2) << ::testing::PrintToString(messages);
  // The stub package's generator writes nothing, and each build says so; the failed one gets that far not.
  for (const char16_t* profile : {u"Second", u"Build"}) {
    const VString nothing = VBuilderMgr::MsgNothingWritten.Format(profile, u"Test.Stub.RGBA8888");
    EXPECT_EQ(Count(messages, "Warning: " + nothing.ToUtf8()), 1) << ::testing::PrintToString(messages);
  }
  // The loop above finds one warning for each good profile; a total of 2 proves that Broken
  // produced none.
  EXPECT_EQ(static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                           [](const std::string& line) { return line.rfind("Warning: No code", 0) == 0; })),
            2);
  EXPECT_EQ(Count(messages, Fatal(VBuilder::MsgNoScribant.Format(u"Cases.Globals"))), 1);
  EXPECT_EQ(Count(messages, kAborted), 0);
}

TEST(BuilderMgr, StopEndsAHangingPostProcessAndSkipsTheRest) {
  BuilderProject project;
  project.AddScript("postprocess.sh");
  project.AddProfile(u"Hanging", u"Test.Stub.RGBA8888");
  project.AddProfile(u"Last", u"Test.Stub.RGBA8888");
  // The post-process is set on this profile alone, so Build, which comes first in the list, can
  // finish normally.
  dynamic_cast<VAttribute*>(project.storage.FindTag(u"Hanging")->Find(AttrPostProcess))
      ->SetValue(u"postprocess.sh hang 0");
  VBuilderMgr manager(&project.storage, VStringVector(VString(u"Build"), VString(u"Hanging"), VString(u"Last")),
                      &project.sink);
  manager.Start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The file named hanging shows that the script is running. Stopping earlier could catch the
  // build before its post-process and leave the case untested.
  while (!fs::exists(project.folder / "hanging") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above also ends at its deadline, so the file has to be checked again.
  ASSERT_TRUE(fs::exists(project.folder / "hanging"));
  manager.Stop();
  // Done long before the post-process's ten minutes end: the stop ended it,
  // however long a loaded machine took.
  ASSERT_TRUE(WaitDone(manager, 300));
  const auto messages = Messages(project.sink);
  // The abort is the last message and appears once. Build succeeded before the stop, and Last
  // didn't even announce its generation.
  EXPECT_EQ(messages.back(), kAborted);
  EXPECT_EQ(Count(messages, kAborted), 1);
  EXPECT_EQ(Count(messages, "Success: Done."), 1);
  EXPECT_EQ(Count(messages, "Information: " + VBuilder::MsgGenerating.Format(u"Last").ToUtf8()), 0);
}

TEST(BuilderMgr, DestroyingARunningManagerStopsIt) {
  BuilderProject project;
  project.AddScript("postprocess.sh");
  project.Set(AttrPostProcess, u"postprocess.sh hang 0");
  {
    // The manager is given pointers to the project's storage and sink, so it lives in an inner
    // scope and goes first. Leaving the scope while the script hangs is the step under test.
    VBuilderMgr manager(&project.storage, VStringVector(VString(u"Build")), &project.sink);
    manager.Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(project.folder / "hanging") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // No wait is needed: the destructor must have ended the build and logged the abort by the time
  // it returns.
  EXPECT_EQ(Messages(project.sink).back(), kAborted);
}

}  // namespace
