// Held frames: a frame's GL calls kept back until the frame ends, so that a
// frame that would draw exactly what the last drawn frame drew makes no GL
// call at all. A WebGL canvas nobody draws on goes on showing its last frame
// and the browser composites nothing new: a still picture (the pause, the
// help card) costs no drawing.
//
// While a frame is held, glCalls keeps each call that only sets GL state or
// draws, with its arguments and the bytes it uploads (BufferSubData), instead
// of making it; when the frame ends its calls are compared with the last
// drawn frame's and made only when they differ. A call that cannot wait (it
// returns something, makes or deletes an object, carries pixels: shaders,
// texture uploads, read-back) first makes the calls kept so far, then runs,
// and so does the rest of its frame, which is drawn and compared with
// nothing. A GL call between frames runs at once, and the next frame is
// drawn.
//
// Why equal calls mean equal pixels: a frame sets all the state it draws
// with (its backend forgets, at each frame's start, what it set before), the
// vertices are among the bytes compared, no GL call came between the two
// frames (so no texture changed), and the window still shows the last drawn
// frame: the host's KeptFrameSerial has not changed since.
//
// One wrapper per process, as glCalls is one table: BeginHeldFrame wraps the
// table glCalls holds then (and keeps it wrapped); StopHoldingFrames gives it
// back. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One kept GL call: the function that makes it and its arguments packed in
// order, zero past them, so that equal calls are equal bytes. A call that
// uploads bytes keeps them with its frame, and its arguments say where.
struct HeldCall {
  static constexpr size_t ArgumentBytes = 32;
  void (*make)(const HeldCall& call, const uint8_t* frameBytes);
  uint8_t arguments[ArgumentBytes];
};
static_assert(sizeof(HeldCall) == sizeof(void (*)()) + HeldCall::ArgumentBytes,
              "held calls are compared as bytes: no padding");

// The frame being held and the last frame drawn.
class HeldFrames {
 public:
  // Starts a frame. shown: the host's KeptFrameSerial; 0 (a window that
  // keeps no frame) holds nothing, and the frame is made as it goes.
  void Begin(int32_t shown);
  // Whether calls are being kept now (else they are to be made at once).
  bool Holding() const { return holding; }
  void Keep(const HeldCall& call) { frame.calls.push_back(call); }
  // Keeps bytes a call uploads; returns where they start in the frame's bytes.
  size_t KeepBytes(const void* data, size_t size);
  // Before a call made at once: in a frame, makes the calls kept so far and
  // holds no more of it; between frames, the next frame must be drawn.
  void Release();
  // Ends the frame: makes its calls unless they repeat the last drawn
  // frame's. Returns whether it was drawn.
  bool End();
  // The last drawn frame no longer counts: the next frame is drawn.
  void Forget() { lastKnown = false; }

 private:
  struct Frame {
    std::vector<HeldCall> calls;
    std::vector<uint8_t> bytes;
  };
  static void Make(const Frame& frame);
  static bool Same(const Frame& one, const Frame& other);

  Frame frame;  // the frame being held
  Frame last;   // the last frame drawn
  bool inFrame = false;
  bool holding = false;
  // `last` is what the window shows, and no GL call has been made since
  // that it did not draw.
  bool lastKnown = false;
  int32_t shownNow = 0, lastShown = 0;
};

// Starts holding a frame's GL calls (HeldFrames::Begin), wrapping glCalls
// first if it is not yet.
void BeginHeldFrame(int32_t shown);
// Ends it (HeldFrames::End): returns whether it was drawn.
bool EndHeldFrame();
// Gives glCalls back the table it wrapped and forgets the last frame: for
// whoever replaces glCalls entries (tests), which must not happen while it
// is wrapped.
void StopHoldingFrames();
