// The posted and idle signal queues and the observers of the prototyper.
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

namespace {
const VString kNull(u"null");
}  // namespace

int VPrototyper::PostSignal(const VPath& slot, const VString& sender, int idle) {
  return (idle ? idle_ : posted_)->Post(slot, sender);
}

int VPrototyper::AnyPendingSignals() const { return posted_->GetCount() || idle_->GetCount() ? 1 : 0; }

void VPrototyper::CancelSignals() {
  posted_->Clear();
  idle_->Clear();
}

int VPrototyper::AttachObserver(const VPath& slot, const VPath& target, unsigned long id) {
  return observers_->Attach(slot, target, static_cast<uint32_t>(id));
}

int VPrototyper::DetachObserver(const VPath& slot, const VPath& target, unsigned long id) {
  return observers_->Detach(slot, target, static_cast<uint32_t>(id));
}

void VPrototyper::CancelObservers() { observers_->DeleteAll(); }

int VPrototyper::NotifyObservers(const VPath& target, unsigned long id) {
  int matched = 0;
  for (int i = 0; i < observers_->GetCount(); ++i) {
    const VObserver* observer = observers_->At(i);
    if (observer->GetId() != static_cast<uint32_t>(id) || observer->GetObserved() != target) continue;
    matched = 1;
    posted_->Post(VPath(observer->GetSlot()), kNull);
  }
  return matched;
}

int VPrototyper::ProcessSignals() {
  // A pass started from a slot would delete the signal the outer pass runs.
  if (processing_) return 1;
  if (!AnyPendingSignals()) return 1;
  int result = 1;
  VPendingSignal* current = nullptr;
  processing_ = 1;
  Prolog(0);
  machine_->Begin();
  try {
    while (result && posted_->GetCount()) {
      current = posted_->At(0);
      current->BeginProgress();
      if (!delivery_.Deliver(*machine_, current->GetSlot(), current->GetSender())) result = 0;
      delete current;
      current = nullptr;
    }
  } catch (...) {
    // The pass ends here; what the exception left waiting is dropped below.
    delete current;
  }
  machine_->End();
  Epilog(0);
  processing_ = 0;
  posted_ = std::move(idle_);
  idle_ = std::make_unique<VPendingSignals>();
  return result;
}
