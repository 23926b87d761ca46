#!/usr/bin/env bash
# The README's commands for the database, run as they stand in the README
# (scripts/readme-block.sh takes them out) with tsql against the test server:
# the query that tells an applied update, before and after a rehearsal with
# the update's T-SQL as the build writes it, and the batches of an update log
# sent again to a server that refuses them, whose messages must come out.
#
# Usage: guide_commands_test.sh SOURCE_DIR TESTSERVER UPDATE_SQL
set -uo pipefail
source_dir=$1 testserver=$2 update_sql=$(realpath "$3")

checks=0
failures=0
check() { # description, command...
  local what=$1; shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
has() { grep -qxF -- "$2" <<<"$1"; } # text, exact line

work=$(mktemp -d)
servers=()
cleanup() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

password='Скидка50%off'
# Starts a test server with the demo database; sets port.
start_server() { # name, extra options...
  local name=$1; shift
  "$testserver" --port 0 --login "sa:$password" --database velmora --demo \
                --transcript "$work/$name.transcript" "$@" >"$work/$name.out" 2>&1 &
  servers+=($!)
  for _ in $(seq 300); do grep -q listening "$work/$name.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening on 127\.0\.0\.1://p' "$work/$name.out")
  [ -n "$port" ] || { cat "$work/$name.out"; echo "FAILED: the test server $name did not start"; exit 1; }
}

# Runs a README block in the work folder with the values the guide sets
# once; prints what it prints.
run_block() { # name
  local block
  block=$(bash "$source_dir/scripts/readme-block.sh" "$1" "$source_dir/README.md") || return 1
  (cd "$work" && host=127.0.0.1 port=$port login=sa database=velmora copy=velmora \
     update=$update_sql password=$password LC_ALL=C.UTF-8 bash -c "$block" 2>&1)
}

if ! command -v tsql >/dev/null; then
  echo "FAILED: tsql is missing (bash scripts/install-deps.sh installs freetds-bin)"
  exit 1
fi

# --- Whether the update was applied, before and after a rehearsal -----------------
tab=$'\t'
start_server rehearsal
before=$(run_block applied-check)
echo "$before"
check "before: the version record with its EditName2" has "$before" "Версия 8.234.400${tab}Обновление от 12.03.2024"
check "before: no row named -" has "$(sed -n '/^rows_named_dash$/{n;p}' <<<"$before")" 0
check "before: the rows asM1 and asG1 of the old version" \
  test "$(grep -E '^as[MG]1' <<<"$before")" = "asM1${tab}aSu_300${tab}${tab}${tab}"$'\n'"asG1${tab}aSu_300${tab}${tab}${tab}"

rehearsal=$(run_block rehearsal)
echo "$rehearsal"
check "the rehearsal draws no error from the server" bash -c '! grep -q "^Msg " <<<"$1"' _ "$rehearsal"
check "the rehearsal prints the batches' messages" grep -q "Создать процедуру \[dbo\]\.\[aDimGbDP\]" <<<"$rehearsal"
# The rehearsal's connection is the one whose first batch is the update's first.
sent=$(awk '/^#batch conn=/ { split($2, c, "="); getline text
                              if (!(c[2] in first)) first[c[2]] = text; count[c[2]]++ }
            END { for (k in first) if (first[k] ~ /^IF OBJECT_ID\(N.dbo\.aDimGbDP/) print count[k] }' \
       "$work/rehearsal.transcript")
check "the server received as many batches as the shipped T-SQL has ($sent)" \
  test "$sent" = "$(grep -c '^GO' "$update_sql")"

after=$(run_block applied-check)
echo "$after"
check "after: EditName1 as before, EditName2 empty" has "$after" "Версия 8.234.400${tab}"
check "after: one row named -" has "$(sed -n '/^rows_named_dash$/{n;p}' <<<"$after")" 1
check "after: the rows asM1 and asG1 as the update writes them" \
  test "$(grep -E '^as[MG]1' <<<"$after")" = "asM1${tab}aSu_400${tab}M${tab}M${tab}..."$'\n'"asG1${tab}aSu_400${tab}N${tab}N${tab}..."

# --- The server's own messages for the batches of an update log ---------------------
# Two entries as the installer writes them: the first batch of the update and
# one with Cyrillic text; the server refuses both.
first=$'IF OBJECT_ID(N\'dbo.aDimGbDP\', \'P\') IS NOT NULL\r\nEXEC sp_executesql N\'DROP PROCEDURE dbo.aDimGbDP\''
second="PRINT (N'Создать процедуру [dbo].[urSuGbDP]')"
printf '\r\nERROR\r\n%s\r\n\r\nERROR\r\n%s\r\n' "$first" "$second" | iconv -f UTF-8 -t CP1251 >"$work/upgrade.log"
start_server refusing --refuse-batches-containing 'DROP PROCEDURE dbo.aDimGbDP' \
                      --refuse-batches-containing 'Создать процедуру [dbo].[urSuGbDP]'
messages=$(run_block failed-batches)
echo "$messages"
check "each refused batch of the log prints the server's message" \
  test "$(grep -c '^Msg 50000 (severity 16, state 1) from ' <<<"$messages")" -eq "$(grep -c '^ERROR' "$work/upgrade.log")"
check "the server received the log's batches, their Cyrillic intact" \
  test "$(grep -v -e '^#batch ' -e '^$' "$work/refusing.transcript")" = "$(printf '%s\n%s' "${first//$'\r'/}" "$second")"

echo "guide commands: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
