// [SECTION] Data buffers
// [SECTION] File streams
// [SECTION] Threads
#include "host/streams.h"

#include <pthread.h>

#include <cstdlib>

#include "host/game_host.h"
#include "host/paths.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/ranges.h"

// ---- [SECTION] Data buffers

QzDataBuffer::~QzDataBuffer() { std::free(bytes); }

// ---- [SECTION] File streams

namespace {

// Files open through the host's path scheme; without a host, as plain paths.
std::FILE* OpenThroughHost(const String& path, const char* mode) {
  if (currentHost) return currentHost->OpenMappedFile(path, mode);
  std::string native = NativePathBytes(path);
  return native.empty() ? nullptr : std::fopen(native.c_str(), mode);
}

QzFileStream* firstOpenStream = nullptr;

}  // namespace

void RequireBufferRange(const char* call, const QzDataBuffer* buffer, int32_t offset,
                        int32_t count) {
  // A missing buffer, or one without bytes, holds nothing to transfer.
  int64_t length = buffer && buffer->bytes ? buffer->byteLength : 0;
  RequireRange(SpanInside(offset, count, length), call, "range outside the data buffer");
}

QzFileStream::~QzFileStream() { CloseFile(); }

void QzFileStream::JoinOpenList() {
  nextOpen = firstOpenStream;
  if (nextOpen) nextOpen->previousOpen = this;
  firstOpenStream = this;
  AddShutdownStep(CloseOpenFileStreams);
}

void QzFileStream::LeaveOpenList() {
  if (previousOpen) previousOpen->nextOpen = nextOpen;
  if (nextOpen) nextOpen->previousOpen = previousOpen;
  if (firstOpenStream == this) firstOpenStream = nextOpen;
  previousOpen = nextOpen = nullptr;
}

void CloseOpenFileStreams() {
  while (firstOpenStream) firstOpenStream->CloseFile();
}

bool QzFileStream::OpenPath(const String& path, const String& mode) {
  if (file) return false;
  if (mode == "r") {
    file = OpenThroughHost(path, "rb");
  } else if (mode == "w") {
    file = OpenThroughHost(path, "wb");
  } else if (mode == "u") {
    file = OpenThroughHost(path, "rb+");
    if (!file) file = OpenThroughHost(path, "wb+");  // a missing file is created
  }
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  fileLength = static_cast<int32_t>(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  position = 0;
  lastTransfer = Transfer::None;
  JoinOpenList();
  return true;
}

int32_t QzFileStream::AtEnd() {
  if (!file) return -1;
  return position == fileLength ? 1 : 0;
}

void QzFileStream::CloseFile() {
  if (!file) return;
  LeaveOpenList();
  std::fclose(file);
  file = nullptr;
  position = 0;
  fileLength = 0;
}

int32_t QzFileStream::StreamLength() { return fileLength; }

int32_t QzFileStream::StreamPosition() { return position; }

int32_t QzFileStream::SeekTo(int32_t target) {
  if (!file) return 0;
  std::fseek(file, target, SEEK_SET);
  position = static_cast<int32_t>(std::ftell(file));
  lastTransfer = Transfer::None;
  return position;
}

// A buffered file must be repositioned between a read and a write in either
// order, or the second transfer goes to the wrong place.
void QzFileStream::TurnTo(Transfer direction) {
  if (lastTransfer != Transfer::None && lastTransfer != direction) std::fseek(file, 0, SEEK_CUR);
  lastTransfer = direction;
}

int32_t QzFileStream::ReadInto(QzDataBuffer* buffer, int32_t offset, int32_t count) {
  RequireBufferRange("ReadInto", buffer, offset, count);
  if (!file || count == 0) return 0;
  TurnTo(Transfer::Read);
  int32_t got = static_cast<int32_t>(std::fread(buffer->bytes + offset, 1, count, file));
  position += got;
  return got;
}

int32_t QzFileStream::WriteFrom(QzDataBuffer* buffer, int32_t offset, int32_t count) {
  RequireBufferRange("WriteFrom", buffer, offset, count);
  if (!file || count == 0) return 0;
  TurnTo(Transfer::Write);
  int32_t put = static_cast<int32_t>(std::fwrite(buffer->bytes + offset, 1, count, file));
  position += put;
  // Only bytes written lengthen the file: writing nothing at a position past
  // the end (after a seek there) leaves it as it was.
  if (put > 0 && position > fileLength) fileLength = position;
  return put;
}

QzFileStream* CreateFileStream(const String& path, const String& mode) {
  QzFileStream* stream = GcNew<QzFileStream>();
  bool append = mode == "a";
  if (!stream->OpenPath(path, append ? String("u") : mode)) return nullptr;
  if (append) stream->SeekTo(stream->StreamLength());
  return stream;
}

// ---- [SECTION] Threads

namespace {
void* ThreadEntry(void* argument) {
  QzThread* thread = static_cast<QzThread*>(argument);
  thread->Body();
  thread->state = QzThread::ThreadFinished;
  return nullptr;
}
}  // namespace

void QzThread::Launch() {
  if (state == ThreadRunning) return;
  result = nullptr;
  state = ThreadRunning;
  pthread_t handle;
  if (pthread_create(&handle, nullptr, ThreadEntry, this) != 0) {
    PrintLine("CreateThread failed!");
    EndProcess(-1);
  }
  pthread_detach(handle);
}

bool QzThread::Running() { return state == ThreadRunning; }

Object* QzThread::ResultValue() { return result; }

void QzThread::SetResultValue(Object* value) { result = value; }
