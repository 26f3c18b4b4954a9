// morvu_3's job as a C++ user would write it with iostreams and std::list, with
// the stream defaults and the default dynamic link: the comparison the scaling
// benchmark prints.
#include <fstream>
#include <iostream>
#include <list>
#include <string>

int main() {
  std::ifstream file("morvu_3_inp.txt");
  if (!file) return 1;
  std::list<std::int32_t> values;
  std::int32_t value;
  while (file >> value) values.push_back(value);
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (*it < 0) it = values.insert(std::next(it), -*it);
  }
  for (std::int32_t v : values) std::cout << v << ' ';
  std::cout.flush();
  std::string line;
  std::getline(std::cin, line);
  return 0;
}
