/*
 * Hands the command line to Run and exits with its result.
 */
#include "run.h"

int main(int argc, char **argv) { return msgview::cli::Run(argc, argv); }
