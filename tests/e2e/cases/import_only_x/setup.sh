# The X records of the import_vcf_ploidy fixture alone: exported, with a warning.
src="$(dirname "$0")/../import_vcf_ploidy"
awk -F'\t' '$1 != "1"' "$src"/in.vcf > in.vcf
cp "$src"/map.txt .
mkdir -p out
