// Linked into the program and the test programs of sanitizer builds only
// (TESSARY_SANITIZE), never into a release. Mesa unloads its
// driver when the display closes at exit, before the leak checker runs; the
// blocks the driver keeps would then show under an unknown module, which no
// suppression can name. Keeping every loaded library mapped lets
// scripts/lsan.supp suppress them by library name while our own blocks are
// still checked.
extern "C" int dlclose(void *) {
    return 0;
}
