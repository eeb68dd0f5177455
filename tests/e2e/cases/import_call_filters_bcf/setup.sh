# The sequencing fixture of import_call_filters as BCF: the same calls are taken out.
src="$(dirname "$0")/../import_call_filters"
cp "$src"/map.txt "$src"/mask.bed "$src"/patients.txt "$src"/controls.txt .
bcftools view --no-version -Ob -o in.bcf "$src"/in.vcf
mkdir -p out
