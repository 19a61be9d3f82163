# The Windows x64 cross build: its Debian packages, and the static libpng and libjpeg that the
# framework's image decoders need. Debian's framework package has its bundled copies removed and
# Debian ships neither library for mingw, so they are built from Debian's own source packages,
# once, into a prefix inside the build folder.

# The x86-64 posix-threads compilers alone (the mingw-w64 metapackage adds 32-bit and win32-threads
# ones we do not use); wine provides the commands, wine64 the 64-bit loader. Packages are installed
# without their recommendations, so wine's fonts and the X extensions its display driver loads
# at run time are named here.
VARDLE_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine libxrender1 libxrandr2 libxi6
    libxcursor1 libxcomposite1 libxinerama1 libxfixes3 libxxf86vm1
    xvfb xauth libz-mingw-w64-dev dpkg-dev)
VARDLE_MINGW_TRIPLE=x86_64-w64-mingw32
VARDLE_MINGW_TOOLCHAIN="$VARDLE_ROOT/cmake/toolchains/mingw-w64.cmake"

# apt-get source needs deb-src entries; a fresh Debian image has only binary ones. Rather than adding
# any to the machine's apt configuration, a private one inside the build folder lists the machine's
# own Debian entries (same mirror, suites and keys) as source entries, with its own package lists and
# cache; apt-get source and apt-cache read only that. Other archives may publish no sources, so only
# Debian's are taken. The machine's apt setup is left as it was.
vardle_private_apt_setup() { # dir
    local dir="$1" f
    # An earlier version of this script added source entries to the machine's own configuration under
    # this name; take them out again.
    if compgen -G "/etc/apt/sources.list.d/vardle-deb-src.*" >/dev/null; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        echo "== removing the deb-src entries that an earlier build added to /etc/apt"
        $sudo rm -f /etc/apt/sources.list.d/vardle-deb-src.sources /etc/apt/sources.list.d/vardle-deb-src.list
        # and the source indexes they brought into the machine's package lists
        vardle_apt_get update || echo "warning: apt-get update reported errors"
    fi

    rm -rf "$dir/etc"
    mkdir -p "$dir/etc/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/etc/sources.list"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        # One deb822 stanza per paragraph; keep the binary stanzas that point at Debian.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /Types:[^\n]*deb/ && /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done >"$dir/etc/sources.list.d/debian-src.sources"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        sed -n '/debian/s/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done >>"$dir/etc/sources.list"

    VARDLE_PRIVATE_APT=(-o "Dir::Etc::SourceList=$dir/etc/sources.list"
        -o "Dir::Etc::SourceParts=$dir/etc/sources.list.d"
        -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
        -o "Dir::Cache::archives=$dir/cache/archives" -o "APT::Sandbox::User=$(id -un)")
    # An index that fails to download is not fatal here: apt-get source below says whether the
    # sources it needs arrived.
    apt-get -qq "${VARDLE_PRIVATE_APT[@]}" update || echo "warning: apt-get update (source lists) reported errors"
}

# Unpacks Debian's source package $1 (patches applied) into ./src-$1, through the private apt
# configuration above. Tries the versions apt knows, newest first: a mirror may lag behind the
# newest index entry for a while.
vardle_debian_source() {
    local pkg="$1" version
    rm -rf "src-$pkg"
    for version in $(apt-cache "${VARDLE_PRIVATE_APT[@]}" showsrc "$pkg" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -ruV); do
        rm -f ./"${pkg}"_* # what a failed attempt left behind
        if apt-get "${VARDLE_PRIVATE_APT[@]}" source -qq --download-only "$pkg=$version" >/dev/null 2>&1; then
            dpkg-source --no-check -x ./"${pkg}"_*.dsc "src-$pkg" >/dev/null
            return 0
        fi
    done
    echo "error: could not fetch Debian's source package $pkg" >&2
    return 1
}

# Builds static libpng and libjpeg for mingw into prefix $1, unless an earlier run already did.
vardle_build_mingw_image_libs() {
    local prefix="$1"
    local stamp="$prefix/.vardle-image-libs"
    [ -f "$stamp" ] && return 0

    local work="$prefix/src"
    mkdir -p "$work"
    vardle_private_apt_setup "$prefix/apt"
    echo "== building static libjpeg and libpng for $VARDLE_MINGW_TRIPLE (once, into $prefix)"
    (
        set -e
        cd "$work"
        local jpeg="$work/src-libjpeg-turbo" png="$work/src-libpng1.6"
        vardle_debian_source libjpeg-turbo
        cmake -Wno-dev -S "$jpeg" -B build-jpeg -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VARDLE_MINGW_TOOLCHAIN" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
            -DWITH_JPEG8=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
        cmake --build build-jpeg -j "$VARDLE_JOBS" >/dev/null
        cmake --install build-jpeg >/dev/null
        # The framework reads libjpeg with JPEG_INTERNALS defined, which pulls in this private
        # header; the install step leaves it out.
        cp "$jpeg/jpegint.h" "$prefix/include/"
        # The framework includes jpeglib.h inside a namespace of its own and then names
        # `boolean` from that namespace. On Windows jconfig.h skips the typedef once windows.h
        # has declared the same type globally; make it unconditional (a repeated typedef of the
        # same type is valid C and C++), so the namespace gets its own `boolean`.
        sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* declared in every scope that includes it */|' \
            "$prefix/include/jconfig.h"

        vardle_debian_source libpng1.6
        cmake -Wno-dev -S "$png" -B build-png -G Ninja -DCMAKE_TOOLCHAIN_FILE="$VARDLE_MINGW_TOOLCHAIN" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -DZLIB_INCLUDE_DIR="/usr/$VARDLE_MINGW_TRIPLE/include" \
            -DZLIB_LIBRARY="/usr/$VARDLE_MINGW_TRIPLE/lib/libz.a" \
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
        cmake --build build-png -j "$VARDLE_JOBS" >/dev/null
        cmake --install build-png >/dev/null
    )
    rm -rf "$work" "$prefix/apt"
    touch "$stamp"
}
