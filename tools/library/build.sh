#!/bin/sh
# Rebuilds every built-in library model into resources/Library (Python 3 only).
exec python3 "$(dirname "$0")/build_library.py" "$@"
