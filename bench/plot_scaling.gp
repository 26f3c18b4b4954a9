# Plots bench/morvu_3_scaling.sh's figures into docs/morvu_3_scaling.png:
#   gnuplot -e "data='build/check-release/morvu_3_scaling.dat'" bench/plot_scaling.gp
set terminal pngcairo size 900,420 font ",10" noenhanced
set output 'docs/morvu_3_scaling.png'
set multiplot layout 1,2 title "morvu_3 on numbers of 1 to 10 digits, half negative (stdout a file)"
set logscale x
set xrange [700000:30000000]
set xlabel "input numbers"
set key top right
set grid
rows(p) = sprintf("< awk '$2 == \"%s\"' %s", p, data)
set ylabel "ns per number"
set yrange [0:*]
plot for [p in "morvu_3 floor iostream"] rows(p) using 1:3 with linespoints lw 2 title p
set ylabel "peak bytes per number"
set yrange [0:60]
plot for [p in "morvu_3 floor iostream"] rows(p) using 1:4 with linespoints lw 2 title p
unset multiplot
