// partitions: writes the partition list files 2.txt to 9.txt into the
// current folder.
#include "listfile.h"

int main() { runPartitionsProgram(); }
