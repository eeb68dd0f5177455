# The one-chromosome fixture of import_no_x, with the X slot reserved.
cp "$(dirname "$0")"/../import_no_x/in.vcf "$(dirname "$0")"/../import_no_x/map.txt .
mkdir -p out
