# The VCF fixture of import_vcf with a folder of per-chromosome maps in the layout
# "position rate cM", the chromosome named by the file name: with a header, without one,
# and gzip-compressed. The export must be the same as with the one map file of import_vcf.
here="$(dirname "$0")"
cp "$here"/../import_vcf/in.vcf "$here"/../import_vcf/patients.txt "$here"/../import_vcf/controls.txt .
mkdir -p maps out
printf 'position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n500 666.666667 0.0\n2000 1000.0 1.0\n4000 0.0 3.0\n' \
  > maps/genetic_map_chr1_combined_b37.txt
printf '50 0.0 0.5\n250 0.0 0.5\n' > maps/chr2.txt
printf 'position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n50000 66.666667 10.0\n80000 0.0 12.0\n' | gzip -n > maps/chrX.b37.gmap.gz
