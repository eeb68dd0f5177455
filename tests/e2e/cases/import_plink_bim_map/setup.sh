# The PLINK fixture of import_plink, with its own .bim (cM column filled) as the genetic map.
src="$(dirname "$0")/../import_plink"
cp "$src"/in.fam "$src"/in.bim .
bash "$src"/setup.sh
