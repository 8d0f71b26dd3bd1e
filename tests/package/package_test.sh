#!/bin/bash
# package_test.sh BUILD_DIR VERSION MAINTAINER README: installs the build
# into a staging directory and checks the tree, validates the desktop files,
# builds the .deb, runs lintian on it when lintian is installed, and runs
# what it holds, the window under Xvfb. Everything happens in one scratch
# directory, HOME and the XDG directories included.
set -uo pipefail
build=$1
version=$2
maintainer=$3
readme=$4
work=$(mktemp -d /tmp/korvex-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

for tool in desktop-file-validate appstreamcli update-mime-database groff xmllint dpkg-deb dpkg-shlibdeps cpack \
    xdg-mime mimetype gio Xvfb xdotool xprop; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/packages.txt)"; exit 1; }
done

sizes=(16 32 48 64 128 256)
expected_tree() {
    local prefix=$1
    printf '%s\n' "$prefix/bin/korvex" "$prefix/bin/korvex-headless" \
        "$prefix/share/applications/org.korvex.Korvex.desktop" \
        "$prefix/share/doc/korvex/LICENSE" "$prefix/share/doc/korvex/README.md" \
        "$prefix/share/doc/korvex/changelog.gz" "$prefix/share/doc/korvex/copyright" \
        "$prefix/share/icons/hicolor/scalable/apps/org.korvex.Korvex.svg" \
        "$prefix/share/man/man6/korvex-headless.6.gz" "$prefix/share/man/man6/korvex.6.gz" \
        "$prefix/share/metainfo/org.korvex.Korvex.metainfo.xml" "$prefix/share/mime/packages/korvex.xml"
    for s in "${sizes[@]}"; do echo "$prefix/share/icons/hicolor/${s}x${s}/apps/org.korvex.Korvex.png"; done
}

# --- cmake --install ---------------------------------------------------------
stage=$work/stage
cmake --install "$build" --prefix "$stage/usr" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
diff <(expected_tree ./usr | sort) <(cd "$stage" && find . -type f | sort) > "$work/tree.diff" ||
    { cat "$work/tree.diff"; fail "the installed tree (< expected, > found)"; }
share=$stage/usr/share

desktop-file-validate "$share/applications/org.korvex.Korvex.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=korvex %f' "$share/applications/org.korvex.Korvex.desktop" || fail "desktop entry: Exec"
appstreamcli validate --no-net "$share/metainfo/org.korvex.Korvex.metainfo.xml" > "$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$share/metainfo/org.korvex.Korvex.metainfo.xml" ||
    fail "the metainfo's releases do not name version $version"
xmllint --noout "$share/icons/hicolor/scalable/apps/org.korvex.Korvex.svg" || fail "the SVG icon is not well-formed XML"
for s in "${sizes[@]}"; do
    png=$share/icons/hicolor/${s}x${s}/apps/org.korvex.Korvex.png
    # Width and height from the PNG header (bytes 16-23, big-endian).
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [[ "$w x $h" == "$s x $s" ]] || fail "icon $s: $w x $h"
done

# The MIME types the desktop entry names are the ones declared, with our
# globs, in a database made with the system's own types: *.k7 is also the
# Thomson cassettes' glob there.
system_mime=/usr/share/mime/packages/freedesktop.org.xml
[[ -f $system_mime ]] || fail "$system_mime is missing (shared-mime-info)"
mime_dirs=$work/mime-dirs
mkdir -p "$mime_dirs/mime/packages" && cp "$system_mime" "$share/mime/packages/korvex.xml" "$mime_dirs/mime/packages/"
update-mime-database "$mime_dirs/mime" 2> "$work/mime.log" || { cat "$work/mime.log"; fail "update-mime-database"; }
for pair in application/x-korvex-tape:k7 application/x-korvex-sd-image:sd application/x-korvex-snapshot:mrx; do
    grep -qE "^[0-9]+:${pair%%:*}:\*\.${pair##*:}(:|\$)" "$mime_dirs/mime/globs2" || fail "no glob *.${pair##*:} for ${pair%%:*}"
    grep -q "^MimeType=.*${pair%%:*};" "$share/applications/org.korvex.Korvex.desktop" ||
        fail "the desktop entry does not open ${pair%%:*}"
done
# What a file manager asks (gio) and what xdg-open asks (xdg-mime, through
# perl's mimetype outside a desktop session), with only that database.
file_type() {
    local tool=$1 file=$2
    local env=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID -u KDE_FULL_SESSION
        "XDG_DATA_HOME=$work/no-data" "XDG_DATA_DIRS=$mime_dirs")
    case $tool in
        xdg-mime) "${env[@]}" xdg-mime query filetype "$file" 2>&1 ;;
        gio) "${env[@]}" gio info -a standard::content-type "$file" 2>&1 | sed -n 's/^ *standard::content-type: //p' ;;
    esac
}

# Man pages, gzipped: no groff warning, the version filled in, every option
# of --help.
for page in korvex korvex-headless; do
    man=$work/$page.6
    gzip -dc "$share/man/man6/$page.6.gz" > "$man" || fail "$page.6.gz is not gzip"
    groff -t -man -ww -z -Tutf8 "$man" 2> "$work/groff.log"
    [[ -s "$work/groff.log" ]] && { cat "$work/groff.log"; fail "$page.6: groff warnings"; }
    grep -q "\"Korvex $version\"" "$man" || fail "$page.6: version $version not in the title line"
    for section in SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
        [[ $page == korvex-headless && $section == OPTIONS ]] && section="SS Machine"
        grep -q "^\.S[HS] *\"*${section#SS }" "$man" || fail "$page.6: no $section section"
    done
    [[ $("$stage/usr/bin/$page" --version 2>&1) == "$page $version" ]] ||
        fail "$page --version: $("$stage/usr/bin/$page" --version 2>&1)"
    # No hyphenation break at any width, and no option or path cut at a
    # line end (a word of prose may still break at its own hyphen).
    for width in 45 60 80; do
        groff -t -man -Tutf8 -rLL=${width}n "$man" 2> /dev/null | col -b > "$work/rendered.txt"
        grep -nE -- '(‐|(^|[[:space:]])(-|[^[:space:]]*/)[^[:space:]]*-)$' "$work/rendered.txt" &&
            fail "$page.6 at $width columns: a word, option or path broken at a line end (above)"
    done
    "$stage/usr/bin/$page" --help > "$work/help.txt" 2>&1 || fail "$page --help"
    for option in $(grep -oE -- '(^|[ ,])--?[a-z][a-z0-9-]*' "$work/help.txt" | tr -d ' ,' | sort -u); do
        # As groff writes it (\-\-sd), not as the start of a longer one (\-\-sd\-new).
        grep -qE -- "$(sed 's/-/\\\\-/g' <<< "$option")([^a-z\\]|\$)" "$man" || fail "$page.6 does not document $option"
    done
done

# The ranges the runner's man page and --help give are the ones it takes:
# each bound accepted (any status but 2, bad usage) and a step past it
# refused with status 2 and one line naming the option.
ranges=$work/ranges
mkdir -p "$ranges"
groff -t -man -Tutf8 -rLL=80n "$work/korvex-headless.6" 2> /dev/null | col -b | tr -s ' \t\n' '   ' > "$work/man.txt"
"$stage/usr/bin/korvex-headless" --help | tr -s ' \t\n' '   ' > "$work/help.txt"
while IFS=';' read -r option said low high below above; do
    for doc in man help; do
        grep -qF -- "$option" "$work/$doc.txt" && grep -qF -- "$said" "$work/$doc.txt" ||
            fail "korvex-headless $doc: $option is not said to take '$said'"
    done
    for good in "$low" "$high"; do
        (cd "$ranges" && "$stage/usr/bin/korvex-headless" --no-settings $option $good --frames 1 > /dev/null 2> "$work/range.err")
        (($? != 2)) || fail "korvex-headless refused $option $good: $(cat "$work/range.err")"
    done
    for bad in "$below" "$above"; do
        (cd "$ranges" && "$stage/usr/bin/korvex-headless" --no-settings $option $bad --frames 1 > /dev/null 2> "$work/range.err")
        status=$?
        ((status == 2)) && [[ $(wc -l < "$work/range.err") == 1 ]] && grep -qF -- "$option" "$work/range.err" ||
            fail "korvex-headless $option $bad: status $status, $(cat "$work/range.err")"
    done
    rm -f "$ranges"/*
done << 'EOF_RANGES'
--cpu-khz;400 to 40000;400;40000;399;40001
--ram;16|32|48;16;48;15;64
--rewind-check;more than 0 and at most 60;0.001;60;0;60.001
--sd-new;513 to 33553920;low.sd 513;high.sd 33553920;below.sd 512;above.sd 33553921
EOF_RANGES

# --- the Debian package ------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/deb/korvex_"$version"_*.deb 2> /dev/null | head -1)
if [[ -z "$deb" ]]; then
    fail "no korvex_${version}_*.deb"
    echo "$failures failure(s)."
    exit 1
fi
[[ $(dpkg-deb -f "$deb" Section) == otherosfs ]] || fail "Section: $(dpkg-deb -f "$deb" Section)"
[[ $(dpkg-deb -f "$deb" Maintainer) == "$maintainer" ]] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in qt6-qpa-plugins qt6-translations-l10n libc6 libqt6widgets6 libsdl2-2.0-0 libpng16-16; do
    grep -qE "(^|, )$dep( |,|$)" <<< "$depends" || fail "Depends lacks $dep: $depends"
done
diff <(expected_tree ./usr | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort) > "$work/deb.diff" ||
    { cat "$work/deb.diff"; fail "the package's files (< expected, > found)"; }

root=$work/extracted
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
doc=$root/usr/share/doc/korvex
# The changelog's latest entry is this version, by the maintainer.
changelog=$(gzip -dc "$doc/changelog.gz")
[[ $(head -1 <<< "$changelog") == "korvex ($version) "* ]] || fail "changelog starts with: $(head -1 <<< "$changelog")"
grep -q "^ -- $maintainer  " <<< "$changelog" || fail "changelog: no trailer line by $maintainer"
grep -qE '^Format: https://[^ ]+/doc/packaging-manuals/copyright-format/1\.0/$' "$doc/copyright" ||
    fail "copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright: no Expat licence paragraph"
grep -q "^ THE SOFTWARE IS PROVIDED \"AS IS\"" "$doc/copyright" || fail "copyright: the licence text is missing"

# lintian as a Debian packager runs it: no error or warning at all, and
# every other tag shown is one the README justifies.
if command -v lintian > /dev/null; then
    lintian -EvIL +pedantic --color never "$deb" > "$work/lintian.log" 2>&1
    status=$?
    ((status <= 1)) || { cat "$work/lintian.log"; fail "lintian could not check the package (status $status)"; }
    grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian: errors or warnings (above)"
    for tag in $(sed -nE 's/^[IPX]: korvex: ([a-z0-9-]+).*/\1/p' "$work/lintian.log" | sort -u); do
        grep -q "\`$tag\`" "$readme" || fail "lintian tag $tag is not justified in the README"
    done
else
    echo "lintian is not installed: the package was not linted."
fi

headless=$root/usr/bin/korvex-headless
[[ $("$headless" --version) == "korvex-headless $version" ]] || fail "extracted korvex-headless --version"
[[ $("$root/usr/bin/korvex" --version 2> /dev/null) == "korvex $version" ]] || fail "extracted korvex --version"
"$headless" --help > "$work/help.txt" && grep -q '^Usage: korvex-headless' "$work/help.txt" ||
    fail "extracted korvex-headless --help"

# Started from another directory, the installed programs write nothing
# there: the runner answers on standard output.
mkdir -p "$work/elsewhere"
screen=$(cd "$work/elsewhere" && "$headless" --type 'PRINT 6*7\r' --settle 50 --screen-text)
grep -qx ' 42' <<< "$screen" || fail "extracted korvex-headless did not run BASIC: $screen"

# A tape Korvex wrote opens as ours; another .k7 stays the Thomson one's.
tapes=$work/tapes
mkdir -p "$tapes"
: > "$tapes/ours.k7"
"$headless" --no-settings --tape "$tapes/ours.k7" --tape-writable --type '10 PRINT 1\rCSAVE "HELLO"\r' \
    --settle 300 > /dev/null || fail "korvex-headless could not write a tape"
[[ -s $tapes/ours.k7 ]] || fail "korvex-headless wrote nothing on the tape"
printf 'not a VG5000 tape\n' > "$tapes/other.k7"
for tool in xdg-mime gio; do
    type=$(file_type $tool "$tapes/ours.k7")
    [[ $type == application/x-korvex-tape ]] || fail "$tool: a tape Korvex wrote is '$type'"
    type=$(file_type $tool "$tapes/other.k7")
    [[ $type == application/x-thomson-cassette ]] || fail "$tool: another .k7 is '$type'"
done

# The window, in a private X server. The desktop entry's StartupWMClass is
# the window's class, the title carries the version, the first start takes
# the locale's language, and the language saved wins over the locale after.
# -noreset: a server that resets when its last client leaves refuses, for
# that moment, the next program that connects.
exec {display_fd}> "$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
xvfb=$!
exec {display_fd}>&-
for _ in $(seq 300); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb" 2> /dev/null || break
    sleep 0.1
done
[[ -s $work/display ]] || { cat "$work/xvfb.log"; fail "Xvfb reported no display"; }
export DISPLAY=:$(head -1 "$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/org.korvex.Korvex.desktop")
[[ -n $wm_class ]] || fail "the desktop entry has no StartupWMClass"
english_title="KORVEX $version - Philips/Radiola/Schneider VG5000µ emulator"
french_title="KORVEX $version - Émulateur VG5000µ Philips/Radiola/Schneider"

# window_of PID TITLE: the visible window of PID named TITLE exactly (spaces
# around it aside, for the boxes), within 30 s. The X server is ours alone;
# xprop reads the names, since xdotool's --pid does not narrow its matches.
window_of() {
    local pid=$1 title=$2 w props name
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --name . 2> /dev/null); do
            props=$(xprop -id "$w" _NET_WM_PID _NET_WM_NAME 2> /dev/null)
            grep -qx "_NET_WM_PID(CARDINAL) = $pid" <<< "$props" || continue
            name=$(sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p' <<< "$props")
            [[ $(sed 's/^ *//; s/ *$//' <<< "$name") == "$title" ]] && { echo "$w"; return 0; }
        done
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}
# run_window LABEL TITLE BOX [VAR=VALUE...]: starts the extracted korvex
# with those locale variables, checks its title, its class and, when given,
# the box over it, closes it by SIGTERM and checks it ended well.
run_window() {
    local label=$1 title=$2 box=$3
    shift 3
    (cd "$work/elsewhere" && exec env -u LC_ALL -u LC_MESSAGES -u LANG "$@" "$root/usr/bin/korvex") \
        > "$work/korvex.log" 2>&1 &
    local window=$! main
    if main=$(window_of "$window" "$title"); then
        # WM_CLASS is instance and class; launchers match StartupWMClass on either.
        xprop -id "$main" WM_CLASS | grep -qE "^WM_CLASS\(STRING\) = (\"$wm_class\", \"[^\"]*\"|\"[^\"]*\", \"$wm_class\")\$" ||
            fail "$label: $(xprop -id "$main" WM_CLASS), not StartupWMClass $wm_class"
    else
        fail "$label: no window named '$title'"
    fi
    [[ -z $box ]] || window_of "$window" "$box" > /dev/null || fail "$label: no box named '$box'"
    kill "$window" 2> /dev/null
    wait "$window"
    local status=$?
    ((status == 0)) || { cat "$work/korvex.log"; fail "$label: korvex ended with status $status after SIGTERM"; }
}

# First start in English: the About box waits over the window; closed by
# SIGTERM meanwhile, it saves its settings in the configuration directory
# and makes its XDG directories.
run_window "first start, LANG=en_US" "$english_title" "About KORVEX" LANG=en_US.UTF-8
[[ -d $XDG_DATA_HOME/korvex && -d $XDG_CONFIG_HOME/korvex ]] || fail "korvex made no XDG directories"
[[ -s $XDG_CONFIG_HOME/korvex/korvex.ini ]] || fail "korvex saved no settings in $XDG_CONFIG_HOME/korvex"
[[ -z $(ls -A "$work/elsewhere") ]] || fail "korvex wrote in its start directory: $(ls -A "$work/elsewhere")"
run_window "second start, LANG=fr_FR" "$english_title" "" LANG=fr_FR.UTF-8
XDG_CONFIG_HOME=$work/config-fr XDG_DATA_HOME=$work/data-fr \
    run_window "first start, LC_ALL=fr_FR" "$french_title" "À propos de KORVEX" LC_ALL=fr_FR.UTF-8 LANG=en_US.UTF-8
kill "$xvfb" 2> /dev/null
wait "$xvfb" 2> /dev/null

((failures == 0)) && echo "The install tree and the package are complete."
exit $((failures > 0))
