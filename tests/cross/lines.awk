# Checks the output of morvu_9 (-v keep=within20) or morvu_10
# (-v keep=all-but-last-negative): two lines ended by CR LF, the first with 20
# values in -50..50 in plain decimal, each followed by a blank, the second with
# the values of the first that the program keeps, in their order.
{ line[NR] = $0 }
function values(text, into,   n, i) {
  if (text !~ /^((0|-?[1-9][0-9]?) )*\r$/) return -1
  n = split(substr(text, 1, length(text) - 1), into, " ")
  for (i = 1; i <= n; ++i) if (into[i] < -50 || into[i] > 50) return -1
  return n
}
END {
  if (NR != 2 || values(line[1], first) != 20 || values(line[2], second) < 0) exit 1
  last = 0
  for (i = 1; i <= 20; ++i) if (first[i] < 0) last = i
  expected = ""
  for (i = 1; i <= 20; ++i) {
    if (keep == "within20" ? first[i] >= -20 && first[i] <= 20 : i != last)
      expected = expected first[i] " "
  }
  if (expected "\r" != line[2]) exit 1
}
