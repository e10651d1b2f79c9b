// The node program: one node of the board.
#include <cstdio>

int main(int argc, char** argv) {
  std::fputs("morv-pc: the node is not built yet\n", stderr);
  return 0;
}
