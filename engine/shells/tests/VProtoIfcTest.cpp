// A prototype of the sample project run through its interface: start and
// end, stops, input, the frame buffer and live edits of views.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShellTesting.h"
#include "foundation/VStream.h"
#include "foundation/VThread.h"
#include "imaging/VDib.h"
#include "model/AttrNames.h"
#include "model/VPathLocator.h"
#include "model/VReader.h"
#include "operators/VConvert.h"
#include "prototyper/VPrototyper.h"

namespace {

// Each class sets up one condition: Plain is no group and cannot be shown, Stopper throws while it
// is initialised, Palette and Swatch take property edits, and Ticking and Alarm hold a timer
// without and with a slot. The unit is added under the name Proto, hence paths such as
// Proto::Panel.
const char16_t* const kUnit = uR"($version 10.00
$rect <10,10,150,50>
class Panel : Core::Group
{
  $rect <10,10,150,50>
  object Core::View Box;
}

$rect <10,10,150,50>
class Stopper : Core::Group
{
  $rect <10,10,150,50>
  method void Init( arg handle aArg )
  {
    throw "stop";
  }
}

$rect <10,10,150,50>
class Swatch : Core::View
{
  $rect <10,10,150,50>
  property color Color = #000000FF;
}

$rect <10,10,150,50>
class Palette : Core::Group
{
  $rect <10,10,150,50>
  object Proto::Swatch Text;

  $rect <10,10,150,50>
  property color Back = #000000FF;
}

$rect <10,10,150,50>
class Plain
{
  $rect <10,10,150,50>
  var int32 Count = 0;
}

$rect <10,10,150,50>
class Ticking : Core::Group
{
  $rect <10,10,150,50>
  object Core::Timer Clock;
}

$rect <10,10,150,50>
class Alarm : Core::Group
{
  $rect <10,10,150,50>
  object Core::Timer Clock
  {
    preset OnTrigger = OnRing;
  }

  $rect <10,10,150,50>
  var int32 Rings = 0;

  $rect <10,10,150,50>
  var object Sender = null;

  $rect <10,10,150,50>
  slot OnRing
  {
    Rings = Rings + 1;
    Sender = sender;
  }
}
)";

// The clock of the prototype's timers in the tests.
uint32_t gTicks = 0;
// The value is global because a plain function serves as tick source. It is not reset between
// tests, so a test that uses it sets it before the start.
uint32_t Ticks() { return gTicks; }

// Turns an event into a short text for the journals. A monitor event with a fiber is a stop,
// otherwise a resume, and " frame" is added when the stop lies in running code. Unknown events
// become "other", so an unexpected one breaks a comparison instead of vanishing.
std::string Describe(VEvent* event) {
  using P = VProtoIfc;
  auto rect = [](const VRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  if (dynamic_cast<P::VOnInit*>(event)) return "init";
  if (dynamic_cast<P::VOnPreDone*>(event)) return "predone";
  if (dynamic_cast<P::VOnDone*>(event)) return "done";
  if (dynamic_cast<P::VOnGCDone*>(event)) return "gc";
  if (auto* e = dynamic_cast<P::VOnMonitor*>(event))
    return std::string("monitor ") + (e->fiber ? "stop" : "resume") + (e->frame ? " frame" : "");
  if (auto* e = dynamic_cast<P::VOnUpdateArea*>(event)) return "area " + rect(e->area);
  if (auto* e = dynamic_cast<P::VOnUpdateBounds*>(event)) return "bounds " + rect(e->bounds);
  if (auto* e = dynamic_cast<P::VOnPreUpdateShape*>(event)) return "preshape " + Text(e->view);
  if (auto* e = dynamic_cast<P::VOnUpdateShape*>(event)) return "shape " + Text(e->view);
  return "other";
}

// The studio's prototyper frame: notes the stops handed to it.
class Frame : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    journal.push_back(Describe(event));
    return 0;
  }
  Journal journal;
};

// A shell over the sample project that runs one prototype and notes its events.
class Host : public VShell, public VProtoIfc {
public:
  // The handler decides whether stops are shown. With endsItself false the destructor below does
  // not end the prototype, and that is left to the base class.
  Host(VStorage* storage, VLogSink* sink, VHandler* handler, bool endsItself = true)
      : VProtoIfc(this, handler, 0, 0, 0), storage_(storage), sink_(sink) {
    if (!endsItself) endOnDestroy = false;
  }
  // Ends the prototype while the overrides and the journal of this class still exist. When the
  // base destructor runs, the members are already gone and virtual calls no longer arrive here.
  ~Host() override {
    if (endOnDestroy) VProtoIfc::Done();
  }

  // Notes the event first, then keeps the figures of a collection, and passes the event on last,
  // so the handlers of this shell hear it after the journal has it.
  void Event(VEvent* event) override {
    journal.push_back(Describe(event));
    if (auto* gc = dynamic_cast<VOnGCDone*>(event)) {
      // As the profiler takes the figures.
      lastSummary = VProfilerSummary(gc->strings, gc->stringBytes, gc->objects, gc->objectBytes, gc->signals,
                                     gc->observers, gc->signalBytes, gc->observerBytes, gc->bitmapBytes,
                                     gc->glyphBytes, gc->otherBytes, gc->decompressStrings, gc->decompressOther,
                                     gc->glyphWidth, gc->glyphHeight, gc->issueTasks);
      // Only the pointer is kept. It leads into the running prototyper, so it must not be read
      // once the prototype has ended.
      lastStatistics = gc->statistics;
      lastGCCounter = gc->gcCounter;
    }
    VShell::Event(event);
  }
  void Update() override { ++updates; }
  VStorage* GetStorage() const override { return storage_; }
  VLogSink* GetLogSink() const override { return sink_; }
  VString GetProfile() override { return profile; }
  VStringVector GetStyles() override {
    // Called during Init, this makes an error that does not come from the prototype's own code.
    if (failStyles) throw VException(u"no styles");
    return VStringVector();
  }

  Journal journal;
  VProfilerSummary lastSummary;
  const VStatisticList* lastStatistics = nullptr;
  int lastGCCounter = -1;
  bool failStyles = false;
  int updates = 0;
  VString profile = u"Demo";
  bool endOnDestroy = true;

private:
  VStorage* storage_;
  VLogSink* sink_;
};

struct Proto : ::testing::Test {
  VLogSink sink;
  VStorage storage{&sink};
  Frame frame;
  std::unique_ptr<Host> host;

  // Clearing the sink at the end drops the messages of loading, so the first message a test sees
  // comes from its own start.
  void SetUp() override {
    ASSERT_EQ(storage.Load(VFile(VString::FromUtf8(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
    ASSERT_NE(AddUnitText(storage, sink, kUnit, u"Proto"), nullptr);
    sink.Clear(0);
  }
  // Ends the prototype while the storage, the sink and the frame it uses are still there.
  void TearDown() override { host.reset(); }

  Host& Start(const char16_t* cls = u"Proto::Panel", VHandler* handler = nullptr,
              VMachine::VTickSource ticks = nullptr) {
    // The new host is built before the old one is destroyed, so a test that starts twice resets
    // the host in between to keep the two apart.
    host = std::make_unique<Host>(&storage, &sink, handler);
    // Set before Init, so that no timer can read the real clock first.
    host->SetTickSource(ticks);
    host->Init(VPath(cls));
    return *host;
  }
  VPrototyper* P() { return host->GetPrototyper(); }
  // Values come back written as code, so a string keeps its quotes: an empty log reads as "" and
  // not as nothing. A variable that cannot be read gives "?".
  std::string Root(const char16_t* variable) {
    return Text(P()->ReadVariable(VPath(host->GetRootObject()), variable, u"?"));
  }
  void SetRoot(const char16_t* variable, const char16_t* value) {
    P()->FindValue(VPath(host->GetRootObject() + u"." + variable), nullptr)->SetValue(value);
  }
  void SetView(const VString& view, const VString& variable, const VString& value) {
    VValue* found = P()->FindValue(VPath(host->GetPrimaryObject() + u"." + view + u"." + variable), nullptr);
    // This leaves only the helper, not the calling test, which runs on with the failure recorded.
    ASSERT_NE(found, nullptr) << Text(variable);
    found->SetValue(value);
  }
  // Pixel (x, y) of the frame buffer as blue, green, red.
  std::string Pixel(int x, int y) {
    VDib* dib = host->GetBufferData();
    // Rows are stored bottom up with three bytes per pixel. At a height of 272, y = 0 lies 271
    // strides into the data and y = 271 at its start.
    const uint8_t* p = dib->GetPixel() + (dib->GetHeight() - 1 - y) * dib->GetStride() + x * 3;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  }
  std::string All() {
    std::string text;
    for (const std::string& line : Messages(sink)) text += line + "\n";
    return text;
  }
};

TEST_F(Proto, StartsTheClassAndEndsItWithTheEventsInOrder) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  EXPECT_EQ(h.journal.front(), "init");
  EXPECT_EQ(h.updates, 1);
  // The root learns the profile's screen, and the picture is that big.
  EXPECT_EQ(Root(u"DriveLog"), "\"I480,272;\"");
  EXPECT_EQ(h.GetBufferSize(), VPoint(480, 272));
  // The root's focus is the instance of the class being prototyped.
  EXPECT_EQ(Root(u"Focus"), Text(h.GetPrimaryObject()));
  EXPECT_EQ(Messages(sink)[0], "Information: Prototype the class 'Proto::Panel' ...");

  h.journal.clear();
  EXPECT_EQ(h.Done(), 1);
  // The end is announced while the prototype still exists, the area covers any picture size, and a
  // last collection runs before "done".
  EXPECT_EQ(h.journal, (Journal{"predone", "area 0,0,65535,65535", "gc", "done"}));
  EXPECT_EQ(h.IsValid(), 0);
  EXPECT_EQ(h.GetPrototyper(), nullptr);
  // A second end finds nothing to do, answers 0 and so can be called at will.
  EXPECT_EQ(h.Done(), 0);
}

TEST_F(Proto, AClassThatIsNoGroupIsRefusedWithALocatedError) {
  Host& h = Start(u"Proto::Plain");
  // A refused start passes through the same end as a running prototype; only "init" is absent.
  EXPECT_EQ(h.journal, (Journal{"predone", "area 0,0,65535,65535", "gc", "done"}));
  EXPECT_EQ(h.IsValid(), 0);
  EXPECT_EQ(h.Done(), 0);
  VLogItem* fatal = nullptr;
  // Searched by its class, because other messages may stand beside it in the log.
  for (int i = 0; i < sink.GetCount(0); ++i)
    if (sink.At(i, 0)->GetLogClass() == u"Fatal error") fatal = sink.At(i, 0);
  ASSERT_NE(fatal, nullptr) << All();
  EXPECT_EQ(fatal->GetMsg(), VProtoIfc::MsgNotViewable.Format(u"Proto::Plain"));
  auto* locator = dynamic_cast<VPathLocator*>(fatal->GetLocator());
  ASSERT_NE(locator, nullptr);
  EXPECT_EQ(locator->GetPath(), VPath(u"Proto::Plain"));
}

TEST_F(Proto, AnErrorEscapingTheStartIsLoggedAndEndsThePrototype) {
  // Built by hand and not by Start, since the flag has to be set between construction and Init.
  host = std::make_unique<Host>(&storage, &sink, nullptr);
  host->failStyles = true;
  host->Init(VPath(u"Proto::Panel"));
  EXPECT_EQ(host->journal, (Journal{"predone", "area 0,0,65535,65535", "gc", "done"}));
  EXPECT_EQ(host->IsReady(), 1);
  EXPECT_EQ(host->GetPrototyper(), nullptr);
  EXPECT_EQ(host->Done(), 0);
  const auto messages = Messages(sink);
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Fatal error: " + Text(VProtoIfc::MsgTaskFailed.Format(u"no styles"))),
            messages.end())
      << All();
}

TEST_F(Proto, ScreenSizeEstimatesComeFromTheProfileWithinLimits) {
  Host& h = Start();
  auto* profile = dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Demo")));
  ASSERT_NE(profile, nullptr);
  auto* size = dynamic_cast<VAttribute*>(profile->Find(AttrScreenSize));
  ASSERT_NE(size, nullptr);
  struct Case {
    const char16_t* value;
    VPoint expected;
  } cases[] = {{u"<480,272>", {480, 272}}, {u"<50,5000>", {128, 4096}}, {u"", {720, 576}}, {u"wide", {720, 576}}};
  // The attribute is changed in the storage and read again by each call, without a restart. Width
  // and height are limited separately: <50,5000> gives 128 by 4096. An empty or unreadable value,
  // like a profile that does not exist, gives 720 by 576.
  for (const Case& c : cases) {
    size->SetValue(c.value);
    EXPECT_EQ(h.EstimateScreenSize(), c.expected) << Text(c.value);
  }
  h.profile = u"Nothing";
  EXPECT_EQ(h.EstimateScreenSize(), VPoint(720, 576));
}

TEST_F(Proto, StudioKeysBecomeDeviceKeys) {
  struct Case {
    const char16_t* key;
    const char16_t* device;
  } cases[] = {{u"Enter", u"Ok"},         {u"CtrlShiftKey3", u"User13"}, {u"CtrlKey0", u"User0"},
               {u"CtrlEnd", u"Power"},    {u"Tab", u"Tab"},              {u"enter", u"enter"}};
  // Ctrl with a digit gives User0 onwards, and Shift adds ten, so CtrlShiftKey3 is User13. Names
  // without an entry come back unchanged, and case counts: "enter" is not Enter.
  for (const Case& c : cases) EXPECT_EQ(VProtoIfc::TranslateKeyName(c.key), VString(c.device)) << Text(c.key);
}

TEST_F(Proto, KeysReachTheRootUnderTheDeviceNameFirst) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  // The start has already logged its screen size, so the log is emptied before the keys are sent.
  SetRoot(u"DriveLog", u"\"\"");
  const int before = h.GetUpdateRequests();
  // The root refuses Ok, so the studio's own name follows.
  SetRoot(u"KeyAnswer", u"false");
  // An entry holds key code, character and pressed state. K1 is the refused device key Ok, K2 the
  // second try with Enter.
  h.KeyEvent(VString(u"Enter"), 1);
  EXPECT_EQ(Root(u"DriveLog"), "\"K1,0,1;K2,0,1;\"");
  // Accepted: Ok alone, then its release by the same name.
  SetRoot(u"DriveLog", u"\"\"");
  SetRoot(u"KeyAnswer", u"true");
  h.KeyEvent(VString(u"Enter"), 1);
  h.KeyEvent(VString(u"Enter"), 0);
  EXPECT_EQ(Root(u"DriveLog"), "\"K1,0,1;K1,0,0;\"");
  // No key code at all: nothing is called, yet the picture is asked for.
  SetRoot(u"DriveLog", u"\"\"");
  h.KeyEvent(VString(u"Tab"), 1);
  EXPECT_EQ(Root(u"DriveLog"), "\"\"");
  h.KeyEvent(u'a', 1);
  EXPECT_EQ(Root(u"DriveLog"), "\"K0,97,1;\"");
  // Five key events were sent and each asked for one update, including Tab, which reached no
  // method.
  EXPECT_EQ(h.GetUpdateRequests(), before + 5);
}

TEST_F(Proto, WithoutTheKeyboardDriverKeysGoAsEvents) {
  auto* root = dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Core::Root")));
  ASSERT_NE(root, nullptr);
  // Taken out of the class in the storage, which has to happen before the start, because the
  // prototype is made from it.
  delete root->Find(u"DriveKeyboardHitting");
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  SetRoot(u"DriveLog", u"\"\"");
  h.KeyEvent(VString(u"Enter"), 1);
  h.KeyEvent(u'b', 0);
  h.KeyEvent(VString(u"Tab"), 1);
  EXPECT_EQ(Root(u"DriveLog"), "\"E1,0,1;E0,98,0;\"");
}

TEST_F(Proto, CursorPressAndReleaseComeInPairsAndTouchCallsWhatIsSet) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  SetRoot(u"DriveLog", u"\"\"");
  const int before = h.GetUpdateRequests();
  // Dropped, since no press is open; the second press below is dropped too because one is open
  // already.
  h.CursorEvent(0, 1, VPoint(3, 4));  // a release without a press
  h.CursorEvent(1, 1, VPoint(3, 4));
  h.CursorEvent(1, 1, VPoint(5, 6));  // a second press
  h.CursorMoveEvent(VPoint(7, 8));
  h.CursorEvent(0, 1, VPoint(9, 9));
  EXPECT_EQ(Root(u"DriveLog"), "\"C1,1,3,4;M7,8;C0,1,9,9;\"");
  // Press, move and release each asked for an update; the two dropped events did not.
  EXPECT_EQ(h.GetUpdateRequests(), before + 3);

  SetRoot(u"DriveLog", u"\"\"");
  // The first three arguments choose the calls: none set calls nothing, the first two give T1 and
  // U, the third gives T0. An update is asked for in each case, which makes up the three further
  // requests below.
  h.TouchEvent(0, 0, 0, 2, VPoint(1, 1));
  h.TouchEvent(1, 1, 0, 2, VPoint(4, 5));
  h.TouchEvent(0, 0, 1, 2, VPoint(6, 7));
  EXPECT_EQ(Root(u"DriveLog"), "\"T1,2,4,5;U2,4,5;T0,2,6,7;\"");
  EXPECT_EQ(h.GetUpdateRequests(), before + 6);
}

TEST_F(Proto, AnUpdateDrawsExactlyTheAreaTheRootReports) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  // Nothing to draw and no history: no picture, no event.
  h.journal.clear();
  // Tab has no key code, so it asks for an update without changing anything in the root.
  h.KeyEvent(VString(u"Tab"), 1);
  EXPECT_EQ(h.ProcessUpdate(), 0);
  EXPECT_TRUE(h.journal.empty());
  // Nothing drawn yet shows the cleared screen of a device: opaque black everywhere.
  VDib* dib = h.GetBufferData();
  // Opacity lies in a plane of its own, one byte per pixel and also bottom up, but its rows are as
  // long as the width, without the stride of the colours.
  auto opacity = [dib](int x, int y) { return int(dib->GetAlpha()[(dib->GetHeight() - 1 - y) * dib->GetWidth() + x]); };
  for (int y = 0; y < dib->GetHeight(); ++y)
    for (int x = 0; x < dib->GetWidth(); ++x) {
      ASSERT_EQ(Pixel(x, y), "0,0,0") << x << "," << y;
      ASSERT_EQ(opacity(x, y), 255) << x << "," << y;
    }

  // White marks what the conversion leaves alone.
  dib->Clear(0xFFFFFFFFu);
  SetRoot(u"UpdateArea", u"<10,10,20,20>");
  h.KeyEvent(VString(u"Tab"), 1);
  EXPECT_EQ(h.ProcessUpdate(), 0);
  EXPECT_EQ(h.journal, (Journal{"area 10,10,20,20"}));
  // The right and bottom edges are exclusive: of <10,10,20,20> the pixels 10 to 19 are drawn, and
  // 20 keeps its white.
  EXPECT_EQ(Pixel(10, 10), "0,0,0");
  EXPECT_EQ(Pixel(19, 19), "0,0,0");
  EXPECT_EQ(opacity(19, 19), 255);
  for (VPoint outside : {VPoint(9, 10), VPoint(20, 10), VPoint(10, 9), VPoint(10, 20)})
    EXPECT_EQ(Pixel(outside.x, outside.y), "255,255,255") << outside.x << "," << outside.y;
  // Without a request there is nothing to serve.
  EXPECT_EQ(h.ProcessUpdate(), 0);
  // The first call used up the request, so the area the root still reports is not drawn again.
  EXPECT_EQ(h.journal.size(), 1u);
}

TEST_F(Proto, TrackedUpdatesAskForRedrawsUntilTheyFade) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  h.TrackUpdates(1);
  SetRoot(u"UpdateArea", u"<10,10,20,20>");
  h.KeyEvent(VString(u"Tab"), 1);
  // Taken before the update, so the time measured below can only be too long, never too short.
  const uint32_t updating = VThread::GetTickCount();
  h.ProcessUpdate();
  // From here the root reports nothing, so a later picture can come only from the tracked history.
  SetRoot(u"UpdateArea", u"<0,0,0,0>");
  // Nothing is due so soon after the update: when a loaded machine took
  // longer than the redraw interval to get here, it is due, and it is not
  // asked.
  const int before = h.GetUpdateRequests();
  h.ProcessTimers();
  if (VThread::GetTickCount() - updating <= 100) {
    EXPECT_EQ(h.GetUpdateRequests(), before);
  }
  // Read again because the call above may already have asked on a slow machine; the sleep of 120
  // ms then outlasts the interval of 100 ms.
  const int asked = h.GetUpdateRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  h.ProcessTimers();
  EXPECT_EQ(h.GetUpdateRequests(), asked + 1);
  // The fading history is drawn again although the root reports nothing.
  h.journal.clear();
  h.ProcessUpdate();
  EXPECT_EQ(h.journal, (Journal{"area 10,10,20,20"}));
}

TEST_F(Proto, TouchMarkersWaitForAPictureAndStayClippedToTheArea) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  h.journal.clear();
  // Numbers outside the range of markers, here 5 and -1, are ignored.
  h.ShowTouchMarker(5, VPoint(50, 50));
  h.ShowTouchMarker(-1, VPoint(50, 50));
  EXPECT_TRUE(h.journal.empty());
  h.ShowTouchMarker(0, VPoint(50, 50));
  // The marker reaches 15 pixels to each side of its point. With exclusive right and bottom edges,
  // 50 gives 35 to 66, which is 31 pixels.
  EXPECT_EQ(h.journal, (Journal{"area 35,35,66,66"}));
  EXPECT_NE(Pixel(50, 50), "0,0,0");
  EXPECT_EQ(Pixel(34, 50), "0,0,0");
  // The marker already stands at this point, so nothing is drawn and no event follows.
  h.ShowTouchMarker(0, VPoint(50, 50));
  EXPECT_EQ(h.journal.size(), 1u);
  // The marker stays over later updates, but only inside their area.
  SetRoot(u"UpdateArea", u"<0,0,50,50>");
  h.KeyEvent(VString(u"Tab"), 1);
  h.ProcessUpdate();
  // This point lies in both the marker and the updated area; (40,20) below is in the area but
  // above the marker, whose top is 35.
  EXPECT_NE(Pixel(45, 45), "0,0,0");
  EXPECT_EQ(Pixel(40, 20), "0,0,0");
  h.HideTouchMarker(0);
  // Hiding brings back the picture under the marker, and the event covers the same area as when it
  // was shown.
  EXPECT_EQ(Pixel(50, 50), "0,0,0");
  EXPECT_EQ(h.journal.back(), "area 35,35,66,66");
  h.journal.clear();
  h.HideTouchMarker(0);
  EXPECT_TRUE(h.journal.empty());

  // Without a picture a marker is only noted, and drawn with the next start.
  h.Done();
  // Ending the prototype writes its own events, so they are cleared before the marker is set.
  h.journal.clear();
  h.ShowTouchMarker(1, VPoint(20, 20));
  EXPECT_TRUE(h.journal.empty());
}

TEST_F(Proto, LiveEditsReachTheRunningViewsAtOnce) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  const VString box = h.GetPrimaryObject() + u".Box";
  // No distance, no edit: the next forced update has nothing to do.
  h.journal.clear();
  EXPECT_EQ(h.RestackView(u"Box", 0), 1);
  EXPECT_EQ(h.ForceUpdate(), 1);
  EXPECT_TRUE(h.journal.empty());

  EXPECT_EQ(h.SetProperty(u"Box", u"Point1", u"<1,2>"), 1) << All();
  // The first event comes before the value changes and the second after it, so a listener can take
  // the old and the new shape.
  EXPECT_EQ(h.journal, (Journal{"preshape Box", "shape Box"}));
  EXPECT_EQ(P()->ReadVariable(VPath(box), u"Point1", VString()), VString(u"<1,2>"));

  h.journal.clear();
  h.GetBounds();
  // AttrThis in place of a member name aims the edit at the prototyped object itself.
  EXPECT_EQ(h.SetProperty(AttrThis, u"Bounds", u"<0,0,600,100>"), 1) << All();
  ASSERT_FALSE(h.journal.empty());
  EXPECT_EQ(h.journal.back(), "bounds 0,0,600,100");
  // The size was adjusted at once: the root got the larger screen.
  EXPECT_EQ(h.GetBufferSize(), VPoint(600, 272));

  // A new view member of the class comes into the instance in its place.
  auto* cls = dynamic_cast<VEntity*>(storage.FindTag(VPath(u"Proto::Panel")));
  auto* label = new VEntity(u"Label", IdOBJE);
  label->Add(new VAttribute(AttrClass, u" Core::View "), nullptr);
  label->Add(new VAttribute(AttrDescription, VString()), nullptr);
  label->Add(new VAttribute(AttrBricksRect, u"<0,0,0,0>"), nullptr);
  label->Add(new VAttribute(AttrGenerator, u"false"), nullptr);
  // The member joins the class first, because InsertView works on a member that already has its
  // place in the model. The class owns it from here on.
  cls->Add(label, nullptr);
  auto* preset = new VEntity(u"Point2", IdOBJP);
  preset->Add(new VValue(AttrDefault, u"<7,8>", 0), nullptr);
  // The preset is added before the insertion, so the new instance starts with Point2 at <7,8>.
  label->Add(preset, nullptr);
  EXPECT_EQ(h.InsertView(label, 1), 1) << All();
  const VPath labelPath(h.GetPrimaryObject() + u".Label");
  ASSERT_NE(P()->GetObject(labelPath), nullptr);
  EXPECT_EQ(P()->ReadVariable(labelPath, u"Point2", VString()), VString(u"<7,8>"));
  EXPECT_EQ(P()->ReadVariable(labelPath, u"Owner", VString()), h.GetPrimaryObject());
  // Only the running instance is removed; the member Label stays in the class.
  EXPECT_EQ(h.RemoveView(u"Label"), 1) << All();
  EXPECT_EQ(P()->GetObject(labelPath), nullptr);
}

// A value that is neither code nor a literal of the property's type is told
// what is wrong with it, beside the front end's own message.
TEST_F(Proto, APropertyEditThatFailsSaysWhatIsWrongWithTheValue) {
  Host& h = Start(u"Proto::Palette");
  ASSERT_EQ(h.IsValid(), 1) << All();
  const std::string notAColor =
      "Error: Unexpected sign 'z' found in the color literal 'zz#12;x'. Expected a '#' number sign. A color literal "
      "has to start with the '#' number sign followed by eight hexadecimal digits to cover the red, green, blue and "
      "alpha values. The first two digits contain the red color value. The next two digits contain the green color "
      "value, .... (e.g. #AF1250FF)";
  struct Case {
    VString member;
    const char16_t* property;
    const char16_t* value;
    int result;
    std::string told;     // the reader's message, empty for none
    const char* located;  // where that message points
    int position;
  };
  // The last number is the place of the wrong sign in the value: 'z' is at 0, and in <1,2,3,4>>
  // the second '>' is at 9.
  const Case cases[] = {
      {u"Text", u"Color", u"zz#12;x", 0, notAColor, "Proto::Palette.Text.Color.Default", 0},
      {AttrThis, u"Back", u"zz#12;x", 0, notAColor, "Proto::Palette.Back.Default", 0},
      {u"Text", u"Bounds", u"<1,2,3,4>>", 0,
       "Error: Unexpected sign '>' found in the rect literal '<1,2,3,4>>'.", "Proto::Palette.Text.Bounds.Default",
       9},
      // Well-formed code that fails: the verifier says why, the reader keeps still.
      {u"Text", u"Color", u"Proto::Missing", 0, "", nullptr, 0},
      {u"Text", u"Color", u"#FF000080", 1, "", nullptr, 0},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a message of an earlier edit cannot satisfy a later one.
    sink.Clear(0);
    EXPECT_EQ(h.SetProperty(c.member, c.property, c.value), c.result) << Text(c.value) << All();
    const std::vector<std::string> messages = Messages(sink);
    const auto told = std::find(messages.begin(), messages.end(), c.told);
    if (c.told.empty()) {
      // Messages of the reader contain the word "literal", so its absence shows that the reader
      // added nothing.
      for (const std::string& message : messages) EXPECT_EQ(message.find(" literal "), std::string::npos) << message;
      continue;
    }
    ASSERT_NE(told, messages.end()) << Text(c.value) << All();
    // The front end's message stays first.
    EXPECT_NE(told, messages.begin()) << All();
    // Messages lists the sink's entries in order, so the index of the text is also that of the log
    // item.
    auto* locator = dynamic_cast<VCursorLocator*>(sink.At(int(told - messages.begin()), 0)->GetLocator());
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(Text(locator->GetPath()), c.located);
    EXPECT_EQ(locator->GetCursor().GetPosition(), c.position);
  }
  EXPECT_EQ(P()->ReadVariable(VPath(h.GetPrimaryObject() + u".Text"), u"Color", VString()), VString(u"#FF000080"));
}

TEST_F(Proto, ShapeEventsOnlyForPointPropertiesOfDirectViews) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  const VString primary = h.GetPrimaryObject();
  struct Case {
    VString object;
    const char16_t* property;
    bool raised;
  } cases[] = {{primary + u".Box", u"Point", true},          {primary + u".Box", u"Point6", true},
               {primary + u".Box", u"Bounds", true},         {primary + u".Box", u"Point12", false},
               {primary + u".Box", u"Visible", false},       {primary + u".Box.Inner", u"Point1", false},
               {h.GetRootObject() + u".Box", u"Point1", false}};
  // The handlers are called directly, so the objects need not exist; only the path and the
  // property name decide. The view has to be a direct member of the prototyped object, which rules
  // out Box.Inner and the Box of the root. Point6 counts, but Point12 does not.
  for (const Case& c : cases) {
    h.journal.clear();
    h.OnPreChangeProperty(VPath(c.object), c.property);
    h.OnChangeProperty(VPath(c.object), c.property);
    // A raised case gives the event before and the one after the change, hence 2.
    EXPECT_EQ(h.journal.size(), c.raised ? 2u : 0u) << Text(c.object) << " " << Text(c.property);
  }
}

TEST_F(Proto, ViewShapesFollowTheViewsKind) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  // Owned by the prototyped object, the view keeps its own coordinates, so the shapes below equal
  // the values set.
  SetView(u"Box", u"Owner", h.GetPrimaryObject());
  SetView(u"Box", u"Bounds", u"<1,2,30,40>");
  EXPECT_EQ(h.GetViewShape(u"Box"), VShape(VRect(1, 2, 30, 40), false));
  SetView(u"Box", u"viewShape", u"Frame");
  EXPECT_EQ(h.GetViewShape(u"Box"), VShape(VRect(1, 2, 30, 40), true));
  const VPoint points[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
  // The property names count from 1, the array from 0. The line further down uses only the first
  // two of these points.
  for (int i = 0; i < 4; ++i)
    SetView(u"Box", VString(u"Point") + VString::Int(i + 1), FromPoint(points[i]));
  SetView(u"Box", u"viewShape", u"Polygon4");
  EXPECT_EQ(h.GetViewShape(u"Box"), VShape(points, 4, true));
  SetView(u"Box", u"viewShape", u"Line");
  EXPECT_EQ(h.GetViewShape(u"Box"), VShape(points[0], points[1]));
  SetView(u"Box", u"viewShape", u"Oval");
  // A kind that is not known gives an empty shape.
  EXPECT_EQ(h.GetViewShape(u"Box").GetType(), VShape::Empty);
  // A view of another owner is moved by that owner's corner.
  SetView(u"Box", u"Owner", h.GetRootObject());
  SetRoot(u"Bounds", u"<5,6,100,100>");
  SetView(u"Box", u"viewShape", u"Rect");
  // The owner's corner (5,6) is added to both corners of <1,2,30,40>, which gives <6,8,35,46>.
  EXPECT_EQ(h.GetViewShape(u"Box"), VShape(VRect(6, 8, 35, 46), false));
}

TEST_F(Proto, AHaltStopsAtOnceAndContinuingEndsIt) {
  Host& h = Start(u"Proto::Panel", &frame);
  ASSERT_EQ(h.IsValid(), 1) << All();
  h.journal.clear();
  h.Halt();
  // No " frame" follows, because the halt came from outside and not from running code.
  EXPECT_EQ(h.journal, (Journal{"monitor stop"}));
  EXPECT_EQ(frame.journal, (Journal{"monitor stop"}));
  // Not ready means stopped. The key and the second halt below change nothing in this state, so no
  // second stop is noted.
  EXPECT_EQ(h.IsReady(), 0);
  // Requests are dropped while stopped.
  h.KeyEvent(VString(u"Tab"), 1);
  h.Halt();
  EXPECT_EQ(h.journal.size(), 1u);
  EXPECT_EQ(h.Continue(), 1);
  EXPECT_EQ(h.journal, (Journal{"monitor stop", "monitor resume"}));
  EXPECT_EQ(h.IsReady(), 1);
}

TEST_F(Proto, AStopShowsOnlyWithAHandlerAndDoneEndsIt) {
  {
    Host& h = Start(u"Proto::Stopper");
    for (const std::string& event : h.journal) EXPECT_EQ(event.rfind("monitor", 0), std::string::npos);
    // Without a handler the error thrown in Init does not stop anything, and the shell stays
    // ready.
    EXPECT_EQ(h.IsReady(), 1);
    // Ends the first prototype before the second start, which would otherwise build its host
    // beside it.
    host.reset();
  }
  Host& h = Start(u"Proto::Stopper", &frame);
  ASSERT_EQ(h.IsReady(), 0) << All();
  // The stop lies in the code of Init, so this time a frame belongs to it.
  EXPECT_EQ(frame.journal, (Journal{"monitor stop frame"}));
  // Ending works straight from the stopped state, without continuing first.
  EXPECT_EQ(h.Done(), 1);
  EXPECT_EQ(h.IsReady(), 1);
  EXPECT_EQ(h.GetPrototyper(), nullptr);
  EXPECT_EQ(frame.journal.front(), "monitor stop frame");
  EXPECT_EQ(std::count(frame.journal.begin(), frame.journal.end(), "monitor stop frame"), 1);
  EXPECT_EQ(h.journal.back(), "done");
}

TEST_F(Proto, ReloadInitialisesTheRootAgainWithTheLargerSize) {
  Host& h = Start();
  ASSERT_EQ(h.IsValid(), 1) << All();
  const VString first = h.GetPrimaryObject();
  h.Reload();
  ASSERT_EQ(h.IsValid(), 1) << All();
  // A new instance of the class takes the place of the old one.
  EXPECT_NE(h.GetPrimaryObject(), first);
  // Both entries are in one log, so the root object was kept and only initialised a second time.
  EXPECT_EQ(Root(u"DriveLog"), "\"I480,272;I480,272;\"");
  h.Restart();
  ASSERT_EQ(h.IsValid(), 1) << All();
  // Counted over the start, the reload and the restart: neither of the last two raises "init" or
  // "done" again.
  EXPECT_EQ(std::count(h.journal.begin(), h.journal.end(), "init"), 1);
  EXPECT_EQ(std::count(h.journal.begin(), h.journal.end(), "done"), 0);
}

TEST_F(Proto, AShellThatLeavesTheEndToTheInterfaceHearsNothingMore) {
  // A raw pointer, because the moment of deletion is what this test is about. The last argument
  // keeps the host from ending its prototype.
  auto* careless = new Host(&storage, &sink, &frame, false);
  careless->Init(VPath(u"Proto::Panel"));
  ASSERT_EQ(careless->IsValid(), 1) << All();
  frame.journal.clear();
  // The shell part is gone when the prototype ends: no event may reach it.
  delete careless;
  // Checked on the frame, since the host's own journal was deleted with it.
  EXPECT_TRUE(frame.journal.empty());
}

TEST_F(Proto, ACollectionDisposesOfUnreachedObjectsAndReportsTheRealFigures) {
  // With a frame the prototyper runs as such and makes the memory estimate.
  Host& h = Start(u"Proto::Panel", &frame);
  ASSERT_EQ(h.IsValid(), 1) << All();
  // Nothing refers to these three objects, so the collection has to remove them all.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(P()->NewObject(VPath(u"Proto::Plain"), VPath(), VStringCursor(), 0).Length());
  const int counter = P()->GetGCCounter();
  h.journal.clear();
  h.CollectGarbage();
  EXPECT_EQ(h.journal, (Journal{"gc"}));
  EXPECT_EQ(h.lastGCCounter, counter + 1);
  ASSERT_EQ(h.lastStatistics, &P()->GetStatistic());
  // Get is not const, so the cast is needed for reading the entry. Index 0 is the latest round.
  auto* plain = const_cast<VStatisticList*>(h.lastStatistics)->Get(u"Proto::Plain");
  EXPECT_EQ(plain->before[0], 3);
  EXPECT_EQ(plain->after[0], 0);

  // The figures arrive in the order of the prototyper's estimate.
  const int32_t* estimate = P()->GetMemoryEstimate();
  for (int i = 0; i < VProfilerSummary::FigureCount; ++i)
    EXPECT_EQ(h.lastSummary.figures[i], estimate[i]) << "figure " << i + 1;
  const int32_t* objects = &h.lastSummary.figures[2];
  // Figures 2 and 3 are the object counts before and after, so a difference of 3 shows that
  // nothing else was removed. Figures 4 and 5 below are the bytes of the objects.
  EXPECT_EQ(objects[0] - objects[1], 3);
  EXPECT_GT(objects[1], 0);
  EXPECT_GT(h.lastSummary.figures[4], h.lastSummary.figures[5]);

  // What the root reaches stays and keeps running.
  EXPECT_NE(P()->GetObject(VPath(h.GetPrimaryObject())), nullptr);
  EXPECT_EQ(Root(u"Focus"), Text(h.GetPrimaryObject()));
}

TEST_F(Proto, ATimerStartedInThePrototypeFiresOnItsTicks) {
  // The clock has to stand at its start value before the prototype starts, as the due times are
  // counted from it.
  gTicks = 1000;
  Host& h = Start(u"Proto::Ticking", nullptr, &Ticks);
  ASSERT_EQ(h.IsValid(), 1) << All();
  const VPath clock(h.GetPrimaryObject() + u".Clock");
  auto count = [&] { return Text(P()->ReadVariable(clock, u"Count", u"?")); };
  // Arguments are passed as text: the first is the delay, 50, and the second the period, 100. An
  // empty answer means that the call failed.
  ASSERT_TRUE(P()->Invoke(clock, u"Start", VStringVector(VString(u"50"), VString(u"100"))).Length()) << All();

  struct Step {
    uint32_t ticks;
    const char* count;
  };
  // Due at 1050, then every 100; a late look fires once and keeps the grid.
  for (const Step& step : {Step{1049, "0"}, Step{1050, "1"}, Step{1100, "1"}, Step{1390, "2"}, Step{1449, "2"},
                           Step{1450, "3"}}) {
    // After 1050 the next due times are 1150, 1250 and 1350. The look at 1390 has missed all three
    // but fires once, and the next is due at 1450, not at 1490.
    gTicks = step.ticks;
    h.ProcessTimers();
    EXPECT_EQ(count(), step.count) << "at " << step.ticks;
  }
  ASSERT_TRUE(P()->Invoke(clock, u"Stop", VStringVector()).Length());
  gTicks = 5000;
  // Many periods have passed, so a timer still running would raise the count.
  h.ProcessTimers();
  EXPECT_EQ(count(), "3");

  // The timer object still holds its timer when the prototype ends.
  sink.Clear(0);
  EXPECT_EQ(h.Done(), 1);
  // The sink was emptied just before, so releasing the timer object has logged nothing at all.
  EXPECT_EQ(All(), "");
}

// A timer of the framework needs no class of its own: its slot property
// names the slot called at each trigger, the timer as sender.
TEST_F(Proto, ATimerCallsItsSlotAtEachTrigger) {
  gTicks = 1000;
  Host& h = Start(u"Proto::Alarm", nullptr, &Ticks);
  ASSERT_EQ(h.IsValid(), 1) << All();
  const VPath alarm(h.GetPrimaryObject()), clock(h.GetPrimaryObject() + u".Clock");
  auto rings = [&] { return Text(P()->ReadVariable(alarm, u"Rings", u"?")); };
  ASSERT_TRUE(P()->Invoke(clock, u"Start", VStringVector(VString(u"0"), VString(u"100"))).Length()) << All();
  // Each step is one full period, so each call fires the timer once and the slot adds one.
  for (uint32_t ticks : {1100u, 1200u, 1300u}) {
    gTicks = ticks;
    h.ProcessTimers();
  }
  EXPECT_EQ(rings(), "3") << All();
  // The slot stored its sender, which reads back as the path of the timer object.
  EXPECT_EQ(Text(P()->ReadVariable(alarm, u"Sender", u"?")), Text(clock)) << All();
  // "rror" matches "Error" as well as "error". The log is not empty here, since it still holds the
  // messages of the start.
  EXPECT_EQ(All().find("rror"), std::string::npos) << All();
}

}  // namespace
