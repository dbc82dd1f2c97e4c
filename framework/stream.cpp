#include "framework/stream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/convert.h"

namespace {
// The encoded bytes of text, or a fatal error for an unknown encoding.
std::string EncodeText(const String& text, const String& encoding) {
  std::string out;
  if (encoding == String("utf8")) {
    AppendUtf8(text.Units(), text.UnitCount(), out);
  } else if (encoding == String("ascii")) {
    AppendOneByte(text.Units(), text.UnitCount(), out);
  } else {
    RaiseError(String("Invalid string encoding:") + encoding);
  }
  return out;
}
}  // namespace

// ---- [SECTION] Data buffer

c_DataBuffer::c_DataBuffer(int32_t length) {
  if (length <= 0) return;
  bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (!bytes) ReportFatal("Out of memory");
  byteLength = length;
}

int32_t c_DataBuffer::StoreText(int32_t address, const String& text, const String& encoding) {
  std::string encoded = EncodeText(text, encoding);
  int64_t n = static_cast<int64_t>(encoded.size());
  // A negative address stores nothing rather than writing before the bytes.
  int64_t room = address < 0 ? 0 : static_cast<int64_t>(byteLength) - address;
  int64_t fit = n < room ? n : room;
  if (fit > 0) std::memcpy(bytes + address, encoded.data(), static_cast<size_t>(fit));
  return static_cast<int32_t>(n);
}

// ---- [SECTION] Streams

void c_Stream::WriteFully(c_DataBuffer* buffer, int32_t offset, int32_t count) {
  // Checked once for every stream kind; each step below stays inside it.
  RequireBufferRange("WriteFully", buffer, offset, count);
  while (count > 0) {
    int32_t written = WriteBytes(buffer, offset, count);
    if (written <= 0) throw GcNew<c_StreamWriteError>(this);
    count -= written;
    offset += written;
  }
}

void c_Stream::WriteText(const String& text, const String& encoding) {
  c_DataBuffer* buffer = GcNew<c_DataBuffer>(3 * text.UnitCount());
  int32_t n = buffer->StoreText(0, text, encoding);
  WriteFully(buffer, 0, n);
}

void c_FileStream::TraceRefs() {
  c_Stream::TraceRefs();
  nativeStream.Trace();
}

c_FileStream* c_FileStream::OpenStream(const String& path, const String& mode) {
  QzFileStream* native = CreateFileStream(path, mode);
  if (!native) return nullptr;
  return GcNew<c_FileStream>(native);
}

int32_t c_FileStream::WriteBytes(c_DataBuffer* buffer, int32_t offset, int32_t count) {
  // Checked here so that the error names the caller's call, even once closed.
  RequireBufferRange("WriteBytes", buffer, offset, count);
  // A closed stream writes nothing (WriteFully then reports the failure).
  if (!nativeStream) return 0;
  return nativeStream->WriteFrom(buffer, offset, count);
}

void c_FileStream::CloseStream() {
  if (!nativeStream) return;
  nativeStream->CloseFile();
  nativeStream = nullptr;
}

void c_StreamError::TraceRefs() {
  ThrowableObject::TraceRefs();
  failedStream.Trace();
}
