#!/usr/bin/env bash
# check-bash-completion.sh COMPLETION TOOL: the completion offers the tool's commands, and for
# each command exactly the long options that the tool's --help shows for it.
set -euo pipefail
completion=$1 tool=$2

# File names are bash-completion's business; a stand-in keeps this test free of it.
_filedir() { COMPREPLY=(FILE); }
# shellcheck source=/dev/null
source "$completion"

offered() {  # the words offered for the command line "$@", the last word being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _vaultshot_tool
  printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

failed=0
expect_same() {  # what, expected, got
  if [ "$2" != "$3" ]; then
    printf '%s:\n  --help shows:  %s\n  completion:    %s\n' "$1" "$(echo $2)" "$(echo $3)" >&2
    failed=1
  fi
}

help=$("$tool" --help)
expect_same "commands" "$(printf '%s\n' --help --version inspect seal unseal)" "$(offered vaultshot-tool '')"
for command in seal unseal inspect; do
  shown=$( (grep -E "^(Usage:| +or:) +vaultshot-tool $command( |$)" <<<"$help" | grep -oE -- '--[a-z-]+'; echo --help) | sort -u)
  expect_same "options of $command" "$shown" "$(offered vaultshot-tool "$command" -- | grep -- '^--')"
done
expect_same "file after seal" FILE "$(offered vaultshot-tool seal '')"
expect_same "nothing offered for a hint" "" "$(offered vaultshot-tool seal --thumbnail --hint '')"
expect_same "a file after --password-file" FILE "$(offered vaultshot-tool unseal --password-file '')"
expect_same "nothing offered for a descriptor" "" "$(offered vaultshot-tool unseal --password-fd '')"
exit $failed
