#!/usr/bin/env bash
# Runs one end-to-end case: the built program with the case's answers (stdin) and
# files, in a scratch folder; compares screen, standard error, exit status and the
# files named expected.file.<name> byte for byte with the case's expected files.
#
# A case folder holds:
#   stdin                  the answers, one per line
#   any other input file   copied to the scratch folder (data files, an old report)
#   expected.stdout        the screen
#   expected.stderr        standard error (absent: must be empty)
#   expected.status        the exit status (absent: 0)
#   expected.file.<name>   the content of <name> after the run
#   expected.absent        names of files, one per line, that must not exist after the run
#   program                optional: the program to run (default canordo)
#   mode                   optional: "pty" runs with a terminal as standard input;
#                          default: no controlling terminal at all
#   readonly               optional: names of copied files, one per line, that are made
#                          read-only; the program then runs without the privilege to
#                          write them anyway (when run as root)
set -u
case_dir=$1
build_dir=$2
scratch=$3

rm -rf "$scratch"
mkdir -p "$scratch"
for f in "$case_dir"/* "$case_dir"/.[!.]*; do
  [ -e "$f" ] || continue
  base=$(basename "$f")
  case "$base" in
    expected.*|program|mode|readonly) ;;
    *) cp -p "$f" "$scratch/$base" ;;
  esac
done

program=canordo
[ -f "$case_dir/program" ] && program=$(tr -d ' \n' < "$case_dir/program")
bin="$build_dir/$program"
mode=plain
[ -f "$case_dir/mode" ] && mode=$(tr -d ' \n' < "$case_dir/mode")

cd "$scratch" || exit 1
touch stdin
runner=()
if [ -f "$case_dir/readonly" ]; then
  while IFS= read -r f; do
    [ -n "$f" ] && chmod a-w "$f"
  done < "$case_dir/readonly"
  # Root writes read-only files unless it gives up the overriding capabilities.
  [ "$(id -u)" = 0 ] && runner=(setpriv --bounding-set -dac_override,-dac_read_search,-fowner)
fi
if [ "$mode" = pty ]; then
  "${runner[@]}" "$build_dir/tests/pty_run" stdin actual.stdout actual.stderr "$bin"
  status=$?
else
  setsid -w "${runner[@]}" "$bin" < stdin > actual.stdout 2> actual.stderr
  status=$?
fi

fail=0
compare() {  # expected actual label
  if ! cmp -s "$1" "$2"; then
    echo "--- $3 differs (expected vs actual):"
    diff -u "$1" "$2" | head -n 60
    fail=1
  fi
}
compare "$case_dir/expected.stdout" actual.stdout "screen"
if [ -f "$case_dir/expected.stderr" ]; then
  compare "$case_dir/expected.stderr" actual.stderr "standard error"
else
  compare /dev/null actual.stderr "standard error"
fi
want_status=0
[ -f "$case_dir/expected.status" ] && want_status=$(tr -d ' \n' < "$case_dir/expected.status")
if [ "$status" != "$want_status" ]; then
  echo "--- exit status $status, expected $want_status"
  fail=1
fi
for e in "$case_dir"/expected.file.*; do
  [ -e "$e" ] || continue
  name=${e##*/expected.file.}
  if [ ! -e "$name" ]; then
    echo "--- file $name is missing"
    fail=1
  else
    compare "$e" "$name" "file $name"
  fi
done
if [ -f "$case_dir/expected.absent" ]; then
  while IFS= read -r f; do
    if [ -n "$f" ] && [ -e "$f" ]; then
      echo "--- file $f exists, expected none"
      fail=1
    fi
  done < "$case_dir/expected.absent"
fi
exit $fail
