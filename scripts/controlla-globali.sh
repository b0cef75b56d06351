#!/usr/bin/env bash
# The library and the program keep no state of their own between calls: no
# writable variable at namespace scope. Lists the writable data symbols of
# every object built from src/ and fails on any that is not one of the
# compiler's own (vtables, type information, exception-handling references)
# or a table a function prepares once for itself (a function-local static).
#
#   bash scripts/controlla-globali.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

oggetti=$(find "$build/CMakeFiles/vl2dump_core.dir" "$build/CMakeFiles/VL2dump.dir" -name '*.o' | sort)
[ -n "$oggetti" ] || { echo "no objects in $build: build it first" >&2; exit 1; }
trovati=0
for o in $oggetti; do
  # Objects in writable sections: .data and .bss and their variants, but not
  # .data.rel.ro, which holds constants that need relocating (tables of
  # pointers) and is read-only once the program has started.
  while read -r sezione nome; do
    case "$nome" in
      _ZTV* | _ZTI* | _ZTS* | DW.ref.* | _ZZ* | _ZGVZ*) ;;
      *) echo "writable data at namespace scope: $nome ($sezione) in ${o#"$build"/}"; trovati=1 ;;
    esac
  done < <(objdump -t "$o" | perl -ne 'print "$1 $2\n" if /^[0-9a-f]+ .{7} (\.(?:data|bss)\S*)\t[0-9a-f]+ +(?:\.hidden )?(\S+)$/ && $1 !~ /^\.data\.rel\.ro/ && $2 ne $1')
done
[ "$trovati" = 0 ] && echo "no writable data at namespace scope in $(wc -w <<<"$oggetti") objects"
exit "$trovati"
