# Sourced by start.sh, test.sh and bench/run.sh: installs the Debian packages
# that are missing and builds a tree. Each step is one line on stderr, its
# whole output goes to a log in build-logs/, and a failed step prints its
# name, the last lines of its log and the log's path, and fails the script.
#
#   ensure_packages [--for WHY] PKG... [--later PKG...]
#       installs what is missing; the packages after --later are set up in
#       the background, and packages_wait waits for them
#   build_tree DIR BUILD-TYPE [CMAKE-ARG...] [--target TARGET...]
#   run_stage NAME LOG COMMAND...    a step with its output in LOG
#   show_stage NAME COMMAND...       a step whose output is shown as it is

HT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
HT_LOGS=${HT_LOGS:-$HT_ROOT/build-logs}

# What compiling the tool and the simulator needs; Qt's lupdate and lrelease,
# which make the window's English, and Qt's own Chinese from its
# translations; and the companion's publish library: libmosquitto, the MQTT
# client, and cpp-httplib for /metrics (pkg-config finds it).
COMPILE_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    libmosquitto-dev libcpp-httplib-dev pkg-config)
# What the window needs to show its texts: Liberation, which stands in for
# Arial, and the form's CJK face (57 MB of the download).
FONT_PACKAGES=(fonts-liberation2 fonts-noto-cjk)
# What building and running the tool needs.
BUILD_PACKAGES=("${COMPILE_PACKAGES[@]}" "${FONT_PACKAGES[@]}")
# What the tests add: peers and the locale tool. pymodbus only recommends
# its serial transport, and without it the pymodbus peer tests skip.
TEST_PACKAGES=(mbpoll python3-pymodbus python3-serial-asyncio socat locales)
# The calibration certificate read back as a PDF reader reads it, and the
# CJK face whose glyphs its text layer maps back to the right characters.
TEST_PACKAGES+=(poppler-utils fonts-wqy-microhei)
# ht7250 publish against a real broker and a real Prometheus: mosquitto and
# its clients, Prometheus and promtool, curl to scrape, openssl for the TLS
# test's certificates.
TEST_PACKAGES+=(mosquitto mosquitto-clients prometheus curl openssl)
# The install and package checks: desktop-entry validator, lintian, dpkg-shlibdeps.
TEST_PACKAGES+=(desktop-file-utils lintian dpkg-dev)
# The window started as a user starts it, in either language, on a virtual display.
TEST_PACKAGES+=(xvfb xdotool)
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
TEST_PACKAGES+=(clang libclang-rt-14-dev)
# The Windows build and its tests (packaging/windows/test.sh): mingw-w64 and
# Wine; NSIS for the installer; osslsigncode, which signs it, and openssl,
# which makes the signing test's throwaway certificate; a virtual display,
# clicks and screenshots for the installed tool; python3 reads the form's
# geometry, and python3-pefile the version resources and manifests; what
# building Qt for Windows takes, asked for there, where sudo may still ask
# for a password.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 nsis osslsigncode openssl python3 python3-pefile
    xvfb xdotool imagemagick qt6-base-dev-tools dpkg-dev xz-utils)
# The benchmark (bench/run.sh): its X server, clicks and map timer, cutecom
# as a peer, callgrind, strace and perf for the system calls and
# instructions an exchange, matplotlib for the plot of the long run.
BENCH_PACKAGES=(python3 libx11-dev pkg-config cutecom xvfb xdotool x11-utils valgrind strace linux-perf
    python3-matplotlib mosquitto)
# Its peers: without them the bench runs, and their rows say "not measured".
BENCH_PEER_PACKAGES=(libmodbus-dev mbpoll)

# --- Steps -------------------------------------------------------------------

_stage_open=
stage_begin() { # NAME
    _stage_t0=${EPOCHREALTIME//[!0-9]/}
    [ -n "${HT_QUIET:-}" ] && return
    printf '%s... ' "$1" >&2
    _stage_open=1
}
stage_end() { # [NOTE]
    local us=$((${EPOCHREALTIME//[!0-9]/} - _stage_t0))
    [ -n "${HT_QUIET:-}" ] && return
    printf '%d.%d s%s\n' $((us / 1000000)) $((us / 100000 % 10)) "${1:-}" >&2
    _stage_open=
}
# The step, the last lines of its log and the log's path; returns STATUS.
stage_failed() { # NAME LOG STATUS
    local name=$1 log=$2 status=$3
    [ -n "${HT_QUIET:-}" ] && return "$status"
    [ -n "$_stage_open" ] && echo >&2
    _stage_open=
    {
        echo "$name failed (exit $status). The last lines of its log:"
        tail -n "${HT_LOG_LINES:-25}" "$log" | sed 's/^/    /'
        echo "The whole log: $log"
    } >&2
    return "$status"
}
run_stage() { # NAME LOG COMMAND...
    local name=$1 log=$2 status=0
    shift 2
    mkdir -p "$(dirname "$log")"
    echo "--- $(date '+%F %T') $name: $*" >>"$log"
    stage_begin "$name"
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    [ "$status" -eq 0 ] || { stage_failed "$name" "$log" "$status"; return; }
    stage_end
}
show_stage() { # NAME COMMAND...
    local name=$1 status=0
    shift
    echo "== $name" >&2
    "$@" || status=$?
    [ "$status" -eq 0 ] || echo "$name failed (exit $status)" >&2
    return "$status"
}

# --- Packages ----------------------------------------------------------------

# The names among PKG... that are not installed, in one dpkg query.
missing_packages() { # PKG...
    [ $# -gt 0 ] || return 0
    local installed
    installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "$@" 2>/dev/null |
        sed -n 's/^installed //p') || true
    local p
    for p; do grep -qxF -- "$p" <<<"$installed" || echo "$p"; done
}

apt_get() { "${_sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# Downloads what installing PKG... takes into DIR, several packages at a
# time: the archive's mirror answers each file after a pause, so apt's one
# file after another was most of the download. apt-get download checks each
# file against the signed package lists; whatever fails here, the install
# fetches itself.
fetch_packages() { # DIR PKG...
    local dir=$1
    shift
    # Through sudo, so that apt keeps the cache it builds from the new lists.
    { "${_sudo[@]}" apt-get -s install --no-install-recommends "$@" || true; } |
        sed -n 's/^Inst \([^ ]*\) \(\[[^]]*\] \)\{0,1\}(\([^ ]*\) .*/\1=\3/p' >"$dir/wanted"
    (cd "$dir" && xargs -a wanted -r -P 8 -n 16 apt-get -q download) || true
}

ensure_packages() { # [--for WHY] PKG... [--later PKG...]
    local why="what this script needs" now=() later=()
    [ "${1:-}" = --for ] && { why="what $2 needs"; shift 2; }
    while [ $# -gt 0 ] && [ "$1" != --later ]; do now+=("$1"); shift; done
    [ $# -gt 0 ] && { shift; later=("$@"); }
    local miss_now miss_later
    mapfile -t miss_now < <(missing_packages "${now[@]}")
    mapfile -t miss_later < <(missing_packages "${later[@]}")
    [ ${#miss_now[@]} -eq 0 ] && [ ${#miss_later[@]} -eq 0 ] && return 0

    _sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "Need root or sudo to install: ${miss_now[*]} ${miss_later[*]}" >&2
            return 1
        }
        _sudo=(sudo)
        sudo -n true </dev/null >/dev/null 2>&1 || sudo -v
    fi
    local log=$HT_LOGS/install.log
    mkdir -p "$HT_LOGS"
    local all=("${miss_now[@]}" "${miss_later[@]}")
    echo "Installing $why (once): ${all[*]} (apt's whole output: $log)" >&2
    run_stage "Package lists" "$log" apt_get update || return

    # The download goes to a folder of its own, so the debs do not stay in
    # apt's cache afterwards.
    local dir
    dir=$(mktemp -d)
    mkdir "$dir/partial"
    # As root apt downloads as _apt, which must be able to write there.
    [ ${#_sudo[@]} -gt 0 ] || chown _apt "$dir" 2>/dev/null || true
    stage_begin "Download"
    fetch_packages "$dir" "${all[@]}" >>"$log" 2>&1 </dev/null
    stage_end ", $(ls "$dir" | grep -c '\.deb$') packages, $(($(du -sb "$dir" | cut -f1) / 1000000)) MB"

    local install=(apt_get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0
        -o Dir::Cache::Archives="$dir/")
    if [ ${#miss_now[@]} -gt 0 ]; then
        run_stage "Unpack and set up" "$log" "${install[@]}" "${miss_now[@]}" ||
            { local s=$?; rm -rf "$dir"; return $s; }
    fi
    if [ ${#miss_later[@]} -gt 0 ]; then
        _later_name="Set up ${miss_later[*]} (in the background)"
        _later_log=$log
        # Ctrl-C or a closed terminal must not stop dpkg halfway.
        (trap '' INT HUP
         s=0; HT_QUIET=1 run_stage "$_later_name" "$log" "${install[@]}" "${miss_later[@]}" || s=$?
         rm -rf "$dir"; exit $s) &
        _later_pid=$!
    else
        rm -rf "$dir"
    fi
}

# Waits for what ensure_packages left setting up in the background, as a step.
packages_wait() {
    [ -n "${_later_pid:-}" ] || return 0
    local status=0
    stage_begin "$_later_name"
    wait "$_later_pid" || status=$?
    _later_pid=
    [ "$status" -eq 0 ] || { stage_failed "$_later_name" "$_later_log" "$status"; return; }
    stage_end
}

# --- Builds ------------------------------------------------------------------

# Configure (once) and build one tree, or only the targets named. Nothing is
# printed when all is built already, so a second start stays quiet.
build_tree() { # DIR BUILD-TYPE [CMAKE-ARG...] [--target TARGET...]
    local dir=$1 type=$2 args=() targets=()
    shift 2
    while [ $# -gt 0 ] && [ "$1" != --target ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && { shift; targets=("$@"); }
    local name=${dir#"$HT_ROOT"/}
    local log=$HT_LOGS/${name//\//_}.log
    if [ ! -f "$dir/build.ninja" ]; then
        run_stage "Configure $name/" "$log" \
            cmake -S "$HT_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${args[@]}"
    fi
    case $(ninja -C "$dir" -n "${targets[@]}" 2>&1) in *"ninja: no work to do.") return 0 ;; esac
    run_stage "Compile ${targets[*]:-$name/}" "$log" \
        cmake --build "$dir" -j "$(nproc)" ${targets[@]+--target "${targets[@]}"}
}
