# The PLINK fixture of import_plink with pools from lists (not the .fam phenotypes), in list order.
src="$(dirname "$0")/../import_plink"
cp "$src"/in.fam "$src"/in.bim "$src"/map4.txt .
bash "$src"/setup.sh
