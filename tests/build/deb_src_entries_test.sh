#!/usr/bin/env bash
# scripts/deb-src-entries on apt folders of either form of entries: each case is a set of source
# files and the deb-src entries expected from them for the release "bookworm".
set -u
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/lumivane-deb-src.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# check <case> <expected output>; the case's files are already in $work/<case>.
check() {
  cases=$((cases + 1))
  local actual
  actual=$("$script" "$work/$1" bookworm 2>&1)
  local status=$?
  if [ "$status" -ne 0 ] || [ "$actual" != "$2" ]; then
    echo "FAILED: $1 (exit status $status)"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$actual") | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}
file() {  # file <case>/<path>; the content comes on standard input
  mkdir -p "$(dirname "$work/$1")"
  cat >"$work/$1"
}

file deb822/sources.list.d/debian.sources <<'EOF'
Types: deb
# a comment between the fields
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
file deb822/sources.list.d/other.sources.disabled <<'EOF'
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
EOF
check deb822 "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

file one-line/sources.list <<'EOF'
# deb http://commented.example/debian bookworm main
deb http://mirror.example/debian bookworm main non-free-firmware
deb-src http://mirror.example/debian bookworm main
deb http://mirror.example/debian-security bookworm-security main
  deb [arch=amd64 signed-by=/usr/share/keyrings/o.gpg] https://other.example/debian bookworm main #
deb [ arch=amd64 ] http://spaced.example/debian bookworm main
deb http://mirror.example/debian bookworm main non-free-firmware
EOF
file one-line/sources.list.d/extra.list <<'EOF'
deb http://extra.example/debian bookworm contrib
EOF
check one-line "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main non-free-firmware

Types: deb-src
URIs: https://other.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/o.gpg

Types: deb-src
URIs: http://spaced.example/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://extra.example/debian
Suites: bookworm
Components: contrib"

file deb822-details/sources.list.d/a.sources <<'EOF'
types: deb deb-src
uris: http://first.example/debian
  http://second.example/debian
suites: bookworm
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
Enabled: no
URIs: http://off.example/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://sources-only.example/debian
Suites: bookworm
Components: main
EOF
file deb822-details/sources.list.d/b.sources <<'EOF'
Types: deb
URIs: http://other-release.example/debian
Suites: trixie
Components: main
EOF
check deb822-details "Types: deb-src
URIs: http://first.example/debian http://second.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----"

mkdir -p "$work/empty/sources.list.d"
check empty ""

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
