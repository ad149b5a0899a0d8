/* The least a program that shows its version can do: print one line. The
   benchmark times pindrel-cli --version against it. */
#include <stdio.h>

int main(void) { return puts("pindrel-print-line 0.1.0") < 0; }
