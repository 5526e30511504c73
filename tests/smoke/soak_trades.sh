#!/usr/bin/env bash
# The soak driver really trades: a short soak without a lock (a fixed number of replay steps, not
# a time) must end with orders booked and the deposit in the balance; a soak that never trades
# proves nothing about memory with positions and pending orders.
#   soak_trades.sh TESSARO_EXECUTABLE SOAK_SCRIPT
set -uo pipefail
exe="$1" soak="$2"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
TESSARO_EXECUTABLE="$exe" TESSARO_SOAK_STEPS=3000 bash "$soak" 240 0 "$out" > /dev/null
rc=$?
cat "$out"
[ "$rc" -eq 0 ] || { echo "soak_trades: the soak ended with $rc" >&2; exit 1; }
grep -q '^soak: deposited balance=' "$out" || { echo "soak_trades: no deposit was booked" >&2; exit 1; }
last="$(grep '^soak: t=' "$out" | tail -n 1)"
[ -n "$last" ] || { echo "soak_trades: the driver gave no line" >&2; exit 1; }
booked="$(sed -n 's/.* booked=\([0-9]*\) .*/\1/p' <<<"$last")"
balance="$(sed -n 's/.* balance=\(-\{0,1\}[0-9.]*\) .*/\1/p' <<<"$last")"
[ "${booked:-0}" -gt 0 ] || { echo "soak_trades: no order was booked: $last" >&2; exit 1; }
case "$balance" in
  ""|0.00|-0.00) echo "soak_trades: the balance is $balance: $last" >&2; exit 1 ;;
esac
