// fontconfig keeps its configuration, and the fonts added to it, until the
// process ends, and loses a little on a file it cannot read; neither is ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
