# The VCF fixture of import_vcf as BCF: the export must be the same.
src="$(dirname "$0")/../import_vcf"
cp "$src"/map.txt "$src"/patients.txt "$src"/controls.txt .
bcftools view --no-version -Ob -o in.bcf "$src"/in.vcf
mkdir -p out
