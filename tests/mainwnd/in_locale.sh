#!/bin/sh
# Runs a test program in the locale named first (LC_ALL, and LC_NUMERIC and LC_TIME too: the
# window fixtures drop LC_ALL so that LANG picks the viewer's language, and those two categories
# are what shape numbers and dates). Exit 77, which the test entry takes as skipped, when the
# locale is not installed here.
set -u
loc=$1
shift
if [ -n "$(LC_ALL=$loc locale 2>&1 >/dev/null)" ]; then
  echo "the locale $loc is not installed here: skipped"
  exit 77
fi
LC_ALL=$loc LC_NUMERIC=$loc LC_TIME=$loc BBV_DECIMAL_COMMA_RUN=1 exec "$@"
