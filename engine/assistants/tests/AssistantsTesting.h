/*
 * Gives the assistant tests a loaded project, a shell to pass to the providers, and string helpers
 * for comparing and printing results. The fixture loads the project before each test and stops the
 * test if the load reports a failure. Its log, storage and shell are built on one another in that
 * order.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assistants/Assistants.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"
#include "shells/VShell.h"

inline std::string U8(const VString& s) { return s.ToUtf8(); }

// The shell of an inspector: the open project and the selected profile.
class ProjectShell : public VShell {
public:
  // The shell keeps the bare pointer and does not own the storage, so the storage must outlive it.
  explicit ProjectShell(VStorage* storage, const VString& profile = VString()) : storage_(storage), profile_(profile) {}
  VStorage* GetStorage() const override { return storage_; }
  VString GetProfile() override { return profile_; }

private:
  VStorage* storage_;
  VString profile_;
};

inline VString FixtureFolder() { return VString::FromUtf8(KORVANE_ASSISTANTS_PROJECT); }

// The shared assistants project, loaded once per test.
class AssistantsProject : public ::testing::Test {
protected:
  AssistantsProject() : storage(&sink), shell(&storage, u"Win32") {}
  void SetUp() override {
    ASSERT_EQ(storage.Load(VFile(FixtureFolder() + u"/Assistants.kvp")), 1);
    // A load can return 1 and still have logged a problem, so the messages of list 0 are searched
    // for "failed" too.
    for (int i = 0; i < sink.GetCount(0); ++i) {
      std::string message = U8(sink.At(i, 0)->GetMsg());
      ASSERT_EQ(message.find("failed"), std::string::npos) << Log();
    }
  }

  std::string Log() const {
    std::string log;
    for (int list = 0; list < 4; ++list)
      for (int i = 0; i < sink.GetCount(list); ++i) log += U8(sink.At(i, list)->GetMsg()) + "\n";
    return log;
  }

  // The order of these three matters: the storage is given the sink's address and the shell the
  // storage's, and members are destroyed in reverse.
  VLogSink sink;
  VStorage storage;
  ProjectShell shell;
};

// The shown names of a list, in list order.
inline std::vector<std::string> Names(const VAssistantEntries* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(U8(list->At(i)->Name));
  return names;
}
