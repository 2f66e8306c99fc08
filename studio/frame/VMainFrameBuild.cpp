/*
 * Runs the code builds started from the main frame, and translates single bodies on request to see
 * whether they still compile. Both build commands set up the same guard, which locks the log and
 * marks modal work, then hand their profiles to one progress dialog whose exceptions end as log
 * entries instead of reaching the caller. The check works without that guard: it clears what a
 * body reported earlier, then translates it, so the log keeps just the complaints that still hold.
 */
#include <exception>

#include "build/VEnvironment.h"
#include "prototyper/VPrototyper.h"
#include "foundation/VLogSink.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "shells/VSession.h"
#include "windows/VBuildDialogs.h"
#include "windows/VLogBox.h"

namespace {
// Holds the main log and the modal work counter for one run, whatever way it ends.
class VBuildGuard {
public:
  explicit VBuildGuard(VMainFrame* frame) : frame_(frame) {
    if (VLogSink::TheLog) VLogSink::TheLog->Lock(0);
    if (frame_->GetPanels().logBar) frame_->GetPanels().logBar->ShowMainLog();
    frame_->CommitEdits();
    frame_->BeginModalWork();
  }
  // Undoes the constructor in reverse order, also when an exception leaves the scope.
  // BeginModalWork and EndModalWork have to stay paired, as do Lock and Unlock.
  ~VBuildGuard() {
    frame_->EndModalWork();
    if (VLogSink::TheLog) VLogSink::TheLog->Unlock(0);
  }

private:
  VMainFrame* frame_;
};

constinit const VString MsgBuildFailed{u"The build stopped on an unexpected error%0."};

void LogBuildFailure(const VString& what) {
  if (!VLogSink::TheLog) return;
  // With the text "disk full" the message ends in "error: disk full."; with no text %0 is replaced
  // by nothing and it ends in "error."
  const VString detail = what.Length() ? VString(u": ") + what : VString();
  VLogSink::TheLog->Add(new VLogFatalError(MsgBuildFailed.Format(detail)), 0);
}
}  // namespace

void VMainFrame::RunBuild(const VStringVector& profiles) {
  try {
    VBuildProgress progress(storage_.get(), profiles, VLogSink::TheLog, this);
    progress.DoModal();
  } catch (const VException& e) {
    if (VLogSink::TheLog) VLogSink::TheLog->Add(new VLogFatalError(e), 0);
  } catch (const std::exception& e) {
    // Never silent: the build ends normally, but the log says why it stopped.
    LogBuildFailure(VString::FromUtf8(e.what()));
  } catch (...) {
    LogBuildFailure(VString());
  }
}

void VMainFrame::BuildProfile() {
  if (!storage_ || !session_) return;
  VBuildGuard guard(this);
  RunBuild(VStringVector(session_->GetProfile()));
}

void VMainFrame::BuildBatch() {
  if (!storage_) return;
  VBuildSelection selection(storage_.get(), this);
  selection.selection = buildSelection_;
  if (selection.DoModal() != VDialog::IdOk) return;
  if (panels_.logBar) panels_.logBar->ShowMainLog();
  // Stored after OK alone, so a cancelled dialog leaves the previous selection for next time.
  buildSelection_ = selection.selection;
  // Created after the dialog has closed: a cancelled selection neither locks the log nor commits
  // edits.
  VBuildGuard guard(this);
  RunBuild(buildSelection_);
}

void VMainFrame::DropDiagnosticsOf(const VPath& body) {
  if (!VLogSink::TheLog) return;
  // The dot keeps neighbours out: for the body A.B, a message at A.B.C matches and one at A.BC
  // does not.
  const VString inside = body + u".";
  VLogSink::TheLog->Remove(0, [&](const VLogItem* item) {
    // Errors and warnings, what the log window counts.
    if (VLogBox::CountOf(item) == VLogBox::CountedNone) return false;
    const auto* at = dynamic_cast<const VPathLocator*>(item->GetLocator());
    return at && (at->GetPath() == body || at->GetPath().StartsWith(inside));
  });
}

void VMainFrame::DropRunMessagesOf(const VPath& classPath, const VPath& body) {
  if (!VLogSink::TheLog) return;
  const VString failed = VPrototyper::MsgInitFailed.Format(classPath);
  const VString inside = body + u".";
  VLogSink::TheLog->Remove(0, [&](const VLogItem* item) {
    // The initialization failure has no locator, so it is recognized by its exact formatted text,
    // which contains the class path.
    if (!item->GetLocator()) return dynamic_cast<const VLogError*>(item) && item->GetMsg() == failed;
    const auto* at = dynamic_cast<const VPathLocator*>(item->GetLocator());
    return dynamic_cast<const VLogRuntime*>(item) && at && (at->GetPath() == body || at->GetPath().StartsWith(inside));
  });
}

// Returns how many bodies failed. The result is also 0 when there was nothing to translate: no
// project, an unknown path, no body, or an environment that does not initialize.
int VMainFrame::CheckCode(const VPath& path) {
  auto* member = storage_ && session_ ? dynamic_cast<VEntity*>(storage_->FindTag(path)) : nullptr;
  if (!member) return 0;
  std::vector<VPath> bodies;
  const auto hasBody = [](int kind) {
    return kind == IdMETH || kind == IdSLOT || kind == IdONGE || kind == IdONSE;
  };
  if (hasBody(member->GetEntityID())) {
    bodies.push_back(path);
  } else {
    for (VTag* child = member->GetFirst(); child; child = child->GetNext())
      if (auto* entity = dynamic_cast<VEntity*>(child); entity && hasBody(entity->GetEntityID()))
        bodies.push_back(entity->GetPath());
  }
  if (bodies.empty()) return 0;
  VWaitCursor wait;
  VEnvironment environment(storage_.get(), session_->GetProfile(), VLogSink::TheLog);
  if (!environment.Init()) return 0;
  int failed = 0;
  for (const VPath& body : bodies) {
    // What the body said before is old news: the translation says it again
    // when it still holds.
    DropDiagnosticsOf(body);
    // Caught per body, so one exception counts as one failure and the remaining bodies are still
    // checked.
    try {
      // Loads the member and its class first: the translation reads only
      // what is loaded.
      failed += !environment.FindEntity(body) || environment.Translate(body) == nullptr;
    } catch (const VException&) {
      ++failed;
    }
  }
  if (failed && panels_.logBar) panels_.logBar->ShowMainLog();
  return failed;
}
