// Read by LeakSanitizer at exit in the sanitizer build.
//
// fontconfig never frees a few allocations of its own initialisation (FcInit, reached through
// pango and our font aliases); they are the system library's, made once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
