#!/usr/bin/env python3
"""Checks that includes point down the orders written in docs/architecture.md.

engine/ includes nothing outside engine/, and an engine header includes only headers of its
own topic and of the topics listed before it or on its own line. A game folder includes only
engine/, itself and the game folders listed before it or on its own line; on a line split into
sub-lines (the simulation), a header includes only headers of its own sub-line and those below
it. A source, or a helper header of tests (under tests/), may include any header of its line
or, in the engine, any engine header.

A header outside character/ does not include the character's class, directly or through a
character/ header that includes it: it names the character with character/character_fwd.h.

Every include counts: quoted or angle-bracketed, written on one line or continued over
several. Prints file:line for each include against the orders and exits 1 when there is one.
Takes the tree to check as its argument (the checkout it sits in by default).
"""

import os
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PAGE = Path("docs") / "architecture.md"
# Top-level folders outside the layers: they build, measure or hold data.
OUTSIDE_LAYERS = {"engine", "bench", "fuzz", "tools", "cmake", "build", "docs", "data"}
ORDER_HEADING = "## Layer order"
ENGINE_ORDER_HEADING = "## Engine topic order"
SOURCE_SUFFIXES = {".h", ".cpp"}
LINE = re.compile(r"^(\d+)\.\s")
SUB_LINE = re.compile(r"^\s+-\s+(\d+)([a-z])\.\s")
FOLDER = re.compile(r"`([a-z_]+)/`")
DIRECTIVE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# The character's class: most of the simulation is built against it, so only character/'s
# own headers may carry it into other headers.
CHARACTER_CLASS = "character/class/character.h"


class Rank:
    """A place in an order: its numbered line and, on a line split into sub-lines, the
    sub-line's letter."""

    def __init__(self, line, sub=None):
        self.line = line
        self.sub = sub

    def __str__(self):
        return f"{self.line}{self.sub or ''}"


def read_order(text, heading):
    """The folders named under the heading, by rank, lowest first. Folders named on one
    numbered line (or sub-line) share its rank."""
    ranks = {}
    in_section = False
    for line in text.splitlines():
        if line.startswith("## "):
            in_section = line.strip() == heading
            continue
        if not in_section:
            continue
        sub = SUB_LINE.match(line)
        number = LINE.match(line)
        if sub:
            rank = Rank(int(sub.group(1)), sub.group(2))
        elif number:
            rank = Rank(int(number.group(1)))
        else:
            continue
        for folder in FOLDER.findall(line):
            ranks[folder] = rank
    return ranks


def logical_lines(text):
    """(first line number, text) of each line as the preprocessor sees it: continued lines
    joined, and lines inside a block comment left out."""
    in_comment = False
    pending = None
    for number, line in enumerate(text.splitlines(), 1):
        if pending is not None:
            start, joined = pending
            line = joined + line
        else:
            start = number
        if line.endswith("\\"):
            pending = (start, line[:-1])
            continue
        pending = None
        if in_comment:
            end = line.find("*/")
            if end < 0:
                continue
            line = line[end + 2 :]
            in_comment = False
        line = re.sub(r"/\*.*?\*/", " ", line)
        opened = line.find("/*")
        if opened >= 0 and "//" not in line[:opened]:
            in_comment = True
            line = line[:opened]
        yield start, line


def includes(text):
    """(line number, bracket, path) of every include directive."""
    for number, line in logical_lines(text):
        match = DIRECTIVE.match(line)
        if match:
            yield number, match.group(1), match.group(2).strip()


def project_path(root, source, bracket, included, folders):
    """The included file as a path from the root, or None for a header outside the project
    (<vector>, <rapidjson/document.h>). A quoted include is looked for beside the including
    file first, as the compiler does."""
    if bracket == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(source), included))
        if (root / beside).is_file():
            return Path(beside).as_posix()
    path = Path(os.path.normpath(included)).as_posix()
    if "/" in path and ((root / path).is_file() or path.split("/", 1)[0] in folders):
        return path
    return None


def engine_topic(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else None


def is_header(path):
    return path.endswith(".h")


def is_test(path):
    return "/tests/" in path


def engine_reason(source, target, topics):
    if not target.startswith("engine/"):
        return "engine/ includes nothing outside engine/"
    own, other = engine_topic(source), engine_topic(target)
    if own == other or not is_header(source) or is_test(source) or not is_header(target):
        return None
    for topic in (own, other):
        if topic is not None and topic not in topics:
            return f"engine/{topic}/ is not in the engine topic order"
    if own is None or other is None:
        return None
    if topics[other].line > topics[own].line:
        return f"engine/{other}/ is above engine/{own}/"
    return None


def game_reason(source, target, rank):
    own, other = source.split("/", 1)[0], target.split("/", 1)[0]
    if other in (own, "engine"):
        return None
    # tools/ holds the support every test binary links (the watchdog, running the program).
    if other == "tools" and is_test(source):
        return None
    if other not in rank:
        return f"{other}/ is not in the layer order"
    if rank[other].line > rank[own].line:
        return f"{other}/ is above {own}/"
    if rank[other].line < rank[own].line or not is_header(source) or is_test(source) or not is_header(target):
        return None
    if rank[other].sub and rank[own].sub and rank[other].sub > rank[own].sub:
        return f"{other}/ (line {rank[other]}) is above {own}/ (line {rank[own]}) for headers"
    return None


def headers_carrying_the_class(root, folders):
    """The character/ headers that include the character's class, directly or through one
    another, the class header itself among them."""
    included = {}
    for path in (root / "character").rglob("*.h") if (root / "character").is_dir() else []:
        header = path.relative_to(root).as_posix()
        text = path.read_text(errors="replace")
        included[header] = {project_path(root, header, b, i, folders) for _, b, i in includes(text)}
    carrying = {CHARACTER_CLASS} if CHARACTER_CLASS in included else set()
    grew = True
    while grew:
        grew = False
        for header, targets in included.items():
            if header not in carrying and targets & carrying:
                carrying.add(header)
                grew = True
    return carrying


def class_reason(source, target, carrying):
    if source.startswith("character/") or not is_header(source) or is_test(source) or target not in carrying:
        return None
    through = "" if target == CHARACTER_CLASS else f" through {target}"
    return f"a header outside character/ includes the character's class{through}: name it with character/character_fwd.h"


def violations(root, rank, topics):
    folders = set(rank) | {"engine"}
    carrying = headers_carrying_the_class(root, folders)
    for folder in ["engine"] + sorted(rank):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            source = path.relative_to(root).as_posix()
            for number, bracket, included in includes(path.read_text(errors="replace")):
                target = project_path(root, source, bracket, included, folders)
                if target is None:
                    continue
                if folder == "engine":
                    reason = engine_reason(source, target, topics)
                else:
                    reason = game_reason(source, target, rank) or class_reason(source, target, carrying)
                if reason:
                    yield source, number, bracket, included, reason


def main(argv):
    root = Path(argv[1]).resolve() if len(argv) > 1 else ROOT
    page = root / PAGE
    text = page.read_text() if page.is_file() else ""
    order = read_order(text, ORDER_HEADING)
    topics = read_order(text, ENGINE_ORDER_HEADING)
    if not order or not topics:
        print(f"{page}: no numbered list under '{ORDER_HEADING}' and '{ENGINE_ORDER_HEADING}'", file=sys.stderr)
        return 1
    present = {folder: rank for folder, rank in order.items() if (root / folder).is_dir()}
    unlisted = sorted(
        path.name
        for path in root.iterdir()
        if (path / "CMakeLists.txt").is_file() and path.name not in OUTSIDE_LAYERS and path.name not in order
    )
    for folder in unlisted:
        print(f"{folder}/: a game folder missing from the layer order in docs/architecture.md")
    engine = root / "engine"
    unlisted_topics = sorted(
        path.name
        for path in (engine.iterdir() if engine.is_dir() else [])
        if path.is_dir() and path.name not in topics
    )
    for topic in unlisted_topics:
        print(f"engine/{topic}/: an engine topic missing from the engine topic order in docs/architecture.md")
    found = list(violations(root, present, topics))
    for source, number, bracket, included, reason in found:
        written = f'"{included}"' if bracket == '"' else f"<{included}>"
        print(f"{source}:{number}: includes {written}: {reason}")
    if found:
        print(f"{len(found)} include(s) against the orders in docs/architecture.md", file=sys.stderr)
    return 1 if found or unlisted or unlisted_topics else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
