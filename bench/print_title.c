/* The yardstick for the dialog's start: a C program that prints the dialog's title line and
   ends, built with the same flags. What a start costs below that is the system's. */
#include <stdio.h>

int main(void) {
    return fputs("Omnidirectional directivity from beamwidth\r\n", stdout) < 0 ? 1 : 0;
}
