# Writes an input file for morvu_3 with every form of number it reads, in
# random order and lengths: decimal and $, x, X, 0x, 0X hexadecimal, with and
# without a sign, with leading zeros, the limits of 32 bits, and every
# separator byte. Run with LC_ALL=C; -v count=N numbers, -v seed=S.
# Separators are written as the bytes 128 + s and mapped down by tr, since
# not every awk can write a NUL byte.
function separator(   s) {
  do s = int(rand() * 33); while (s == 26)
  return sprintf("%c", 128 + s)
}
function zeros(most,   n, text) {
  n = rand() < 0.7 ? 0 : int(rand() * (most + 1))
  text = ""
  while (n-- > 0) text = text "0"
  return text
}
function sign(   r) {
  r = rand()
  return r < 0.45 ? "-" : r < 0.55 ? "+" : ""
}
function decimal(   s, digits, limit, v) {
  s = sign()
  digits = 1 + int(rand() * 10)
  limit = s == "-" ? 2147483648 : 2147483647
  v = int(rand() * 10 ^ digits)
  if (v > limit) v = v % (limit + 1)
  return s zeros(40) sprintf("%.0f", v)
}
function hex(   prefixes, digits, text, i, d) {
  split("$ x X 0x 0X", prefixes, " ")
  digits = 1 + int(rand() * 8)
  text = ""
  for (i = 0; i < digits; ++i) {
    d = substr("0123456789abcdefABCDEF", 1 + int(rand() * 22), 1)
    text = text d
  }
  return sign() prefixes[1 + int(rand() * 5)] zeros(20) text
}
BEGIN {
  srand(seed)
  split("2147483647 +2147483647 -2147483648 -2147483647 0 -0 +0 $80000000 -$80000000 " \
        "$FFFFFFFF $7FFFFFFF 0xffffffff X80000000 -x1 000000000000000000000000000000000000005 " \
        "$000000000000000000000000000FFFFFFFF -00000000000000000000000000002147483648",
        limits, " ")
  for (i = 0; i < count; ++i) {
    r = rand()
    if (r < 0.02) token = limits[1 + int(rand() * 17)]
    else if (r < 0.7) token = decimal()
    else token = hex()
    printf "%s", token
    n = 1 + int(rand() * 3)
    while (n-- > 0) printf "%s", separator()
  }
}
