// Sanitizer settings for the suites that start the toolkit.
//
// The font library keeps its configuration caches until process exit (the toolkit never
// releases them), and so does the web engine its browser context: not leaks of ours, so
// LeakSanitizer is told to ignore them. The window, skin and telemetry suites each add this
// one file to their binary (see their CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libQt6WebEngineCore.so\n";
}

// The web engine's own code frees some objects through a base type of another size (seen as
// new-delete-type-mismatch inside libQt6WebEngineCore, not in a frame of ours). ASAN_OPTIONS
// from the environment still applies on top of this.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
