#!/bin/sh
# validate.sh FILE...: checks each desktop entry with desktop-file-validate and each AppStream file
# with appstreamcli, as a software centre would read them. Exits 77 (skipped) when a tool is missing.
set -u
status=0
for file in "$@"; do
  case "$file" in
    *.desktop)
      if ! command -v desktop-file-validate >/dev/null 2>&1; then
        echo "skipped: desktop-file-validate is not installed (package desktop-file-utils)"
        exit 77
      fi
      # Hints are advice (two main categories, Game and Utility, are meant); warnings and errors fail.
      out=$(desktop-file-validate "$file" 2>&1) || status=1
      [ -n "$out" ] && echo "$out"
      if echo "$out" | grep -Eq ': (warning|error): '; then status=1; fi
      ;;
    *.metainfo.xml)
      if ! command -v appstreamcli >/dev/null 2>&1; then
        echo "skipped: appstreamcli is not installed (package appstream)"
        exit 77
      fi
      # The id is the program's name, as the desktop entry's and the window's: not a reversed
      # domain, since the project has no domain of its own. Every other warning fails.
      appstreamcli validate --no-net --pedantic --override=cid-desktopapp-is-not-rdns=info "$file" || status=1
      ;;
    *)
      echo "validate.sh: no check for $file" >&2
      status=1
      ;;
  esac
done
exit $status
