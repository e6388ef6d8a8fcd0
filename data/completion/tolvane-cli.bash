# bash completion for tolvane-cli.
# The lists below follow the command line's declaration (cli/command_table.cpp):
# a new command goes into commands and gets a line in options_of; a new option
# goes onto the lines of the commands it serves (with its values under
# values_of when it takes one). tests/cli_command_line_test.cpp fails until
# they agree.

_tolvane_cli() {
  local cur prev words cword
  _init_completion -s || return

  local commands="scan extract play"
  local -A options_of=(
    [scan]="--method --formats --deep --depth --cap --total-cap --streams --json --details --unlimited --jsonl --follow --jobs --"
    [extract]="--method --formats --deep --depth --cap --total-cap --unlimited --repair --as-wav --all --numbers --force --skip-existing --keep-folders --json --follow --jobs --"
    [play]="--method --formats --deep --depth --cap --total-cap --"
  )
  local -A values_of=(
    [--method]="original alternate"
    [--formats]=""  # a list such as ogg,mp3: nothing to offer, not even file names
    [--numbers]=""  # find numbers: nothing to offer, not even file names
    [--depth]=""    # a number of streams: nothing to offer
    [--cap]=""      # a size: nothing to offer
    [--total-cap]=""  # a size: nothing to offer
    [--jobs]=""     # a number of files at once: nothing to offer
  )

  if ((cword == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  local command=${words[1]}
  [[ -n ${options_of[$command]+set} ]] || return

  if [[ -n ${values_of[$prev]+set} ]]; then
    COMPREPLY=($(compgen -W "${values_of[$prev]}" -- "$cur"))
    return
  fi
  local i
  for ((i = 2; i < cword; i++)); do
    [[ ${words[i]} == -- ]] && { _filedir; return; }
  done
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${options_of[$command]}" -- "$cur"))
    return
  fi
  _filedir
}
complete -F _tolvane_cli tolvane-cli
