// A player's-eye harness for the real program: runs build/tumblewick from a
// private copy (program and data folder in a temporary directory, so score
// files of one test never leak into another), inside the X server the test
// runs in, with OpenAL Soft recording everything played into a WAV file.
// Input goes through xdotool exactly as a person's keys would; what is seen
// is read back from the X server (the window's pixels), what is heard from
// the recording, and what is kept from the files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace e2e {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

// One capture of the window's client area.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  Rgb At(int x, int y) const;
  bool Empty() const { return width == 0; }
  // Saves as PNG (for the README pictures and for looking at failures).
  bool SavePng(const fs::path& path) const;
};

struct Recording {
  int hertz = 0;
  std::vector<int16_t> samples;  // mono
  // Peak absolute amplitude between two times (seconds from the start).
  int Peak(double from, double to) const;
  double Seconds() const { return hertz ? static_cast<double>(samples.size()) / hertz : 0; }
};

class GameRun {
 public:
  // Copies the built program and its data folder into a fresh directory
  // (removed with the run unless TW_KEEP_TEMP is set).
  GameRun();
  // Runs a program that is already in place (an installed or unpacked game)
  // whose data folder is dataDir; the fresh directory then holds only the
  // run's own files (output, recording) and is the working directory.
  GameRun(const fs::path& program, const fs::path& dataDir);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  const fs::path& Dir() const { return dir_; }
  const fs::path& DataDir() const { return dataDir_; }
  const fs::path& ProgramPath() const { return program_; }

  // Starts the program. Extra environment entries are "NAME=value".
  void Start(const std::vector<std::string>& extraEnv = {});
  // Waits for the one window titled with the game's title, focuses it and waits
  // for its first drawn frame.
  bool WaitForWindow(double seconds = 20);
  unsigned long Window() const { return window_; }

  void Key(const std::string& keysym);      // press and release
  void KeyDown(const std::string& keysym);
  void KeyUp(const std::string& keysym);
  // Holds a key for a while (a player's push, not a measured one).
  void Hold(const std::string& keysym, double seconds);

  Screenshot Shot() const;
  // Window geometry as the X server reports it (root coordinates).
  bool Geometry(int* x, int* y, int* width, int* height) const;
  std::string Title() const;
  // Number of top-level windows with the game's title.
  int WindowCount() const;

  // The window manager's close request (WM_DELETE_WINDOW), as a close button sends.
  void RequestClose() const;
  // Another program destroys the window (as `xdotool windowclose` does).
  void DestroyWindow() const;
  // The X server closes the program's connection (as `xkill` does): what a
  // session that ends or a server that goes away looks like to the program.
  void KillConnection() const;
  // Moves input focus away from / back to the window.
  void FocusAway() const;
  void FocusBack() const;

  // Waits for the program to end; returns its exit status (0..255), or -1
  // after a timeout, when the program is killed.
  int WaitExit(double seconds = 15);
  bool Running();
  std::string Stdout() const;
  std::string Stderr() const;
  Recording Sound() const;

 private:
  // Points OpenAL Soft's wave-file backend at dir_/sound.wav.
  void WriteSoundConfig();
  twtest::TempFolder folder_{"tw-e2e"};
  fs::path dir_{folder_.Root()};
  fs::path program_;
  fs::path dataDir_;
  bool copied_ = false;  // the program and data were copied into dir_
  pid_t pid_ = -1;
  int lastStatus_ = -1;
  unsigned long window_ = 0;
};

// Runs a command line (no shell) and returns its standard output, and its
// standard error too with `withErrors`. *status is the exit status, -1 when
// the command could not be started or did not exit.
std::string Capture(const std::vector<std::string>& argv, int* status = nullptr, bool withErrors = false);
void SleepSeconds(double seconds);
// Polls `done` until it holds (true) or `seconds` pass (false). The program
// runs in real time on a shared machine: tests wait for what they expect to
// see, hear or find in a file, never for a fixed time. The deadline only
// ends a run that has already failed, so it is generous: a sanitized program
// sharing two cores with another display suite can take many seconds.
bool WaitUntil(const std::function<bool()>& done, double seconds = 30);
using twtest::ReadFile;
using twtest::WriteFile;

// The two score files of `folder` as one save left them: read under the lock
// every save holds while it replaces them, so never the names of one save
// with the scores of another.
struct ScoreTexts {
  std::string names, scores;
};
ScoreTexts ReadScoreFiles(const fs::path& folder);

}  // namespace e2e
