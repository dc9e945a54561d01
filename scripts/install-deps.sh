#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# As root it runs apt-get; otherwise it prints the exact command to run and stops.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev libqt6svg6-dev qt6-svg-dev libgl-dev
  qt6-webengine-dev libjs-leaflet
  libavcodec-dev libavutil-dev libswscale-dev libavformat-dev libswresample-dev libavfilter-dev
  libopencv-core-dev libasound2-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg mpv xvfb xauth imagemagick fonts-noto-cjk fonts-dejavu-core
  desktop-file-utils appstream qt6-translations-l10n
  gpsbabel libxml2-utils python3 time
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
