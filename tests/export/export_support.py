# SPDX-License-Identifier: MIT
"""What the export tests of viewer pictures and of scenes share. On import,
the script's environment loses what a person may have set for their own use
(tests/support/cleared_environment.txt), and HOME becomes an empty folder,
so the programs it starts get neither."""
import atexit
import os
import shutil
import tempfile


def _clear_environment():
    listed = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "cleared_environment.txt")
    with open(listed) as file:
        names = [line.strip() for line in file if line.strip() and not line.startswith("#")]
    for name in list(os.environ):
        if any(name.startswith(n[:-1]) if n.endswith("*") else name == n for n in names):
            del os.environ[name]
    home = tempfile.mkdtemp(prefix="tintwave-home-")
    atexit.register(shutil.rmtree, home, True)
    os.environ["HOME"] = home


_clear_environment()


def assert_refused(test, run, arguments, message, output, **kwargs):
    """run(arguments + [output]) fails with status 1, nothing on standard
    output and its one line of error last on standard error (after any
    note, or what ffmpeg says), holding message; and leaves nothing at
    output."""
    if os.path.isfile(output):
        os.remove(output)  # left by an earlier run
    result = run(arguments + [output], **kwargs)
    test.assertEqual(result.returncode, 1, result.stdout + result.stderr)
    lines = result.stderr.splitlines()
    test.assertTrue(lines, result.stderr)
    test.assertIn(message, lines[-1])
    test.assertEqual(result.stdout, "")
    test.assertFalse(os.path.lexists(output), output)
