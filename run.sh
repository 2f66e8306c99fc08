#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the studio with the
# given arguments (a project file opens at start), or with the example when
# there are none; without a display it runs on a virtual one. The examples
# folder is made known to the open-example dialog once.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only what the studio needs; ./test.sh builds the tests, benchmarks and fuzz replays.
cmake --build "$build" --target korvane_runtime

studio="$build/bin/KorvaneFree"

examples="$PWD/examples"
settings="${XDG_CONFIG_HOME:-$HOME/.config}/Ombrel Systems/Korvane.conf"
python3 - "$settings" "$examples" <<'PY'
import os, sys
path, folder = sys.argv[1], sys.argv[2]
lines = open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []
section, known, names = None, set(), set()
for line in lines:
    if line.startswith("["):
        section = line.strip()
    elif section == "[10.00]" and line.startswith("Examples\\") and "=" in line:
        name, value = line.split("=", 1)
        names.add(name.strip())
        known.add(value.strip().rstrip("/"))
if folder.rstrip("/") not in known:
    name, n = "Examples\\Korvane", 1
    while name in names:
        n += 1
        name = "Examples\\Korvane%d" % n
    entry = name + "=" + folder
    if "[10.00]" in (l.strip() for l in lines):
        at = [l.strip() for l in lines].index("[10.00]")
        lines.insert(at + 1, entry)
    else:
        lines += ([""] if lines else []) + ["[10.00]", entry]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
if [ $# -eq 0 ]; then
  set -- "$examples/01.Hello views/Hello.kvp"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$studio" "$@"
fi
exec "$studio" "$@"
