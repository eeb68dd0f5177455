# Part files left in the output folder by an earlier run that stopped with an
# error: a level the chromosome does not reach this time, a level part that
# this run writes after another chromosome started the level (opened for
# appending), and a subject's RHSs on a chromosome where it has none now.
mkdir -p out
printf 'old level-3 line\n' > out/QZ_003_FoldOverlaps_PatientPool_chr002.txt
printf 'old level-3 bar\n' > out/QZ_003_FoldOverlaps_PatientPool_chr002.ps
printf 'old level-2 line\n' > out/QZ_002_FoldOverlaps_PatientPool_chr002.txt
printf 'old subject-3 line\n' > out/QZ_003_RHSdata_PatientPool_chr002.txt
printf 'old subject-3 bar\n' > out/QZ_003_RHSdata_PatientPool_chr002.ps
