#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quillvoice need.
# Only missing packages are installed; when everything is present this takes under a second.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git lld
  # libraries
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev
  qcoro-qt6-dev libpoppler-qt6-dev libzip-dev libarchive-dev libyaml-cpp-dev libsecret-1-dev libatspi2.0-dev libxtst-dev libxfixes-dev libx11-dev
  libssl-dev libsqlite3-dev libsndfile1-dev libsamplerate0-dev libfftw3-dev libopenblas-dev libgl-dev libpulse-dev
  # the image formats a meeting logo may come in beyond PNG and JPEG (TIFF, and more)
  qt6-image-formats-plugins
  # a second recogniser with real words for the tests only, and its recordings
  libpocketsphinx-dev pocketsphinx-en-us pocketsphinx-testdata
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # the fuzz targets: clang with libFuzzer and the sanitizer run-times
  clang libclang-rt-14-dev
  # the private desktop session of the tests, and test fixtures
  xvfb xauth openbox x11-utils dbus dbus-x11 at-spi2-core pulseaudio pulseaudio-utils gnome-keyring
  libsecret-tools espeak-ng sox unzip ffmpeg qpdf fonts-dejavu-core
  # real programs the delivery tests paste into (terminals, an editor), a clipboard reader, and a
  # compositing manager for the recording indicator's look with and without one
  xterm lxterminal l3afpad xclip xcompmgr
  # driving the real program by hand under the test session (keys, clicks, window sizes)
  xdotool
  # run-time plugins of Qt, and the GStreamer elements Qt Multimedia plays recordings with
  qt6-qpa-plugins libqt6sql6-sqlite gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
