#!/bin/bash
# korvex_sh_test.sh KORVEX_SH RUNNER: sources the script and checks what a
# newcomer sees: the run without a display, and installs that say one line
# per group while apt (a stand-in here, as are dpkg-query and sudo) writes
# to a log.
set -uo pipefail
script=$(realpath "$1")
runner=$(realpath "$2")
work=$(mktemp -d /tmp/korvex-script-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- run without a display ----------------------------------------------------
# without_display [ARGS]: run_without_display in a scratch home, output and
# errors together; the status in $status.
without_display() {
    out=$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/config" \
        bash -c 'source "$1"; shift; run_without_display "$@"' _ "$script" "$runner" "$@" 2>&1)
    status=$?
}
hint="To open the window, run the same command in a desktop session (DISPLAY or WAYLAND_DISPLAY set)."
first="No display: running the machine without a window (korvex-headless; see its --help)."

# No arguments: the machine boots and its screen is shown, without the blank
# rows under it, between the two lines.
without_display
((status == 0)) || fail "boot: status $status"
[[ $(head -1 <<< "$out") == "$first" ]] || fail "boot: first line '$(head -1 <<< "$out")'"
[[ $(tail -1 <<< "$out") == "$hint" ]] || fail "boot: last line '$(tail -1 <<< "$out")'"
grep -qx 'Korvex BASIC 1.1' <<< "$out" && grep -qx 'Ok' <<< "$out" || fail "boot: no boot screen in: $out"
grep -qx '' <<< "$out" && fail "boot: blank rows printed: $out"

# Arguments go to the runner. Asking for no output of their own, the screen
# is printed too; asking for one, only that.
without_display --type 'PRINT 6*7\r' --settle 20
((status == 0)) && grep -qx ' 42' <<< "$out" || fail "typed line: status $status, screen: $out"
without_display --version
((status == 0)) && grep -qx 'korvex-headless [0-9.]*' <<< "$out" && ! grep -q 'Korvex BASIC' <<< "$out" ||
    fail "--version: status $status: $out"
without_display --type 'PRINT 6*7\r' --settle 20 --screenshot "$work/shot.bmp"
((status == 0)) && [[ -s $work/shot.bmp ]] && ! grep -q '42' <<< "$out" || fail "--screenshot: status $status: $out"
# The runner's refusal is its status, and the way to the window is still said.
without_display --frames
((status == 2)) && [[ $(tail -1 <<< "$out") == "$hint" || $(head -2 <<< "$out" | tail -1) == "$hint" ]] ||
    fail "bad usage: status $status: $out"

# --- installs -----------------------------------------------------------------
# Stand-ins on the PATH: dpkg-query knows the packages named in installed.txt,
# apt-get writes a page of progress and its arguments to calls.txt, and fails
# when apt-fails exists; sudo runs its command.
bin=$work/bin
mkdir -p "$bin" "$work/root/scripts"
cat > "$bin/dpkg-query" << 'STUB'
#!/bin/bash
pkg=${!#}
grep -qx "$pkg" "$STUB_DIR/installed.txt" && printf 'install ok installed' || exit 1
STUB
cat > "$bin/apt-get" << 'STUB'
#!/bin/bash
echo "$*" >> "$STUB_DIR/calls.txt"
for i in $(seq 300); do echo "Get:$i some progress line"; echo "Unpacking $i ..." >&2; done
[[ -e $STUB_DIR/apt-fails ]] && { echo "E: Unable to locate package $3"; exit 100; }
exit 0
STUB
printf '#!/bin/bash\nexec "$@"\n' > "$bin/sudo"
chmod +x "$bin"/*
printf '# a group\nalpha\n\nbeta\n# comment\ngamma\ndelta\nepsilon\n' > "$work/root/scripts/group.txt"

# install LIST WHAT: install_packages of the script, with the stand-ins and
# the lists of the scratch root; output in $out, errors in $err.
install() {
    rm -f "$work/calls.txt"
    out=$(PATH="$bin:$PATH" STUB_DIR=$work TMPDIR=$work bash -c \
        'source "$1"; ROOT=$2; install_packages "$3" "$4"' _ "$script" "$work/root" "$@" 2> "$work/err")
    status=$?
    err=$(cat "$work/err")
}

printf 'beta\ndelta\n' > "$work/installed.txt"
install group.txt "the test group"
((status == 0)) || fail "install: status $status ($err)"
[[ $out == "Installing 3 packages for the test group…" && -z $err ]] || fail "install said: '$out' '$err'"
[[ $(cat "$work/calls.txt") == $'update -q\ninstall -y -q --no-install-recommends alpha gamma epsilon' ]] ||
    fail "apt-get was called with: $(cat "$work/calls.txt")"
[[ -z $(ls "$work"/korvex-apt-*.log 2> /dev/null) ]] || fail "the log of an install that worked is left"

printf 'alpha\nbeta\ngamma\ndelta\n' > "$work/installed.txt"
install group.txt "the test group"
((status == 0)) && [[ $out == "Installing 1 package for the test group…" ]] || fail "one package: '$out' status $status"

printf 'alpha\nbeta\ngamma\ndelta\nepsilon\n' > "$work/installed.txt"
install group.txt "the test group"
((status == 0)) && [[ -z $out && -z $err && ! -e $work/calls.txt ]] || fail "nothing missing: '$out' '$err'"

# A failed install names its log, which holds apt's whole output.
: > "$work/installed.txt"
touch "$work/apt-fails"
install group.txt "the test group"
((status != 0)) || fail "a failed apt-get did not fail the install"
log=$(sed -n 's/.*apt.s output is in \(.*\)$/\1/p' <<< "$err")
[[ -n $log && -f $log ]] || fail "the failure names no log: $err"
[[ -n $log && -f $log ]] && { grep -q 'E: Unable to locate package' "$log" && (($(wc -l < "$log") > 600)); } ||
    fail "the log does not hold apt's output"
[[ $out == "Installing 5 packages for the test group…" ]] || fail "failed install said: '$out'"

((failures == 0)) && echo "korvex.sh: the run without a display and the installs say what they should."
exit $((failures > 0))
