#!/usr/bin/env bash
# Starts and stops the loopback PostgreSQL and MariaDB servers used by the database tests.
# Usage: test-servers.sh start|stop DIR
set -euo pipefail
echo "test-servers: not set up yet"
