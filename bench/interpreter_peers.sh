#!/bin/sh
# The interpreter benchmark's algorithms in Tcl 8.6, Lua 5.4 and Python 3,
# each printed as ns per operation (the same operations as interpreter_bench's
# "ns/op"). Every language is timed the same way: CPU time of the running
# thread (Lua: of its process, which has no other thread), `runs`
# repetitions (default 5), each repetition one timed batch of as many runs
# of the algorithm as take at least a second (found by doubling the count
# beforehand, untimed), and the median of the repetitions printed. The
# batches are that long because Tcl's clock, the scheduler's count in
# /proc/thread-self/schedstat, moves in steps of a few milliseconds; the
# clock is read only before and after a batch. Run interpreter_bench with
# --benchmark_repetitions set to the same number and compare its median. A
# peer that is not installed is named and skipped.
#
# The rows of new objects with members make n objects (1000, 10000, 100000),
# each with its members set in its constructor, and drop each one as
# new-dropped does: Tcl and Python free it at once (keeping them all until
# the n-th, as the prototyper keeps them until its collection, only makes
# the peers slower), Lua collects once after the n-th. Members is a class with four int32 properties, two int32
# and two string variables; Text is the framework's text view: the view
# base's twelve members (a rectangle, six points, a flag, an enumeration and
# three references) and its own string and colour.
#
# The written rows make the same objects and then store four members into
# each: Members gets two int32 and two strings (Left, Count, Name, Title, as
# plain stores), Text its text, colour and bounds through setters that
# compare, store and invalidate as the framework's do, and a point as a
# plain store.
#
# Posted signals run as interpreter_bench runs them in the prototyper: a
# post queues the first slot, and each slot call posts the other slot until
# 10000 have run, all taken from the queue in one pass.
#
# The rows do the same work as the interpreter, with two exceptions that the
# output says: Tcl and Lua have no mutable string, so their string building
# cannot change a character in place (Tcl copies the string at every store,
# Lua stores into a table of characters); compare that row only with Python,
# whose array of Unicode characters is changed in place.
set -u
runs=${1:-5}

run_tcl() {
  tclsh8.6 <<TCL
# CPU time of this thread in ns, from the scheduler.
proc cpu {} {
  set f [open /proc/thread-self/schedstat]
  set t [lindex [read \$f] 0]
  close \$f
  return \$t
}
proc fib {n} { if {\$n < 2} { return \$n }; return [expr {[fib [expr {\$n - 1}]] + [fib [expr {\$n - 2}]]}] }
proc loops {} { set s 0; for {set i 0} {\$i < 1000} {incr i} { for {set j 0} {\$j < 1000} {incr j} { incr s [expr {(\$i * \$j) % 7}] } }; return \$s }
proc build {} { set s [string repeat . 1000]; for {set i 0} {\$i < 1000} {incr i} { set s [string replace \$s \$i \$i x] }; return [string length \$s] }
oo::class create View {
  variable width count
  constructor {} { set width 0; set count 0 }
  method width {} { return \$width }
  method setWidth {v} { set width \$v }
  method num {} { return 2 }
  method ping {sender} { incr count; if {\$count < 10000} { lappend ::queue [list pong [self]] } }
  method pong {sender} { incr count; if {\$count < 10000} { lappend ::queue [list ping [self]] } }
  method post {} { set count 0; lappend ::queue [list ping [self]] }
}
proc props {v} { set s 0; for {set i 0} {\$i < 10000} {incr i} { \$v setWidth \$i; incr s [expr {[\$v width] + [\$v num]}] }; return \$s }
oo::class create Root {}
proc make {} { for {set i 0} {\$i < 10000} {incr i} { set o [Root new]; \$o destroy } }
oo::class create Members {
  variable Left Top Width Height Count Limit Name Title
  constructor {} { set Left 1; set Top 2; set Width 3; set Height 4; set Count 5; set Limit 6; set Name first; set Title second }
  method store {name value} { set \$name \$value }
}
oo::class create CoreView {
  variable Bounds Visible Owner viewShape Point1 Point2 Point3 Point4 Point5 Point6 prev next
  constructor {} {
    set Bounds {0 0 0 0}; set Visible 1; set Owner {}; set viewShape 0
    set Point1 {0 0}; set Point2 {0 0}; set Point3 {0 0}; set Point4 {0 0}; set Point5 {0 0}; set Point6 {0 0}
    set prev {}; set next {}
  }
  method invalidate {} { if {\$Visible && \$Owner ne {}} { \$Owner invalidateArea \$Bounds } }
  method setBounds {v} { if {\$Bounds eq \$v} return; my invalidate; set Bounds \$v; my invalidate }
  method setPoint1 {v} { set Point1 \$v }
}
oo::class create Text {
  superclass CoreView
  variable String Color
  constructor {} { next; set String {}; set Color 255 }
  method setString {v} { if {\$String eq \$v} return; set String \$v; my invalidate }
  method setColor {v} { if {\$Color == \$v} return; set Color \$v; my invalidate }
}
proc makeMany {cls n} { for {set i 0} {\$i < \$n} {incr i} { set o [\$cls new]; \$o destroy } }
proc writeMembers {n} {
  for {set i 0} {\$i < \$n} {incr i} {
    set o [Members new]; \$o store Left \$i; \$o store Count \$i; \$o store Name x; \$o store Title y; \$o destroy
  }
}
proc writeViews {n} {
  for {set i 0} {\$i < \$n} {incr i} {
    set o [Text new]; \$o setString x; \$o setColor 4278190335; \$o setBounds {0 0 100 20}; \$o setPoint1 {5 5}
    \$o destroy
  }
}
proc post {v} {
  set ::queue {}
  \$v post
  for {set k 0} {\$k < [llength \$::queue]} {incr k} { lassign [lindex \$::queue \$k] slot sender; \$v \$slot \$sender }
}
set v [View new]
# The CPU time of k runs of the script.
proc timed {k script} {
  set t0 [cpu]
  for {set i 0} {\$i < \$k} {incr i} { uplevel #0 \$script }
  return [expr {[cpu] - \$t0}]
}
proc measure {name ops script {note {}}} {
  set k 1
  while {[timed \$k \$script] < 1e9} { set k [expr {\$k * 2}] }
  set times {}
  for {set r 0} {\$r < $runs} {incr r} { lappend times [expr {[timed \$k \$script] / double(\$k)}] }
  set times [lsort -real \$times]
  set median [lindex \$times [expr {[llength \$times] / 2}]]
  puts [format "tcl    %-22s %10.1f ns/op%s" \$name [expr {\$median / \$ops}] \$note]
}
measure fib(24) 150049 {fib 24}
measure loops 1000000 {loops}
measure string-building 1000 {build} "  (not the same work: a new string at every store)"
measure properties-methods 10000 {props \$v}
measure new-dropped 10000 {make}
measure posted-signals 10000 {post \$v}
foreach n {1000 10000 100000} {
  measure new-members/\$n \$n "makeMany Members \$n"
  measure new-view/\$n \$n "makeMany Text \$n"
  measure new-written-members/\$n \$n "writeMembers \$n"
  measure new-written-view/\$n \$n "writeViews \$n"
}
TCL
}

run_lua() {
  lua5.4 - <<LUA
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function loops() local s = 0 for i = 0, 999 do for j = 0, 999 do s = s + (i * j) % 7 end end return s end
-- Lua strings are immutable: the characters go into a table.
local function build() local s = {} for i = 1, 1000 do s[i] = "." end for i = 1, 1000 do s[i] = "x" end return #table.concat(s) end
local View = {} View.__index = View
function View.new() return setmetatable({width = 0, count = 0}, View) end
function View:getWidth() return self.width end
function View:setWidth(v) self.width = v end
function View:num() return 2 end
-- The queue of posted slots: slot and sender side by side, taken from head.
local slots, senders, head, tail = {}, {}, 1, 0
local function postsignal(slot, sender) tail = tail + 1 slots[tail] = slot senders[tail] = sender end
function View:ping(sender) self.count = self.count + 1 if self.count < 10000 then postsignal(View.pong, self) end end
function View:pong(sender) self.count = self.count + 1 if self.count < 10000 then postsignal(View.ping, self) end end
local Root = {} Root.__index = Root
function Root.new() return setmetatable({}, Root) end
local Members = {} Members.__index = Members
function Members.new()
  return setmetatable({Left = 1, Top = 2, Width = 3, Height = 4, Count = 5, Limit = 6, Name = "first", Title = "second"}, Members)
end
local CoreView = {} CoreView.__index = CoreView
function CoreView.init(o)
  o.Bounds = {0, 0, 0, 0} o.Visible = true o.Owner = nil o.viewShape = 0
  o.Point1 = {0, 0} o.Point2 = {0, 0} o.Point3 = {0, 0} o.Point4 = {0, 0} o.Point5 = {0, 0} o.Point6 = {0, 0}
  o.prev = nil o.next = nil
  return o
end
local Text = setmetatable({}, {__index = CoreView}) Text.__index = Text
function Text.new()
  local o = CoreView.init(setmetatable({}, Text))
  o.String = "" o.Color = 255
  return o
end
function CoreView:invalidate() if self.Visible and self.Owner ~= nil then self.Owner:invalidateArea(self.Bounds) end end
local function sameRect(a, b) return a[1] == b[1] and a[2] == b[2] and a[3] == b[3] and a[4] == b[4] end
function CoreView:setBounds(v) if sameRect(self.Bounds, v) then return end self:invalidate() self.Bounds = v self:invalidate() end
function Text:setString(v) if self.String == v then return end self.String = v self:invalidate() end
function Text:setColor(v) if self.Color == v then return end self.Color = v self:invalidate() end
local function makeMany(class, n) for i = 1, n do local o = class.new() end collectgarbage() end
local function writeMembers(n)
  for i = 1, n do local o = Members.new() o.Left = i o.Count = i o.Name = "x" o.Title = "y" end
  collectgarbage()
end
local function writeViews(n)
  for i = 1, n do
    local o = Text.new() o:setString("x") o:setColor(0xFF0000FF) o:setBounds({0, 0, 100, 20}) o.Point1 = {5, 5}
  end
  collectgarbage()
end
local v = View.new()
local function props() local s = 0 for i = 0, 9999 do v:setWidth(i) s = s + v:getWidth() + v:num() end return s end
-- The drop is timed: the collector runs inside the batch.
local function make() for i = 1, 10000 do local o = Root.new() end collectgarbage() end
local function post()
  slots, senders, head, tail = {}, {}, 1, 0
  v.count = 0 postsignal(View.ping, v)
  while head <= tail do local slot, sender = slots[head], senders[head] head = head + 1 slot(v, sender) end
end
local function timed(k, f)
  local t0 = os.clock()
  for i = 1, k do f() end
  return os.clock() - t0
end
local function measure(name, ops, f, note)
  local k = 1
  while timed(k, f) < 1 do k = k * 2 end
  local times = {}
  for r = 1, $runs do times[r] = timed(k, f) / k end
  table.sort(times)
  print(string.format("lua    %-22s %10.1f ns/op%s", name, times[(#times + 1) // 2] * 1e9 / ops, note or ""))
end
measure("fib(24)", 150049, function() fib(24) end)
measure("loops", 1000000, loops)
measure("string-building", 1000, build, "  (not the same work: a table of characters)")
measure("properties-methods", 10000, props)
measure("new-dropped", 10000, make)
measure("posted-signals", 10000, post)
for _, n in ipairs({1000, 10000, 100000}) do
  measure("new-members/" .. n, n, function() makeMany(Members, n) end)
  measure("new-view/" .. n, n, function() makeMany(Text, n) end)
  measure("new-written-members/" .. n, n, function() writeMembers(n) end)
  measure("new-written-view/" .. n, n, function() writeViews(n) end)
end
LUA
}

run_python() {
  python3 - <<PY
import time
from array import array
from collections import deque
def fib(n): return n if n < 2 else fib(n - 1) + fib(n - 2)
def loops():
    s = 0
    for i in range(1000):
        for j in range(1000): s += (i * j) % 7
    return s
# A mutable string of Unicode characters, changed in place.
def build():
    s = array("u", "." * 1000)
    for i in range(1000): s[i] = "x"
    return len(s.tounicode())
class Root: pass
class View:
    def __init__(self): self._width = 0; self.count = 0
    @property
    def width(self): return self._width
    @width.setter
    def width(self, v): self._width = v
    def num(self): return 2
    def ping(self, sender):
        self.count += 1
        if self.count < 10000: queue.append((View.pong, self))
    def pong(self, sender):
        self.count += 1
        if self.count < 10000: queue.append((View.ping, self))
class Members:
    def __init__(self):
        self.Left = 1; self.Top = 2; self.Width = 3; self.Height = 4
        self.Count = 5; self.Limit = 6; self.Name = "first"; self.Title = "second"
class CoreView:
    def __init__(self):
        self.Bounds = (0, 0, 0, 0); self.Visible = True; self.Owner = None; self.viewShape = 0
        self.Point1 = (0, 0); self.Point2 = (0, 0); self.Point3 = (0, 0)
        self.Point4 = (0, 0); self.Point5 = (0, 0); self.Point6 = (0, 0)
        self.prev = None; self.next = None
class Text(CoreView):
    def __init__(self):
        super().__init__()
        self.String = ""; self.Color = 0x000000FF
# The text view with its setters, as the framework's onset methods.
class WrittenText:
    def __init__(self):
        self._Bounds = (0, 0, 0, 0); self.Visible = True; self.Owner = None; self.viewShape = 0
        self.Point1 = (0, 0); self.Point2 = (0, 0); self.Point3 = (0, 0)
        self.Point4 = (0, 0); self.Point5 = (0, 0); self.Point6 = (0, 0)
        self.prev = None; self.next = None
        self._String = ""; self._Color = 0x000000FF
    def invalidate(self):
        if self.Visible and self.Owner is not None: self.Owner.invalidateArea(self._Bounds)
    @property
    def Bounds(self): return self._Bounds
    @Bounds.setter
    def Bounds(self, v):
        if self._Bounds == v: return
        self.invalidate(); self._Bounds = v; self.invalidate()
    @property
    def String(self): return self._String
    @String.setter
    def String(self, v):
        if self._String == v: return
        self._String = v; self.invalidate()
    @property
    def Color(self): return self._Color
    @Color.setter
    def Color(self, v):
        if self._Color == v: return
        self._Color = v; self.invalidate()
def writeMembers(n):
    for i in range(n):
        o = Members(); o.Left = i; o.Count = i; o.Name = "x"; o.Title = "y"
    o = None
def writeViews(n):
    for i in range(n):
        o = WrittenText(); o.String = "x"; o.Color = 0xFF0000FF; o.Bounds = (0, 0, 100, 20); o.Point1 = (5, 5)
    o = None
def makeMany(cls, n):
    for i in range(n): o = cls()
    o = None
queue = deque()
v = View()
def props():
    s = 0
    for i in range(10000):
        v.width = i
        s += v.width + v.num()
    return s
# Each object is dropped when o is bound to the next.
def make():
    for i in range(10000): o = Root()
    o = None
def post():
    v.count = 0
    queue.append((View.ping, v))
    while queue:
        slot, sender = queue.popleft()
        slot(v, sender)
def timed(k, f):
    t0 = time.thread_time_ns()
    for i in range(k): f()
    return time.thread_time_ns() - t0
def measure(name, ops, f):
    k = 1
    while timed(k, f) < 1e9: k *= 2
    times = [timed(k, f) / k for _ in range($runs)]
    times.sort()
    print("python %-22s %10.1f ns/op" % (name, times[len(times) // 2] / ops))
measure("fib(24)", 150049, lambda: fib(24))
measure("loops", 1000000, loops)
measure("string-building", 1000, build)
measure("properties-methods", 10000, props)
measure("new-dropped", 10000, make)
measure("posted-signals", 10000, post)
for n in (1000, 10000, 100000):
    measure("new-members/%d" % n, n, lambda: makeMany(Members, n))
    measure("new-view/%d" % n, n, lambda: makeMany(Text, n))
    measure("new-written-members/%d" % n, n, lambda: writeMembers(n))
    measure("new-written-view/%d" % n, n, lambda: writeViews(n))
PY
}

for peer in tclsh8.6:run_tcl lua5.4:run_lua python3:run_python; do
  command=${peer%%:*}
  if command -v "$command" >/dev/null 2>&1; then
    "${peer#*:}"
  else
    echo "skipped: $command is not installed"
  fi
done
