#!/bin/bash
# package_test.sh BUILD_DIR VERSION: installs the build into a staging
# directory and checks the tree, validates the desktop files, builds the .deb
# and runs what it holds. Everything happens in one scratch directory, HOME
# and the XDG directories included.
set -uo pipefail
build=$1
version=$2
work=$(mktemp -d /tmp/korvex-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

for tool in desktop-file-validate appstreamcli update-mime-database groff xmllint dpkg-deb dpkg-shlibdeps cpack; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/packages.txt)"; exit 1; }
done

sizes=(16 32 48 64 128 256)
expected_tree() {
    local prefix=$1
    printf '%s\n' "$prefix/bin/korvex" "$prefix/bin/korvex-headless" \
        "$prefix/share/applications/org.korvex.Korvex.desktop" \
        "$prefix/share/doc/korvex/LICENSE" "$prefix/share/doc/korvex/README.md" \
        "$prefix/share/icons/hicolor/scalable/apps/org.korvex.Korvex.svg" \
        "$prefix/share/man/man6/korvex-headless.6" "$prefix/share/man/man6/korvex.6" \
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

# The MIME types the desktop entry names are the ones declared, with our globs.
mkdir -p "$work/mime/packages" && cp "$share/mime/packages/korvex.xml" "$work/mime/packages/"
update-mime-database "$work/mime" 2> "$work/mime.log" || { cat "$work/mime.log"; fail "update-mime-database"; }
for pair in application/x-korvex-tape:k7 application/x-korvex-sd-image:sd application/x-korvex-snapshot:mrx; do
    grep -qx "${pair%%:*}:\*\.${pair##*:}" "$work/mime/globs" || fail "no glob *.${pair##*:} for ${pair%%:*}"
    grep -q "^MimeType=.*${pair%%:*};" "$share/applications/org.korvex.Korvex.desktop" ||
        fail "the desktop entry does not open ${pair%%:*}"
done

# Man pages: no groff warning, the version filled in, every option of --help.
for page in korvex korvex-headless; do
    man=$share/man/man6/$page.6
    groff -t -man -ww -z -Tutf8 "$man" 2> "$work/groff.log"
    [[ -s "$work/groff.log" ]] && { cat "$work/groff.log"; fail "$page.6: groff warnings"; }
    grep -q "\"Korvex $version\"" "$man" || fail "$page.6: version $version not in the title line"
    for section in SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
        [[ $page == korvex-headless && $section == OPTIONS ]] && section="SS Machine"
        grep -q "^\.S[HS] *\"*${section#SS }" "$man" || fail "$page.6: no $section section"
    done
    "$stage/usr/bin/$page" --help > "$work/help.txt" 2>&1 || fail "$page --help"
    for option in $(grep -oE -- '(^|[ ,])--?[a-z][a-z0-9-]*' "$work/help.txt" | tr -d ' ,' | sort -u); do
        # As groff writes it (\-\-sd), not as the start of a longer one (\-\-sd\-new).
        grep -qE -- "$(sed 's/-/\\\\-/g' <<< "$option")([^a-z\\]|\$)" "$man" || fail "$page.6 does not document $option"
    done
done

# --- the Debian package ------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/deb/korvex_"$version"_*.deb 2> /dev/null | head -1)
if [[ -z "$deb" ]]; then
    fail "no korvex_${version}_*.deb"
else
    [[ $(dpkg-deb -f "$deb" Section) == otherosfs ]] || fail "Section: $(dpkg-deb -f "$deb" Section)"
    depends=$(dpkg-deb -f "$deb" Depends)
    for dep in qt6-qpa-plugins qt6-translations-l10n libc6 libqt6widgets6 libsdl2-2.0-0 libpng16-16; do
        grep -qE "(^|, )$dep( |,|$)" <<< "$depends" || fail "Depends lacks $dep: $depends"
    done
    diff <(expected_tree ./usr | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort) > "$work/deb.diff" ||
        { cat "$work/deb.diff"; fail "the package's files (< expected, > found)"; }

    root=$work/extracted
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
    headless=$root/usr/bin/korvex-headless
    [[ $("$headless" --version) == "korvex-headless $version "* ]] || fail "extracted korvex-headless --version"
    "$headless" --help > "$work/help.txt" && grep -q '^Usage: korvex-headless' "$work/help.txt" ||
        fail "extracted korvex-headless --help"

    # Started from another directory, the installed programs write nothing
    # there: the runner answers on standard output; the window makes its XDG
    # directories at its first start and, closed by SIGTERM while its About
    # box waits, saves its settings in the configuration directory.
    mkdir -p "$work/elsewhere"
    screen=$(cd "$work/elsewhere" && "$headless" --type 'PRINT 6*7\r' --settle 50 --screen-text)
    grep -qx ' 42' <<< "$screen" || fail "extracted korvex-headless did not run BASIC: $screen"
    (cd "$work/elsewhere" && exec "$root/usr/bin/korvex") > "$work/korvex.log" 2>&1 &
    window=$!
    for _ in $(seq 200); do
        [[ -d $XDG_DATA_HOME/korvex && -d $XDG_CONFIG_HOME/korvex ]] && break
        kill -0 "$window" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$window" 2> /dev/null || { cat "$work/korvex.log"; fail "extracted korvex did not keep running"; }
    kill "$window" 2> /dev/null
    wait "$window"
    status=$?
    ((status == 0)) || { cat "$work/korvex.log"; fail "korvex ended with status $status after SIGTERM"; }
    [[ -d $XDG_DATA_HOME/korvex && -d $XDG_CONFIG_HOME/korvex ]] || fail "korvex made no XDG directories"
    [[ -s $XDG_CONFIG_HOME/korvex/korvex.ini ]] || fail "korvex saved no settings in $XDG_CONFIG_HOME/korvex"
    [[ -z $(ls -A "$work/elsewhere") ]] || fail "korvex wrote in its start directory: $(ls -A "$work/elsewhere")"
fi

((failures == 0)) && echo "The install tree and the package are complete."
exit $((failures > 0))
