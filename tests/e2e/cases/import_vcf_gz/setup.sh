# The VCF fixture of import_vcf compressed with bgzip: the export must be the same.
src="$(dirname "$0")/../import_vcf"
cp "$src"/map.txt "$src"/patients.txt "$src"/controls.txt .
bcftools view --no-version -Oz -o in.vcf.gz "$src"/in.vcf
mkdir -p out
