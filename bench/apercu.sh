#!/usr/bin/env bash
# Le verbe apercu de bout en bout : temps réel (hyperfine) et mémoire de pointe (time -f %M).
#   bench/apercu.sh [build]
set -euo pipefail
racine=$(dirname "$(dirname "$(readlink -f "$0")")")
build=${1:-$racine/build}
dossier=$(mktemp -d)
trap 'rm -rf -- "$dossier"' EXIT
for etat in attente ouverture codecomplet; do
  hyperfine -N --warmup 3 --runs 20 --export-json "$dossier/$etat.json" \
    "$build/pavoix apercu $dossier/$etat.png --etat $etat --prenom Léa" >/dev/null 2>&1
  moyenne=$(python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print('%.1f ms ± %.1f' % (r['mean']*1e3, r['stddev']*1e3))" "$dossier/$etat.json")
  pointe=$( { /usr/bin/time -f %M "$build/pavoix" apercu "$dossier/m.png" --etat "$etat" >/dev/null 2>/dev/null; } 2>&1 )
  pointe=$( { /usr/bin/time -f %M "$build/pavoix" apercu "$dossier/m.png" --etat "$etat" >/dev/null; } 2>&1 | tail -1)
  printf 'apercu %-12s %s   mémoire de pointe %s Kio\n' "$etat" "$moyenne" "$pointe"
done
