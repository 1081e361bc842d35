# bash completion for vantora: commands, their options, and counter paths
# asked of `vantora tree` a level at a time.

# The children of the folder above the path being typed, one a line, a folder
# with "/" after it. $1: the command, $2: the path typed so far.
_vantora_paths()
{
	local parent=${2%/*}
	[[ -z $parent ]] && parent=/
	"$1" tree --depth 1 -- "$parent" 2>/dev/null | while IFS= read -r line; do
		[[ $line == "  /"* ]] || continue
		line=${line#  }
		local path=${line%%  \[*}
		[[ $path == "$2"* ]] || continue
		[[ $line == *"]  = "* ]] && printf '%s\n' "$path" || printf '%s/\n' "$path"
	done
}

_vantora()
{
	local cur=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
	local command="" word
	for word in "${COMP_WORDS[@]:1:COMP_CWORD - 1}"; do
		case $word in
			tree | get | watch | save | serve | addons | record | dump | replay)
				command=$word
				break
				;;
		esac
	done
	local options
	case $command in
		"") options="--interval --count --teams --sort --user --pid --filter --tree --threads --color --help --version" ;;
		tree) options="--depth --json --help" ;;
		get) options="--interval --json --help" ;;
		watch) options="--load --interval --count --json --csv --help" ;;
		save) options="--help" ;;
		serve) options="--listen --interval --select --top-teams --top-programs --max-series-per-branch --web-config --expose --expose-cmdline --allow-host --history-dir --help" ;;
		addons) options="--help" ;;
		record) options="--dir --interval --keep --block --select --help" ;;
		dump) options="--from --to --json --csv --teams --help" ;;
		replay) options="--at --teams --color --help" ;;
	esac

	case $previous in
		--sort)
			mapfile -t COMPREPLY < <(compgen -W "cpu memory threads id name" -- "$cur")
			return
			;;
		--user)
			mapfile -t COMPREPLY < <(compgen -u -- "$cur")
			return
			;;
		--color)
			mapfile -t COMPREPLY < <(compgen -W "auto always never" -- "$cur")
			return
			;;
		--expose)
			mapfile -t COMPREPLY < <(compgen -W "metrics all" -- "$cur")
			return
			;;
		--dir | --history-dir)
			compopt -o filenames 2>/dev/null
			mapfile -t COMPREPLY < <(compgen -d -- "$cur")
			return
			;;
		--load | --web-config)
			compopt -o filenames 2>/dev/null
			mapfile -t COMPREPLY < <(compgen -f -- "$cur")
			return
			;;
		--interval | --count | --teams | --pid | --filter | --depth | --listen | --top-teams | --top-programs | \
			--max-series-per-branch | \
			--allow-host | --keep | --block | --from | --to | --at)
			return
			;;
	esac

	# A path typed with backslashes or in quotes is looked up without them.
	local typed=${cur//\\/}
	typed=${typed#[\"\']}
	if [[ $cur == -* ]]; then
		mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
	elif [[ -z $command ]]; then
		mapfile -t COMPREPLY < <(compgen -W "tree get watch save serve addons record dump replay" -- "$cur")
	elif [[ $typed == /* || $previous == --select ]]; then
		# Quoted by readline as file names are; a folder waits for its child.
		compopt -o filenames -o nospace 2>/dev/null
		mapfile -t COMPREPLY < <(_vantora_paths "$1" "${typed:-/}")
		[[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} != */ ]] && compopt +o nospace 2>/dev/null
	elif [[ $command == save || $command == dump || $command == replay ]]; then
		compopt -o filenames 2>/dev/null
		mapfile -t COMPREPLY < <(compgen -f -- "$cur")
	fi
}

complete -F _vantora vantora
