#!/usr/bin/env python3
"""Tests of tools/check_layers.py on small trees of its own: each tree has an architecture page
with a layer order (a simulation line split into sub-lines) and an engine topic order, and a few
files whose includes follow or break them."""

import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parent.parent / "check_layers.py"

PAGE = """\
# How the code is arranged

## Layer order

1. `tables/`
2. The simulation:
   - 2a. `events/`, `animation/`
   - 2b. `world/`
   - 2c. `character/`
3. `app/`

## Engine topic order

1. `core/`
2. `world/`, `data/`
3. `startup/`
"""

# Files every tree holds, none of which breaks an order.
BASE = {
    "tables/table.h": "#pragma once\n",
    "events/event.h": "#pragma once\n",
    "animation/clip.h": '#pragma once\n#include "events/event.h"\n',
    "world/pool.h": '#pragma once\n#include "events/event.h"\n#include "engine/world/entity.h"\n',
    "character/character.h": '#pragma once\n#include "world/pool.h"\n',
    "character/class/character.h": '#pragma once\n#include "world/pool.h"\n',
    "character/variants/variant.h": '#pragma once\n#include "character/class/character.h"\n',
    "character/character_fwd.h": "#pragma once\nclass Character;\n",
    "app/main.h": '#pragma once\n#include "character/character.h"\n',
    "engine/core/hash.h": "#pragma once\n#include <cstdint>\n",
    "engine/world/entity.h": '#pragma once\n#include "engine/core/hash.h"\n',
    "engine/data/table.h": '#pragma once\n#include "engine/world/entity.h"\n',
    "engine/startup/main.h": '#pragma once\n#include "engine/data/table.h"\n',
}


def run_check(extra):
    with tempfile.TemporaryDirectory() as directory:
        root = Path(directory)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(PAGE)
        for name in ["tables", "events", "animation", "world", "character", "app"]:
            (root / name).mkdir()
            (root / name / "CMakeLists.txt").write_text("game_directory()\n")
        for path, text in {**BASE, **extra}.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(textwrap.dedent(text))
        result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return result.returncode, result.stdout


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_every_order_passes(self):
        self.assertEqual(run_check({}), (0, ""))

    def test_each_include_against_an_order_fails_naming_file_and_line(self):
        cases = [
            (
                "a header of a lower sub-line includes a higher one",
                {"world/lookup.h": '#pragma once\n\n#include "character/character.h"\n'},
                'world/lookup.h:3: includes "character/character.h": character/ (line 2c) is above world/',
            ),
            (
                "an angle-bracket include points up",
                {"tables/row.h": "#pragma once\n#include <vector>\n#include <app/main.h>\n"},
                "tables/row.h:3: includes <app/main.h>: app/ is above tables/",
            ),
            (
                "an include split over two lines points up",
                {"events/raise.cpp": '// raise\n#include \\\n    "app/main.h"\nint x;\n'},
                'events/raise.cpp:2: includes "app/main.h": app/ is above events/',
            ),
            (
                "a quoted include found beside the file points up",
                {"tables/sub/cell.h": '#pragma once\n#include "../../app/main.h"\n'},
                'tables/sub/cell.h:2: includes "../../app/main.h": app/ is above tables/',
            ),
            (
                "an engine header includes a higher topic",
                {"engine/core/clock.h": '#pragma once\n#include "engine/world/entity.h"\n'},
                'engine/core/clock.h:2: includes "engine/world/entity.h": engine/world/ is above engine/core/',
            ),
            (
                "an engine header includes a topic of no order",
                {"engine/core/clock.h": '#pragma once\n#include "engine/misc/thing.h"\n', "engine/misc/thing.h": ""},
                "engine/misc/: an engine topic missing from the engine topic order",
            ),
            (
                "a game source that is no test includes the test support",
                {"world/update.cpp": '#include "tools/program_output.h"\n', "tools/program_output.h": ""},
                'world/update.cpp:1: includes "tools/program_output.h": tools/ is not in the layer order',
            ),
            (
                "a header above character/ includes the character's class",
                {"app/view.h": '#pragma once\n#include "character/class/character.h"\n'},
                "app/view.h:2: includes \"character/class/character.h\": a header outside character/ includes the character's class: name it",
            ),
            (
                "a header above character/ includes the class through a character/ header",
                {"app/view.h": '#pragma once\n#include "character/variants/variant.h"\n'},
                "includes the character's class through character/variants/variant.h",
            ),
            (
                "the engine includes a game header",
                {"engine/data/rows.cpp": '#include "tables/table.h"\n'},
                'engine/data/rows.cpp:1: includes "tables/table.h": engine/ includes nothing outside engine/',
            ),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                code, output = run_check(files)
                self.assertEqual(code, 1)
                self.assertIn(expected, output)

    def test_includes_the_orders_allow_pass(self):
        cases = [
            (
                "a source of a lower sub-line includes a higher header",
                {"world/update.cpp": '#include "character/character.h"\n'},
            ),
            (
                "a test's helper header includes a higher sub-line",
                {"world/tests/fixture.h": '#pragma once\n#include "character/character.h"\n'},
            ),
            ("a header includes a peer of its sub-line", {"events/raise.h": '#pragma once\n#include "animation/clip.h"\n'}),
            ("an engine source includes a higher topic", {"engine/core/start.cpp": '#include "engine/startup/main.h"\n'}),
            (
                "an engine test's helper header includes a higher topic",
                {"engine/core/tests/fixture.h": '#pragma once\n#include "engine/startup/main.h"\n'},
            ),
            ("an engine header includes a peer topic", {"engine/world/rows.h": '#include "engine/data/table.h"\n'}),
            (
                "an include inside a block comment",
                {"tables/doc.h": '#pragma once\n/* written as\n#include "app/main.h"\n*/\n'},
            ),
            ("a test includes the test support", {"world/tests/run_test.cpp": '#include "tools/program_output.h"\n', "tools/program_output.h": ""}),
            ("a source above character/ includes the class", {"app/view.cpp": '#include "character/variants/variant.h"\n'}),
            ("a header above character/ names the character", {"app/view.h": '#pragma once\n#include "character/character_fwd.h"\n'}),
            ("a system header named like a folder", {"tables/list.h": "#pragma once\n#include <events>\n"}),
        ]
        for what, files in cases:
            with self.subTest(what):
                self.assertEqual(run_check(files), (0, ""))


if __name__ == "__main__":
    unittest.main()
