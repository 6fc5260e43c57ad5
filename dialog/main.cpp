// omnidir: directivity of an omnidirectional pattern from its beamwidth and pointing angle.
#include "dialog/dialog_driver.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
    omnidir::for_rtl_init_(argc, argv);
    omnidir::dialog_driver();
}
