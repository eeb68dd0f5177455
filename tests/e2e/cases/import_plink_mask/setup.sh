# The .bed fileset of import_plink with a mask: chr1 1000 (rs10) and X 60000 (rs40, code 23 in
# the .bim) lie in its regions, chr1 400 and 1500 just outside them.
src="$(dirname "$0")/../import_plink"
cp "$src"/in.bim "$src"/in.fam "$src"/map4.txt .
printf '\x6c\x1b\x01\x7f\xcb\x7a\xff\xe3\xff\xff' > in.bed
printf 'chr1\t400\t1000\nchrX\t59999\t60000\n1\t1500\t2000\n' > mask.bed
mkdir -p out
