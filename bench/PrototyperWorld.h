/*
 * Loads the Demo project, adds a unit parsed from the text in kUnit, starts a prototyper on the
 * result and lets benchmarks call methods of one Bench::Bench object by name. World does the
 * set-up in its constructor and holds everything the calls need. Call runs a single method, while
 * the signals it posts are worked off by a separate ProcessSignals on the same fiber. Fails and
 * PostingFails compare results with expected texts and mark the benchmark as skipped on a
 * mismatch, so that a wrong run yields no timing.
 */
#pragma once
// A prototyper of the sample project with the unit "Bench" added: the
// interpreter benchmark's algorithms as methods of the class Bench::Bench,
// of which the world makes one object. Needs KORVANE_FIXTURES.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "build/Build.h"
#include "model/Model.h"
#include "prototyper/tests/MachineContexts.h"

namespace prototyper_world {

// Make reads its local after the loop: the translator drops the
// initialisation of a local that is never read, new and all.
const char16_t* const kUnit = uR"($version 10.00
$rect <10,10,150,50>
class Bench
{
  $rect <10,10,150,50>
  property int32 Width = 0;

  $rect <10,10,150,50>
  method int32 Num()
  {
    return 2;
  }

  $rect <10,10,150,50>
  method int32 Fib( arg int32 n )
  {
    if ( n < 2 ) return n;
    return Fib( n - 1 ) + Fib( n - 2 );
  }

  $rect <10,10,150,50>
  method int32 Loops()
  {
    var int32 s = 0;
    var int32 i;
    var int32 j;
    for ( i = 0; i < 1000; i++ )
      for ( j = 0; j < 1000; j++ )
        s += ( i * j ) % 7;
    return s;
  }

  $rect <10,10,150,50>
  method int32 Build()
  {
    var string s = "....................................................................................................";
    var int32 i;
    for ( i = 0; i < 100; i++ )
      s[i] = 'x';
    return s.length;
  }

  $rect <10,10,150,50>
  var int32 Count = 0;

  $rect <10,10,150,50>
  slot Ping
  {
    Count += 1;
    if ( Count < 10000 ) postsignal Pong;
  }

  $rect <10,10,150,50>
  slot Pong
  {
    Count += 1;
    if ( Count < 10000 ) postsignal Ping;
  }

  $rect <10,10,150,50>
  method int32 Post()
  {
    Count = 0;
    postsignal Ping;
    return Count;
  }

  $rect <10,10,150,50>
  method int32 Counted()
  {
    return Count;
  }

  $rect <10,10,150,50>
  method int32 Make()
  {
    var int32 i;
    var object o;
    for ( i = 0; i < 10000; i++ )
      o = new Bench::Item;
    if ( o == null ) return 0;
    return i;
  }

  $rect <10,10,150,50>
  method int32 MakeMembers( arg int32 n )
  {
    var int32 i;
    var object o;
    for ( i = 0; i < n; i++ )
      o = new Bench::Members;
    if ( o == null ) return 0;
    return i;
  }

  // Only in a world with the framework's views.
  $rect <10,10,150,50>
  method int32 MakeViews( arg int32 n )
  {
    var int32 i;
    var object o;
    for ( i = 0; i < n; i++ )
      o = new Views::Text;
    if ( o == null ) return 0;
    return i;
  }

  // Each new object gets four members written: two int32, two strings.
  $rect <10,10,150,50>
  method int32 WriteMembers( arg int32 n )
  {
    var int32 i;
    var Bench::Members o;
    for ( i = 0; i < n; i++ ) {
      o = new Bench::Members;
      o.Left = i;
      o.Count = i;
      o.Name = "x";
      o.Title = "y";
    }
    if ( o == null ) return 0;
    return i;
  }

  // Objects of the other two classes of the memory rows.
  $rect <10,10,150,50>
  method int32 MakeShapes( arg int32 n )
  {
    var int32 i;
    var object o;
    for ( i = 0; i < n; i++ )
      o = new Bench::Shape;
    if ( o == null ) return 0;
    return i;
  }

  $rect <10,10,150,50>
  method int32 MakeLabels( arg int32 n )
  {
    var int32 i;
    var object o;
    for ( i = 0; i < n; i++ )
      o = new Bench::Label;
    if ( o == null ) return 0;
    return i;
  }

  // Each new object holds a text of its own, longer than the string pools'
  // blocks, so that the process's heap counts it.
  $rect <10,10,150,50>
  method int32 NameMembers( arg int32 n )
  {
    var int32 i;
    var Bench::Members o;
    var string pad = "....................................................................................................";
    for ( i = 0; i < n; i++ ) {
      o = new Bench::Members;
      o.Name = pad + string( i );
    }
    if ( o == null ) return 0;
    return i;
  }

  // Only in a world with the framework's views: the text, its colour, its
  // bounds (three setters) and a point, each another value than the view's
  // first one.
  $rect <10,10,150,50>
  method int32 WriteViews( arg int32 n )
  {
    var int32 i;
    var Views::Text o;
    for ( i = 0; i < n; i++ ) {
      o = new Views::Text;
      o.String = "x";
      o.Color = #FF0000FF;
      o.Bounds = <0,0,100,20>;
      o.Point1 = <5,5>;
    }
    if ( o == null ) return 0;
    return i;
  }

  $rect <10,10,150,50>
  method int32 Props()
  {
    var int32 s = 0;
    var int32 i;
    for ( i = 0; i < 10000; i++ ) {
      Width = i;
      s += Width + Num();
    }
    return s;
  }
}

$rect <10,10,150,50>
class Item;

// Four int32 properties, two int32 and two string variables.
$rect <10,10,150,50>
class Members
{
  $rect <10,10,150,50>
  property int32 Left = 1;

  $rect <10,10,150,50>
  property int32 Top = 2;

  $rect <10,10,150,50>
  property int32 Width = 3;

  $rect <10,10,150,50>
  property int32 Height = 4;

  $rect <10,10,150,50>
  var int32 Count = 5;

  $rect <10,10,150,50>
  var int32 Limit = 6;

  $rect <10,10,150,50>
  var string Name = "first";

  $rect <10,10,150,50>
  var string Title = "second";
}

// As Members, with other members: the memory rows make objects of three
// classes in turn.
$rect <10,10,150,50>
class Shape
{
  $rect <10,10,150,50>
  var int32 X = 1;

  $rect <10,10,150,50>
  var int32 Y = 2;

  $rect <10,10,150,50>
  var int32 Radius = 3;

  $rect <10,10,150,50>
  property int32 Angle = 4;

  $rect <10,10,150,50>
  property int32 Depth = 5;

  $rect <10,10,150,50>
  var int32 Fill = 6;

  $rect <10,10,150,50>
  var string Caption = "shape";

  $rect <10,10,150,50>
  var string Hint = "round";
}

$rect <10,10,150,50>
class Label
{
  $rect <10,10,150,50>
  var string Text = "label";

  $rect <10,10,150,50>
  var string Font = "plain";

  $rect <10,10,150,50>
  property int32 Size = 12;

  $rect <10,10,150,50>
  property int32 Weight = 400;

  $rect <10,10,150,50>
  var int32 Align = 1;

  $rect <10,10,150,50>
  var int32 Wrap = 0;

  $rect <10,10,150,50>
  var int32 Lines = 1;

  $rect <10,10,150,50>
  var int32 Margin = 2;
}
)";

// The order of the members matters: storage takes the address of sink, and the prototyper is given
// both. Destruction runs in reverse, so the fiber and the prototyper go before the storage and the
// sink.
struct World {
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VPrototyper> proto;
  std::unique_ptr<VFiber> fiber;
  // Keeps its default value when Init fails; PostingFails checks the length before it calls
  // anything on it.
  VPath object;

  // With views, the framework's unit Views is added to the project.
  explicit World(int composer, int views = 0) {
    // Runs before the first VFiber is made.
    VFiber::InitFibers();
    fiber = std::make_unique<VFiber>();
    storage.Load(VFile(VString::FromUtf8(std::string(KORVANE_FIXTURES) + "/projects/Demo/Demo.kvp")));
    if (views) storage.AddUnitIfNeeded(u"Views", 0);
    VMemoryStream stream;
    stream.WriteString(VString(kUnit));
    // The reader starts at the current position, so the stream is rewound after writing.
    stream.SetPosition(0);
    VReader reader(&stream, &sink, VFile(u"Bench.kvu"));
    // The text opens with its $version line, which has to be consumed before the unit itself is
    // read.
    reader.ReadVersion();
    if (VUnitEntity* unit = reader.ReadUnit()) {
      // The text of kUnit does not name its unit. This name is what makes paths such as
      // Bench::Bench and, inside the methods, Bench::Members resolve.
      unit->SetName(u"Bench");
      unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
      unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
      // The unit joins the tree before the prototyper is created over the storage, so its classes
      // are there when Init runs.
      storage.GetTree()->Add(unit, nullptr);
    }
    proto = std::make_unique<VPrototyper>(&storage, u"Demo", nullptr, composer, 0, &sink);
    if (proto->Init()) object = proto->NewObject(VPath(u"Bench::Bench"), VPath(), VStringCursor(), 1);
    // Drops the messages of the set-up, so that the first message, which Fails quotes, stems from
    // a later call.
    sink.Clear(0);
  }
  // Arguments and result travel as text: Fib with the argument "10" gives "55". Signals posted by
  // the method are not worked off here, which is why Post still returns "0".
  VString Call(const VString& name, const VStringVector& arguments) {
    proto->Prolog(0);
    VString result = InvokeOnFiber(*fiber, *proto->GetMachine(), object, name, VPath(u"Bench::Bench"), arguments);
    // The result is already held in a local when the bracket opened by Prolog is closed.
    proto->Epilog(0);
    return result;
  }
  // Post starts 10000 slot calls, each of which posts the next one.
  int PostAndProcess() {
    // Post sets Count back to 0, so each call starts the same chain: Ping makes Count 1 and posts
    // Pong, Pong makes it 2 and posts Ping, until Pong reaches 10000 and posts nothing.
    Call(u"Post", VStringVector());
    return ProcessSignals();
  }
  // One pass over the pending signals, as the studio runs it after an event.
  int ProcessSignals() {
    // The function given to Schedule captures nothing, so the prototyper goes in and the result
    // comes out through this struct. It lives on the caller's stack and is read right after
    // Schedule, which therefore has to have run the function to its end by then.
    struct Task {
      VPrototyper* proto;
      int result;
    } task{proto.get(), 0};
    fiber->Schedule([](void* first, void*) {
      auto* t = static_cast<Task*>(first);
      t->result = t->proto->ProcessSignals();
    }, &task, nullptr);
    return task.result;
  }
};

// Returns 1 on a mismatch and 0 otherwise. SkipWithError does not leave the benchmark function, so
// the caller has to return on 1.
inline int Fails(benchmark::State& state, World& world, const VString& result, const char16_t* expected) {
  if (result == VString(expected)) return 0;
  std::string why = "got '" + result.ToUtf8() + "'";
  // Adds the first logged message, if there is one, since a failed call often shows its cause
  // there rather than in its result.
  if (world.sink.GetCount(0)) why += ": " + world.sink.At(0, 0)->GetMsg().ToUtf8();
  state.SkipWithError(why.c_str());
  return 1;
}

// Post runs once and its 10000 slot calls in one pass, checked before timing.
inline int PostingFails(benchmark::State& state, World& world) {
  // Post is called only when the object's path has the expected length; otherwise a default
  // VString goes into the check.
  VString result = world.object.Length() == 9 ? world.Call(u"Post", VStringVector()) : VString();
  // "0" shows that no slot ran inside the call itself, so the timed pass gets the whole chain.
  if (Fails(state, world, result, u"0")) return 1;
  world.ProcessSignals();
  // A chain that breaks off, or is not finished within one pass, shows up as a Count below 10000.
  return Fails(state, world, world.Call(u"Counted", VStringVector()), u"10000");
}

}  // namespace prototyper_world
