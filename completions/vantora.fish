# fish completion for vantora: commands, their options, and counter paths
# asked of `vantora tree` a level at a time.

# The children of the folder above the path being typed; a folder with "/"
# after it.
function __vantora_paths
    set -l program (commandline -opc)[1]
    set -l typed (string unescape -- (commandline -ct))
    set -l parent (string replace -r '/[^/]*$' '' -- $typed)
    test -n "$parent"; or set parent /
    command -q $program; or return
    for line in ($program tree --depth 1 -- $parent 2>/dev/null)
        string match -q -- '  /*' $line; or continue
        set -l entry (string sub -s 3 -- $line)
        set -l path (string replace -r '  \[.*$' '' -- $entry)
        if string match -q -- '*]  = *' $entry
            printf '%s\n' $path
        else
            printf '%s/\n' $path
        end
    end
end

set -l commands tree get watch save serve addons record dump replay
complete -c vantora -f
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a tree -d 'Show the counter tree below a path'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a get -d 'Sample values once and print them'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Sample values at every tick'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a save -d 'Store the providers of values for watch --load'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a serve -d 'Serve the counters over HTTP'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l interval -x -d 'Seconds between two refreshes'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l count -x -d 'Stop after N refreshes'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l teams -x -d 'How many processes to show at most'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l sort -x -a 'cpu memory threads id name' -d 'Sort by'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l user -x -a '(__fish_complete_users)' -d 'Only this user\'s processes'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l pid -x -a '(__fish_complete_pids)' -d 'Only these processes'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l filter -x -d 'Only processes whose name holds the text'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l tree -d 'Processes under their parents'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l threads -d 'The threads of the first process shown'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l color -x -a 'auto always never' -d 'Colour by level'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c vantora -l help -d 'Show the help'

complete -c vantora -n '__fish_seen_subcommand_from tree get watch save' -a '(__vantora_paths)'
complete -c vantora -n '__fish_seen_subcommand_from tree' -l depth -x -d 'Levels below the path to show'
complete -c vantora -n '__fish_seen_subcommand_from tree get' -l json -d 'Print JSON'
complete -c vantora -n '__fish_seen_subcommand_from get' -l interval -x -d 'Seconds over which CPU time and rates are measured'
complete -c vantora -n '__fish_seen_subcommand_from watch' -l load -r -F -d 'Watch the values stored by save'
complete -c vantora -n '__fish_seen_subcommand_from watch serve' -l interval -x -d 'Seconds between two samples'
complete -c vantora -n '__fish_seen_subcommand_from watch' -l count -x -d 'Stop after N ticks'
complete -c vantora -n '__fish_seen_subcommand_from watch' -l json -d 'A JSON object per value and tick'
complete -c vantora -n '__fish_seen_subcommand_from watch' -l csv -d 'CSV with a header'
complete -c vantora -n '__fish_seen_subcommand_from save' -F
complete -c vantora -n '__fish_seen_subcommand_from serve' -l listen -x -d 'Address and port to listen on'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l select -x -a '(__vantora_paths)' -d 'Tree paths to export'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l top-teams -x -d 'Top K teams by CPU and by memory'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l max-series-per-branch -x -d 'Series of a branch without families'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l web-config -r -F -d 'TLS and basic auth'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l expose -x -a 'metrics all' -d 'What clients without credentials get'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l allow-host -x -d 'A name the Host header may give'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l history-dir -x -a '(__fish_complete_directories)' -d 'The recorder folder for older history'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l expose-cmdline -d 'Show command lines, even as root'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a addons -d 'List the loaded add-ons'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a record -d 'Record every tick into day files'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a dump -d 'Print recorded values'
complete -c vantora -n "not __fish_seen_subcommand_from $commands" -a replay -d 'The overview fed from a record'
complete -c vantora -n '__fish_seen_subcommand_from record' -l dir -x -a '(__fish_complete_directories)' -d 'The folder of the files'
complete -c vantora -n '__fish_seen_subcommand_from record' -l interval -x -d 'Seconds between two ticks'
complete -c vantora -n '__fish_seen_subcommand_from record' -l keep -x -d 'Days of files kept'
complete -c vantora -n '__fish_seen_subcommand_from record' -l block -x -d 'Seconds a block spans at most'
complete -c vantora -n '__fish_seen_subcommand_from record' -l select -x -a '(__vantora_paths)' -d 'Paths to record'
complete -c vantora -n '__fish_seen_subcommand_from dump' -l from -x -d 'From this time'
complete -c vantora -n '__fish_seen_subcommand_from dump' -l to -x -d 'Up to this time'
complete -c vantora -n '__fish_seen_subcommand_from dump' -l json -d 'JSON lines'
complete -c vantora -n '__fish_seen_subcommand_from dump' -l csv -d 'CSV with a header'
complete -c vantora -n '__fish_seen_subcommand_from dump' -l teams -d 'The teams instead'
complete -c vantora -n '__fish_seen_subcommand_from replay' -l at -x -d 'Start at this time'
complete -c vantora -n '__fish_seen_subcommand_from replay' -l teams -x -d 'How many processes'
complete -c vantora -n '__fish_seen_subcommand_from replay' -l color -x -a 'auto always never' -d 'Colour by level'
complete -c vantora -n '__fish_seen_subcommand_from serve' -l top-programs -x -d 'Programs exported, the rest as other'
