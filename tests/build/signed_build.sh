#!/usr/bin/env bash
# The signing path of scripts/build, with a throwaway self-signed certificate. Two steps, which
# CTest runs as two tests:
#
#   signed_build.sh build <source folder> <build folder> [<CMake option>...]
#     makes the certificate and builds signed into <build folder>/signing-test/build, the password
#     in a file; checks both signatures, that the payload carries the signed uninstaller, that the
#     signature is all that signing adds, and that the password shows nowhere; then signs by hand
#     with the password in a file, in the environment, with a wrong one and with none.
#   signed_build.sh install <build folder>
#     runs the signed installer's quiet installation in the Wine prefix of the test run and checks
#     the signature of the uninstaller it installed.
set -u
osslsigncode=${OSSLSIGNCODE:-osslsigncode}
installer="Lumivane X4 Installer.exe"
uninstaller="Lumivane X4 Uninstaller.exe"
uninstaller_member="Lumivane Software/$uninstaller"
failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
finish() {
  echo "$failures failed"
  [ "$failures" -eq 0 ]
  exit
}
verified() { "$osslsigncode" verify -CAfile "$work/certificate.pem" -in "$1" >/dev/null 2>&1; }
signed() { "$osslsigncode" extract-signature -in "$1" -out "$work/probe.$$" >/dev/null 2>&1; }
# The program without its signature; an unsigned program as it is.
unsigned_form() {
  rm -f "$2"
  "$osslsigncode" remove-signature -in "$1" -out "$2" >/dev/null 2>&1 || cp "$1" "$2"
}

step=${1:-}
case "$step" in
  build)
    [ $# -ge 3 ] || { echo "usage: signed_build.sh build <source> <build> [<option>...]"; exit 2; }
    source=$2
    main_build=$3
    shift 3
    ;;
  install)
    [ $# -eq 2 ] || { echo "usage: signed_build.sh install <build>"; exit 2; }
    main_build=$2
    ;;
  *)
    echo "usage: signed_build.sh build|install ..."
    exit 2
    ;;
esac
work="$main_build/signing-test"
unset LUMIVANE_SIGN_PASSWORD LUMIVANE_SIGN_PASSWORD_FILE
signed_build="$work/build"

if [ "$step" = "install" ]; then
  [ -n "${WINEPREFIX:-}" ] || { echo "no Wine prefix: run under scripts/test"; exit 1; }
  [ -f "$signed_build/$installer" ] || { echo "no signed build (test signed_build)"; exit 1; }
  wine "$signed_build/$installer" /quiet </dev/null >"$work/install.log" 2>&1
  code=$?
  [ "$code" -eq 0 ] || fail "the signed installer's quiet installation exited with $code"
  installed="$WINEPREFIX/drive_c/Program Files/Lumivane Software/$uninstaller"
  if [ ! -f "$installed" ]; then
    fail "the quiet installation left no uninstaller"
  else
    verified "$installed" || fail "the installed uninstaller's signature does not verify"
  fi
  finish
fi

# A fresh certificate, its key and password in a folder of the test's own.
rm -rf "$work"
mkdir -p "$work"
chmod 700 "$work"
mkdir -m 700 "$work/tmp"
export TMPDIR="$work/tmp"
password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
(umask 077 && printf '%s\n' "$password" >"$work/password")
if ! openssl req -x509 -newkey rsa:2048 -noenc -days 2 \
  -subj "/CN=Lumivane X4 throwaway test signer" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/certificate.pem" \
  >"$work/openssl.log" 2>&1 ||
  ! openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/certificate.pem" \
    -passout "file:$work/password" -out "$work/certificate.p12" >>"$work/openssl.log" 2>&1; then
  cat "$work/openssl.log"
  echo "FAILED: no certificate"
  exit 1
fi

# The build, with the password file named relative to the current folder, as a user would.
start=$(date +%s)
if ! LUMIVANE_SIGN_CERTIFICATE="$work/certificate.p12" \
  LUMIVANE_SIGN_PASSWORD_FILE="$(realpath --relative-to=. "$work/password")" \
  LUMIVANE_SIGN_TIMESTAMP_URL= LUMIVANE_BUILD_DIR="$signed_build" \
  "$source/scripts/build" -DBUILD_TESTING=OFF "$@" >"$work/build.log" 2>&1; then
  grep -vF "$password" "$work/build.log"
  fail "the signed build failed"
  finish
fi
echo "signed build: $(($(date +%s) - start)) s"
grep -qF "$password" "$work/build.log" && fail "the build printed the password"
grep -q "Signing Lumivane X4 Uninstaller" "$work/build.log" || fail "the uninstaller was not signed"
grep -q "Signing Lumivane X4 Installer" "$work/build.log" || fail "the installer was not signed"

for program in "$installer" "$uninstaller"; do
  verified "$signed_build/$program" || fail "$program: the signature does not verify"
  signed "$main_build/$program" && [ -z "${LUMIVANE_SIGN_CERTIFICATE:-}" ] &&
    fail "$program: the build without a certificate signed it"
done
unzip -p "$signed_build/payload/ZIP_FILE_PROGRAMFILES.zip" "$uninstaller_member" >"$work/packed.exe"
cmp -s "$work/packed.exe" "$signed_build/$uninstaller" ||
  fail "the payload does not carry the signed uninstaller"
# The same sources unsigned: the main build.
unsigned_form "$signed_build/$uninstaller" "$work/signed-stripped.exe"
unsigned_form "$main_build/$uninstaller" "$work/main-stripped.exe"
cmp -s "$work/signed-stripped.exe" "$work/main-stripped.exe" ||
  fail "signing changed more of the uninstaller than its signature"

# By hand, the password in a file and in the environment, through a stand-in osslsigncode that
# looks at how it is given. Assignments in front of a command, and export, reach a program's
# environment, never its command line.
cat >"$work/osslsigncode-probe" <<'PROBE'
#!/usr/bin/env bash
refuse() { echo "PROBE: $1"; exit 9; }
for argument in "$@"; do
  [ "$argument" != "$PROBE_PASSWORD" ] || refuse "the password is on the command line"
  if [ "${previous:-}" = "-readpass" ] && [ "$argument" != "$PROBE_PASSWORD_FILE" ]; then
    [ "$(stat -c %a "$argument")" = 600 ] || refuse "the password file is not private"
    [ "$(stat -c %a "$(dirname "$argument")")" = 700 ] ||
      refuse "the password file's folder is not private"
  fi
  previous=$argument
done
[ -z "${LUMIVANE_SIGN_PASSWORD+set}" ] || refuse "the password is in the environment"
exec "$PROBE_OSSLSIGNCODE" "$@"
PROBE
chmod +x "$work/osslsigncode-probe"
sign_copy() {  # sign_copy <copy> <expected exit status> <what> [<variable>=<value>...]
  local copy=$1 expected=$2 what=$3
  shift 3
  cp "$work/main-stripped.exe" "$copy"
  (
    [ $# -eq 0 ] || export "$@"
    export PROBE_PASSWORD="$password" PROBE_PASSWORD_FILE="$work/password"
    export PROBE_OSSLSIGNCODE="$(command -v "$osslsigncode")"
    exec "$source/scripts/sign-executable" --certificate "$work/certificate.p12" \
      --description "Lumivane X4 Uninstaller" --osslsigncode "$work/osslsigncode-probe" "$copy"
  ) >"$copy.log" 2>&1
  local status=$?
  grep -qF "$password" "$copy.log" && fail "$what: the password was printed"
  grep -q "PROBE" "$copy.log" && fail "$what: $(grep PROBE "$copy.log")"
  [ "$status" -eq "$expected" ] || fail "$what: exit status $status, not $expected"
}
sign_copy "$work/by-file.exe" 0 "password file" LUMIVANE_SIGN_PASSWORD_FILE="$work/password"
verified "$work/by-file.exe" || fail "password file: the signature does not verify"
sign_copy "$work/by-variable.exe" 0 "password variable" LUMIVANE_SIGN_PASSWORD="$password"
verified "$work/by-variable.exe" || fail "password variable: the signature does not verify"
sign_copy "$work/wrong.exe" 1 "wrong password" LUMIVANE_SIGN_PASSWORD="not-$password"
[ -e "$work/wrong.exe" ] && fail "wrong password: the unsigned program was left behind"
sign_copy "$work/none.exe" 1 "no password"
[ -e "$work/none.exe" ] && fail "no password: the unsigned program was left behind"

leftovers=$(find "$TMPDIR" -name 'lumivane-sign.*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers private signing folders were left behind"
finish
