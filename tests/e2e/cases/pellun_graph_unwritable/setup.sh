mkdir -p out/GraphOfErrors.ps
