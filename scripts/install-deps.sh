#!/bin/sh
# Installs, only when missing, the Debian packages that building, testing and
# running Zelk need. Needs root (or sudo) the first time on a fresh machine.
set -e

PACKAGES="build-essential cmake pkg-config
libwxgtk3.2-dev libglu1-mesa-dev libgl-dev
libdevil-dev libassimp-dev libgmp-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth libx11-dev libxtst-dev libgl1-mesa-dri openbox
assimp-testmodels locales xclip"
# Extra packages a make target needs (make fuzz: clang and its runtimes).
PACKAGES="$PACKAGES $*"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

# The exchange tests read and write numbers under a German locale (decimal
# comma): build that locale when the system has none.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "Could not build the de_DE.UTF-8 locale"
fi
