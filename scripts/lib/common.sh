# Shared by the project's commands: where things are, and installing Debian packages on demand.
VARDLE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
VARDLE_JOBS="${VARDLE_JOBS:-$(nproc)}"

# How long an apt command waits for another package manager to let go of its locks. A fresh cloud
# machine upgrades itself in the background for a while after it boots.
VARDLE_APT_LOCK_WAIT="${VARDLE_APT_LOCK_WAIT:-600}"

# apt-get with the given arguments (as root, or through sudo), waiting for apt's and dpkg's locks
# instead of failing while another install or update holds them. Quiet unless it fails.
vardle_apt_get() {
    local sudo="" log deadline=$((SECONDS + VARDLE_APT_LOCK_WAIT)) said=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    log="$(mktemp)"
    while :; do
        if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout="$VARDLE_APT_LOCK_WAIT" \
            "$@" >"$log" 2>&1; then
            rm -f "$log"
            return 0
        fi
        # dpkg's lock is waited for by apt itself (DPkg::Lock::Timeout); the package lists' lock, which
        # apt-get update takes, is not: try again while the time lasts.
        if grep -qE 'Could not get lock|Unable to lock|is another process using it' "$log" &&
            [ "$SECONDS" -lt "$deadline" ]; then
            [ -n "$said" ] || echo "== apt is busy (another package manager holds its lock): waiting"
            said=1
            sleep 5
            continue
        fi
        cat "$log" >&2
        rm -f "$log"
        return 1
    done
}

# Installs the given Debian packages when any of them is missing.
vardle_need_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    vardle_apt_get update
    vardle_apt_get install -y --no-install-recommends "${missing[@]}"
}

# What every build of the project needs.
VARDLE_BUILD_PACKAGES=(build-essential cmake ninja-build ccache pkg-config juce-modules-source libsndfile1-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev)
# What the tests need beyond the build: a display server and tools to drive and picture it, Debian's
# LV2 tools, sox, locale sources, and real hosts: jalv on JACK (its dummy backend) and Ardour
# (headless, through its Lua session tool).
VARDLE_TEST_PACKAGES=(xvfb xauth lilv-utils liblilv-dev lv2-dev sordi sox locales
    xdotool imagemagick x11-utils xsettingsd jalv jackd2 ardour)

vardle_configure() { # build-dir [cmake args...]
    local dir="$1"; shift
    cmake -S "$VARDLE_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
