// Linked as the programs are, to see where the linker places their code.
int main() {
  return 0;
}
