# The VCF fixture of import_vcf with biallelic indels kept (the symbolic <DEL> is still skipped).
src="$(dirname "$0")/../import_vcf"
cp "$src"/in.vcf "$src"/map.txt "$src"/patients.txt "$src"/controls.txt .
mkdir -p out
