#!/usr/bin/env bash
# Checks wexur as it installs: the tree `cmake --install` lays under /usr in
# a temporary DESTDIR and the Debian package cpack builds from the same rules.
#
#   check_installed_tree.sh BUILD_DIR PROJECT_VERSION [CMAKE [CPACK]]
#
# - the package holds exactly the installed tree, and that tree holds the
#   programs, the menu entry, the icons, the metainfo and the manual pages;
# - desktop-file-validate and appstreamcli (offline) accept entry and
#   metainfo, and they agree with each other, the icons and the programs;
# - both manual pages render with man without a warning and document every
#   command, option and exit code that wexur-cli's help lists;
# - the installed programs report the project version and the same
#   timetable, and wexur-cli answers a query;
# - the package's dependencies were computed from the binaries.
set -uo pipefail

build=${1:?build folder}
version=${2:?project version}
cmake=${3:-cmake}
cpack=${4:-cpack}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/setup.sh installs it)" >&2; exit 1; }
}
for tool in "$cmake" "$cpack" desktop-file-validate appstreamcli man dpkg-deb gzip od; do need "$tool"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
usr=$root/usr
# man needs a UTF-8 locale for the Chinese names in the pages; C.UTF-8 is
# always there.
export LC_ALL=C.UTF-8

# ---------------------------------------------------------------- the tree
if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install failed"
  exit 1
fi

app_id=org.wexur.wexur
icon_sizes=(16 22 24 32 48 64 128 256)
expected=(
  usr/bin/wexur
  usr/bin/wexur-cli
  usr/bin/ttpack
  usr/share/applications/$app_id.desktop
  usr/share/metainfo/$app_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$app_id.svg
  usr/share/man/man1/wexur.1.gz
  usr/share/man/man1/wexur-cli.1.gz
)
for size in "${icon_sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
# The browser-engine module, in the program's own library folder.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ "$(cached WEXUR_WEBENGINE)" = ON ]; then
  expected+=("usr/$(cached CMAKE_INSTALL_LIBDIR)/wexur/wexur-browser-engine.so")
fi

(cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/tree.txt"
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/tree.txt" >"$work/tree.diff"; then
  cat "$work/tree.diff" >&2
  fail "the installed tree is not the expected file list (- missing, + unexpected)"
fi
for program in wexur wexur-cli ttpack; do
  [ -x "$usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done

# ---------------------------------------------------------------- the package
if (cd "$work" && "$cpack" -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1); then
  deb=$(ls "$work"/deb/wexur_"$version"_*.deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ]; then
    fail "cpack made no wexur_${version}_ARCH.deb"
  else
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/deb.txt"
    diff -u "$work/expected.txt" "$work/deb.txt" >&2 || fail "the package does not hold the expected files"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $6 ~ /usr\/bin\// && $1 != "-rwxr-xr-x" { print $6 }' | grep . >&2 &&
      fail "programs in the package without mode 755"
    depends=$(dpkg-deb -f "$deb" Depends)
    # Computed from the binaries: dpkg-shlibdeps adds the C library with a
    # version, which nobody lists by hand.
    [[ $depends == *"libc6 (>= "* ]] || fail "Depends was not computed from the binaries: $depends"
    for runtime in libqt6widgets6 libqt6webenginewidgets6 libcurl libssl fonts-arphic-uming qt6-translations-l10n; do
      [[ $depends == *"$runtime"* ]] || fail "Depends lacks $runtime: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = wexur ] || fail "the package is not named wexur"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  fi
else
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB failed"
fi

# ---------------------------------------------------------------- menu entry and metainfo
desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects $app_id.desktop"
appstreamcli validate --strict --no-net "$metainfo" >"$work/as.log" 2>&1 || {
  cat "$work/as.log" >&2
  fail "appstreamcli validate rejects the metainfo"
}
appstreamcli validate-tree --no-net "$root" >"$work/astree.log" 2>&1 || {
  cat "$work/astree.log" >&2
  fail "appstreamcli validate-tree rejects the installed tree"
}

entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
exec_program=$(entry Exec | awk '{ print $1 }')
[ -x "$usr/bin/$exec_program" ] || fail "the entry starts '$exec_program', which is not an installed program"
icon=$(entry Icon)
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named $icon"
for size in "${icon_sizes[@]}"; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon named $icon"
    continue
  fi
  # PNG: signature, then IHDR with width and height as 32-bit big-endian.
  read -r -a header <<<"$(od -An -tu1 -N24 "$png" | tr '\n' ' ')"
  [ "${header[1]} ${header[2]} ${header[3]}" = "80 78 71" ] || fail "$size: not a PNG file"
  width=$(( (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19] ))
  height=$(( (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23] ))
  [ "$width x $height" = "$size x $size" ] || fail "the ${size}x${size} icon is $width x $height"
done
grep -q '<svg[^>]*viewBox=' "$usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "the SVG icon has no viewBox"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $(basename "$desktop")"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
  fail "the metainfo has no release $version with a date"
for key in Name Comment Name[zh_CN] Comment[zh_CN]; do
  cut -d= -f1 "$desktop" | grep -qxF "$key" || fail "the entry has no $key"
done
for tag in name summary; do
  grep -q "<$tag>" "$metainfo" || fail "the metainfo has no English $tag"
  grep -q "<$tag xml:lang=\"zh_CN\">" "$metainfo" || fail "the metainfo has no Chinese $tag"
done
grep -q '<p xml:lang="zh_CN">' "$metainfo" || fail "the metainfo has no Chinese description"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no screenshot"

# ---------------------------------------------------------------- the programs
versions_of() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$1" --version 2>&1; }
gui_version=$(versions_of wexur)
cli_version=$(versions_of wexur-cli)
[ "$(sed -n 1p <<<"$gui_version")" = "wexur $version" ] || fail "wexur --version says: $gui_version"
[ "$(sed -n 1p <<<"$cli_version")" = "wexur-cli $version" ] || fail "wexur-cli --version says: $cli_version"
timetable=$("$usr/bin/wexur-cli" info | sed -n 's/^版本：//p')
[ -n "$timetable" ] || fail "wexur-cli info names no timetable version"
for said in "$gui_version" "$cli_version"; do
  [ "$(sed -n 2p <<<"$said")" = "timetable $timetable" ] || fail "--version does not name the timetable $timetable: $said"
done
rows=$(PATH=$usr/bin:$PATH wexur-cli zz 北京 上海 --format tsv | wc -l)
[ "$rows" -gt 0 ] || fail "the installed wexur-cli finds no train from 北京 to 上海"

# ---------------------------------------------------------------- manual pages
for page in wexur wexur-cli; do
  file=$usr/share/man/man1/$page.1.gz
  if ! MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.err"; then
    fail "man cannot render $page.1"
  fi
  if [ -s "$work/$page.err" ]; then
    head -n 20 "$work/$page.err" >&2
    fail "man warns about $page.1"
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$work/$page.txt" || fail "$page.1 has no section $section"
  done
  th=$(gzip -dc "$file" | sed -n 's/^\.TH .*"\(wexur [^"]*\)".*/\1/p')
  [ "$th" = "wexur $version" ] || fail "$page.1 is headed '$th', not 'wexur $version'"
done

# The tags of a page's option and command lists, hyphens unescaped.
tags() { gzip -dc "$1" | grep -E '^\.(B|BI|BR) ' | sed 's/\\-/-/g'; }
tags "$usr/share/man/man1/wexur-cli.1.gz" >"$work/cli.tags"
tags "$usr/share/man/man1/wexur.1.gz" >"$work/gui.tags"
main_help=$("$usr/bin/wexur-cli" --help)
plan_help=$("$usr/bin/wexur-cli" plan --help)
commands=$(grep -oE '^  [a-z]+' <<<"$main_help" | sort -u)
[ -n "$commands" ] || fail "no command found in wexur-cli --help"
for command in $commands; do
  grep -qE "^\.(B|BI) $command( |$)" "$work/cli.tags" || fail "wexur-cli.1 does not document the command $command"
done
options=$(printf '%s\n%s\n' "$main_help" "$plan_help" | grep -oE -- '(^| )-(-[a-z][a-z-]*|h)\b' | tr -d ' ' | sort -u)
for option in $options; do
  grep -qE -- "(^| |\")$option( |,|\"|$)" "$work/cli.tags" || fail "wexur-cli.1 does not document the option $option"
done
codes=$(printf '%s\n%s\n' "$main_help" "$plan_help" | sed -n '/^Exit codes:/,/^$/p' | tr '\n' ' ' | grep -oE '(Exit codes:|,) [0-9] ' | grep -oE '[0-9]' | sort -u)
[ -n "$codes" ] || fail "no exit code found in wexur-cli --help"
exit_section=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$work/wexur-cli.txt")
for code in $codes; do
  grep -qE "^ +$code +[A-Z]" <<<"$exit_section" || fail "wexur-cli.1 does not explain the exit code $code"
done
for option in --timetable --version; do
  grep -qE -- "^\.(B|BI) $option( |$)" "$work/gui.tags" || fail "wexur.1 does not document $option"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed tree, package, menu entry, metainfo, icons and manual pages: all checks passed"
