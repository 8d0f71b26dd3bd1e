#!/bin/bash
# apt_source_test.sh APT_SOURCE_SH: which archive cmake/apt_source.sh takes
# from an apt configuration, for configurations made here (the addresses
# are of the reserved .invalid domain; nothing is fetched).
set -uo pipefail
script=$(realpath "$1")
work=$(mktemp -d /tmp/korvex-apt-source-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check NAME CODENAME EXPECTED: the configuration in $work/NAME, --find's
# line (or "refused" when it finds none and says so).
check() {
    local name=$1 codename=$2 expected=$3 got
    printf 'ID=debian\nVERSION_CODENAME=%s\n' "$codename" > "$work/$name/os-release"
    got=$(KORVEX_APT_ETC=$work/$name KORVEX_OS_RELEASE=$work/$name/os-release bash "$script" --find 2> "$work/err") ||
        { grep -q "no deb or deb-src entry for the release '$codename'" "$work/err" && got=refused; }
    [[ $got == "$expected" ]] || fail "$name ($codename): '$got' instead of '$expected' $(cat "$work/err")"
}
config() { mkdir -p "$work/$1/sources.list.d"; }

# deb822: the security and disabled stanzas are passed over; the release's
# first address and its key file are taken.
config deb822
cat > "$work/deb822/sources.list.d/other.sources" << 'EOF_SOURCES'
# The security archive first.
Types: deb
URIs: http://security.invalid/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://disabled.invalid/debian
Suites: bookworm
Enabled: no
Components: main
EOF_SOURCES
cat > "$work/deb822/sources.list.d/zz.sources" << 'EOF_SOURCES'
Types: deb deb-src
URIs: http://first.invalid/debian http://second.invalid/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/archive.gpg
EOF_SOURCES
printf 'deb http://list.invalid/debian bookworm main\n' > "$work/deb822/sources.list"
check deb822 bookworm "http://first.invalid/debian bookworm /usr/share/keyrings/archive.gpg"
# A later suite of the same stanza, and a release that is in none.
check deb822 bookworm-updates "http://first.invalid/debian bookworm-updates /usr/share/keyrings/archive.gpg"
check deb822 trixie refused

# A key written inside the stanza is not a file: apt's own keys are used.
config inline
cat > "$work/inline/sources.list.d/debian.sources" << 'EOF_SOURCES'
Types: deb
URIs: http://inline.invalid/debian
Suites: trixie
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF...
 -----END PGP PUBLIC KEY BLOCK-----
EOF_SOURCES
check inline trixie "http://inline.invalid/debian trixie -"

# One-line lists, options in brackets, when there is no .sources.
config oneline
cat > "$work/oneline/sources.list" << 'EOF_SOURCES'
# deb http://commented.invalid/debian bookworm main
deb http://security.invalid/debian-security bookworm-security main
deb [arch=amd64 signed-by=/etc/apt/keyrings/mirror.gpg] http://mirror.invalid/debian bookworm main
EOF_SOURCES
check oneline bookworm "http://mirror.invalid/debian bookworm /etc/apt/keyrings/mirror.gpg"
printf 'deb-src http://plain.invalid/debian bookworm main\n' > "$work/oneline/sources.list.d/plain.list"
: > "$work/oneline/sources.list"
check oneline bookworm "http://plain.invalid/debian bookworm -"

# Nothing configured at all.
config empty
check empty bookworm refused

((failures == 0)) && echo "apt_source.sh: the release's archive is found in each configuration."
exit $((failures > 0))
