#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need; skips what is already there.
set -euo pipefail
pkgs=(build-essential clang cmake ninja-build pkg-config git
      libsdl2-dev libx11-dev libpng-dev libjpeg62-turbo-dev
      libcairo2-dev libpixman-1-dev libfreetype-dev libpugixml-dev libpcre2-dev libmpg123-dev libsoxr-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core fonts-dejavu-extra fonts-terminus-otb fonts-noto-color-emoji lame sox xvfb xauth xfonts-base xdotool
      x11-utils imagemagick libjpeg-turbo-progs)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
