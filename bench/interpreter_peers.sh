#!/bin/sh
# The interpreter benchmark's algorithms in Tcl 8.6, Lua 5.4 and Python 3,
# each printed as ns per operation (the same operations as interpreter_bench's
# "ns/op"): the same work as the benchmark's. A peer that is not installed is
# named and skipped.
set -u
runs=${1:-3}

run_tcl() {
  tclsh8.6 <<TCL
proc fib {n} { if {\$n < 2} { return \$n }; return [expr {[fib [expr {\$n - 1}]] + [fib [expr {\$n - 2}]]}] }
proc loops {} { set s 0; for {set i 0} {\$i < 1000} {incr i} { for {set j 0} {\$j < 1000} {incr j} { incr s [expr {(\$i * \$j) % 7}] } }; return \$s }
proc build {} { set s [string repeat . 1000]; for {set i 0} {\$i < 1000} {incr i} { set s [string replace \$s \$i \$i x] }; return [string length \$s] }
oo::class create View {
  variable width count
  constructor {} { set width 0; set count 0 }
  method width {} { return \$width }
  method setWidth {v} { set width \$v }
  method num {} { return 2 }
  method changed {sender} { incr count }
}
proc props {v} { set s 0; for {set i 0} {\$i < 10000} {incr i} { \$v setWidth \$i; incr s [expr {[\$v width] + [\$v num]}] }; return \$s }
oo::class create Root {}
proc make {} { for {set i 0} {\$i < 10000} {incr i} { set o [Root new]; \$o destroy } }
proc post {v} { set q {}; for {set i 0} {\$i < 10000} {incr i} { lappend q \$v }; foreach s \$q { \$v changed \$s } }
set v [View new]
proc measure {name ops script} {
  set best {}
  for {set r 0} {\$r < $runs} {incr r} {
    set t [lindex [time {uplevel #0 \$script}] 0]
    if {\$best eq {} || \$t < \$best} { set best \$t }
  }
  puts [format "tcl    %-22s %10.1f ns/op" \$name [expr {\$best * 1000.0 / \$ops}]]
}
measure fib(24) 150049 {fib 24}
measure loops 1000000 {loops}
measure string-building 1000 {build}
measure properties-methods 10000 {props \$v}
measure new-dropped 10000 {make}
measure posted-signals 10000 {post \$v}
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
function View:changed(sender) self.count = self.count + 1 end
local v = View.new()
local function props() local s = 0 for i = 0, 9999 do v:setWidth(i) s = s + v:getWidth() + v:num() end return s end
local function make() for i = 1, 10000 do local o = View.new() end collectgarbage() end
local function post() local q = {} for i = 1, 10000 do q[#q + 1] = v end for _, s in ipairs(q) do v:changed(s) end end
local function measure(name, ops, f)
  local best
  for _ = 1, $runs do
    local t0 = os.clock() f() local t = os.clock() - t0
    if not best or t < best then best = t end
  end
  print(string.format("lua    %-22s %10.1f ns/op", name, best * 1e9 / ops))
end
measure("fib(24)", 150049, function() fib(24) end)
measure("loops", 1000000, loops)
measure("string-building", 1000, build)
measure("properties-methods", 10000, props)
measure("new-dropped", 10000, make)
measure("posted-signals", 10000, post)
LUA
}

run_python() {
  python3 - <<PY
import time
from collections import deque
def fib(n): return n if n < 2 else fib(n - 1) + fib(n - 2)
def loops():
    s = 0
    for i in range(1000):
        for j in range(1000): s += (i * j) % 7
    return s
def build():
    s = ["."] * 1000
    for i in range(1000): s[i] = "x"
    return len("".join(s))
class Root: pass
class View:
    def __init__(self): self._width = 0; self.count = 0
    @property
    def width(self): return self._width
    @width.setter
    def width(self, v): self._width = v
    def num(self): return 2
    def changed(self, sender): self.count += 1
v = View()
def props():
    s = 0
    for i in range(10000):
        v.width = i
        s += v.width + v.num()
    return s
def make():
    for i in range(10000): o = Root()
def post():
    q = deque()
    for i in range(10000): q.append(v)
    while q: v.changed(q.popleft())
def measure(name, ops, f):
    best = None
    for _ in range($runs):
        t0 = time.perf_counter_ns(); f(); t = time.perf_counter_ns() - t0
        best = t if best is None or t < best else best
    print("python %-22s %10.1f ns/op" % (name, best / ops))
measure("fib(24)", 150049, lambda: fib(24))
measure("loops", 1000000, loops)
measure("string-building", 1000, build)
measure("properties-methods", 10000, props)
measure("new-dropped", 10000, make)
measure("posted-signals", 10000, post)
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
