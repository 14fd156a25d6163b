#!/usr/bin/env bash
# Background work starts one way: no thread, thread pool or event loop of its own in src/ outside
# core/shell/background, except the keyring's thread (QtKeychain's jobs need an event loop of their own).
# Usage: check-background.sh [SRC_DIR]; prints what it finds and fails when it finds anything.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}
allowed='^core/shell/background\.cpp:|^core/db/conn_secrets\.cpp:[0-9]+:.*new QThread\b'
# std::thread as a type (std::thread::hardware_concurrency is fine), pools, QtConcurrent, QThread made or
# derived from, and a QEventLoop object (its flags, as processEvents takes them, are fine).
pattern='std::j?thread(?!::)|std::async|QThread::create|QThreadPool|QtConcurrent|new QThread\b|public QThread\b|QEventLoop\s*(\w+\s*[;({]|[({])|\.detach\(\)'
found=$(cd "$src" && grep -rnP --include='*.cpp' --include='*.h' "$pattern" . | sed 's|^\./||' | grep -Ev "$allowed" || true)
if [ -n "$found" ]; then
  echo "Background work outside core/shell/background (use RunInBackground, StartInBackground or RunWithDialog):"
  echo "$found"
  exit 1
fi
echo "check-background: one way to run work off the window's thread"
