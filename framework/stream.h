// Byte buffers and streams for framework and game code, over the host's
// native buffer and file stream.
//
// c_DataBuffer owns its bytes (freed by the native destructor). c_FileStream
// holds its native stream from OpenStream until CloseStream (closing twice is
// harmless); a dropped stream is closed when the collector destroys the
// native one. Writes go through WriteFully, which keeps writing until every
// byte is out and throws c_StreamWriteError (naming the stream) when a write
// makes no progress. Text is written as its bare encoding: no byte-order
// mark, no length, no terminator.
//
// Files that must survive a failed write or a crash are rewritten as a text
// file set (framework/files.h), not through a stream.
#pragma once

#include <cstdint>
#include <vector>

#include "host/streams.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/string.h"

class c_DataBuffer : public QzDataBuffer {
 public:
  // A buffer of length bytes (negative counts as 0); contents undefined.
  explicit c_DataBuffer(int32_t length);

  // Encodes text with "utf8" or "ascii" and copies as much as fits from
  // address on. Returns the full encoded length, even when less was stored.
  // Any other encoding name is a fatal error.
  int32_t StoreText(int32_t address, const String& text, const String& encoding);
};

class c_Stream : public Object {
 public:
  // Bytes of buffer from offset on, at most count; returns the count written.
  virtual int32_t WriteBytes(c_DataBuffer* buffer, int32_t offset, int32_t count) = 0;
  virtual void CloseStream() = 0;

  // Writes all count bytes or throws c_StreamWriteError for this stream. A
  // range outside the buffer is the fatal error "WriteFully: range outside
  // the data buffer", raised before anything is written.
  void WriteFully(c_DataBuffer* buffer, int32_t offset, int32_t count);
  // Writes the encoding of text ("utf8" or "ascii"), nothing else. A leading
  // U+FEFF written as UTF-8 reads back as a byte-order mark and is dropped
  // (see AppendUtf8 in runtime/convert.h).
  void WriteText(const String& text, const String& encoding);
};

class c_FileStream : public c_Stream {
 public:
  Ref<QzFileStream> nativeStream;  // null once closed

  explicit c_FileStream(QzFileStream* native) : nativeStream(native) {}
  void TraceRefs() override;

  // A stream on path opened with mode "r", "w", "u" or "a"; null when the
  // file cannot be opened (no error is raised).
  static c_FileStream* OpenStream(const String& path, const String& mode);

  // 0 once the stream is closed; a range outside the buffer is the fatal
  // error "WriteBytes: range outside the data buffer".
  int32_t WriteBytes(c_DataBuffer* buffer, int32_t offset, int32_t count) override;
  void CloseStream() override;
};

class c_StreamError : public ThrowableObject {
 public:
  Ref<c_Stream> failedStream;

  explicit c_StreamError(c_Stream* stream) : failedStream(stream) {}
  void TraceRefs() override;
};

class c_StreamWriteError : public c_StreamError {
 public:
  using c_StreamError::c_StreamError;
};
