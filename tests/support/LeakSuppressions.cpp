// The font library keeps its configuration caches until process exit (the toolkit never
// releases them), and so does the web engine its browser context: not leaks of ours, so
// LeakSanitizer is told to ignore them. The window, skin and telemetry suites each add this
// one file to their binary (see their CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libQt6WebEngineCore.so\n";
}
