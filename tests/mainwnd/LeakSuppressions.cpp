// The font library keeps its configuration caches until process exit (the toolkit never
// releases them): not a leak of ours, so LeakSanitizer is told to ignore it in this binary.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
