# Plots the cost growth measured by pelbo_bench --growth; call with -e "folder='...'".
set terminal pngcairo size 720,440 font "Sans,10"
set grid
set key top left
set xlabel "file size (MiB), skip 1000, no crop"
set ylabel "seconds (median)"
set xrange [0:*]
set yrange [0:*]
set output folder."/growth-size.png"
set title "Time against file size"
plot folder."/growth-size.dat" using 1:2 with linespoints lw 2 pt 7 title "Pelbo ProcessFile", \
     folder."/growth-size.dat" using 1:3 with linespoints lw 2 pt 5 title "dd bs=1M"

set output folder."/growth-count.png"
set title "Time against file count"
set xlabel "files of 4 KiB, skip 10"
plot folder."/growth-count.dat" using 1:2 with linespoints lw 2 pt 7 title "Pelbo ProcessFile, one log line each"
