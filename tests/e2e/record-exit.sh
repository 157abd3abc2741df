#!/bin/sh
# Stands in for the program where a test needs its exit code: runs $VARDIK_TEST_PROGRAM
# with the given arguments and writes the code to $VARDIK_TEST_EXIT_FILE.
"$VARDIK_TEST_PROGRAM" "$@"
code=$?
echo "$code" > "$VARDIK_TEST_EXIT_FILE"
exit "$code"
