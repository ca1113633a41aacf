#!/usr/bin/env python3
"""Checks that the rooms of host/ include only downward.

Each room's CMakeLists.txt says which rooms it links (DEPENDS tressor_host_<room>...). A file
of a room may include headers of its own room and of the rooms it links, directly or through
them; nothing else of host/. The links themselves must not run in a circle. Prints every
fault and exits 1 if there is any.
Usage: check_host_rooms.py [SOURCE_DIR]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
host = root / "host"
links = {}
for cmake in sorted(host.glob("*/CMakeLists.txt")):
    text = cmake.read_text()
    depends = re.search(r"DEPENDS([^)]*)\)", text)
    links[cmake.parent.name] = re.findall(r"tressor_host_(\w+)", depends.group(1)) if depends else []


def below(room):
    seen, todo = set(), list(links[room])
    while todo:
        r = todo.pop()
        if r not in seen:
            seen.add(r)
            todo += links[r]
    return seen


faults = [f"host/{room}: links itself through the rooms it links" for room in links if room in below(room)]
for room in links:
    allowed = below(room) | {room}
    for source in sorted((host / room).glob("*.[hc]*")):
        for n, line in enumerate(source.read_text().splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"host/([^/"]+)/', line)
            if m is None:
                if re.match(r'\s*#\s*include\s+"host/[^/"]+"', line):
                    faults.append(f"{source}:{n}: includes a header outside every room")
                continue
            target = m.group(1)
            if target not in links:
                faults.append(f"{source}:{n}: includes host/{target}, which is no room")
            elif target not in allowed:
                faults.append(f"{source}:{n}: room {room} includes room {target}, which it does not link")
for loose in sorted(host.glob("*.[hc]*")):
    faults.append(f"{loose}: a host file outside every room")
print("\n".join(faults) if faults else f"{len(links)} rooms, every include runs downward")
sys.exit(1 if faults else 0)
