// Read by LeakSanitizer at exit in the sanitizer build, where this program runs as a build step.
//
// fontconfig never frees a few allocations of its own initialisation (reached through pango);
// they are the system library's, made once per process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
