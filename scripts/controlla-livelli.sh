#!/usr/bin/env bash
# The folders of src/ are layers: the README's "Layout of the source" lists
# them from the command line down, and a folder uses only those below it.
# Fails on an #include of src/ that goes up that list (or names a folder the
# list does not have), and on a folder of src/ the list leaves out.
#
#   bash scripts/controlla-livelli.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders in the README's order, top first.
mapfile -t livelli < <(sed -n '/^## Layout of the source/,/^## /p' README.md | sed -n 's/^- `src\/\([a-z_]*\)\/`.*/\1/p')
[ ${#livelli[@]} -gt 0 ] || { echo "no src/ folders found in the README's \"Layout of the source\"" >&2; exit 1; }
declare -A rango
for i in "${!livelli[@]}"; do rango[${livelli[$i]}]=$i; done

trovati=0
for cartella in src/*/; do
  c=$(basename "$cartella")
  [ -n "${rango[$c]+x}" ] || { echo "src/$c/ is not in the README's \"Layout of the source\""; trovati=1; }
done
while IFS=: read -r file riga incluso; do
  da=${file#src/}; da=${da%%/*}
  a=${incluso%%/*}
  [ -n "${rango[$da]+x}" ] || continue  # reported above
  if [ -z "${rango[$a]+x}" ]; then
    echo "$file:$riga: includes $incluso, from a folder the README's layout does not list"
    trovati=1
  elif [ "${rango[$a]}" -lt "${rango[$da]}" ]; then
    echo "$file:$riga: includes $incluso: $a/ is above $da/ in the README's layout"
    trovati=1
  fi
done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' src/*/ \
           | sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)"$/\1:\2:\3/')
[ "$trovati" = 0 ] && echo "every include of src/ goes down the layers: ${livelli[*]}"
exit "$trovati"
