# The genotypes of import_plink with an IID used in two families: samples are named FID_IID.
src="$(dirname "$0")/../import_plink"
cp "$src"/in.bim "$src"/map4.txt .
bash "$src"/setup.sh
