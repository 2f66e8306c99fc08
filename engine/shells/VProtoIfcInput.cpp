// Input, timers, the frame buffer, touch markers and live edits of a running
// prototype.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/VStream.h"
#include "foundation/VThread.h"
#include "frontend/VParser.h"
#include "frontend/VStatement.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "operators/VConvert.h"
#include "prototyper/VIntrinsicsModule.h"
#include "prototyper/VPrototyper.h"
#include "shells/VProtoIfc.h"

namespace {

const VString kTrue(u"true");
const VString kFalse(u"false");
const VString kDriveKeyboard(u"DriveKeyboardHitting");
// Whether this entity exists decides the key protocol in KeyBody and CharBody: with it the root's
// DriveKeyboardHitting is called directly, without it a Core::KeyEvent object is created and
// handed to DispatchEvent.
const VString kKeyboardEntity(u"Core::Root.DriveKeyboardHitting");
const VString kKeyCodePrefix(u"Core::KeyCode.");
const VString kKeyEvent(u"Core::KeyEvent");
const VString kDispatchEvent(u"DispatchEvent");
const VString kNulChar(u"'\\0'");
const VString kNullObject(u"null");
const uint32_t kHistoryVeil = 0xff22ff22u;
const uint32_t kHistoryBorder = 0xff44ff44u;
// The picture is redrawn for an ageing history no more often than this.
const uint32_t kHistoryInterval = 100;

// Any non-zero value becomes "true", which lets callers pass flags such as pressed or kind
// unchanged.
const VString& Bool(int value) { return value ? kTrue : kFalse; }

// Reads the text with the literal reader of the type: false for a type that
// has no literal form, VConvertError when the text is none of that type.
bool ReadLiteral(const VString& type, const VString& text) {
  // The comma operator drops the converted value; a caller learns from the call whether the type
  // has a reader and whether the text made it throw.
  if (type == u"color") return ToColor(text), true;
  if (type == u"point") return ToPoint(text), true;
  if (type == u"rect") return ToRect(text), true;
  if (type == u"bool") return ToBool(text), true;
  if (type == u"float") return ToFloat(text), true;
  // The 8 and 16 bit types share the 32 bit reader, so this checks the form of the number and not
  // the narrower range.
  if (type == u"int8" || type == u"int16" || type == u"int32") return ToInt32(text), true;
  if (type == u"uint8" || type == u"uint16" || type == u"uint32") return ToUInt32(text), true;
  if (type == u"int64") return ToInt64(text), true;
  if (type == u"uint64") return ToUInt64(text), true;
  return false;
}

// Whether the value reads as the code of a property initialisation; the
// front end's own messages then tell what is wrong with it.
bool IsCode(const VString& target, const VString& value) {
  // The value is pasted in as it stands, so target Text.Color with value Red is parsed as "_ri_
  // Text.Color=Red;".
  const VString text = VString(u"_ri_ %0=%1;\n").Format(target, value);
  VMemoryStream stream;
  stream.WriteString(text);
  // Writing leaves the position at the end of the text; without the rewind the parser would find
  // nothing to read.
  stream.SetPosition(0);
  std::unique_ptr<VStatement> tree(VParser(nullptr).Pass(&stream, VPath(), 1));
  return tree != nullptr;
}

// Studio keys and the device keys at their places.
const char16_t* const kKeyNames[][2] = {
    {u"Enter", u"Ok"},
    {u"Escape", u"Exit"},
    {u"Backspace", u"Clear"},
    {u"CtrlShiftPageUp", u"ChannelUp"},
    {u"CtrlShiftPageDown", u"ChannelDown"},
    {u"CtrlShiftUp", u"SkipPrev"},
    {u"CtrlShiftDown", u"SkipNext"},
    {u"CtrlShiftKeyP", u"Pause"},
    {u"CtrlShiftKeyR", u"Record"},
    {u"CtrlShiftLeft", u"SlowRev"},
    {u"CtrlShiftRight", u"SlowFwd"},
    {u"CtrlShiftBackspace", u"Eject"},
    {u"CtrlShiftKeyE", u"Repeat"},
    {u"CtrlShiftKeyT", u"Timer"},
    {u"CtrlShiftKeyN", u"Navigation"},
    {u"CtrlShiftKeyK", u"Karaoke"},
    {u"CtrlShiftKeyG", u"Game"},
    {u"CtrlKeyR", u"Red"},
    {u"CtrlKeyG", u"Green"},
    {u"CtrlKeyB", u"Blue"},
    {u"CtrlKeyY", u"Yellow"},
    {u"CtrlKeyL", u"White"},
    {u"CtrlKeyN", u"Magenta"},
    {u"CtrlKeyW", u"TV"},
    {u"CtrlKeyD", u"DVD"},
    {u"CtrlKeyV", u"VCR"},
    {u"CtrlKeyO", u"OSD"},
    {u"CtrlKeyQ", u"PIP"},
    {u"CtrlShiftKeyU", u"Setup"},
    {u"CtrlShiftKeyA", u"Angle"},
    {u"CtrlShiftKeyD", u"Mode"},
    {u"CtrlShiftKeyM", u"Mute"},
    {u"CtrlShiftKey0", u"User10"},
    {u"CtrlShiftKey1", u"User11"},
    {u"CtrlShiftKey2", u"User12"},
    {u"CtrlShiftKey3", u"User13"},
    {u"CtrlShiftKey4", u"User14"},
    {u"CtrlShiftKey5", u"User15"},
    {u"CtrlShiftKey6", u"User16"},
    {u"CtrlShiftKey7", u"User17"},
    {u"CtrlShiftKey8", u"User18"},
    {u"CtrlShiftKey9", u"User19"},
    {u"CtrlKeyM", u"Menu"},
    {u"CtrlPageUp", u"VolumeUp"},
    {u"CtrlPageDown", u"VolumeDown"},
    {u"CtrlInsert", u"Show"},
    {u"CtrlDelete", u"Hide"},
    {u"CtrlKeyP", u"Play"},
    {u"CtrlKeyS", u"Stop"},
    {u"CtrlLeft", u"Rev"},
    {u"CtrlRight", u"Fwd"},
    {u"CtrlUp", u"SkipBwd"},
    {u"CtrlDown", u"SkipFwd"},
    {u"CtrlKeyH", u"Help"},
    {u"CtrlKeyC", u"Clock"},
    {u"CtrlKeyU", u"Subtitle"},
    {u"CtrlKeyZ", u"Zoom"},
    {u"CtrlKeyX", u"Index"},
    {u"CtrlKeyI", u"Info"},
    {u"CtrlHome", u"Display"},
    {u"CtrlEnd", u"Power"},
    {u"CtrlKey0", u"User0"},
    {u"CtrlKey1", u"User1"},
    {u"CtrlKey2", u"User2"},
    {u"CtrlKey3", u"User3"},
    {u"CtrlKey4", u"User4"},
    {u"CtrlKey5", u"User5"},
    {u"CtrlKey6", u"User6"},
    {u"CtrlKey7", u"User7"},
    {u"CtrlKey8", u"User8"},
    {u"CtrlKey9", u"User9"},
    {u"CtrlKeyE", u"EPG"},
    {u"CtrlKeyT", u"Text"},
    {u"CtrlKeyA", u"Audio"},
};
// Ties the table to 74 rows, so a row added or lost by accident stops the build until the number
// is changed too.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 74);

}  // namespace

// Searches the first column and returns the second, so "CtrlKeyR" becomes "Red". The mapping goes
// one way: a name missing from the first column, such as "Ok", comes back unchanged.
VString VProtoIfc::TranslateKeyName(const VString& key) {
  for (const auto& pair : kKeyNames)
    if (key == pair[0]) return VString(pair[1]);
  return key;
}

// --- Requests --------------------------------------------------------------------

void VProtoIfc::KeyEvent(const VString& key, int pressed) {
  // A request that arrives without a frame buffer or while the interface is not idle is dropped,
  // not queued. The test stands before the allocation, so a refused request leaves no record to
  // free.
  if (!frameBuffer_ || !Idle()) return;
  // The key is copied to the heap because the task receives a bare pointer; Owned takes that copy
  // over and deletes it.
  Run(pressed ? &KeyDownTask : &KeyUpTask, new VString(key));
}

void VProtoIfc::KeyEvent(char16_t code, int pressed) {
  if (!frameBuffer_ || !Idle()) return;
  // The character code travels inside the pointer value itself, so nothing is allocated and
  // CharBody gets it back by the reverse casts.
  Run(pressed ? &CharDownTask : &CharUpTask, reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
}

void VProtoIfc::CursorEvent(int pressed, int finger, const VPoint& position) {
  if (!frameBuffer_ || !Idle()) return;
  Run(pressed ? &CursorDownTask : &CursorUpTask, new VCursorState{finger, position});
}

void VProtoIfc::CursorMoveEvent(const VPoint& position) {
  if (!frameBuffer_ || !Idle()) return;
  // Finger 0 merely fills the record; CursorBody does not pass a finger on for movements.
  Run(&CursorMoveTask, new VCursorState{0, position});
}

void VProtoIfc::TouchEvent(int pressed, int moved, int released, int finger, const VPoint& position) {
  if (!frameBuffer_ || !Idle()) return;
  // One record may carry several flags at once, and TouchBody then makes up to three calls from
  // it.
  Run(&TouchTask, new VTouchState{pressed, moved, released, finger, position});
}

void VProtoIfc::SetTickSource(VMachine::VTickSource ticks) {
  // The source is kept in the field even when there is no timer yet to receive it.
  tickSource_ = ticks;
  if (coreTimer_) coreTimer_->SetTickSource(ticks);
}

void VProtoIfc::ProcessTimers() {
  if (!frameBuffer_ || !Idle() || !coreTimer_) return;
  // With no timer due, the task still runs for a history that is ageing: 60 ms after the last
  // update this returns, at 100 ms it goes on. The unsigned difference stays right when the tick
  // counter wraps, as 0x10 minus 0xfffffff0 gives 0x20.
  if (!coreTimer_->Process()) {
    const uint32_t since = VThread::GetTickCount() - lastUpdateTick_;
    if (!updateHistory_.GetCount() || since < kHistoryInterval) return;
  }
  Run(&ExpireTimersTask, nullptr);
}

int VProtoIfc::ProcessUpdate() {
  if (!frameBuffer_ || !Idle() || !updateRequests_) return 0;
  // Cleared before the run, so the returned number counts the requests raised since then, such as
  // the one ProcessUpdateBody adds when signals are still pending. A non-zero result means another
  // call is needed.
  updateRequests_ = 0;
  Run(&ProcessUpdateTask, nullptr);
  return updateRequests_;
}

VPoint VProtoIfc::GetBufferSize() const {
  return frameBuffer_ ? VPoint(frameBuffer_->GetWidth(), frameBuffer_->GetHeight()) : VPoint();
}

// --- Tasks -----------------------------------------------------------------------

// A request's record is freed as the task's first step; the body works on a copy.
template <class Record>
void VProtoIfc::Owned(void* self, void* argument, VBody body) {
  // Record must be the very type the request allocated, since the void pointer carries no type.
  // Once the stack copy is made the heap record is released, so nothing is left to free however
  // the body ends.
  std::unique_ptr<Record> record(static_cast<Record*>(argument));
  Record copy = *record;
  record.reset();
  Guarded(self, &copy, body, 0);
}

void VProtoIfc::KeyDownTask(void* self, void* argument) { Owned<VString>(self, argument, &VProtoIfc::KeyDownBody); }
void VProtoIfc::KeyUpTask(void* self, void* argument) { Owned<VString>(self, argument, &VProtoIfc::KeyUpBody); }
// The argument here is a character code and not an address, so these two tasks must not go through
// Owned, which would delete it.
void VProtoIfc::CharDownTask(void* self, void* argument) { Guarded(self, argument, &VProtoIfc::CharDownBody, 0); }
void VProtoIfc::CharUpTask(void* self, void* argument) { Guarded(self, argument, &VProtoIfc::CharUpBody, 0); }

void VProtoIfc::CursorDownTask(void* self, void* argument) {
  Owned<VCursorState>(self, argument, &VProtoIfc::CursorDownBody);
}

void VProtoIfc::CursorUpTask(void* self, void* argument) {
  Owned<VCursorState>(self, argument, &VProtoIfc::CursorUpBody);
}

void VProtoIfc::CursorMoveTask(void* self, void* argument) {
  Owned<VCursorState>(self, argument, &VProtoIfc::CursorMoveBody);
}

void VProtoIfc::TouchTask(void* self, void* argument) { Owned<VTouchState>(self, argument, &VProtoIfc::TouchBody); }

void VProtoIfc::ExpireTimersTask(void* self, void* argument) {
  Guarded(self, argument, &VProtoIfc::ExpireTimersBody, 0);
}

void VProtoIfc::ProcessUpdateTask(void* self, void* argument) {
  Guarded(self, argument, &VProtoIfc::ProcessUpdateBody, 0);
}

// Offers a key under two names, the translated device name and the studio name, and remembers in
// lastKey_ the one that the prototype accepted. An empty answer from a call counts as failure and
// ends the method without requesting an update.
void VProtoIfc::KeyBody(void* argument, int pressed) {
  VString key = *static_cast<VString*>(argument);
  VString device = TranslateKeyName(key);
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper) return;
  auto isKeyCode = [prototyper](const VString& name) {
    return prototyper->FindEntity(VPath(kKeyCodePrefix + name)) != nullptr;
  };
  if (!prototyper->FindEntity(VPath(kKeyboardEntity))) {
    if (!pressed) lastKey_ = VString();
    // On the event path the device name alone is tried; a name without a Core::KeyCode entry is
    // dropped silently.
    if (!isKeyCode(device)) return;
    const VString event = prototyper->NewObject(VPath(kKeyEvent), VPath(), VStringCursor(), 0);
    if (!event.Length()) return;
    if (!Call(event, u"Initialize", VStringVector(device, Bool(pressed))).Length()) return;
    if (!Call(rootObject_, kDispatchEvent, VStringVector(event)).Length()) return;
    ++updateRequests_;
    return;
  }
  // A held key repeats under the name that the prototype accepted.
  if (device == lastKey_)
    key = device;
  else if (key == lastKey_)
    device = key;
  // Must follow the comparison above: the release of a held key still has to go out under the
  // accepted name before that name is forgotten.
  if (!pressed) lastKey_ = VString();
  VStringVector arguments(device, kNulChar, Bool(pressed));
  // Starting with "false" makes a device name unknown to the prototype look like a refused one, so
  // the studio name gets its turn below.
  VString answer = kFalse;
  if (isKeyCode(device)) answer = Call(rootObject_, kDriveKeyboard, arguments);
  if (!answer.Length()) return;
  // For a press of "CtrlKeyR" the first call sends "Red". If that is answered "true", lastKey_
  // becomes "Red" and the second name is not sent.
  if (pressed && answer == kTrue) {
    lastKey_ = device;
  } else if (key != device && (pressed || answer == kFalse) && isKeyCode(key)) {
    // Second attempt, under the studio name. After "Red" is refused, "CtrlKeyR" is sent if it is a
    // key code too, and when accepted it is kept in lastKey_, so the repeats go straight to it. A
    // release gets here only on the exact answer "false".
    arguments.Set(0, key);
    answer = Call(rootObject_, kDriveKeyboard, arguments);
    if (!answer.Length()) return;
    if (pressed && answer == kTrue) lastKey_ = key;
  }
  // Reached as well when neither name is a known key code; just a failed call skips the request.
  ++updateRequests_;
}

void VProtoIfc::CharBody(void* argument, int pressed) {
  const auto code = static_cast<char16_t>(reinterpret_cast<uintptr_t>(argument));
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper) return;
  // A typed character ends the repeat of a named key, so the next key press is translated afresh.
  if (pressed) lastKey_ = VString();
  const VString character = FromChar(code);
  if (prototyper->FindEntity(VPath(kKeyboardEntity))) {
    // "NoKey" fills the key argument because the character alone matters here; KeyBody does the
    // opposite and sends the nul character with a key name.
    if (Call(rootObject_, kDriveKeyboard, VStringVector(VString(u"NoKey"), character, Bool(pressed))).Length())
      ++updateRequests_;
    return;
  }
  const VString event = prototyper->NewObject(VPath(kKeyEvent), VPath(), VStringCursor(), 0);
  if (!event.Length()) return;
  if (!Call(event, u"Initialize2", VStringVector(character, Bool(pressed))).Length()) return;
  if (Call(rootObject_, kDispatchEvent, VStringVector(event)).Length()) ++updateRequests_;
}

// kind 1 press, 0 release, 2 movement.
void VProtoIfc::CursorBody(void* argument, int kind) {
  const auto* state = static_cast<const VCursorState*>(argument);
  const VString finger = FromInt32(state->finger);
  const VString position = FromPoint(state->position);
  // Movements are passed on whether or not the cursor is pressed, and leave cursorDown_ alone.
  if (kind == 2) {
    if (Call(rootObject_, u"DriveCursorMovement", VStringVector(position)).Length()) ++updateRequests_;
    return;
  }
  // A press is delivered once until its release, a release only after a press.
  if ((kind == 1) == (cursorDown_ != 0)) return;
  // On failure cursorDown_ keeps its old value, so the same press or release is accepted again
  // next time.
  if (!Call(rootObject_, u"DriveCursorHitting", VStringVector(Bool(kind), finger, position)).Length()) return;
  ++updateRequests_;
  cursorDown_ = kind;
}

void VProtoIfc::TouchBody(void* argument) {
  const auto* state = static_cast<const VTouchState*>(argument);
  const VString finger = FromInt32(state->finger);
  const VString position = FromPoint(state->position);
  // The order is press, release, movement. The first call that fails ends the sequence, and then
  // no update is requested even if an earlier call went through.
  if (state->pressed &&
      !Call(rootObject_, u"DriveMultiTouchHitting", VStringVector(kTrue, finger, position)).Length())
    return;
  if (state->released &&
      !Call(rootObject_, u"DriveMultiTouchHitting", VStringVector(kFalse, finger, position)).Length())
    return;
  if (state->moved && !Call(rootObject_, u"DriveMultiTouchMovement", VStringVector(finger, position)).Length())
    return;
  ++updateRequests_;
}

void VProtoIfc::ExpireTimersBody(void*) {
  // A missing timer object counts as an expiry with result 1 and so requests an update. With any
  // other result, just an ageing history can request one.
  const int expired = coreTimer_ ? coreTimer_->Expire() : 1;
  const uint32_t since = VThread::GetTickCount() - lastUpdateTick_;
  if (expired == 1 || (updateHistory_.GetCount() && since > kHistoryInterval)) ++updateRequests_;
}

void VProtoIfc::ProcessUpdateBody(void*) {
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper) return;
  // Signals are processed before the picture is drawn, so the frame shows their effect. Only one
  // pass is made here; signals left over are counted as a new request, which ProcessUpdate reports
  // to its caller.
  if (prototyper->AnyPendingSignals()) {
    prototyper->ProcessSignals();
    if (prototyper->AnyPendingSignals()) ++updateRequests_;
  }
  UpdateFrameBuffer();
}

// --- The picture -----------------------------------------------------------------

uint32_t VProtoIfc::CanvasHandle() {
  // Follows two variables: the root's canvas names an object, and that object's bitmap holds the
  // handle as text. Zero stands for no picture, and both callers stop on it.
  if (!prototyper_ || !rootObject_.Length()) return 0;
  const VString canvas = prototyper_->ReadVariable(VPath(rootObject_), u"canvas", VString());
  const VString bitmap = prototyper_->ReadVariable(VPath(canvas), u"bitmap", VString());
  uint32_t handle = 0;
  try {
    ToHandle(bitmap, &handle);
  } catch (const VException&) {
    return 0;
  }
  return handle;
}

// Returns 1 when the buffer is up to date, which includes having nothing to draw, and 0 on
// failure. It runs the root's Update method, so it needs a state in which prototype code may run.
int VProtoIfc::UpdateFrameBuffer() {
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper || !frameBuffer_) return 0;
  VRect area;
  try {
    area = ToRect(Call(rootObject_, u"Update", VStringVector()));
  } catch (const VException&) {
    return 0;
  }
  const uint32_t since = VThread::GetTickCount() - lastUpdateTick_;
  // An empty area still leads to drawing when history entries are left and 100 ms have passed;
  // otherwise old highlights would stay in a picture that no longer changes.
  if (area.IsEmpty() && (since < kHistoryInterval || !updateHistory_.GetCount())) return 1;
  const uint32_t handle = CanvasHandle();
  if (!handle) return 0;
  VIntrinsicsModule* engine = prototyper->FindGraphicsEngine();
  // From here on both the normal path and the catch block must reach Epilog exactly once, so do
  // not add a return in between.
  prototyper->Prolog(0);
  try {
    // Added before GetArea is asked below, so that the united area covers the new entry too.
    if (trackUpdates_) updateHistory_.AddArea(area, kHistoryVeil, kHistoryBorder);
    // Entries recorded earlier are still drawn and aged after tracking has been switched off,
    // until none are left.
    const int history = trackUpdates_ || updateHistory_.GetCount();
    // The area grows to take in the older entries, so their pixels are restored from the canvas
    // before the highlights are drawn again.
    if (history) area |= updateHistory_.GetArea();
    // Thrown rather than returned, so that a missing engine shares the Epilog and the log entry of
    // the catch block.
    if (!engine) throw VException(MsgConversionFailed);
    _XDibStruct surface;
    frameBuffer_->GetDibStruct(&surface);
    // Overwrites the area with the canvas, so it has to come first; the history goes over it and
    // the touch markers over both.
    engine->ConvertToDisplay(&surface, handle, area.left, area.top, area.right, area.bottom);
    if (history) {
      updateHistory_.Draw(frameBuffer_.get());
      updateHistory_.Progress();
    }
    DrawMarkers(area);
  } catch (const VException&) {
    prototyper->Epilog(0);
    prototyper->LogFatalError(MsgConversionFailed, nullptr);
    return 0;
  }
  prototyper->Epilog(0);
  // Raised after Epilog and with the widened area, so that handlers learn of the history pixels as
  // well.
  VOnUpdateArea event(area);
  Raise(&event);
  // Set by a completed drawing alone; after a failure the interval goes on counting from the last
  // good one.
  lastUpdateTick_ = VThread::GetTickCount();
  return 1;
}

int VProtoIfc::ForceUpdate() {
  if (!frameBuffer_ || !Idle() || !prototyper_) return 0;
  // With no edit since the last call there is nothing to bring up to date, and that counts as
  // success.
  if (!liveEdits_) return 1;
  liveEdits_ = 0;
  int result = 0;
  // A live edit may only have invalidated views, with no signal pending:
  // the root still has an area to draw.
  prototyper_->ProcessSignals();
  result = UpdateFrameBuffer();
  // The prototyper is tested again because UpdateFrameBuffer has raised an event and so handed
  // control to handlers. Without a handler the signals still pending are dropped.
  if (!handler_ && prototyper_) prototyper_->CancelSignals();
  return result;
}

// --- Touch markers ---------------------------------------------------------------

VRect VProtoIfc::MarkerSquare(const VPoint& centre) const {
  // The square's side is the height of the marker picture. With a side of 31 and centre (100, 50)
  // it runs from (85, 35) to (116, 66).
  const int m = markerPicture_ ? markerPicture_->GetHeight() : MarkerSize;
  const int left = centre.x - m / 2;
  const int top = centre.y - m / 2;
  return VRect(left, top, left + m, top + m);
}

void VProtoIfc::DrawMarkers(const VRect& area) {
  if (!markerPicture_ || !frameBuffer_) return;
  const int m = markerPicture_->GetHeight();
  for (int i = 0; i < MarkerCount; ++i) {
    if (!markerShown_[i]) continue;
    const VRect square = MarkerSquare(markerPosition_[i]);
    // Drawing is confined to the refreshed area; outside it the buffer still holds the pixels of
    // an earlier drawing.
    const VRect clip = square & area;
    if (clip.IsEmpty()) continue;
    // The pictures lie side by side in one strip, each m wide. With m 32, marker 2, a square
    // starting at x -10 and a clip starting at 0, the source x is 64 + 10 = 74.
    frameBuffer_->DrawBitmap(*markerPicture_, clip.left, clip.top, m * i + clip.left - square.left,
                             clip.top - square.top, clip.Width(), clip.Height());
  }
}

void VProtoIfc::RedrawArea(VRect area) {
  // Without a picture, or while code runs, the markers wait for the next update.
  if (!frameBuffer_ || !prototyper_ || !Idle()) return;
  // Restores the pixels from the bitmap as it stands, without calling the root's Update as
  // UpdateFrameBuffer does.
  const uint32_t handle = CanvasHandle();
  if (!handle) return;
  VPrototyper* prototyper = prototyper_.get();
  VIntrinsicsModule* engine = prototyper->FindGraphicsEngine();
  prototyper->Prolog(0);
  try {
    const int history = trackUpdates_ || updateHistory_.GetCount();
    if (history) area |= updateHistory_.GetArea();
    if (!engine) throw VException(MsgConversionFailed);
    _XDibStruct surface;
    frameBuffer_->GetDibStruct(&surface);
    engine->ConvertToDisplay(&surface, handle, area.left, area.top, area.right, area.bottom);
    // The history is drawn without Progress, so that moving a finger does not age the highlights
    // faster.
    if (history) updateHistory_.Draw(frameBuffer_.get());
    DrawMarkers(area);
  } catch (const VException&) {
    prototyper->LogFatalError(MsgConversionFailed, nullptr);
  }
  prototyper->Epilog(0);
  VOnUpdateArea event(area);
  Raise(&event);
}

void VProtoIfc::ShowTouchMarker(int finger, const VPoint& centre) {
  if (finger < 0 || finger >= MarkerCount) return;
  if (markerShown_[finger] && markerPosition_[finger] == centre) return;
  VRect area = MarkerSquare(centre);
  // One redraw covers the old and the new place. With a side of 32, moving from (50, 50) to (60,
  // 50) gives the area (34, 34, 76, 66), which also wipes the old marker.
  if (markerShown_[finger]) area |= MarkerSquare(markerPosition_[finger]);
  markerShown_[finger] = 1;
  markerPosition_[finger] = centre;
  RedrawArea(area);
}

void VProtoIfc::HideTouchMarker(int finger) {
  if (finger < 0 || finger >= MarkerCount || !markerShown_[finger]) return;
  const VRect area = MarkerSquare(markerPosition_[finger]);
  // Has to be cleared before the redraw, or DrawMarkers would paint the marker straight back.
  markerShown_[finger] = 0;
  RedrawArea(area);
}

// --- Live edits ------------------------------------------------------------------

int VProtoIfc::LiveEdit() {
  if (!frameBuffer_ || !Idle() || !prototyper_) return 0;
  // A primary object whose constructor failed takes no edits: the code would
  // run on "null" and only log that.
  if (primaryObject_ == kNullObject) return 0;
  // Counted before the edit itself runs, so ForceUpdate redraws after a failed edit too.
  ++liveEdits_;
  return 1;
}

int VProtoIfc::Execute(const VString& code) {
  // Runs the code in the context of the primary object. It does not test prototyper_, so callers
  // must have done that first.
  return prototyper_->Execute(VPath(primaryObject_), code).Length() ? 1 : 0;
}

int VProtoIfc::InsertView(VEntity* view, int position) {
  if (!view || !LiveEdit()) return 0;
  const VString cls = VAttribute::Attribute(view, AttrClass, VString()).Trim();
  if (!cls.Length()) return 0;
  const VString name = view->GetName();
  VPrototyper* prototyper = prototyper_.get();
  // The steps build on one another: the class learns the member, the object is created under the
  // primary object, and the code then initialises it and adds it. A failure stops there without
  // undoing the earlier steps.
  if (!prototyper->ReloadObject(classPath_, name)) return 0;
  if (!prototyper->NewObject(VPath(primaryObject_), VPath(cls), name).Length()) return 0;
  VString code;
  for (VTag* child = view->GetFirst(); child; child = child->GetNext()) {
    auto* preset = dynamic_cast<VEntity*>(child);
    // Takes over just the object's own property presets, and of those the ones with a default
    // value that is not blank.
    if (!preset || preset->GetEntityID() != IdOBJP) continue;
    auto* value = dynamic_cast<VValue*>(preset->Find(AttrDefault));
    if (!value || !value->GetValue().Trim().Length()) continue;
    // A view Text1 with Color preset to Red yields the line "$_ri_ Text1.Color=Red;".
    code += VString(u"$_ri_ %0.%1=%2;\n").Format(name, preset->GetName(), value->GetValue());
  }
  // Add comes last in the same block, so the view has its properties before it joins the others.
  code += VString(u"Add( %0, %1 );\n").Format(name, VString::Int(position));
  return Execute(code);
}

int VProtoIfc::RemoveView(const VString& name) {
  if (!LiveEdit()) return 0;
  // The view leaves its group while its object still exists; then the object goes, and last the
  // member of the class. A step that fails keeps the later ones from running.
  if (!Execute(VString(u"Remove( %0 );").Format(name))) return 0;
  if (!prototyper_->DeleteObject(VPath(primaryObject_ + u"." + name))) return 0;
  return prototyper_->RemoveObject(classPath_, name);
}

int VProtoIfc::RenameView(const VString& oldName, const VString& newName) {
  if (!LiveEdit()) return 0;
  // The class member is renamed first and the living object second; no prototype code runs for
  // this.
  if (!prototyper_->RenameMember(classPath_, oldName, newName)) return 0;
  return prototyper_->RenameObject(VPath(primaryObject_ + u"." + oldName),
                                  VPath(primaryObject_ + u"." + newName));
}

int VProtoIfc::RestackView(const VString& name, int distance) {
  if (!frameBuffer_ || !Idle() || !prototyper_) return 0;
  // A distance of zero succeeds without counting an edit, so it causes no redraw.
  if (!distance) return 1;
  ++liveEdits_;
  return Execute(VString(u"Restack( %0, %1 );").Format(name, VString::Int(distance)));
}

int VProtoIfc::SetProperty(const VString& member, const VString& property, const VString& value) {
  if (!LiveEdit()) return 0;
  // AttrThis addresses the primary object itself, whose property is written without a member name
  // in front.
  const int result = member == AttrThis ? Execute(VString(u"$_ri_ %0=%1;\n").Format(property, value))
                                        : Execute(VString(u"$_ri_ %0.%1=%2;\n").Format(member, property, value));
  if (!result) ExplainValue(member, property, value);
  return result;
}

void VProtoIfc::ExplainValue(const VString& member, const VString& property, const VString& value) {
  // The front end only says that the initialisation failed; a text meant as
  // a literal of the property's type is told what is wrong with it.
  VPrototyper* prototyper = prototyper_.get();
  if (!prototyper) return;
  const bool own = member == AttrThis;
  const VString target = own ? property : member + u"." + property;
  try {
    // A member needs two lookups: first its own class within the primary class, then the type of
    // the property within that class.
    const VPath cls = own ? classPath_ : VPath(prototyper->GetTypeOf(classPath_, member).Trim());
    const VString type = cls.Length() ? prototyper->GetTypeOf(cls, property).Trim() : VString();
    // The result is ignored on purpose: a type without a literal form has nothing to explain, and
    // a wrong literal arrives as VConvertError.
    ReadLiteral(type, value);
  } catch (const VConvertError& error) {
    // A value such as a constant's name is no literal yet parses as code, so here the front end's
    // own message is the right one.
    if (IsCode(target, value)) return;
    const VPath at(classPath_ + u"." + target + u"." + AttrDefault);
    // The cursor is set to the position in the value at which the literal reader gave up.
    prototyper->LogError(error, VCursorLocator::New(at, VStringCursor(value, error.GetPosition())));
  } catch (const VException&) {
    // A type that cannot be looked up leaves the front end's message alone.
  }
}

// --- View shapes -----------------------------------------------------------------

VShape VProtoIfc::GetViewShape(const VString& name) {
  if (!frameBuffer_ || !Idle() || !prototyper_) return VShape();
  VPrototyper* prototyper = prototyper_.get();
  const VPath view(primaryObject_ + u"." + name);
  try {
    const VString kind = prototyper->ReadVariable(view, u"viewShape", VString());
    const VString owner = prototyper->ReadVariable(view, u"Owner", VString());
    VPoint offset;
    // Coordinates of a view inside another object are shifted by the top left corner of that
    // owner's Bounds: with a corner at (100, 20) the point (5, 5) becomes (105, 25). One level of
    // ownership is followed.
    if (owner != primaryObject_) offset = ToRect(prototyper->ReadVariable(VPath(owner), u"Bounds", VString())).TopLeft();
    auto point = [&](const VString& variable) {
      return ToPoint(prototyper->ReadVariable(view, variable, VString())) + offset;
    };
    if (kind == u"Rect" || kind == u"Frame")
      return VShape(ToRect(prototyper->ReadVariable(view, u"Bounds", VString())) + offset, kind == u"Frame");
    if (kind == u"Point") return VShape(point(u"Point"));
    if (kind == u"Line") return VShape(point(u"Point1"), point(u"Point2"));
    int count = 0;
    bool closed = false;
    // Recognises Polyline3 to Polyline6 and Polygon3 to Polygon6; the upper limit must agree with
    // the size of the points array below.
    for (int n = 3; n <= 6; ++n) {
      if (kind == u"Polyline" + VString::Int(n)) count = n;
      if (kind == u"Polygon" + VString::Int(n)) count = n, closed = true;
    }
    if (!count) return VShape();
    VPoint points[6];
    // The variables are numbered from 1, so index 0 reads Point1.
    for (int k = 0; k < count; ++k) points[k] = point(u"Point" + VString::Int(k + 1));
    return VShape(points, count, closed);
  } catch (const VException&) {
    return VShape();
  }
}
