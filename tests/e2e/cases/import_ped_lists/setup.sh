# The fileset of import_ped with a three-column .map (chr id bp), sample lists that name the
# sample without phenotype as a patient by FID and IID, and indels kept.
here="$(dirname "$0")"
cp "$here"/../import_ped/in.ped "$here"/../import_ped/map.txt .
awk 'BEGIN { OFS = "\t" } { print $1, $2, $4 }' "$here"/../import_ped/in.map > in.map
printf 'F3 U1\nP2\n' > patients.txt
printf 'C1\n' > controls.txt
mkdir -p out
