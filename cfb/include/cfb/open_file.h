// Opening a file to read it whole, without waiting forever on a named pipe.
// open(2) of a FIFO for reading waits until a program opens it for writing,
// which may never happen; the loaders of both storages open their files
// through OpenForReading instead (POSIX only).
#ifndef MSGFILTER_CFB_OPEN_FILE_H
#define MSGFILTER_CFB_OPEN_FILE_H

#include <cstdint>
#include <string>

namespace cfb {

// How long a named pipe is given for a writer to open it or for its first
// bytes, so that a writer started a moment before the reader (a job in the
// background) is still met.
inline constexpr int kPipeWriterWaitMs = 500;

// The text of the failure of a named pipe that has no writer.
inline constexpr const char *kNoWriterText = "no writer on the pipe";

struct OpenedFile {
  int fd = -1;            // blocking, close-on-exec; -1 on failure
  int error = 0;          // the errno value of a failed open or fstat
  bool noWriter = false;  // failed: a pipe with nothing in it and no writer
  int firstByte = -1;     // a byte read while looking for the writer, to be read first; or -1
  // What fstat said of the file when it was opened: a regular file (and its
  // size then), a directory, or neither (a pipe, a device).
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;
};

// Opens `path` for reading. The open itself never waits. A named pipe (or an
// anonymous one, such as a shell's <(...)) that holds no bytes yet gets
// kPipeWriterWaitMs for its writer; a pipe that then has neither bytes nor a
// writer fails with noWriter. A pipe with a writer is read as any file: the
// reads wait for its bytes. A directory is opened too: the caller decides.
OpenedFile OpenForReading(const std::string &path);

}  // namespace cfb

#endif  // MSGFILTER_CFB_OPEN_FILE_H
