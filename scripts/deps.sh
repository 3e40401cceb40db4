# Sourced by start.sh and test.sh: installs the Debian packages that are missing.
# Usage: ensure_packages pkg...

ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and running the tool needs.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgl-dev fonts-noto-cjk fonts-liberation2)
# What the tests add: peers and the locale tool.
TEST_PACKAGES=(mbpoll python3-pymodbus socat locales)
# The install and package checks: desktop-entry validator, lintian, dpkg-shlibdeps.
TEST_PACKAGES+=(desktop-file-utils lintian dpkg-dev)
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
TEST_PACKAGES+=(clang libclang-rt-14-dev)

# Configure (once) and build one tree.
build_tree() { # dir build-type [cmake args...]
    local dir=$1 type=$2
    shift 2
    [ -f "$dir/build.ninja" ] || cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
    cmake --build "$dir" -j "$(nproc)"
}
