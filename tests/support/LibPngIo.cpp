/*
 * Callbacks for png_set_read_fn and png_set_write_fn, each recovering its LibPngInput or vector
 * from libpng's io pointer; a read running past the span calls png_error, which does not return.
 */
#include "support/LibPngIo.h"

#include <cstring>
#include <vector>

namespace tessel::test {

void ReadFromInput(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<LibPngInput*>(png_get_io_ptr(png));
  if (count > input->data.size() - input->at) png_error(png, "read past the end");
  std::memcpy(out, input->data.data() + input->at, count);
  input->at += count;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void NoFlush(png_structp) {}

}  // namespace tessel::test
