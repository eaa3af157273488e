#!/usr/bin/env python3
"""Checks that includes point down the layers written in docs/architecture.md.

engine/ includes nothing outside engine/; a game folder includes only engine/, itself and
the game folders listed before it. Prints file:line for each include that points up and
exits 1 when there is one.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Top-level folders outside the layers: they build, measure or hold data.
OUTSIDE_LAYERS = {"engine", "bench", "fuzz", "tools", "cmake", "build", "docs", "data"}
ORDER_HEADING = "## Layer order"
SOURCE_SUFFIXES = {".h", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layer_order(page):
    """The game folders' ranks as the page lists them, lowest first. Folders named on one
    numbered line are peers of one rank and may include each other."""
    ranks = {}
    in_section = False
    for line in page.read_text().splitlines():
        if line.startswith("## "):
            in_section = line.strip() == ORDER_HEADING
            continue
        number = re.match(r"^(\d+)\.\s", line)
        if not in_section or not number:
            continue
        for folder in re.findall(r"`([a-z_]+)/`", line):
            ranks[folder] = int(number.group(1))
    return ranks


def top_folder(path):
    return path.split("/", 1)[0] if "/" in path else None


def violations(root, rank):
    for folder in ["engine"] + sorted(rank):
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES:
                continue
            relative = source.relative_to(root).as_posix()
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = top_folder(match.group(1))
                if target is None or target == folder or target == "engine":
                    continue
                if folder == "engine":
                    yield relative, number, match.group(1), "engine/ includes nothing outside engine/"
                elif target not in rank:
                    yield relative, number, match.group(1), f"{target}/ is not in the layer order"
                elif rank[target] > rank[folder]:
                    yield relative, number, match.group(1), f"{target}/ is above {folder}/"


def main():
    page = ROOT / "docs" / "architecture.md"
    order = read_layer_order(page)
    if not order:
        print(f"{page}: no numbered folder list under '{ORDER_HEADING}'", file=sys.stderr)
        return 1
    present = {folder: rank for folder, rank in order.items() if (ROOT / folder).is_dir()}
    unlisted = sorted(
        path.name
        for path in ROOT.iterdir()
        if (path / "CMakeLists.txt").is_file() and path.name not in OUTSIDE_LAYERS and path.name not in order
    )
    for folder in unlisted:
        print(f"{folder}/: a game folder missing from the layer order in docs/architecture.md")
    found = list(violations(ROOT, present))
    for relative, number, included, reason in found:
        print(f"{relative}:{number}: includes \"{included}\": {reason}")
    if found:
        print(f"{len(found)} include(s) against the layer order in docs/architecture.md", file=sys.stderr)
    return 1 if found or unlisted else 0


if __name__ == "__main__":
    sys.exit(main())
