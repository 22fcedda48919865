# SPDX-License-Identifier: MIT
"""What the export tests of viewer pictures and of scenes share."""
import os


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
