#!/bin/sh
# Writes the signed statement of a package the vendor publishes for the
# online update: its kind, version, size and SHA-256, signed with the
# vendor's Ed25519 key. Needs the openssl command (1.1.1 or later).
#
#   tools/make-statement.sh KEY.pem KIND VERSION PACKAGE > PACKAGE.statement
#       KIND is program or timetable; VERSION is 1 to 10 numbers joined by "."
#       (a timetable's version is its own version text, such as 2024.01.10).
#   tools/make-statement.sh --public-key KEY.pem
#       prints the key's public half as the 64 hex digits that the build
#       setting WEXUR_UPDATE_PUBLIC_KEY takes.
#
# A key pair: openssl genpkey -algorithm ed25519 -out KEY.pem (keep it
# private). Publish PACKAGE.statement beside the package, under the
# package's address with ".statement" added to its path.
set -eu

fail() {
  echo "make-statement: $*" >&2
  exit 2
}

hex() { od -An -v -tx1 | tr -d ' \n'; }

if [ "${1:-}" = "--public-key" ]; then
  [ $# -eq 2 ] || fail "usage: make-statement.sh --public-key KEY.pem"
  # The DER form of an Ed25519 public key ends with its 32 raw bytes.
  openssl pkey -in "$2" -pubout -outform DER | tail -c 32 | hex
  echo
  exit 0
fi

[ $# -eq 4 ] || fail "usage: make-statement.sh KEY.pem KIND VERSION PACKAGE > PACKAGE.statement"
key=$1 kind=$2 version=$3 package=$4
case $kind in
  program | timetable) ;;
  *) fail "KIND is program or timetable, not '$kind'" ;;
esac
printf '%s' "$version" | grep -Eqx '[0-9]{1,9}(\.[0-9]{1,9}){0,9}' ||
  fail "VERSION is 1 to 10 numbers of 1 to 9 digits joined by '.', not '$version'"
[ -f "$package" ] || fail "no such file: $package"
size=$(wc -c <"$package" | tr -d ' ')
[ "$size" -gt 0 ] || fail "the package is empty: $package"
sha256=$(openssl dgst -sha256 -binary "$package" | hex)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'wexur package statement 1\nkind %s\nversion %s\nsize %s\nsha256 %s\n' \
  "$kind" "$version" "$size" "$sha256" >"$work/body"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$work/body" -out "$work/signature" ||
  fail "openssl could not sign with $key"
cat "$work/body"
printf 'signature %s\n' "$(hex <"$work/signature")"
