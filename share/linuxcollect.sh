#VER 1.0
# Kalmora's collector for Linux/OES servers. The monitor keeps this file in
# ~/.Kalmora/ on the server and runs it with bash; it prints one <stats>
# document with the server's processes, memory, processors, network,
# volumes and users. Every name it prints is XML-escaped.
export LC_ALL=C
# "&" in a replacement stays itself (bash 5.2 would put the match there).
shopt -u patsub_replacement 2>/dev/null

esc() {
    local s=$1
    s=${s//[$'\001'-$'\037']/}
    s=${s//&/&amp;}
    s=${s//</&lt;}
    s=${s//>/&gt;}
    s=${s//\"/&quot;}
    s=${s//\'/&apos;}
    printf '%s' "$s"
}

# "name user nice system idle iowait irq softirq" per processor line.
cpu_times() {
    local name us ni sy il io hw sw rest
    while read -r name us ni sy il io hw sw rest; do
        case $name in
        cpu*) echo "$name ${us:-0} ${ni:-0} ${sy:-0} ${il:-0} ${io:-0} ${hw:-0} ${sw:-0}" ;;
        esac
    done </proc/stat
}

# Processor shares over half a second, not since start-up.
before=$(cpu_times)
sleep 0.5
after=$(cpu_times)

echo '<stats>'

# System
uptime_ms=0
if read -r up rest </proc/uptime; then
    secs=${up%%.*}
    frac=${up#*.}
    [ "$frac" = "$up" ] && frac=0
    frac=${frac}000
    uptime_ms=$((10#$secs * 1000 + 10#${frac:0:3}))
fi
logged_in=$(who 2>/dev/null | wc -l)
distribution=
if [ -r /etc/os-release ]; then
    distribution=$(. /etc/os-release 2>/dev/null; echo "${PRETTY_NAME:-$NAME}")
fi
kernel=$(cat /proc/sys/kernel/osrelease 2>/dev/null)
host=$(cat /proc/sys/kernel/hostname 2>/dev/null)
echo "<sys ut=\"$uptime_ms\" us=\"$((logged_in))\" di=\"$(esc "$distribution")\" kv=\"$(esc "$kernel")\" nm=\"$(esc "$host")\"/>"

# Processes by state
running=0 sleeping=0 stopped=0 undead=0
for stat in /proc/[0-9]*/stat; do
    line=
    read -r line <"$stat" 2>/dev/null || continue
    rest=${line##*) }
    case ${rest%% *} in
    R) running=$((running + 1)) ;;
    S | D | I | W | P) sleeping=$((sleeping + 1)) ;;
    T | t) stopped=$((stopped + 1)) ;;
    Z | X) undead=$((undead + 1)) ;;
    esac
done 2>/dev/null
echo "<tasks ru=\"$running\" sl=\"$sleeping\" st=\"$stopped\" un=\"$undead\"/>"

# Memory and swap, in bytes
mem_total=0 mem_free=0 buffers=0 cached=0 swap_total=0 swap_free=0
while read -r key value unit; do
    case $key in
    MemTotal:) mem_total=$value ;;
    MemFree:) mem_free=$value ;;
    Buffers:) buffers=$value ;;
    Cached:) cached=$value ;;
    SwapTotal:) swap_total=$value ;;
    SwapFree:) swap_free=$value ;;
    esac
done </proc/meminfo
echo "<mem fr=\"$((mem_free * 1024))\" us=\"$(((mem_total - mem_free) * 1024))\" bu=\"$((buffers * 1024))\" ca=\"$((cached * 1024))\"/>"
echo "<swap fr=\"$((swap_free * 1024))\" us=\"$(((swap_total - swap_free) * 1024))\"/>"

# Processors: the change of each time between the two readings
cpu_line() {
    local name=$1 us=$2 ni=$3 sy=$4 il=$5 io=$6 hw=$7 sw=$8
    local old
    old=$(echo "$before" | while read -r n rest; do [ "$n" = "$name" ] && echo "$rest"; done)
    [ -n "$old" ] || old="0 0 0 0 0 0 0"
    set -- $old
    printf 'us="%d" ni="%d" sy="%d" il="%d" io="%d" hw="%d" sw="%d"' \
        $((us - $1)) $((ni - $2)) $((sy - $3)) $((il - $4)) $((io - $5)) $((hw - $6)) $((sw - $7))
}
total_line=
cpu_lines=
while read -r name us ni sy il io hw sw; do
    [ -n "$name" ] || continue
    if [ "$name" = cpu ]; then
        total_line=$(cpu_line "$name" "$us" "$ni" "$sy" "$il" "$io" "$hw" "$sw")
    else
        cpu_lines+="<cpu id=\"$(esc "$name")\" $(cpu_line "$name" "$us" "$ni" "$sy" "$il" "$io" "$hw" "$sw")/>"$'\n'
    fi
done <<<"$after"
echo "<cpus $total_line>"
printf '%s' "$cpu_lines"
echo '</cpus>'

# Network interfaces and TCP sockets
echo '<net>'
while IFS= read -r line; do
    case $line in
    *:*) ;;
    *) continue ;;
    esac
    name=${line%%:*}
    name=${name//[[:space:]]/}
    set -- ${line#*:}
    [ $# -ge 16 ] || continue
    echo "<int nm=\"$(esc "$name")\" rb=\"$1\" rp=\"$2\" re=\"$3\" rd=\"$4\" ro=\"$5\" rf=\"$6\" tb=\"$9\" tp=\"${10}\" te=\"${11}\" td=\"${12}\" to=\"${13}\" tco=\"${14}\" tca=\"${15}\"/>"
done </proc/net/dev
listening=0 connected=0 closing=0 sockets=0
for table in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$table" ] || continue
    while read -r slot local remote state rest; do
        case $state in
        0A) listening=$((listening + 1)) ;;
        01) connected=$((connected + 1)) ;;
        04 | 05 | 06 | 07 | 08 | 09 | 0B) closing=$((closing + 1)) ;;
        *) [ "$slot" = sl ] && continue ;;
        esac
        sockets=$((sockets + 1))
    done <"$table"
done
echo "<tcp sl=\"$listening\" se=\"$connected\" sw=\"$closing\" ts=\"$sockets\"/>"
echo '</net>'

# Mounted file systems, in KiB; a mount point may hold blanks
echo '<vols>'
df -P -k 2>/dev/null | {
    read -r header
    while read -r fs blocks used avail capacity mount; do
        case $blocks in
        '' | *[!0-9]*) continue ;;
        esac
        [ "$blocks" -gt 0 ] || continue
        echo "<vol mn=\"$(esc "$mount")\" fr=\"$avail\" us=\"$used\"/>"
    done
}
echo '</vols>'

# Processes and processor use (tenths of a percent) per user
echo '<users>'
ps -eo user:64=,pcpu= 2>/dev/null | awk '
    { count[$1]++; cpu[$1] += $2 * 10 }
    END { for (u in count) printf "%s %d %d\n", u, count[u], cpu[u] + 0.5 }' |
    while read -r user count cpu; do
        echo "<usr nm=\"$(esc "$user")\" pc=\"$count\" cu=\"$cpu\"/>"
    done
echo '</users>'

echo '</stats>'
