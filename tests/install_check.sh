#!/usr/bin/env bash
# The installation and the Debian package as a user gets them, one check per
# call:  install_check.sh CHECK BUILD_DIR PREFIX VERSION
# "install" installs BUILD_DIR into the scratch PREFIX that the other checks
# read; "package" builds the .deb into PREFIX.deb/ and reads it back.
set -euo pipefail
check=$1 build=$2 prefix=$3 version=$4
id=io.github.tolvane.Tolvane

fail() { echo "install_check $check: $*" >&2; exit 1; }

# The long options that a usage text names on its lines matching pattern.
options_in_usage() { # USAGE PATTERN
  # A synopsis continued on a deeply indented line that starts with "[" or
  # "(" is one line, so that the pattern finds its options too.
  sed -E ':a;N;$!ba;s/\n {20,}([[(])/ \1/g' <<<"$1" | grep -E -- "$2" |
    grep -oE -- '--[a-z][a-z-]*' | sort -u
}

case $check in
install)
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  expected=(
    bin/tolvane bin/tolvane-cli
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    share/man/man1/tolvane.1 share/man/man1/tolvane-cli.1
    share/bash-completion/completions/tolvane-cli
    share/doc/tolvane/README.md share/doc/tolvane/readme.txt share/doc/tolvane/Liesmich.txt
  )
  for size in 16 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
    file "$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size," ||
      fail "the ${size} px icon is no PNG of that size"
  done
  for file in "${expected[@]}"; do [[ -f $prefix/$file ]] || fail "$file is not installed"; done
  for program in tolvane tolvane-cli; do [[ -x $prefix/bin/$program ]] || fail "$program is not executable"; done
  ;;
desktop-entry)
  entry=$prefix/share/applications/$id.desktop
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$out"
  [[ -z $out ]] || fail "$out"
  grep -qx "Icon=$id" "$entry" || fail "the entry names another icon"
  grep -qx "Categories=AudioVideo;Audio;" "$entry" || fail "not in the Audio menu"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [[ -x $prefix/bin/${exec_line%% *} ]] || fail "Exec names no installed program: $exec_line"
  ;;
metainfo)
  metainfo=$prefix/share/metainfo/$id.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses it"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "launches no installed desktop entry"
  ;;
man-pages)
  for program in tolvane tolvane-cli; do
    page=$prefix/share/man/man1/$program.1
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$prefix/man.err") ||
      fail "man cannot render $program.1"
    [[ ! -s $prefix/man.err ]] || fail "$program.1: $(cat "$prefix/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
      grep -qx "$section" <<<"$text" || fail "$program.1 has no $section"
    done
    grep -q "Tolvane! $version" <<<"$text" || fail "$program.1 is not of version $version"
    # Every option that the program's own usage names is documented.
    for option in $(options_in_usage "$("$prefix/bin/$program" --help)" .); do
      grep -q -- "${option}\b" <<<"$text" || fail "$program.1 does not document $option"
    done
  done
  ;;
completion)
  usage=$("$prefix/bin/tolvane-cli" --help)
  # shellcheck disable=SC1091
  source /usr/share/bash-completion/bash_completion
  # shellcheck disable=SC1090
  source "$prefix/share/bash-completion/completions/tolvane-cli"
  complete_line() { # WORDS...: the completions of the last word
    COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE} COMPREPLY=()
    _tolvane_cli
    printf '%s\n' "${COMPREPLY[@]}"
  }
  commands=$(sed -nE 's/^(usage:)? +tolvane-cli ([a-z]+) .*/\2/p' <<<"$usage")
  [[ -n $commands ]] || fail "no commands in the usage text"
  for command in $commands; do
    complete_line tolvane-cli "${command:0:2}" | grep -qx "$command" || fail "$command is not completed"
    offered=$(complete_line tolvane-cli "$command" --)
    for option in $(options_in_usage "$usage" "tolvane-cli $command "); do
      grep -qx -- "$option" <<<"$offered" || fail "$command $option is not completed"
    done
  done
  [[ $(complete_line tolvane-cli scan --method al) == alternate ]] || fail "--method values"
  ;;
installed-cli)
  demo=$build/demo/demo-archive.pak
  installed=$("$prefix/bin/tolvane-cli" scan "$demo") || fail "the installed tolvane-cli failed"
  built=$("$build/cli/tolvane-cli" scan "$demo")
  [[ $installed == "$built" ]] || fail "the installed tolvane-cli finds other sounds"
  grep -qE "^$demo: [1-9][0-9]* finds" <<<"$installed" || fail "no finds in the demo archive"
  "$prefix/bin/tolvane-cli" extract "$demo" 1 "$prefix/first.wav" >/dev/null
  [[ $(head -c 4 "$prefix/first.wav") == RIFF ]] || fail "extract wrote no RIFF chunk"
  # The window program answers --version without a display.
  [[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tolvane" --version) == "tolvane $version" ]] ||
    fail "the installed tolvane does not answer --version"
  ;;
package)
  out=$prefix.deb
  rm -rf "$out"
  cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || fail "cpack: $(cat "$out.log")"
  deb=$(find "$out" -maxdepth 1 -name "tolvane_${version}_*.deb")
  [[ -f $deb ]] || fail "no tolvane_${version}_*.deb: $(cat "$out.log")"
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for file in ./usr/bin/tolvane ./usr/bin/tolvane-cli "./usr/share/applications/$id.desktop" \
    "./usr/share/icons/hicolor/48x48/apps/$id.png" ./usr/share/man/man1/tolvane-cli.1 \
    ./usr/share/doc/tolvane/Liesmich.txt; do
    grep -qx -- "$file" <<<"$contents" || fail "the package lacks $file"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends")
  for package in libsdl2-2.0-0 libsndfile1 qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6; do
    grep -qxF -- "$package" <<<"$names" || fail "Depends lacks $package: $depends"
  done
  [[ $(dpkg-deb -f "$deb" Package) == tolvane ]] || fail "another package name"
  ;;
*)
  fail "unknown check"
  ;;
esac
