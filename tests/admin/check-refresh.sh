#!/bin/sh
# tavorinex-refresh against a cupsd of our own on a private tree
# (scripts/cups-sandbox: cups_private_start) and the simulated printer.
# Eleven queues: six of the model whose printer answers, with device URIs of
# every kind (plain socket:, lpd: with a path, ipp: with a user and password,
# socket: with an option, ipps: with a port, path and option, and a stopped
# queue that rejects jobs), one of the model whose printer does not answer,
# two of the model on devices that are no network printers (usb:, dnssd:),
# one of another model whose PPD mentions ours only in a comment, and a raw
# queue. The six are updated and cupsd takes up their new PPDs while
# printers.conf stays byte for byte what it was but for the queues'
# ConfigTime (the device URIs with their password, option and path, the
# stopped queue's state, message and reasons), the unreachable one is
# reported and left as it is, the usb: and dnssd: ones are logged as
# skipped, and the other two are not touched at all. Then two runs at once
# against a printer that answers slowly: the first stops each bidiupdate at
# its time limit and logs the queue, whose PPD and catalog are unchanged;
# the second waits out its lock wait and ends; both within their limits.
# Without the unreachable queue the refresh succeeds.
#
# Usage: check-refresh.sh BIDIUPDATE PSFILTER SOURCE_DIR
#   BIDIUPDATE and PSFILTER are the test builds (their files lie under
#   $TAVORINEX_TEST_ROOT, which is the private cupsd's tree); the filter is
#   installed where the PPDs name it, as a real installation has it. Root
#   only (cupsd): exits 77 (skipped) otherwise.
set -u

bidiupdate=$1
psfilter=$2
source=$3
prefix=TvxRefresh

[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run cupsd"; exit 77; }

failures=0
fail() { echo "FAULT: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/tvx-refresh.XXXXXX") || exit 1
chmod 0711 "$work"
mkdir "$work/sim"
root=$work/root
TAVORINEX_TEST_ROOT=$root
export TAVORINEX_TEST_ROOT
ppds=$root/etc/cups/ppd
catalogs=$root/usr/bin/Tavorinex
conf=$root/etc/cups/printers.conf
mkdir -p "$catalogs" "$root/tmp" "$work/bin"
# The filter folder's name for it is psfilter, whatever the test build is called.
cp "$psfilter" "$work/bin/psfilter"
. "$source/scripts/cups-sandbox"
sim_started=
slow_started=
# The test build keeps net-snmp's persistent folder in the test root; should
# a bidiupdate make the system's, a run that found none removes it again.
persistent=/var/lib/tavorinex
made_persistent=
[ -e "$persistent" ] || made_persistent=1
cleanup() {
  cups_private_stop "$work/cups"
  [ -n "$made_persistent" ] && rm -rf "$persistent"
  [ -n "$sim_started" ] && "$source/scripts/simprinter" stop "$work/sim"
  [ -n "$slow_started" ] && "$source/scripts/simprinter" stop "$work/slowsim"
  rm -rf "$work"
}
trap cleanup EXIT

# cupsd writes printers.conf some time after a change, and at its end:
# stopping it is the way to read what it holds.
start_cupsd() {
  cups_private_start "$work/cups" "$root" "$work/bin/psfilter" 2>"$work/cups-start.err" ||
    { echo "FAULT: cupsd did not start: $(cat "$work/cups-start.err")"; exit 1; }
}
start_cupsd
port=$("$source/scripts/simprinter" start "$source/tests/printers/full" "$work/sim") ||
  { echo "FAULT: the simulated printer did not start"; exit 1; }
sim_started=1

model=$source/ppd/TavorinexArcM750XLS.ppd
sed -e 's/^\*ModelName: .*/*ModelName: "Tavorinex Arc M650"/' \
  -e 's/^\*\(Short\)\{0,1\}NickName: .*/*\1NickName: "Tavorinex Arc M650"/' \
  -e 's/^\*Product: .*/*Product: "(Tavorinex Arc M650)"\n*% Derived from *ModelName: "Tavorinex Arc M750XLS"/' \
  "$model" > "$work/other.ppd"

queue() {  # name device-uri [ppd]
  lpadmin -p "$prefix$1" -E -v "$2" ${3:+-P "$3"} 2> "$work/lpadmin.err" ||
    { echo "FAULT: lpadmin $1 failed: $(cat "$work/lpadmin.err")"; exit 1; }
}
updated="A B Cred Opt Path Stopped"
queue A socket://127.0.0.1:9100 "$model"
queue B lpd://127.0.0.1/print "$model"
queue Cred 'ipp://alice:s3cret@127.0.0.1/ipp/print' "$model"
queue Opt 'socket://127.0.0.1?waiteof=false' "$model"
queue Path 'ipps://127.0.0.1:8631/printers/arc%20750?contimeout=30' "$model"
queue Stopped socket://127.0.0.1:9100 "$model"
cupsdisable -r "Toner change until noon" "${prefix}Stopped"
cupsreject -r "Not taking jobs" "${prefix}Stopped"
queue Gone socket://127.0.0.2:9100 "$model"
queue Usb 'usb://Tavorinex/Arc%20M750XLS?serial=42' "$model"
queue Dnssd 'dnssd://Tavorinex%20Arc._ipp._tcp.local/' "$model"
queue Other socket://127.0.0.1:9100 "$work/other.ppd"
queue Raw socket://127.0.0.1:9100
cups_private_stop "$work/cups"
cp "$conf" "$work/printers.conf.before"
for q in A B Cred Opt Path Stopped Gone Usb Dnssd Other; do cp -p "$ppds/$prefix$q.ppd" "$work/$q.before"; done
grep -qxF 'DeviceURI ipp://alice:s3cret@127.0.0.1/ipp/print' "$conf" ||
  fail "cupsd did not keep the password of the Cred queue to begin with"
start_cupsd
# cupsd reuses its cache of a PPD unless the PPD is newer by whole seconds:
# a refresh within the second cupsd loaded the queues would go unseen.
sleep 1

# cupsd's own view of a queue: its default media as an IPP attribute.
media_default() {
  ipptool -tv "ipp://127.0.0.1:$cups_private_ipp_port/printers/$prefix$1" get-printer-attributes.test 2>/dev/null |
    sed -n 's/^ *media-default (keyword) = //p'
}
old_media=$(media_default A)
[ -n "$old_media" ] || fail "cupsd reports no media-default for the model PPD"

"$source/bidi/refresh/tavorinex-refresh" --bidiupdate "$bidiupdate" --snmp-port "$port" --ppd-folder "$ppds" \
  --lock-file "$work/refresh.lock" > "$work/refresh.out" 2>&1
status=$?
cat "$work/refresh.out"
[ "$status" = 1 ] || fail "tavorinex-refresh exited with $status, not 1 (one printer unreachable)"

says() { grep -qxF "tavorinex-refresh: $1" "$work/refresh.out" || fail "no line \"$1\""; }
for q in $updated; do says "$prefix$q (udp:127.0.0.1:$port): updated"; done
says "${prefix}Gone (udp:127.0.0.2:$port): printer not reached, not a Tavorinex Arc M750XLS, or a printer query failed"
says "${prefix}Usb: device URI usb://Tavorinex/Arc%20M750XLS?serial=42 is not a network printer; skipped"
says "${prefix}Dnssd: device URI dnssd://Tavorinex%20Arc._ipp._tcp.local/ is not a network printer; skipped"
grep -e "${prefix}Other" -e "${prefix}Raw" "$work/refresh.out" && fail "a queue of another model was handled"
grep -q s3cret "$work/refresh.out" && fail "the password of a device URI went into the log"

for q in $updated; do
  cmp -s "$work/$q.before" "$ppds/$prefix$q.ppd" && fail "the PPD of $q was not rewritten"
  grep -q '^\*PageSize PlainA480/' "$ppds/$prefix$q.ppd" || fail "the PPD of $q lacks the printer's media"
  [ "$(stat -c '%a %U:%G' "$ppds/$prefix$q.ppd")" = "640 root:lp" ] ||
    fail "the PPD of $q is $(stat -c '%a %U:%G' "$ppds/$prefix$q.ppd"), not 640 root:lp"
  [ -f "$catalogs/$prefix$q" ] || fail "no media catalog for $q"
  new_media=$(media_default "$q")
  [ "$new_media" != "$old_media" ] || fail "cupsd still offers $q's old default media $old_media"
done
for q in Gone Usb Dnssd Other; do
  cmp -s "$work/$q.before" "$ppds/$prefix$q.ppd" || fail "the PPD of $q was changed"
  [ -e "$catalogs/$prefix$q" ] && fail "a media catalog was written for $q"
done
[ -e "$ppds/${prefix}Raw.ppd" ] && fail "the raw queue got a PPD"
[ "$(media_default Gone)" = "$old_media" ] || fail "cupsd's view of the unreachable queue changed"
others=$(ls -A "$ppds" | grep -v '\.ppd$')
[ -z "$others" ] || fail "the PPD folder holds more than PPDs: $others"

# printers.conf: what it held, but for the ConfigTime of the updated queues.
cups_private_stop "$work/cups"
grep -v '^ConfigTime ' "$work/printers.conf.before" > "$work/conf.before"
grep -v '^ConfigTime ' "$conf" > "$work/conf.after"
diff "$work/conf.before" "$work/conf.after" > "$work/conf.diff" ||
  fail "printers.conf changed beyond the queues' ConfigTime: $(cat "$work/conf.diff")"
for uri in 'ipp://alice:s3cret@127.0.0.1/ipp/print' 'socket://127.0.0.1?waiteof=false' \
  'ipps://127.0.0.1:8631/printers/arc%20750?contimeout=30' 'lpd://127.0.0.1/print'; do
  grep -qxF "DeviceURI $uri" "$conf" || fail "printers.conf lost the device URI $uri"
done
[ "$(grep -c '^ConfigTime ' "$work/printers.conf.before")" = "$(grep -c '^ConfigTime ' "$conf")" ] ||
  fail "printers.conf has another number of queues"
start_cupsd

# The slow printer: every integer record of its media table costs 20 ms, a
# whole bidiupdate -A some 70 s. The three queues of the model left go to
# it (Gone to an address where nothing answers).
for q in Cred Opt Path Stopped Usb Dnssd; do lpadmin -x "$prefix$q"; done
for q in A B Gone; do cp -p "$ppds/$prefix$q.ppd" "$work/$q.slow"; cp -p "$catalogs/$prefix$q" "$work/$q.catalog" 2>/dev/null; done
mkdir "$work/slowsim"
slow_port=$("$source/scripts/simprinter" start "$source/tests/printers/slow" "$work/slowsim") ||
  { echo "FAULT: the slow simulated printer did not start"; exit 1; }
slow_started=1
lock=$work/refresh.lock
refresh() {
  "$source/bidi/refresh/tavorinex-refresh" --bidiupdate "$bidiupdate" --snmp-port "$slow_port" \
    --ppd-folder "$ppds" --lock-file "$lock" "$@"
}
first_start=$(date +%s)
refresh --time-limit 3 > "$work/first.out" 2>&1 &
first_pid=$!
tries=0
while flock -n "$lock" true && [ $tries -lt 100 ]; do tries=$((tries + 1)); sleep 0.1; done
second_start=$(date +%s)
refresh --lock-wait 1 > "$work/second.out" 2>&1
second=$?
second_took=$(($(date +%s) - second_start))
wait "$first_pid"
first=$?
first_took=$(($(date +%s) - first_start))
cat "$work/first.out" "$work/second.out"
[ "$second" = 3 ] || fail "the second run exited with $second, not 3 (lock held)"
grep -qxF "tavorinex-refresh: another run still holds $lock after 1 s; nothing refreshed" "$work/second.out" ||
  fail "the second run did not say that the lock was held"
[ "$second_took" -le 3 ] || fail "the second run took $second_took s with a lock wait of 1 s"
[ "$first" = 1 ] || fail "the first run exited with $first, not 1 (queues out of time)"
# Three queues of 3 s each, and a second of rounding.
[ "$first_took" -le 12 ] || fail "the first run took $first_took s for three queues of 3 s"
for q in A:127.0.0.1 B:127.0.0.1 Gone:127.0.0.2; do
  line="${prefix}${q%%:*} (udp:${q#*:}:$slow_port): ran out of time after 3 s and was stopped (its PPD and media catalog are unchanged)"
  grep -qxF "tavorinex-refresh: $line" "$work/first.out" || fail "no line \"$line\""
done
for q in A B Gone; do
  cmp -s "$work/$q.slow" "$ppds/$prefix$q.ppd" || fail "the PPD of $q changed although its run ran out of time"
  if [ -e "$work/$q.catalog" ]; then
    cmp -s "$work/$q.catalog" "$catalogs/$prefix$q" || fail "the catalog of $q changed although its run ran out of time"
  fi
done
left=$(ls -A "$ppds" "$catalogs" "$root/tmp" | grep -e '^TavorinexTempPPD' -e '^\.catalog-' -e '^bidiupdate\.')
[ -z "$left" ] || fail "stopped runs left work files: $left"

# Queues that are no network printers never fail the refresh.
lpadmin -x "${prefix}Gone"
"$source/bidi/refresh/tavorinex-refresh" --bidiupdate "$bidiupdate" --snmp-port "$port" --ppd-folder "$ppds" \
  --lock-file "$lock" > "$work/refresh.out" 2>&1
status=$?
[ "$status" = 0 ] || fail "without the unreachable queue tavorinex-refresh exited with $status, not 0: $(cat "$work/refresh.out")"

[ "$failures" = 0 ] && echo "PASS: the refresh updated the six reachable queues of the model and only those, kept printers.conf (device URIs with password, option and path, a stopped queue's state) but for ConfigTime, skipped the queues without a network printer, and succeeded without the unreachable one; two runs at once and a slow printer ended within their limits, the PPDs and catalogs unchanged" ||
  echo "$failures faults"
exit $((failures > 0))
