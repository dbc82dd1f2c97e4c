// Native byte buffers, file streams and threads: small collected classes of
// the runtime that the framework's buffers and streams build on.
//
// QzDataBuffer owns its bytes (system allocator) and frees them when the
// collector destroys it. QzFileStream owns its open file and closes it on
// CloseFile or destruction; its position and length are 32-bit and track the
// file as this stream saw it (writes past the end raise the length). Stream
// operations on a closed stream give -1 (AtEnd) or 0 (everything else).
// Every open file stream is on one process-wide list, so that the end of the
// process closes (and so flushes) whatever is still open, on every exit path.
// QzThread runs Body() on an operating-system thread that is never joined.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "runtime/gc.h"
#include "runtime/string.h"

class QzDataBuffer : public Object {
 public:
  uint8_t* bytes = nullptr;  // byteLength bytes from malloc, or null
  int32_t byteLength = 0;

  QzDataBuffer() {}
  // Adopts a malloc'd block of length bytes.
  QzDataBuffer(uint8_t* adopted, int32_t length) : bytes(adopted), byteLength(length) {}
  ~QzDataBuffer() override;
  void TraceRefs() override {}
};

// Byte-level stream interface.
class QzStream : public Object {
 public:
  virtual int32_t AtEnd() = 0;
  virtual void CloseFile() = 0;
  virtual int32_t StreamLength() = 0;
  virtual int32_t StreamPosition() = 0;
  virtual int32_t SeekTo(int32_t position) = 0;
  // offset and count must lie inside the buffer (RequireBufferRange).
  virtual int32_t ReadInto(QzDataBuffer* buffer, int32_t offset, int32_t count) = 0;
  virtual int32_t WriteFrom(QzDataBuffer* buffer, int32_t offset, int32_t count) = 0;
};

class QzFileStream : public QzStream {
 public:
  std::FILE* file = nullptr;
  int32_t position = 0;
  int32_t fileLength = 0;

  ~QzFileStream() override;
  void TraceRefs() override {}

  // Opens through the host's OpenMappedFile: "r" reads, "w" creates or
  // empties, "u" reads and writes (creating a missing file). False for any
  // other mode, on an already open stream, or when the open fails.
  bool OpenPath(const String& path, const String& mode);

  int32_t AtEnd() override;
  void CloseFile() override;
  int32_t StreamLength() override;
  int32_t StreamPosition() override;
  int32_t SeekTo(int32_t position) override;
  int32_t ReadInto(QzDataBuffer* buffer, int32_t offset, int32_t count) override;
  int32_t WriteFrom(QzDataBuffer* buffer, int32_t offset, int32_t count) override;

 private:
  // The direction of the last transfer since the last seek: C streams need
  // a seek between a read and a write in either order.
  enum class Transfer : int32_t { None, Read, Write };
  Transfer lastTransfer = Transfer::None;
  QzFileStream* previousOpen = nullptr;  // the list of open streams
  QzFileStream* nextOpen = nullptr;
  void TurnTo(Transfer direction);
  void JoinOpenList();
  void LeaveOpenList();
  friend void CloseOpenFileStreams();
};

// Raises "<call>: range outside the data buffer" unless count bytes from
// offset on lie inside buffer (a null buffer, or one without bytes, holds
// none). Stream transfers call it before touching the file or the bytes.
void RequireBufferRange(const char* call, const QzDataBuffer* buffer, int32_t offset,
                        int32_t count);

// Closes every file stream that is still open (a shutdown step).
void CloseOpenFileStreams();

// A new open stream, or null. Mode "a" opens as "u" positioned at the end.
QzFileStream* CreateFileStream(const String& path, const String& mode);

class QzThread : public Object {
 public:
  // The state stays an int32 field; these name its values.
  enum : int32_t { ThreadNeverStarted = 0, ThreadRunning = 1, ThreadFinished = 2 };
  // Written by the started thread, read by others: atomic so that the
  // hand-over is well defined.
  std::atomic<int32_t> state{ThreadNeverStarted};
  Object* result = nullptr;  // left by the body; deliberately not traced

  // Starts Body() on a new detached thread unless it is running already.
  // Ends the process with "CreateThread failed!" when no thread can be made.
  virtual void Launch();
  virtual bool Running();
  virtual Object* ResultValue();
  virtual void SetResultValue(Object* value);
  virtual void Body() {}
};
