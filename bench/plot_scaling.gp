# Plots bench/morvu_3_scaling.sh's figures beside them, into the build tree
# (build/check-release/morvu_3_scaling.png); out='docs/morvu_3_scaling.png'
# replaces the plot docs/performance.md shows:
#   gnuplot -e "data='build/check-release/morvu_3_scaling.dat'" bench/plot_scaling.gp
if (!exists("out")) out = data[1:strlen(data) - 4] . ".png"
set terminal pngcairo size 960,440 font ",10" noenhanced
set output out
set multiplot layout 1,2 title "morvu_3 on numbers of 1 to 10 digits, half negative (amd64)"
set logscale x
set xrange [700000:70000000]
set xlabel "input numbers"
set key top left
set grid
rows(p) = sprintf("< awk '$2 == \"%s\"' %s", p, data)
programs = "morvu_3 null machine list iostream"
label(p) = p eq "morvu_3" ? "morvu_3 > file" : p eq "null" ? "morvu_3 > /dev/null" : \
           p eq "machine" ? "machine floor" : p eq "list" ? "list floor" : "iostream"
# One colour per program in both panels.
colour(p) = p eq "morvu_3" ? 1 : p eq "null" ? 2 : p eq "machine" ? 3 : p eq "list" ? 4 : 5
set ylabel "ns per number (wall)"
set logscale y
set yrange [10:1000]
plot for [p in programs] rows(p) using 1:3 with linespoints lw 2 lt colour(p) title label(p)
# /dev/null changes the time only.
set ylabel "peak bytes per number"
unset logscale y
set yrange [0:60]
set key bottom right
plot for [p in "morvu_3 machine list iostream"] rows(p) using 1:4 with linespoints lw 2 \
     lt colour(p) title label(p)
unset multiplot
