# A folder in the place of the pool's fold-overlap summary.
mkdir -p out/QZ_FoldOverlap_Summary_PatientPool.txt
