mkdir -p out/QZ_002_FoldOverlaps_PatientPool.ps
