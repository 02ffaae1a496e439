// Read by LeakSanitizer at exit in the sanitizer build. GTK, WebKit and the GLib type system
// keep what they made for the life of the process and never free it; the helper's own objects
// are checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
