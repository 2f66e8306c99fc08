/*
 * Builds a storage from the sample project on disk plus one unit held as text, then sets a shell
 * and a prototyper over that same storage. Tests create objects in the prototyper by class name
 * and pass stop and resume events straight to the shell. Storage, shell and prototyper all report
 * to one sink, whose messages explain a failed creation.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ShellTesting.h"
#include "build/Build.h"
#include "foundation/Foundation.h"
#include "prototyper/Prototyper.h"

// The sample project with a unit of its own, the prototyper shell over it
// and a prototyper with an object heap: what a stopped prototype shows the
// debugger's lists.
struct DebugWorld {
  // Vals mixes scalar, struct, string, object and array members; Grid has four elements but gives
  // defaults only for indices 0 and 3. Box repeats Panel's Part and Local without a base class.
  static constexpr const char16_t* kUnit = uR"($version 10.00
$rect <10,10,150,50>
class Leaf
{
  $rect <10,10,150,50>
  var int32 Value = 0;
}

$rect <10,10,150,50>
class Panel : Core::Group
{
  $rect <10,10,150,50>
  object Proto::Leaf Part;

  $rect <10,10,150,50>
  object Core::View Face;

  $rect <10,10,150,50>
  method void Local()
  {
  }
}

$rect <10,10,150,50>
enum Mode
{
  item Off = 0;
  item On = 1;
}

$rect <10,10,150,50>
set Flags
{
  item A = 0x01;
  item B = 0x02;
}

$rect <10,10,150,50>
class Vals
{
  $rect <10,10,150,50>
  var int32 A = 0;

  $rect <10,10,150,50>
  var point B = <1,2>;

  $rect <10,10,150,50>
  var int32 C = 0;

  $rect <10,10,150,50>
  var rect R = <10,20,64,48>;

  $rect <10,10,150,50>
  var string S = "ab";

  $rect <10,10,150,50>
  object Proto::Leaf Part;

  $rect <10,10,150,50>
  array int32 Grid[ 4 ] =
  (
    Default[0] = 1;
    Default[3] = 6;
  );
}

$rect <10,10,150,50>
class Box
{
  $rect <10,10,150,50>
  object Proto::Leaf Part;

  $rect <10,10,150,50>
  method void Local()
  {
  }
}
)";

  // Declared first because the later members hold its address; members are destroyed in reverse
  // order, so it outlives them.
  VLogSink sink;
  VStorage storage{&sink};
  NamedShell session{u""};
  VProtoShell* protoShell = nullptr;
  std::unique_ptr<VPrototyper> proto;
  std::unique_ptr<VMachineFiber> fiber = std::make_unique<VMachineFiber>();

  DebugWorld() {
    const std::string project = std::string(KORVANE_FIXTURES) + "/projects/Demo/Demo.kvp";
    EXPECT_EQ(storage.Load(VFile(VString::FromUtf8(project))), 1);
    EXPECT_NE(AddUnitText(storage, sink, VString(kUnit), u"Proto"), nullptr);
    protoShell = new VProtoShell(&storage, u"Demo", VString(), VStringVector(), nullptr, 0, 0, 0, &sink);
    session.Attach(protoShell);
    proto = std::make_unique<VPrototyper>(&storage, u"Demo", nullptr, 0, 0, &sink);
    EXPECT_EQ(proto->Init(), 1);
  }
  // Runs before any member is destroyed, so the shell is detached while storage and sink still
  // exist.
  ~DebugWorld() { session.DetachAll(); }

  // A stop at the frame, and the resumption, as the prototype interface
  // sends them through the prototyper shell.
  void Stop(VCallFrame* frame = nullptr) {
    VProtoIfc::VOnMonitor stop(fiber.get(), proto.get(), frame);
    protoShell->Event(&stop);
  }
  void Resume() {
    // Three nulls, fiber included, distinguish a resumption from a stop, which passes a fiber even
    // when its frame is null.
    VProtoIfc::VOnMonitor resume(nullptr, nullptr, nullptr);
    protoShell->Event(&resume);
  }
  // A failed length check prints the sink's messages but still returns the path, so the test
  // carries on.
  VPath New(const char16_t* cls, const VPath& creator = VPath(), int line = 0) {
    VPath path = proto->NewObject(VPath(cls), creator, VStringCursor(line, 4, 0), 0);
    std::string log;
    for (const std::string& m : Messages(sink)) log += m + "\n";
    EXPECT_EQ(path.Length(), 9) << Text(cls) << ":\n" << log;
    return path;
  }
};
