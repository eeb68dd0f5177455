# The VCF fixture of import_vcf with one map file per chromosome (the X file in the
# four-column layout without header): the export must be the same.
src="$(dirname "$0")/../import_vcf"
cp "$src"/in.vcf "$src"/patients.txt "$src"/controls.txt .
mkdir -p out
