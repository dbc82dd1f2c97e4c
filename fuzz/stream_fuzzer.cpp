// File streams through their public operations (reads into data buffers,
// writes, seeks, length, position, end test) in any order, against a model
// of the file's bytes. A transfer outside its buffer is a fatal error of the
// caller (the runtime's error ends the process; the stream suites check that
// in a child process), so the harness makes only the transfers that fit and
// checks that a range outside is told from one inside.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_host.h"
#include "host/paths.h"
#include "host/streams.h"
#include "runtime/errors.h"

namespace {

// A broken expectation names itself before the run ends.
#define Check(condition)                                                        \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "stream_fuzzer:%d: %s failed\n", __LINE__, #condition); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

// The file as the stream should have made it.
struct Model {
  std::vector<uint8_t> bytes;
  int64_t position = 0;

  int32_t Read(uint8_t* into, int32_t count) {
    int64_t left = static_cast<int64_t>(bytes.size()) - position;
    int32_t got = static_cast<int32_t>(left <= 0 ? 0 : (left < count ? left : count));
    if (got > 0) std::memcpy(into, bytes.data() + position, static_cast<size_t>(got));
    position += got;
    return got;
  }
  void Write(const uint8_t* from, int32_t count) {
    if (count == 0) return;  // writing nothing moves nothing, past the end included
    if (position + count > static_cast<int64_t>(bytes.size())) bytes.resize(position + count, 0);
    if (count > 0) std::memcpy(bytes.data() + position, from, static_cast<size_t>(count));
    position += count;
  }
};

QzDataBuffer* NewBuffer(int32_t length) {
  uint8_t* bytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length) + 1, 1));
  return GcNew<QzDataBuffer>(bytes, length);
}

// A transfer range: almost always inside a buffer of `length` bytes.
void PickRange(FuzzedDataProvider& in, int32_t length, int32_t* offset, int32_t* count) {
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    *offset = in.ConsumeIntegralInRange<int32_t>(-4, length + 4);
    *count = in.ConsumeIntegralInRange<int32_t>(-4, length + 4);
    return;
  }
  *offset = in.ConsumeIntegralInRange<int32_t>(0, length);
  *count = in.ConsumeIntegralInRange<int32_t>(0, length - *offset);
}

bool Inside(int32_t length, int32_t offset, int32_t count) {
  return offset >= 0 && count >= 0 && int64_t{offset} + count <= length;
}

// One transfer through the stream. A range outside the buffer would end the
// process with the runtime's error, so it is not made: it moves nothing.
int32_t Transfer(QzFileStream* stream, bool read, QzDataBuffer* buffer, int32_t offset,
                 int32_t count) {
  if (!Inside(buffer->byteLength, offset, count)) return 0;
  return read ? stream->ReadInto(buffer, offset, count) : stream->WriteFrom(buffer, offset, count);
}

void Step(FuzzedDataProvider& in, QzFileStream* stream, Model& model) {
  int32_t length = in.ConsumeIntegralInRange<int32_t>(0, 64);
  QzDataBuffer* buffer = NewBuffer(length);
  int32_t offset = 0, count = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {  // read
      PickRange(in, length, &offset, &count);
      int32_t got = Transfer(stream, true, buffer, offset, count);
      if (!Inside(length, offset, count)) {
        Check(got == 0);
        return;
      }
      std::vector<uint8_t> want(static_cast<size_t>(count) + 1);
      Check(got == model.Read(want.data(), count));
      Check(std::memcmp(buffer->bytes + offset, want.data(), static_cast<size_t>(got)) == 0);
      return;
    }
    case 1: {  // write
      std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(static_cast<size_t>(length));
      if (!fill.empty()) std::memcpy(buffer->bytes, fill.data(), fill.size());
      PickRange(in, length, &offset, &count);
      int32_t put = Transfer(stream, false, buffer, offset, count);
      if (!Inside(length, offset, count)) {
        Check(put == 0);
        return;
      }
      Check(put == count);
      model.Write(buffer->bytes + offset, count);
      return;
    }
    default: {  // seek: a refused one (negative) leaves the position alone
      int32_t target = in.ConsumeIntegralInRange<int32_t>(-8, static_cast<int32_t>(model.bytes.size()) + 8);
      if (target >= 0) model.position = target;
      Check(stream->SeekTo(target) == model.position);
    }
  }
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  Check(file != nullptr);
  ReadRestOfFile(file, bytes, SIZE_MAX);
  std::fclose(file);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Model model;
  model.bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 256));
  std::string path = fuzzhost::WriteInput("stream.bin", model.bytes.data(), model.bytes.size());
  QzFileStream* stream = CreateFileStream(String::FromUtf8(path), String("u"));
  Check(stream != nullptr);
  while (in.remaining_bytes() > 0) {
    Step(in, stream, model);
    Check(stream->StreamPosition() == model.position);
    Check(stream->StreamLength() == static_cast<int32_t>(model.bytes.size()));
    Check(stream->AtEnd() == (model.position == static_cast<int64_t>(model.bytes.size()) ? 1 : 0));
  }
  stream->CloseFile();
  Check(FileBytes(path) == model.bytes);
  fuzzhost::FinishInput();
  return 0;
}
