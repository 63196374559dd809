#!/usr/bin/env bash
# L'aperçu de bout en bout, contre son ancre : le plus simple programme équivalent (Pango écrit
# « Bonjour Léa » en Inter gras sur une image grise de 976 × 1296, que Cairo écrit en PNG).
#   1. hyperfine : les deux commandes par tours alternés (même charge de la machine pour les
#      deux), moyennes sur tous les tours et rapport (objectif : au plus 1,2) ;
#   2. les étapes de `pavoix apercu` : jalons notés par bench/etapes_apercu.c (préchargée),
#      médianes du temps écoulé et du temps processeur (tous fils) de chaque étape ;
#   3. trois états : temps moyen et mémoire de pointe.
# Usage : cmake --build build --target bench && bench/apercu.sh [dossier de build] [tours] [lancements] [mesures]
#   (défauts : 10 tours, 21 lancements jalonnés, 20 mesures par état)
set -euo pipefail
racine=$(dirname "$(dirname "$(readlink -f "$0")")")
build=$(readlink -f "${1:-$racine/build}")
tours=${2:-10}
lancements=${3:-21}
mesures=${4:-20}
pavoix=$build/pavoix
ancre=$build/bench/ancre_apercu
etapes=$build/bench/libetapes_apercu.so
for f in "$pavoix" "$build/libpavoix-carte.so" "$ancre" "$etapes"; do
  [[ -e $f ]] || { echo "construire d'abord (cmake --build build --target bench) : $f absent" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine manquant (scripts/dependances)" >&2; exit 1; }

dossier=$(mktemp -d)
trap 'rm -rf -- "$dossier"' EXIT
export HOME=$dossier XDG_CONFIG_HOME=$dossier/config

echo "== pavoix apercu contre l'ancre ($tours tours alternés de 5 + 5)"
for ((i = 0; i < tours; i++)); do
  hyperfine -N --warmup 1 --runs 5 --export-json "$dossier/tour$i.json" \
    -n ancre "$ancre $dossier/ancre.png" -n apercu "$pavoix apercu $dossier/a.png --prenom Léa" >/dev/null 2>&1
done
python3 - "$dossier" "$tours" <<'PY'
import json, statistics, sys
dossier, tours = sys.argv[1], int(sys.argv[2])
t = {"ancre": [], "apercu": []}
for i in range(tours):
    for r in json.load(open(f"{dossier}/tour{i}.json"))["results"]:
        t[r["command"]] += r["times"]
for nom, x in t.items():
    print(f"{nom:<8} moyenne {statistics.mean(x)*1e3:7.1f} ms ± {statistics.stdev(x)*1e3:5.1f}   médiane {statistics.median(x)*1e3:7.1f} ms   ({len(x)} mesures)")
print(f"rapport  moyenne {statistics.mean(t['apercu'])/statistics.mean(t['ancre']):.2f}   médiane {statistics.median(t['apercu'])/statistics.median(t['ancre']):.2f}")
PY

echo "== étapes de pavoix apercu (médianes de $lancements lancements)"
python3 - "$pavoix" "$etapes" "$dossier" "$lancements" <<'PY'
import os, statistics, subprocess, sys, time
pavoix, etapes, dossier, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
jalons = os.path.join(dossier, "jalons")
lancements = []
for _ in range(n):
    if os.path.exists(jalons):
        os.remove(jalons)
    t0 = time.monotonic_ns()
    env = dict(os.environ, LD_PRELOAD=etapes, ETAPES_APERCU=jalons, ETAPES_T0_NS=str(t0))
    subprocess.run([pavoix, "apercu", os.path.join(dossier, "e.png"), "--prenom", "Léa"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    fin = (time.monotonic_ns() - t0) / 1e6
    j = {}
    for ligne in open(jalons):
        nom, mur, cpu = ligne.split()
        j[nom] = (float(mur), float(cpu))
    j.setdefault("ecrit", j["sortie"])  # écriture par un autre appel : comptée jusqu'à la sortie
    j["fin"] = (fin, j["sortie"][1])
    lancements.append(j)
etapes = [("exécutable, cœur", None, "module"), ("module (dlopen)", "module", "module_fin"),
          ("modèle, image", "module_fin", "logo"), ("logo", "logo", "logo_fin"),
          ("polices", "polices", "polices_fin"), ("dessin", "polices_fin", "png"), ("PNG", "png", "png_fin"),
          ("écriture", "png_fin", "ecrit"), ("fin", "ecrit", "fin")]
print(f"{'étape':<18}{'écoulé':>9}{'processeur':>12}")
for nom, a, b in etapes:
    mur = statistics.median(r[b][0] - (r[a][0] if a else 0) for r in lancements)
    cpu = statistics.median(r[b][1] - (r[a][1] if a else 0) for r in lancements)
    print(f"{nom:<18}{mur:7.1f}ms{cpu:10.1f}ms")
print(f"{'total':<18}{statistics.median(r['fin'][0] for r in lancements):7.1f}ms"
      f"{statistics.median(r['fin'][1] for r in lancements):10.1f}ms")
PY

echo "== trois états"
for etat in attente ouverture codecomplet; do
  hyperfine -N --warmup 3 --runs "$mesures" --export-json "$dossier/$etat.json" \
    "$pavoix apercu $dossier/$etat.png --etat $etat --prenom Léa" >/dev/null 2>&1
  moyenne=$(python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results'][0]; print('%.1f ms ± %.1f' % (r['mean']*1e3, r['stddev']*1e3))" "$dossier/$etat.json")
  pointe=$( { /usr/bin/time -f %M "$pavoix" apercu "$dossier/m.png" --etat "$etat" >/dev/null; } 2>&1 | tail -1)
  printf 'apercu %-12s %s   mémoire de pointe %s Kio\n' "$etat" "$moyenne" "$pointe"
done
