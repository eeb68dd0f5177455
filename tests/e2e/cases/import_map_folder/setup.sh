# The VCF fixture of import_vcf with a folder of per-chromosome map files.
here="$(dirname "$0")"
cp "$here"/../import_vcf/in.vcf "$here"/../import_vcf/patients.txt "$here"/../import_vcf/controls.txt .
cp -r "$here"/../import_map_pattern/maps .
mkdir -p out
