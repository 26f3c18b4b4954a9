/* The start-up yardstick: a static C program that writes its argument with
   one write and exits. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc > 1 && write(1, argv[1], strlen(argv[1])) < 0) return 1;
  return 0;
}
