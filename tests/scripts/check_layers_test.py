#!/usr/bin/env python3
"""scripts/check_layers on small trees: what it lets through and what it names."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers")


def run(files):
    """Writes `files` (path: text) into a fresh tree; the script's exit status and stderr."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_an_upward_include_is_named_with_file_line_header_and_both_layers(self):
        status, err = run({
            "shell/qt/program_icon.h": "#pragma once\n",
            "platform/settings.cpp": '// a comment\n#include <string>\n  #  include "shell/qt/program_icon.h"\n',
        })
        self.assertEqual(status, 1)
        self.assertIn("platform/settings.cpp:3: includes shell/qt/program_icon.h: platform may not use shell/qt", err)
        self.assertIn("1 include(s)", err)

    def test_cases(self):
        # (files, the finding expected, or None when the tree passes)
        cases = [
            # The compiler looks beside the file first: a same-folder name is that folder's.
            ({"shell/qt/a.h": "", "shell/qt/b.cpp": '#include "a.h"\n#include "platform/x.h"\n',
              "platform/x.h": ""}, None),
            # Presentation stands on requests, not on the parsers.
            ({"parsers/p.h": "", "presentation/page.cpp": '#include "requests/r.h"\n#include "parsers/p.h"\n',
              "requests/r.h": ""}, "presentation/page.cpp:2: includes parsers/p.h: presentation may not use parsers"),
            # What a layer uses, it uses with everything below.
            ({"platform/x.h": "", "cli/c.cpp": '#include "platform/x.h"\n'}, None),
            # The updater stands on platform alone; its dialog on platform's Qt side.
            ({"platform/qt/icon.h": "", "updater/qt/main.cpp": '#include "platform/qt/icon.h"\n'}, None),
            ({"records/r.h": "", "updater/u.cpp": '#include "records/r.h"\n'},
             "updater/u.cpp:1: includes records/r.h: updater may not use records"),
            ({"shell/qt/w.h": "", "updater/qt/main.cpp": '#include "shell/qt/w.h"\n'},
             "updater/qt/main.cpp:1: includes shell/qt/w.h: updater/qt may not use shell/qt"),
            # Core code never reaches the Qt side, whatever the spelling.
            ({"shell/qt/w.h": "", "shell/s.cpp": '#include "qt/w.h"\n'},
             "shell/s.cpp:1: includes shell/qt/w.h: shell may not use shell/qt"),
            ({"shell/s.h": "", "records/r.cpp": "#include <shell/s.h>\n"},
             "records/r.cpp:1: includes shell/s.h: records may not use shell"),
            ({"history/h.h": "", "parsers/p.cpp": '#include "../history/h.h"\n'},
             "parsers/p.cpp:1: includes history/h.h: parsers may not use history"),
            # A test may use its layer and the Qt side below it, and the tests' helpers.
            ({"shell/qt/w.h": "", "tests/support/t.h": "",
              "tests/shell/w_test.cpp": '#include "shell/qt/w.h"\n#include "tests/support/t.h"\n'}, None),
            ({"presentation/csv.h": "", "tests/history/csv_test.cpp": '#include "presentation/csv.h"\n'},
             "tests/history/csv_test.cpp:1: includes presentation/csv.h: tests/history may not use presentation"),
            # The fuzz build has no Qt.
            ({"cli/c.h": "", "shell/qt/w.h": "", "fuzz/f.cpp": '#include "cli/c.h"\n#include "shell/qt/w.h"\n'},
             "fuzz/f.cpp:2: includes shell/qt/w.h: fuzz may not use shell/qt"),
            # Library code never includes a test's helper.
            ({"tests/support/t.h": "", "platform/p.cpp": '#include "tests/support/t.h"\n'},
             "platform/p.cpp:1: includes tests/support/t.h, which is in no layer"),
            # A new folder must be placed in the order before it can hold code.
            ({"gadgets/g.cpp": "int g;\n"}, "gadgets/g.cpp: in no layer"),
            # Generated and system headers are not ours; build folders are no source.
            ({"platform/p.cpp": '#include "farewise_version.h"\n#include <QDir>\n',
              "out/CMakeCache.txt": "", "out/platform/moc.cpp": '#include "shell/s.h"\n', "shell/s.h": ""}, None),
        ]
        for files, finding in cases:
            with self.subTest(files=sorted(files)):
                status, err = run(files)
                if finding is None:
                    self.assertEqual((status, err), (0, ""))
                else:
                    self.assertEqual(status, 1, err)
                    self.assertIn(finding, err)


if __name__ == "__main__":
    unittest.main()
