/*
 * Runs the game as a child process and plays it from outside: keys go through short xdotool
 * commands, while pixels, geometry and close requests use an X connection opened for each call.
 * Start fills pid_, then WaitForWindow finds the window and fills window_; until then the calls
 * that need a window return empty results or do nothing. Running and WaitExit both reap the child
 * and set pid_ to -1, so only the first to notice the end gets its status. Output, sound and score
 * files are read back from disk.
 */
#include "tests/e2e/support/player.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/host/png_writer.h"
#include "tests/support/riff.h"

extern char** environ;

namespace e2e {

namespace {
// The title the game shows: its name and the project's version.
const char* WindowTitleText = "Tumblewick v" TW_VERSION;

fs::path BuildDir() {
  const char* dir = std::getenv("TW_BUILD_DIR");
  return dir ? fs::path(dir) : fs::current_path();
}

// Runs argv and waits; output goes to the given file descriptor or /dev/null,
// and standard error with it when withErrors is set.
int Run(const std::vector<std::string>& argv, int outFd = -1, bool withErrors = false) {
  // The pointers borrow the strings of argv, which outlive the call, and the list must end in a
  // null pointer.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error is redirected only together with a given outFd; otherwise the command writes to
  // the test's own.
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, outFd, 2);
  } else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A command killed by a signal gives -1, the same as one that could not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct XConnection {
  Display* display = XOpenDisplay(nullptr);
  ~XConnection() {
    if (display) XCloseDisplay(display);
  }
};

}  // namespace

std::string Capture(const std::vector<std::string>& argv, int* status, bool withErrors) {
  // mkstemp writes the unique name over the X's, so this must be a writable array. A file takes
  // output of any length, where a full pipe would block the command while Run waits for it.
  char path[] = "/tmp/tw-e2e-out.XXXXXX";
  int fd = mkstemp(path);
  int rc = Run(argv, fd, withErrors);
  close(fd);
  std::string out = ReadFile(path);
  unlink(path);
  if (status) *status = rc;
  return out;
}

void SleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so it runs at least once, and once more after the
  // last sleep even if the deadline passed meanwhile.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    SleepSeconds(0.05);
  }
  return true;
}

// ---- [SECTION] Screenshot and recording

Rgb Screenshot::At(int x, int y) const {
  // Real components are 0 to 255, so -1 marks a point outside the picture; in an empty shot that
  // is every point.
  if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool Screenshot::SavePng(const fs::path& path) const {
  return twtest::WritePng(path.string(), width, height, 3, rgb.data());
}

int Recording::Peak(double from, double to) const {
  // Times become a half-open range of samples: at 44100 Hz, 0.5 to 1.0 covers samples 22050 to
  // 44099. Times before the start count as 0, the end is cut to what was recorded, and an empty
  // range gives 0.
  size_t a = static_cast<size_t>(std::max(0.0, from) * hertz);
  size_t b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to) * hertz));
  int peak = 0;
  for (size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

// ---- [SECTION] GameRun

GameRun::GameRun() {
  WriteSoundConfig();
  // Both paths must be set before the copying below, which reads them through ProgramPath() and
  // DataDir().
  program_ = dir_ / "tumblewick";
  dataDir_ = dir_ / "data";
  copied_ = true;
  fs::copy_file(BuildDir() / "tumblewick", ProgramPath());
  fs::permissions(ProgramPath(), fs::perms::owner_all);
  fs::copy(BuildDir() / "data", DataDir(), fs::copy_options::recursive);
}

// copied_ stays false here, so the destructor leaves the permissions of this data folder alone and
// Start uses dir_ as the working directory.
GameRun::GameRun(const fs::path& program, const fs::path& dataDir) : program_(program), dataDir_(dataDir) {
  WriteSoundConfig();
}

void GameRun::WriteSoundConfig() {
  // The recording: OpenAL Soft's wave-file backend, mono 16-bit 44.1 kHz.
  WriteFile(dir_ / "alsoft.conf",
            "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = 44100\n"
            "[wave]\nfile = " + (dir_ / "sound.wav").string() + "\n");
}

GameRun::~GameRun() {
  // The test for a live child matters, since kill with -1 would signal every process the user may
  // signal. Waiting after the kill means the program has stopped writing before folder_ is
  // destroyed, which happens after this body.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  // Writable again, so the folder can go with the run.
  if (copied_) fs::permissions(DataDir(), fs::perms::owner_all, ignored);
}

void GameRun::Start(const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // OpenAL Soft settings inherited from the test's environment are dropped, as they could
    // override the recording set up in alsoft.conf.
    if (std::strncmp(*e, "ALSOFT_", 7) != 0) env.emplace_back(*e);
  }
  env.push_back("ALSOFT_CONF=" + (dir_ / "alsoft.conf").string());
  for (const auto& e : extraEnv) env.push_back(e);
  std::vector<char*> envp;
  // Pointers are taken only once env is complete: a later push_back could move the strings and
  // leave them dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string out = (dir_ / "stdout.txt").string(), err = (dir_ / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = ProgramPath().string();
  char* argv[] = {program.data(), nullptr};
  // Started from a neutral folder: the program finds its data beside itself.
  std::string cwd = fs::current_path();
  // The child inherits the working directory of the test process, so it is changed just around the
  // spawn and restored before a failure can throw. A relative program path would be looked up from
  // the new folder.
  fs::current_path(copied_ ? dir_.parent_path() : dir_);
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  fs::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
}

bool GameRun::WaitForWindow(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    // Running also stores the exit status that the message below prints.
    if (!Running()) {
      std::fprintf(stderr, "the program ended before its window showed (status %d)\nstdout:\n%s\nstderr:\n%s\n",
                   lastStatus_, Stdout().c_str(), Stderr().c_str());
      return false;
    }
    std::string ids = Capture({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + WindowTitleText + "$"});
    if (!ids.empty()) {
      // Only the first id is read, as stoul stops at the line break.
      window_ = std::stoul(ids);
      FocusBack();
      // A frame counts as drawn once any colour byte is not zero; an all-black window or a failed
      // capture keeps the wait going.
      auto drawn = [this] {
        Screenshot shot = Shot();
        return std::any_of(shot.rgb.begin(), shot.rgb.end(), [](uint8_t v) { return v != 0; });
      };
      // A window found just before the deadline, say at 19.8 of 20 seconds, still gets a full
      // second to draw.
      double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
      return WaitUntil(drawn, std::max(left, 1.0));
    }
    SleepSeconds(0.1);
  }
  return false;
}

void GameRun::Key(const std::string& keysym) { Run({"xdotool", "key", keysym}); }
void GameRun::KeyDown(const std::string& keysym) { Run({"xdotool", "keydown", keysym}); }
void GameRun::KeyUp(const std::string& keysym) { Run({"xdotool", "keyup", keysym}); }

void GameRun::Hold(const std::string& keysym, double seconds) {
  KeyDown(keysym);
  SleepSeconds(seconds);
  KeyUp(keysym);
}

Screenshot GameRun::Shot() const {
  Screenshot shot;
  XConnection x;
  if (!x.display || !window_) return shot;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x.display, window_, &attributes)) return shot;
  XImage* image = XGetImage(x.display, window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return shot;
  // The size is set only once the image is there, so each earlier return leaves a shot for which
  // Empty() is true.
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.rgb.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
  size_t i = 0;
  for (int yy = 0; yy < shot.height; ++yy) {
    for (int xx = 0; xx < shot.width; ++xx) {
      unsigned long p = XGetPixel(image, xx, yy);
      // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8040
      // gives 255, 128, 64.
      shot.rgb[i++] = static_cast<uint8_t>((p & image->red_mask) >> 16);
      shot.rgb[i++] = static_cast<uint8_t>((p & image->green_mask) >> 8);
      shot.rgb[i++] = static_cast<uint8_t>(p & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return shot;
}

bool GameRun::Geometry(int* x, int* y, int* width, int* height) const {
  XConnection c;
  if (!c.display || !window_) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(c.display, window_, &a)) return false;
  ::Window child;
  // The x and y in the attributes are relative to the parent, which can be a window manager's
  // frame, so the window's corner is translated to root coordinates.
  XTranslateCoordinates(c.display, window_, DefaultRootWindow(c.display), 0, 0, x, y, &child);
  *width = a.width;
  *height = a.height;
  return true;
}

std::string GameRun::Title() const {
  XConnection c;
  char* name = nullptr;
  std::string title;
  if (c.display && window_ && XFetchName(c.display, window_, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

int GameRun::WindowCount() const {
  std::string ids = Capture({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + WindowTitleText + "$"});
  int count = 0;
  std::istringstream lines(ids);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ++count;
  return count;
}

void GameRun::RequestClose() const {
  XConnection c;
  if (!c.display || !window_) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(c.display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // This only asks: the program decides how to end, so follow it with WaitExit.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(c.display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(c.display, window_, False, NoEventMask, &event);
  XFlush(c.display);
}

void GameRun::DestroyWindow() const {
  XConnection c;
  if (!c.display || !window_) return;
  XDestroyWindow(c.display, window_);
  XSync(c.display, False);
}

void GameRun::KillConnection() const {
  XConnection c;
  if (!c.display || !window_) return;
  // Any resource id names its client, so the window's id is enough to close the program's whole
  // connection.
  XKillClient(c.display, window_);
  XSync(c.display, False);
}

void GameRun::FocusAway() const {
  XConnection c;
  if (!c.display) return;
  XSetInputFocus(c.display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XFlush(c.display);
}

void GameRun::FocusBack() const {
  // With --sync the command returns once the window has the focus, so keys sent afterwards reach
  // it.
  if (window_) Run({"xdotool", "windowfocus", "--sync", std::to_string(window_)});
}

int GameRun::WaitExit(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      // Death by a signal is reported as in a shell, 128 plus its number: SIGSEGV, 11, gives 139.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    SleepSeconds(0.05);
  }
  // Reached when there is no child to wait for: it never started, or Running already reaped it and
  // kept the status in lastStatus_.
  return -1;
}

// More than a query: the call that finds the program ended also reaps it, after which pid_ no
// longer names a process.
bool GameRun::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    lastStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::string GameRun::Stdout() const { return ReadFile(dir_ / "stdout.txt"); }
std::string GameRun::Stderr() const { return ReadFile(dir_ / "stderr.txt"); }

Recording GameRun::Sound() const {
  Recording rec;
  // The backend writes an extensible header and may leave the data size
  // unset while running; the reader then takes what is there.
  twtest::WavContents wav;
  // An unreadable recording comes back with 0 hertz and no samples, for which Seconds() and Peak()
  // give 0.
  if (!twtest::ReadWav(ReadFile(dir_ / "sound.wav"), &wav)) return rec;
  rec.hertz = wav.hertz;
  rec.samples = std::move(wav.samples);
  return rec;
}

ScoreTexts ReadScoreFiles(const fs::path& folder) {
  int lock = ::open((folder / "score_files.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A shared lock waits for an exclusive holder but admits other readers. Only an interruption by
  // a signal is retried; if the lock cannot be opened or taken, the files are read without it.
  while (lock >= 0 && ::flock(lock, LOCK_SH) != 0 && errno == EINTR) {
  }
  ScoreTexts texts{ReadFile(folder / "score_names.dat"), ReadFile(folder / "score_data.dat")};
  // Closing the descriptor releases the lock, so it must come after both files are read.
  if (lock >= 0) ::close(lock);
  return texts;
}

}  // namespace e2e
