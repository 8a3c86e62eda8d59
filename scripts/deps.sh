# deps.sh - sourced by the set-up scripts: makes sure the Debian packages the build
# needs are present, installing the missing ones when run as root.
# mtools writes and reads the floppy images of mvdisk export/import; dosfstools (fsck.fat)
# checks them in the tests.
morvanta_packages="build-essential cmake ninja-build pkg-config libgtest-dev
  libncurses-dev tmux clang libclang-rt-14-dev ncompress groff-base python3
  mtools dosfstools"

ensure_packages() {
    local missing=() p
    for p in $morvanta_packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Missing Debian packages (run as root to install them): ${missing[*]}" >&2
    fi
}

# The jobs a build or a test run may use: the machine's cores, two at most.
build_jobs() {
    local cores
    cores=$(nproc 2>/dev/null || echo 1)
    echo $((cores < 2 ? cores : 2))
}

# Configures and builds into $1 (default build/) with warnings as errors: every target,
# or only the targets named after the folder.
build_project() {
    local dir=${1:-build}
    shift || true
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANTA_WERROR=ON >/dev/null
    cmake --build "$dir" -j"$(build_jobs)" "${targets[@]}"
}
