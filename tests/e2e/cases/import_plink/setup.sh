# PLINK .bed of 7 variants x 4 samples (P1 P2 C1 N1), SNP-major: magic 6c 1b 01, then one byte
# per variant, sample 1 in the lowest two bits. Codes: 11 homozygous second .bim allele (AA),
# 10 heterozygous (AB), 00 homozygous first allele (BB), 01 missing.
#   rs9   AA AA AA --   0x7f        rs10  AA AB BB AA   0xcb
#   1500  AB AB AA --   0x7a        rs13  (indel)       0xff
#   rs40  AA BB AB AA   0xe3        rs50, rs60 (Y, MT)  0xff 0xff
printf '\x6c\x1b\x01\x7f\xcb\x7a\xff\xe3\xff\xff' > in.bed
mkdir -p out
