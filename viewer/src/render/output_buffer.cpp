/*
 * Empties the buffer into the sink with one write.
 */
#include "output_buffer.h"

namespace msgview {

void OutputBuffer::WriteOutBuffer() {
  sink_.Write(std::string_view(buffer_, used_));
  used_ = 0;
}

}  // namespace msgview
