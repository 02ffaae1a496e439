// Read by LeakSanitizer at exit in the sanitizer build; linked into every test binary that draws
// text (target quarrow_font_leak_suppressions).
//
// fontconfig never frees a few allocations of its own initialisation (FcInit, reached through
// pango and the UI library's font aliases); they are the system library's, made once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
