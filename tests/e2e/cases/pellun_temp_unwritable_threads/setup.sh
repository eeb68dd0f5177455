mkdir -p out/tempFileRepeat001.txt
