# Sourced by build-qt.sh and build-publish-deps.sh: Debian's own source of
# what a Windows DLL of the package is built from.
#
#   debian_source PACKAGE VERSION BINARY DIR APTDIR
#
# fetches the source package PACKAGE=VERSION into DIR (once: DIR/.complete
# marks it whole) from the archive and suite that serve the binary package
# BINARY at VERSION to this machine. apt-get source works through a private
# sources list and state directory (APTDIR, removed afterwards), so apt
# checks the files against the archive's signed index as it does for the
# system's packages, while the system's apt configuration, its package
# lists included, stays as it is (no deb-src entry is added there).
debian_source() {
    local package=$1 version=$2 binary=$3 download=$4 aptdir=$5
    [ -f "$download/.complete" ] && return
    rm -rf "$download" "$aptdir"
    mkdir -p "$download" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
    local uri= suite_component= suite component keyring signed=
    read -r uri suite_component < <(apt-cache madison "$binary" \
        | awk -F' [|] ' -v v="$version" '$2 == v { print $3; exit }') || true
    suite=${suite_component%%/*}
    component=${suite_component#*/}
    component=${component%% *}
    [ -n "$uri" ] && [ -n "$suite" ] || { say "no archive serves $binary $version"; exit 1; }
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [ -f "$keyring" ] && signed="[signed-by=$keyring] "
    echo "deb-src $signed$uri $suite $component" > "$aptdir/sources.list"
    say "fetching $package $version from $uri $suite"
    local APT=(apt-get -q
         -o Dir::Etc::SourceList="$aptdir/sources.list" -o Dir::Etc::SourceParts=-
         -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir/cache"
         -o APT::Sandbox::User="$(id -un)")
    "${APT[@]}" update >&2
    # apt checks the files against the signed index, dpkg-source against the .dsc.
    (cd "$download" && "${APT[@]}" source --download-only "$package=$version" >&2)
    ls "$download/${package}_"*.dsc >/dev/null 2>&1 || { say "apt-get source gave no .dsc for $package"; exit 1; }
    rm -rf "$aptdir"
    touch "$download/.complete"
}
