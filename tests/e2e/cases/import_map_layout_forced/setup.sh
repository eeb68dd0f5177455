# The PLINK fixture of import_plink with its four-column map under a name ending in .map, which
# would be read as a PLINK .map without --map-layout.
src="$(dirname "$0")/../import_plink"
cp "$src"/in.fam "$src"/in.bim .
cp "$src"/map4.txt hapmap.map
bash "$src"/setup.sh
