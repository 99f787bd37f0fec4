# Sourced by dev.sh and the Windows scripts: Debian's packages, installed only when missing.
# Works on a fresh machine: apt's lists may not have been fetched yet and its sources may hold no
# deb-src entry; sudo is used when not root.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_lists_fetched=
apt_update() {
  [ -n "$apt_lists_fetched" ] && return 0
  as_root apt-get update -qq
  apt_lists_fetched=yes
}

# install_missing PACKAGE...: installs those not installed yet.
install_missing() {
  local missing=() p status name
  local -A installed=()
  while read -r status name; do
    [ "$status" = installed ] && installed[$name]=1
  done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "$@" 2>/dev/null || true)
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  apt_update
  # A release that names a package differently still gets the rest.
  local known=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then known+=("$p"); else echo "No package $p here; skipping it." >&2; fi
  done
  [ ${#known[@]} -eq 0 ] && return 0
  echo "Installing: ${known[*]}"
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${known[@]}"
}

# Source packages need a deb-src entry; added once, beside the deb entries, with the same sources.
# The lists are fetched only when no source list is there yet (each Windows script would fetch
# them again otherwise).
ensure_deb_src() {
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    compgen -G '/var/lib/apt/lists/*Sources*' >/dev/null || apt_update
    return 0
  fi
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed 's/^Types: deb$/Types: deb-src/' "$f" | as_root tee "/etc/apt/sources.list.d/ravenlog-src-$(basename "$f")" >/dev/null
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/ravenlog-src.list >/dev/null
  fi
  apt_lists_fetched=
  apt_update
}

# source_version PACKAGE PREFIX: the newest version of a source package that starts with PREFIX,
# or nothing. apt-cache fails, rather than prints nothing, for a package it has no source of.
source_version() {
  { apt-cache showsrc "$1" 2>/dev/null || true; } | sed -n "/^Version: $2/{s/^Version: //p;q}"
}
