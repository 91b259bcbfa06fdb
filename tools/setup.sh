#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the application. Idempotent.
set -euo pipefail

packages=(
  cmake g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-5compat-dev qt6-translations-l10n
  libglew-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  qt6-httpserver-dev qt6-websockets-dev
  libtinyxml2-dev libjsoncpp-dev libminizip-dev zlib1g-dev libxlsxwriter-dev
  libpolyclipping-dev
  libgtest-dev xvfb xauth x11-utils fonts-noto-cjk
  assimp-utils poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run this script as root to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
