// The build thread: the profiles' builds in turn.
#include "build/VBuilderMgr.h"

#include <exception>
#include <memory>

#include "build/VBuilder.h"
#include "build/VEmitter.h"
#include "foundation/VLogSink.h"

constinit const VString VBuilderMgr::MsgNoProfiles{u"Nothing to generate code. No profiles selected."};
constinit const VString VBuilderMgr::MsgAborted{u"Code generation aborted by the user."};
constinit const VString VBuilderMgr::MsgNothingWritten{
    u"No code has been generated for the profile '%0'. The code generator of the platform package '%1' has written "
    u"no file."};

VBuilderMgr::VBuilderMgr(VStorage* storage, const VStringVector& profiles, VLogSink* sink)
    : storage_(storage), sink_(sink), profiles_(profiles) {}

VBuilderMgr::~VBuilderMgr() {
  Stop();
  Join();
}

void VBuilderMgr::Stop() {
  // The flag is set before the lock is taken, while Run publishes its builder first and reads the
  // flag afterwards. So either Stop finds the new builder here, or Run sees the flag before it
  // calls Build.
  cancel_.store(1);
  std::lock_guard lock(currentLock_);
  if (current_) current_->Stop();
}

void VBuilderMgr::SetCurrent(VBuilder* builder) {
  std::lock_guard lock(currentLock_);
  current_ = builder;
}

// Takes over the item: without a sink it is deleted here, so callers can pass a fresh object and
// forget it.
void VBuilderMgr::Log(VLogItem* item) {
  if (sink_)
    sink_->Add(item, -1);
  else
    delete item;
}

int VBuilderMgr::Build(VBuilder* builder) {
  using VStep = int (VBuilder::*)();
  static constexpr VStep steps[] = {&VBuilder::Emit, &VBuilder::Clean, &VBuilder::Save, &VBuilder::EmitBuildReport,
                                    &VBuilder::PostProcess};
  // A 0 here or from a step ends this profile only. Run ignores the result and goes on with the
  // next profile unless cancel_ is set.
  if (!builder->Init()) return 0;
  for (VStep step : steps) {
    if (cancel_.load()) return 0;
    if (!(builder->*step)()) return 0;
    // Else a generator that wrote nothing would end with "Done." as if it had.
    if (step == &VBuilder::Save && builder->GetEmitters()->GetCount() == 0)
      builder->LogWarning(MsgNothingWritten.Format(builder->GetProfile(), builder->GetPlatform()), nullptr);
  }
  return 1;
}

void VBuilderMgr::Run() {
  if (profiles_.GetSize() == 0) Log(new VLogInformation(MsgNoProfiles));
  // Clears the current builder before the builder itself goes, also while an exception unwinds.
  struct VCurrent {
    VBuilderMgr* manager;
    ~VCurrent() { manager->SetCurrent(nullptr); }
  };
  VString internal;
  try {
    for (int i = 0; i < profiles_.GetSize() && !cancel_.load(); ++i) {
      auto builder = std::make_unique<VBuilder>(storage_, profiles_.Get(i), sink_);
      // Declared after the builder and therefore destroyed before it, so current_ is null again by
      // the time the builder is deleted.
      VCurrent current{this};
      SetCurrent(builder.get());
      // Catches a Stop that came after the loop's check but before SetCurrent, when there was no
      // builder it could reach.
      if (cancel_.load()) break;
      Build(builder.get());
    }
  } catch (const VException& e) {
    // A stop while loading ends here silently; other messages have been logged where they arose.
    if (e.Length() > 0) internal = e;
  } catch (const std::exception& e) {
    internal = VBuilder::MsgInternalError.Format(VString::FromUtf8(e.what()));
  } catch (...) {
    internal = VBuilder::MsgInternalError.Format(u"unknown exception");
  }
  SetCurrent(nullptr);
  if (internal.Length() > 0) Log(new VLogFatalError(internal));
  if (cancel_.load()) Log(new VLogFatalError(MsgAborted));
  // Set last, so whoever sees IsDone return 1 knows that the closing messages have already been
  // handed to the log.
  done_.store(1);
}
