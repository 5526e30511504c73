#!/usr/bin/env bash
# Installs every package Tessaro needs to build, test and run (Debian 12), then the pinned npm
# packages the build embeds. Idempotent and quick when everything is present; scripts/run.sh and
# scripts/test.sh run it first. Installing packages needs root or sudo: without either, it names
# the one command to run as root and exits non-zero.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  rapidjson-dev libzstd-dev libsnappy-dev zlib1g-dev liblz4-dev libbrotli-dev
  python3-dev pybind11-dev python3-numpy
  # The history export's test reads the CSV back with pandas.
  python3-pandas
  tzdata xvfb xauth fonts-dejavu-core fonts-symbola openssl
  # The window tests of label wm run under a window manager, as on a trader's desktop; xprop names
  # it, xmessage maps a window for the wrapper's own test, and the tests ask it for the keyboard as
  # a click does through libxcb.
  openbox x11-utils libxcb1-dev
  gstreamer1.0-plugins-good gstreamer1.0-libav x11-apps
  chromium
  # Colour emoji of every label and list (fontconfig's library puts the colour font first among the
  # fallbacks), Arial metrics of the chart's entry line.
  fonts-noto-color-emoji fonts-liberation2 libfontconfig-dev
  # The full-width plus sign of the strategy list's add entry: no other font here draws it.
  fonts-wqy-microhei
)

# One query for the whole list: what is not fully installed is missing.
declare -A installed=()
while read -r pkg status; do
  if [ "$status" = "install ok installed" ]; then installed[$pkg]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
  if [ -z "${installed[$pkg]:-}" ]; then missing+=("$pkg"); fi
done

# Node.js with npm runs the peer-engine checks; a machine that already has node and npm (from any
# source) keeps them, since Debian's npm conflicts with other Node.js packagings.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup.sh: missing packages: ${missing[*]}"
  ask_for_root() {
    echo "setup.sh: $1. Run this once as root, then run your command again:" >&2
    echo "  su -c \"apt-get update && apt-get install -y --no-install-recommends ${missing[*]}\"" >&2
    exit 1
  }
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    if ! sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq \
       || ! sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
      ask_for_root "installing through sudo failed"
    fi
  else
    ask_for_root "installing packages needs root, and sudo is not installed"
  fi
else
  echo "setup.sh: all packages present"
fi

# The npm packages the build embeds, each pinned by its own package-lock.json, installed into the
# folder's git-ignored node_modules; their install scripts are not needed.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
install_pinned_npm() {
  local folder="$here/$1" what="$2"
  if [ ! -f "$folder/node_modules/.package-lock.json" ] \
     || ! cmp -s "$folder/package-lock.json" "$folder/node_modules/.tessaro-lock"; then
    echo "setup.sh: installing $what ($1)"
    (cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline >/dev/null)
    cp "$folder/package-lock.json" "$folder/node_modules/.tessaro-lock"
  fi
}
# The icon fonts, and the chart library the HTML reports embed (the build checks its digest).
install_pinned_npm third_party/npm "the icon fonts"
install_pinned_npm third_party/chartjs "the report chart library"
