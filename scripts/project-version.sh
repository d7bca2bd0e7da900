#!/usr/bin/env bash
# Prints the project's version, as CMakeLists.txt sets it (the one place).
sed -n 's/^project(Brontavia VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
