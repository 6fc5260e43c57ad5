// Built into the table tool and the unit tests only under the sanitizers. fontconfig, which
// cairo asks for the plot's fonts, loses a few patterns of its own that LeakSanitizer reports
// at exit, whatever the caller frees: they are fontconfig's, and only they are let pass, without
// the table of suppressions used that would otherwise land on standard error.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
