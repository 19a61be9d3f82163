# Shared by the project's commands: where things are, and installing Debian packages on demand.
VARDLE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
VARDLE_JOBS="${VARDLE_JOBS:-$(nproc)}"

# Installs the given Debian packages when any of them is missing (as root, or through sudo).
vardle_need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What every build of the project needs.
VARDLE_BUILD_PACKAGES=(build-essential cmake ninja-build ccache pkg-config juce-modules-source
    libgtest-dev libgmock-dev googletest libbenchmark-dev)
# What the tests need beyond the build: a display server, Debian's LV2 tools, sox, locale sources.
VARDLE_TEST_PACKAGES=(xvfb xauth lilv-utils lv2-dev sordi sox locales
    xdotool imagemagick x11-utils xsettingsd jalv jackd2)

vardle_configure() { # build-dir [cmake args...]
    local dir="$1"; shift
    cmake -S "$VARDLE_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
