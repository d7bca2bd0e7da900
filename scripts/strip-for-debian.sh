#!/bin/sh
# Strips a binary of the package as Debian's own dh_strip does: symbols not
# needed to run, and the compiler's .comment and .note sections. CPack runs
# it on every installed program.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
