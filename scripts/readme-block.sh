#!/usr/bin/env bash
# Prints a block of commands from the README as an administrator copies it:
# the indented block that follows the line "<!-- tested: NAME -->" (itself
# indented as deep as the list item it stands in, if any), without its
# indent. The tests run the README's own commands through this, so that the
# guide cannot drift from what works. Fails when there is no such block.
#
# Usage: readme-block.sh NAME [README]
set -euo pipefail
name=$1
readme=${2:-$(dirname "$0")/../README.md}
awk -v marker="<!-- tested: $name -->" '
  !found {
    if (match($0, /^ */) && substr($0, RLENGTH + 1) == marker) {
      found = 1
      indent = sprintf("%" (RLENGTH + 4) "s", "")
    }
    next
  }
  index($0, indent) == 1 { printf "%s", pending; pending = ""; print substr($0, length(indent) + 1); started = 1; next }
  /^[ \t]*$/ { if (started) pending = pending "\n"; next }
  { exit }
  END { if (!started) { print "no block \"" marker "\" in the README" > "/dev/stderr"; exit 1 } }
' "$readme"
