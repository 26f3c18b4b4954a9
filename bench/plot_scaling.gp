# gnuplot -e "data='BUILD_DIR/morvu_3_scaling.dat'" bench/plot_scaling.gp
set terminal pngcairo size 900,420 font ",10"
set output 'docs/morvu_3_scaling.png'
set multiplot layout 1,2 title "morvu\\_3 on 1 to 10 digit numbers, half negative (stdout a file)"
set logscale x
set xlabel "input numbers"
set key top left
set grid
set ylabel "ns per number"
set yrange [0:*]
plot for [p in "morvu_3 floor iostream"] data using 1:(strcol(2) eq p ? $3 : 1/0) \
     with linespoints title p
set ylabel "peak bytes per number"
plot for [p in "morvu_3 floor iostream"] data using 1:(strcol(2) eq p ? $4 : 1/0) \
     with linespoints title p
unset multiplot
