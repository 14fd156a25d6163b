#!/usr/bin/env bash
# Fault runs of folioquell-cli import on a local database: 20 kill -9 in mid-import (every other one beside a
# second importer) and 10 full disks (the file size limit of the process, its signal ignored, so writes fail as
# on a full disk). After each: every printed identifier is stored whole, no orphan rows, no duplicate
# identifier, integrity_check ok. Needs sqlite3. Usage: scripts/fault-run.sh [BUILD_DIR]
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
B=${1:-$top/build}/bin/folioquell-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
D=$work/db
export HOME=$work/home XDG_CONFIG_HOME=$work/home/c XDG_DATA_HOME=$work/home/d
mkdir -p files $HOME
for i in $(seq 1 200); do printf '%%PDF-1.4\n%% doc %d\n%%%%EOF\n' $i > files/f$i.pdf; done
$B --local $D create-db >/dev/null
F=$($B --local $D mkdir 0 Inbox)
injected=0; survived=0; lost=0
check() { # $1: file with printed ids
  local bad=0
  for id in $(cat $1); do
    n=$(sqlite3 $D/pvx.sqlite "select (select count(*) from doc where id=$id)+(select count(*) from doc_refs where doc_id=$id)+(select count(*) from referenc where doc_id=$id)")
    [ "$n" = "3" ] || { bad=$((bad+1)); }
  done
  orphans=$(sqlite3 $D/pvx.sqlite "select (select count(*) from doc where id not in (select doc_id from doc_refs))+(select count(*) from doc_refs where doc_id not in (select id from doc))+(select count(*) from referenc where doc_id not in (select doc_id from doc_refs))+(select count(*) from doc_refs where doc_id not in (select doc_id from referenc))")
  dup=$(sqlite3 $D/pvx.sqlite "select count(*)-count(distinct id) from doc")
  integ=$(sqlite3 $D/pvx.sqlite "pragma integrity_check")
  lost=$((lost+bad))
  if [ $bad = 0 ] && [ "$orphans" = 0 ] && [ "$dup" = 0 ] && [ "$integ" = ok ]; then survived=$((survived+1)); else echo "FAULT: bad=$bad orphans=$orphans dup=$dup integ=$integ"; fi
}
# kill -9 mid-import, 20 times (also with a second importer running)
for r in $(seq 1 20); do
  "$B" --local $D import --folder $F files/*.pdf > out$r.txt 2>/dev/null &
  p=$!
  if [ $((r % 2)) = 0 ]; then $B --local $D import --folder $F files/f1*.pdf > side$r.txt 2>/dev/null & fi
  sleep 0.$((RANDOM % 9 + 1))
  kill -9 $p 2>/dev/null; wait $p 2>/dev/null; wait
  injected=$((injected+1))
  cat out$r.txt side$r.txt 2>/dev/null > ids$r.txt
  check ids$r.txt
done
# full disk: the file size limit of the process (writes past it fail as on a full disk), 10 times
for r in $(seq 1 10); do
  size=$(stat -c %s $D/pvx.sqlite); wal=$(stat -c %s $D/pvx.sqlite-wal 2>/dev/null || echo 0)
  lim=$(( 40 + r * 40 ))
  ( trap '' XFSZ; ulimit -f $lim; $B --local $D import --folder $F files/*.pdf > full$r.txt 2> fullerr$r.txt )
  injected=$((injected+1))
  check full$r.txt
  grep -v "^\"Error" fullerr$r.txt | grep -q -i "disk\|too large\|space\|full" || echo "full-disk run $r: no cause named: $(head -c 200 fullerr$r.txt)"
done
echo "faults injected: $injected  survived (every reported document present, no orphans, no duplicate id, integrity ok): $survived  reported documents lost: $lost"
echo "documents in the database: $(sqlite3 $D/pvx.sqlite 'select count(*) from doc')"
