/* A shared library that is not a message filter: it exports no VwGetRtns. */
int NotAFilter(void) { return 0; }
