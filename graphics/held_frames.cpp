// Held frames: the frames compared, and the glCalls wrapper that keeps a
// frame's calls. Index:
// [SECTION] The frames
// [SECTION] Packed arguments
// [SECTION] The wrapper
#include "graphics/held_frames.h"

#include <cstring>
#include <tuple>
#include <type_traits>

#include "graphics/gl_calls.h"
#include "runtime/assert.h"

// ---- [SECTION] The frames

void HeldFrames::Begin(int32_t shown) {
  if (inFrame) End();  // a frame left unfinished is made as it stands
  inFrame = true;
  holding = shown != 0;
  shownNow = shown;
  if (shown != lastShown) lastKnown = false;
}

size_t HeldFrames::KeepBytes(const void* data, size_t size) {
  size_t at = frame.bytes.size();
  const uint8_t* from = static_cast<const uint8_t*>(data);
  frame.bytes.insert(frame.bytes.end(), from, from + size);
  return at;
}

void HeldFrames::Release() {
  if (!inFrame) {
    lastKnown = false;
    return;
  }
  if (!holding) return;
  Make(frame);
  frame.calls.clear();
  frame.bytes.clear();
  holding = false;
}

bool HeldFrames::End() {
  inFrame = false;
  if (!holding) {  // made as it went, and compared with nothing
    lastKnown = false;
    return true;
  }
  holding = false;
  bool drawn = !(lastKnown && Same(frame, last));
  if (drawn) {
    Make(frame);
    std::swap(frame, last);
    lastKnown = true;
    lastShown = shownNow;
  }
  frame.calls.clear();
  frame.bytes.clear();
  return drawn;
}

void HeldFrames::Make(const Frame& frame) {
  for (const HeldCall& call : frame.calls) call.make(call, frame.bytes.data());
}

bool HeldFrames::Same(const Frame& one, const Frame& other) {
  return one.calls.size() == other.calls.size() && one.bytes == other.bytes &&
         (one.calls.empty() ||
          std::memcmp(one.calls.data(), other.calls.data(), one.calls.size() * sizeof(HeldCall)) == 0);
}

// ---- [SECTION] Packed arguments
// Each argument's bytes, one after the other, from the start of the call's
// arguments; the rest stays zero.

namespace {

template <class... A>
void Pack(HeldCall& call, A... arguments) {
  static_assert((sizeof(A) + ... + 0) <= HeldCall::ArgumentBytes, "too many arguments to keep");
  size_t at = 0;
  ((std::memcpy(call.arguments + at, &arguments, sizeof arguments), at += sizeof arguments), ...);
}

template <class T>
T Unpacked(const HeldCall& call, size_t& at) {
  T value;
  std::memcpy(&value, call.arguments + at, sizeof value);
  at += sizeof value;
  return value;
}

// The arguments in order (a braced list is evaluated left to right).
template <class... A>
std::tuple<A...> Unpack(const HeldCall& call) {
  size_t at = 0;
  return std::tuple<A...>{Unpacked<A>(call, at)...};
}

}  // namespace

// ---- [SECTION] The wrapper

namespace {

HeldFrames frames;
GlCallTable wrapped;  // the table glCalls held before it was wrapped
bool isWrapped = false;

// The wrappers of one entry of the table, by its function type.
template <class Function>
struct Wrap;
template <class R, class... A>
struct Wrap<R (*)(A...)> {
  using Entry = R (*GlCallTable::*)(A...);

  // A call that only sets state or draws: kept while a frame is held.
  template <Entry entry>
  static void Held(A... arguments) {
    static_assert(std::is_void<R>::value, "a call that answers cannot wait");
    if (!frames.Holding()) {
      frames.Release();
      (wrapped.*entry)(arguments...);
      return;
    }
    HeldCall call{&Make<entry>, {}};
    Pack(call, arguments...);
    frames.Keep(call);
  }

  template <Entry entry>
  static void Make(const HeldCall& call, const uint8_t*) {
    std::apply(wrapped.*entry, Unpack<A...>(call));
  }

  // A call made at once, after the calls it follows.
  template <Entry entry>
  static R Now(A... arguments) {
    frames.Release();
    return (wrapped.*entry)(arguments...);
  }
};

#define TW_HELD(name) table.name = Wrap<decltype(GlCallTable::name)>::Held<&GlCallTable::name>
#define TW_NOW(name) table.name = Wrap<decltype(GlCallTable::name)>::Now<&GlCallTable::name>

#if TW_GL_SHADERS
// The vertices a batch uploads are kept with the frame: the batch's buffer
// takes the next batch's as soon as the call returns.
void MakeBufferSubData(const HeldCall& call, const uint8_t* frameBytes) {
  auto [target, offset, size, kept] = Unpack<GLenum, GLintptr, GLsizeiptr, size_t>(call);
  wrapped.BufferSubData(target, offset, size, frameBytes + kept);
}

void HeldBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
  if (!frames.Holding() || size < 0) {
    frames.Release();
    wrapped.BufferSubData(target, offset, size, data);
    return;
  }
  HeldCall call{&MakeBufferSubData, {}};
  Pack(call, target, offset, size, frames.KeepBytes(data, static_cast<size_t>(size)));
  frames.Keep(call);
}
#endif

// Every entry by name. Held: state and draws that take their arguments by
// value (DrawElements's indices are an offset into the bound index buffer,
// as WebGL has them). Made at once: the rest.
GlCallTable WrappedTable() {
  GlCallTable table{};
  TW_HELD(Enable);
  TW_HELD(Disable);
  TW_HELD(BlendFunc);
  TW_HELD(Scissor);
  TW_HELD(Viewport);
  TW_HELD(DrawArrays);
  TW_HELD(DrawElements);
  TW_HELD(ClearColor);
  TW_HELD(Clear);
  TW_NOW(ReadPixels);
  TW_NOW(GenTextures);
  TW_NOW(DeleteTextures);
  TW_HELD(BindTexture);
  TW_NOW(TexParameteri);
  TW_NOW(TexImage2D);
  TW_NOW(TexSubImage2D);
  TW_NOW(PixelStorei);
  TW_NOW(GetError);
  TW_HELD(CopyTexSubImage2D);
#if TW_GL_FIXED_FUNCTION
  TW_NOW(MatrixMode);
  TW_NOW(LoadIdentity);
  TW_NOW(Ortho);
  TW_NOW(EnableClientState);
  TW_NOW(VertexPointer);
  TW_NOW(TexCoordPointer);
  TW_NOW(ColorPointer);
#endif
#if TW_GL_SHADERS
  TW_NOW(CreateShader);
  TW_NOW(ShaderSource);
  TW_NOW(CompileShader);
  TW_NOW(GetShaderiv);
  TW_NOW(GetShaderInfoLog);
  TW_NOW(CreateProgram);
  TW_NOW(AttachShader);
  TW_NOW(BindAttribLocation);
  TW_NOW(LinkProgram);
  TW_NOW(GetProgramiv);
  TW_NOW(GetProgramInfoLog);
  TW_HELD(UseProgram);
  TW_NOW(GetUniformLocation);
  TW_HELD(Uniform4f);
  TW_NOW(GenBuffers);
  TW_NOW(BindBuffer);
  TW_NOW(BufferData);
  table.BufferSubData = HeldBufferSubData;
  TW_NOW(EnableVertexAttribArray);
  TW_NOW(VertexAttribPointer);
#endif
  // An entry left out would bypass the held calls: every one is named above.
  static_assert(sizeof table % sizeof(void (*)()) == 0, "the table is only function pointers");
  for (size_t at = 0; at < sizeof table; at += sizeof(void (*)())) {
    void (*entry)() = nullptr;
    std::memcpy(&entry, reinterpret_cast<const uint8_t*>(&table) + at, sizeof entry);
    TW_ASSERT(entry != nullptr);
  }
  return table;
}

#undef TW_HELD
#undef TW_NOW

}  // namespace

void BeginHeldFrame(int32_t shown) {
  if (!isWrapped) {
    wrapped = glCalls;
    glCalls = WrappedTable();
    isWrapped = true;
    frames.Forget();
  }
  frames.Begin(shown);
}

bool EndHeldFrame() { return frames.End(); }

void StopHoldingFrames() {
  if (isWrapped) {
    frames.End();
    glCalls = wrapped;
    isWrapped = false;
  }
  frames.Forget();
}
