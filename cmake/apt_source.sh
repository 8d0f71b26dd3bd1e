#!/bin/bash
# apt_source.sh PACKAGE FILE DEST WORK: downloads the source package PACKAGE
# with apt-get source --download-only, through a private source list of one
# deb-src line whose address, suite and key are those of this machine's own
# apt configuration for its release, and copies its FILE (the upstream
# tarball) to DEST. Lists, cache and downloads stay in WORK; the system's
# apt state is neither read nor changed. apt checks the files against the
# release's signed index; the caller checks FILE's own sum.
# apt_source.sh --find: only prints the "URI SUITE KEY" it would use (KEY
# "-" for apt's default keys). KORVEX_APT_ETC and KORVEX_OS_RELEASE stand
# for /etc/apt and /etc/os-release (for its tests).
set -euo pipefail
etc=${KORVEX_APT_ETC:-/etc/apt}
codename=$(. "${KORVEX_OS_RELEASE:-/etc/os-release}" 2> /dev/null && echo "${VERSION_CODENAME:-}")

# The first "URI SUITE KEY" of the deb822 files, then of the one-line
# lists, whose suite is the release itself (not -updates or -security).
find_source() {
    local f line
    for f in "$etc"/sources.list.d/*.sources; do
        [[ -r $f ]] || continue
        line=$(awk -v want="$codename" '
            function flush() {
                if (!done && types ~ /(^| )deb(-src)?( |$)/ && enabled != "no" && uri != "")
                    for (i = 1; i <= n; i++)
                        if (suite[i] == want || (want == "" && suite[i] !~ /-/)) {
                            print uri, suite[i], (key ~ /^\// ? key : "-"); done = 1; break
                        }
                types = ""; uri = ""; key = ""; enabled = ""; n = 0
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
            /^URIs:/ { uri = $2 }
            /^Suites:/ { n = 0; for (i = 2; i <= NF; i++) suite[++n] = $i }
            /^Signed-By:/ { key = $2 }
            /^Enabled:/ { enabled = tolower($2) }
            END { flush() }' "$f")
        [[ -n $line ]] && { echo "$line"; return 0; }
    done
    return 0
}
found=$(find_source)
if [[ -z $found ]]; then
    lists=()
    for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
        [[ -r $f ]] && lists+=("$f")
    done
    ((${#lists[@]})) && found=$(cat "${lists[@]}" |
        awk -v want="$codename" '
            $1 == "deb" || $1 == "deb-src" {
                key = "-"; i = 2
                if ($2 ~ /^\[/) {
                    for (; i <= NF; i++) {
                        if ($i ~ /^\[?signed-by=/) { key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key) }
                        if ($i ~ /\]$/) { i++; break }
                    }
                }
                if ($(i + 1) == want || (want == "" && $(i + 1) !~ /-/)) { print $i, $(i + 1), key; exit }
            }')
fi
if [[ -z $found ]]; then
    echo "apt_source.sh: no deb or deb-src entry for the release '${codename:-?}' in $etc/sources.list.d/*.sources or $etc/sources.list" >&2
    exit 1
fi
if [[ $1 == --find ]]; then
    echo "$found"
    exit 0
fi
package=$1 file=$2 dest=$3 work=$4
read -r uri suite key <<< "$found"

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
options=""
[[ $key != - ]] && options="[signed-by=$key] "
echo "deb-src $options$uri $suite main" > "$work/sources.list"
apt=(-o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Dir::Etc::Preferences=/dev/null
    -o Dir::Etc::PreferencesParts=/dev/null)
# Root would hand the downloads to the _apt user, who cannot write here.
[[ $(id -u) -eq 0 ]] && apt+=(-o APT::Sandbox::User=root)
echo "apt_source.sh: deb-src $uri $suite main"
apt-get "${apt[@]}" -q update
(cd "$work/download" && apt-get "${apt[@]}" -q source --download-only "$package")
[[ -f $work/download/$file ]] || {
    echo "apt_source.sh: apt-get source $package gave no $file: $(ls "$work/download")" >&2
    exit 1
}
cp "$work/download/$file" "$dest"
