# The real tree for the bench scripts to source: Debian's linux-source-6.1, fetched and
# unpacked once into ${TARNWICK_BENCH_CACHE:-~/.cache/tarnwick-bench}/src/, which is the
# project's folder too, and described as the project src/linux.veb, one component per
# folder. The caller defines note and die.
#
# linux_tree DESCRIBE_FOLDER LOG sets package, cache, src, root, project and described
# (the files describe_folder found), leaving describe_folder's report in LOG.
linux_tree() {
    local describe=$1 log=$2
    package=linux-source-6.1
    cache=${TARNWICK_BENCH_CACHE:-$HOME/.cache/tarnwick-bench}
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    local missing=() p
    for p in rsync xz-utils; do
        dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        note "installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        $sudo apt-get update -qq
        $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
    fi

    mkdir -p "$cache"
    cache=$(cd "$cache" && pwd -P)
    src="$cache/src"
    root="$src/$package"
    if [ ! -e "$src/.unpacked" ]; then
        local deb tarball
        deb=$(ls "$cache/${package}"_*.deb 2> /dev/null | tail -n 1 || true)
        if [ -z "$deb" ]; then
            note "fetching $package"
            if ! (cd "$cache" && apt-get download "$package" >&2); then
                $sudo apt-get update -qq
                (cd "$cache" && apt-get download "$package" >&2)
            fi
            deb=$(ls "$cache/${package}"_*.deb | tail -n 1)
        fi
        note "unpacking $(basename "$deb")"
        rm -rf "$cache/deb" "$src"
        dpkg-deb -x "$deb" "$cache/deb"
        tarball=$(ls "$cache/deb/usr/src/$package".tar.* | head -n 1)
        mkdir -p "$src"
        tar xf "$tarball" -C "$src"
        rm -rf "$cache/deb"
        [ -d "$root" ] || die "$tarball holds no $package folder"
        touch "$src/.unpacked"
    fi

    project="$src/linux.veb"
    "$describe" "$root" "$project" 2> "$log" || { cat "$log" >&2; exit 1; }
    cat "$log" >&2
    described=$(sed -n 's/.* folders, \([0-9]*\) files, .*/\1/p' "$log")
}
