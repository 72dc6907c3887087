// The in-memory test host: include this one header.
//   mem_storage.h  streams, HostFile objects, host call log, fault injection
//   recorder.h     output routines, call records, break answers, expectations
//   driver.h       the library and a document driven through the entry table
//   message.h      property streams and stream names
#ifndef MSGFILTER_TESTS_SUPPORT_TEST_HOST_H
#define MSGFILTER_TESTS_SUPPORT_TEST_HOST_H

#include "driver.h"
#include "mem_storage.h"
#include "message.h"
#include "recorder.h"

#endif
