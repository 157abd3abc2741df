#!/usr/bin/env bash
# Checks installed trees while BUILD is out of reach: the desktop files validate and agree on
# the application id, the icons are there, the command line answers without a window, and
# the PDF export (an on-demand module) works through vardik-invoke.
# Usage: tests/install/checks.sh BUILD PREFIX...
set -euo pipefail
build=$1
shift
id=org.vardik.vardik
failures=0 passed=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { passed=$((passed + 1)); }
check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}

if [[ -e $build/vardik-pdf.so || -e $build/CMakeCache.txt ]]; then
  echo "tests/install: the build folder $build is still in reach" >&2
  exit 1
fi

for prefix in "$@"; do
  echo "tests/install: $prefix"
  work=$(mktemp -d "${TMPDIR:-/tmp}/vardik-installed-XXXXXX")
  desktop=$prefix/share/applications/$id.desktop
  metainfo=$prefix/share/metainfo/$id.metainfo.xml

  said=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $said ]] && pass || fail "desktop-file-validate: $said"
  check "appstreamcli validate" appstreamcli validate --no-net --no-color "$metainfo"
  check "StartupWMClass and Icon name the id" grep -qx "StartupWMClass=$id" "$desktop"
  check "Icon names the id" grep -qx "Icon=$id" "$desktop"
  check "the metainfo launches the entry" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
  for size in 16 24 32 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    # A PNG's width and height are the 4-byte numbers at offsets 16 and 20.
    check "icon $size" test "$(od -An -tx1 -j16 -N8 "$icon" 2>/dev/null | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")"
  done
  check "scalable icon" test -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg"

  # Without a display a window start ends with 101: these answer before any window.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vardik" --version) && [[ $out =~ ^vardik\ [0-9]+\.[0-9]+\.[0-9]+$ ]] &&
    pass || fail "--version said '$out'"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vardik" --help) && [[ $out == Usage:\ vardik* ]] &&
    pass || fail "--help said '$out'"
  code=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vardik" --frobnicate 2>"$work/err") || code=$?
  [[ $code == 2 && -z $out ]] && grep -q "'--frobnicate'" "$work/err" && pass ||
    fail "an unknown option ended with $code: $out $(cat "$work/err")"

  mkdir -p "$work/ws"
  printf '{"cmd":"export_pdf_file","args":{"workspacePath":"%s","content":"<h1>Deploy</h1><p>kubectl rollout status</p>","exportPath":"%s"}}\n' \
    "$work/ws" "$work/note.pdf" | HOME=$work "$prefix/bin/vardik-invoke" >"$work/answer"
  if grep -q '^{"ok":true' "$work/answer" && pdftotext "$work/note.pdf" - | grep -q "kubectl rollout status"; then
    pass
  else
    fail "the PDF export answered $(cat "$work/answer")"
  fi
  rm -rf "$work"
done

echo "$passed passed, $failures failed"
((failures == 0))
