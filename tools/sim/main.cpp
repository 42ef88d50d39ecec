// veltrad-sim: a simulated walking platform. Writes device frames from a
// model of a person on the eight load cells to a pseudo-terminal linked as
// comN, or to standard output.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "frame_text.h"
#include "gait_model.h"
#include "interactive_keys.h"
#include "playback_clock.h"
#include "posix_io.h"
#include "recording/recording_format.h"
#include "scenario.h"
#include "sim_options.h"

namespace {

constexpr int kUsageExit = 2;

std::optional<Scenario> loadScenario(const std::string& name, std::string& error) {
  if (name == "demo") {
    return demoScenario();
  }
  if (const auto gait = gaitFromName(name)) {
    return singleGaitScenario(*gait);
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    error = "--scenario " + name + ": neither a gait, \"demo\" nor a readable script file";
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  auto scenario = parseScenarioScript(text.str(), error);
  if (!scenario) {
    error = name + ": " + error;
  }
  return scenario;
}

int usageError(const std::string& message) {
  std::cerr << "veltrad-sim: " << message << "\n" << simUsage();
  return kUsageExit;
}

void showGait(Gait gait, bool keysTookOver) {
  std::cerr << "\r\x1b[Kgait: " << gaitName(gait) << (keysTookOver ? "" : "  (scenario)")
            << std::flush;
}

bool writeToStdout(std::string_view bytes, bool flush) {
  // An empty view may hold a null pointer, which fwrite must not be given.
  if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ||
      (flush && std::fflush(stdout) != 0)) {
    // A reader that went away (a closed pipe) ends the run normally.
    if (errno != EPIPE) {
      std::perror("veltrad-sim: standard output");
    }
    return false;
  }
  return true;
}

// Plays the recording's blocks at the pace they arrived, each at its time after the reader
// opened the port (or, without realtime, all at once).
int play(const SimOptions& options) {
  std::ifstream file(options.play, std::ios::binary);
  if (!file) {
    return usageError("--play " + options.play + ": cannot read the file");
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  const auto recording = parseRecording(text.str(), error);
  if (!recording) {
    return usageError(options.play + ": " + error);
  }
  if (!recording->cut.empty()) {
    std::cerr << "veltrad-sim: " << options.play << ": " << recording->cut << "; playing the "
              << recording->blocks.size() << " whole blocks before it\n";
  }
  std::unique_ptr<PtyDevice> pty;
  if (!options.toStdout) {
    pty = PtyDevice::open("com" + std::to_string(options.port), error);
    if (!pty) {
      std::cerr << "veltrad-sim: " << error << "\n";
      return 1;
    }
    std::cerr << "veltrad-sim: com" << options.port << " -> " << pty->slavePath() << ", playing "
              << options.play << " when the port is opened\n";
    if (!pty->waitForReader()) {
      return 0;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  PlaybackClock clock;
  std::size_t number = 0;
  for (const RecordedBlock& block : recording->blocks) {
    ++number;
    if (stopRequested()) {
      break;
    }
    const std::int64_t due = clock.dueMicroseconds(block.microseconds);
    if (const auto gap = clock.lastCutGapUs()) {
      std::cerr << "veltrad-sim: block " << number << " is stamped " << *gap / 1'000'000
                << " s after the one before; played " << PlaybackClock::kLongestWaitUs / 1'000'000
                << " s after it\n";
    }
    if (options.realtime) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(due));
    }
    if (pty) {
      pty->write(block.bytes);
    } else if (!writeToStdout(block.bytes, options.realtime)) {
      return errno == EPIPE ? 0 : 1;
    }
  }
  if (pty) {
    return 0;
  }
  return writeToStdout({}, true) || errno == EPIPE ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parseSimOptions(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), error);
  if (!options) {
    return usageError(error);
  }
  if (options->help) {
    std::cout << simUsage();
    return 0;
  }
  installStopHandlers();
  if (!options->play.empty()) {
    return play(*options);
  }
  const auto scenario = loadScenario(options->scenario, error);
  if (!scenario) {
    return usageError(error);
  }

  std::unique_ptr<PtyDevice> pty;
  if (!options->toStdout) {
    pty = PtyDevice::open("com" + std::to_string(options->port), error);
    if (!pty) {
      std::cerr << "veltrad-sim: " << error << "\n";
      return 1;
    }
    std::cerr << "veltrad-sim: com" << options->port << " -> " << pty->slavePath() << ", "
              << options->rate << " Hz; the scenario starts when the port is opened\n";
  }
  std::unique_ptr<TerminalKeys> keys;
  if (options->realtime && standardInputIsTerminal()) {
    keys = std::make_unique<TerminalKeys>();
  }

  std::ofstream truth;
  if (!options->truth.empty()) {
    truth.open(options->truth, std::ios::binary | std::ios::trunc);
    if (!truth) {
      std::cerr << "veltrad-sim: cannot write --truth " << options->truth << "\n";
      return 1;
    }
  }

  GaitModel model({options->seed, options->weightKg, options->cadence});
  KeyDecoder decoder;
  std::optional<Gait> chosen;  // set once a key took over from the scenario
  std::optional<Gait> shown;
  const double framePeriod = 1.0 / options->rate;
  // The scenario's clock starts with the reader, so a program that zeroes the cells as it
  // connects sees the platform as the scenario begins it (empty), however late it came.
  if (pty && !pty->waitForReader()) {
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string frame;

  for (std::int64_t index = 0; !stopRequested(); ++index) {
    const double time = static_cast<double>(index) * framePeriod;
    if (options->duration && time >= *options->duration) {
      break;
    }
    if (options->realtime) {
      const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(time));
      while (keys && !stopRequested() && std::chrono::steady_clock::now() < deadline) {
        for (const char byte : keys->readUntil(deadline)) {
          if (const auto action = decoder.feed(static_cast<unsigned char>(byte))) {
            if (action->quit) {
              std::cerr << "\n";
              return 0;
            }
            chosen = action->gait;
          }
        }
      }
      std::this_thread::sleep_until(deadline);
    }

    const Gait gait = chosen ? *chosen : scenario->gaitAt(time);
    if (keys && gait != shown) {
      showGait(gait, chosen.has_value());
      shown = gait;
    }
    frame.clear();
    // The first frame shows the first moment, so frame n shows the moment n / rate.
    const Readings readings = model.advance(gait, index == 0 ? 0.0 : framePeriod);
    appendFrame(readings, index % options->counterModulus, frame);
    if (truth.is_open()) {
      for (const TruthEvent& event : model.takeTruth()) {
        truth << truthLine(event) << '\n';
      }
      // Whoever follows the file live sees each event by the time its frame goes out.
      if (options->realtime) {
        truth.flush();
      }
    }
    if (pty) {
      pty->write(frame);
      continue;
    }
    if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size() ||
        (options->realtime && std::fflush(stdout) != 0)) {
      // A reader that went away (a closed pipe) ends the run normally.
      if (errno == EPIPE) {
        return 0;
      }
      std::perror("veltrad-sim: standard output");
      return 1;
    }
  }
  if (keys) {
    std::cerr << "\n";
  }
  if (std::fflush(stdout) != 0 && errno != EPIPE) {
    std::perror("veltrad-sim: standard output");
    return 1;
  }
  return 0;
}
