# bash completion for quenzil and quenzil-desktop.
#
# The commands and their options are read from the programs' own help, so
# the completion knows exactly what the installed program takes.

_quenzil_words() {
  # $1: "commands" or a command's name.
  if [ "$1" = commands ]; then
    quenzil help 2>/dev/null | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
  else
    quenzil help "$1" 2>/dev/null | sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p'
  fi
}

_quenzil() {
  local cur prev command
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$(_quenzil_words commands) help --help --version" -- "$cur"))
    return
  fi
  command=${COMP_WORDS[1]}
  if [ "$command" = help ]; then
    [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$(_quenzil_words commands)" -- "$cur"))
    return
  fi
  case $prev in
    --maildir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "text json" -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_quenzil_words "$command")" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _quenzil quenzil

_quenzil_desktop() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()
  case $prev in
    --maildir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --screenshot) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  COMPREPLY=($(compgen -W "$(quenzil-desktop --help 2>/dev/null |
    sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z][a-z-]*\).*/\2/p')" -- "$cur"))
}
complete -F _quenzil_desktop quenzil-desktop
