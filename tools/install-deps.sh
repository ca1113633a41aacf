#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Runs apt-get directly as root, through sudo otherwise. `install-deps.sh fuzz` adds the
# compiler, runtime and symboliser of the libFuzzer targets.
set -euo pipefail

packages=(g++ cmake make ninja-build googletest libgtest-dev libgmock-dev libbenchmark-dev
          nlohmann-json3-dev libcli11-dev libpugixml-dev libfmt-dev libcpp-httplib-dev pkg-config python3)
# The studio's browser tests: a headless browser, and node with its package manager. A node
# that comes with its own npm (packaged apart from Debian's) serves as it is.
packages+=(chromium)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
if [ "${1:-}" = "fuzz" ]; then packages+=(clang-19 libclang-rt-19-dev llvm-19); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
