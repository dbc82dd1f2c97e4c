// Data buffers and file streams on real files in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/stream.h"
#include "runtime/convert.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the stream classes against real files: a test opens a stream into this shared reference,
// writes, closes it, then reads the file back and compares exact bytes. Being a global reference,
// it keeps the stream reachable through the full collections that some tests force. Fatal errors
// end the process, so those tests run their calls in a child and check the report. TearDown clears
// the reference, so each test begins with none.
GlobalRef<c_FileStream> openStream;

using twtest::ReadFile;

// Takes raw UTF-16 units, so a test can give a character such as 0x20AC, or half of a surrogate
// pair, by number and not depend on how the source file is encoded.
String Units(std::initializer_list<uint16_t> units) {
  std::vector<uint16_t> v(units);
  return String::FromUnits(v.data(), static_cast<int32_t>(v.size()));
}

class StreamTest : public ::testing::Test {
 protected:
  twtest::TempFolder folder{"tw-stream"};
  // Must stay below folder: members are initialised in declaration order, and this one reads the
  // folder's path.
  const std::string dir = folder.Root();

  void SetUp() override { twtest::StartCollector(); }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own CloseStream, so the stream may still be open
    // here. After a normal end this is a second close, which has to be harmless.
    if (openStream) openStream->CloseStream();
    openStream = nullptr;
  }
  // Writes text with WriteText into a fresh file and returns the bytes.
  std::string WriteAndRead(const String& text, const char* encoding) {
    // Every call uses the same name, so the exact comparisons in a loop of cases depend on mode
    // "w" emptying the file first.
    std::string path = dir + "/out.txt";
    openStream = c_FileStream::OpenStream(String::FromUtf8(path), "w");
    EXPECT_NE(openStream.get(), nullptr);
    openStream->WriteText(text, encoding);
    // Close before reading: written bytes may still sit in a buffer until then.
    openStream->CloseStream();
    return ReadFile(path);
  }
};

// The file must hold the encoded text and nothing else: no byte order mark, length or terminator,
// and no bytes at all for an empty string. "ascii" keeps the low byte of each unit, so 0xE9 stays
// E9 and 0x20AC becomes AC, while "utf8" gives those two characters two and three bytes.
TEST_F(StreamTest, WriteTextWritesExactlyTheEncoding) {
  struct Case {
    String text;
    const char* encoding;
    std::string bytes;
  } cases[] = {
      {String(), "utf8", ""},
      {Units({'c', 'a', 'f', 0xE9}), "utf8", "caf\xC3\xA9"},
      {Units({0x20AC, 'x'}), "utf8", "\xE2\x82\xAC" "x"},
      {Units({'c', 'a', 'f', 0xE9}), "ascii", "caf\xE9"},
      {Units({0x20AC}), "ascii", "\xAC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteAndRead(c.text, c.encoding), c.bytes) << c.encoding;
  }
}

TEST_F(StreamTest, Utf8TextReadsBackAsTheSameUnits) {
  // One character for each UTF-8 length from one to three bytes, then a surrogate pair that must
  // come back as the same two units, and a newline that must not be expanded.
  String text = Units({'A', 0xE9, 0x20AC, 0xD83D, 0xDE00, '\n'});
  std::string bytes = WriteAndRead(text, "utf8");
  String back = DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()),
                           static_cast<int32_t>(bytes.size()));
  EXPECT_TRUE(back == text);
}

// The return value is the encoded length, not the number of bytes stored: "ab", two bytes for 0xE9
// and "c" make 5 in utf8, and 4 in ascii. With 6 bytes of buffer and address 2 there is room for
// 4, so the "c" is dropped and the result is still 5.
TEST_F(StreamTest, StoreTextCopiesWhatFitsAndReturnsTheFullLength) {
  struct Case {
    int32_t bufferLength;
    int32_t address;
    const char* encoding;
    int32_t expectReturn;
    // Literals such as "\xA9" "c." are split because a hex escape takes every hex digit that
    // follows it, and c is one.
    std::string expectBytes;  // the whole buffer afterwards ('.' = untouched)
  } cases[] = {
      {6, 0, "utf8", 5, "ab\xC3\xA9" "c."},
      {6, 2, "utf8", 5, "..ab\xC3\xA9"},
      {6, 4, "utf8", 5, "....ab"},
      {6, 6, "utf8", 5, "......"},   // at the very end: nothing stored
      {6, 9, "utf8", 5, "......"},   // past the end
      {6, -2, "utf8", 5, "......"},  // before the start: nothing stored
      {6, 1, "ascii", 4, ".ab\xE9" "c."},
  };
  String text = Units({'a', 'b', 0xE9, 'c'});
  for (const Case& c : cases) {
    c_DataBuffer* buffer = GcNew<c_DataBuffer>(c.bufferLength);
    // The filler makes a stray byte before the address or after the text visible in the comparison
    // of the whole buffer.
    std::fill(buffer->bytes, buffer->bytes + c.bufferLength, '.');
    EXPECT_EQ(buffer->StoreText(c.address, text, c.encoding), c.expectReturn);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->bytes), c.bufferLength), c.expectBytes)
        << c.encoding << " at " << c.address;
  }
}

TEST_F(StreamTest, UnknownEncodingIsFatalAndNamesIt) {
  auto result = twtest::RunInChild([] {
    c_DataBuffer* buffer = GcNew<c_DataBuffer>(4);
    // The two characters fit in the 4 bytes, so the encoding name is the only thing that can be
    // refused.
    buffer->StoreText(0, "ab", "latin1");
  });
  twtest::ExpectFatalReport(result, "Invalid string encoding:latin1");
}

// Mode "w" can create a file but not the folders above it, and "r" needs the file itself to exist.
// Both report this with null and do not throw.
TEST_F(StreamTest, OpenInAMissingFolderGivesNull) {
  EXPECT_EQ(c_FileStream::OpenStream(String::FromUtf8(dir + "/no/such/file.txt"), "w"), nullptr);
  EXPECT_EQ(c_FileStream::OpenStream(String::FromUtf8(dir + "/missing.txt"), "r"), nullptr);
}

TEST_F(StreamTest, AppendModeContinuesAtTheEnd) {
  std::string path = dir + "/log.txt";
  // The second pass opens the file that the first one closed, so "two" has to land after "one,"; a
  // mode that emptied the file would leave only "two".
  for (const char* part : {"one,", "two"}) {
    openStream = c_FileStream::OpenStream(String::FromUtf8(path), "a");
    ASSERT_NE(openStream.get(), nullptr);
    twtest::FullCycles();  // the native stream lives through its holder
    ASSERT_TRUE(GcIsLiveObject(openStream->nativeStream.get()));
    openStream->WriteText(part, "utf8");
    openStream->CloseStream();
  }
  EXPECT_EQ(ReadFile(path), "one,two");
}

TEST_F(StreamTest, ClosingTwiceIsHarmlessAndLaterWritesFail) {
  std::string path = dir + "/twice.txt";
  openStream = c_FileStream::OpenStream(String::FromUtf8(path), "w");
  ASSERT_NE(openStream.get(), nullptr);
  openStream->WriteText("kept", "utf8");
  openStream->CloseStream();
  // A null native stream marks the closed state, which the second close and the later write both
  // meet.
  EXPECT_EQ(openStream->nativeStream.get(), nullptr);
  openStream->CloseStream();
  EXPECT_EQ(ReadFile(path), "kept");
  // After closing, a write reports failure instead of touching the file.
  try {
    openStream->WriteText("more", "utf8");
    ADD_FAILURE() << "a write on a closed stream succeeded";
  } catch (ThrowableObject* thrown) {
    // Errors are thrown as pointers to the common base, so the cast is what proves the kind of
    // error before its stream is compared.
    auto* error = dynamic_cast<c_StreamWriteError*>(thrown);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->failedStream.get(), openStream.get());
  }
  EXPECT_EQ(ReadFile(path), "kept");
}

TEST_F(StreamTest, AWriteWithoutProgressThrowsForTheStream) {
  // This device opens normally but refuses written data as if the disk were full. Systems without
  // it skip the test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  openStream = c_FileStream::OpenStream("/dev/full", "w");
  ASSERT_NE(openStream.get(), nullptr);
  // Larger than any stdio buffer, so the device's refusal reaches the write.
  std::string big(200000, 'x');
  String text = String::FromUtf8(big);
  try {
    openStream->WriteText(text, "ascii");
    ADD_FAILURE() << "writing to a full device succeeded";
  } catch (ThrowableObject* thrown) {
    auto* error = dynamic_cast<c_StreamWriteError*>(thrown);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->failedStream.get(), openStream.get());
    // The error keeps its stream alive through the collector.
    GlobalRef<c_StreamWriteError> held;
    // The error needs its own global reference before openStream is cleared. From then on the
    // error's failedStream field is what must keep the stream alive.
    held = error;
    openStream->CloseStream();
    openStream = nullptr;
    twtest::FullCycles();
    // New small objects take over freed storage, so a stream wrongly collected above would not
    // pass for a live one by luck.
    twtest::Churn<c_DataBuffer>(50, 0);
    EXPECT_TRUE(GcIsLiveObject(held->failedStream.get()));
    held = nullptr;
  }
}

// A stream that takes at most `step` bytes per call, and none once `limit`
// bytes are in, so WriteFully must resume where each short write stopped.
class TrickleStream : public c_Stream {
 public:
  TrickleStream(int32_t step, int32_t limit) : step(step), limit(limit) {}
  int32_t WriteBytes(c_DataBuffer* buffer, int32_t offset, int32_t count) override {
    // The smallest of the three limits decides. With step 3, limit 5 and a request for 8,
    // successive calls return 3, 2 and then 0, which is the lack of progress that WriteFully must
    // notice.
    int32_t n = std::min({count, step, limit - static_cast<int32_t>(out.size())});
    // A negative count would turn into a huge size_t, so the length is held at zero or above.
    out.append(reinterpret_cast<char*>(buffer->bytes) + offset, static_cast<size_t>(std::max(n, 0)));
    return n;
  }
  void CloseStream() override {}
  int32_t step, limit;
  std::string out;
};

TEST_F(StreamTest, WriteFullyResumesAfterShortWritesAndThrowsWhenTheyStop) {
  struct Case {
    int32_t step, limit;
    bool throws;
    std::string written;
  } cases[] = {
      {1, 100, false, "cdefghij"},
      {3, 100, false, "cdefghij"},
      {100, 100, false, "cdefghij"},
      {3, 5, true, "cdefg"},   // progress, then none: the error, bytes so far kept
      {3, 0, true, ""},        // no progress at all
  };
  // The range written is 8 bytes from offset 2, "cdefghij". The bytes on either side differ from
  // it, so a wrong start or a resume at the wrong place shows in the output.
  c_DataBuffer* buffer = GcNew<c_DataBuffer>(12);
  buffer->StoreText(0, "abcdefghijkl", "ascii");
  for (const Case& c : cases) {
    // A new stream for each case, since out keeps growing for as long as a stream lives.
    TrickleStream* stream = GcNew<TrickleStream>(c.step, c.limit);
    bool threw = false;
    try {
      stream->WriteFully(buffer, 2, 8);
    } catch (ThrowableObject* thrown) {
      auto* error = dynamic_cast<c_StreamWriteError*>(thrown);
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->failedStream.get(), stream);
      threw = true;
    }
    EXPECT_EQ(threw, c.throws) << c.step << "/" << c.limit;
    EXPECT_EQ(stream->out, c.written) << c.step << "/" << c.limit;
  }
}

// A range outside the buffer is the caller's error: fatal, naming the call
// made, whichever stream it reaches and even once the stream is closed.
TEST_F(StreamTest, ABufferRangeOutsideTheBufferIsFatal) {
  std::string path = dir + "/range.txt";
  // All ranges are for a 4-byte buffer. An empty range is still refused when it starts at 5. In
  // the last case 1 + INT32_MAX wraps to a negative number, which a plain "sum is at most 4" test
  // would accept.
  struct Case {
    const char* name;
    int32_t offset, count;
  } cases[] = {
      {"one past the end", 3, 2},
      {"empty past the end", 5, 0},
      {"negative offset", -1, 2},
      {"negative count", 0, -1},
      {"offset + count wraps in 32 bits", 1, INT32_MAX},
  };
  for (const Case& c : cases) {
    auto bytes = [&](c_Stream* s, c_DataBuffer* b) { s->WriteBytes(b, c.offset, c.count); };
    auto fully = [&](c_Stream* s, c_DataBuffer* b) { s->WriteFully(b, c.offset, c.count); };
    // The closed variant shows that the range is checked before the closed state: otherwise the
    // write would throw the stream error and not be fatal.
    struct Call {
      const char* name;
      bool closeFirst;
      std::function<void(c_Stream*, c_DataBuffer*)> write;
    } calls[] = {
        {"WriteBytes", false, bytes}, {"WriteBytes", true, bytes}, {"WriteFully", false, fully}};
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(call.name) + (call.closeFirst ? " after closing, " : ", ") + c.name);
      auto r = twtest::RunInChild([&] {
        c_FileStream* stream = c_FileStream::OpenStream(String::FromUtf8(path), "w");
        c_DataBuffer* buffer = GcNew<c_DataBuffer>(4);
        buffer->StoreText(0, "abcd", "ascii");
        if (call.closeFirst) stream->CloseStream();
        call.write(stream, buffer);
        // Reached only if the write came back. Closing then puts any bytes it wrote into the file,
        // where the parent's check for an empty file finds them.
        stream->CloseStream();
      });
      twtest::ExpectFatalReport(r, std::string(call.name) + ": range outside the data buffer");
      EXPECT_EQ(ReadFile(path), "");
    }
  }
  // WriteFully checks before the first write, for a stream of any kind.
  auto r = twtest::RunInChild([] {
    c_DataBuffer* buffer = GcNew<c_DataBuffer>(4);
    // TrickleStream checks no range itself, and its first two one-byte writes would lie inside the
    // buffer. The report therefore has to come from a check of the whole range, 2 + 3 against 4,
    // made up front.
    GcNew<TrickleStream>(1, 100)->WriteFully(buffer, 2, 3);
  });
  twtest::ExpectFatalReport(r, "WriteFully: range outside the data buffer");
}

// The legal side of the range check: a range may end exactly at 4, and an empty one may start
// there. WriteFully with count 0 must return quietly and not take zero bytes written for a stalled
// stream. The file holds the writes in call order, "cd" and then "abcd".
TEST_F(StreamTest, BufferRangesEndingAtTheEdgesWriteExactly) {
  std::string path = dir + "/range.txt";
  openStream = c_FileStream::OpenStream(String::FromUtf8(path), "w");
  c_DataBuffer* buffer = GcNew<c_DataBuffer>(4);
  buffer->StoreText(0, "abcd", "ascii");
  EXPECT_EQ(openStream->WriteBytes(buffer, 2, 2), 2);
  EXPECT_EQ(openStream->WriteBytes(buffer, 4, 0), 0);
  openStream->WriteFully(buffer, 0, 4);
  openStream->WriteFully(buffer, 4, 0);
  openStream->CloseStream();
  EXPECT_EQ(ReadFile(path), "cdabcd");
}

}  // namespace
