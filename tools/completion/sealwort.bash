# bash completion for sealwort
_sealwort() {
  local cur prev command
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  command=${COMP_WORDS[1]}
  local commands="encrypt decrypt aes-encrypt aes-decrypt info help"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --password-file|--key-file|-o|--output)
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --password-env|--key-env)
      COMPREPLY=($(compgen -e -- "$cur")); return ;;
    --key-hex)
      return ;;
  esac
  local options
  case $command in
    encrypt|decrypt)
      options="--password-file --password-env --ask-password --utf8 -z --null -q --quiet --help"
      [ "$command" = decrypt ] && options="$options --strict" ;;
    aes-encrypt|aes-decrypt)
      options="-o --output --key-hex --key-file --key-env --utf8 --base64 --progress --no-progress -q --quiet --help" ;;
    help)
      COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
    *)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ $command == aes-* ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -F _sealwort sealwort
