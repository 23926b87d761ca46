#!/usr/bin/env bash
# Prints a block of commands from the README as an administrator copies it:
# the indented block that follows the line "<!-- tested: NAME -->", without
# its indent. The tests run the README's own commands through this, so that
# the guide cannot drift from what works. Fails when there is no such block.
#
# Usage: readme-block.sh NAME [README]
set -euo pipefail
name=$1
readme=${2:-$(dirname "$0")/../README.md}
awk -v marker="<!-- tested: $name -->" '
  !found { if ($0 == marker) found = 1; next }
  /^    / { printf "%s", pending; pending = ""; print substr($0, 5); started = 1; next }
  /^[ \t]*$/ { if (started) pending = pending "\n"; next }
  { exit }
  END { if (!started) { print "no block \"" marker "\" in the README" > "/dev/stderr"; exit 1 } }
' "$readme"
