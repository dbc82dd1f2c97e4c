// File streams on real files, data buffers and the native thread.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "host/paths.h"
#include "host/streams.h"
#include "tests/host/support/host_fakes.h"
#include "tests/host/support/temp_dir.h"
#include "tests/support/child_process.h"

namespace {

// The stream tests put real files into the test's temporary working directory, open them through
// CreateFileStream and move bytes between file and QzDataBuffer. Position, length and return
// values are checked while the stream is open. Where a write is checked, the stream is closed
// before the file is read back, so the comparison sees what reached the file. The thread tests at
// the end use no files: they start a worker, hold it until told to go on, and poll its state from
// the test's own thread.
class StreamTest : public TempDirTest {
 protected:
  FakePlatform platform;
  QzGlfwGame host{&platform};  // streams open through the host's path scheme

  // Copies the text into a new buffer. The spare byte keeps the allocation above zero for an empty
  // text; byteLength leaves it out, so range checks see the text's own size.
  static QzDataBuffer* Buffer(const std::string& bytes) {
    QzDataBuffer* b = GcNew<QzDataBuffer>();
    b->bytes = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    b->byteLength = static_cast<int32_t>(bytes.size());
    std::memcpy(b->bytes, bytes.data(), bytes.size());
    return b;
  }
};

// Position and length are compared only when the stream opens; rows that are refused carry zeros
// there.
struct ModeCase {
  const char* mode;
  bool fileExists;  // "0123456789" before opening
  bool opens;
  int32_t position;
  int32_t length;
  const char* contentAfter;  // nullptr: no file afterwards
};

// "r" needs the file, "w" empties it, "u" keeps it and starts at 0, "a" keeps it and starts at its
// end; the last three create a missing file. The "rb" row shows that a mode must match whole, not
// by its first letter, and that a refused mode leaves the file's bytes alone.
TEST_F(StreamTest, OpeningModes) {
  const ModeCase cases[] = {
      {"r", true, true, 0, 10, "0123456789"},
      {"r", false, false, 0, 0, nullptr},
      {"w", true, true, 0, 0, ""},
      {"w", false, true, 0, 0, ""},
      {"u", true, true, 0, 10, "0123456789"},
      {"u", false, true, 0, 0, ""},
      {"a", true, true, 10, 10, "0123456789"},
      {"a", false, true, 0, 0, ""},
      {"x", true, false, 0, 0, "0123456789"},
      {"rb", true, false, 0, 0, "0123456789"},
      {"", false, false, 0, 0, nullptr},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string("mode '") + c.mode + (c.fileExists ? "' on a file" : "' no file"));
    // The rows share one file name. Without this, the ten bytes left by the first row would still
    // be there for the second, which expects no file.
    std::remove("f.bin");
    if (c.fileExists) WriteBytes("f.bin", "0123456789");
    QzFileStream* s = CreateFileStream("f.bin", String::FromUtf8(c.mode));
    EXPECT_EQ(s != nullptr, c.opens);
    if (s) {
      EXPECT_EQ(s->StreamPosition(), c.position);
      EXPECT_EQ(s->StreamLength(), c.length);
      s->CloseFile();
    }
    // An empty string means the file must exist with no bytes; nullptr means that opening must not
    // have created it.
    if (c.contentAfter) {
      EXPECT_EQ(ReadBytes("f.bin"), c.contentAfter);
    } else {
      EXPECT_FALSE(twtest::FileExists("f.bin"));
    }
  }
}

// Five bytes written at 3 overwrite the 'd' and add four more: 3 + 5 = 8, the new position and
// length.
TEST_F(StreamTest, WritingPastTheEndRaisesTheLength) {
  WriteBytes("f.bin", "abcd");
  QzFileStream* s = CreateFileStream("f.bin", "u");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SeekTo(3), 3);
  EXPECT_EQ(s->AtEnd(), 0);
  EXPECT_EQ(s->WriteFrom(Buffer("VWXYZ"), 0, 5), 5);
  EXPECT_EQ(s->StreamPosition(), 8);
  EXPECT_EQ(s->StreamLength(), 8);
  EXPECT_EQ(s->AtEnd(), 1);
  s->CloseFile();
  EXPECT_EQ(ReadBytes("f.bin"), "abcVWXYZ");
}

// Only bytes written lengthen the file: a seek past the end alone, or an
// empty write there, leaves the length as the file has it.
TEST_F(StreamTest, EmptyWritePastTheEndKeepsTheLength) {
  WriteBytes("f.bin", "abcd");
  QzFileStream* s = CreateFileStream("f.bin", "u");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SeekTo(10), 10);
  EXPECT_EQ(s->WriteFrom(Buffer("xyz"), 1, 0), 0);
  EXPECT_EQ(s->StreamLength(), 4);
  EXPECT_EQ(s->AtEnd(), 0);
  // Two bytes from buffer offset 1 ("yz") land at 10 and 11, giving length 12; the gap from 4 to 9
  // reads back as zeros.
  EXPECT_EQ(s->WriteFrom(Buffer("xyz"), 1, 2), 2);
  EXPECT_EQ(s->StreamLength(), 12);
  s->CloseFile();
  // The count is given because a string built from the bare literal would stop at its first NUL.
  EXPECT_EQ(ReadBytes("f.bin"), std::string("abcd\0\0\0\0\0\0yz", 12));
}

// Offset 2 and count 2 pick "ab" out of the buffer, and 10 + 2 = 12 is the new length.
TEST_F(StreamTest, AppendContinuesAtTheEnd) {
  WriteBytes("log.txt", "0123456789");
  QzFileStream* s = CreateFileStream("log.txt", "a");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->WriteFrom(Buffer("--ab--"), 2, 2), 2);
  EXPECT_EQ(s->StreamLength(), 12);
  s->CloseFile();
  EXPECT_EQ(ReadBytes("log.txt"), "0123456789ab");
}

// No seek separates the two directions, so the stream itself has to carry the position across: 3
// after the first read, 5 after the write, 7 after the second read.
TEST_F(StreamTest, ReadsAndWritesInterleaved) {
  WriteBytes("f.bin", "0123456789");
  QzFileStream* s = CreateFileStream("f.bin", "u");
  QzDataBuffer* into = Buffer("....");
  EXPECT_EQ(s->ReadInto(into, 1, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(into->bytes), 4), ".012");
  EXPECT_EQ(s->WriteFrom(Buffer("AB"), 0, 2), 2);  // straight after a read
  EXPECT_EQ(s->ReadInto(into, 0, 2), 2);            // straight after a write
  EXPECT_EQ(std::string(reinterpret_cast<char*>(into->bytes), 2), "56");
  EXPECT_EQ(s->StreamPosition(), 7);
  s->CloseFile();
  EXPECT_EQ(ReadBytes("f.bin"), "012AB56789");
}

// Asking for eight bytes with three left gives three and leaves the stream at its end at once; a
// further read gives 0.
TEST_F(StreamTest, ShortReadAtTheEnd) {
  WriteBytes("f.bin", "xyz");
  QzFileStream* s = CreateFileStream("f.bin", "r");
  QzDataBuffer* into = Buffer("12345678");
  EXPECT_EQ(s->ReadInto(into, 0, 8), 3);
  EXPECT_EQ(s->StreamPosition(), 3);
  EXPECT_EQ(s->AtEnd(), 1);
  EXPECT_EQ(s->ReadInto(into, 0, 8), 0);
}

// A stream never opened and one closed again answer alike, and closing twice is harmless. The -1
// from AtEnd sets them apart from an open stream, which gives 0 or 1; an empty file is at its end
// from the start.
TEST_F(StreamTest, ClosedStreamsAnswerMinusOneOrZero) {
  QzFileStream* s = GcNew<QzFileStream>();
  QzDataBuffer* b = Buffer("abc");
  EXPECT_EQ(s->AtEnd(), -1);
  EXPECT_EQ(s->SeekTo(2), 0);
  EXPECT_EQ(s->ReadInto(b, 0, 3), 0);
  EXPECT_EQ(s->WriteFrom(b, 0, 3), 0);
  s->CloseFile();
  s->CloseFile();
  WriteBytes("empty.bin", "");
  s = CreateFileStream("empty.bin", "r");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->AtEnd(), 1);
  EXPECT_FALSE(s->OpenPath("empty.bin", "r")) << "an open stream refuses another file";
  s->CloseFile();
  s->CloseFile();
  EXPECT_EQ(s->AtEnd(), -1);
  EXPECT_EQ(s->StreamLength(), 0);
}

// A transfer outside its buffer is the caller's error: fatal, naming the
// call, before the file or the bytes are touched.
TEST_F(StreamTest, TransfersOutsideTheBufferAreFatal) {
  // A range is valid when offset and count are not negative and their sum is at most 4. So 2 + 3
  // fails, and so does offset 5 with nothing to move. 2 + INT32_MAX turns negative in 32 bits and
  // would slip past a check made on that sum.
  struct Case {
    const char* name;
    bool toNull;  // a null buffer instead of the 4-byte one
    int32_t offset, count;
  } cases[] = {
      {"one past the end", false, 2, 3},
      {"the whole buffer and one", false, 0, 5},
      {"empty past the end", false, 5, 0},
      {"negative offset", false, -1, 2},
      {"negative count", false, 1, -1},
      {"offset + count wraps in 32 bits", false, 2, INT32_MAX},
      {"most negative offset", false, INT32_MIN, 4},
      {"a byte into no buffer", true, 0, 1},
  };
  WriteBytes("f.bin", "0123456789");
  for (const Case& c : cases) {
    for (const char* call : {"ReadInto", "WriteFrom"}) {
      SCOPED_TRACE(std::string(call) + ", " + c.name);
      // The fatal error ends the process, so each call runs in a child and the parent goes on to
      // the next case.
      twtest::ChildResult r = twtest::RunInChild([&] {
        QzFileStream* s = CreateFileStream("f.bin", "u");
        QzDataBuffer* b = c.toNull ? nullptr : Buffer("abcd");
        if (std::string(call) == "ReadInto") {
          s->ReadInto(b, c.offset, c.count);
        } else {
          s->WriteFrom(b, c.offset, c.count);
        }
        s->CloseFile();
      });
      twtest::ExpectFatalReport(r, std::string(call) + ": range outside the data buffer");
      EXPECT_EQ(ReadBytes("f.bin"), "0123456789");
    }
  }
  // A closed stream checks the range all the same: the error is the call's.
  twtest::ChildResult r =
      twtest::RunInChild([&] { GcNew<QzFileStream>()->ReadInto(Buffer("ab"), 1, 2); });
  twtest::ExpectFatalReport(r, "ReadInto: range outside the data buffer");
}

// Offset 4 with count 0 is still inside a 4-byte buffer, and an empty transfer needs no buffer at
// all. The read stops at 3 and the write covers 3 to 6, so "012", "a012" and "789" make up the
// file.
TEST_F(StreamTest, TransfersEndingAtTheBufferEdgesMoveExactly) {
  WriteBytes("f.bin", "0123456789");
  QzFileStream* s = CreateFileStream("f.bin", "u");
  ASSERT_NE(s, nullptr);
  QzDataBuffer* b = Buffer("abcd");
  EXPECT_EQ(s->ReadInto(b, 1, 3), 3);  // the last three bytes of the buffer
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->bytes), 4), "a012");
  EXPECT_EQ(s->ReadInto(b, 4, 0), 0);    // empty, at the end of the buffer
  EXPECT_EQ(s->ReadInto(nullptr, 0, 0), 0);
  EXPECT_EQ(s->WriteFrom(b, 0, 4), 4);   // the whole buffer
  EXPECT_EQ(s->WriteFrom(b, 4, 0), 0);
  EXPECT_EQ(s->StreamPosition(), 7);
  s->CloseFile();
  EXPECT_EQ(ReadBytes("f.bin"), "012a012789");
}

// Mode "w" creates missing files, so the null result comes from the path and not from an absent
// file.
TEST_F(StreamTest, UnmappablePathOpensNothing) {
  EXPECT_EQ(CreateFileStream("kelvaran://cloud/x", "w"), nullptr);
}

// A NUL unit would cut the path short at the platform and reach another
// file ("a"): every way from a path to the file system refuses it, through
// the host or with none.
TEST_F(StreamTest, APathHoldingANulOpensNothingWithOrWithoutAHost) {
  const uint16_t units[] = {'a', 0, 'b'};
  const String cut = String::FromUnits(units, 3);
  EXPECT_EQ(host.NativePath(cut), "");
  EXPECT_EQ(NativePathBytes(cut), "");
  EXPECT_EQ(host.OpenMappedFile(cut, "w"), nullptr);
  // currentHost is shared by the whole process: it is put back after the loop, and the checks
  // inside do not return early, so later tests find it unchanged.
  QzGame* saved = currentHost;
  for (QzGame* through : {saved, static_cast<QzGame*>(nullptr)}) {
    currentHost = through;
    EXPECT_EQ(CreateFileStream(cut, "w"), nullptr) << (through ? "host" : "none");
  }
  currentHost = saved;
  EXPECT_FALSE(twtest::FileExists(dir + "/a"));
}

// ---- [SECTION] Threads

class Worker : public QzThread {
 public:
  // Atomic because the test's thread sets it while the worker reads it. It stays true after the
  // first run, so a second run passes straight through Body.
  std::atomic<bool> release{false};
  Object* made;
  explicit Worker(Object* value) : made(value) {}
  void Body() override {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetResultValue(made);
  }
};

// Gives up after 5000 sleeps of at least one millisecond each; state 2 means finished.
bool WaitUntilFinished(QzThread* t) {
  for (int i = 0; i < 5000 && t->state != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return t->state == 2;
}

TEST(ThreadTest, RunsTheBodyOnItsOwnThreadAndCanRunAgain) {
  Object* value = GcNew<Object>();
  Worker* w = GcNew<Worker>(value);
  EXPECT_EQ(w->state, 0);
  EXPECT_FALSE(w->Running());
  w->Launch();
  // Certain to hold, since Body cannot end before release is set below.
  EXPECT_TRUE(w->Running());
  w->Launch();  // running already: nothing
  w->release = true;
  ASSERT_TRUE(WaitUntilFinished(w));
  EXPECT_FALSE(w->Running());
  EXPECT_EQ(w->ResultValue(), value);
  w->Launch();  // a finished thread starts again, its result cleared first
  ASSERT_TRUE(WaitUntilFinished(w));
  EXPECT_EQ(w->ResultValue(), value);
}

}  // namespace
