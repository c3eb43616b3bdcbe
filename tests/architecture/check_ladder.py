#!/usr/bin/env python3
"""Checks the module's includes against the ladder of libraries in docs/architecture.md.

The table under "## Libraries of the module" names each library's folder, the libraries it may
include directly, and whether it may use Qt. A library may include itself, what it names, and
what those may include in turn (the ladder is transitive); never a library above it or beside it.
Every source folder of the module must belong to exactly one library of the table, and every
include of a project header must be written from the source root.

Usage: check_ladder.py <source root>. Prints each breach and exits 1 when there is one.
"""
import os
import re
import sys

MODULE_TOPS = ("formats", "shell", "comm", "params", "factoring")
# Interface headers of the platform stand-ins, quoted by the library that binds them.
PLATFORM_HEADERS = ("nvplatform", "nvcrypt", "nvcom", "nvfiles")
QT_HEADERS = ("nvcomponents",)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_ladder(root):
    text = open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8").read()
    section = text.split("## Libraries of the module", 1)[1]
    ladder = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 5 or not cells[1].startswith("`"):
            continue
        name = re.match(r"`([^`]+)`", cells[1]).group(1)
        folder = re.match(r"`([^`]+)`", cells[2]).group(1).rstrip("/")
        uses = [u.strip().strip("`") for u in cells[3].split(",") if u.strip() not in ("", "—")]
        ladder[name] = {"folder": folder, "uses": uses, "qt": cells[4].lower() == "yes"}
    if not ladder:
        sys.exit("check_ladder: no library table in docs/architecture.md")
    return ladder


def reachable(ladder, name, seen=None):
    seen = set() if seen is None else seen
    for used in ladder[name]["uses"]:
        if used not in seen:
            seen.add(used)
            reachable(ladder, used, seen)
    return seen


def library_of(ladder, path):
    best, best_length = None, -1
    for name, lib in ladder.items():
        folder = lib["folder"] + "/"
        if path.startswith(folder) and len(folder) > best_length:
            best, best_length = name, len(folder)
    return best


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    ladder = read_ladder(root)
    breaches = []
    for name, lib in ladder.items():
        for used in lib["uses"]:
            if used not in ladder:
                breaches.append(f"docs/architecture.md: {name} uses {used}, which the table lacks")
            elif lib["qt"] is False and ladder[used]["qt"]:
                breaches.append(f"docs/architecture.md: {name} has no Qt but uses {used}, which has")
    if breaches:
        print("\n".join(breaches))
        return 1
    allowed = {name: reachable(ladder, name) | {name} for name in ladder}
    for top in MODULE_TOPS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root)
                owner = library_of(ladder, path)
                if owner is None or os.path.dirname(path) != ladder[owner]["folder"]:
                    breaches.append(f"{path}: its folder is no library of the ladder")
                    continue
                text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
                for kind, header in INCLUDE.findall(text):
                    breach = check_include(ladder, allowed, owner, path, kind, header, root)
                    if breach:
                        breaches.append(f"{path}: {breach}")
    if breaches:
        print("\n".join(breaches))
        return 1
    print(f"check_ladder: {len(ladder)} libraries, every include within the ladder")
    return 0


def check_include(ladder, allowed, owner, path, kind, header, root):
    first = header.split("/", 1)[0]
    if kind == "<":
        if header.startswith("Q") and not ladder[owner]["qt"]:
            return f"<{header}> is Qt in a library without Qt"
        return None
    if first in QT_HEADERS and not ladder[owner]["qt"]:
        return f'"{header}" is the control library in a library without Qt'
    if first in PLATFORM_HEADERS or first in QT_HEADERS:
        return None
    if first not in MODULE_TOPS:
        if os.path.exists(os.path.join(root, os.path.dirname(path), header)):
            return f'"{header}" is not written from the source root'
        return f'"{header}" is outside the module'
    used = library_of(ladder, header)
    if used is None or not os.path.exists(os.path.join(root, header)):
        return f'"{header}" names no header of the module'
    if used not in allowed[owner]:
        return f'"{header}" reaches {used}, which {owner} may not use'
    return None


if __name__ == "__main__":
    sys.exit(main())
