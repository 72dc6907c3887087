/* A shared library without the filter's entry points. */
__attribute__((visibility("default"))) int NotAFilter(void) { return 0; }
