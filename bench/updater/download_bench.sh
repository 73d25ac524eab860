#!/usr/bin/env bash
# Times CHttpDownload (fetch_file) against `curl -o`, both downloading the same
# file from nginx on loopback, and prints the medians and their ratio.
#   download_bench.sh [SIZE_MB] [ROUNDS]      (defaults: 200 MB, 5 rounds)
# Run from the build's bench/ folder, or set FETCH_FILE to the program.
set -euo pipefail
size_mb=${1:-200}
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
fetch=${FETCH_FILE:-$here/fetch_file}
[ -x "$fetch" ] || { echo "download_bench: $fetch not built" >&2; exit 2; }
command -v curl >/dev/null || { echo "download_bench: curl missing" >&2; exit 2; }

# A figure taken beside other work says nothing of the program.
load_now() { cut -d' ' -f1 /proc/loadavg; }
load_before=$(load_now)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/temp" "$work/out"
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/www/big.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user_line=""
if [ "$(id -u)" -eq 0 ]; then user_line="user root;"; fi
cat > "$work/nginx.conf" <<CONF
$user_line
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  fastcgi_temp_path $work/temp/fastcgi;
  uwsgi_temp_path $work/temp/uwsgi;
  scgi_temp_path $work/temp/scgi;
  default_type application/octet-stream;
  sendfile on;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
/usr/sbin/nginx -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
pid=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/big.bin" 2>/dev/null && break
  sleep 0.1
done
url="http://127.0.0.1:$port/big.bin"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ours=()
theirs=()
for round in $(seq "$rounds"); do
  # Alternate the order so neither tool always meets a warmer cache.
  for tool in fetch curl; do
    if [ $((round % 2)) -eq 0 ]; then tool=$([ "$tool" = fetch ] && echo curl || echo fetch); fi
    rm -f "$work/out/"*
    if [ "$tool" = fetch ]; then
      ours+=("$("$fetch" "$url" "$work/out/ours.bin")")
      cmp -s "$work/out/ours.bin" "$work/www/big.bin" || { echo "download_bench: fetch_file copy differs" >&2; exit 1; }
    else
      theirs+=("$(curl -s -o "$work/out/curl.bin" -w '%{time_total}' "$url")")
    fi
  done
done
t_ours=$(printf '%s\n' "${ours[@]}" | median)
t_curl=$(printf '%s\n' "${theirs[@]}" | median)
echo "file: ${size_mb} MB from nginx on loopback, ${rounds} rounds (median)"
echo "CHttpDownload: ${t_ours} s   (runs: ${ours[*]})"
echo "curl -o:       ${t_curl} s   (runs: ${theirs[*]})"
load_after=$(load_now)
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v a="$t_ours" -v b="$t_curl" -v l1="$load_before" -v l2="$load_after" 'BEGIN {
  quiet = l1 <= 1.5 && l2 <= 1.5
  printf "ratio CHttpDownload / curl: %.2f (goal: at most 1.20) -> %s\n", a / b,
    !quiet ? "no verdict (under load)" : a / b <= 1.2 ? "met" : "NOT met" }'
