# bash completion for pictopak                              -*- shell-script -*-

_pictopak() {
  local cur prev words cword
  _init_completion -s 2>/dev/null || {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  }

  local commands="encode decode show import export gallery"
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -*) ;;
      *) command=${words[i]}; break ;;
    esac
  done

  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  case $prev in
    --from) COMPREPLY=($(compgen -W "face packed auto" -- "$cur")); return ;;
    --format)
      if [[ $command == gallery ]]; then
        COMPREPLY=($(compgen -W "png html" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "png pbm svg xbm" -- "$cur"))
      fi
      return ;;
    --color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")); return ;;
    --scale)
      if [[ $command == gallery ]]; then
        COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "1 2 4 8 16 32 64" -- "$cur"))
      fi
      return ;;
    --dither) COMPREPLY=($(compgen -W "floyd atkinson ordered" -- "$cur")); return ;;
    --gravity)
      COMPREPLY=($(compgen -W "centre north south east west northeast northwest southeast southwest" -- "$cur"))
      return ;;
    --threshold | --header | --suffix | --columns | --crop | --gamma | --sharpen | --time-limit) return ;;
    -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null
      return ;;
  esac

  local common="--help --quiet --verbose"
  local files="--output --suffix"
  local options
  case $command in
    encode) options="$common $files --header" ;;
    decode) options="$common $files" ;;
    show) options="$common --output --from --ascii --unicode --invert --color" ;;
    import) options="$common $files --crop --gravity --fit --no-detect --normalize --no-normalize --gamma --sharpen --threshold --dither --invert --time-limit --packed --preview" ;;
    export) options="$common $files --from --scale --format --invert --transparent" ;;
    gallery) options="$common --output --from --format --columns --scale" ;;
    *) return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
  fi
}
complete -F _pictopak pictopak
