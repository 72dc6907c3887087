// The in-memory test host: include this one header.
//   mem_storage.h  streams, HostFile objects, host call log, fault injection
//   recorder.h     output routines, call records, break answers, expectations
//   driver.h       the library and a document driven through the entry table
//   message.h      property streams and stream names
//
// A test, in short:
//
//   testhost::MemStorage storage;
//   testhost::PutClassAndProperties(storage, "IPM.Note",
//       testhost::PropertyStream().Entry(testhost::kTagImportance, 2));
//   storage.Put("__substg1.0_0037001E", testhost::Text("Hi"));
//   storage.faults().shortReadMax = 1;              // a host that trickles
//   testhost::Driver driver(storage);               // declare storages first
//   driver.out().ScriptBreaks(VW_BREAK_LINE, {0, 1});
//   ASSERT_EQ(driver.Render(), VW_STATUS_OK);       // open, section, one read
//   EXPECT_TRUE(testhost::SameCalls(driver.out().calls(), expected));
//   EXPECT_EQ(storage.events()[0], testhost::QueryEvent());
//
// The driver checks the handle contract after every entry point and reports
// breaches as test failures; link msgfilter_testhost and it comes with it.
#ifndef MSGFILTER_TESTS_SUPPORT_TEST_HOST_H
#define MSGFILTER_TESTS_SUPPORT_TEST_HOST_H

#include "driver.h"
#include "mem_storage.h"
#include "message.h"
#include "recorder.h"

#endif
