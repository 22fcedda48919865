# SPDX-License-Identifier: MIT
"""What the export tests of viewer pictures and of scenes share."""
import os


def assert_refused(test, run, arguments, message, output, **kwargs):
    """run(arguments + [output]) fails with status 1 and one line holding
    message, and leaves nothing at output."""
    if os.path.isfile(output):
        os.remove(output)  # left by an earlier run
    result = run(arguments + [output], **kwargs)
    test.assertEqual(result.returncode, 1, result.stdout + result.stderr)
    test.assertIn(message, result.stdout)
    test.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
    test.assertFalse(os.path.lexists(output), output)
