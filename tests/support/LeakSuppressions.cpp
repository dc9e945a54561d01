// The font library keeps its configuration caches until process exit (the toolkit never
// releases them): not a leak of ours, so LeakSanitizer is told to ignore it. The window and
// skin suites each add this one file to their binary (see their CMakeLists.txt).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
