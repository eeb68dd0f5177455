# The VCF fixture of import_vcf: patients only, frequencies from two samples that are not exported.
src="$(dirname "$0")/../import_vcf"
cp "$src"/in.vcf "$src"/map.txt "$src"/patients.txt .
mkdir -p out
