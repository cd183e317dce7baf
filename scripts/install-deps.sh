#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
set -euo pipefail

# clang, its sanitizer runtime and lld by the distribution's default names, so the three are of one
# release of LLVM.
packages=(
    build-essential cmake ninja-build ccache git pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev
    libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
    libqcustomplot-dev libsdl2-dev libeigen3-dev libssl-dev
    libbenchmark-dev xvfb xauth iproute2 clang libclang-rt-dev lld
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
