#!/usr/bin/env bash
# Installs the Debian packages ember needs, touching the network only when one is missing.
set -euo pipefail

packages=(
  # build and test tools
  cmake ninja-build g++ pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # graphics: OpenGL ES 2.0 through Mesa EGL (headless and windowed), SDL2 for the window
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  # a virtual X display for the windowed test
  xvfb xauth
  # images
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
  # files and data
  zlib1g-dev libminizip-dev libtinyxml2-dev libxxhash-dev uthash-dev
  # text
  libfreetype-dev libpango1.0-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  # sound
  libopenal-dev libopenal1 libsndfile1-dev
  # physics and navigation hooks
  libbullet-dev librecast-dev
  # locale-independence tests use a comma-decimal locale
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale for the "C"-locale parsing tests; skipped quietly when it cannot be made.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null 2>&1 || true
  fi
fi
