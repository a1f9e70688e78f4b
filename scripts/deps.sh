# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026-2027 Tintavo contributors

# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by ./run and ./test.

TINTAVO_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  libpng-dev libjpeg62-turbo-dev libjpeg-turbo-progs zlib1g-dev
  libsuitesparse-dev libopenblas-dev
  libgtest-dev libbenchmark-dev
  clang-14 libfuzzer-14-dev clang-format-14
  fonts-dejavu-core xvfb xauth xdotool imagemagick time xclip openbox
  poppler-utils qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  dpkg-dev desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl librsvg2-bin
  lintian appstream devscripts python3
)

tintavo_install_deps() {
  local missing=()
  local p
  for p in "${TINTAVO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}
