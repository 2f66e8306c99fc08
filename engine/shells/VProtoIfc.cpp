/*
 * Starts, reloads, restarts, halts and ends a prototype, and passes changes of its shape on as
 * events. A request such as Init or Reload returns at once unless the fiber is idle; otherwise Run
 * schedules a static task, and Guarded calls the matching body on the fiber. The bodies build the
 * prototyper, then the root and primary objects, then the frame buffer, and take them down in the
 * reverse order. A null prototyper_ or frameBuffer_ and an empty object name are the state that
 * the requests and property hooks test before they act. Raise sends events to the shell, while
 * OnBreak and OnContinue also tell the handler about stops.
 */
#include "shells/VProtoIfc.h"

#include <algorithm>

#include "build/VEnvironment.h"
#include "foundation/VThread.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "operators/VRandom.h"
#include "prototyper/VPrototyper.h"
#include "shells/VShell.h"

const VString VProtoIfc::MsgNotViewable(
    u"Can not prototype the class '%0' because the class is not derived from the viewable 'Core::Group' class. The "
    u"prototyper expects a viewable group which can be displayed on the screen.");
const VString VProtoIfc::MsgPrototype(u"Prototype the class '%0' ...");
const VString VProtoIfc::MsgReload(u"Reload the class '%0' ...");
const VString VProtoIfc::MsgConversionFailed(u"Screen update conversion failed in the call to the graphics engine.");
const VString VProtoIfc::MsgTaskFailed(u"The prototype has been interrupted by an unexpected error: %0");
const VString VProtoIfc::MsgStillSuspended(
    u"The prototype could not be ended because its code is still suspended. Its memory is kept until the studio "
    u"ends.");

namespace {

const VString kRootClass(u"Core::Root");
const VString kGroupClass(u"Core::Group");
const VString kBounds(u"Bounds");
const VString kInitialize(u"Initialize");
// Stands for the whole picture whatever its size, so it also serves when the frame buffer was
// never made.
const VRect kWholeScreen(0, 0, 0xffff, 0xffff);
// Resuming a task that keeps stopping on its way out is tried this often.
constexpr int kMaxResumes = 16;

// Half-transparent grey discs with a darker rim, one per finger.
VBitmap* BuildMarkerPicture() {
  constexpr int m = VProtoIfc::MarkerSize;
  auto* picture = new VBitmap(m * VProtoIfc::MarkerCount, m, Rgba8888);
  uint32_t* pixels = picture->GetPixel();
  // For m = 31 the centre is pixel 15, r2 is 225 and inner2 is 144. A pixel 12 to the right of the
  // centre (144) is still disc, one 13 away (169) is rim, and one 16 away stays transparent.
  const int r2 = (m / 2) * (m / 2);
  const int inner2 = (m / 2 - 3) * (m / 2 - 3);
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      const int dx = x - m / 2, dy = y - m / 2;
      const int d2 = dx * dx + dy * dy;
      uint32_t pixel = 0;
      if (d2 <= inner2)
        pixel = 0x80a0a0a0u;
      else if (d2 <= r2)
        pixel = 0xc0505050u;
      // The strip is m * MarkerCount pixels wide, so finger i has its disc in the columns from i *
      // m on, and the same pixel is written once per finger.
      for (int i = 0; i < VProtoIfc::MarkerCount; ++i) pixels[y * m * VProtoIfc::MarkerCount + i * m + x] = pixel;
    }
  // The finger's number as that many dots across the middle.
  for (int i = 0; i < VProtoIfc::MarkerCount; ++i)
    for (int dot = 0; dot <= i; ++dot) {
      // The dots are 4 pixels apart and centred as a group: for i = 2 they lie at -4, 0 and 4 from
      // the middle, and for i = 4 the outermost at -8 and 8, still inside the disc.
      const int cx = i * m + m / 2 - 2 * i + 4 * dot;
      for (int y = m / 2 - 1; y <= m / 2 + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) pixels[y * m * VProtoIfc::MarkerCount + x] = 0xff202020u;
    }
  return picture;
}

}  // namespace

VProtoIfc::VProtoIfc(VShell* shell, VHandler* handler, int colorStatistic, int trackUpdates, int classLoading)
    : shell_(shell),
      handler_(handler),
      colorStatistic_(colorStatistic),
      trackUpdates_(trackUpdates),
      classLoading_(classLoading),
      markerPicture_(BuildMarkerPicture()) {}

VProtoIfc::~VProtoIfc() noexcept {
  markerPicture_.reset();
  frameBuffer_.reset();
  // Both flags have to be set before Done. With shuttingDown_ a stop without a stop reason is
  // passed over by OnBreak, and silent_ keeps events from a shell that is already partly
  // destroyed.
  shuttingDown_ = 1;
  silent_ = 1;
  try {
    Done();
    for (int i = 0; i < kMaxResumes && !IsReady(); ++i) Unhandled();
  } catch (const VException& e) {
    LogFatal(MsgTaskFailed.Format(e));
  } catch (...) {
  }
  if (!IsReady()) {
    LogFatal(MsgStillSuspended);
    Abandon();
  }
  try {
    coreTimer_.reset();
    prototyper_.reset();
  } catch (...) {
  }
}

// --- The task scheme -------------------------------------------------------------

int VProtoIfc::Run(VTask task, void* argument) {
  Schedule(task, this, argument);
  // A stop passed over by OnBreak resumes the task inside Schedule, which
  // then reports the stop although the task has ended.
  return IsReady() ? 1 : 0;
}

// Catches a VException here so that it does not leave the task. With closing set, DoneBody then
// runs in the same task, and a second VException from it is logged too; without it the prototype
// stays as the failure left it. DoneTask passes 0, as its body is DoneBody already.
void VProtoIfc::Guarded(void* self, void* argument, VBody body, int closing) {
  auto* proto = static_cast<VProtoIfc*>(self);
  try {
    (proto->*body)(argument);
  } catch (const VException& e) {
    proto->LogFatal(MsgTaskFailed.Format(e));
    if (!closing) return;
    try {
      proto->DoneBody(nullptr);
    } catch (const VException& again) {
      proto->LogFatal(MsgTaskFailed.Format(again));
    }
  }
}

void VProtoIfc::InitTask(void* self, void* argument) { Guarded(self, argument, &VProtoIfc::InitBody, 1); }
void VProtoIfc::DoneTask(void* self, void* argument) { Guarded(self, argument, &VProtoIfc::DoneBody, 0); }
void VProtoIfc::ReloadTask(void* self, void*) { Guarded(self, nullptr, &VProtoIfc::ReloadBody, 1); }
// The self pointer serves merely as a non-null argument: ReloadBody tests it to tell a restart
// from a reload.
void VProtoIfc::RestartTask(void* self, void*) { Guarded(self, self, &VProtoIfc::ReloadBody, 1); }
void VProtoIfc::HaltTask(void* self, void* argument) { Guarded(self, argument, &VProtoIfc::HaltBody, 0); }
void VProtoIfc::CollectGarbageTask(void* self, void* argument) {
  Guarded(self, argument, &VProtoIfc::CollectGarbageBody, 0);
}
void VProtoIfc::AdjustSizeTask(void* self, void* argument) { Guarded(self, argument, &VProtoIfc::AdjustSizeBody, 0); }

// The events raised here are locals of the callers, so a receiver must not keep the pointer after
// the call.
void VProtoIfc::Raise(VEvent* event) {
  if (!silent_ && shell_) shell_->Event(event);
}

// Prefers the prototyper's log, which works even while silent_ is set; silent_ blocks just the way
// through the shell.
void VProtoIfc::LogFatal(const VString& message) {
  if (prototyper_)
    prototyper_->LogFatalError(message, nullptr);
  else if (shell_ && !silent_)
    shell_->LogFatalError(message);
}

// An empty result also means that no prototyper exists, so callers that need success test the
// length of the result.
VString VProtoIfc::Call(const VString& object, const VString& method, const VStringVector& arguments) {
  return prototyper_ ? prototyper_->Invoke(VPath(object), method, arguments) : VString();
}

// --- Stops -----------------------------------------------------------------------

void VProtoIfc::OnBreak() {
  if (handler_) {
    if (prototyper_) prototyper_->Epilog(1);
    // Returning from this branch leaves the task suspended for the monitor. During a shutdown a
    // stop with reason 0 falls through to Unhandled instead, so that the ending task is not held
    // up.
    if (handler_ && (!shuttingDown_ || GetStopReason() != 0)) {
      VOnMonitor event(this, prototyper_.get(), GetStoppedFrame());
      Raise(&event);
      if (handler_ && !silent_) {
        VOnMonitor direct(this, prototyper_.get(), GetStoppedFrame());
        handler_->OnEvent(&direct);
      }
      return;
    }
  }
  Unhandled();
}

void VProtoIfc::OnContinue() {
  // Without a handler OnBreak showed no stop, so there is no resumption to announce either.
  if (!handler_) return;
  VOnMonitor event(nullptr, nullptr, nullptr);
  Raise(&event);
  if (handler_ && !silent_) {
    VOnMonitor direct(nullptr, nullptr, nullptr);
    handler_->OnEvent(&direct);
  }
  // Counterpart of the Epilog(1) in OnBreak, made after the listeners have dropped the fiber,
  // prototyper and frame they were given.
  if (prototyper_) prototyper_->Prolog(1);
}

// --- Requests --------------------------------------------------------------------

void VProtoIfc::Init(const VPath& cls) {
  if (prototyper_ || !Idle()) return;
  classPath_ = cls;
  Run(&InitTask, nullptr);
  // The request is counted with a handler even when the start failed; in composer mode the signals
  // still pending after the start are dropped instead.
  if (handler_)
    ++updateRequests_;
  else if (prototyper_)
    prototyper_->CancelSignals();
}

int VProtoIfc::Done() {
  if (!prototyper_) return 0;
  if (Idle()) return Run(&DoneTask, nullptr);
  // The old value is put back on both ways out instead of 0, because the destructor calls Done
  // with the flag already set and needs it to stay set.
  const int32_t wasShuttingDown = shuttingDown_;
  shuttingDown_ = 1;
  int result = 0;
  try {
    Unhandled(1);
    // The abandoned task may have ended the prototype itself.
    if (IsReady()) result = prototyper_ ? Run(&DoneTask, nullptr) : 1;
  } catch (...) {
    shuttingDown_ = wasShuttingDown;
    throw;
  }
  shuttingDown_ = wasShuttingDown;
  return result;
}

void VProtoIfc::Reload() {
  // The class path survives DoneBody, so a reload also works after the prototype has ended:
  // ReloadBody then creates a new prototyper.
  if (!classPath_.Length() || !Idle()) return;
  Run(&ReloadTask, nullptr);
  if (!handler_ && prototyper_) prototyper_->CancelSignals();
}

void VProtoIfc::Restart() {
  if (!classPath_.Length() || !Idle()) return;
  Run(&RestartTask, nullptr);
  if (!handler_ && prototyper_) prototyper_->CancelSignals();
}

void VProtoIfc::Halt() {
  if (!frameBuffer_ || !Idle()) return;
  Run(&HaltTask, nullptr);
}

void VProtoIfc::CollectGarbage() {
  if (!frameBuffer_ || !Idle()) return;
  Run(&CollectGarbageTask, nullptr);
  if (!handler_ && prototyper_) prototyper_->CancelSignals();
}

void VProtoIfc::AdjustSize() {
  if (!classPath_.Length() || !rootObject_.Length() || !primaryObject_.Length() || !Idle() || !prototyper_) return;
  Run(&AdjustSizeTask, nullptr);
}

int VProtoIfc::GetMemoryUsageIncrease() {
  return frameBuffer_ && Idle() && prototyper_ ? prototyper_->GetMemoryUsageIncrease() : 0;
}

void VProtoIfc::RemoveAllBreakpoints() {
  if (prototyper_) prototyper_->RemoveAllBreakpoints();
}

int VProtoIfc::UpdateBreakpoints(const VString& method) {
  return prototyper_ ? prototyper_->UpdateBreakpoints(VPath(method)) : 0;
}

// --- Sizes -----------------------------------------------------------------------

VRect VProtoIfc::GetBounds() {
  // The result stays in boundsCache_, from which OnChangeProperty takes the size before a change,
  // so every call moves that reference. A missing picture or a value that can not be read gives an
  // empty rectangle.
  boundsCache_ = VRect();
  if (!frameBuffer_ || !prototyper_) return boundsCache_;
  try {
    boundsCache_ = ToRect(prototyper_->ReadVariable(VPath(primaryObject_), kBounds, VString()));
  } catch (const VException&) {
    boundsCache_ = VRect();
  }
  return boundsCache_;
}

VPoint VProtoIfc::ClampedSize(const VPoint& size) const {
  return VPoint(std::clamp(size.x, VEnvironment::MinScreenSize.x, VEnvironment::MaxScreenSize.x),
                std::clamp(size.y, VEnvironment::MinScreenSize.y, VEnvironment::MaxScreenSize.y));
}

// Begins with the default size and replaces it when the shell's profile names a profile entity
// with a screen size that is not blank. Text that ToPoint rejects brings the default back, and the
// result is clamped in either case.
VPoint VProtoIfc::EstimateScreenSize() {
  VPoint size = VEnvironment::DefScreenSize;
  VStorage* storage = shell_ ? shell_->GetStorage() : nullptr;
  const VString profile = shell_ ? shell_->GetProfile() : VString();
  auto* entity = storage && profile.Length() ? dynamic_cast<VEntity*>(storage->FindTag(VPath(profile))) : nullptr;
  if (entity && entity->GetEntityID() == IdPROF) {
    const VString text = VAttribute::Attribute(entity, AttrScreenSize, VString());
    try {
      if (text.Trim().Length()) size = ToPoint(text);
    } catch (const VException&) {
      size = VEnvironment::DefScreenSize;
    }
  }
  return ClampedSize(size);
}

// Takes the larger value per dimension, not the larger size: bounds of 300 x 600 and an estimate
// of 480 x 272 give 480 x 600 before clamping.
VPoint VProtoIfc::FittedScreenSize() {
  const VPoint size = GetBounds().GetSize();
  const VPoint estimate = EstimateScreenSize();
  return ClampedSize(VPoint(std::max(size.x, estimate.x), std::max(size.y, estimate.y)));
}

// --- Start and end ---------------------------------------------------------------

int VProtoIfc::InitPrototyper() {
  prototyper_ = std::make_unique<VPrototyper>(shell_->GetStorage(), shell_->GetProfile(), this, handler_ ? 0 : 1,
                                              colorStatistic_, shell_->GetLogSink());
  if (!prototyper_->Init()) {
    // A prototyper that failed to initialise must not stay, since the requests take a non-null
    // prototyper_ for a running prototype.
    prototyper_.reset();
    return 0;
  }
  prototyper_->SetLanguage(shell_->GetLanguage());
  prototyper_->SetStyles(shell_->GetStyles());
  coreTimer_ = std::make_unique<VCoreTimer>(prototyper_.get());
  // tickSource_ belongs to this object and not to the timer, so a clock set earlier carries over
  // to the timer made by a restart.
  coreTimer_->SetTickSource(tickSource_);
  return 1;
}

// The order matters: the root object needs its size before the primary object is added, and the
// class must be loaded before its base class is checked. Failure returns 0 and leaves rootObject_
// set; DoneObjects clears it.
int VProtoIfc::InitObjects() {
  VPrototyper* prototyper = prototyper_.get();
  const VPoint screen = prototyper->GetScreenSize();
  rootObject_ = prototyper->NewObject(VPath(kRootClass), VPath(), VStringCursor(), 0);
  if (!rootObject_.Length()) return 0;
  if (!Call(rootObject_, kInitialize, VStringVector(FromPoint(screen))).Length()) return 0;
  if (!prototyper->LoadClass(classPath_, classLoading_)) return 0;
  if (!prototyper->IsDerivedFrom(classPath_, VPath(kGroupClass))) {
    prototyper->LogFatalError(MsgNotViewable.Format(classPath_), VPathLocator::New(classPath_));
    return 0;
  }
  primaryObject_ = prototyper->NewObject(classPath_, VPath(), VStringCursor(), 1);
  if (!primaryObject_.Length()) return 0;
  if (!Call(rootObject_, u"Add", VStringVector(primaryObject_, VString(u"0"))).Length()) {
    // With the name empty, the property hooks and AdjustSize ignore the object that could not be
    // added.
    primaryObject_ = VString();
    return 0;
  }
  return Call(rootObject_, u"OnSetFocus", VStringVector(primaryObject_)).Length() ? 1 : 0;
}

// The size comes from the root object's own bounds, so Initialize must have run on it with the
// wanted size before. Bounds that can not be read give a buffer of 0 x 0.
int VProtoIfc::InitFrameBuffer() {
  VPoint size;
  try {
    size = ToRect(prototyper_->ReadVariable(VPath(rootObject_), kBounds, VString())).GetSize();
  } catch (const VException&) {
    size = VPoint();
  }
  // Black and opaque until the prototype draws, as a device's cleared screen.
  frameBuffer_ = std::make_unique<VDib>(size.x, size.y);
  cursorDown_ = 0;
  return frameBuffer_ ? 1 : 0;
}

void VProtoIfc::DoneObjects() {
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper) return;
  prototyper->CancelObservers();
  prototyper->CancelSignals();
  // Observers and signals go first, and the collection gets an empty path where CollectGarbageBody
  // passes the root object. The second CancelSignals drops whatever is pending afterwards, and the
  // figures are raised while the prototyper still holds them.
  prototyper->StartGC(VPath());
  prototyper->CancelSignals();
  RaiseGCDone();
  // Edited method bodies are taken over at the next start.
  prototyper->UnloadClass(classPath_);
  prototyper->UpdateMethods();
  rootObject_ = VString();
  primaryObject_ = VString();
}

void VProtoIfc::DonePrototyper() {
  // Timer objects still on the heap release their timers while the
  // prototyper goes, so the timers have to outlive it.
  prototyper_.reset();
  coreTimer_.reset();
}

void VProtoIfc::DoneFrameBuffer() { frameBuffer_.reset(); }

void VProtoIfc::RaiseGCDone() {
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper) return;
  const int32_t* f = prototyper->GetMemoryEstimate();
  VOnGCDone event;
  // Points into the prototyper, which DoneBody destroys soon after its last collection, so a
  // receiver that needs the statistics later has to copy them.
  event.statistics = &prototyper->GetStatistic();
  event.strings = f[0];
  event.stringBytes = f[1];
  int32_t* pairs[] = {event.objects,     event.objectBytes,   event.signals,
                      event.observers,   event.signalBytes,   event.observerBytes,
                      event.bitmapBytes, event.glyphBytes,    event.otherBytes};
  // Pair i holds before and after: i = 0 reads f[2] and f[3], i = 8 reads f[18] and f[19], and the
  // single figures go on at f[20].
  for (int i = 0; i < 9; ++i) {
    pairs[i][0] = f[2 + 2 * i];
    pairs[i][1] = f[3 + 2 * i];
  }
  event.decompressStrings = f[20];
  event.decompressOther = f[21];
  event.glyphWidth = f[22];
  event.glyphHeight = f[23];
  event.issueTasks = f[24];
  event.gcCounter = prototyper->GetGCCounter();
  Raise(&event);
}

void VProtoIfc::InitBody(void*) {
  VRandom::Seed(VThread::GetTickCount());
  int ok = InitPrototyper();
  if (ok) {
    prototyper_->LogInformation(MsgPrototype.Format(classPath_), nullptr);
    ok = InitObjects() && InitFrameBuffer();
  }
  if (!ok) {
    // A failed start goes through the normal end, so listeners get VOnPreDone and VOnDone without
    // a VOnInit before them.
    DoneBody(nullptr);
    return;
  }
  VOnInit event;
  Raise(&event);
  // The prototyper is tested again because the event has just run listeners' code.
  if (prototyper_ && prototyper_->ProcessSignals()) {
    UpdateFrameBuffer();
    shell_->Update();
  }
}

// VOnPreDone goes out while the objects and the picture still exist, VOnDone when nothing is left.
// It also runs after a partial start, where DoneObjects returns at once without a prototyper.
void VProtoIfc::DoneBody(void*) {
  VOnPreDone pre;
  Raise(&pre);
  VOnUpdateArea area(kWholeScreen);
  Raise(&area);
  DoneFrameBuffer();
  DoneObjects();
  DonePrototyper();
  VOnDone done;
  Raise(&done);
}

void VProtoIfc::ReloadBody(void* restart) {
  // Must be read before the teardown, because GetBounds needs the frame buffer and the primary
  // object; the new prototype is to get at least this size.
  const VPoint size = GetBounds().GetSize();
  const VPoint estimate = EstimateScreenSize();
  VOnUpdateArea area(kWholeScreen);
  Raise(&area);
  DoneFrameBuffer();
  DoneObjects();
  if (restart) DonePrototyper();
  shell_->Update();
  if (!prototyper_ && !InitPrototyper()) return;
  prototyper_->LogInformation(MsgReload.Format(classPath_), nullptr);
  // A failure here leaves the prototyper without a frame buffer: IsValid gives 0, but the class
  // path remains and another reload can be tried.
  if (!InitObjects()) return;
  const VPoint screen = ClampedSize(VPoint(std::max(size.x, estimate.x), std::max(size.y, estimate.y)));
  // InitObjects has sized the root object to the prototyper's screen size; this second Initialize
  // replaces that before InitFrameBuffer reads the bounds.
  Call(rootObject_, kInitialize, VStringVector(FromPoint(screen)));
  if (InitFrameBuffer() && prototyper_->ProcessSignals()) {
    UpdateFrameBuffer();
    shell_->Update();
  }
}

void VProtoIfc::HaltBody(void*) { Break(); }

void VProtoIfc::CollectGarbageBody(void*) {
  if (!prototyper_) return;
  prototyper_->StartGC(VPath(rootObject_));
  RaiseGCDone();
}

void VProtoIfc::AdjustSizeBody(void*) {
  // Computed before the frame buffer goes, since GetBounds returns an empty rectangle without one
  // and just the estimate would count.
  const VPoint size = FittedScreenSize();
  DoneFrameBuffer();
  Call(rootObject_, kInitialize, VStringVector(FromPoint(size)));
  InitFrameBuffer();
  UpdateFrameBuffer();
}

// --- Property hooks --------------------------------------------------------------

namespace {

int IsShapeProperty(const VString& property) {
  // Accepts "Point" and "Point" with one more character, such as "Point1", but not "Point12" or
  // "PointSize".
  return property == kBounds || (property.StartsWith(u"Point") && property.Length() <= 6);
}

}  // namespace

void VProtoIfc::OnPreChangeProperty(const VPath& object, const VString& property) {
  if (!IsShapeProperty(property) || !primaryObject_.Length() || object == primaryObject_) return;
  // With the dot, a primary object "A" matches "A.B" but not "AB". The rest, "B", is the view's
  // name; "A.B.C" leaves "B.C" and is dropped below, as it lies deeper than a direct member.
  const VString prefix = primaryObject_ + u".";
  if (!object.StartsWith(prefix)) return;
  const VString view = object.Middle(prefix.Length(), object.Length() - prefix.Length());
  if (view.Find(u'.') >= 0) return;
  VOnPreUpdateShape event(view);
  Raise(&event);
}

void VProtoIfc::OnChangeProperty(const VPath& object, const VString& property) {
  if (!IsShapeProperty(property) || !primaryObject_.Length()) return;
  if (object == primaryObject_) {
    // Has to be taken before GetBounds overwrites the cache.
    const VPoint before = boundsCache_.GetSize();
    const VPoint after = GetBounds().GetSize();
    // A change made by the prototype's own running code finds the fiber busy, so the screen is not
    // adjusted then, but the event still goes out.
    if (classPath_.Length() && rootObject_.Length() && Idle() && prototyper_) Run(&AdjustSizeTask, nullptr);
    // Covers the old and the new extent: a change from 200 x 100 to 150 x 300 reports 200 x 300.
    VOnUpdateBounds event(VRect(0, 0, std::max(before.x, after.x), std::max(before.y, after.y)));
    Raise(&event);
    return;
  }
  const VString prefix = primaryObject_ + u".";
  if (!object.StartsWith(prefix)) return;
  const VString view = object.Middle(prefix.Length(), object.Length() - prefix.Length());
  if (view.Find(u'.') >= 0) return;
  VOnUpdateShape event(view);
  Raise(&event);
}
