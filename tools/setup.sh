#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the application. Idempotent.
set -euo pipefail

packages=(
  cmake g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-webengine-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-5compat-dev qt6-translations-l10n
  libglew-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  libtinyxml2-dev libjsoncpp-dev libminizip-dev zlib1g-dev libxlsxwriter-dev
  libpolyclipping-dev
  libgtest-dev xvfb xauth x11-utils fonts-noto-cjk
  assimp-utils poppler-utils locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
elif [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run this script as root to install them" >&2
  exit 1
else
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The tests that guard number reading and writing against a decimal comma need a locale that
# has one; a clean machine has only C and POSIX.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: generating the de_DE.UTF-8 locale"
    localedef -i de_DE -c -f UTF-8 -A /usr/share/locale/locale.alias de_DE.UTF-8
  else
    echo "setup: no de_DE.UTF-8 locale; run this script as root to generate it" >&2
  fi
fi
